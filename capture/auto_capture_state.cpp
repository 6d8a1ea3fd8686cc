/*
 * The state behind the hands-free eye capture. It picks a camera, opens it through a chain of
 * asynchronous steps and analyses the luma of each streamed frame. After enough good frames it
 * runs a three-tick countdown. It then stops the stream, takes a picture and validates it on the
 * thread pool. A valid picture is cropped, saved and reported through captured; a refused one
 * restarts the stream with a hint. runSteps chains the steps one future at a time. The flags
 * isCapturing, isValidating and isRejectionShown gate frame handling and capture. Once dispose
 * clears shown_, pending callbacks stop short.
 */
#include "capture/auto_capture_state.h"

#include "capture/capture_acceptance.h"
#include "engine/file_reading.h"
#include "engine/numeric.h"
#include "platform/console_log.h"
#include "platform/worker_queue.h"

#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <numeric>

namespace oravel {

namespace {

// A step that is done once the camera's answer has been handed to `keep`, on `context`'s thread
// (and fails with the camera's failure, or with what `keep` throws).
template <typename T, typename Keep> QFuture<void> keeping(QObject* context, QFuture<T> answer, Keep keep) {
    // The promise is shared so that whichever callback runs can finish it; its future is what
    // runSteps waits on.
    auto step = std::make_shared<QPromise<void>>();
    step->start();
    whenFinished(
        context, std::move(answer),
        [step, keep = std::move(keep)](T value) mutable {
            keep(std::move(value));
            step->finish();
        },
        [step](std::exception_ptr failure) {
            step->setException(std::move(failure));
            step->finish();
        });
    return step->future();
}

std::string percentText(double confidence) {
    // The fraction is scaled to percent and shown with no decimals: 0.873 becomes 87.3, which
    // prints as a whole number.
    return formatWithDecimals(confidence * 100.0, 0);
}

// The luma plane as rows of exactly `width` bytes: a plane with padded rows is packed first, so
// the analysis never reads padding as picture.
std::span<const std::uint8_t> packedLuma(const CameraImage& frame, std::vector<std::uint8_t>& storage) {
    // Only the first plane is read.
    const CameraImagePlane& plane = frame.firstPlane();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(plane.bytes.constData());
    const std::size_t length = std::size_t(plane.bytes.size());
    // Rows that are already tight (bytesPerRow not above width), or a non-positive width, return
    // the plane's own bytes with no copy.
    if (plane.bytesPerRow <= frame.width || frame.width <= 0)
        return {bytes, length};
    // Rows are bounded by the height and by how many full rows the buffer holds. For example,
    // width 640, bytesPerRow 704, height 480 and 337920 bytes give 480 rows and 307200 packed
    // bytes; a short buffer yields fewer rows.
    const std::size_t rows =
        std::min<std::size_t>(std::size_t(frame.height), length / std::size_t(plane.bytesPerRow));
    storage.resize(rows * std::size_t(frame.width));
    for (std::size_t row = 0; row < rows; ++row)
        std::memcpy(storage.data() + row * std::size_t(frame.width),
                    bytes + row * std::size_t(plane.bytesPerRow), std::size_t(frame.width));
    // The span points into the caller's storage, so that vector must outlive every use of the
    // span, as `packed` does in onCameraFrame.
    return {storage.data(), storage.size()};
}

} // namespace

// Builds "{key: true, other: false}" in the container's iteration order; an empty set gives "{}".
std::string checksText(const ValidationChecks& checks) {
    std::string text = "{";
    bool first = true;
    for (const auto& [key, value] : checks) {
        if (!first)
            text += ", ";
        first = false;
        text += key + ": " + (value ? "true" : "false");
    }
    return text + "}";
}

AutoCaptureScreenState::AutoCaptureScreenState(Clock& clock, QObject* parent)
    : QObject(parent), feedback(clock, this), clock_(clock) {}

AutoCaptureScreenState::~AutoCaptureScreenState() {
    // dispose runs first, so the stream is stopped and the controller released before the sound
    // player is let go.
    dispose();
    feedback.releasePlayer();
}

void AutoCaptureScreenState::start() {
    // Lifecycle changes are watched only under a QGuiApplication; observing_ records this so
    // dispose knows to disconnect.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                &AutoCaptureScreenState::onAppLifecycleChanged);
        observing_ = true;
    }
    initAutoCaptureCamera();
}

