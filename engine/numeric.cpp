#include "engine/numeric.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace oravel {
namespace {

// An unsigned integer in base 10^9, least significant limb first: enough to write out a double exactly.
class Decimal {
public:
    explicit Decimal(std::uint64_t value) {
        do {
            limbs_.push_back(static_cast<std::uint32_t>(value % base));
            value /= base;
        } while (value != 0);
    }

    void multiply(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : limbs_) {
            const std::uint64_t product = static_cast<std::uint64_t>(limb) * factor + carry;
            limb = static_cast<std::uint32_t>(product % base);
            carry = product / base;
        }
        while (carry != 0) {
            limbs_.push_back(static_cast<std::uint32_t>(carry % base));
            carry /= base;
        }
    }

    // Multiplies by factor^count, folding as many factors into one limb multiplication as fit.
    void multiplyByPower(std::uint32_t factor, int count, int perStep, std::uint32_t stepFactor) {
        for (; count >= perStep; count -= perStep)
            multiply(stepFactor);
        for (; count > 0; --count)
            multiply(factor);
    }

    std::string digits() const {
        std::string text = std::to_string(limbs_.back());
        for (std::size_t i = limbs_.size() - 1; i-- > 0;) {
            const std::string limb = std::to_string(limbs_[i]);
            text.append(9 - limb.size(), '0');
            text += limb;
        }
        return text;
    }

private:
    static constexpr std::uint64_t base = 1'000'000'000;
    std::vector<std::uint32_t> limbs_;
};

// Adds one to a string of decimal digits (which may contain a '.').
void incrementDigits(std::string& text) {
    for (std::size_t i = text.size(); i-- > 0;) {
        if (text[i] == '.')
            continue;
        if (text[i] != '9') {
            ++text[i];
            return;
        }
        text[i] = '0';
    }
    text.insert(text.begin(), '1');
}

} // namespace

double roundHalfAwayFromZero(double value) {
    return std::round(value); // C's round() takes halves away from zero, whatever the rounding mode
}

std::string formatWithDecimals(double value, int decimals) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Infinity" : "Infinity";
    if (decimals < 0)
        decimals = 0;

    // |value| = mantissa * 2^exponent exactly, with a 53-bit integer mantissa.
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);
    auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, std::numeric_limits<double>::digits));
    exponent -= std::numeric_limits<double>::digits;
    if (mantissa != 0) {
        while ((mantissa & 1U) == 0) {
            mantissa >>= 1U;
            ++exponent;
        }
    }

    // For exponent < 0 the value is mantissa * 5^k / 10^k with k = -exponent: the digits of
    // mantissa * 5^k with the point k places from the right. That expansion is finite and exact.
    std::string integerPart;
    std::string fractionPart;
    Decimal number(mantissa);
    if (exponent >= 0) {
        number.multiplyByPower(2, exponent, 29, 1U << 29U);
        integerPart = number.digits();
    } else {
        const int k = -exponent;
        number.multiplyByPower(5, k, 13, 1'220'703'125U); // 5^13
        std::string all = number.digits();
        if (all.size() <= static_cast<std::size_t>(k))
            all.insert(0, static_cast<std::size_t>(k) + 1 - all.size(), '0');
        integerPart = all.substr(0, all.size() - static_cast<std::size_t>(k));
        fractionPart = all.substr(all.size() - static_cast<std::size_t>(k));
    }

    const auto kept = static_cast<std::size_t>(decimals);
    // On the exact expansion a tie or more is simply a first dropped digit of 5 or above.
    const bool roundUp = fractionPart.size() > kept && fractionPart[kept] >= '5';
    if (fractionPart.size() > kept)
        fractionPart.resize(kept);
    else
        fractionPart.append(kept - fractionPart.size(), '0');

    std::string text = integerPart;
    if (decimals > 0)
        text += '.' + fractionPart;
    if (roundUp)
        incrementDigits(text);
    if (std::signbit(value))
        text.insert(text.begin(), '-');
    return text;
}

double roundedToDecimals(double value, int decimals) {
    if (!std::isfinite(value))
        return value;
    const std::string text = formatWithDecimals(value, decimals);
    double result = 0;
    // from_chars, unlike strtod, ignores the process locale (Qt sets it from the environment).
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

} // namespace oravel
