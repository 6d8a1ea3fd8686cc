#pragma once

#include "engine/image.h"

#include <cstdint>
#include <vector>

namespace oravel {

// The grey matrix of an image, stored flat: value(x, y) is row y, column x.
struct GrayImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> values;

    bool empty() const { return width <= 0 || height <= 0; }
    int at(int x, int y) const { return values[static_cast<std::size_t>(y) * width + x]; }
    const std::uint8_t* row(int y) const { return values.data() + static_cast<std::size_t>(y) * width; }
};

// grey = round(0.299 R + 0.587 G + 0.114 B), the products added in that order, halves away from zero.
// An image without pixel data gives an empty matrix.
GrayImage toGrayscale(const RgbImage& image);

} // namespace oravel