void AutoCaptureScreenState::runSteps(std::shared_ptr<std::vector<Step>> steps, std::size_t index,
                                      std::function<void()> done,
                                      std::function<void(const QString&)> failed) {
    // Once the screen is gone the chain stops silently, calling neither done nor failed.
    if (!shown_)
        return;
    if (index >= steps->size()) {
        done();
        return;
    }
    QFuture<void> future;
    try {
        // A step that throws before returning a future reports through failed; a future that fails
        // later reaches failed through whenFinished. The shared list keeps the steps alive across
        // the asynchronous hops.
        future = (*steps)[index]();
    } catch (const std::exception& error) {
        failed(QString::fromUtf8(error.what()));
        return;
    }
    whenFinished(
        this, std::move(future),
        [this, steps, index, done, failed] { runSteps(steps, index + 1, done, failed); }, failed);
}

std::vector<AutoCaptureScreenState::Step> AutoCaptureScreenState::openSteps(bool full) {
    // full adds automatic exposure and focus, which only the first open asks for; a camera switch
    // passes false.
    std::vector<Step> steps;
    steps.push_back([this] {
        controller = cameraSystem().createController(*selectedCamera, ResolutionPreset::high, false,
                                                     ImageFormatGroup::yuv420);
        return controller->initialize();
    });
    steps.push_back(
        [this] { return keeping(this, controller->minZoomLevel(), [this](double v) { minZoom = v; }); });
    steps.push_back(
        [this] { return keeping(this, controller->maxZoomLevel(), [this](double v) { maxZoom = v; }); });
    steps.push_back([this] {
        // Starts half a level above the minimum, clamped to the range: min 1 and max 8 give 1.5,
        // while min 1 and max 1 give 1. The max call keeps the clamp's upper bound from falling
        // below its lower one.
        currentZoom = std::clamp(minZoom + 0.5, minZoom, std::max(minZoom, maxZoom));
        return controller->setZoomLevel(currentZoom);
    });
    steps.push_back([this] { return controller->setFlashMode(FlashMode::off); });
    if (full) {
        steps.push_back([this] { return controller->setExposureMode(ExposureMode::automatic); });
        steps.push_back([this] { return controller->setFocusMode(FocusMode::automatic); });
    }
    steps.push_back([this] { return startStream(); });
    return steps;
}

QFuture<void> AutoCaptureScreenState::startStream() {
    if (!controller)
        return readyFuture();
    // A frame arriving after this state is destroyed finds the pointer null and is dropped.
    QPointer<AutoCaptureScreenState> self(this);
    return controller->startImageStream([self](const CameraImage& frame) {
        if (self)
            self->onCameraFrame(frame);
    });
}

void AutoCaptureScreenState::initAutoCaptureCamera() {
    // The analyzer exists before any stream starts, so onCameraFrame never sees it null after
    // opening.
    analyzer = std::make_unique<FrameQualityAnalyzer>();
    // A list that cannot be fetched, or an empty one, leaves the screen starting.
    whenFinished(
        this, cameraSystem().availableCameras(),
        [this](const std::vector<CameraDescription>& list) {
            cameras = list;
            if (cameras.empty() || !shown_)
                return;
            const auto back = std::find_if(cameras.begin(), cameras.end(), [](const CameraDescription& c) {
                return c.lensDirection == CameraLensDirection::back;
            });
            // A back-facing lens is preferred; otherwise the first camera listed is used.
            selectedCamera = back != cameras.end() ? *back : cameras.front();
            auto steps = std::make_shared<std::vector<Step>>(openSteps(true));
            // The ready sound comes last, after the stream has started.
            steps->push_back([this] {
                feedback.playSound(QStringLiteral("ready"));
                return readyFuture();
            });
            runSteps(
                steps, 0,
                [this] {
                    // isInitialized is set only after every step has succeeded.
                    isInitialized = true;
                    emit changed();
                },
                [this](const QString& error) {
                    consoleLog("Camera init error: " + error.toStdString());
                    if (shown_)
                        emit cameraFailed(error);
                });
        },
        [](const QString&) {});
}

