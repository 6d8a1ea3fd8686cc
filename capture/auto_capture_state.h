#pragma once

#include "capture/capture_feedback.h"
#include "capture/capture_result.h"
#include "capture/eye_image_validator.h"
#include "capture/frame_quality_analyzer.h"
#include "platform/camera.h"
#include "platform/clock.h"

#include <QFuture>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace oravel {

// What the auto-capture screen knows and does, without widgets: the camera, the judgement of every
// frame, the good-frame count and the countdown, the iris estimates and the capture with its
// validation. The screen draws from the public fields whenever `changed` is emitted.
//
// Everything runs on the interface thread except the validation and the saving of a picture, which
// go to a worker and are awaited in order. Frames are analysed one at a time: one that arrives while
// another is analysed, or while a capture runs, is dropped, never queued.
class AutoCaptureScreenState : public QObject {
    Q_OBJECT
public:
    // Frames seen before the countdown starts.
    static constexpr int kGoodFramesForCountdown = 15;
    static constexpr int kMaxIrisEstimates = 8;

    explicit AutoCaptureScreenState(Clock& clock = programClock(), QObject* parent = nullptr);
    ~AutoCaptureScreenState() override;

    std::unique_ptr<CameraController> controller;
    std::unique_ptr<FrameQualityAnalyzer> analyzer;
    EyeImageValidator validator;
    std::optional<FrameQualityResult> lastQuality;
    bool isInitialized = false;
    bool isCapturing = false;
    bool isValidating = false;
    bool isAnalyzingFrame = false;
    std::optional<QString> currentHint;
    int failedAttempts = 0;
    // The validation-failed dialog of the last rejection is open: the frames are judged and shown
    // but not counted, so no countdown starts and no second picture is taken (and rejected, with a
    // second dialog over the first) before the user has read it and closed it.
    bool isRejectionShown = false;
    // audioPlayer, soundEnabled, lastSoundTime and isPlayingSound.
    CaptureFeedback feedback;
    int goodFrameCount = 0;
    std::optional<int> countdown;
    std::optional<int> countdownTimer;
    double currentZoom = 1.0;
    double minZoom = 1.0;
    double maxZoom = 1.0;
    std::optional<CameraDescription> selectedCamera;
    std::vector<CameraDescription> cameras;
    std::vector<double> irisEstimates;
    std::optional<double> averageIrisDiameterPx;
    std::optional<double> lastIrisEstimate;

    // Starts observing the application's lifecycle and the camera (not awaited).
    void start();
    void initAutoCaptureCamera();
    void switchAutoCaptureCamera();
    void onCameraFrame(const CameraImage& frame);
    void recordIrisEstimate(double value);
    void startAutoCaptureCountdown();
    void onCountdownTick();
    void cancelAutoCapture();
    void captureAndValidate();
    void onAppLifecycleChanged(Qt::ApplicationState state);

    // The controls of the screen.
    void setZoom(double zoom);
    void zoomSliderReleased();
    void toggleSound();
    void captureButtonTapped();
    void closeButtonPressed();
    // The validation-failed dialog was closed: frames count again, from 0.
    void rejectionDialogClosed();

    // The last frame was ready and no capture is being validated.
    bool canCapture() const;
    bool isReady() const { return lastQuality && lastQuality->isReady; }
    // The diameter a result would carry now.
    std::optional<double> resultIrisDiameter() const;

    // The screen is going: stop observing, cancel the countdown, stop the stream and release the
    // camera. Nothing is reported after this. The player goes with the state (the screen's widget,
    // once its closing transition has run), so that the outcome sound asked for as the screen
    // closes is heard over the transition.
    void dispose();

signals:
    // Redraw from the fields.
    void changed();
    // The camera could not be started ("Camera error: " notice).
    void cameraFailed(const QString& error);
    // The picture, its file or its validation failed ("Capture failed: " notice).
    void captureFailed(const QString& error);
    // The picture was rejected; the hint is already in currentHint. The screen shows the dialog and
    // calls rejectionDialogClosed when it closes.
    void validationFailed(const EyeValidationResult& result);
    // The picture was accepted and saved: the screen closes with this.
    void captured(const CaptureResult& result);

private:
    using Step = std::function<QFuture<void>()>;
    // Runs the steps one after another; `failed` gets the error text of the first that fails.
    void runSteps(std::shared_ptr<std::vector<Step>> steps, std::size_t index, std::function<void()> done,
                  std::function<void(const QString&)> failed);
    // Create and open the selected camera with the zoom rule; `full` also sets exposure and focus.
    std::vector<Step> openSteps(bool full);
    QFuture<void> startStream();
    void restartStreamThen(std::function<void()> then);
    void handleValidation(const QString& picturePath, const EyeValidationResult& raw);
    void failCapture(const QString& error);

    Clock& clock_;
    bool shown_ = true;
    bool observing_ = false;
};

// The checks as one line of text, in their order: "{aspectRatio: true, hasCircle: false}".
std::string checksText(const ValidationChecks& checks);

} // namespace oravel

// Signals carry these; tests spy on them and the navigator hands the result back in a QVariant.
Q_DECLARE_METATYPE(oravel::CaptureResult)
Q_DECLARE_METATYPE(oravel::EyeValidationResult)
