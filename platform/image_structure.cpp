#include "platform/image_structure.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace oravel {

namespace {

std::uint32_t littleEndian(std::span<const std::uint8_t> bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

// Follows the run-length codes from the start of the pixel data: whole when they reach the
// end-of-bitmap code or the last row, cut when the data ends first.
bool runLengthDataIsCut(std::span<const std::uint8_t> bytes, std::size_t at, std::int64_t rows,
                        bool fourBit) {
    std::int64_t row = 0;
    while (row < rows) {
        if (at + 2 > bytes.size())
            return true;
        const std::uint8_t count = bytes[at];
        const std::uint8_t code = bytes[at + 1];
        at += 2;
        if (count > 0)
            continue; // a run of `count` pixels of one value
        if (code == 0) {
            ++row; // end of line
        } else if (code == 1) {
            return false; // end of bitmap: the rest is left blank by the format itself
        } else if (code == 2) {
            if (at + 2 > bytes.size())
                return true;
            row += bytes[at + 1];
            at += 2;
        } else {
            // `code` pixels given one by one, padded to a whole 16-bit word.
            const std::size_t length = fourBit ? (code + 1u) / 2 : code;
            at += (length + 1) / 2 * 2;
        }
    }
    return false;
}

bool bmpIsCut(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 26 || bytes[0] != 'B' || bytes[1] != 'M')
        return false;
    const std::uint32_t dataOffset = littleEndian(bytes, 10, 4);
    const std::uint32_t headerSize = littleEndian(bytes, 14, 4);
    std::int64_t width = 0, height = 0;
    std::uint32_t bitsPerPixel = 0, compression = 0;
    if (headerSize == 12) {
        width = littleEndian(bytes, 18, 2);
        height = static_cast<std::int16_t>(littleEndian(bytes, 20, 2));
        bitsPerPixel = littleEndian(bytes, 24, 2);
    } else if (headerSize >= 40) {
        if (bytes.size() < 14 + 40)
            return true; // the header itself is cut
        width = static_cast<std::int32_t>(littleEndian(bytes, 18, 4));
        height = static_cast<std::int32_t>(littleEndian(bytes, 22, 4));
        bitsPerPixel = littleEndian(bytes, 28, 2);
        compression = littleEndian(bytes, 30, 4);
    } else {
        return false; // a header of no known kind: the reader's to judge
    }
    const std::int64_t rows = std::llabs(height);
    if (width <= 0 || rows == 0 || bitsPerPixel == 0 || dataOffset < 14 + std::int64_t{headerSize})
        return false; // the reader refuses these itself
    switch (compression) {
    case 0:   // uncompressed
    case 3:   // bit fields
    case 6: { // bit fields with alpha
        // Rows times their length can pass 64 bits; the rows the file holds cannot.
        const std::int64_t rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
        const std::int64_t available =
            static_cast<std::int64_t>(bytes.size()) - static_cast<std::int64_t>(dataOffset);
        return available < rowBytes || rows > available / rowBytes;
    }
    case 1: // 8-bit run lengths
    case 2: // 4-bit run lengths
        return runLengthDataIsCut(bytes, dataOffset, rows, compression == 2);
    default:
        return false;
    }
}

// Skips the sub-blocks that start at `at`; false when the data ends before their terminator.
bool skipSubBlocks(std::span<const std::uint8_t> bytes, std::size_t& at) {
    while (at < bytes.size()) {
        const std::size_t length = bytes[at++];
        if (length == 0)
            return true;
        at += length;
    }
    return false;
}

bool gifIsCut(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 6 || std::memcmp(bytes.data(), "GIF8", 4) != 0 ||
        (bytes[4] != '7' && bytes[4] != '9') || bytes[5] != 'a')
        return false;
    if (bytes.size() < 13)
        return true;
    const auto colourTable = [](std::uint8_t flags) {
        return (flags & 0x80) ? std::size_t{3} << ((flags & 7) + 1) : std::size_t{0};
    };
    std::size_t at = 13 + colourTable(bytes[10]);
    // Through the extensions to the first picture, which is the one decoded.
    while (at < bytes.size()) {
        switch (bytes[at]) {
        case 0x21: // extension: label, then sub-blocks
            at += 2;
            if (!skipSubBlocks(bytes, at))
                return true;
            break;
        case 0x2C: // image descriptor, local colour table, LZW code size, then sub-blocks
            if (at + 10 > bytes.size())
                return true;
            at += 10 + colourTable(bytes[at + 9]) + 1;
            return !skipSubBlocks(bytes, at);
        default: // the trailer, or bytes of no meaning: no picture the reader could fill
            return false;
        }
    }
    return true;
}

// The orientation tag in the first directory of a TIFF structure (a TIFF file, or the body of an
// EXIF block).
int tiffOrientation(std::span<const std::uint8_t> tiff) {
    if (tiff.size() < 8)
        return 1;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M'))
        return 1;
    const auto read = [&](std::size_t at, int count) -> std::uint32_t {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            const std::uint8_t byte = tiff[at + static_cast<std::size_t>(little ? count - 1 - i : i)];
            value = value << 8 | byte;
        }
        return value;
    };
    if (read(2, 2) != 42)
        return 1;
    const std::size_t directory = read(4, 4);
    if (directory > tiff.size() || tiff.size() - directory < 2)
        return 1;
    const std::size_t entries = read(directory, 2);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t entry = directory + 2 + 12 * i;
        if (entry + 12 > tiff.size())
            return 1;
        if (read(entry, 2) != 0x0112)
            continue;
        // A SHORT of count 1 sits in the first two bytes of the value field.
        if (read(entry + 2, 2) != 3 || read(entry + 4, 4) != 1)
            return 1;
        const std::uint32_t orientation = read(entry + 8, 2);
        return orientation >= 1 && orientation <= 8 ? static_cast<int>(orientation) : 1;
    }
    return 1;
}

