#pragma once

#include "engine/image.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace oravel {

enum class ResizeFilter {
    Nearest, // the pixel whose centre is nearest
    Linear,  // bilinear between the four nearest pixel centres
};

// Decodes bytes of any format Qt's image plugins read, detected from the data. Grey and palette
// images are expanded to RGB, alpha is dropped without compositing, 16-bit channels are reduced to
// 8 bits and EXIF orientation is ignored. Broken, empty or oversized input gives nothing.
std::optional<RgbImage> decodeImage(std::span<const std::uint8_t> bytes);

// Reads the whole file; nothing when it cannot be read or decoded.
std::optional<RgbImage> decodeImageFile(const std::string& path);

// Scales to exactly width x height (the aspect ratio is not kept). An empty image or a non-positive
// size gives an empty image.
RgbImage resizeImage(const RgbImage& image, int width, int height, ResizeFilter filter);

// Baseline JPEG at the given quality (0 to 100); empty on failure.
std::vector<std::uint8_t> encodeJpeg(const RgbImage& image, int quality);

// PNG, lossless; empty on failure.
std::vector<std::uint8_t> encodePng(const RgbImage& image);

// The decoder as the engine takes it.
ImageDecoder imageDecoder();

} // namespace oravel
