#pragma once

// Helpers shared by the detection code: directions on the engine's angle convention (degrees,
// counterclockwise from 3 o'clock, image y pointing down) and rounded pixel positions.

#include "engine/grayscale.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace oravel::detail {

// Round half away from zero to an int; positions far outside any image saturate instead of overflowing.
inline int roundToInt(double v) {
    return static_cast<int>(std::round(std::clamp(v, -1.0e9, 1.0e9)));
}

inline double degreesToRadians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

struct Direction {
    double cos = 1.0;
    double sin = 0.0;
};

// Count directions at 0, step, 2 step, ... degrees.
template <int Count, int StepDegrees> const std::array<Direction, Count>& directions() {
    static const std::array<Direction, Count> table = [] {
        std::array<Direction, Count> t{};
        for (int i = 0; i < Count; ++i) {
            const double a = degreesToRadians(static_cast<double>(i * StepDegrees));
            t[static_cast<std::size_t>(i)] = {std::cos(a), std::sin(a)};
        }
        return t;
    }();
    return table;
}

// The grey value at distance t along d from (cx, cy): column cx + t cos a, row cy - t sin a, both
// rounded, then clamped into the image.
inline int clampedSample(const GrayImage& grey, double cx, double cy, double t, const Direction& d, int width,
                         int height) {
    const int col = std::clamp(roundToInt(cx + t * d.cos), 0, width - 1);
    const int row = std::clamp(roundToInt(cy - t * d.sin), 0, height - 1);
    return grey.at(col, row);
}

} // namespace oravel::detail
