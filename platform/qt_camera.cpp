// The camera layer on Qt Multimedia.

#include "platform/qt_camera.h"

#include <QCamera>
#include <QCameraDevice>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#include <cmath>
#include <deque>
#include <limits>
#include <map>

namespace oravel {

namespace {

// How long a camera may take to start before opening fails.
constexpr int openTimeoutMs = 10000;
// How long a picture may wait for the capture to become ready.
constexpr int readyTimeoutMs = 5000;

// Maps Qt's lens position onto the lens direction: front and back map as they are, and an
// unspecified position is reported as external.
CameraLensDirection directionOf(const QCameraDevice& device) {
    switch (device.position()) {
    case QCameraDevice::FrontFace:
        return CameraLensDirection::front;
    case QCameraDevice::BackFace:
        return CameraLensDirection::back;
    case QCameraDevice::UnspecifiedPosition:
        break;
    }
    return CameraLensDirection::external;
}

// The camera's format nearest to `target` in pixel count, preferring formats of at least that size
// and then the higher frame rate.
QCameraFormat nearestFormat(const QCameraDevice& device, QSize target) {
    // Starts as a null format; with no listed video formats it stays null, and initialize then
    // sets only the capture resolution, to the preset's target.
    QCameraFormat best;
    double bestScore = std::numeric_limits<double>::max();
    const double targetPixels = double(target.width()) * target.height();
    for (const QCameraFormat& format : device.videoFormats()) {
        const QSize size = format.resolution();
        const double pixels = double(size.width()) * size.height();
        // The absolute log of the pixel ratio scores half and double the target alike (about
        // 0.69). A smaller format adds 0.5, and each 1000 fps of maximum rate takes 1 off. Example
        // for 1920x1080: 2560x1440 at 30 fps scores ln 1.78 = 0.575 - 0.03 = 0.545, while 1280x720
        // at 30 fps scores 0.811 + 0.5 - 0.03 = 1.281, so the larger one wins. Frame rate barely
        // counts: 60 against 30 fps is only 0.03.
        double score = std::abs(std::log(pixels / targetPixels));
        if (pixels < targetPixels)
            score += 0.5;
        score -= format.maxFrameRate() / 1000.0;
        // A strict comparison, so of equally scored formats the first one listed stays.
        if (score < bestScore) {
            bestScore = score;
            best = format;
        }
    }
    return best;
}

// Copies the three planes straight from the mapped frame when it already is planar YUV 4:2:0.
// Otherwise, or when mapping fails or fewer than three planes come out, it converts the QImage
// already made from the same frame.
CameraImage yuv420FromFrame(const QVideoFrame& source, const QImage& converted) {
    // A copy of the frame handle, because mapping needs a non-const frame.
    QVideoFrame frame(source);
    if (frame.pixelFormat() == QVideoFrameFormat::Format_YUV420P && frame.map(QVideoFrame::ReadOnly)) {
        CameraImage image;
        image.width = frame.width();
        image.height = frame.height();
        for (int plane = 0; plane < frame.planeCount() && plane < 3; ++plane) {
            // Chroma planes have half the rows, rounded up: a 481-row frame gives 241. Each copy
            // spans bytesPerLine times the rows, so any row padding is kept along with the row
            // length.
            const int rows = plane == 0 ? frame.height() : (frame.height() + 1) / 2;
            const int bytesPerRow = frame.bytesPerLine(plane);
            image.planes.push_back(
                {QByteArray(reinterpret_cast<const char*>(frame.bits(plane)), qsizetype(bytesPerRow) * rows),
                 bytesPerRow, 1});
        }
        // The bytes are already copied into the QByteArrays, so the frame can be unmapped before
        // the planes are checked.
        frame.unmap();
        if (image.planes.size() == 3)
            return image;
    }
    return yuv420FromImage(converted);
}

// Owns one QCamera and its capture session. Opening, pictures and preview are driven by the Qt
// signals connected in the constructor. Every pending request sits in one of opening_, waiting_ or
// pictures_ until its promise is finished and dropped.
class QtCameraController : public CameraController {
public:
    QtCameraController(const QCameraDevice& device, const CameraDescription& description,
                       ResolutionPreset preset, ImageFormatGroup format)
        : device_(device), preset_(preset), format_(format), camera_(device) {
        description_ = description;
        session_.setCamera(&camera_);
        session_.setImageCapture(&capture_);
        session_.setVideoSink(&sink_);
        // No audio input is set on the session: the capture screens never record sound.
        capture_.setFileFormat(QImageCapture::JPEG);
        capture_.setQuality(QImageCapture::VeryHighQuality);

        // Every frame the session delivers arrives here; onFrame drops them until the camera is
        // open.
        connect(&sink_, &QVideoSink::videoFrameChanged, this,
                [this](const QVideoFrame& frame) { onFrame(frame); });
        // Activation completes a pending open; finishOpening ignores it when no open is pending.
        connect(&camera_, &QCamera::activeChanged, this, [this](bool active) {
            if (active)
                finishOpening({});
        });
        // Only errors during an open are turned into failures; later camera errors are not
        // reported from here.
        connect(&camera_, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString& message) {
            if (opening_)
                finishOpening(message.isEmpty() ? QStringLiteral("The camera could not be started")
                                                : message);
        });
        // Permissions are set even when the id is no longer tracked, so a file saved after release
        // is also the owner's alone.
        connect(&capture_, &QImageCapture::imageSaved, this, [this](int id, const QString& fileName) {
            const auto found = pictures_.find(id);
            // Written with the permissions any new file gets; the owner's alone, like every picture.
            QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            if (found == pictures_.end())
                return;
            // The picture's future resolves with the path of the saved file.
            found->second.addResult(fileName);
            found->second.finish();
            pictures_.erase(found);
        });
        connect(&capture_, &QImageCapture::errorOccurred, this,
                [this](int id, QImageCapture::Error, const QString& message) {
                    const auto found = pictures_.find(id);
                    if (found == pictures_.end())
                        return;
                    found->second.setException(std::make_exception_ptr(CameraError(message.toStdString())));
                    found->second.finish();
                    pictures_.erase(found);
                });
        // isReadyForCapture is checked again on each round, because starting one capture may make
        // the capture busy again; the rest then wait for the next change.
        connect(&capture_, &QImageCapture::readyForCaptureChanged, this, [this](bool ready) {
            while (ready && !waiting_.empty() && capture_.isReadyForCapture()) {
                QPromise<QString> promise = std::move(waiting_.front());
                waiting_.pop_front();
                capture(std::move(promise));
            }
            // The ready timer stops only once every waiting picture has been started.
            if (waiting_.empty())
                readyTimeout_.stop();
        });
        // A single timer covers all waiting pictures: it starts with the first one queued and, on
        // timeout, fails every picture still queued.
        readyTimeout_.setSingleShot(true);
        connect(&readyTimeout_, &QTimer::timeout, this,
                [this] { failWaiting("The camera was not ready to take a picture"); });
        timeout_.setSingleShot(true);
        // 10000 ms / 1000 gives the "10 s" in the message.
        connect(&timeout_, &QTimer::timeout, this, [this] {
            finishOpening(QStringLiteral("The camera did not start within %1 s").arg(openTimeoutMs / 1000));
        });
    }

