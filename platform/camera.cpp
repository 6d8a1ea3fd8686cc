#include "platform/camera.h"

#include "platform/examination_folder.h"
#include "platform/fake_camera.h"

#include "engine/grayscale.h"
#include "engine/parallel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <atomic>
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

namespace {

// The chroma products of the BT.601 full-range matrix, one table per term, so each sum is the same
// double operations as the per-pixel expression and the frames keep their values exactly.
struct ChromaWeights {
    std::array<double, 256> ur{}, ug{}, ub{}, vr{}, vg{}, vb{};
    ChromaWeights() {
        for (int c = 0; c < 256; ++c) {
            ur[c] = 0.168736 * c;
            ug[c] = 0.331264 * c;
            ub[c] = 0.5 * c;
            vr[c] = 0.5 * c;
            vg[c] = 0.418688 * c;
            vb[c] = 0.081312 * c;
        }
    }
    // As for the grey: the weights are whole millionths, so away from an exact half the integer sum
    // rounds as the double one does, and the halves take the double sum with its own error.
    char u(int r, int g, int b) const {
        const int millionths = 128000000 - 168736 * r - 331264 * g + 500000 * b;
        if (millionths % 1000000 != 500000)
            return char(std::min(255, (millionths + 500000) / 1000000));
        return clampedByte(128.0 - ur[r] - ug[g] + ub[b]);
    }
    char v(int r, int g, int b) const {
        const int millionths = 128000000 + 500000 * r - 418688 * g - 81312 * b;
        if (millionths % 1000000 != 500000)
            return char(std::min(255, (millionths + 500000) / 1000000));
        return clampedByte(128.0 + vr[r] - vg[g] - vb[b]);
    }

    // lround and a clamp to a byte, without the library call.
    static char clampedByte(double value) {
        if (value < 0)
            return 0;
        const int whole = static_cast<int>(value);
        return char(std::min(255, whole + (value - whole >= 0.5 ? 1 : 0)));
    }
};

// Fills the planes from rows of pixels whose red, green and blue sit at the given byte offsets.
template <int Step, int R, int G, int B> void convertRows(const QImage& image, CameraImage& frame) {
    const GrayWeights& grey = GrayWeights::instance();
    static const ChromaWeights chroma;
    char* y = frame.planes[0].bytes.data();
    char* u = frame.planes[1].bytes.data();
    char* v = frame.planes[2].bytes.data();
    const int width = frame.width;
    const int chromaWidth = frame.planes[1].bytesPerRow;
    // Bands of an even number of rows, so each chroma row belongs to one band. The interface thread
    // waits for the frame, so the bands spread over the processors once a frame is large enough.
    constexpr int kRowsPerBand = 64;
    const std::size_t bands = std::size_t(frame.height + kRowsPerBand - 1) / kRowsPerBand;
    parallelFor(
        bands,
        [&](std::size_t band) {
            const int firstRow = int(band) * kRowsPerBand;
            const int endRow = std::min(frame.height, firstRow + kRowsPerBand);
            for (int row = firstRow; row < endRow; ++row) {
                const uchar* p = image.constScanLine(row);
                char* out = y + qsizetype(row) * width;
                for (int column = 0; column < width; ++column, p += Step)
                    out[column] = char(grey(p[R], p[G], p[B]));
                if (row % 2 != 0)
                    continue;
                p = image.constScanLine(row);
                char* uOut = u + qsizetype(row / 2) * chromaWidth;
                char* vOut = v + qsizetype(row / 2) * chromaWidth;
                for (int column = 0; column < width; column += 2, p += 2 * Step) {
                    uOut[column / 2] = chroma.u(p[R], p[G], p[B]);
                    vOut[column / 2] = chroma.v(p[R], p[G], p[B]);
                }
            }
        },
        threadsFor(double(width) * frame.height, 2.5e5));
}

} // namespace

CameraImage yuv420FromImage(const QImage& source) {
    CameraImage frame;
    frame.width = source.width();
    frame.height = source.height();
    const int chromaWidth = (frame.width + 1) / 2;
    const int chromaHeight = (frame.height + 1) / 2;
    frame.planes = {{QByteArray(qsizetype(frame.width) * frame.height, Qt::Uninitialized), frame.width, 1},
                    {QByteArray(qsizetype(chromaWidth) * chromaHeight, Qt::Uninitialized), chromaWidth, 1},
                    {QByteArray(qsizetype(chromaWidth) * chromaHeight, Qt::Uninitialized), chromaWidth, 1}};
    // Every pixel is written below; the planes of an empty picture stay empty.
    if (source.format() == QImage::Format_RGB888) {
        convertRows<3, 0, 1, 2>(source, frame);
        return frame;
    }
    const QImage image =
        source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
    // A 32-bit pixel is 0xffRRGGBB as a native word, so the byte order in memory follows the machine.
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
        convertRows<4, 2, 1, 0>(image, frame);
    else
        convertRows<4, 1, 2, 3>(image, frame);
    return frame;
}

namespace {
std::atomic<int> pictureCounter{0};
}

QFuture<void> readyFuture() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

QString newCameraPicturePath() {
    // The examination's own folder, not the shared temporary one: the picture shows a person's eyes.
    return QDir(examinationPicturesFolder())
        .filePath(QStringLiteral("oravel_camera_%1_%2_%3.jpg")
                      .arg(QCoreApplication::applicationPid())
                      .arg(QDateTime::currentMSecsSinceEpoch())
                      .arg(++pictureCounter));
}

bool discardCameraPicture(const QString& path, QString* error) {
    const QFileInfo picture(path);
    const bool ours = picture.fileName().startsWith(QStringLiteral("oravel_camera_")) &&
                      picture.fileName().endsWith(QStringLiteral(".jpg")) &&
                      isInExaminationPicturesFolder(path);
    if (!ours || !picture.exists())
        return true;
    QFile file(path);
    if (file.remove())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

namespace {

CameraSystem* installed = nullptr;
CameraSystem* machine = nullptr;

} // namespace

CameraSystem& cameraSystem() {
    if (installed)
        return *installed;
    const QByteArray fake = qgetenv("ORAVEL_FAKE_CAMERAS");
    if (!fake.isNull()) {
        static FakeCameraSystem folders(FakeCameraSystem::fromEnvironmentValue(QString::fromUtf8(fake)));
        return folders;
    }
    if (machine)
        return *machine;
    static FakeCameraSystem none;
    return none;
}

void setCameraSystem(CameraSystem* system) {
    installed = system;
}

void setMachineCameraSystem(CameraSystem* system) {
    machine = system;
}

} // namespace oravel
