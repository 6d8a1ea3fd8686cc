/*
 * Turns picture bytes into RgbImage and back through Qt's image readers and writers, except that
 * JPEG bytes go to decodeJpeg instead. Decoding first refuses BMP and GIF data that
 * pictureDataIsCut flags. It then checks the pixel limit against the header's size and again
 * against the decoded size, and turns the result upright with pictureOrientation and orientImage.
 * fromQImage and toQImage convert between Qt's padded scan lines and RgbImage's packed three bytes
 * per pixel, and encode writes through an in-memory buffer. Qt's allocation limit is raised once
 * per process, before the first non-JPEG read.
 */
#include "platform/image_codec.h"

#include "engine/engine_error.h"
#include "engine/file_reading.h"
#include "platform/image_structure.h"
#include "platform/jpeg_decoding.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>

namespace oravel {

namespace {

// Any input format is first converted to one of two 8-bit layouts, so the copy loop only has to
// handle 3 or 4 bytes per pixel; a failed conversion gives an empty RgbImage.
RgbImage fromQImage(const QImage& decoded) {
    QImage image;
    if (decoded.hasAlphaChannel()) {
        // Straight (non-premultiplied) alpha keeps the stored colour values; the alpha byte is skipped.
        image = decoded.convertToFormat(QImage::Format_RGBA8888);
    } else {
        image = decoded.convertToFormat(QImage::Format_RGB888);
    }
    RgbImage out;
    if (image.isNull())
        return out;
    out.width = image.width();
    out.height = image.height();
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    const bool rgba = image.format() == QImage::Format_RGBA8888;
    // Qt scan lines may be padded, so each row is copied on its own into the destination, whose
    // rows are exactly width*3 bytes apart.
    for (int y = 0; y < out.height; ++y) {
        const uchar* src = image.constScanLine(y);
        std::uint8_t* dst = out.pixels.data() + static_cast<std::size_t>(y) * out.width * 3;
        if (!rgba) {
            std::memcpy(dst, src, static_cast<std::size_t>(out.width) * 3);
            continue;
        }
        // Keeps the first three of every four bytes; for x = 1, source bytes 4 to 6 become
        // destination bytes 3 to 5.
        for (int x = 0; x < out.width; ++x) {
            dst[3 * x] = src[4 * x];
            dst[3 * x + 1] = src[4 * x + 1];
            dst[3 * x + 2] = src[4 * x + 2];
        }
    }
    return out;
}

// A size Qt cannot allocate gives a null QImage, which encode turns into empty bytes.
QImage toQImage(const RgbImage& image) {
    QImage q(image.width, image.height, QImage::Format_RGB888);
    if (q.isNull())
        return q;
    for (int y = 0; y < image.height; ++y)
        std::memcpy(q.scanLine(y), image.pixels.data() + static_cast<std::size_t>(y) * image.width * 3,
                    static_cast<std::size_t>(image.width) * 3);
    return q;
}

// Writes into a QByteArray through a QBuffer; an empty image, a failed allocation or a failed
// write gives an empty vector, and encodePng passes quality -1.
std::vector<std::uint8_t> encode(const RgbImage& image, const char* format, int quality) {
    if (image.empty())
        return {};
    const QImage q = toQImage(image);
    if (q.isNull())
        return {};
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(q))
        return {};
    return {data.begin(), data.end()};
}

} // namespace