void AutoCaptureScreenState::switchAutoCaptureCamera() {
    // Switching needs at least two cameras.
    if (cameras.size() < 2 || !shown_)
        return;
    auto steps = std::make_shared<std::vector<Step>>();
    if (controller) {
        steps->push_back([this] {
            return controller->isStreamingImages() ? controller->stopImageStream() : readyFuture();
        });
        steps->push_back([this] { return controller->release(); });
    }
    steps->push_back([this] {
        // With no camera selected, the direction counts as external, so the first non-external
        // camera is chosen.
        const CameraLensDirection current =
            selectedCamera ? selectedCamera->lensDirection : CameraLensDirection::external;
        const auto other =
            std::find_if(cameras.begin(), cameras.end(),
                         [current](const CameraDescription& c) { return c.lensDirection != current; });
        // When every camera shares the current direction, the first camera in the list is chosen,
        // and it may be the current one.
        selectedCamera = other != cameras.end() ? *other : cameras.front();
        // Clearing isInitialized before reopening lets the view show its starting state during the
        // switch. A failed switch only logs, so the flag stays false.
        isInitialized = false;
        emit changed();
        return readyFuture();
    });
    for (Step& step : openSteps(false))
        steps->push_back(std::move(step));
    runSteps(
        steps, 0,
        [this] {
            CaptureFeedback::haptic(1);
            isInitialized = true;
            emit changed();
        },
        [](const QString& error) { consoleLog("Camera switch error: " + error.toStdString()); });
}

void AutoCaptureScreenState::onCameraFrame(const CameraImage& frame) {
    // Frames are dropped while a capture is in flight or another frame is still being analysed.
    // The analysis itself runs synchronously on the calling thread.
    if (isCapturing || !analyzer || isAnalyzingFrame || isValidating || frame.planes.empty())
        return;
    isAnalyzingFrame = true;
    std::vector<std::uint8_t> packed;
    const CameraFrame luma{frame.width, frame.height, {packedLuma(frame, packed)}};
    const FrameQualityResult result = analyzer->analyzeFrame(luma);
    isAnalyzingFrame = false;
    if (!shown_)
        return;

    // This is read before lastQuality is replaced. The ready cues fire only on a change from not
    // ready to ready, and a light haptic fires on the reverse change.
    const bool wasReady = isReady();
    if (!wasReady && result.isReady) {
        feedback.playHaptic(HapticType::success);
        feedback.playSound(QStringLiteral("ready"));
    } else if (wasReady && !result.isReady) {
        CaptureFeedback::haptic(2);
    }

    lastQuality = result;
    // A hint left by a rejection stays until a frame is not ready.
    if (currentHint && !result.isReady)
        currentHint.reset();

    if (result.pupilScore > 0.3 && result.pupilCenter) {
        // The estimate is a fifth of the frame width scaled by 0.5 to 1 with the score: width 1280
        // and score 0.6 give 1280 × 0.2 × 0.8 = 204.8 px.
        const double estimate = frame.width * 0.2 * (0.5 + 0.5 * result.pupilScore);
        lastIrisEstimate = estimate;
        recordIrisEstimate(estimate);
    }
    emit changed();

    // These flags are checked again because changed() was emitted above.
    if (isCapturing || isValidating || isRejectionShown)
        return;
    if (result.isReady) {
        ++goodFrameCount;
        if (goodFrameCount >= kGoodFramesForCountdown && !countdownTimer)
            startAutoCaptureCountdown();
    } else {
        // A bad frame takes back only one good frame, never going below zero, but it does cancel a
        // running countdown.
        goodFrameCount = std::max(goodFrameCount - 1, 0);
        if (countdownTimer)
            cancelAutoCapture();
    }
}

void AutoCaptureScreenState::recordIrisEstimate(double value) {
    irisEstimates.push_back(value);
    // Keeps a window of the latest kMaxIrisEstimates values and drops the oldest. The average is
    // set only once three values exist; until then it keeps its earlier value.
    while (irisEstimates.size() > std::size_t(kMaxIrisEstimates))
        irisEstimates.erase(irisEstimates.begin());
    if (irisEstimates.size() >= 3)
        averageIrisDiameterPx =
            std::accumulate(irisEstimates.begin(), irisEstimates.end(), 0.0) / double(irisEstimates.size());
}

