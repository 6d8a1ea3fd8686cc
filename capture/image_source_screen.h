#pragma once

#include "platform/camera.h"
#include "ui/localizations.h"

#include <vector>

class QLabel;

namespace oravel {

class AppBar;
class Button;
class GalleryImport;
class TapArea;

// Where the eye images come from: the USB camera (the capture screen for the right eye) or image
// files imported into Documents/GalleryImages for the right eye, the left eye or both. It also lists
// the connected cameras and flags an external one.
class ImageSourceScreen : public LocalizedWidget {
    Q_OBJECT
public:
    explicit ImageSourceScreen(QWidget* parent = nullptr);

    // Fills the camera list and the external-camera flag (at creation and from the dialog's refresh).
    void detectCameras();
    void showDetectedCamerasDialog();
    void showGallerySheet();
    void openUsbCapture();
    // Imports one eye's image file and opens the hub with it.
    void importEyeFromGallery(bool isLeftEye);
    // Imports the right eye's file, then the left eye's, under one time stamp, and opens the hub.
    void importBothEyesFromGallery();

    const std::vector<CameraDescription>& cameras() const { return cameras_; }
    bool externalCameraDetected() const { return externalCameraDetected_; }

    AppBar* appBar() const { return appBar_; }
    Button* camerasAction() const { return camerasAction_; }
    QWidget* camerasBadge() const { return badge_; }
    TapArea* galleryCard() const { return galleryCard_; }
    TapArea* usbCard() const { return usbCard_; }

protected:
    void retranslate() override;

private:
    void redraw();

    std::vector<CameraDescription> cameras_;
    bool externalCameraDetected_ = false;
    GalleryImport* import_;

    AppBar* appBar_;
    Button* camerasAction_;
    QWidget* badge_;
    QLabel* heading_;
    TapArea* galleryCard_;
    QLabel* galleryTitle_;
    QLabel* gallerySubtitle_;
    TapArea* usbCard_;
    QLabel* usbTitle_;
    QLabel* usbSubtitle_;
};

// Whether a camera name marks an external camera for the image-source screen: its lower-case form
// holds "external", "usb" or "uvc".
bool looksExternal(const QString& cameraName);

} // namespace oravel
