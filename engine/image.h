#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace oravel {

// A decoded picture as the measurement code sees it: 8-bit R, G, B per pixel, row-major, no padding.
// The platform's image codec fills it; nothing in engine/ decodes files itself.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width * height * 3 bytes

    bool empty() const { return width <= 0 || height <= 0 || pixels.empty(); }
    const std::uint8_t* pixel(int x, int y) const {
        return pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 3;
    }
};

// Decodes encoded image bytes (format detected from the data) or gives nothing.
using ImageDecoder = std::function<std::optional<RgbImage>(std::span<const std::uint8_t> bytes)>;

} // namespace oravel
