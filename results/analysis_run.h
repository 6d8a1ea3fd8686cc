#pragma once

#include "engine/age_norm.h"
#include "engine/anisocoria.h"
#include "engine/capture_distance.h"
#include "engine/eye_analysis_result.h"
#include "engine/ml_analysis_result.h"
#include "engine/person.h"
#include "l10n/localization_scope.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QThreadPool;

namespace oravel {

class ModelRunner;
class ScanDatabase;

// The answer of the eye check for one image file: whether it shows an eye, and why not.
struct EyeCheck {
    bool isValid = false;
    QString message;
};

// The eye check the capture side hands down (the eye-image validator lives above this folder). It
// is called on the analysis worker thread, one image at a time, so it must not touch widgets.
using EyeImageCheck = std::function<EyeCheck(const QString& path)>;

// What the screen was opened with: the two images, the person, whether the images were imported
// from files (then the eye check is skipped) and the right eye's iris diameter that the auto-capture
// screen left in this process, if any.
struct AnalysisRequest {
    QString leftImage;
    QString rightImage;
    Person person;
    bool isGalleryImport = false;
    EyeImageCheck checkEyeImage;
    std::optional<double> capturedIrisDiameterPx;
};

// The process-wide objects a run uses; each one left empty means the program's own (the delivered
// model, the scan history, one analysis worker thread, the console). Tests put their own in.
struct AnalysisServices {
    ModelRunner* model = nullptr;
    ScanDatabase* database = nullptr;
    QThreadPool* worker = nullptr;
    std::function<void(std::string_view line)> log;
};

// Everything a run leaves on its screen: progress and status while it runs, then the results the
// cards and the reports read, or the text of the rejected or error view.
struct AnalysisScreenState {
    std::optional<EyeAnalysisResult> leftResult;
    std::optional<EyeAnalysisResult> rightResult;
    std::optional<MLAnalysisResult> leftMlResult;
    std::optional<MLAnalysisResult> rightMlResult;
    std::optional<AnisocoriaResult> anisocoria;
    std::optional<AgeNormResult> ageNorm;
    std::optional<CaptureDistanceMetrics> captureMetrics;
    bool isAnalyzing = true;
    QString statusText;
    double progress = 0.0;
    std::optional<QString> errorMessage;
    bool isImageRejected = false;
};

// One analysis of an examination, step after step: model loading, the eye checks, each eye's
// classical analysis and model estimate, the comparison, the age norm, the capture metrics and the
// stored row. The heavy steps run on the worker (the model on its own runner) one after the other,
// each begun as soon as the one before it has ended well, so most of them are done while the run's
// pauses are still running; each step then shows its answer at its own time, in its own order, so
// that what is shown and stored is as if it had begun only then. The thread that owns the run stays
// free to repaint. Status and error texts come from the interface language at the moment the run
// starts.
//
// stop() (or deleting the run) ends it at its next step: nothing more is shown or stored, and
// picture copies made ahead for the row are removed. A step already handed to a worker finishes
// there, but its answer is dropped.
class AnalysisRun : public QObject {
    Q_OBJECT
public:
    AnalysisRun(AnalysisRequest request, AnalysisServices services = {}, QObject* parent = nullptr);
    ~AnalysisRun() override;

    // Loads the model, then runs the analysis; returns at once.
    void start();
    void stop();

    const AnalysisScreenState& state() const { return state_; }
    const AnalysisRequest& request() const { return request_; }

signals:
    // After every change of the state (a new status, the end of the run).
    void stateChanged();
    // The run has ended: results, rejected or error.
    void finished();

private:
    // Awaits a worker's answer on this run's thread; a failure (thrown by the work or by `then`)
    // ends the run in the error view. Nothing happens once the run is stopped. `fromEngine` marks
    // work whose every failure is the engine's (the model service).
    template <typename T, typename Then> void await(QFuture<T> future, Then then, bool fromEngine = false);
    // Runs `next` after `ms` milliseconds unless the run is stopped by then.
    void after(int ms, std::function<void()> next);

    class Ahead;
    void runAnalysis();
    void workAhead();
    void discardUnstoredCopies();
    void checkRightEye();
    void checkLeftEye();
    void analyzeEye(bool isRightEye);
    void compareAndStore();
    void show(double progress, const QString& status);
    void reject(const QString& eyeLabel, const QString& message);
    void fail(const QString& text);
    void finish();
    void log(const std::string& line) const;
    const l10n::AppLocalizations& texts() const { return texts_->localizations(); }
    ModelRunner& model() const;
    QThreadPool& worker() const;

    AnalysisRequest request_;
    AnalysisServices services_;
    AnalysisScreenState state_;
    std::unique_ptr<l10n::LocalizationScope> texts_; // the language of the run, kept to its end
    std::unique_ptr<Ahead> ahead_;
    bool stopped_ = false;
    bool started_ = false;
};

// The process-wide model runner over the delivered model, with the platform's codec and console.
ModelRunner& sharedModelRunner();
// Starts loading the delivered model in the background, so that the first analysis of the process
// does not wait for it; each run still awaits the loading first. Returns at once.
void preloadAnalysisModel();
// The one thread the runs hand their heavy steps to, so two runs never analyse at the same time.
QThreadPool& analysisWorker();

// The text a failure of a step is shown with after "Analysis failed: ": an engine failure reads
// "Exception: " and its message; file-system and database failures their own message. With
// `fromEngine` every failure counts as the engine's (the model service reports its own with plain
// runtime errors).
QString failureText(std::exception_ptr failure, bool fromEngine = false);

} // namespace oravel
