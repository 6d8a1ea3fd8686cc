#pragma once

#include "engine/image.h"

#include <array>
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

// The grey of one pixel as toGrayscale computes it: the tables hold exactly the products the formula
// computes, so the sum and its rounding are the same double operations as the per-pixel expression.
// Callers reading other pixel layouts (camera frames) use it to give the very same values.
class GrayWeights {
public:
    static const GrayWeights& instance();

    // The weights are whole thousandths, so the exact sum is an integer count of them. Away from a
    // half the double sum lies within far less than a thousandth of it and rounds the same way; only
    // at an exact half does the double's own error decide, so those pixels take the double sum.
    std::uint8_t operator()(std::uint8_t r, std::uint8_t g, std::uint8_t b) const {
        const unsigned thousandths = 299u * r + 587u * g + 114u * b;
        const unsigned rounded = (thousandths + 500) / 1000;
        if (rounded * 1000 != thousandths + 500)
            return static_cast<std::uint8_t>(rounded);
        return roundNonNegative(r_[r] + g_[g] + b_[b]);
    }

    // std::round for non-negative sums: below 2^52 the truncation and the remainder v - t are exact,
    // so adding one for a remainder of a half or more takes halves away from zero exactly as round()
    // does, without the library call per pixel.
    static std::uint8_t roundNonNegative(double v) {
        const int t = static_cast<int>(v);
        return static_cast<std::uint8_t>(t + (v - t >= 0.5 ? 1 : 0));
    }

private:
    GrayWeights();
    std::array<double, 256> r_{}, g_{}, b_{};
};

// grey = round(0.299 R + 0.587 G + 0.114 B), the products added in that order, halves away from zero.
// An image without pixel data gives an empty matrix.
GrayImage toGrayscale(const RgbImage& image);

} // namespace oravel
