#pragma once

#include "engine/person.h"
#include "reports/report_data.h"
#include "results/analysis_run.h"
#include "ui/localizations.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QScrollArea;
class QStackedWidget;
class QVariantAnimation;

namespace oravel {

class AppBar;
class Button;
class ReadingArea;

// The breathing eye of the progress view: a ring with an eye, its glow swelling and fading once
// every two seconds. Only this widget repaints per animation frame.
class PulsingEye : public QWidget {
    Q_OBJECT
public:
    explicit PulsingEye(QWidget* parent = nullptr);

    // The glow's opacity at animation value t (0 to 1): 0.3 + 0.2 sin(2 pi t).
    static double glowOpacity(double t);
    double value() const { return value_; }
    QVariantAnimation* animation() const { return animation_; }
    QSize sizeHint() const override;

signals:
    // After every painted frame (benchmarks measure the gaps between them).
    void framePainted();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation* animation_;
    double value_ = 0.0;
    QImage glow_;
};

// The analysis of one examination: it runs as soon as the screen exists, shows the progress with
// the pulsing eye, then the results with the report buttons, or why an image was rejected, or the
// error. The capture hub opens it with the two images, the person, the two callbacks that end the
// examination, whether the images were imported, the eye check and the iris diameter left by the
// auto-capture screen. Closing the screen stops its run: nothing more is shown or stored.
class AnalysisScreen : public LocalizedWidget {
    Q_OBJECT
public:
    enum class View { progress, rejected, error, results };

    AnalysisScreen(QString leftImage, QString rightImage, std::function<void()> onFinish,
                   std::function<void()> onNewScan, Person person, bool isGalleryImport,
                   EyeImageCheck checkEyeImage, std::optional<double> capturedIrisDiameterPx,
                   AnalysisServices services = {}, QWidget* parent = nullptr);
    ~AnalysisScreen() override;

    const AnalysisScreenState& state() const { return run_->state(); }
    const Person& person() const { return person_; }
    View view() const;
    AnalysisRun* run() const { return run_; }

    // The three exports of the results view; each shows its notice. The text export then ends the
    // examination (onFinish).
    void exportTxt();
    void exportJson();
    void exportPdf();

    // What the reports read, at `time`.
    ReportData reportData(LocalDateTime time) const;

    AppBar* appBar() const { return appBar_; }
    PulsingEye* pulse() const { return pulse_; }
    // The results, read as a document whose lines are the cards.
    ReadingArea* resultsView() const { return results_; }
    QWidget* resultsContent() const { return resultsContent_; }
    Button* retakeButton() const { return view() == View::rejected ? rejectedRetake_ : errorRetake_; }
    Button* exportButton(const char* objectName) const;

signals:
    // The run has ended and its view is shown.
    void runFinished();

protected:
    void retranslate() override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildProgressView();
    QWidget* buildRejectedView();
    QWidget* buildErrorView();
    void buildResultsList();
    QWidget* buildResearchNotice(QWidget* parent);
    QWidget* buildPersonCard(QWidget* parent);
    QWidget* buildExportButtons(QWidget* parent);
    void buildAnalysisBody();
    void focusShownView();
    Button* makeRetakeButton(QWidget* parent);
    void newScan();
    void watchRoute();

    struct ExportJob;
    void runExport(ExportJob job);

    QString leftImage_;
    QString rightImage_;
    std::function<void()> onFinish_;
    std::function<void()> onNewScan_;
    Person person_;
    AnalysisRun* run_;
    bool routeWatched_ = false;

    AppBar* appBar_;
    QStackedWidget* views_;
    PulsingEye* pulse_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* personLine_ = nullptr;
    QLabel* rejectedTitle_ = nullptr;
    QLabel* rejectedMessage_ = nullptr;
    Button* rejectedRetake_ = nullptr;
    QLabel* errorMessage_ = nullptr;
    Button* errorRetake_ = nullptr;
    ReadingArea* results_ = nullptr;
    QWidget* resultsContent_ = nullptr;
};

} // namespace oravel
