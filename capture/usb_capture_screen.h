#pragma once

#include "capture/usb_capture_session.h"
#include "ui/localizations.h"

#include <optional>
#include <vector>

class QLabel;
class QShortcut;
class QStackedWidget;

namespace oravel {

class AppBar;
class Box;
class Button;
class ProgressSpinner;

// Takes the picture of one eye with a camera connected to the computer: lists the cameras, opens
// the preferred one, shows its preview, switches and re-detects cameras, and on capture copies the
// camera's picture into the temporary folder ("usb_right_<ms>.jpg" or "usb_left_<ms>.jpg"). A
// right-eye picture replaces the screen by the right-eye review, a left-eye picture by the hub.
class UsbCaptureScreen : public LocalizedWidget {
    Q_OBJECT
public:
    explicit UsbCaptureScreen(bool isRightEye, QWidget* parent = nullptr);
    ~UsbCaptureScreen() override;

    bool isRightEye() const { return session_->isRightEye(); }

    // Fetches the camera list and opens the preferred camera (refresh and retry).
    void loadCameras() { session_->loadCameras(); }
    // With two or more cameras, opens the next one.
    void switchUsbCamera() { session_->switchUsbCamera(); }
    // Takes the picture and hands it on.
    void captureUsbImage() { session_->captureUsbImage(); }
    // Replaces this screen by the same screen for the other eye.
    void switchEye();

    // The state, for the tests.
    CameraController* controller() const { return session_->controller(); }
    const std::vector<CameraDescription>& cameras() const { return session_->cameras(); }
    int selectedCameraIndex() const { return session_->selectedCameraIndex(); }
    bool isInitialized() const { return session_->isInitialized(); }
    bool isCapturing() const { return session_->isCapturing(); }
    bool isDetecting() const { return session_->isDetecting(); }
    const std::optional<QString>& errorMessage() const { return session_->errorMessage(); }

    AppBar* appBar() const { return appBar_; }
    Button* switchAction() const { return switchAction_; }
    Button* refreshAction() const { return refreshAction_; }
    QWidget* cameraStrip() const { return strip_; }
    QLabel* stripCount() const { return stripCount_; }
    QLabel* errorText() const { return errorText_; }
    Button* retryButton() const { return retry_; }
    Button* otherEyeButton() const { return otherEye_; }
    Button* captureButton() const { return capture_; }
    Button* cameraCountButton() const { return count_; }
    // What the preview area shows now: "detecting", "error", "opening" or "preview".
    QString previewAreaState() const;

protected:
    void retranslate() override;

private:
    void redraw();
    // The switch and count buttons' names, which hold the camera name and count.
    void redrawNames();
    void onUsbImageCaptured(const QString& path);
    void dropPreview();

    UsbCaptureSession* session_;

    AppBar* appBar_;
    Button* switchAction_;
    Button* refreshAction_;
    QLabel* bannerText_;
    QWidget* strip_;
    QLabel* stripName_;
    QLabel* stripLabel_;
    QLabel* stripCount_;
    QStackedWidget* area_;
    QWidget* detectingPage_;
    QLabel* detectingText_;
    QWidget* errorPage_;
    QLabel* errorText_;
    Button* retry_;
    QWidget* openingPage_;
    QWidget* previewPage_;
    QWidget* preview_ = nullptr;
    Button* otherEye_;
    Button* capture_;
    ProgressSpinner* captureProgress_;
    Button* count_;
};

} // namespace oravel
