#pragma once

// Picture files that record an EXIF orientation, in each format a camera or a gallery hands over:
// Qt's writers store the pixels, and the EXIF block goes where each format keeps it.
#include "engine/image.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QTransform>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace oravel::test_pictures {

enum class PictureFormat { jpeg, png, tiff, webp };

inline const char* formatName(PictureFormat format) {
    switch (format) {
    case PictureFormat::jpeg:
        return "jpeg";
    case PictureFormat::png:
        return "png";
    case PictureFormat::tiff:
        return "tiff";
    case PictureFormat::webp:
        return "webp";
    }
    return "";
}

inline constexpr std::array<PictureFormat, 4> kOrientedFormats = {PictureFormat::jpeg, PictureFormat::png,
                                                                  PictureFormat::tiff, PictureFormat::webp};

// Upright: width x height in four quadrants of their own colour, so every turn and mirror shows.
inline RgbImage quadrantPicture(int width = 64, int height = 48) {
    static constexpr std::uint8_t colours[4][3] = {
        {230, 30, 30}, {30, 200, 30}, {30, 30, 220}, {240, 240, 40}};
    RgbImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(image.pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3,
                        colours[(y >= height / 2) * 2 + (x >= width / 2)], 3);
    return image;
}

// The colour of the quadrant pixel (x, y) of an upright quadrantPicture lies in.
inline std::array<int, 3> quadrantColour(int x, int y, int width, int height) {
    const RgbImage upright = quadrantPicture(width, height);
    const std::uint8_t* p = upright.pixel(x, y);
    return {p[0], p[1], p[2]};
}

// What a camera stores for orientation `orientation`: the upright picture turned the other way, by
// Qt's own transformations so that the fixture does not lean on the code it checks.
inline QImage storedFor(const RgbImage& upright, int orientation) {
    QImage image(upright.width, upright.height, QImage::Format_RGB888);
    for (int y = 0; y < upright.height; ++y)
        std::memcpy(image.scanLine(y),
                    upright.pixels.data() + static_cast<std::size_t>(y) * upright.width * 3,
                    static_cast<std::size_t>(upright.width) * 3);
    const QTransform quarterClockwise = QTransform().rotate(90);
    switch (orientation) {
    case 2: // shown mirrored left to right
        return image.mirrored(true, false);
    case 3: // shown turned half round
        return image.mirrored(true, true);
    case 4: // shown mirrored top to bottom
        return image.mirrored(false, true);
    case 5: // shown transposed
        return image.transformed(quarterClockwise).mirrored(true, false);
    case 6: // shown turned a quarter clockwise
        return image.transformed(quarterClockwise.inverted());
    case 7: // shown transposed across the other diagonal
        return image.transformed(quarterClockwise).mirrored(false, true);
    case 8: // shown turned a quarter counterclockwise
        return image.transformed(quarterClockwise);
    default:
        return image;
    }
}

// A TIFF structure whose first directory holds the orientation, in Intel or Motorola byte order.
inline std::vector<std::uint8_t> tiffWithOrientation(int orientation, bool intel = true) {
    std::vector<std::uint8_t> out =
        intel ? std::vector<std::uint8_t>{'I', 'I'} : std::vector<std::uint8_t>{'M', 'M'};
    const auto put = [&out, intel](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            const int shift = 8 * (intel ? i : bytes - 1 - i);
            out.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    };
    put(42, 2);
    put(8, 4);
    put(2, 2); // the resolution unit first, then the orientation
    put(0x0128, 2), put(3, 2), put(1, 4), put(2, 2), put(0, 2);
    put(0x0112, 2), put(3, 2), put(1, 4), put(static_cast<std::uint32_t>(orientation), 2), put(0, 2);
    put(0, 4);
    return out;
}

inline std::uint32_t crc32Of(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

inline std::vector<std::uint8_t> writtenByQt(const QImage& q, const char* format, int orientation) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(100);
    if (orientation > 1) {
        // Qt's TIFF writer records the orientation tag itself (and leaves the pixels as given).
        static constexpr QImageIOHandler::Transformations fromExif[9] = {
            QImageIOHandler::TransformationNone,     QImageIOHandler::TransformationNone,
            QImageIOHandler::TransformationMirror,   QImageIOHandler::TransformationRotate180,
            QImageIOHandler::TransformationFlip,     QImageIOHandler::TransformationFlipAndRotate90,
            QImageIOHandler::TransformationRotate90, QImageIOHandler::TransformationMirrorAndRotate90,
            QImageIOHandler::TransformationRotate270};
        writer.setTransformation(fromExif[orientation]);
    }
    if (!writer.write(q))
        return {};
    return {data.begin(), data.end()};
}

