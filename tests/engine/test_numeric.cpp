/*
 * Checks the decimal formatting and rounding helpers, mostly with parameterised tables.
 * formatWithDecimals is held to exact text in several cases: true binary ties round away from
 * zero, decimal-looking ties follow their real binary value, and carries run through every digit.
 * Signed zeros, padding, long expansions and non-finite values are covered too.
 * roundHalfAwayFromZero is checked on halves and on the sign of zero. roundedToDecimals must equal
 * the expected formatted text read back as a number.
 */
#include "engine/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace oravel {
namespace {

// One table row holds the input value, the decimal count and the exact text expected. The
// RoundedToDecimals suite reuses the same row type.
struct FormatCase {
    double value;
    int decimals;
    const char* expected;
};

// gtest prints parameters through PrintTo, so a failing row shows its value and decimal count
// rather than raw bytes.
void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << c.value << " to " << c.decimals;
}

class FormatWithDecimals : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatWithDecimals, RoundsTheExactBinaryValueWithTiesAwayFromZero) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(formatWithDecimals(c.value, c.decimals), c.expected) << c.value << " with " << c.decimals;
}

// A negative decimal count writes no fraction (3.0 with -1 gives "3"). Twenty decimals expose the
// binary expansion of 0.1, NaN and the infinities come out as words, and a subnormal at 0 decimals
// gives "0".
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatWithDecimals,
    testing::Values(
        // Exact binary ties: printf would give "2.2", "0.12", "2", "-2.2".
        FormatCase{2.25, 1, "2.3"}, FormatCase{0.125, 2, "0.13"}, FormatCase{2.5, 0, "3"},
        FormatCase{0.5, 0, "1"}, FormatCase{-2.25, 1, "-2.3"}, FormatCase{-2.5, 0, "-3"},
        FormatCase{1.5, 0, "2"},
        // Decimal-looking ties whose binary value lies to one side.
        FormatCase{2.675, 2, "2.67"}, FormatCase{1.005, 2, "1.00"}, FormatCase{1.45, 1, "1.4"},
        FormatCase{0.35, 1, "0.3"}, FormatCase{0.45, 1, "0.5"}, FormatCase{99.95, 1, "100.0"},
        // Carries through every digit.
        FormatCase{9.9999, 2, "10.00"}, FormatCase{0.96, 1, "1.0"}, FormatCase{-9.96, 1, "-10.0"},
        // Zeros and signs.
        FormatCase{0.0, 1, "0.0"}, FormatCase{0.0, 0, "0"}, FormatCase{-0.0, 1, "-0.0"},
        FormatCase{-0.04, 1, "-0.0"}, FormatCase{-0.05, 1, "-0.1"},
        // Padding, long expansions and extremes.
        FormatCase{3.0, 2, "3.00"}, FormatCase{3.0, -1, "3"}, FormatCase{0.1, 20, "0.10000000000000000555"},
        FormatCase{1e-300, 3, "0.000"}, FormatCase{std::numeric_limits<double>::denorm_min(), 0, "0"},
        FormatCase{123456789012345678.0, 1, "123456789012345680.0"}, FormatCase{4.0, 1, "4.0"},
        FormatCase{2.0, 1, "2.0"}, FormatCase{13.333333333333334, 1, "13.3"},
        FormatCase{std::nan(""), 1, "NaN"},
        FormatCase{std::numeric_limits<double>::infinity(), 1, "Infinity"},
        FormatCase{-std::numeric_limits<double>::infinity(), 2, "-Infinity"}));

// The largest double has 309 integer digits. Formatting it at 0 decimals must therefore write the
// full expansion, not an exponent form.
TEST(FormatWithDecimals, WritesTheLargestDoubleInFull) {
    const std::string text = formatWithDecimals(std::numeric_limits<double>::max(), 0);
    EXPECT_EQ(text.size(), 309U);
    EXPECT_TRUE(text.starts_with("17976931348623157")) << text;
}

struct RoundCase {
    double value;
    double expected;
};

void PrintTo(const RoundCase& c, std::ostream* out) {
    *out << c.value;
}

class RoundHalfAwayFromZero : public testing::TestWithParam<RoundCase> {};

TEST_P(RoundHalfAwayFromZero, TakesHalvesAwayFromZero) {
    const RoundCase& c = GetParam();
    EXPECT_EQ(roundHalfAwayFromZero(c.value), c.expected) << c.value;
}

// The double just below 2.5 must go to 2, while an exact 2.5 goes to 3.
INSTANTIATE_TEST_SUITE_P(Cases, RoundHalfAwayFromZero,
                         testing::Values(RoundCase{0.5, 1}, RoundCase{1.5, 2}, RoundCase{2.5, 3},
                                         RoundCase{-0.5, -1}, RoundCase{-2.5, -3},
                                         RoundCase{2.4999999999999996, 2}, RoundCase{-1.4, -1},
                                         RoundCase{7, 7}));

// -0.0, and -0.4 rounded to zero, must both keep the minus sign.
TEST(RoundHalfAwayFromZero, KeepsTheSignOfZero) {
    EXPECT_TRUE(std::signbit(roundHalfAwayFromZero(-0.0)));
    EXPECT_TRUE(std::signbit(roundHalfAwayFromZero(-0.4)));
}

class RoundedToDecimals : public testing::TestWithParam<FormatCase> {};

// The rounded number must equal the expected text parsed back, which ties this helper's result to
// formatWithDecimals.
TEST_P(RoundedToDecimals, ReadsTheFormattedTextBack) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(roundedToDecimals(c.value, c.decimals), std::stod(c.expected)) << c.value;
}

INSTANTIATE_TEST_SUITE_P(Cases, RoundedToDecimals,
                         testing::Values(FormatCase{2.25, 1, "2.3"}, FormatCase{0.125, 2, "0.13"},
                                         FormatCase{2.675, 2, "2.67"}, FormatCase{-2.25, 1, "-2.3"},
                                         FormatCase{13.333333333333334, 1, "13.3"},
                                         FormatCase{95.0, 0, "95"}));

// A negative value that rounds to zero stays -0.0, and NaN and infinity pass through unchanged.
TEST(RoundedToDecimals, KeepsNegativeZeroAndNonFiniteValues) {
    EXPECT_TRUE(std::signbit(roundedToDecimals(-0.04, 1)));
    EXPECT_TRUE(std::isnan(roundedToDecimals(std::nan(""), 1)));
    EXPECT_EQ(roundedToDecimals(std::numeric_limits<double>::infinity(), 1),
              std::numeric_limits<double>::infinity());
}

} // namespace
} // namespace oravel
