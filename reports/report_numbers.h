#pragma once

#include "engine/numeric.h"

#include <QString>

#include <optional>

namespace oravel {

// A number as the text and PDF reports print it: the given decimals, ties away from zero.
inline QString fixed(double value, int decimals) {
    return QString::fromStdString(formatWithDecimals(value, decimals));
}

// A measurement with its unit, or "N/A" where it was never taken.
inline QString valueOrNotAvailable(const std::optional<double>& value, int decimals, const char* unit) {
    return value ? fixed(*value, decimals) + QString::fromUtf8(unit) : QStringLiteral("N/A");
}

} // namespace oravel
