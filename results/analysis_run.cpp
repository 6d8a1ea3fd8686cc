#include "results/analysis_run.h"

#include "engine/engine_error.h"
#include "engine/eye_analysis.h"
#include "engine/local_date_time.h"
#include "engine/numeric.h"
#include "engine/scan_record.h"
#include "l10n/message_format.h"
#include "model/model_platform.h"
#include "model/model_runner.h"
#include "platform/clock.h"
#include "platform/console_log.h"
#include "platform/image_codec.h"
#include "platform/known_folders.h"
#include "platform/worker_queue.h"
#include "storage/eye_image_store.h"
#include "storage/scan_database.h"

#include <QPromise>
#include <QThreadPool>

#include <deque>
#include <exception>
#include <span>
#include <string_view>
#include <utility>

namespace oravel {
namespace {

// The pauses after a new status, before the work it announces.
constexpr int kCheckPauseMs = 200;
constexpr int kEyePauseMs = 300;

// What the worker hands back for one eye: the classical result and the decoded picture, which the
// model then reads as it would have decoded it from the file's bytes (one decode per eye instead
// of two: a 12-megapixel JPEG takes a quarter of a second to decode).
struct ClassicalEye {
    EyeAnalysisResult result;
    RgbImage picture;
};

ClassicalEye analyzeClassically(const QString& path, bool isRightEye) {
    ClassicalEye eye;
    const ImageDecoder decode = imageDecoder();
    const ImageDecoder keepingDecoder = [&](std::span<const std::uint8_t> bytes) {
        std::optional<RgbImage> image = decode(bytes);
        if (image)
            eye.picture = *image;
        return image;
    };
    eye.result = EyeImageAnalyzer().analyzeEyeFile(path.toStdString(), isRightEye, keepingDecoder);
    return eye;
}

std::string oneDecimal(double value) {
    return formatWithDecimals(value, 1);
}

// The console lines of one eye: both pupil/iris estimates, then the nerve wreath and its findings.
void logEye(const std::function<void(const std::string&)>& log, bool isRightEye,
            const EyeAnalysisResult& result, const MLAnalysisResult& model) {
    log(std::string(isRightEye ? "👁 RIGHT EYE: Classical=" : "👁 LEFT EYE: Classical=") +
        oneDecimal(result.pupilIrisRatio) + "% | ML=" + oneDecimal(model.piRatio) + "%");
    if (!result.anwAssessment)
        return;
    const ANWAssessment& anw = *result.anwAssessment;
    log(std::string(isRightEye ? "🔵 RIGHT ANW: Ratio=" : "🟢 LEFT ANW: Ratio=") + oneDecimal(anw.ratio) +
        "% (" + ratioStatusLabel(anw.ratioStatus) + "), Form=" + anw.formTypeName);
    if (anw.kestrinFindings.empty())
        return;
    std::string findings;
    for (const std::string& finding : anw.kestrinFindings)
        findings += (findings.empty() ? "" : ", ") + finding;
    log("   Findings: " + findings);
}

} // namespace

// The run's heavy jobs, begun ahead of the steps that show their answers. Each job starts as soon as
// the one before it has ended well, so they still run one at a time and in the run's order, only
// sooner: while the pauses run. Its answer (or failure) waits in a future until its step takes it.
// A job that fails, or whose answer ends the run (an image the check rejects), starts none after
// it; nor does a stopped run.
class AnalysisRun::Ahead {
public:
    explicit Ahead(QObject* context) : context_(context) {}

    template <typename T>
    QFuture<T> add(std::function<QFuture<T>()> start, std::function<bool(const T&)> goesOn = {}) {
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        QFuture<T> answer = promise->future();
        waiting_.push_back([this, promise, start = std::move(start), goesOn = std::move(goesOn)] {
            whenFinished(
                context_, start(),
                [this, promise, goesOn](T value) {
                    const bool next = !goesOn || goesOn(value);
                    promise->addResult(std::move(value));
                    promise->finish();
                    running_ = false;
                    if (next)
                        startNext();
                    else
                        stop();
                },
                [this, promise](std::exception_ptr failure) {
                    promise->setException(std::move(failure));
                    promise->finish();
                    running_ = false;
                    stop();
                });
        });
        startNext();
        return answer;
    }