// The file of `format` whose pixels are `upright` stored for `orientation`, with the EXIF orientation
// recorded: an APP1 segment after SOI (JPEG), an eXIf chunk after IHDR (PNG), an EXIF chunk of the
// extended format (WebP), the orientation tag (TIFF). Orientation 0 records none.
inline std::vector<std::uint8_t> orientedPictureFile(const RgbImage& upright, int orientation,
                                                     PictureFormat format, bool intel = true) {
    const QImage stored = storedFor(upright, orientation);
    if (format == PictureFormat::tiff)
        return writtenByQt(stored, "tiff", orientation);
    std::vector<std::uint8_t> file = writtenByQt(stored, formatName(format), 1);
    if (orientation == 0 || file.empty())
        return file;
    const std::vector<std::uint8_t> tiff = tiffWithOrientation(orientation, intel);
    const auto bytes4 = [](std::uint32_t v, bool little) {
        return little ? std::vector<std::uint8_t>{std::uint8_t(v), std::uint8_t(v >> 8),
                                                  std::uint8_t(v >> 16), std::uint8_t(v >> 24)}
                      : std::vector<std::uint8_t>{std::uint8_t(v >> 24), std::uint8_t(v >> 16),
                                                  std::uint8_t(v >> 8), std::uint8_t(v)};
    };
    std::vector<std::uint8_t> out;
    switch (format) {
    case PictureFormat::jpeg: {
        const std::size_t length = 2 + 6 + tiff.size();
        out.assign(file.begin(), file.begin() + 2);
        out.insert(out.end(),
                   {0xFF, 0xE1, std::uint8_t(length >> 8), std::uint8_t(length), 'E', 'x', 'i', 'f', 0, 0});
        out.insert(out.end(), tiff.begin(), tiff.end());
        out.insert(out.end(), file.begin() + 2, file.end());
        break;
    }
    case PictureFormat::png: {
        const std::size_t afterHeader = 8 + 8 + 13 + 4;
        out.assign(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(afterHeader));
        std::vector<std::uint8_t> chunk = {'e', 'X', 'I', 'f'};
        chunk.insert(chunk.end(), tiff.begin(), tiff.end());
        const auto length = bytes4(static_cast<std::uint32_t>(tiff.size()), false);
        out.insert(out.end(), length.begin(), length.end());
        out.insert(out.end(), chunk.begin(), chunk.end());
        const auto crc = bytes4(crc32Of(chunk.data(), chunk.size()), false);
        out.insert(out.end(), crc.begin(), crc.end());
        out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(afterHeader), file.end());
        break;
    }
    case PictureFormat::webp: {
        // The simple format has room for the picture only; the extended one announces the EXIF chunk.
        std::vector<std::uint8_t> body = {'W', 'E', 'B', 'P', 'V', 'P', '8', 'X', 10, 0, 0, 0, 0x08, 0, 0, 0};
        const auto canvas = [&body](int size) {
            body.push_back(std::uint8_t(size - 1));
            body.push_back(std::uint8_t((size - 1) >> 8));
            body.push_back(std::uint8_t((size - 1) >> 16));
        };
        canvas(stored.width());
        canvas(stored.height());
        body.insert(body.end(), file.begin() + 12, file.end());
        body.insert(body.end(), {'E', 'X', 'I', 'F'});
        const auto size = bytes4(static_cast<std::uint32_t>(tiff.size()), true);
        body.insert(body.end(), size.begin(), size.end());
        body.insert(body.end(), tiff.begin(), tiff.end());
        if (tiff.size() % 2)
            body.push_back(0);
        out = {'R', 'I', 'F', 'F'};
        const auto riff = bytes4(static_cast<std::uint32_t>(body.size()), true);
        out.insert(out.end(), riff.begin(), riff.end());
        out.insert(out.end(), body.begin(), body.end());
        break;
    }
    case PictureFormat::tiff:
        break;
    }
    return out;
}

} // namespace oravel::test_pictures
