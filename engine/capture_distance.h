#pragma once

#include "engine/record_json.h"

#include <optional>
#include <string>

namespace oravel {

// How well the two eye pictures match in capture distance. Only the right eye's iris diameter can be
// known (from the auto-capture), so the record always reads "Incomplete data" and not well matched.
struct CaptureDistanceMetrics {
    explicit CaptureDistanceMetrics(std::optional<double> odIrisDiameterPx);

    std::optional<double> odIrisDiameterPx;
    std::optional<double> osIrisDiameterPx;
    std::optional<double> sizeDifferencePx;
    std::optional<double> sizeMatchPercent;
    std::string distanceMatchStatus;
    bool isWellMatched = false;

    Json toJson() const;

    bool operator==(const CaptureDistanceMetrics&) const = default;
};

} // namespace oravel
