/*
 * Converts an RGB image to a grey matrix by cutting its rows into blocks that run in parallel.
 * Each pixel's grey comes from the shared GrayWeights tables, which are built once on first use.
 * An empty image, or one whose pixel buffer is shorter than width * height * 3 bytes, gives an
 * empty matrix.
 */
#include "engine/grayscale.h"

#include "engine/parallel.h"

#include <array>
#include <cmath>

namespace oravel {

namespace {

// Rows per parallel task. A height of 1000 gives (1000 + 127) / 128 = 8 tasks, and the last of
// them covers only rows 896 to 999.
constexpr int kRowsPerTask = 128;

} // namespace

GrayWeights::GrayWeights() {
    for (int v = 0; v < 256; ++v) {
        r_[v] = 0.299 * v;
        g_[v] = 0.587 * v;
        b_[v] = 0.114 * v;
    }
}

const GrayWeights& GrayWeights::instance() {
    // A function-local static is built once, safely across threads, on the first call.
    static const GrayWeights weights;
    return weights;
}

GrayImage toGrayscale(const RgbImage& image) {
    GrayImage grey;
    if (image.empty() || image.pixels.size() < static_cast<std::size_t>(image.width) * image.height * 3)
        return grey;
    const GrayWeights& greyOf = GrayWeights::instance();
    grey.width = image.width;
    grey.height = image.height;
    const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
    grey.values.reserve(count);
    // The advice is given after reserve has allocated the buffer but before resize first writes to
    // it.
    adviseLargePages(grey.values.data(), count);
    grey.values.resize(count);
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
            // Local pointers: a store through a byte pointer may alias anything, so values read
            // through the captures would be fetched again for every pixel.
            const std::uint8_t* p = image.pixels.data() + begin * 3;
            std::uint8_t* const out = grey.values.data();
            for (std::size_t i = begin; i < end; ++i, p += 3)
                out[i] = greyOf(p[0], p[1], p[2]);
        },
        threadsFor(pixels, 1e6));
    return grey;
}

} // namespace oravel
