/*
 * Measures the iris's autonomic nerve wreath from a grey image and turns the measurements into a
 * report. assessANW casts 72 rays, one every 5 degrees, from the iris centre, and
 * findCollaretteEdge finds a radius on each. The median radius w is the reference for everything
 * that follows: the wreath ratio between pupil and iris edges, the asymmetry, indentations
 * (hasANWIndentations), constricted sectors (findANWConstrictions via sectorMeanDeviation) and the
 * largest outward shift (findANWShifts, placed on a clock face by shiftZoneFor). These results
 * then pick the form, tonic state and findings text.
 */
#include "engine/nerve_wreath.h"

#include "engine/clock_hours.h"
#include "engine/numeric.h"
#include "engine/sampling.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace oravel {

using detail::roundToInt;

namespace {

// 72 rays per circle. kMinRays requires at least half of them to find an edge.
constexpr int kRayStepDegrees = 5;
constexpr std::size_t kMinRays = 36;
constexpr double kTwoPi = 2 * std::numbers::pi;

// The rays around 90 degrees, which is straight up, since rows are taken as cy minus the vertical
// offset.
const std::vector<int> kFrontalSector = {75, 80, 85, 90, 95, 100, 105};
// The rays around 270 degrees, straight down.
const std::vector<int> kBasalSector = {255, 260, 265, 270, 275, 280, 285};

} // namespace

// Image rows grow downwards, so the row subtracts the sine to make angles run counterclockwise.
std::optional<double> findCollaretteEdge(const GrayImage& grey, int width, int height, double cx, double cy,
                                         double start, double end, double angleRad) {
    const double c = std::cos(angleRad);
    const double s = std::sin(angleRad);
    auto inside = [&](int col, int row) { return col >= 0 && col < width && row >= 0 && row < height; };
    int bestStep = 0;
    double bestT = start;
    // The second condition ends the loop once t is so large that adding 1.5 no longer changes it.
    for (double t = start; t < end && t + 1.5 > t; t += 1.5) {
        const int innerCol = roundToInt(cx + t * c);
        const int innerRow = roundToInt(cy - t * s);
        const double outer = t + 4;
        const int outerCol = roundToInt(cx + outer * c);
        const int outerRow = roundToInt(cy - outer * s);
        if (!inside(innerCol, innerRow) || !inside(outerCol, outerRow))
            continue;
        const int step = std::abs(grey.at(outerCol, outerRow) - grey.at(innerCol, innerRow));
        // A strict comparison means the innermost of equally strong steps wins.
        if (step > bestStep) {
            bestStep = step;
            bestT = t;
        }
    }
    if (bestStep > 8)
        return bestT;
    return std::nullopt;
}

bool hasANWIndentations(const ANWRadii& radii, double w) {
    if (radii.size() < 3)
        return false;
    int dips = 0;
    auto prev = radii.begin();
    // Neighbours are adjacent entries of the map, which may lie more than 5 degrees apart where
    // rays found no edge. The first and last rays are never tested, because the map does not wrap
    // around.
    for (auto it = std::next(prev); std::next(it) != radii.end(); prev = it++) {
        const double q = it->second;
        const double next = std::next(it)->second;
        if (q < prev->second - 5 && q < next - 5 && q < 0.9 * w)
            ++dips;
    }
    return dips >= 2;
}

// Each listed angle and the one 5 degrees after it are both collected. For the frontal list this
// counts 80 to 105 twice and 75 and 110 once. Example: w = 50 and a mean of 45 give (45 - 50) / 50
// * 100 = -10.
double sectorMeanDeviation(const ANWRadii& radii, const std::vector<int>& angles, double w) {
    double sum = 0;
    int count = 0;
    auto collect = [&](int angle) {
        if (auto found = radii.find(angle); found != radii.end()) {
            sum += found->second;
            ++count;
        }
    };
    for (int angle : angles) {
        collect(angle);
        collect((angle + kRayStepDegrees) % 360);
    }
    if (count == 0)
        return 0;
    return (sum / count - w) / w * 100;
}

ANWConstrictionSummary findANWConstrictions(const ANWRadii& radii, double w) {
    const double frontalDev = sectorMeanDeviation(radii, kFrontalSector, w);
    const double basalDev = sectorMeanDeviation(radii, kBasalSector, w);
    ANWConstrictionSummary summary;
    // A sector is constricted when its mean is more than 8 percent below w.
    summary.frontal = frontalDev < -8;
    summary.basal = basalDev < -8;
    summary.overall = summary.frontal || summary.basal;
    if (summary.frontal)
        summary.constrictions.push_back({"Frontal", "11:00 - 1:00", frontalDev});
    if (summary.basal)
        summary.constrictions.push_back({"Basal", "5:00 - 7:00", basalDev});
    return summary;
}

