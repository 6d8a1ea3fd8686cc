/*
 * Turns eye picture files into the bytes the PDF report embeds. loadReportImage reads a file,
 * refusing ones above kMaxImageFileBytes, and hands the bytes to prepareReportImage, which
 * decodes, scales down and re-encodes them. loadReportImages runs the left image's load on a
 * thread of its own while the right one loads on the caller's thread.
 */
#include "reports/report_image.h"

#include "engine/file_reading.h"
#include "engine/numeric.h"
#include "platform/image_codec.h"
#include "reports/report_files.h"

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <future>
#include <span>
#include <system_error>
#include <vector>

namespace oravel {

QByteArray loadReportImage(const QString& path) {
    std::vector<std::uint8_t> bytes;
    try {
        bytes = readFileBytes(QFile::encodeName(path).toStdString(), kMaxImageFileBytes);
    } catch (const std::system_error& e) {
        // The path is encoded the same way for reading and for the message, so the shortened text
        // is found and replaced in the system error's text.
        throw ReportError(withShortenedPath(e.what(), QFile::encodeName(path).toStdString()));
    }
    return prepareReportImage(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
}

ReportImages loadReportImages(const QString& rightPath, const QString& leftPath) {
    std::future<QByteArray> left =
        std::async(std::launch::async, [leftPath] { return loadReportImage(leftPath); });
    ReportImages images;
    try {
        images.right = loadReportImage(rightPath);
    } catch (...) {
        // The left load must end before the right one's failure leaves; its own result, even a
        // failure, is dropped.
        left.wait();
        throw;
    }
    // Rethrows the left load's ReportError if it failed.
    images.left = left.get();
    return images;
}

QByteArray prepareReportImage(const QByteArray& bytes) {
    std::optional<RgbImage> image = decodeImage(std::span(
        reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
    if (!image)
        return bytes;
    if (image->width > kReportImageMaxWidth) {
        // For example, 4000×3000 becomes 2000 wide and 3000·2000/4000 = 1500 high; a 5000×1 strip
        // gives 0.4, which rounds to 0 and is raised to 1.
        const double height = static_cast<double>(image->height) * kReportImageMaxWidth / image->width;
        const int scaledHeight = std::max(1, static_cast<int>(roundHalfAwayFromZero(height)));
        image = resizeImage(*image, kReportImageMaxWidth, scaledHeight, ResizeFilter::Linear);
    }
    const std::vector<std::uint8_t> jpeg = encodeJpeg(*image, kReportImageJpegQuality);
    // An empty result means encoding failed; the original bytes then go in, unscaled.
    if (jpeg.empty())
        return bytes;
    return QByteArray(reinterpret_cast<const char*>(jpeg.data()), static_cast<qsizetype>(jpeg.size()));
}

} // namespace oravel