// An EXIF block: "Exif\0\0" and a TIFF structure. PNG's eXIf and WebP's EXIF chunks should hold the
// TIFF structure alone, but some writers keep the JPEG prefix; both are read.
int exifOrientation(std::span<const std::uint8_t> exif) {
    if (exif.size() >= 6 && std::memcmp(exif.data(), "Exif\0\0", 6) == 0)
        exif = exif.subspan(6);
    return tiffOrientation(exif);
}

std::uint32_t bigEndian(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
           std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

int jpegOrientation(std::span<const std::uint8_t> bytes) {
    // The segments before the picture's data: SOI, then APPn and the tables, each with its length.
    std::size_t at = 2;
    while (at + 4 <= bytes.size() && bytes[at] == 0xFF) {
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) {
            ++at; // fill byte
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            break; // start of scan or end of image: no more metadata
        const std::size_t length = std::size_t{bytes[at + 2]} << 8 | bytes[at + 3];
        if (length < 2 || at + 2 + length > bytes.size())
            break;
        if (marker == 0xE1 && length >= 8 && std::memcmp(bytes.data() + at + 4, "Exif\0\0", 6) == 0) {
            const int orientation = exifOrientation(bytes.subspan(at + 4, length - 2));
            if (orientation != 1)
                return orientation;
        }
        at += 2 + length;
    }
    return 1;
}

// Chunks of length, type, data and CRC after the signature; eXIf may stand before or after the
// picture's data.
int pngOrientation(std::span<const std::uint8_t> bytes) {
    std::size_t at = 8;
    while (at + 12 <= bytes.size()) {
        const std::size_t length = bigEndian(bytes, at);
        if (length > bytes.size() - at - 12)
            break;
        const std::uint8_t* type = bytes.data() + at + 4;
        if (std::memcmp(type, "eXIf", 4) == 0)
            return exifOrientation(bytes.subspan(at + 8, length));
        if (std::memcmp(type, "IEND", 4) == 0)
            break;
        at += 12 + length;
    }
    return 1;
}

// RIFF chunks of four-character type, little-endian size and data padded to an even length.
int webpOrientation(std::span<const std::uint8_t> bytes) {
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::size_t size = littleEndian(bytes, at + 4, 4);
        if (size > bytes.size() - at - 8)
            break;
        if (std::memcmp(bytes.data() + at, "EXIF", 4) == 0)
            return exifOrientation(bytes.subspan(at + 8, size));
        at += 8 + size + (size & 1);
    }
    return 1;
}

} // namespace

bool pictureDataIsCut(std::span<const std::uint8_t> bytes) {
    return bmpIsCut(bytes) || gifIsCut(bytes);
}

int pictureOrientation(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() >= 4 && bytes[0] == 0xFF && bytes[1] == 0xD8)
        return jpegOrientation(bytes);
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), png, 8) == 0)
        return pngOrientation(bytes);
    if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
        std::memcmp(bytes.data() + 8, "WEBP", 4) == 0)
        return webpOrientation(bytes);
    if (bytes.size() >= 8 &&
        (std::memcmp(bytes.data(), "II*\0", 4) == 0 || std::memcmp(bytes.data(), "MM\0*", 4) == 0))
        return tiffOrientation(bytes);
    return 1;
}

void orientPixels(const std::uint8_t* stored, std::size_t storedStride, int width, int height,
                  int bytesPerPixel, int orientation, std::uint8_t* upright, std::size_t uprightStride) {
    const bool swaps = orientation >= 5 && orientation <= 8;
    const int outWidth = swaps ? height : width;
    const int outHeight = swaps ? width : height;
    const auto pixelSize = static_cast<std::size_t>(bytesPerPixel);
    for (int y = 0; y < outHeight; ++y) {
        std::uint8_t* dst = upright + static_cast<std::size_t>(y) * uprightStride;
        for (int x = 0; x < outWidth; ++x) {
            int sx = x, sy = y;
            switch (orientation) {
            case 2:
                sx = width - 1 - x;
                break;
            case 3:
                sx = width - 1 - x;
                sy = height - 1 - y;
                break;
            case 4:
                sy = height - 1 - y;
                break;
            case 5:
                sx = y;
                sy = x;
                break;
            case 6:
                sx = y;
                sy = height - 1 - x;
                break;
            case 7:
                sx = width - 1 - y;
                sy = height - 1 - x;
                break;
            case 8:
                sx = width - 1 - y;
                sy = x;
                break;
            default:
                break;
            }
            std::memcpy(dst + pixelSize * static_cast<std::size_t>(x),
                        stored + static_cast<std::size_t>(sy) * storedStride +
                            pixelSize * static_cast<std::size_t>(sx),
                        pixelSize);
        }
    }
}

RgbImage orientImage(RgbImage image, int orientation) {
    if (orientation < 2 || orientation > 8 || image.empty())
        return image;
    const bool swaps = orientation >= 5;
    RgbImage out;
    out.width = swaps ? image.height : image.width;
    out.height = swaps ? image.width : image.height;
    out.pixels.resize(image.pixels.size());
    orientPixels(image.pixels.data(), static_cast<std::size_t>(image.width) * 3, image.width, image.height, 3,
                 orientation, out.pixels.data(), static_cast<std::size_t>(out.width) * 3);
    return out;
}

} // namespace oravel