    void stop() {
        ended_ = true;
        waiting_.clear();
    }

    QFuture<EyeCheck> rightCheck;
    QFuture<EyeCheck> leftCheck;
    QFuture<EyeAnalysisResult> rightEye;
    QFuture<MLAnalysisResult> rightModel;
    QFuture<EyeAnalysisResult> leftEye;
    QFuture<MLAnalysisResult> leftModel;
    QFuture<std::shared_ptr<PictureCopies>> copies;
    // The copies once made, until the row is stored with them or the run ends without one.
    std::shared_ptr<PictureCopies> madeCopies;

private:
    void startNext() {
        if (running_ || ended_ || waiting_.empty())
            return;
        running_ = true;
        std::function<void()> job = std::move(waiting_.front());
        waiting_.pop_front();
        job();
    }

    QObject* context_;
    std::deque<std::function<void()>> waiting_;
    bool running_ = false;
    bool ended_ = false;
};

ModelRunner& sharedModelRunner() {
    // Destroyed at the process's end, which waits for the work it was given: a loading still under
    // way would otherwise go on in the model runtime while the runtime's own globals are torn down.
    static ModelRunner runner([]() -> MLModelService& {
        MLModelService& service = MLModelService::instance();
        usePlatform(service);
        return service;
    }());
    return runner;
}

void preloadAnalysisModel() {
    // The answer is not needed: a run asks again and a failed loading is tried again then.
    sharedModelRunner().initialize();
}

QThreadPool& analysisWorker() {
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(1);
        created->setObjectName(QStringLiteral("analysis"));
        return created;
    }();
    return *pool;
}

