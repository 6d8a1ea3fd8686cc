#pragma once

#include "engine/eye_analysis_result.h"
#include "engine/iris_detection.h"
#include "engine/pupil_detection.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace oravel {

// How round the traced pupil border is and where it is flattened or pushed out, by clock zone.
struct BorderDeformation {
    double circularity = 95;                // 70 to 100
    double deformationPercent = 0;          // 0 to 15
    std::vector<BorderAnomaly> flattenings; // at most 4 each, largest first
    std::vector<BorderAnomaly> protrusions;
};

// The border of one clock zone relative to the median radius.
struct ZoneDeviation {
    double deviationPercent = 0; // signed: positive = further out than the median
    int pointCount = 0;
    std::string clockRange; // "1:30 - 3:30"
};

// Zones in the order of their first hour (12, 2, 3, 4, 6, 7, 9, 10 o'clock).
using ZoneDeviations = std::vector<std::pair<std::string, ZoneDeviation>>;

// Too few border points, too few left after the outlier cuts, or a median radius outside 10 to 0.55 iris
// radii give the default: circularity 95, no deformation, no findings (also what the fallback pupil,
// which has no border points, gives).
BorderDeformation analyzeBorderDeformation(const PupilEllipse& ellipse, const IrisCircle& iris,
                                           bool isRightEye);

// An interquartile cut, then a median-deviation cut; a cut that would leave fewer than 20 points is skipped.
std::vector<BorderPoint> removeBorderOutliers(const std::vector<BorderPoint>& points);

// The clock hour of a border ray: 0 (12 o'clock) to 11.
int borderClockHour(double angleDeg);

// The border zone of a clock hour (0 to 11) for the given eye.
std::string borderZoneName(int hour, bool isRightEye);

ZoneDeviations zoneDeviations(const std::vector<BorderPoint>& points, bool isRightEye, double medianRadius);

// A flattening or protrusion record for a zone that departs far enough, or nothing.
std::optional<BorderAnomaly> classifyZoneDeviation(const std::string& zone, const ZoneDeviation& deviation,
                                                   bool isRightEye);

std::string protrusionAssociation(const std::string& zone, bool isRightEye);
std::string flatteningAssociation(const std::string& zone, bool isRightEye);

// "upper-nasal" -> "Upper-Nasal".
std::string zoneTitle(const std::string& zone);

} // namespace oravel
