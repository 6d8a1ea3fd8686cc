#pragma once

#include "platform/camera.h"
#include "platform/clock.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace oravel {

// What the USB capture screen knows and does, without widgets: the camera list, the open camera, the
// capture and its copy into the temporary folder ("usb_right_<ms>.jpg" or "usb_left_<ms>.jpg", on a
// worker), and the errors. The screen draws from its state whenever `changed` is emitted.
//
// Owned by its screen: once it has gone, an operation still running reports nothing more.
class UsbCaptureSession : public QObject {
    Q_OBJECT
public:
    // What the preview area shows, in the order the states are checked.
    enum class PreviewArea { detecting, error, opening, preview };

    explicit UsbCaptureSession(bool isRightEye, CameraSystem& cameras = cameraSystem(),
                               Clock& clock = programClock(), QObject* parent = nullptr);
    ~UsbCaptureSession() override;

    bool isRightEye() const { return isRightEye_; }
    CameraController* controller() const { return controller_.get(); }
    const std::vector<CameraDescription>& cameras() const { return cameras_; }
    int selectedCameraIndex() const { return selectedCameraIndex_; }
    bool isInitialized() const { return isInitialized_; }
    bool isCapturing() const { return isCapturing_; }
    bool isDetecting() const { return isDetecting_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }

    PreviewArea previewArea() const;
    // The selected camera's display name (empty without one).
    QString selectedDisplayName() const;

    // Fetches the camera list and opens the preferred camera (creation, refresh and retry).
    void loadCameras();
    // Opens the camera at `index`, releasing the one open before.
    void initUsbCamera(int index);
    // With two or more cameras, opens the next one.
    void switchUsbCamera();
    // Takes the picture and copies it; `captured` with the copy, or `captureFailed`.
    void captureUsbImage();
    // Releases the controller (not awaited); the screen is going.
    void dispose();

signals:
    void changed();
    // The controller is about to go: the preview that follows it must go first.
    void releasingController();
    // The red notice's text: "Capture failed: " and the first line of the error.
    void captureFailed(const QString& noticeText);
    // The picture is in place under `path`: leave the screen for the next step.
    void captured(const QString& path);

private:
    void releaseController();

    bool isRightEye_;
    CameraSystem& cameraSystem_;
    Clock& clock_;
    std::unique_ptr<CameraController> controller_;
    std::vector<CameraDescription> cameras_;
    int selectedCameraIndex_ = 0;
    bool isInitialized_ = false;
    bool isCapturing_ = false;
    bool isDetecting_ = true;
    std::optional<QString> errorMessage_;
};

} // namespace oravel
