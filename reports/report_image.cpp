#include "reports/report_image.h"

#include "engine/numeric.h"
#include "platform/image_codec.h"
#include "reports/report_files.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdint>
#include <future>
#include <span>

namespace oravel {

QByteArray loadReportImage(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError("Cannot read " + QDir::toNativeSeparators(path).toStdString() + ": " +
                          file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ReportError("Cannot read " + QDir::toNativeSeparators(path).toStdString() + ": " +
                          file.errorString().toStdString());
    return prepareReportImage(bytes);
}

ReportImages loadReportImages(const QString& rightPath, const QString& leftPath) {
    std::future<QByteArray> left =
        std::async(std::launch::async, [leftPath] { return loadReportImage(leftPath); });
    ReportImages images;
    try {
        images.right = loadReportImage(rightPath);
    } catch (...) {
        left.wait();
        throw;
    }
    images.left = left.get();
    return images;
}

QByteArray prepareReportImage(const QByteArray& bytes) {
    std::optional<RgbImage> image = decodeImage(std::span(
        reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
    if (!image)
        return bytes;
    if (image->width > kReportImageMaxWidth) {
        const double height = static_cast<double>(image->height) * kReportImageMaxWidth / image->width;
        const int scaledHeight = std::max(1, static_cast<int>(roundHalfAwayFromZero(height)));
        image = resizeImage(*image, kReportImageMaxWidth, scaledHeight, ResizeFilter::Linear);
    }
    const std::vector<std::uint8_t> jpeg = encodeJpeg(*image, kReportImageJpegQuality);
    if (jpeg.empty())
        return bytes;
    return QByteArray(reinterpret_cast<const char*>(jpeg.data()), static_cast<qsizetype>(jpeg.size()));
}

} // namespace oravel
