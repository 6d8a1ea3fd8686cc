/*
 * Tests the pupil border deformation analysis and its parts: clock-hour bucketing of ray angles,
 * zone names per eye, outlier removal, smoothed deviations per zone, severity classification and
 * the zone texts. Each test builds a ring of (angle in degrees, radius) border points from a
 * function of the angle and compares the result with values worked out by hand from those radii. A
 * result of circularity 95 with no deformation and no findings is what the analysis returns when
 * it rejects the border, and expectDefault checks for exactly that.
 */
#include "engine/border_deformation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace oravel;

namespace {

// Rays every 5 degrees (or every `step`), radius from a function of the angle.
template <typename F> std::vector<BorderPoint> ring(F radius, int count = 72, int step = 5) {
    // Angles are whole multiples of step, so the default 72 points at 5 degrees go round once,
    // while a smaller count covers only part of the circle from 0 degrees upward.
    std::vector<BorderPoint> points;
    for (int i = 0; i < count; ++i)
        points.push_back({static_cast<double>(i * step), radius(i * step)});
    return points;
}

// Only the border points are set; the rest of the ellipse keeps its defaults, so these tests vary
// nothing but the border.
PupilEllipse withPoints(std::vector<BorderPoint> points) {
    PupilEllipse e;
    e.borderPoints = std::move(points);
    return e;
}

// One iris is shared by every analysis call, so results differ only through the border points.
const IrisCircle kIris{100, 100, 100, 1};

void expectDefault(const BorderDeformation& d) {
    EXPECT_EQ(d.circularity, 95);
    EXPECT_EQ(d.deformationPercent, 0);
    EXPECT_TRUE(d.flattenings.empty());
    EXPECT_TRUE(d.protrusions.empty());
}

// The defaults give six points over 1:30 - 3:30, the one-hour sector whose name and range the
// other tests also use for hour 2.
ZoneDeviation deviation(double percent, int points = 6, std::string range = "1:30 - 3:30") {
    return {percent, points, std::move(range)};
}

} // namespace

// Angles count counterclockwise with 90 at 12 o'clock and 0 at 3 o'clock, so hours rise as the
// angle falls. Hour h covers the half-open range (75 - 30h, 105 - 30h]. For example, 45 is the
// upper edge of hour 2's (15, 45] and goes to 2, not 1. Angles are taken modulo 360: 375 and -360
// land on hour 3, and -15 lands on hour 4 like 345.
TEST(BorderClockHour, HoursCoverHalfOpenThirtyDegreeSectors) {
    const std::vector<std::pair<double, int>> cases = {
        {90, 0},     {105, 0},  {75.0001, 0}, {75, 1},  {45.1, 1}, {45, 2},   {15.1, 2},  {15, 3},
        {0, 3},      {-15, 4},  {345, 4},     {270, 6}, {195, 9},  {180, 9},  {165.1, 9}, {165, 10},
        {135.1, 10}, {135, 11}, {105.1, 11},  {375, 3}, {720, 3},  {-360, 3}, {-0.0, 3},  {359.99, 3}};
    for (const auto& [angle, hour] : cases)
        EXPECT_EQ(borderClockHour(angle), hour) << angle;
}

// Hours 11, 0 and 1 are upper-central and hour 6 is lower-basal in both eyes. On the right eye the
// hours 2 to 5 are nasal and 7 to 10 temporal, and the left eye swaps nasal and temporal.
TEST(BorderZoneName, GroupsHoursPerEye) {
    const std::vector<std::string> right = {"upper-central",   "upper-central",  "upper-nasal",
                                            "middle-nasal",    "lower-nasal",    "lower-nasal",
                                            "lower-basal",     "lower-temporal", "lower-temporal",
                                            "middle-temporal", "upper-temporal", "upper-central"};
    const std::vector<std::string> left = {"upper-central",   "upper-central",  "upper-temporal",
                                           "middle-temporal", "lower-temporal", "lower-temporal",
                                           "lower-basal",     "lower-nasal",    "lower-nasal",
                                           "middle-nasal",    "upper-nasal",    "upper-central"};
    for (int h = 0; h < 12; ++h) {
        EXPECT_EQ(borderZoneName(h, true), right[static_cast<std::size_t>(h)]) << h;
        EXPECT_EQ(borderZoneName(h, false), left[static_cast<std::size_t>(h)]) << h;
    }
}

