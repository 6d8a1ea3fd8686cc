#include "engine/grayscale.h"

#include "engine/parallel.h"

#include <array>
#include <cmath>

namespace oravel {

namespace {

struct Weights {
    std::array<double, 256> r{}, g{}, b{};
    Weights() {
        for (int v = 0; v < 256; ++v) {
            r[v] = 0.299 * v;
            g[v] = 0.587 * v;
            b[v] = 0.114 * v;
        }
    }
};

// std::round for the sums here (0 to 255.x): for a non-negative double below 2^52 the truncation and
// the remainder v - t are exact, so adding one for a remainder of a half or more takes halves away from
// zero exactly as round() does, without the library call per pixel.
std::uint8_t roundNonNegative(double v) {
    const int t = static_cast<int>(v);
    return static_cast<std::uint8_t>(t + (v - t >= 0.5 ? 1 : 0));
}

constexpr int kRowsPerTask = 128;

} // namespace

GrayImage toGrayscale(const RgbImage& image) {
    GrayImage grey;
    if (image.empty() || image.pixels.size() < static_cast<std::size_t>(image.width) * image.height * 3)
        return grey;
    // The tables hold exactly the products the formula computes, so the sum and its rounding are the
    // same double operations as the per-pixel expression.
    static const Weights w;
    grey.width = image.width;
    grey.height = image.height;
    grey.values.resize(static_cast<std::size_t>(image.width) * image.height);
    const std::size_t rowLength = static_cast<std::size_t>(image.width);
    const std::size_t tasks = (static_cast<std::size_t>(image.height) + kRowsPerTask - 1) / kRowsPerTask;
    const double pixels = static_cast<double>(image.width) * image.height;
    parallelFor(
        tasks,
        [&](std::size_t task) {
            const std::size_t firstRow = task * kRowsPerTask;
            const std::size_t rows =
                std::min<std::size_t>(kRowsPerTask, static_cast<std::size_t>(image.height) - firstRow);
            const std::size_t begin = firstRow * rowLength;
            const std::size_t end = begin + rows * rowLength;
            const std::uint8_t* p = image.pixels.data() + begin * 3;
            for (std::size_t i = begin; i < end; ++i, p += 3)
                grey.values[i] = roundNonNegative(w.r[p[0]] + w.g[p[1]] + w.b[p[2]]);
        },
        threadsFor(pixels, 1e6));
    return grey;
}

} // namespace oravel