ANWShiftZone shiftZoneFor(double angle, bool isRightEye) {
    // The ray angle as a clock hour, 30 degrees per hour measured from 12 o'clock. For example 0
    // degrees gives (90 - 0) / 30 = 3.
    const double hf = detail::wrapInto((90 - angle) / 30, 12);
    if (isRightEye) {
        // Earlier tests win. For the right eye, 6 to 7 is taken as lower temporal, so basal covers
        // only 5 to 6, and only 4 to 5 falls through to frontal.
        if (8 <= hf && hf < 10)
            return {"Middle-temporal", "8:00 - 10:00", "Respiratory and cardiac autonomic patterns."};
        if (6 <= hf && hf < 8)
            return {"Lower temporal", "6:00 - 8:00", "Hemodynamics disturbance in vena cava inferior."};
        if (2 <= hf && hf < 4)
            return {"Middle-nasal", "2:00 - 4:00", "Hypofunction of n. vagus or stellate ganglion."};
        if (hf >= 10 || hf < 2)
            return {"Upper temporal", "10:00 - 2:00", "Circulation in vertebral artery affected."};
        if (5 <= hf && hf < 7)
            return {"Basal", "5:00 - 7:00", "Congestive symptoms in small pelvis."};
        return {"Frontal", "11:00 - 1:00", "Cerebral circulation patterns."};
    }
    // For the left eye, 4 to 6 is lower temporal, so basal covers only 6 to 7. The hours 0 to 2, 7
    // to 8 and 10 to 12 fall through to frontal.
    if (2 <= hf && hf < 4)
        return {"Middle-temporal", "2:00 - 4:00", "Overloads of the left ventricle. Cardiac stress."};
    if (4 <= hf && hf < 6)
        return {"Lower temporal", "4:00 - 6:00", "Hemodynamics disturbance in vena cava inferior."};
    if (8 <= hf && hf < 10)
        return {"Middle-nasal", "8:00 - 10:00", "Hypofunction of n. vagus or stellate ganglion."};
    if (5 <= hf && hf < 7)
        return {"Basal", "5:00 - 7:00", "Congestive symptoms in small pelvis."};
    return {"Frontal", "11:00 - 1:00", "Cerebral circulation patterns."};
}

std::vector<ANWShift> findANWShifts(const ANWRadii& radii, bool isRightEye, double w) {
    bool found = false;
    int bestAngle = 0;
    double bestDeviation = 0;
    for (const auto& [angle, radius] : radii) {
        const double deviation = (radius - w) / w * 100;
        // Angles are visited in ascending order and only a strictly larger deviation replaces the
        // best, so ties keep the lowest angle.
        if (deviation > 8 && (!found || deviation > bestDeviation)) {
            found = true;
            bestAngle = angle;
            bestDeviation = deviation;
        }
    }
    if (!found)
        return {};
    const ANWShiftZone zone = shiftZoneFor(bestAngle, isRightEye);
    return {{zone.zoneName, zone.clock, bestDeviation, zone.clinicalText}};
}

std::vector<std::string> buildANWFindings(const std::optional<ANWShift>& primaryShift,
                                          const ANWConstrictionSummary& constrictions, bool isRightEye) {
    // D for the right eye, S for the left, as the prefix of every finding.
    const std::string prefix = isRightEye ? "D" : "S";
    std::vector<std::string> findings;
    if (primaryShift)
        findings.push_back(prefix + ": " + primaryShift->zoneName + " shift.");
    if (constrictions.frontal && constrictions.basal)
        findings.push_back(prefix + ": Frontal and basal zones of pupillary belt are constricted.");
    else if (constrictions.frontal)
        findings.push_back(prefix + ": Frontal zone of pupillary belt is constricted.");
    else if (constrictions.basal)
        findings.push_back(prefix + ": Basal zone of pupillary belt is constricted.");
    return findings;
}

ANWRatioStatus anwRatioStatus(double ratio) {
    if (ratio < 25)
        return ANWRatioStatus::spastic;
    if (ratio > 35)
        return ANWRatioStatus::atonic;
    return ANWRatioStatus::normal;
}