// Nineteen points skip the outlier cuts because they are under 20, and 23 equal radii survive them
// untouched. Both counts are still below the 24 the analysis needs, while 24 equal radii give a
// perfect circle.
TEST(AnalyzeBorderDeformation, TooFewPointsGiveTheDefault) {
    const auto round = [](int) { return 30.0; };
    expectDefault(analyzeBorderDeformation(withPoints({}), kIris, true));
    expectDefault(analyzeBorderDeformation(withPoints(ring(round, 19)), kIris, true));
    // 23 points pass both cuts unchanged but are still fewer than 24.
    expectDefault(analyzeBorderDeformation(withPoints(ring(round, 23)), kIris, true));
    const BorderDeformation analysed = analyzeBorderDeformation(withPoints(ring(round, 24)), kIris, true);
    EXPECT_EQ(analysed.circularity, 100);
    EXPECT_EQ(analysed.deformationPercent, 0);
}

// The median radius must lie in [10, 55] with both ends included: 9.9 and 55.5 are rejected, while
// 10 and 55 are analysed.
TEST(AnalyzeBorderDeformation, MedianRadiusOutsideTheAllowedBandGivesTheDefault) {
    const auto at = [](double r) { return [r](int) { return r; }; };
    expectDefault(analyzeBorderDeformation(withPoints(ring(at(9.9))), kIris, true));
    expectDefault(analyzeBorderDeformation(withPoints(ring(at(55.5))), kIris, true));
    EXPECT_EQ(analyzeBorderDeformation(withPoints(ring(at(10))), kIris, true).circularity, 100);
    EXPECT_EQ(analyzeBorderDeformation(withPoints(ring(at(55))), kIris, true).circularity, 100);
}

TEST(AnalyzeBorderDeformation, OvalBorderGivesProtrusionsSidewaysAndFlatteningsAboveAndBelow) {
    // r = 30 + 5 cos 2a: out at 3 and 9 o'clock, in at 12 and 6.
    const auto oval = [](int a) { return 30 + 5 * std::cos(2 * a * M_PI / 180); };
    // The radius is 35 at 0 and 180 degrees and 25 at 90 and 270, so hours 3 and 9 bulge while
    // hours 0 and 6 dent.
    const BorderDeformation right = analyzeBorderDeformation(withPoints(ring(oval)), kIris, true);
    EXPECT_LT(right.circularity, 100);
    EXPECT_GT(right.circularity, 70);
    EXPECT_GT(right.deformationPercent, 0);
    ASSERT_EQ(right.protrusions.size(), 2u);
    ASSERT_EQ(right.flattenings.size(), 2u);
    // Equal percentages keep the zone order (hours 3 then 9; 12 then 6).
    EXPECT_EQ(right.protrusions[0].zone, "middle-nasal");
    EXPECT_EQ(right.protrusions[1].zone, "middle-temporal");
    EXPECT_EQ(right.flattenings[0].zone, "upper-central");
    EXPECT_EQ(right.flattenings[0].clockPosition, "11:30 - 1:30");
    EXPECT_EQ(right.flattenings[1].zone, "lower-basal");
    EXPECT_EQ(right.flattenings[1].clockPosition, "5:30 - 7:30");
    // Because the oval is symmetric, both sides bulge by the same amount and tie, so the zone
    // order alone decides which comes first.
    EXPECT_EQ(right.protrusions[0].percentage, right.protrusions[1].percentage);

    // The same points on the left eye name hour 3 middle-temporal, so the order of the two zone
    // names reverses.
    const BorderDeformation left = analyzeBorderDeformation(withPoints(ring(oval)), kIris, false);
    ASSERT_EQ(left.protrusions.size(), 2u);
    EXPECT_EQ(left.protrusions[0].zone, "middle-temporal");
    EXPECT_EQ(left.protrusions[1].zone, "middle-nasal");
}

