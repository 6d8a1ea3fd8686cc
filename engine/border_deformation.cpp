/*
 * Measures how far a traced pupil border departs from a circle and where. analyzeBorderDeformation
 * first drops stray border points with removeBorderOutliers, then takes the median radius and the
 * median absolute deviation. From these it derives a circularity score and a 90th-percentile
 * deformation figure. zoneDeviations buckets the points by clock hour, smooths the per-hour
 * medians and merges the hours into named zones. classifyZoneDeviation then grades each zone as a
 * flattening or a protrusion and attaches a per-eye association text from the tables below.
 * sortAndCut finally keeps the largest four of each kind.
 */
#include "engine/border_deformation.h"

#include "engine/clock_hours.h"
#include "engine/numeric.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

namespace oravel {

namespace {

// Fewer border points than this give the default result, and an outlier cut that would leave fewer
// than this is not applied.
constexpr std::size_t kMinPoints = 20;
// After the outlier cuts at least this many points must remain, a stricter bar than the 20 needed
// to start.
constexpr std::size_t kMinAnalysedPoints = 24;
// Each of the flattening and protrusion lists is cut to this many entries after sorting.
constexpr std::size_t kMaxFindings = 4;

// Returns the radii in ascending order; callers take element size/2 as the median, which is the
// upper middle one for an even count.
std::vector<double> sortedRadii(const std::vector<BorderPoint>& points) {
    std::vector<double> radii;
    radii.reserve(points.size());
    for (const BorderPoint& p : points)
        radii.push_back(p.radius);
    std::sort(radii.begin(), radii.end());
    return radii;
}

// Upper middle element of the sorted values (the values must not be empty).
double upperMedian(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Upper median of |radius - median| around the centre the caller passes in. Example: radii 10, 11,
// 12, 20 with median 12 give deviations 0, 1, 2, 8 sorted, and element 2 is 2.
double medianAbsoluteDeviation(const std::vector<BorderPoint>& points, double median) {
    std::vector<double> deviations;
    deviations.reserve(points.size());
    for (const BorderPoint& p : points)
        deviations.push_back(std::fabs(p.radius - median));
    return upperMedian(std::move(deviations));
}

// Both bounds are inclusive, and the kept points stay in their input order.
std::vector<BorderPoint> keepWithin(const std::vector<BorderPoint>& points, double low, double high) {
    std::vector<BorderPoint> kept;
    for (const BorderPoint& p : points)
        if (low <= p.radius && p.radius <= high)
            kept.push_back(p);
    return kept;
}

// floor(count * fraction), so for a fraction below 1 and a non-empty count the index is always in
// range. For 20 values, 0.25 gives 5, 0.75 gives 15 and 0.9 gives 18.
std::size_t floorIndex(std::size_t count, double fraction) {
    return static_cast<std::size_t>(std::floor(static_cast<double>(count) * fraction));
}

// Hour 0 is printed as "12", so the clock ranges read like a dial.
std::string clockText(int hour) {
    return std::to_string(hour == 0 ? 12 : hour);
}

// Zone names are compared in lower case with "_" and " " as "-", and the two old names mapped.
std::string normalisedZone(const std::string& zone) {
    std::string z;
    z.reserve(zone.size());
    for (char c : zone) {
        if (c == '_' || c == ' ')
            z += '-';
        else
            z += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // The old names are checked after lower-casing, so "Frontal" or "BASAL" map as well.
    if (z == "frontal")
        return "upper-central";
    if (z == "basal")
        return "lower-basal";
    return z;
}

// One table row: a zone name already in normalised form and its association text.
struct ZoneText {
    const char* zone;
    const char* text;
};

// Linear search of a table after normalising the asked zone; a zone with no row gets the fallback
// text.
template <std::size_t N>
std::string lookup(const std::array<ZoneText, N>& table, const std::string& zone, const char* fallback) {
    const std::string z = normalisedZone(zone);
    for (const ZoneText& entry : table)
        if (z == entry.zone)
            return entry.text;
    return fallback;
}

// Given for any zone missing from the protrusion table of that eye.
constexpr const char* kProtrusionDefault =
    "Sympathetic nervous system hyperactivity pattern detected in this zone based on research observations.";

// Right-eye protrusion texts. Upper-temporal, middle-nasal and upper-nasal have no row here, so
// they get kProtrusionDefault.
constexpr std::array<ZoneText, 5> kProtrusionRight = {{
    {"upper-central", "Upper-central zone protrusion pattern. Research associated this with sympathetic "
                      "hyperarousal patterns affecting cerebral zones."},
    {"middle-temporal",
     "Middle-temporal zone protrusion pattern. Research indicated associations with cardiac "
     "and respiratory sympathetic patterns."},
    {"lower-temporal",
     "Lower-temporal zone protrusion pattern. Historical studies linked this to hepatobiliary "
     "and metabolic sympathetic zones."},
    {"lower-basal", "Lower-basal zone protrusion pattern. Research associated this with renal and pelvic "
                    "sympathetic hyperactivity patterns."},
    {"lower-nasal", "Lower-nasal zone protrusion pattern. Historical observations linked this to urogenital "
                    "sympathetic activation zones."},
}};

// Left-eye protrusion texts. Upper-temporal, middle-nasal, upper-nasal and lower-nasal have no row
// here, so they get kProtrusionDefault.
constexpr std::array<ZoneText, 4> kProtrusionLeft = {{
    {"upper-central", "Upper-central zone protrusion pattern. Research associated this with psychomotor and "
                      "cerebral sympathetic patterns."},
    {"middle-temporal", "Middle-temporal zone protrusion pattern. Research indicated associations with "
                        "pulmonary and cardiac sympathetic patterns."},
    {"lower-temporal",
     "Lower-temporal zone protrusion pattern. Historical studies linked this to splenic and "
     "cardiac sympathetic activation zones."},
    {"lower-basal", "Lower-basal zone protrusion pattern. Research associated this with pelvic and renal "
                    "sympathetic hyperactivity patterns."},
}};

// Both flattening tables cover all eight names that borderZoneName produces, so this text is
// reached only for other zone strings.
constexpr const char* kFlatteningDefault =
    "Autonomic nervous system pattern variation detected in this zone based on historical research.";

constexpr std::array<ZoneText, 8> kFlatteningRight = {{
    {"upper-central", "Pattern associated with upper-central zone. Historical research linked this to mood "
                      "regulation and energy autonomic reflexes."},
    {"upper-temporal", "Pattern associated with upper-temporal zone. Research indicated associations with "
                       "cranial nerve and auditory autonomic reflexes."},
    {"middle-temporal",
     "Pattern associated with middle-temporal zone. Historical observations linked this to "
     "respiratory and cardiac autonomic patterns."},
    {"lower-temporal",
     "Pattern associated with lower-temporal zone. Research literature associated this with "
     "hepatic and metabolic autonomic zones."},
    {"lower-basal", "Pattern associated with lower-basal zone. Historical studies linked this to renal and "
                    "lower extremity autonomic reflexes."},
    {"lower-nasal",
     "Pattern associated with lower-nasal zone. Research indicated associations with urogenital "
     "and pelvic autonomic zones."},
    {"middle-nasal",
     "Pattern associated with middle-nasal zone. Historical observations linked this to oxygen "
     "utilization and respiratory autonomic patterns."},
    {"upper-nasal", "Pattern associated with upper-nasal zone. Research literature associated this with "
                    "cognitive and cervical autonomic reflexes."},
}};

constexpr std::array<ZoneText, 8> kFlatteningLeft = {{
    {"upper-central", "Pattern associated with upper-central zone. Historical research linked this to mood "
                      "regulation and neurological autonomic patterns."},
    {"upper-temporal", "Pattern associated with upper-temporal zone. Research indicated associations with "
                       "neurovegetative and speech autonomic zones."},
    {"middle-temporal",
     "Pattern associated with middle-temporal zone. Historical observations linked this to "
     "pulmonary and cardiac autonomic reflexes."},
    {"lower-temporal",
     "Pattern associated with lower-temporal zone. Research literature associated this with "
     "cardiac and splenic autonomic patterns."},
    {"lower-basal", "Pattern associated with lower-basal zone. Historical studies linked this to renal and "
                    "eliminative autonomic zones."},
    {"lower-nasal",
     "Pattern associated with lower-nasal zone. Research indicated associations with urogenital "
     "and lumbosacral autonomic reflexes."},
    {"middle-nasal",
     "Pattern associated with middle-nasal zone. Historical observations linked this to cardiac "
     "and respiratory autonomic patterns."},
    {"upper-nasal", "Pattern associated with upper-nasal zone. Research literature associated this with "
                    "cognitive and cervical autonomic zones."},
}};

// Orders the findings by percentage with compareDescending. The sort is stable, so equal
// percentages keep the zone order from zoneDeviations.
void sortAndCut(std::vector<BorderAnomaly>& findings) {
    std::stable_sort(findings.begin(), findings.end(), [](const BorderAnomaly& a, const BorderAnomaly& b) {
        return compareDescending(a.percentage, b.percentage);
    });
    if (findings.size() > kMaxFindings)
        findings.resize(kMaxFindings);
}

} // namespace

// The fraction lies in [0, 12) and is rounded half away from zero, so fractions from 11.5 up round
// to 12, which is folded to 0. Example: angle 75 gives (90 - 75) / 30 = 0.5, which rounds to hour
// 1. Angle 100 gives -0.33, which wraps to 11.67 and so becomes 0.
int borderClockHour(double angleDeg) {
    const int hour = static_cast<int>(roundHalfAwayFromZero(detail::clockHourFraction(angleDeg)));
    return hour == 12 ? 0 : hour;
}

// Hours 11, 0 and 1 share the top zone, hours 4 and 5 share one zone, and hours 7 and 8 share
// another. The nasal and temporal sides swap between the eyes. Any hour not listed, including 10,
// takes the default branch.
std::string borderZoneName(int hour, bool isRightEye) {
    switch (hour) {
    case 11:
    case 0:
    case 1:
        return "upper-central";
    case 2:
        return isRightEye ? "upper-nasal" : "upper-temporal";
    case 3:
        return isRightEye ? "middle-nasal" : "middle-temporal";
    case 4:
    case 5:
        return isRightEye ? "lower-nasal" : "lower-temporal";
    case 6:
        return "lower-basal";
    case 7:
    case 8:
        return isRightEye ? "lower-temporal" : "lower-nasal";
    case 9:
        return isRightEye ? "middle-temporal" : "middle-nasal";
    default: // 10
        return isRightEye ? "upper-temporal" : "upper-nasal";
    }
}

// A Tukey fence on quartiles taken at floor indexes, followed by a median-deviation cut on what
// survives. Example with 20 points: q1 = s[5] = 40 and q3 = s[15] = 44 give an IQR of 4, so radii
// from 34 to 50 are kept.
std::vector<BorderPoint> removeBorderOutliers(const std::vector<BorderPoint>& points) {
    if (points.size() < kMinPoints)
        return points;
    const std::vector<double> s = sortedRadii(points);
    const double q1 = s[floorIndex(s.size(), 0.25)];
    const double q3 = s[floorIndex(s.size(), 0.75)];
    const double iqr = q3 - q1;
    std::vector<BorderPoint> quartileKept = keepWithin(points, q1 - 1.5 * iqr, q3 + 1.5 * iqr);
    // If the fence leaves fewer than 20 points, it is abandoned and all the input points go on to
    // the second cut.
    if (quartileKept.size() < kMinPoints)
        quartileKept = points;

    // The median of the fenced set is its upper middle radius, the same rule used in
    // analyzeBorderDeformation.
    const double m = sortedRadii(quartileKept)[quartileKept.size() / 2];
    const double mad = medianAbsoluteDeviation(quartileKept, m);
    // 1.4826 scales the MAD to a standard deviation for normal data, so the band is 2.5 such
    // deviations. Example: a MAD of 1 keeps radii within about 3.71 of m.
    const double u = mad * 2.5 * 1.4826;
    std::vector<BorderPoint> medianKept = keepWithin(quartileKept, m - u, m + u);
    // If the second cut leaves too few points, the result of the first cut is returned instead.
    if (medianKept.size() >= kMinPoints)
        return medianKept;
    return quartileKept;
}

// medianRadius must be non-zero; the only caller here checks that it is at least 10. Each point
// adds its signed deviation as a percent of the median to its clock-hour bucket. Example: radius
// 22 with median 20 adds +10.
ZoneDeviations zoneDeviations(const std::vector<BorderPoint>& points, bool isRightEye, double medianRadius) {
    std::array<std::vector<double>, 12> buckets;
    for (const BorderPoint& p : points)
        buckets[static_cast<std::size_t>(borderClockHour(p.angleDeg))].push_back((p.radius - medianRadius) /
                                                                                 medianRadius * 100);
    // Zero-initialised, so an hour with no points counts as no deviation both in its own slot and
    // in its neighbours' smoothing.
    std::array<double, 12> raw{};
    for (std::size_t h = 0; h < 12; ++h)
        raw[h] = buckets[h].empty() ? 0.0 : upperMedian(buckets[h]);

    ZoneDeviations zones;
    for (int h = 0; h < 12; ++h) {
        // Wraps the neighbours around the dial, so hour -1 reads hour 11 and hour 12 reads hour 0.
        const auto at = [&](int hour) { return raw[static_cast<std::size_t>((hour + 12) % 12)]; };
        // A 1-2-1 weighted average. Example: raw values 0 at hour 11, 4 at hour 0 and 2 at hour 1
        // give (0 + 8 + 2) / 4 = 2.5 for hour 0.
        const double smooth = (at(h - 1) + 2 * at(h) + at(h + 1)) / 4;
        const int count = static_cast<int>(buckets[static_cast<std::size_t>(h)].size());
        const std::string zone = borderZoneName(h, isRightEye);
        auto found =
            std::find_if(zones.begin(), zones.end(), [&](const auto& entry) { return entry.first == zone; });
        if (found == zones.end()) {
            // The first hour met in the loop fixes the zone's position in the list and its clock
            // range, which runs from one hour before to one hour after at ":30". Hour 2 gives
            // "1:30 - 3:30", and hour 0 gives "11:30 - 1:30", which is also the range shown for
            // upper-central.
            zones.push_back(
                {zone,
                 {smooth, count, clockText((h + 11) % 12) + ":30 - " + clockText((h + 1) % 12) + ":30"}});
            continue;
        }
        ZoneDeviation& d = found->second;
        d.pointCount += count;
        // The comparison is strict, so on equal magnitude the earlier hour's value stays. The
        // stored value keeps its sign.
        if (std::fabs(smooth) > std::fabs(d.deviationPercent))
            d.deviationPercent = smooth;
    }
    return zones;
}

std::optional<BorderAnomaly> classifyZoneDeviation(const std::string& zone, const ZoneDeviation& deviation,
                                                   bool isRightEye) {
    // Zones with two or fewer points never yield a finding, however large their deviation.
    if (deviation.pointCount <= 2)
        return std::nullopt;
    // Scales the magnitude by 0.18 and caps it at 15. Example: -20% gives 3.6, a mild flattening.
    // Any magnitude below about 8.33% falls under 1.5 and gives nothing.
    const double v = std::clamp(std::fabs(deviation.deviationPercent) * 0.12 * 1.5, 0.0, 15.0);
    if (v < 1.5)
        return std::nullopt;
    BorderAnomaly a;
    if (v < 3) {
        a.significance = FindingSignificance::withinLimits;
        a.severity = "within acceptable limits";
    } else if (v < 6) {
        a.significance = FindingSignificance::mild;
        a.severity = "mild";
    } else if (v < 10) {
        a.significance = FindingSignificance::moderate;
        a.severity = "moderate";
    } else {
        a.significance = FindingSignificance::significant;
        a.severity = "significant";
    }
    // A zero deviation would give v = 0 and is already returned above, so only real signs reach
    // this test.
    const bool protrusion = deviation.deviationPercent >= 0;
    a.zone = zone;
    // The stored percentage and the one in the description are both at one decimal.
    a.percentage = roundedToDecimals(v, 1);
    a.organAssociation =
        protrusion ? protrusionAssociation(zone, isRightEye) : flatteningAssociation(zone, isRightEye);
    a.clockPosition = deviation.clockRange;
    a.anomalyType = protrusion ? AnomalyType::protrusion : AnomalyType::flattening;
    // Example: zone "lower-basal" with -20% over "5:30 - 7:30" reads "Lower-Basal flatness (5:30 -
    // 7:30) - 3.6%".
    a.description = zoneTitle(zone) + (protrusion ? " protrusion (" : " flatness (") + deviation.clockRange +
                    ") - " + formatWithDecimals(v, 1) + "%";
    return a;
}

// The eye picks the table; the zone name is normalised inside lookup.
std::string protrusionAssociation(const std::string& zone, bool isRightEye) {
    return isRightEye ? lookup(kProtrusionRight, zone, kProtrusionDefault)
                      : lookup(kProtrusionLeft, zone, kProtrusionDefault);
}

std::string flatteningAssociation(const std::string& zone, bool isRightEye) {
    return isRightEye ? lookup(kFlatteningRight, zone, kFlatteningDefault)
                      : lookup(kFlatteningLeft, zone, kFlatteningDefault);
}

// Upper-cases the first character after the start and after each '-', and leaves every other
// character as given. Unlike lookup, it does not normalise '_' or spaces.
std::string zoneTitle(const std::string& zone) {
    std::string title;
    title.reserve(zone.size());
    bool startOfPart = true;
    for (char c : zone) {
        if (c == '-') {
            title += c;
            startOfPart = true;
            continue;
        }
        title += startOfPart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        startOfPart = false;
    }
    return title;
}

// iris.radius is only used for the size bound, so an iris radius of zero or less makes every
// median too large and gives the default.
BorderDeformation analyzeBorderDeformation(const PupilEllipse& ellipse, const IrisCircle& iris,
                                           bool isRightEye) {
    if (ellipse.borderPoints.size() < kMinPoints)
        return {};
    const std::vector<BorderPoint> points = removeBorderOutliers(ellipse.borderPoints);
    if (points.size() < kMinAnalysedPoints)
        return {};

    const std::vector<double> radii = sortedRadii(points);
    const double median = radii[radii.size() / 2];
    const double mad = medianAbsoluteDeviation(points, median);
    // A median radius under 10 pixels, or over 0.55 of the iris radius, is treated as an unusable
    // trace.
    if (median < 10 || median > 0.55 * iris.radius)
        return {};

    BorderDeformation result;
    // Example: median 40 and MAD 2 give 100 - 7.5 = 92.5. A MAD of 20% of the median or more hits
    // the floor of 70.
    result.circularity = std::clamp(100 - mad / median * 150, 70.0, 100.0);
    std::vector<double> deviations;
    deviations.reserve(points.size());
    for (const BorderPoint& p : points)
        deviations.push_back(std::fabs(p.radius - median) / median * 100);
    std::sort(deviations.begin(), deviations.end());
    // Takes the 90th-percentile relative deviation, scaled by 0.12 and capped at 15. Example with
    // 30 points: index 27 at 25% gives 3.0.
    result.deformationPercent = std::clamp(deviations[floorIndex(deviations.size(), 0.9)] * 0.12, 0.0, 15.0);

    // Each zone gives at most one finding, and the sign of its deviation chooses the list it goes
    // to.
    for (const auto& [zone, deviation] : zoneDeviations(points, isRightEye, median)) {
        if (auto finding = classifyZoneDeviation(zone, deviation, isRightEye)) {
            if (finding->anomalyType == AnomalyType::protrusion)
                result.protrusions.push_back(std::move(*finding));
            else
                result.flattenings.push_back(std::move(*finding));
        }
    }
    // Each list is sorted by percentage, largest first, and cut to four.
    sortAndCut(result.flattenings);
    sortAndCut(result.protrusions);
    return result;
}

} // namespace oravel