    // release returns at once when already released, so destroying a controller after an explicit
    // release does nothing more.
    ~QtCameraController() override { release(); }

    // Calls made while opening share one future. Once released, it always fails; once open, it
    // resolves at once.
    QFuture<void> initialize() override {
        if (released_)
            return failedFuture<void>(QStringLiteral("The camera has been released"));
        if (open_)
            return readyFuture();
        if (opening_)
            return opening_->future();
        // The capture resolution follows the chosen camera format, or is the preset's target
        // itself when the camera lists no format.
        const QSize target = presetResolution(preset_);
        const QCameraFormat cameraFormat = nearestFormat(device_, target);
        if (!cameraFormat.isNull())
            camera_.setCameraFormat(cameraFormat);
        capture_.setResolution(cameraFormat.isNull() ? target : cameraFormat.resolution());
        // The promise and the timer are set up before camera_.start(), so that an activation or
        // error signalled during start still finds the open pending.
        opening_.emplace();
        opening_->start();
        // The future is taken here because finishOpening resets opening_.
        QFuture<void> future = opening_->future();
        timeout_.start(openTimeoutMs);
        camera_.start();
        // Catches a start that failed or became active without a later signal. If a signal already
        // ended the open, opening_ is empty and these calls do nothing.
        if (camera_.error() != QCamera::NoError)
            finishOpening(camera_.errorString());
        else if (camera_.isActive())
            finishOpening({});
        return future;
    }

    bool isOpen() const override { return open_; }

    // Prefers the last frame's real size, then the configured format's resolution. Before either
    // is known, there is no size.
    std::optional<QSize> previewSize() const override {
        if (!frame_.isNull())
            return frame_.size();
        const QSize size = camera_.cameraFormat().resolution();
        if (size.isValid() && !size.isEmpty())
            return size;
        return std::nullopt;
    }

    // No frame is returned while closed; release also clears frame_.
    QImage currentPreviewFrame() const override { return open_ ? frame_ : QImage(); }