void AutoCaptureScreenState::startAutoCaptureCountdown() {
    CaptureFeedback::haptic(2);
    feedback.playSound(QStringLiteral("countdown"));
    // With the 1000 ms timer, the ticks go 3 to 2, then 2 to 1; on the third tick 1 is below 2, so
    // the capture fires about three seconds after the countdown starts.
    countdown = 3;
    emit changed();
    countdownTimer = clock_.schedule(this, 1000, true, [this] { onCountdownTick(); });
}

void AutoCaptureScreenState::onCountdownTick() {
    if (!shown_ || !countdown || *countdown < 2) {
        if (countdownTimer) {
            clock_.cancel(*countdownTimer);
            countdownTimer.reset();
        }
        if (shown_)
            captureAndValidate();
        return;
    }
    CaptureFeedback::haptic(1);
    feedback.playSound(QStringLiteral("countdown"));
    countdown = *countdown - 1;
    emit changed();
}

void AutoCaptureScreenState::cancelAutoCapture() {
    if (countdownTimer) {
        clock_.cancel(*countdownTimer);
        countdownTimer.reset();
    }
    if (shown_) {
        countdown.reset();
        emit changed();
    }
}

void AutoCaptureScreenState::captureAndValidate() {
    // These guards stop the button and the countdown from starting two captures at once.
    if (!controller || isCapturing || isValidating || isRejectionShown || !shown_)
        return;
    isCapturing = true;
    isValidating = true;
    currentHint.reset();
    emit changed();
    // The countdown is cancelled after isCapturing is set, so a pending tick cannot start a second
    // capture.
    cancelAutoCapture();
    CaptureFeedback::haptic(3);
    feedback.playSound(QStringLiteral("capture"));

    // The path is shared between the step that receives it and the completion callback that
    // validates it.
    auto picturePath = std::make_shared<QString>();
    auto steps = std::make_shared<std::vector<Step>>();
    steps->push_back([this] { return controller->stopImageStream(); });
    steps->push_back([this, picturePath] {
        return keeping(this, controller->takePicture(), [picturePath](QString path) { *picturePath = path; });
    });
    runSteps(
        steps, 0,
        [this, picturePath] {
            const QString path = *picturePath;
            whenFinished(
                this,
                queueOnPool(*QThreadPool::globalInstance(),
                            [validator = validator, path] {
                                // The validator is copied into the pool task, and the file read is
                                // capped at kMaxImageFileBytes. Both reading and validation run
                                // off the GUI thread.
                                return validator.validateEyeImageBytes(
                                    readFileBytes(QFile::encodeName(path).toStdString(), kMaxImageFileBytes));
                            }),
                [this, path](const EyeValidationResult& result) { handleValidation(path, result); },
                [this](const QString& error) { failCapture(error); });
        },
        [this](const QString& error) { failCapture(error); });
}

void AutoCaptureScreenState::handleValidation(const QString& picturePath, const EyeValidationResult& raw) {
    // Validity is judged on the config-filtered result; the raw checks are only logged.
    const EyeValidationResult result = applyCaptureValidationConfig(raw);
    consoleLog("🔧 Validation config applied:");
    consoleLog("   Raw: " + checksText(raw.checks));
    consoleLog("   Filtered: " + checksText(result.checks));

    if (!result.isValid) {
        discardCameraPicture(picturePath); // a refused picture is never used
        ++failedAttempts;
        feedback.playHaptic(HapticType::error);
        feedback.playSound(QStringLiteral("error"));
        consoleLog("❌ Eye validation FAILED: " + result.message.value_or("null"));
        // The flags are cleared only once the stream is back. isRejectionShown then blocks the
        // countdown until rejectionDialogClosed.
        restartStreamThen([this, result] {
            isCapturing = false;
            isValidating = false;
            currentHint = QString::fromStdString(validationHint(result));
            goodFrameCount = 0;
            isRejectionShown = true;
            emit changed();
            emit validationFailed(result);
        });
        return;
    }

    consoleLog("✅ Eye validated: " + percentText(result.confidence) + "% confidence");
    // cropAndSaveEyeImage answers the camera's own file whatever goes wrong; it throws nothing.
    const auto done = [this](const QString& path) {
        feedback.playHaptic(HapticType::success);
        feedback.playSound(QStringLiteral("success"));
        // The cues play in any case; the result is emitted only while the screen is shown.
        if (shown_)
            emit captured(CaptureResult{path, currentZoom, resultIrisDiameter()});
    };
    whenFinished(
        this,
        queueOnPool(
            *QThreadPool::globalInstance(),
            [path = QFile::encodeName(picturePath).toStdString()] { return cropAndSaveEyeImage(path); }),
        [done](const std::string& saved) { done(QFile::decodeName(saved.c_str())); },
        [done, picturePath](const QString&) { done(picturePath); });
}

