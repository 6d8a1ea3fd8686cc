#pragma once

#include "platform/camera.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

// Cameras without hardware. The program shows folders of pictures as cameras when ORAVEL_FAKE_CAMERAS
// is set ("name=folder" entries separated by ";"); tests script cameras in process. Both answer every
// call at once with ready futures.
namespace oravel {

// One fake camera and how it behaves.
struct FakeCamera {
    QString name{};
    CameraLensDirection lensDirection = CameraLensDirection::external;
    // The frames the preview and the stream cycle through, about 15 a second. When `folder` is set the
    // frames are read from its image files in name order at opening instead.
    std::vector<QImage> frames{};
    QString folder{};
    // When set, opening fails with this text.
    std::optional<QString> openError{};
    // When set, taking a picture fails with this text.
    std::optional<QString> captureError{};
    double minZoom = 1.0;
    double maxZoom = 8.0;
    // When false the frames move on only through advanceFrame(), for tests that hand the stream's
    // frames over themselves and must not have the timer's frames arrive in between.
    bool framesByTimer = true;
};

class FakeCameraController : public CameraController {
    Q_OBJECT
public:
    explicit FakeCameraController(const FakeCamera& camera, QObject* parent = nullptr);
    ~FakeCameraController() override;

    QFuture<void> initialize() override;
    bool isOpen() const override { return open_; }
    std::optional<QSize> previewSize() const override;
    QImage currentPreviewFrame() const override;
    QFuture<QString> takePicture() override;
    QFuture<void> startImageStream(std::function<void(const CameraImage&)> onFrame) override;
    QFuture<void> stopImageStream() override;
    bool isStreamingImages() const override { return bool(onFrame_); }
    QFuture<double> minZoomLevel() override;
    QFuture<double> maxZoomLevel() override;
    QFuture<void> setZoomLevel(double zoom) override;
    QFuture<void> setFlashMode(FlashMode mode) override;
    QFuture<void> setExposureMode(ExposureMode mode) override;
    QFuture<void> setFocusMode(FocusMode mode) override;
    QFuture<void> release() override;

    // What was asked of it (tests look).
    bool isReleased() const { return released_; }
    double zoomLevel() const { return zoom_; }
    FlashMode flashMode() const { return flash_; }
    ExposureMode exposureMode() const { return exposure_; }
    FocusMode focusMode() const { return focus_; }
    // Shows the next frame now, as the timer would.
    void advanceFrame();

private:
    template <typename T> QFuture<T> whenOpen(const char* operation, std::function<T()> run);

    FakeCamera camera_;
    std::vector<QImage> frames_;
    QTimer timer_;
    int index_ = 0;
    bool open_ = false;
    bool released_ = false;
    double zoom_ = 1.0;
    FlashMode flash_ = FlashMode::automatic;
    ExposureMode exposure_ = ExposureMode::automatic;
    FocusMode focus_ = FocusMode::automatic;
    std::function<void(const CameraImage&)> onFrame_;
};

// A camera system of fake cameras. The list can be changed between calls (a camera plugged in or
// out) and can be made to fail.
class FakeCameraSystem : public CameraSystem {
public:
    FakeCameraSystem() = default;
    explicit FakeCameraSystem(std::vector<FakeCamera> cameras) : cameras_(std::move(cameras)) {}

    // The cameras of ORAVEL_FAKE_CAMERAS' form: "name=folder" entries separated by ";" (blank entries
    // and entries without "=" are skipped).
    static std::vector<FakeCamera> fromEnvironmentValue(const QString& value);

    std::vector<FakeCamera>& cameras() { return cameras_; }
    void setCameras(std::vector<FakeCamera> cameras) { cameras_ = std::move(cameras); }
    // When set, availableCameras fails with this text.
    std::optional<QString> listError;

    QFuture<std::vector<CameraDescription>> availableCameras() override;
    std::unique_ptr<CameraController> createController(const CameraDescription& camera,
                                                       ResolutionPreset preset, bool enableAudio,
                                                       ImageFormatGroup format) override;

    // What the screens asked for.
    int listCount() const { return listCount_; }
    // Every controller made, in order, while it lives (nullptr once deleted).
    const std::vector<QPointer<FakeCameraController>>& controllers() const { return controllers_; }
    // The names of the cameras opened, in order.
    const QStringList& createdFor() const { return createdFor_; }
    std::optional<ResolutionPreset> lastPreset;
    std::optional<bool> lastAudio;
    std::optional<ImageFormatGroup> lastFormat;

private:
    std::vector<FakeCamera> cameras_;
    int listCount_ = 0;
    std::vector<QPointer<FakeCameraController>> controllers_;
    QStringList createdFor_;
};

// The image files of a folder in name order (the formats the image reader knows).
QStringList imageFilesIn(const QString& folder);

} // namespace oravel
