#pragma once

#include "engine/image.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace oravel {

// Whether the bytes start like a JPEG file (start-of-image marker followed by another marker).
bool looksLikeJpeg(std::span<const std::uint8_t> bytes);

// What decodeJpeg made of the bytes.
enum class JpegOutcome {
    Decoded,     // image holds the picture
    Undecodable, // broken, its data ends before the last row, libjpeg finds it corrupt, or its
                 // components are of no colour space a picture is shown in (two, five, ...)
    TooLarge,    // more than maxPixels; width and height hold its size, nothing was decoded
};

struct JpegDecoding {
    JpegOutcome outcome = JpegOutcome::Undecodable;
    RgbImage image;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// Decodes a JPEG with libjpeg straight into 8-bit RGB, with the library's default accurate integer
// IDCT and smooth chroma upsampling, which are what Qt's JPEG reader uses: the pixels are the same
// as Qt would give. Grey pictures come out with R = G = B; CMYK and YCCK pictures are converted to RGB
// as Qt's reader converts them, so they too are refused when their data ends early or is corrupt.
//
// A large single-scan picture is decoded in horizontal strips side by side, each strip by its own
// decoder that skips the rows above it; the pixels are the same as one decoder's. `strips` sets how
// many (0: as many as the picture's size and the processors make worth it; 1: one decoder).
JpegDecoding decodeJpeg(std::span<const std::uint8_t> bytes, std::int64_t maxPixels, std::size_t strips = 0);

} // namespace oravel
