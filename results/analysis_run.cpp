#include "results/analysis_run.h"

#include "engine/engine_error.h"
#include "engine/eye_analysis.h"
#include "engine/local_date_time.h"
#include "engine/numeric.h"
#include "engine/scan_record.h"
#include "platform/clock.h"
#include "platform/console_log.h"
#include "platform/image_codec.h"
#include "platform/known_folders.h"
#include "platform/model_platform.h"
#include "platform/model_runner.h"
#include "platform/worker_queue.h"
#include "storage/eye_image_store.h"
#include "storage/scan_database.h"

#include <QFutureWatcher>
#include <QThreadPool>

#include <exception>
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

ModelRunner& sharedModelRunner() {
    static ModelRunner* runner = [] {
        MLModelService& service = MLModelService::instance();
        usePlatform(service);
        return new ModelRunner(service);
    }();
    return *runner;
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
    stopped_ = true;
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
    auto* watcher = new QFutureWatcher<T>(this);
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, then = std::move(then), fromEngine]() mutable {
                watcher->deleteLater();
                if (stopped_)
                    return;
                std::optional<T> answer;
                try {
                    // Taken, not copied: an eye's decoded picture passes through here.
                    answer.emplace(watcher->future().takeResult());
                } catch (...) {
                    return fail(failureText(std::current_exception(), fromEngine));
                }
                try {
                    then(std::move(*answer));
                } catch (...) {
                    fail(failureText(std::current_exception()));
                }
            });
    watcher->setFuture(std::move(future));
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
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (!stopped_)
            runAnalysis();
    });
    watcher->setFuture(model().initialize());
}

void AnalysisRun::stop() {
    stopped_ = true;
}

void AnalysisRun::show(double progress, const QString& status) {
    state_.progress = progress;
    state_.statusText = status;
    emit stateChanged();
}

void AnalysisRun::runAnalysis() {
    texts_ = std::make_unique<l10n::LocalizationScope>(l10n::LocalizationScope::current().locale());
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

void AnalysisRun::checkRightEye() {
    EyeImageCheck check = request_.checkEyeImage;
    if (!check)
        return checkLeftEye();
    await(queueOnPool(worker(), [check, path = request_.rightImage] { return check(path); }),
          [this](const EyeCheck& answer) {
              if (!answer.isValid)
                  return reject(texts().rightEyeOd(), answer.message);
              show(0.2, texts().validatingLeftEye());
              checkLeftEye();
          });
}

void AnalysisRun::checkLeftEye() {
    EyeImageCheck check = request_.checkEyeImage;
    if (!check)
        return analyzeEye(true);
    await(queueOnPool(worker(), [check, path = request_.leftImage] { return check(path); }),
          [this](const EyeCheck& answer) {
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
        const QString path = isRightEye ? request_.rightImage : request_.leftImage;
        await(queueOnPool(worker(), [path, isRightEye] { return analyzeClassically(path, isRightEye); }),
              [this, isRightEye](ClassicalEye eye) {
                  std::optional<EyeAnalysisResult>& result =
                      isRightEye ? state_.rightResult : state_.leftResult;
                  result = std::move(eye.result);
                  const QString eyeCode = isRightEye ? QStringLiteral("OD") : QStringLiteral("OS");
                  await(
                      model().analyzeDecodedImage(std::move(eye.picture), eyeCode),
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
    // Pictures in the temporary folder are copied beside the database first: the row must outlive
    // that folder's next cleaning. A history that can only be read says so in the run's language,
    // before any picture is copied.
    await(queueOnPool(worker(),
                      [database, record = std::move(record), temporary = temporaryDirectory().toStdString(),
                       readOnly = texts().historyReadOnly().toStdString()]() mutable {
                          try {
                              return storeScanKeepingPictures(*database, std::move(record), temporary);
                          } catch (const ReadOnlyHistoryError&) {
                              throw std::runtime_error(readOnly);
                          }
                      }),
          [this](std::int64_t) { finish(); });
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