QString failureText(std::exception_ptr failure, bool fromEngine) {
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const EngineError& error) {
        return QString::fromStdString(error.text());
    } catch (const std::exception& error) {
        const QString message = QString::fromUtf8(error.what());
        return fromEngine ? QStringLiteral("Exception: ") + message : message;
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

AnalysisRun::AnalysisRun(AnalysisRequest request, AnalysisServices services, QObject* parent)
    : QObject(parent), request_(std::move(request)), services_(std::move(services)) {}

AnalysisRun::~AnalysisRun() {
    stop();
}

ModelRunner& AnalysisRun::model() const {
    return services_.model ? *services_.model : sharedModelRunner();
}

QThreadPool& AnalysisRun::worker() const {
    return services_.worker ? *services_.worker : analysisWorker();
}

void AnalysisRun::log(const std::string& line) const {
    if (services_.log)
        services_.log(line);
    else
        consoleLog(line);
}

template <typename T, typename Then> void AnalysisRun::await(QFuture<T> future, Then then, bool fromEngine) {
    // Taken, not copied: an eye's decoded picture passes through here.
    whenFinished(
        this, std::move(future),
        [this, then = std::move(then)](T answer) mutable {
            if (stopped_)
                return;
            try {
                then(std::move(answer));
            } catch (...) {
                fail(failureText(std::current_exception()));
            }
        },
        [this, fromEngine](std::exception_ptr failure) {
            if (!stopped_)
                fail(failureText(std::move(failure), fromEngine));
        });
}

void AnalysisRun::after(int ms, std::function<void()> next) {
    programClock().singleShot(this, ms, [this, next = std::move(next)] {
        if (stopped_)
            return;
        try {
            next();
        } catch (...) {
            fail(failureText(std::current_exception()));
        }
    });
}

void AnalysisRun::start() {
    if (started_)
        return;
    started_ = true;
    // The model's answer is not looked at: without a model the first inference fails and says why.
    const auto goOn = [this] {
        if (!stopped_)
            runAnalysis();
    };
    whenFinished(
        this, model().initialize(), [goOn](bool) { goOn(); }, [goOn](const QString&) { goOn(); });
}

void AnalysisRun::stop() {
    stopped_ = true;
    if (ahead_)
        ahead_->stop();
    discardUnstoredCopies();
}

// Copies made ahead for a row that was never stored go, removed on the worker like any file work.
void AnalysisRun::discardUnstoredCopies() {
    if (!ahead_ || !ahead_->madeCopies)
        return;
    queueOnPool(worker(), [copies = std::move(ahead_->madeCopies)] { copies->discard(); });
}

void AnalysisRun::show(double progress, const QString& status) {
    state_.progress = progress;
    state_.statusText = status;
    emit stateChanged();
}

void AnalysisRun::runAnalysis() {
    texts_ = std::make_unique<l10n::LocalizationScope>(l10n::LocalizationScope::current().locale());
    workAhead();
    if (request_.isGalleryImport) {
        show(0.2, texts().validatingRightEye());
        after(kCheckPauseMs, [this] {
            log("📷 Skipping eye validation for gallery import");
            analyzeEye(true);
        });
        return;
    }
    show(0.1, texts().validatingRightEye());
    after(kCheckPauseMs, [this] { checkRightEye(); });
}

// The heavy jobs in the run's order: the two checks, each eye's classical analysis and its model
// estimate on the picture the analysis decoded, then the copies the row will keep of camera
// pictures. The steps below take their answers.
void AnalysisRun::workAhead() {
    ahead_ = std::make_unique<Ahead>(this);
    Ahead& ahead = *ahead_;
    QThreadPool* pool = &worker();
    if (EyeImageCheck check = request_.checkEyeImage; check && !request_.isGalleryImport) {
        const auto checkJob = [pool, check](QString path) {
            return std::function<QFuture<EyeCheck>()>(
                [pool, check, path] { return queueOnPool(*pool, [check, path] { return check(path); }); });
        };
        const auto valid = [](const EyeCheck& answer) { return answer.isValid; };
        ahead.rightCheck = ahead.add<EyeCheck>(checkJob(request_.rightImage), valid);
        ahead.leftCheck = ahead.add<EyeCheck>(checkJob(request_.leftImage), valid);
    }
    for (const bool isRightEye : {true, false}) {
        // The decoded picture goes from the classical analysis to the model, not through the step.
        auto picture = std::make_shared<RgbImage>();
        const QString path = isRightEye ? request_.rightImage : request_.leftImage;
        (isRightEye ? ahead.rightEye : ahead.leftEye) =
            ahead.add<EyeAnalysisResult>([pool, path, isRightEye, picture] {
                return queueOnPool(*pool, [path, isRightEye, picture] {
                    ClassicalEye eye = analyzeClassically(path, isRightEye);
                    *picture = std::move(eye.picture);
                    return std::move(eye.result);
                });
            });
        (isRightEye ? ahead.rightModel : ahead.leftModel) =
            ahead.add<MLAnalysisResult>([this, picture, isRightEye] {
                return model().analyzeDecodedImage(std::move(*picture),
                                                   isRightEye ? QStringLiteral("OD") : QStringLiteral("OS"));
            });
    }
    // Pictures in the temporary folder are copied beside the database before the row is stored: the
    // row must outlive that folder's next cleaning. A history that can only be read says so in the
    // run's language, before any picture is copied.
    ScanDatabase* database = services_.database ? services_.database : &ScanDatabase::instance();
    ahead.copies = ahead.add<std::shared_ptr<PictureCopies>>(
        [pool, database, right = request_.rightImage.toStdString(), left = request_.leftImage.toStdString(),
         temporary = temporaryDirectory().toStdString(), readOnly = texts().historyReadOnly().toStdString(),
         unreadable = std::string(texts().text(l10n::MessageKey::historyNeedsWritableFolder))] {
            return queueOnPool(*pool, [=] {
                try {
                    return std::make_shared<PictureCopies>(
                        copyPicturesToKeep(*database, right, left, temporary));
                } catch (const ReadOnlyHistoryError&) {
                    throw std::runtime_error(readOnly);
                } catch (const HistoryNeedsWritableFolderError& e) {
                    const std::string_view folder = e.folder();
                    throw std::runtime_error(l10n::fillPlaceholders(unreadable, std::span(&folder, 1)));
                }
            });
        },
        [this](const std::shared_ptr<PictureCopies>& copies) {
            ahead_->madeCopies = copies;
            if (stopped_)
                discardUnstoredCopies();
            return true;
        });
}

void AnalysisRun::checkRightEye() {
    if (!request_.checkEyeImage)
        return checkLeftEye();
    await(ahead_->rightCheck, [this](const EyeCheck& answer) {
        if (!answer.isValid)
            return reject(texts().rightEyeOd(), answer.message);
        show(0.2, texts().validatingLeftEye());
        checkLeftEye();
    });
}

void AnalysisRun::checkLeftEye() {
    if (!request_.checkEyeImage)
        return analyzeEye(true);
    await(ahead_->leftCheck, [this](const EyeCheck& answer) {
        if (!answer.isValid)
            return reject(texts().leftEyeOs(), answer.message);
        analyzeEye(true);
    });
}

// One eye: its status, the pause, the classical analysis, then the model on the same picture; the
// right eye goes on to the left, the left to the comparison.
void AnalysisRun::analyzeEye(bool isRightEye) {
    show(isRightEye ? 0.4 : 0.6, isRightEye ? texts().analyzingRightEye() : texts().analyzingLeftEye());
    after(kEyePauseMs, [this, isRightEye] {
        await(isRightEye ? ahead_->rightEye : ahead_->leftEye,
              [this, isRightEye](EyeAnalysisResult classical) {
                  (isRightEye ? state_.rightResult : state_.leftResult) = std::move(classical);
                  await(
                      isRightEye ? ahead_->rightModel : ahead_->leftModel,
                      [this, isRightEye](const MLAnalysisResult& estimate) {
                          (isRightEye ? state_.rightMlResult : state_.leftMlResult) = estimate;
                          logEye([this](const std::string& line) { log(line); }, isRightEye,
                                 *(isRightEye ? state_.rightResult : state_.leftResult), estimate);
                          if (isRightEye)
                              analyzeEye(false);
                          else
                              compareAndStore();
                      },
                      true);
              });
    });
}

void AnalysisRun::compareAndStore() {
    if (state_.leftResult && state_.rightResult) {
        show(0.8, texts().comparingPupils());
        state_.anisocoria = computeAnisocoria(*state_.leftResult, *state_.rightResult);
    }
    state_.ageNorm = evaluateAgeNorm(state_.leftResult, state_.rightResult, request_.person.age);
    state_.captureMetrics.emplace(request_.capturedIrisDiameterPx);
    const CaptureDistanceMetrics& metrics = *state_.captureMetrics;
    const auto number = [](const std::optional<double>& value) {
        return value ? formatWithDecimals(*value, 0) : std::string("null");
    };
    log("📏 IRIS METRICS: OD=" + number(metrics.odIrisDiameterPx) +
        "px, OS=" + number(metrics.osIrisDiameterPx) + "px, Match=" + number(metrics.sizeMatchPercent) + "%");

    ScanRecord record = buildScanRecord(request_.person, localNow(), request_.rightImage.toStdString(),
                                        request_.leftImage.toStdString(), state_.rightResult,
                                        state_.leftResult, state_.anisocoria, state_.ageNorm);
    ScanDatabase* database = services_.database ? services_.database : &ScanDatabase::instance();
    await(
        ahead_->copies, [this, database, record = std::move(record)](std::shared_ptr<PictureCopies> copies) {
            await(queueOnPool(worker(), [database, record,
                                         copies] { return storeScanWithCopies(*database, record, *copies); }),
                  [this](std::int64_t) {
                      ahead_->madeCopies.reset(); // stored with the row
                      finish();
                  });
        });
}

void AnalysisRun::reject(const QString& eyeLabel, const QString& message) {
    state_.isAnalyzing = false;
    state_.isImageRejected = true;
    state_.errorMessage = eyeLabel + QStringLiteral(": ") + message;
    emit stateChanged();
    emit finished();
}

void AnalysisRun::fail(const QString& text) {
    state_.isAnalyzing = false;
    state_.errorMessage =
        texts_ ? texts().analysisFailed(text) : l10n::localizationsOf().analysisFailed(text);
    emit stateChanged();
    emit finished();
}

void AnalysisRun::finish() {
    state_.isAnalyzing = false;
    state_.progress = 1.0;
    emit stateChanged();
    emit finished();
}

} // namespace oravel