std::optional<RgbImage> decodeImageOrRefuse(std::span<const std::uint8_t> bytes, std::int64_t maxPixels) {
    if (bytes.empty())
        return std::nullopt;
    // JPEG bytes never reach Qt's reader; decodeJpeg reports the sizes it read with TooLarge, and
    // they are thrown here in the same error as for other formats.
    if (looksLikeJpeg(bytes)) {
        JpegDecoding jpeg = decodeJpeg(bytes, maxPixels);
        switch (jpeg.outcome) {
        case JpegOutcome::Decoded:
            return orientImage(std::move(jpeg.image), pictureOrientation(bytes));
        case JpegOutcome::Undecodable:
            return std::nullopt;
        case JpegOutcome::TooLarge:
            throw ImageTooLargeError(jpeg.width, jpeg.height, maxPixels);
        }
    }
    // Qt refuses images above its allocation limit (256 MB by default, about 33 megapixels at the
    // 4 bytes a pixel its readers decode into): raised to what the pixel limit needs, 8 bytes a pixel
    // for 16-bit formats. The size check below refuses larger pictures before they are read.
    static std::once_flag limitRaised;
    // For 100 megapixels this is 800,000,000 / 1,048,576 = 762, plus 1, giving 763 MB. std::max
    // keeps a limit that is already higher, and call_once runs the raise a single time even across
    // threads.
    std::call_once(limitRaised, [] {
        QImageReader::setAllocationLimit(static_cast<int>(std::max<std::int64_t>(
            QImageReader::allocationLimit(), kMaxImagePixels * 8 / (1024 * 1024) + 1)));
    });
    // Qt's BMP and GIF readers fill what the data holds and leave the other rows blank.
    if (pictureDataIsCut(bytes))
        return std::nullopt;
    // fromRawData wraps the caller's bytes without copying them, so `bytes` must stay alive until
    // the read below is done.
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer); // no format given: detected from the content
    // Qt's readers honour the orientation of some formats only; turned below, the same for all.
    reader.setAutoTransform(false);
    reader.setDecideFormatFromContent(true);
    // reader.size() reads only the header, so an oversized picture is refused before its pixels
    // are allocated; when the header gives no valid size, the check after reading catches it.
    const QSize size = reader.size();
    if (size.isValid() && static_cast<std::int64_t>(size.width()) * size.height() > maxPixels)
        throw ImageTooLargeError(size.width(), size.height(), maxPixels);
    const QImage decoded = reader.read();
    if (decoded.isNull() || decoded.width() <= 0 || decoded.height() <= 0)
        return std::nullopt;
    // This second check covers readers whose header gave no size, or a smaller size than the
    // picture they produced.
    if (static_cast<std::int64_t>(decoded.width()) * decoded.height() > maxPixels)
        throw ImageTooLargeError(decoded.width(), decoded.height(), maxPixels);
    RgbImage out = fromQImage(decoded);
    if (out.empty())
        return std::nullopt;
    return orientImage(std::move(out), pictureOrientation(bytes));
}

// Only ImageTooLargeError becomes nothing; any other exception still reaches the caller.
std::optional<RgbImage> decodeImage(std::span<const std::uint8_t> bytes, std::int64_t maxPixels) {
    try {
        return decodeImageOrRefuse(bytes, maxPixels);
    } catch (const ImageTooLargeError&) {
        return std::nullopt;
    }
}

// Uses the default kMaxImagePixels; errors from readFileBytes and ImageTooLargeError both pass
// through to the caller.
std::optional<RgbImage> decodeImageFile(const std::string& path) {
    return decodeImageOrRefuse(readFileBytes(path, kMaxImageFileBytes));
}

