/*
 * Fake cameras that cycle through still images as their preview and stream, and a system that
 * lists scripted cameras and hands out controllers for them. Every call answers with a future that
 * is already finished. A controller loads its frames in initialize, from the description's list or
 * a folder, and then a QTimer, or a test calling advanceFrame, moves the index on, signals a
 * repaint and feeds the stream callback. The system records what it was asked for, so that tests
 * can look.
 */
#include "platform/fake_camera.h"

#include "platform/atomic_file.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <span>
#include <system_error>

namespace oravel {

namespace {

// About 15 frames a second.
constexpr int frameIntervalMs = 66;

} // namespace

QStringList imageFilesIn(const QString& folder) {
    // One "*.ext" pattern per format the reader supports, so files are matched by their extension
    // alone.
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    QDir dir(folder);
    return dir.entryList(patterns, QDir::Files | QDir::Readable, QDir::Name);
}

FakeCameraController::FakeCameraController(const FakeCamera& camera, QObject* parent)
    : CameraController(parent), camera_(camera) {
    // The id is the name in UTF-8, and createController matches cameras by it, so two fakes with
    // one name cannot be told apart.
    description_ = {camera.name, camera.lensDirection, camera.name.toUtf8()};
    timer_.setInterval(frameIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &FakeCameraController::advanceFrame);
}

FakeCameraController::~FakeCameraController() = default;

QFuture<void> FakeCameraController::initialize() {
    if (released_)
        return failedFuture<void>(QStringLiteral("The camera has been released"));
    if (camera_.openError)
        return failedFuture<void>(*camera_.openError);
    // Frames are copied again on each call; a folder, when set, replaces them, and files that do
    // not load are skipped.
    frames_ = camera_.frames;
    if (!camera_.folder.isEmpty()) {
        if (!QDir(camera_.folder).exists())
            return failedFuture<void>(QStringLiteral("Camera folder does not exist: ") + camera_.folder);
        frames_.clear();
        for (const QString& file : imageFilesIn(camera_.folder)) {
            QImage image(QDir(camera_.folder).filePath(file));
            if (!image.isNull())
                frames_.push_back(std::move(image));
        }
        if (frames_.empty())
            return failedFuture<void>(QStringLiteral("Camera folder holds no readable image: ") +
                                      camera_.folder);
    }
    if (frames_.empty())
        return failedFuture<void>(QStringLiteral("The camera delivers no frames"));
    index_ = 0;
    open_ = true;
    // With framesByTimer off, the frame stays at index 0 until advanceFrame is called.
    if (camera_.framesByTimer)
        timer_.start();
    // Signals once so that the preview shows the first frame without waiting for the timer.
    emit previewFrameChanged();
    return readyFuture();
}

std::optional<QSize> FakeCameraController::previewSize() const {
    if (frames_.empty())
        return std::nullopt;
    return frames_.front().size();
}

QImage FakeCameraController::currentPreviewFrame() const {
    if (!open_ || frames_.empty())
        return {};
    return frames_[std::size_t(index_)];
}

void FakeCameraController::advanceFrame() {
    if (!open_ || frames_.empty())
        return;
    // Wraps around: with 3 frames the index runs 0, 1, 2, 0. The stream gets the frame just shown,
    // converted to YUV 4:2:0.
    index_ = (index_ + 1) % int(frames_.size());
    emit previewFrameChanged();
    if (onFrame_)
        onFrame_(yuv420FromImage(frames_[std::size_t(index_)]));
}

template <typename T>
QFuture<T> FakeCameraController::whenOpen(const char* operation, std::function<T()> run) {
    if (!open_)
        return failedFuture<T>(
            QStringLiteral("Cannot %1: the camera is not open").arg(QLatin1String(operation)));
    if constexpr (std::is_void_v<T>) {
        run();
        return readyFuture();
    } else {
        return readyFuture<T>(run());
    }
}

QFuture<QString> FakeCameraController::takePicture() {
    if (!open_)
        return failedFuture<QString>(QStringLiteral("Cannot take a picture: the camera is not open"));
    if (camera_.captureError)
        return failedFuture<QString>(*camera_.captureError);
    QString path;
    try {
        // With no examination folder this throws; that becomes a failed future rather than an
        // exception out of takePicture.
        path = newCameraPicturePath();
    } catch (const std::exception& e) {
        return failedFuture<QString>(QString::fromUtf8(e.what()));
    }
    // Encoded first, then written whole or not at all, like every picture the program keeps; a
    // failure says why (a full disk, a missing folder).
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setQuality(95);
    QString reason;
    if (!writer.write(frames_[std::size_t(index_)])) {
        reason = writer.errorString();
    } else {
        try {
            writeFileAtomically(QFile::encodeName(path).toStdString(),
                                std::span(reinterpret_cast<const std::uint8_t*>(jpeg.constData()),
                                          static_cast<std::size_t>(jpeg.size())),
                                kPicturePermissions);
        } catch (const std::system_error& e) {
            reason = QString::fromStdString(e.code().message());
        }
    }
    // An encoder error and a write error end alike, in a message naming the path and the reason.
    if (!reason.isEmpty())
        return failedFuture<QString>(QStringLiteral("Could not write the picture to ") + path +
                                     QStringLiteral(": ") + reason);
    return readyFuture(path);
}

QFuture<void> FakeCameraController::startImageStream(std::function<void(const CameraImage&)> onFrame) {
    // The lambdas capture parameters by reference; whenOpen runs them before it returns.
    return whenOpen<void>("start the image stream", [&] { onFrame_ = std::move(onFrame); });
}

QFuture<void> FakeCameraController::stopImageStream() {
    onFrame_ = nullptr;
    return readyFuture();
}

QFuture<double> FakeCameraController::minZoomLevel() {
    return whenOpen<double>("read the zoom", [this] { return camera_.minZoom; });
}

QFuture<double> FakeCameraController::maxZoomLevel() {
    return whenOpen<double>("read the zoom", [this] { return camera_.maxZoom; });
}

QFuture<void> FakeCameraController::setZoomLevel(double zoom) {
    // Levels out of range are clamped, not refused: with the default range of 1 to 8, asking for
    // 10 sets 8 and asking for 0.5 sets 1.
    return whenOpen<void>("set the zoom",
                          [&] { zoom_ = std::clamp(zoom, camera_.minZoom, camera_.maxZoom); });
}

QFuture<void> FakeCameraController::setFlashMode(FlashMode mode) {
    return whenOpen<void>("set the flash", [&] { flash_ = mode; });
}

QFuture<void> FakeCameraController::setExposureMode(ExposureMode mode) {
    return whenOpen<void>("set the exposure", [&] { exposure_ = mode; });
}

QFuture<void> FakeCameraController::setFocusMode(FocusMode mode) {
    return whenOpen<void>("set the focus", [&] { focus_ = mode; });
}

QFuture<void> FakeCameraController::release() {
    // Release is final: released_ makes any later initialize fail, and stopping the timer and
    // stream ends the frames. Calling it again succeeds.
    timer_.stop();
    onFrame_ = nullptr;
    open_ = false;
    released_ = true;
    return readyFuture();
}

std::vector<FakeCamera> FakeCameraSystem::fromEnvironmentValue(const QString& value) {
    std::vector<FakeCamera> cameras;
    for (const QString& entry : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // An entry needs a name before the first '='. "=folder" (index 0) and "cam" (index -1) are
        // skipped, and "Left cam = /pics" gives the name "Left cam" and the folder "/pics".
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        FakeCamera camera;
        camera.name = entry.left(equals).trimmed();
        camera.folder = entry.mid(equals + 1).trimmed();
        cameras.push_back(std::move(camera));
    }
    return cameras;
}

QFuture<std::vector<CameraDescription>> FakeCameraSystem::availableCameras() {
    // Counted even when the list is made to fail.
    ++listCount_;
    if (listError)
        return failedFuture<std::vector<CameraDescription>>(*listError);
    std::vector<CameraDescription> list;
    for (const FakeCamera& camera : cameras_)
        list.push_back({camera.name, camera.lensDirection, camera.name.toUtf8()});
    return readyFuture(std::move(list));
}

std::unique_ptr<CameraController> FakeCameraSystem::createController(const CameraDescription& camera,
                                                                     ResolutionPreset preset,
                                                                     bool enableAudio,
                                                                     ImageFormatGroup format) {
    lastPreset = preset;
    lastAudio = enableAudio;
    lastFormat = format;
    createdFor_ << camera.name;
    // Looked up by id against the current list, which may have changed since the camera was
    // listed.
    const auto found = std::find_if(cameras_.begin(), cameras_.end(),
                                    [&](const FakeCamera& fake) { return fake.name.toUtf8() == camera.id; });
    FakeCamera behaviour;
    if (found != cameras_.end()) {
        behaviour = *found;
    } else {
        // Unplugged since it was listed.
        behaviour.name = camera.name;
        behaviour.openError = QStringLiteral("Camera not found: ") + camera.name;
    }
    // A controller is returned even for a missing camera; the failure shows only at initialize.
    auto controller = std::make_unique<FakeCameraController>(behaviour);
    // Kept as a QPointer so that the record turns null when the caller, which owns the controller,
    // deletes it.
    controllers_.emplace_back(controller.get());
    return controller;
}

} // namespace oravel
