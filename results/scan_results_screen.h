#pragma once

#include "engine/person.h"
#include "engine/scan_record.h"
#include "results/card_parts.h"
#include "results/stored_results.h"
#include "ui/localizations.h"

#include <QImage>

#include <optional>
#include <string>

class QVBoxLayout;

namespace oravel {

class AppBar;
class ReadingArea;

// The results of one stored examination, rebuilt from the JSON texts of its row: person header, the
// eye images that still exist, the pupil-size difference, one panel per eye that could be read, the
// comparison of both, or a warning when neither eye could be read. Read-only.
class ScanResultsScreen : public LocalizedWidget {
    Q_OBJECT
public:
    ScanResultsScreen(ScanRecord scan, Person person, bool hasRightImage, bool hasLeftImage,
                      QWidget* parent = nullptr);

    const ScanRecord& scan() const { return scan_; }
    const Person& person() const { return person_; }
    bool hasRightImage() const { return hasRightImage_; }
    bool hasLeftImage() const { return hasLeftImage_; }
    const StoredResults& results() const { return results_; }
    bool isLoading() const { return isLoading_; }
    // Whether both pictures have been decoded (or found undecodable); they are decoded on a worker
    // after the screen is shown.
    bool areImagesLoaded() const { return rightImage_.has_value() && leftImage_.has_value(); }
    AppBar* appBar() const { return appBar_; }
    // The scrolling column of the results (rebuilt on a language change), read as a document whose
    // lines are its parts.
    QWidget* resultsColumn() const { return column_; }
    ReadingArea* resultsView() const { return scroll_; }

    // The height of each image tile's picture area.
    static constexpr int kImageHeight = 140;

signals:
    void imagesLoaded();

protected:
    void retranslate() override;

private:
    void loadStoredResults();
    void loadImage(const std::optional<std::string>& path, bool present, bool isRightEye);
    void showLoadedImages();
    void buildStoredResults();
    QWidget* buildScanHeader(QWidget* parent);
    QWidget* buildScanImages(QWidget* parent);
    QWidget* buildBilateralCard(QWidget* parent);
    QWidget* buildStoredEyePanel(const QString& title, const EyeAnalysisResult& result, const QColor& colour,
                                 bool isRightEye, QWidget* parent);
    QWidget* buildStoredPupilFormCard(const EllipseAssessment& assessment, QWidget* parent,
                                      CardSpeech& speech);
    QWidget* buildStoredDecentrationCard(const DecentrationAssessment& assessment, bool isRightEye,
                                         QWidget* parent, CardSpeech& speech);
    QWidget* buildStoredAnomalyList(const QString& title, const std::vector<BorderAnomaly>& anomalies,
                                    const QColor& colour, bool isRightEye, QWidget* parent,
                                    CardSpeech& speech);
    QWidget* buildStoredNerveWreathPanel(const ANWAssessment& assessment, bool isRightEye, QWidget* parent,
                                         CardSpeech& speech);
    QWidget* buildStoredComparison(QWidget* parent);
    QWidget* buildWarningBox(QWidget* parent);

    ScanRecord scan_;
    Person person_;
    bool hasRightImage_;
    bool hasLeftImage_;
    StoredResults results_;
    bool isLoading_ = true;
    // Empty until decoded.
    std::optional<QImage> rightImage_;
    std::optional<QImage> leftImage_;

    AppBar* appBar_;
    ReadingArea* scroll_;
    QWidget* column_ = nullptr;
};

} // namespace oravel