    QFuture<QString> takePicture() override {
        if (!open_)
            return failedFuture<QString>(QStringLiteral("Cannot take a picture: the camera is not open"));
        QPromise<QString> promise;
        promise.start();
        QFuture<QString> future = promise.future();
        if (capture_.isReadyForCapture()) {
            capture(std::move(promise));
            return future;
        }
        // Right after opening (or during the previous picture) the capture is not ready yet: the
        // picture is taken as soon as it is, or fails after a while.
        waiting_.push_back(std::move(promise));
        // Later pictures do not restart the timer, so the 5 s run from when the oldest queued
        // picture arrived.
        if (!readyTimeout_.isActive())
            readyTimeout_.start(readyTimeoutMs);
        return future;
    }

    // A thrown error from newCameraPicturePath, or a negative id from captureToFile, fails the
    // promise at once. Otherwise the promise is kept under the capture id until imageSaved or
    // errorOccurred reports that id.
    void capture(QPromise<QString> promise) {
        QString path;
        try {
            path = newCameraPicturePath();
        } catch (const std::exception& e) {
            promise.setException(std::make_exception_ptr(CameraError(e.what())));
            promise.finish();
            return;
        }
        const int id = capture_.captureToFile(path);
        if (id < 0) {
            promise.setException(std::make_exception_ptr(CameraError(capture_.errorString().toStdString())));
            promise.finish();
            return;
        }
        pictures_.emplace(id, std::move(promise));
    }

    // Fails every queued picture with the same reason and stops the ready timer.
    void failWaiting(const char* reason) {
        readyTimeout_.stop();
        for (QPromise<QString>& promise : waiting_) {
            promise.setException(std::make_exception_ptr(CameraError(reason)));
            promise.finish();
        }
        waiting_.clear();
    }

    // Only stores the callback; onFrame passes it each later preview frame as YUV 4:2:0. Calling
    // again replaces the callback.
    QFuture<void> startImageStream(std::function<void(const CameraImage&)> onFrame) override {
        if (!open_)
            return failedFuture<void>(
                QStringLiteral("Cannot start the image stream: the camera is not open"));
        onFrame_ = std::move(onFrame);
        return readyFuture();
    }

    // Works in any state, closed or released included.
    QFuture<void> stopImageStream() override {
        onFrame_ = nullptr;
        return readyFuture();
    }

    bool isStreamingImages() const override { return bool(onFrame_); }

    QFuture<double> minZoomLevel() override {
        if (!open_)
            return failedFuture<double>(QStringLiteral("Cannot read the zoom: the camera is not open"));
        return readyFuture(double(camera_.minimumZoomFactor()));
    }

    QFuture<double> maxZoomLevel() override {
        if (!open_)
            return failedFuture<double>(QStringLiteral("Cannot read the zoom: the camera is not open"));
        // A camera without zoom reports 1 for both (or 0 before it knows).
        return readyFuture(
            std::max(double(camera_.maximumZoomFactor()), double(camera_.minimumZoomFactor())));
    }

    QFuture<void> setZoomLevel(double zoom) override {
        if (!open_)
            return failedFuture<void>(QStringLiteral("Cannot set the zoom: the camera is not open"));
        camera_.setZoomFactor(float(zoom));
        return readyFuture();
    }

    // Modes the camera does not have are left as they are: a webcam has no flash to switch off.
    QFuture<void> setFlashMode(FlashMode mode) override {
        if (!open_)
            return failedFuture<void>(QStringLiteral("Cannot set the flash: the camera is not open"));
        // Torch mode asks for torch on; every other mode asks for torch off. The flash then gets
        // On for always, Auto for automatic, and Off for everything else, torch included.
        const bool torch = mode == FlashMode::torch;
        if (camera_.isTorchModeSupported(torch ? QCamera::TorchOn : QCamera::TorchOff))
            camera_.setTorchMode(torch ? QCamera::TorchOn : QCamera::TorchOff);
        const QCamera::FlashMode flash = mode == FlashMode::always      ? QCamera::FlashOn
                                         : mode == FlashMode::automatic ? QCamera::FlashAuto
                                                                        : QCamera::FlashOff;
        if (camera_.isFlashModeSupported(flash))
            camera_.setFlashMode(flash);
        return readyFuture();
    }

    QFuture<void> setExposureMode(ExposureMode mode) override {
        if (!open_)
            return failedFuture<void>(QStringLiteral("Cannot set the exposure: the camera is not open"));
        // Any mode other than automatic locks the exposure.
        if (mode == ExposureMode::automatic) {
            if (camera_.isExposureModeSupported(QCamera::ExposureAuto))
                camera_.setExposureMode(QCamera::ExposureAuto);
        } else if (camera_.isExposureModeSupported(QCamera::ExposureManual)) {
            // Locking keeps the exposure time the automatic mode has reached.
            const float time = camera_.exposureTime();
            camera_.setExposureMode(QCamera::ExposureManual);
            camera_.setManualExposureTime(time);
        }
        return readyFuture();
    }