TEST(RemoveBorderOutliers, CutsAreSkippedWhenTheyLeaveTooFew) {
    // Fewer than 20 points come back unchanged, however wild.
    auto few = ring([](int a) { return a == 0 ? 500.0 : 30.0; }, 19);
    EXPECT_EQ(removeBorderOutliers(few).size(), 19u);

    // One far point among 40 slightly varied ones goes.
    auto one = ring([](int a) { return a == 0 ? 90.0 : 30.0 + (a / 5 % 3); }, 40);
    const auto kept = removeBorderOutliers(one);
    EXPECT_EQ(kept.size(), 39u);
    EXPECT_EQ(kept.front().angleDeg, 5);

    // 19 at 30 and 21 at 60: the quartiles (30, 60) keep all; median 60 with MAD 0 keeps the 21.
    auto split = ring([](int a) { return a < 95 ? 30.0 : 60.0; }, 40);
    const auto cut = removeBorderOutliers(split);
    EXPECT_EQ(cut.size(), 21u);
    EXPECT_EQ(cut.front().radius, 60);

    // 3 at 20, 4 at 30, 10 at 31, 4 at 32, 3 at 42: the interquartile cut ([27, 35]) would leave 18 and is
    // skipped; the median cut on all 24 (median 31, MAD 1) would leave 18 too and is skipped: all 24 stay.
    // Without the first skip the median cut would run on the 18 and they would come back.
    std::vector<double> radii;
    // The radii are laid out in ascending order at angles 0, 5, ..., 115, giving 24 points that
    // are few enough for both skips to matter.
    for (auto [value, count] : {std::pair{20.0, 3}, {30.0, 4}, {31.0, 10}, {32.0, 4}, {42.0, 3}})
        radii.insert(radii.end(), static_cast<std::size_t>(count), value);
    std::vector<BorderPoint> layered;
    for (std::size_t i = 0; i < radii.size(); ++i)
        layered.push_back({5.0 * static_cast<double>(i), radii[i]});
    EXPECT_EQ(removeBorderOutliers(layered).size(), 24u);
}

TEST(ZoneDeviations, BucketsSmoothsAndMergesByZone) {
    // Only hour 2 (angles 20..45) departs: 10 % out. Hours 1 and 3 see a quarter of it after smoothing.
    const auto points = ring([](int a) { return a >= 20 && a <= 45 ? 33.0 : 30.0; });
    // The 30 passed in is the radius the deviations are measured against, so 33 is 10 % out.
    // Smoothing gives hour 2 half of that (5 %) and hours 1 and 3 a quarter each (2.5 %).
    const ZoneDeviations zones = zoneDeviations(points, true, 30);
    std::vector<std::string> names;
    for (const auto& [name, d] : zones)
        names.push_back(name);
    // Zones appear in the order their first hour is met going clockwise from hour 0: 0, 2, 3, 4,
    // 6, 7, 9, 10.
    EXPECT_EQ(names, (std::vector<std::string>{"upper-central", "upper-nasal", "middle-nasal", "lower-nasal",
                                               "lower-basal", "lower-temporal", "middle-temporal",
                                               "upper-temporal"}));
    // A zone that is not listed comes back as a default ZoneDeviation.
    const auto find = [&](const std::string& name) {
        for (const auto& [n, d] : zones)
            if (n == name)
                return d;
        return ZoneDeviation{};
    };
    EXPECT_NEAR(find("upper-nasal").deviationPercent, 5.0, 1e-9);
    // Each hour holds six 5-degree points; hour 2 holds angles 20 to 45.
    EXPECT_EQ(find("upper-nasal").pointCount, 6);
    EXPECT_EQ(find("upper-nasal").clockRange, "1:30 - 3:30");
    // upper-central holds hours 11, 0, 1: 18 points, the largest smoothed value (hour 1: 2.5 %), and the
    // clock range of hour 0.
    EXPECT_NEAR(find("upper-central").deviationPercent, 2.5, 1e-9);
    EXPECT_EQ(find("upper-central").pointCount, 18);
    EXPECT_EQ(find("upper-central").clockRange, "11:30 - 1:30");
    EXPECT_NEAR(find("middle-nasal").deviationPercent, 2.5, 1e-9);
    // Lower-nasal holds hours 4 and 5, so it has 12 points, and its range is taken from hour 4.
    EXPECT_EQ(find("lower-nasal").pointCount, 12);
    EXPECT_EQ(find("lower-nasal").clockRange, "3:30 - 5:30");
    EXPECT_EQ(find("upper-temporal").clockRange, "9:30 - 11:30");
    // Hour 6 is three hours away from hour 2, so smoothing never reaches it.
    EXPECT_EQ(find("lower-basal").deviationPercent, 0);
}