RgbImage resizeImage(const RgbImage& image, int width, int height, ResizeFilter filter) {
    RgbImage out;
    if (image.empty() || width <= 0 || height <= 0)
        return out;
    out.width = width;
    out.height = height;
    out.pixels.resize(static_cast<std::size_t>(width) * height * 3);
    // Input pixels per output pixel; shrinking 400 wide to 100 gives sx = 4.
    const double sx = static_cast<double>(image.width) / width;
    const double sy = static_cast<double>(image.height) / height;
    if (filter == ResizeFilter::Nearest) {
        std::vector<int> xs(width);
        // Samples at each output pixel's centre; with sx = 4, x = 0 maps to int(0.5*4) = 2. The
        // min guards against landing past the last column, and the column indices are computed
        // once and reused for every row.
        for (int x = 0; x < width; ++x)
            xs[x] = std::min(image.width - 1, static_cast<int>((x + 0.5) * sx));
        for (int y = 0; y < height; ++y) {
            const int syi = std::min(image.height - 1, static_cast<int>((y + 0.5) * sy));
            std::uint8_t* dst = out.pixels.data() + static_cast<std::size_t>(y) * width * 3;
            for (int x = 0; x < width; ++x)
                std::memcpy(dst + 3 * x, image.pixel(xs[x], syi), 3);
        }
        return out;
    }
    // Pixel centres map onto pixel centres; samples beyond the edge take the edge pixel.
    struct Tap {
        int i0, i1;
        double f;
    };
    // For each output index, this gives the two neighbouring input indices and the weight of the
    // second. Enlarging 2 to 4 (scale 0.5): o = 1 gives pos 0.25, so i0 = 0, i1 = 1, f = 0.25; o =
    // 3 gives 1.25, clamped to 1, so i0 = i1 = 1 and f = 0.
    auto taps = [](int outSize, int inSize, double scale) {
        std::vector<Tap> t(outSize);
        for (int o = 0; o < outSize; ++o) {
            const double pos = std::clamp((o + 0.5) * scale - 0.5, 0.0, static_cast<double>(inSize - 1));
            const int i0 = static_cast<int>(std::floor(pos));
            t[o] = {i0, std::min(i0 + 1, inSize - 1), pos - i0};
        }
        return t;
    };
    const std::vector<Tap> tx = taps(width, image.width, sx);
    const std::vector<Tap> ty = taps(height, image.height, sy);
    for (int y = 0; y < height; ++y) {
        const Tap& v = ty[y];
        std::uint8_t* dst = out.pixels.data() + static_cast<std::size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            const Tap& h = tx[x];
            const std::uint8_t* p00 = image.pixel(h.i0, v.i0);
            const std::uint8_t* p01 = image.pixel(h.i1, v.i0);
            const std::uint8_t* p10 = image.pixel(h.i0, v.i1);
            const std::uint8_t* p11 = image.pixel(h.i1, v.i1);
            // Blends horizontally along the top and bottom rows, then vertically between the two;
            // each result is a weighted mean of bytes, so after rounding it stays within 0 to 255.
            for (int c = 0; c < 3; ++c) {
                const double top = p00[c] + (p01[c] - p00[c]) * h.f;
                const double bottom = p10[c] + (p11[c] - p10[c]) * h.f;
                dst[3 * x + c] = static_cast<std::uint8_t>(std::lround(top + (bottom - top) * v.f));
            }
        }
    }
    return out;
}

std::vector<std::uint8_t> encodeJpeg(const RgbImage& image, int quality) {
    // Quality outside 0 to 100 is clamped; 120 becomes 100.
    return encode(image, "jpeg", std::clamp(quality, 0, 100));
}

std::vector<std::uint8_t> encodePng(const RgbImage& image) {
    return encode(image, "png", -1);
}

QImage orientQImage(const QImage& image, int orientation) {
    if (orientation < 2 || orientation > 8 || image.isNull())
        return image;
    // Converting to 3 or 4 bytes per pixel lets orientPixels copy whole pixels of depth/8 bytes;
    // for orientations 5 to 8 the sides swap, so a stored 4000x3000 picture becomes 3000x4000.
    const QImage stored =
        image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const bool swaps = orientation >= 5;
    QImage upright(swaps ? stored.height() : stored.width(), swaps ? stored.width() : stored.height(),
                   stored.format());
    if (stored.isNull() || upright.isNull())
        return {};
    orientPixels(stored.constBits(), static_cast<std::size_t>(stored.bytesPerLine()), stored.width(),
                 stored.height(), stored.depth() / 8, orientation, upright.bits(),
                 static_cast<std::size_t>(upright.bytesPerLine()));
    return upright;
}

QImage readUprightImage(const QString& path, QSize bound) {
    std::vector<std::uint8_t> bytes;
    try {
        // A file that cannot be read gives a null image here rather than an exception.
        bytes = readFileBytes(QFile::encodeName(path).toStdString(), kMaxImageFileBytes);
    } catch (const std::exception&) {
        return {};
    }
    const int orientation = pictureOrientation(bytes);
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    if (bound.isValid()) {
        // The bound is the upright picture's; the reader scales the stored one.
        const QSize storedBound = orientation >= 5 ? bound.transposed() : bound;
        const QSize full = reader.size();
        // Only shrinks: a picture that already fits inside the bound is read at full size.
        if (full.isValid() && (full.width() > storedBound.width() || full.height() > storedBound.height()))
            reader.setScaledSize(full.scaled(storedBound, Qt::KeepAspectRatio));
    }
    // A failed read gives a null QImage, which orientQImage hands back unchanged.
    return orientQImage(reader.read(), orientation);
}

ImageDecoder imageDecoder() {
    // Uses the default pixel limit, so a picture that is too large reaches the engine as
    // ImageTooLargeError.
    return [](std::span<const std::uint8_t> bytes) { return decodeImageOrRefuse(bytes); };
}

} // namespace oravel
