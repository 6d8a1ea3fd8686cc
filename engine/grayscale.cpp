#include "engine/grayscale.h"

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
    const std::size_t n = static_cast<std::size_t>(image.width) * image.height;
    grey.values.resize(n);
    const std::uint8_t* p = image.pixels.data();
    for (std::size_t i = 0; i < n; ++i, p += 3)
        grey.values[i] = static_cast<std::uint8_t>(std::round(w.r[p[0]] + w.g[p[1]] + w.b[p[2]]));
    return grey;
}

} // namespace oravel
