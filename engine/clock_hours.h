#pragma once

// Clock positions of engine angles (degrees, counterclockwise from 3 o'clock, 90 = 12 o'clock).

#include <cmath>

namespace oravel::detail {

// v brought into [0, period) by adding or subtracting the period, as often as needed. For the angles the
// engine produces that is at most twice, so the additions are those a person would do by hand.
inline double wrapInto(double v, double period) {
    if (!std::isfinite(v))
        return v;
    if (std::fabs(v) > 1e6 * period)
        v = std::fmod(v, period);
    while (v < 0)
        v += period;
    while (v >= period)
        v -= period;
    return v;
}

// The clock hour as a fraction in [0, 12): 0 at the top of the image, 3 at its right side.
inline double clockHourFraction(double angleDeg) {
    return wrapInto((90 - wrapInto(angleDeg, 360)) / 30, 12);
}

} // namespace oravel::detail