    QFuture<void> setFocusMode(FocusMode mode) override {
        if (!open_)
            return failedFuture<void>(QStringLiteral("Cannot set the focus: the camera is not open"));
        if (mode == FocusMode::automatic) {
            if (camera_.isFocusModeSupported(QCamera::FocusModeAuto))
                camera_.setFocusMode(QCamera::FocusModeAuto);
        } else if (camera_.isFocusModeSupported(QCamera::FocusModeManual)) {
            // As with exposure, locking keeps the focus distance reached so far.
            const float distance = camera_.focusDistance();
            camera_.setFocusMode(QCamera::FocusModeManual);
            camera_.setFocusDistance(distance);
        }
        return readyFuture();
    }

    // Drops the stream callback and the open timer first. It then fails the pending open, the
    // queued pictures and the pictures in flight, stops the camera and announces the cleared
    // preview frame. released_ never goes back, so initialize fails afterwards.
    QFuture<void> release() override {
        if (released_)
            return readyFuture();
        released_ = true;
        onFrame_ = nullptr;
        timeout_.stop();
        if (opening_)
            finishOpening(QStringLiteral("The camera was released while opening"));
        failWaiting("The camera was released before the picture was taken");
        for (auto& [id, promise] : pictures_) {
            promise.setException(
                std::make_exception_ptr(CameraError("The camera was released before the picture was saved")));
            promise.finish();
        }
        pictures_.clear();
        camera_.stop();
        open_ = false;
        frame_ = QImage();
        emit previewFrameChanged();
        return readyFuture();
    }

private:
    // The only place a pending open ends. With nothing pending it returns, so a late activation,
    // error or timeout has no effect.
    void finishOpening(const QString& error) {
        if (!opening_)
            return;
        timeout_.stop();
        if (error.isEmpty()) {
            // A success that arrives after release leaves the controller closed.
            open_ = !released_;
        } else {
            opening_->setException(std::make_exception_ptr(CameraError(error.toStdString())));
            // Stops a camera whose open failed, so one that starts late, after the timeout, is not
            // left running.
            camera_.stop();
        }
        opening_->finish();
        opening_.reset();
    }

    // Keeps each valid frame as the preview image while open, announces it, and hands the stream
    // callback a YUV copy built from the same frame.
    void onFrame(const QVideoFrame& frame) {
        if (!open_ || !frame.isValid())
            return;
        frame_ = frame.toImage();
        emit previewFrameChanged();
        if (onFrame_)
            onFrame_(yuv420FromFrame(frame, frame_));
    }

    QCameraDevice device_;
    ResolutionPreset preset_;
    ImageFormatGroup format_;
    QCamera camera_;
    QMediaCaptureSession session_;
    QImageCapture capture_;
    QVideoSink sink_;
    QTimer timeout_;
    QTimer readyTimeout_;
    // Pictures asked for while the capture was not ready, oldest first.
    std::deque<QPromise<QString>> waiting_;
    QImage frame_;
    // Holds a promise only while an open is pending.
    std::optional<QPromise<void>> opening_;
    // Pictures being captured, keyed by the id captureToFile returned.
    std::map<int, QPromise<QString>> pictures_;
    std::function<void(const CameraImage&)> onFrame_;
    bool open_ = false;
    bool released_ = false;
};

} // namespace

// Lists every video input with its description, direction and id; the future resolves at once.
QFuture<std::vector<CameraDescription>> QtCameraSystem::availableCameras() {
    std::vector<CameraDescription> cameras;
    for (const QCameraDevice& device : QMediaDevices::videoInputs())
        cameras.push_back({device.description(), directionOf(device), device.id()});
    return readyFuture(std::move(cameras));
}

// The controller is made whether or not the id is found; a lookup failure only shows when
// initialize fails.
std::unique_ptr<CameraController> QtCameraSystem::createController(const CameraDescription& camera,
                                                                   ResolutionPreset preset,
                                                                   bool /*enableAudio*/,
                                                                   ImageFormatGroup format) {
    QCameraDevice device;
    for (const QCameraDevice& input : QMediaDevices::videoInputs()) {
        if (input.id() == camera.id)
            device = input;
    }
    // A camera unplugged since it was listed gives a null device, which fails to start with Qt's
    // own message.
    return std::make_unique<QtCameraController>(device, camera, preset, format);
}

} // namespace oravel