void AutoCaptureScreenState::failCapture(const QString& error) {
    consoleLog("Capture error: " + error.toStdString());
    feedback.playHaptic(HapticType::error);
    feedback.playSound(QStringLiteral("error"));
    // This follows the rejection path but sets no hint and no rejection flag, so automatic capture
    // can resume right away.
    restartStreamThen([this, error] {
        isCapturing = false;
        isValidating = false;
        emit changed();
        emit captureFailed(error);
    });
}

// Starts the stream again and then, when the screen is still shown, runs `then`; a stream that does
// not start again still leaves the screen usable (the capture button works).
void AutoCaptureScreenState::restartStreamThen(std::function<void()> then) {
    if (!shown_)
        return;
    QFuture<void> started;
    try {
        started = startStream();
    } catch (const std::exception&) {
        // A synchronous throw from startStream is treated as a started stream, so `then` still
        // runs.
        started = readyFuture();
    }
    whenFinished(
        this, std::move(started),
        [this, then] {
            if (shown_)
                then();
        },
        [this, then](const QString& error) {
            consoleLog("Capture error: " + error.toStdString());
            if (shown_)
                then();
        });
}

void AutoCaptureScreenState::onAppLifecycleChanged(Qt::ApplicationState state) {
    if (!controller)
        return;
    // Going inactive stops the stream and any countdown. Becoming active again restarts the stream
    // only after initialization has finished; other states are ignored.
    if (state == Qt::ApplicationInactive) {
        if (controller->isStreamingImages())
            controller->stopImageStream();
        cancelAutoCapture();
    } else if (state == Qt::ApplicationActive && isInitialized) {
        startStream();
    }
}

void AutoCaptureScreenState::setZoom(double zoom) {
    if (!controller)
        return;
    whenFinished(
        this, controller->setZoomLevel(zoom),
        [this, zoom] {
            // currentZoom changes only when the camera accepts the level; on failure it keeps the
            // old value.
            currentZoom = zoom;
            emit changed();
        },
        [](const QString&) {});
}

void AutoCaptureScreenState::zoomSliderReleased() {
    CaptureFeedback::haptic(4);
}

void AutoCaptureScreenState::toggleSound() {
    CaptureFeedback::haptic(4);
    feedback.soundEnabled = !feedback.soundEnabled;
    emit changed();
}

void AutoCaptureScreenState::captureButtonTapped() {
    CaptureFeedback::haptic(2);
    captureAndValidate();
}

void AutoCaptureScreenState::closeButtonPressed() {
    CaptureFeedback::haptic(1);
}

void AutoCaptureScreenState::rejectionDialogClosed() {
    if (!isRejectionShown || !shown_)
        return;
    isRejectionShown = false;
    goodFrameCount = 0;
    emit changed();
}

bool AutoCaptureScreenState::canCapture() const {
    // A capture cannot be taken while the previous picture is still being validated.
    return isReady() && !isValidating;
}

std::optional<double> AutoCaptureScreenState::resultIrisDiameter() const {
    // The averaged diameter is preferred; with fewer than three estimates the last single one is
    // used, and with none the result is empty.
    return averageIrisDiameterPx ? averageIrisDiameterPx : lastIrisEstimate;
}

void AutoCaptureScreenState::dispose() {
    // dispose acts only once; clearing shown_ makes every pending step and callback stop short.
    if (!shown_)
        return;
    shown_ = false;
    if (observing_) {
        if (auto* app = QCoreApplication::instance())
            disconnect(app, nullptr, this, nullptr);
        observing_ = false;
    }
    if (countdownTimer) {
        clock_.cancel(*countdownTimer);
        countdownTimer.reset();
    }
    if (controller) {
        // Stopping and releasing are started without waiting for their futures before the
        // controller is dropped.
        if (controller->isStreamingImages())
            controller->stopImageStream();
        controller->release();
        controller.reset();
    }
}

} // namespace oravel