ANWForm anwForm(double asymmetryPercent, bool indented, double ratio,
                const ANWConstrictionSummary& constrictions) {
    if (asymmetryPercent > 15)
        return {ANWFormType::lacerated, "Lacerated", false};
    if (indented)
        return {ANWFormType::indented, "Indented", false};
    // Drawn in is only reached when asymmetry is at most 15 and no indentation was found.
    if (ratio < 25 || (constrictions.frontal && constrictions.basal))
        return {ANWFormType::drawnIn, "Drawn In", false};
    return {ANWFormType::regular, "Regular", true};
}

std::optional<ANWAssessment> assessANW(const GrayImage& grey, int width, int height, bool isRightEye,
                                       double cx, double cy, double irisRadius, double pupilRadius) {
    const double p = pupilRadius;
    const double start = 1.15 * p;
    const double end = 0.65 * irisRadius;
    // Rejects pupils under 10 px, and bands where 1.15 pupil radii already reach 0.65 iris radii.
    // For example p = 20 with an iris radius of 30 gives 23 >= 19.5.
    if (start >= end || p < 10)
        return std::nullopt;

    ANWRadii radii;
    for (int angle = 0; angle < 360; angle += kRayStepDegrees) {
        if (auto radius =
                findCollaretteEdge(grey, width, height, cx, cy, start, end, detail::degreesToRadians(angle)))
            radii.emplace(angle, *radius);
    }
    // Fewer than 36 of the 72 rays with an edge gives no assessment.
    if (radii.size() < kMinRays)
        return std::nullopt;

    std::vector<double> sorted;
    sorted.reserve(radii.size());
    for (const auto& entry : radii)
        sorted.push_back(entry.second);
    std::sort(sorted.begin(), sorted.end());
    // sorted[size / 2] is the median for an odd count and the upper of the two middle values for
    // an even one.
    const double w = sorted[sorted.size() / 2];
    const double smallest = sorted.front();
    const double largest = sorted.back();

    // Where the wreath lies between pupil edge (0) and iris edge (100). For example p = 20, iris
    // radius 100 and w = 45 give 25 / 80 * 100 = 31.25, which is normal.
    const double ratio = (w - p) / (irisRadius - p) * 100;
    const std::vector<ANWShift> shifts = findANWShifts(radii, isRightEye, w);
    const ANWConstrictionSummary constrictions = findANWConstrictions(radii, w);
    // The spread of all radii relative to w. For example radii from 40 to 48 with w = 45 give
    // about 17.8 percent, which is lacerated.
    const double asymmetry = (largest - smallest) / w * 100;
    const ANWForm form = anwForm(asymmetry, hasANWIndentations(radii, w), ratio, constrictions);

    ANWAssessment a;
    a.diameterPx = 2 * w;
    a.perimeterPx = kTwoPi * w;
    a.ratio = roundedToDecimals(ratio, 2);
    a.ratioStatus = anwRatioStatus(ratio);
    a.asymmetryPercent = roundedToDecimals(asymmetry, 2);
    a.isAsymmetryNormal = asymmetry <= 5;
    a.formType = form.type;
    a.formTypeName = form.name;
    a.isFormNormal = form.isNormal;
    if (!shifts.empty())
        a.primaryShift = shifts.front();
    // findANWShifts returns at most one shift, so primaryShift and allShifts hold the same one.
    a.allShifts = shifts;
    a.frontalConstricted = constrictions.frontal;
    a.basalConstricted = constrictions.basal;
    // findANWConstrictions never sets temporal or nasal, so these are always false here.
    a.temporalConstricted = constrictions.temporal;
    a.nasalConstricted = constrictions.nasal;
    a.constrictions = constrictions.constrictions;
    // A normal ratio leaves tonicState and its description at their defaults.
    switch (a.ratioStatus) {
    case ANWRatioStatus::spastic:
        a.tonicState = "Parasympathotonic";
        a.tonicStateDescription = "Liminal sensitivity increased. Reflex activity accelerated. GI "
                                  "secretory/evacuation functions heightened.";
        break;
    case ANWRatioStatus::atonic:
        a.tonicState = "Sympathotonic";
        a.tonicStateDescription = "Liminal sensitivity decreased. Reflex activity decelerated. GI "
                                  "secretory/evacuation functions reduced.";
        break;
    case ANWRatioStatus::normal:
        break;
    }
    a.kestrinFindings = buildANWFindings(a.primaryShift, constrictions, isRightEye);
    return a;
}

} // namespace oravel
