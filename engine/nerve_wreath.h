#pragma once

#include "engine/eye_analysis_result.h"
#include "engine/grayscale.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace oravel {

// Wreath radius found on each ray, by ray angle in whole degrees (0, 5, ..., 355; counterclockwise from
// 3 o'clock); rays without an edge are absent. Iterates in ascending angle.
using ANWRadii = std::map<int, double>;

// Which sectors of the wreath are drawn in; temporal and nasal are never measured and stay false.
struct ANWConstrictionSummary {
    bool frontal = false;
    bool basal = false;
    bool temporal = false;
    bool nasal = false;
    bool overall = false;
    std::vector<ANWConstriction> constrictions;
};

struct ANWShiftZone {
    std::string zoneName;
    std::string clock;
    std::string clinicalText;
};

struct ANWForm {
    ANWFormType type = ANWFormType::regular;
    std::string name = "Regular";
    bool isNormal = true;
};

// The nerve wreath between 1.15 pupil radii and 0.65 iris radii around the iris centre (cx, cy): nothing
// when the pupil radius is below 10, the band is empty, or 35 or fewer of the 72 rays find an edge.
std::optional<ANWAssessment> assessANW(const GrayImage& grey, int width, int height, bool isRightEye,
                                       double cx, double cy, double irisRadius, double pupilRadius);

// The distance along the ray (angle in radians) in [start, end), stepping by 1.5, where grey changes most
// over 4 pixels outwards, or nothing when that change is 8 levels or less. Sample pairs leaving the image
// are skipped.
std::optional<double> findCollaretteEdge(const GrayImage& grey, int width, int height, double cx, double cy,
                                         double start, double end, double angleRad);

// Two or more rays dipping more than 5 px below both neighbours and below 0.9 w.
bool hasANWIndentations(const ANWRadii& radii, double w);

ANWConstrictionSummary findANWConstrictions(const ANWRadii& radii, double w);

// Mean of the sector's radii (each listed angle and the one 5 degrees after it) relative to w, in percent;
// 0 when none is present.
double sectorMeanDeviation(const ANWRadii& radii, const std::vector<int>& angles, double w);

// The ray furthest out beyond 8 % of w, as a one-element list, or an empty list. Among equal deviations
// the lowest angle wins.
std::vector<ANWShift> findANWShifts(const ANWRadii& radii, bool isRightEye, double w);

ANWShiftZone shiftZoneFor(double angle, bool isRightEye);

std::vector<std::string> buildANWFindings(const std::optional<ANWShift>& primaryShift,
                                          const ANWConstrictionSummary& constrictions, bool isRightEye);

// Status of a wreath ratio: below 25 spastic, above 35 atonic.
ANWRatioStatus anwRatioStatus(double ratio);

// The first rule that applies: lacerated (asymmetry above 15), indented, drawn in (ratio below 25, or
// frontal and basal both constricted), else regular.
ANWForm anwForm(double asymmetryPercent, bool indented, double ratio,
                const ANWConstrictionSummary& constrictions);

} // namespace oravel