// The shown percentage is |percent| x 0.18, capped at 15 and rounded to one decimal. Worked
// values: 8 gives 1.44 and no finding, while 9 gives 1.62 and a finding. 16.6 gives 2.988, which
// is within limits, and 16.7 gives 3.006, which is mild. 55.6 gives 10.008 and -300 gives 54,
// which the cap brings to 15. Two points give no finding even at -80, while three points (the bump
// below) do.
TEST(ClassifyZoneDeviation, ThresholdsAndRecord) {
    EXPECT_FALSE(classifyZoneDeviation("upper-nasal", deviation(8), true)); // 1.44
    EXPECT_FALSE(classifyZoneDeviation("upper-nasal", deviation(0), true));
    EXPECT_FALSE(classifyZoneDeviation("upper-nasal", deviation(-80, 2), true)); // two points only

    struct Case {
        double percent;
        FindingSignificance significance;
        const char* severity;
        double shown;
    };
    const std::vector<Case> cases = {
        {9, FindingSignificance::withinLimits, "within acceptable limits", 1.6},
        {-9, FindingSignificance::withinLimits, "within acceptable limits", 1.6},
        {16.6, FindingSignificance::withinLimits, "within acceptable limits",
         3.0}, // 2.988 rounds up, still below 3
        {16.7, FindingSignificance::mild, "mild", 3.0},
        {40, FindingSignificance::moderate, "moderate", 7.2},
        {55.6, FindingSignificance::significant, "significant", 10.0},
        {-300, FindingSignificance::significant, "significant", 15.0}, // capped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        const auto a = classifyZoneDeviation("upper-nasal", deviation(c.percent), true);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->significance, c.significance);
        EXPECT_EQ(a->severity, c.severity);
        EXPECT_EQ(a->percentage, c.shown);
        // The sign picks the type: zero or more means protrusion and negative means flattening.
        // The shown percentage is always without sign.
        EXPECT_EQ(a->anomalyType, c.percent >= 0 ? AnomalyType::protrusion : AnomalyType::flattening);
        EXPECT_EQ(a->clockPosition, "1:30 - 3:30");
        EXPECT_EQ(a->zone, "upper-nasal");
    }

    const auto flat = classifyZoneDeviation("upper-nasal", deviation(-25), true);
    ASSERT_TRUE(flat);
    // The description joins the title-cased zone, the word flatness or protrusion, the clock range
    // and the shown percentage.
    EXPECT_EQ(flat->description, "Upper-Nasal flatness (1:30 - 3:30) - 4.5%");
    EXPECT_EQ(flat->organAssociation, flatteningAssociation("upper-nasal", true));
    const auto bump = classifyZoneDeviation("lower-basal", deviation(25, 3, "5:30 - 7:30"), false);
    ASSERT_TRUE(bump);
    EXPECT_EQ(bump->description, "Lower-Basal protrusion (5:30 - 7:30) - 4.5%");
    EXPECT_EQ(bump->organAssociation,
              "Lower-basal zone protrusion pattern. Research associated this with pelvic "
              "and renal sympathetic hyperactivity patterns.");
    // 1.25 x 0.12 x 1.5 lies just below 0.225; one decimal from the exact binary value.
    const auto tie = classifyZoneDeviation("middle-nasal", deviation(12.5), true);
    ASSERT_TRUE(tie);
    EXPECT_EQ(tie->percentage, 2.3);
    EXPECT_EQ(tie->description, "Middle-Nasal protrusion (1:30 - 3:30) - 2.3%");
}

