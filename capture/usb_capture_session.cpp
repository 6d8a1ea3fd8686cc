/*
 * Runs USB capture for one eye. loadCameras fetches the camera list and opens the preferred camera
 * through initUsbCamera, switchUsbCamera reopens the next one, and captureUsbImage takes a
 * picture, copies it into the examination pictures folder and then removes the camera's own file.
 * Each step updates the flags and emits changed, so the screen redraws from previewArea and the
 * getters. The controller is held in a unique_ptr, and both the destructor and releaseController
 * hand it to deleteLater rather than deleting it at once. A slow camera open that has been
 * replaced is ignored by comparing controller pointers.
 */
#include "capture/usb_capture_session.h"

#include "capture/camera_naming.h"
#include "capture/capture_files.h"
#include "platform/console_log.h"
#include "platform/examination_folder.h"
#include "platform/worker_queue.h"

#include <algorithm>
#include <exception>
#include <string>

namespace oravel {

namespace {

QString displayNameOf(const CameraDescription& camera) {
    return QString::fromStdString(cameraDisplayName(camera.name.toStdString()));
}

// The text up to its first line break: the screen shows only the first line of an error.
QString firstLineOf(const QString& text) {
    return text.section(QLatin1Char('\n'), 0, 0);
}

} // namespace

UsbCaptureSession::UsbCaptureSession(bool isRightEye, CameraSystem& cameras, Clock& clock, QObject* parent)
    : QObject(parent), isRightEye_(isRightEye), cameraSystem_(cameras), clock_(clock) {}

UsbCaptureSession::~UsbCaptureSession() {
    // Quietly: the screen that listens is being destroyed around this.
    if (controller_) {
        // Ownership leaves the unique_ptr before the controller is released, so controller_ is
        // already null from here on.
        CameraController* old = controller_.release();
        old->release();
        old->deleteLater();
    }
}

// The checks run in priority order. While detecting, an error is not shown, and an error outranks
// an unopened controller: a failed open leaves isInitialized_ false with an error set, and that
// shows "error", not "opening".
UsbCaptureSession::PreviewArea UsbCaptureSession::previewArea() const {
    if (isDetecting_)
        return PreviewArea::detecting;
    if (errorMessage_)
        return PreviewArea::error;
    if (!isInitialized_ || !controller_)
        return PreviewArea::opening;
    return PreviewArea::preview;
}

QString UsbCaptureSession::selectedDisplayName() const {
    // The index can be out of range: after a reload finds no cameras, selectedCameraIndex_ keeps
    // its old value and this returns an empty name.
    if (selectedCameraIndex_ < 0 || selectedCameraIndex_ >= int(cameras_.size()))
        return {};
    return displayNameOf(cameras_[std::size_t(selectedCameraIndex_)]);
}

void UsbCaptureSession::releaseController() {
    if (!controller_)
        return;
    // Emitted while the controller still exists, so a listener can drop the preview built on it
    // before it goes.
    emit releasingController();
    CameraController* old = controller_.release();
    old->release();
    old->deleteLater();
}

void UsbCaptureSession::dispose() {
    releaseController();
}

void UsbCaptureSession::loadCameras() {
    // Detection is on and the error is cleared, so previewArea reports "detecting" until the list
    // and the first open have settled.
    isDetecting_ = true;
    errorMessage_.reset();
    emit changed();
    // Used both when the list request fails and when handling the list throws. Only the error's
    // first line reaches the screen.
    const auto fail = [this](const QString& error) {
        consoleLog("❌ Camera init error: " + error.toStdString());
        errorMessage_ = QStringLiteral("Failed to access cameras:\n") + firstLineOf(error);
        isDetecting_ = false;
        emit changed();
    };
    whenFinished(
        this, cameraSystem_.availableCameras(),
        [this, fail](std::vector<CameraDescription> cameras) {
            try {
                cameras_ = std::move(cameras);
                consoleLog("📷 Found " + std::to_string(cameras_.size()) + " cameras:");
                std::vector<std::string> names;
                for (std::size_t i = 0; i < cameras_.size(); ++i) {
                    const std::string name = cameras_[i].name.toStdString();
                    const CameraDeviceInfo info = parseCameraInfo(name);
                    consoleLog("  [" + std::to_string(i) + "] " + info.name + " " + vidPidLabel(info) + " (" +
                               lensDirectionName(cameras_[i].lensDirection).toStdString() + ")");
                    names.push_back(name);
                }
                // The list is logged before this check, so an empty list still logs "Found 0
                // cameras". An empty list ends detection with an error and opens nothing.
                if (cameras_.empty()) {
                    errorMessage_ = QStringLiteral("No cameras detected.\n\nPlease ensure your USB camera is "
                                                   "connected and recognized by your system.");
                    isDetecting_ = false;
                    emit changed();
                    return;
                }
                // A negative result from preferredCameraIndex is clamped, so it opens the first
                // camera; for example, -1 becomes 0.
                const int index = std::max(0, preferredCameraIndex(names));
                selectedCameraIndex_ = index;
                // isDetecting_ stays true here; the open's continuation clears it.
                initUsbCamera(index);
            } catch (const std::exception& e) {
                fail(QString::fromUtf8(e.what()));
            }
        },
        fail);
}

void UsbCaptureSession::initUsbCamera(int index) {
    // An out-of-range index does nothing: it releases nothing and emits no changed signal.
    if (index < 0 || index >= int(cameras_.size()))
        return;
    releaseController();
    isInitialized_ = false;
    errorMessage_.reset();
    emit changed();

    // Copied by value because a later loadCameras may replace cameras_ while this open is still
    // running.
    const CameraDescription camera = cameras_[std::size_t(index)];
    const QString name = displayNameOf(camera);
    consoleLog("📷 Initializing camera " + std::to_string(index) + ": " + name.toStdString());
    controller_ =
        cameraSystem_.createController(camera, ResolutionPreset::high, false, ImageFormatGroup::jpeg);
    // Kept so each continuation can tell whether controller_ is still the one it opened. For
    // example, after two quick switches, the first open's result arrives for a replaced controller
    // and is ignored.
    CameraController* opening = controller_.get();
    whenFinished(
        this, controller_->initialize(),
        [this, opening, index] {
            // A later open has replaced this controller; its own continuation reports.
            if (controller_.get() != opening)
                return;
            isInitialized_ = true;
            // Set again on success because switchUsbCamera reaches here without changing the
            // selection, so the old index stands while the open runs.
            selectedCameraIndex_ = index;
            isDetecting_ = false;
            emit changed();
            consoleLog("✅ Camera initialized successfully");
        },
        [this, opening, index, name](const QString& error) {
            if (controller_.get() != opening)
                return;
            consoleLog("❌ Camera " + std::to_string(index) + " error: " + error.toStdString());
            errorMessage_ =
                QStringLiteral("Camera \"") + name + QStringLiteral("\" failed:\n") + firstLineOf(error);
            isDetecting_ = false;
            emit changed();
        });
}

void UsbCaptureSession::switchUsbCamera() {
    const int count = int(cameras_.size());
    if (count < 2)
        return;
    // Wraps round: with three cameras and index 2, the next is (2 + 1) % 3 = 0.
    initUsbCamera((selectedCameraIndex_ + 1) % count);
}

void UsbCaptureSession::captureUsbImage() {
    // A capture request is dropped if another capture is running or no camera is open.
    if (!controller_ || !controller_->isOpen() || isCapturing_)
        return;
    isCapturing_ = true;
    emit changed();
    // Every failure path comes through here and clears isCapturing_, which makes a new capture
    // possible again.
    const auto fail = [this](const QString& error) {
        consoleLog("❌ Capture error: " + error.toStdString());
        emit captureFailed(QStringLiteral("Capture failed: ") + firstLineOf(error));
        isCapturing_ = false;
        emit changed();
    };
    whenFinished(
        this, controller_->takePicture(),
        [this, fail](const QString& picture) {
            QString path;
            try {
                // The target path is built from the pictures folder, the "usb" prefix, the eye and
                // the current milliseconds. If building it throws, the camera's file is removed
                // before failing.
                path = eyeImagePath(examinationPicturesFolder(), QStringLiteral("usb"), isRightEye_,
                                    clock_.nowMs());
            } catch (const std::exception& e) {
                discardCameraPicture(picture);
                fail(QString::fromUtf8(e.what()));
                return;
            }
            // A camera picture of many megabytes is copied on a worker, never on the interface thread.
            copyFileBytesInBackground(picture, path, this, [this, fail, picture, path](const QString& error) {
                if (!error.isEmpty()) {
                    discardCameraPicture(picture);
                    fail(error);
                    return;
                }
                // The layer's own file is not needed once copied; kept, two pictures per eye would pile up.
                QString notRemoved;
                // A failed delete is only logged; the capture still counts as done.
                if (!discardCameraPicture(picture, &notRemoved))
                    consoleLog("Could not delete temp file: " + notRemoved.toStdString());
                consoleLog("📸 Image saved: " + path.toStdString());
                // isCapturing_ is cleared and changed is emitted before captured, because
                // captured's listener leaves the screen.
                isCapturing_ = false;
                emit changed();
                emit captured(path);
            });
        },
        fail);
}

} // namespace oravel
