#pragma once

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QObject>
#include <QPromise>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// The camera layer the capture screens are written against. The program uses Qt Multimedia
// (platform/qt_camera.h, installed at start with useQtMultimedia); with ORAVEL_FAKE_CAMERAS set it
// shows folders of pictures as cameras instead, and tests install a FakeCameraSystem of their own
// (platform/fake_camera.h). The preview widget is the capture screens' (createCameraPreview).
//
// Every call is made on the interface thread. The asynchronous ones return a QFuture that ends with
// the value or with a CameraError; continuations attached with a context object run on the interface
// thread again.
namespace oravel {

enum class CameraLensDirection { front, back, external };

// "front", "back" or "external", as the screens and the console write a direction.
QString lensDirectionName(CameraLensDirection direction);

struct CameraDescription {
    QString name; // as the platform reports it (often a long device string)
    CameraLensDirection lensDirection = CameraLensDirection::external;
    QByteArray id; // what the layer needs to open it again; not shown
};

// Capture sizes by name; "high" is about 1280 by 720.
enum class ResolutionPreset { low, medium, high, veryHigh, ultraHigh, max };
QSize presetResolution(ResolutionPreset preset);

// Format of the pictures and stream frames a controller is asked for.
enum class ImageFormatGroup { jpeg, yuv420 };

enum class FlashMode { off, automatic, always, torch };
enum class ExposureMode { automatic, locked };
enum class FocusMode { automatic, locked };

// What a camera operation fails with. The text is the platform's own; it may run over several lines.
class CameraError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One plane of a stream frame.
struct CameraImagePlane {
    QByteArray bytes;
    int bytesPerRow = 0;
    int bytesPerPixel = 1;
};

// One YUV 4:2:0 frame of the image stream: planes Y, U, V (U and V at half width and height).
struct CameraImage {
    int width = 0;
    int height = 0;
    std::vector<CameraImagePlane> planes;

    // The luminance plane, the one the frame analysis reads.
    const CameraImagePlane& firstPlane() const { return planes.front(); }
};

// A YUV 4:2:0 frame of a picture (BT.601 full range); what the fakes stream and what the Qt camera
// streams when the platform hands it frames in another format.
CameraImage yuv420FromImage(const QImage& image);

// An open (or opening) camera. Created by CameraSystem::createController, opened by initialize and
// given back with release; deleting it releases it too.
class CameraController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~CameraController() override = default;

    const CameraDescription& description() const { return description_; }

    // Opens the camera; ends when the preview runs.
    virtual QFuture<void> initialize() = 0;
    // Opened and not released.
    virtual bool isOpen() const = 0;
    // The size of the preview frames, when the camera has said so.
    virtual std::optional<QSize> previewSize() const = 0;
    // The frame the preview shows now (null before the first one).
    virtual QImage currentPreviewFrame() const = 0;

    // Takes a picture; ends with the path of the JPEG file the layer wrote (a file of its own in the
    // examination's folder, readable by the owner alone, which the caller copies and then discards
    // with discardCameraPicture).
    virtual QFuture<QString> takePicture() = 0;

    // Every preview frame as YUV 4:2:0, to `onFrame`, until stopImageStream.
    virtual QFuture<void> startImageStream(std::function<void(const CameraImage&)> onFrame) = 0;
    virtual QFuture<void> stopImageStream() = 0;
    virtual bool isStreamingImages() const = 0;

    virtual QFuture<double> minZoomLevel() = 0;
    virtual QFuture<double> maxZoomLevel() = 0;
    virtual QFuture<void> setZoomLevel(double zoom) = 0;

    virtual QFuture<void> setFlashMode(FlashMode mode) = 0;
    virtual QFuture<void> setExposureMode(ExposureMode mode) = 0;
    virtual QFuture<void> setFocusMode(FocusMode mode) = 0;

    // Closes the camera; later calls fail, isOpen is false.
    virtual QFuture<void> release() = 0;

signals:
    // A new preview frame: currentPreviewFrame has changed (the preview widgets repaint).
    void previewFrameChanged();

protected:
    CameraDescription description_;
};

// The cameras of the machine.
class CameraSystem {
public:
    virtual ~CameraSystem() = default;

    virtual QFuture<std::vector<CameraDescription>> availableCameras() = 0;
    // A controller for `camera`, not yet open.
    virtual std::unique_ptr<CameraController> createController(const CameraDescription& camera,
                                                               ResolutionPreset preset, bool enableAudio,
                                                               ImageFormatGroup format) = 0;
};

// The process's camera system: the one installed with setCameraSystem, else the folder fake when
// ORAVEL_FAKE_CAMERAS is set, else the machine's (setMachineCameraSystem), else none (an empty list).
CameraSystem& cameraSystem();
// Installs `system` (not owned; tests), or with nullptr goes back to the default.
void setCameraSystem(CameraSystem* system);
// The machine's cameras, given by the layer that reaches them (not owned; the program's start
// installs Qt Multimedia's).
void setMachineCameraSystem(CameraSystem* system);

// Futures that are already over, for layers that answer at once.
template <typename T> QFuture<T> readyFuture(T value) {
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}
QFuture<void> readyFuture();
template <typename T> QFuture<T> failedFuture(const QString& message) {
    QPromise<T> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(CameraError(message.toStdString())));
    promise.finish();
    return promise.future();
}

// A new file name for a picture the layer takes, in the examination's folder
// (examinationPicturesFolder). Throws std::runtime_error when there is no such folder: the picture
// must then not be taken.
QString newCameraPicturePath();

// Removes a picture file the layer took (named by newCameraPicturePath) once the caller has its copy,
// so the examination's folder does not fill up with them; any other path is left alone. Returns false
// with the system's reason in `error` when the file is there and cannot be removed.
bool discardCameraPicture(const QString& path, QString* error = nullptr);

} // namespace oravel
