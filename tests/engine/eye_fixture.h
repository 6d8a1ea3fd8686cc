#pragma once

// Small drawn eyes with known geometry for the detection tests: a bright sclera, a darker iris disc and
// a dark pupil ellipse, optionally with noise. Drawn directly as grey values so the geometry is exact.
// (The capture checks need a textured colour eye scaled with its picture: tests/capture/drawn_eye.h.)

#include "engine/grayscale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

namespace oravel::testing {

struct DrawnGreyEye {
    int width = 320;
    int height = 240;
    double irisX = 160, irisY = 120, irisR = 90;
    double pupilX = 160, pupilY = 120, pupilRx = 30, pupilRy = 30;
    int sclera = 220, iris = 110, pupil = 20;
    int noise = 0; // uniform noise amplitude
    unsigned seed = 1;
};

inline GrayImage drawGreyEye(const DrawnGreyEye& e) {
    GrayImage g;
    g.width = e.width;
    g.height = e.height;
    g.values.resize(static_cast<std::size_t>(e.width) * e.height);
    std::mt19937 rng(e.seed);
    std::uniform_int_distribution<int> jitter(-e.noise, e.noise);
    for (int y = 0; y < e.height; ++y) {
        for (int x = 0; x < e.width; ++x) {
            const double ix = x - e.irisX, iy = y - e.irisY;
            const double px = (x - e.pupilX) / e.pupilRx, py = (y - e.pupilY) / e.pupilRy;
            int v = e.sclera;
            if (ix * ix + iy * iy <= e.irisR * e.irisR)
                v = e.iris;
            if (px * px + py * py <= 1.0)
                v = e.pupil;
            if (e.noise > 0)
                v += jitter(rng);
            g.values[static_cast<std::size_t>(y) * e.width + x] =
                static_cast<std::uint8_t>(std::clamp(v, 0, 255));
        }
    }
    return g;
}

inline GrayImage uniformGrey(int width, int height, std::uint8_t value) {
    GrayImage g;
    g.width = width;
    g.height = height;
    g.values.assign(static_cast<std::size_t>(width) * height, value);
    return g;
}

inline GrayImage randomGrey(int width, int height, unsigned seed, int levels = 256) {
    GrayImage g = uniformGrey(width, height, 0);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> value(0, levels - 1);
    const int scale = levels > 1 ? 255 / (levels - 1) : 0;
    for (auto& v : g.values)
        v = static_cast<std::uint8_t>(value(rng) * scale);
    return g;
}

} // namespace oravel::testing
