#pragma once

#include <string>

namespace oravel {

// The program's one rounding rule: halves go away from zero (2.5 -> 3, -2.5 -> -3). Every "round" and
// "nearest" of the measurements goes through here so results are reproducible across platforms.
double roundHalfAwayFromZero(double value);

// The text of `value` with exactly `decimals` digits after the point (none and no point for 0), rounded
// from the exact binary value of the double with ties away from zero: 2.25 -> "2.3", 0.125 -> "0.13",
// 2.675 -> "2.67" (its binary value lies below the tie). printf and std::format break exact ties to even,
// which is why this does its own decimal expansion. A set sign bit always gives a leading "-", as printf
// does ("-0.0" for -0.0 and for -0.04). NaN and infinities give "NaN", "Infinity" and "-Infinity".
// `decimals` below 0 is taken as 0.
std::string formatWithDecimals(double value, int decimals);

// The number that formatWithDecimals prints, read back as a double: the value a display or report
// would show, as a number (roundedToDecimals(2.25, 1) == 2.3). NaN and infinities come back unchanged.
double roundedToDecimals(double value, int decimals);

} // namespace oravel
