#pragma once

// A plain drawn eye for tests and benchmarks: dark pupil, textured brown iris, light sclera, all
// concentric. Deterministic; the geometry is given in fractions of the picture's width. (The
// detectors' tests draw exact grey geometry instead: tests/engine/eye_fixture.h.)

#include "engine/image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace oravel::testing {

struct DrawnColourEye {
    int width = 640;
    int height = 480;
    double pupilRadius = 0.11; // fraction of the width
    double irisRadius = 0.30;  // fraction of the width
    double centerX = 0.5;      // fraction of the width
    double centerY = 0.5;      // fraction of the height
    bool texture = true;       // radial fibres and rings in the iris, grain everywhere
};

inline std::uint8_t toByte(double v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

inline RgbImage drawColourEye(const DrawnColourEye& eye) {
    RgbImage image;
    image.width = eye.width;
    image.height = eye.height;
    image.pixels.resize(static_cast<std::size_t>(eye.width) * eye.height * 3);
    const double cx = eye.centerX * eye.width, cy = eye.centerY * eye.height;
    const double rp = eye.pupilRadius * eye.width, ri = eye.irisRadius * eye.width;
    std::uint32_t seed = 12345;
    auto grain = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 24) / 255.0 - 0.5; // -0.5 .. 0.5
    };
    std::uint8_t* p = image.pixels.data();
    for (int y = 0; y < eye.height; ++y) {
        for (int x = 0; x < eye.width; ++x, p += 3) {
            const double dx = x - cx, dy = y - cy;
            const double d = std::sqrt(dx * dx + dy * dy);
            const double noise = eye.texture ? grain() * 12.0 : 0.0;
            double r, g, b;
            if (d < rp) {
                r = 22;
                g = 20;
                b = 20;
            } else if (d < ri) {
                double shade = 1.0;
                if (eye.texture) {
                    const double a = std::atan2(dy, dx);
                    shade +=
                        0.22 * std::sin(a * 48.0) + 0.25 * std::sin(2.0 * std::numbers::pi * (d - rp) / 22.0);
                }
                r = 128 * shade;
                g = 92 * shade;
                b = 70 * shade;
            } else {
                r = 205;
                g = 196;
                b = 190;
            }
            p[0] = toByte(r + noise);
            p[1] = toByte(g + noise);
            p[2] = toByte(b + noise);
        }
    }
    return image;
}

inline RgbImage uniformImage(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    RgbImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < image.pixels.size(); i += 3) {
        image.pixels[i] = r;
        image.pixels[i + 1] = g;
        image.pixels[i + 2] = b;
    }
    return image;
}

} // namespace oravel::testing