TEST(AnalyzeBorderDeformation, KeepsTheFourLargestFindingsInZoneOrder) {
    // Dents at the even hours (30 px elsewhere, so the median stays 30): -30 % at 0, 4 and 10, -40 % at 2
    // and 6, -20 % at 8. After smoothing every zone is flattened: upper-nasal and lower-basal 3.6,
    // upper-central, middle-nasal and lower-nasal 3.2 (17.5 % x 0.18), lower-temporal and
    // upper-temporal 2.7, middle-temporal 2.25 -> 2.3.
    const auto radius = [](int angle) {
        switch (borderClockHour(angle)) {
        case 0:
        case 4:
        case 10:
            return 21.0;
        case 2:
        case 6:
            return 18.0;
        case 8:
            return 24.0;
        default:
            return 30.0;
        }
    };
    // Hour 2 is 40 % in, with undented neighbours at hours 1 and 3, so it smooths to 20 % and
    // shows as 3.6. Findings are ordered by shown percentage, largest first, with ties kept in
    // zone order. Only four are kept, so lower-nasal is dropped even though it ties at 3.2 with
    // the last two kept.
    const BorderDeformation d = analyzeBorderDeformation(withPoints(ring(radius)), kIris, true);
    EXPECT_TRUE(d.protrusions.empty());
    ASSERT_EQ(d.flattenings.size(), 4u);
    const std::vector<std::pair<std::string, double>> expected = {
        {"upper-nasal", 3.6}, {"lower-basal", 3.6}, {"upper-central", 3.2}, {"middle-nasal", 3.2}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(d.flattenings[i].zone, expected[i].first);
        EXPECT_EQ(d.flattenings[i].percentage, expected[i].second);
    }
    EXPECT_EQ(d.flattenings[0].description, "Upper-Nasal flatness (1:30 - 3:30) - 3.6%");
    EXPECT_EQ(d.flattenings[2].clockPosition, "11:30 - 1:30");

    // The 2.25 tie shows with one decimal as 2.3 (halves away from zero).
    const ZoneDeviations zones = zoneDeviations(ring(radius), true, 30);
    for (const auto& [zone, dev] : zones) {
        if (zone == "middle-temporal") {
            EXPECT_EQ(classifyZoneDeviation(zone, dev, true)->description,
                      "Middle-Temporal flatness (8:30 - 10:30) - 2.3%");
        }
    }
}

// Zone names are matched regardless of case, underscore or space. The names frontal and basal
// stand for upper-central and lower-basal, and unknown zones get a generic text. Protrusion texts
// depend on the eye: lower-nasal has its own text on the right eye but gets the shared sympathetic
// text on the left.
TEST(BorderTexts, AssociationsNormaliseTheZoneName) {
    EXPECT_EQ(protrusionAssociation("Upper_Central", true), protrusionAssociation("upper-central", true));
    EXPECT_EQ(protrusionAssociation("frontal", true), protrusionAssociation("upper-central", true));
    EXPECT_EQ(flatteningAssociation("basal", false), flatteningAssociation("lower-basal", false));
    EXPECT_EQ(flatteningAssociation("lower nasal", true),
              "Pattern associated with lower-nasal zone. Research indicated associations with urogenital and "
              "pelvic autonomic zones.");
    EXPECT_EQ(flatteningAssociation("middle-nasal", false),
              "Pattern associated with middle-nasal zone. Historical observations linked this to cardiac and "
              "respiratory autonomic patterns.");
    const std::string sympathetic = "Sympathetic nervous system hyperactivity pattern detected in this zone "
                                    "based on research observations.";
    for (const char* zone : {"upper-nasal", "middle-nasal", "upper-temporal"})
        EXPECT_EQ(protrusionAssociation(zone, true), sympathetic) << zone;
    EXPECT_EQ(protrusionAssociation("lower-nasal", false), sympathetic);
    EXPECT_EQ(
        protrusionAssociation("lower-nasal", true),
        "Lower-nasal zone protrusion pattern. Historical observations linked this to urogenital sympathetic "
        "activation zones.");
    EXPECT_EQ(
        flatteningAssociation("somewhere", true),
        "Autonomic nervous system pattern variation detected in this zone based on historical research.");
    EXPECT_EQ(zoneTitle("upper-nasal"), "Upper-Nasal");
    EXPECT_EQ(zoneTitle("lower-basal"), "Lower-Basal");
    // zoneTitle upper-cases the first letter and each letter after a hyphen and leaves the other
    // characters as they are; an empty name stays empty.
    EXPECT_EQ(zoneTitle("a--bC"), "A--BC");
    EXPECT_EQ(zoneTitle(""), "");
}
