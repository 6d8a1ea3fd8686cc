#include "platform/camera.h"

#include "platform/fake_camera.h"
#include "platform/known_folders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace oravel {

QString lensDirectionName(CameraLensDirection direction) {
    switch (direction) {
    case CameraLensDirection::front:
        return QStringLiteral("front");
    case CameraLensDirection::back:
        return QStringLiteral("back");
    case CameraLensDirection::external:
        break;
    }
    return QStringLiteral("external");
}

QSize presetResolution(ResolutionPreset preset) {
    switch (preset) {
    case ResolutionPreset::low:
        return {320, 240};
    case ResolutionPreset::medium:
        return {720, 480};
    case ResolutionPreset::high:
        return {1280, 720};
    case ResolutionPreset::veryHigh:
        return {1920, 1080};
    case ResolutionPreset::ultraHigh:
        return {3840, 2160};
    case ResolutionPreset::max:
        break;
    }
    return {16384, 16384};
}

CameraImage yuv420FromImage(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    CameraImage frame;
    frame.width = image.width();
    frame.height = image.height();
    const int chromaWidth = (frame.width + 1) / 2;
    const int chromaHeight = (frame.height + 1) / 2;
    CameraImagePlane y{QByteArray(frame.width * frame.height, '\0'), frame.width, 1};
    CameraImagePlane u{QByteArray(chromaWidth * chromaHeight, '\0'), chromaWidth, 1};
    CameraImagePlane v{QByteArray(chromaWidth * chromaHeight, '\0'), chromaWidth, 1};
    const auto clampByte = [](double value) { return char(std::clamp(int(std::lround(value)), 0, 255)); };
    for (int row = 0; row < frame.height; ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(row));
        for (int column = 0; column < frame.width; ++column) {
            const QRgb pixel = line[column];
            const double r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
            y.bytes[row * frame.width + column] = clampByte(0.299 * r + 0.587 * g + 0.114 * b);
            if (row % 2 == 0 && column % 2 == 0) {
                const int index = (row / 2) * chromaWidth + column / 2;
                u.bytes[index] = clampByte(128.0 - 0.168736 * r - 0.331264 * g + 0.5 * b);
                v.bytes[index] = clampByte(128.0 + 0.5 * r - 0.418688 * g - 0.081312 * b);
            }
        }
    }
    frame.planes = {std::move(y), std::move(u), std::move(v)};
    return frame;
}

QFuture<void> readyFuture() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

QString newCameraPicturePath() {
    static int counter = 0;
    return QDir(temporaryDirectory())
        .filePath(QStringLiteral("oravel_camera_%1_%2_%3.jpg")
                      .arg(QCoreApplication::applicationPid())
                      .arg(QDateTime::currentMSecsSinceEpoch())
                      .arg(++counter));
}

QString cameraErrorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    } catch (...) {
        return QStringLiteral("Unknown camera error");
    }
}

namespace {

// The live picture of a controller, scaled to cover the widget and clipped at its edges.
class CameraPreview : public QWidget {
public:
    CameraPreview(CameraController* controller, QWidget* parent) : QWidget(parent), controller_(controller) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        connect(controller, &CameraController::previewFrameChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        if (!controller_)
            return;
        const QImage frame = controller_->currentPreviewFrame();
        if (frame.isNull())
            return;
        const QSizeF covered = QSizeF(frame.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target((width() - covered.width()) / 2.0, (height() - covered.height()) / 2.0,
                            covered.width(), covered.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, frame);
    }

private:
    QPointer<CameraController> controller_;
};

CameraSystem* installed = nullptr;

} // namespace

QWidget* CameraController::createPreview(QWidget* parent) {
    auto* preview = new CameraPreview(this, parent);
    preview->setObjectName(QStringLiteral("cameraPreview"));
    return preview;
}

CameraSystem& cameraSystem() {
    if (installed)
        return *installed;
    const QByteArray fake = qgetenv("ORAVEL_FAKE_CAMERAS");
    if (!fake.isNull()) {
        static FakeCameraSystem folders(FakeCameraSystem::fromSpecification(QString::fromUtf8(fake)));
        return folders;
    }
    static QtCameraSystem qt;
    return qt;
}

void setCameraSystem(CameraSystem* system) {
    installed = system;
}

} // namespace oravel
