/*
 * Checks the wreath assessment on synthetic grey images, and checks each of its helpers on its
 * own. wreathImage paints a grey 100 disc on a grey 160 surround, and the disc's radius may change
 * with direction. Because of this, each expected edge, shift and constriction follows from the
 * chosen radius function. assess fixes the image size, centre and iris radius, so a test varies
 * only the pupil radius and the eye side. radiiWith builds 5-degree radius tables for the pure
 * helpers, and their thresholds are probed exactly at each boundary and just past it.
 */
#include "engine/nerve_wreath.h"
#include "engine/numeric.h"

#include "tests/engine/eye_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace oravel;
using oravel::testing::uniformGrey;

namespace {

// Shared by wreathImage and assess. The centre is the middle of the 400 square, and 150 is the
// iris radius R used by the room and ratio checks.
constexpr int kSize = 400;
constexpr double kCentre = 200;
constexpr double kIrisRadius = 150;

// Grey 100 inside the wreath radius and 160 outside it, the radius given per direction (engine angle
// in degrees). Only the directions `lit` accepts get the step.
GrayImage wreathImage(
    const std::function<double(double)>& radius,
    const std::function<bool(double)>& lit = [](double) { return true; }) {
    GrayImage g = uniformGrey(kSize, kSize, 100);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // dy is flipped so that angles run counterclockwise from 3 o'clock with up positive,
            // like the engine angle. A pixel straight above the centre gets 90 degrees and one to
            // its left gets 180.
            const double dx = x - kCentre, dy = kCentre - y;
            double angle = std::atan2(dy, dx) * 180 / M_PI;
            // atan2 gives -180..180. Folding it into 0..360 lets the radius and lit functions test
            // plain ranges such as 250..290.
            if (angle < 0)
                angle += 360;
            // Because of >=, a pixel exactly at the radius counts as outside. Pixels in directions
            // that lit rejects stay 100, so those rays see no step at all.
            if (std::hypot(dx, dy) >= radius(angle) && lit(angle))
                g.values[static_cast<std::size_t>(y) * kSize + x] = 160;
        }
    return g;
}

// The right eye is the default. The flag picks the per-eye zone names, as the left-eye checks in
// the shift test show.
std::optional<ANWAssessment> assess(const GrayImage& g, double pupilRadius, bool right = true) {
    return assessANW(g, kSize, kSize, right, kCentre, kCentre, kIrisRadius, pupilRadius);
}

// Radii every 5 degrees, all w except those given.
ANWRadii radiiWith(double w, const std::vector<std::pair<int, double>>& changes) {
    ANWRadii radii;
    for (int a = 0; a < 360; a += 5)
        radii[a] = w;
    // The changes are applied after the fill, so each one overwrites the uniform value at its
    // angle.
    for (const auto& [a, r] : changes)
        radii[a] = r;
    return radii;
}

} // namespace

TEST(AssessANW, RoundWreathIsRegularAndNormal) {
    const GrayImage g = wreathImage([](double) { return 60.0; });
    const auto a = assess(g, 20);
    ASSERT_TRUE(a);
    // The step from 100 to 160 is largest first where the outer sample crosses radius 60.
    EXPECT_NEAR(a->diameterPx / 2, 56, 1.6);
    // The perimeter must equal 2 pi times the half diameter exactly, so it is built from the same
    // half diameter.
    EXPECT_EQ(a->perimeterPx, 6.283185307179586 * (a->diameterPx / 2));
    const double w = a->diameterPx / 2;
    // The ratio is the wreath's share of the band between the pupil and the iris, (w - 20) / (150
    // - 20) in percent, rounded to 2 decimals. For example, w = 56 gives 36 / 130 = 27.69, which
    // is inside the normal band.
    EXPECT_EQ(a->ratio, roundedToDecimals((w - 20) / (kIrisRadius - 20) * 100, 2));
    EXPECT_EQ(a->ratioStatus, ANWRatioStatus::normal);
    EXPECT_EQ(a->formType, ANWFormType::regular);
    EXPECT_EQ(a->formTypeName, "Regular");
    EXPECT_TRUE(a->isFormNormal);
    EXPECT_TRUE(a->isOverallNormal());
    // A normal ratio gives no tonic state and an empty description, unlike the spastic and atonic
    // cases further down.
    EXPECT_FALSE(a->tonicState.has_value());
    EXPECT_EQ(a->tonicStateDescription, "");
    EXPECT_FALSE(a->primaryShift.has_value());
    EXPECT_TRUE(a->allShifts.empty());
    EXPECT_TRUE(a->constrictions.empty());
    EXPECT_TRUE(a->kestrinFindings.empty());
}

TEST(AssessANW, NothingWithoutRoomOrEdges) {
    const GrayImage ring = wreathImage([](double) { return 60.0; });
    // A pupil radius of 9.9 is refused and 10 is accepted, so the lower bound on pupil room is
    // inclusive at 10.
    EXPECT_FALSE(assess(ring, 9.9));
    EXPECT_TRUE(assess(ring, 10));
    // 1.15 p >= 0.65 R: p = 84.8 gives 97.52 >= 97.5.
    EXPECT_FALSE(assess(ring, 84.8));
    // A uniform image has no step on any ray, so no edge is found and there is no result.
    EXPECT_FALSE(assess(uniformGrey(kSize, kSize, 90), 20));
    // An empty image and a 1 x 1 image must also give no result.
    EXPECT_FALSE(assessANW(GrayImage{}, 0, 0, true, 0, 0, 150, 20));
    EXPECT_FALSE(assessANW(uniformGrey(1, 1, 0), 1, 1, true, 0, 0, 150, 20));
}

TEST(AssessANW, NeedsMoreThanThirtyFiveRaysWithAnEdge) {
    // Only the first n rays (0, 5, ... degrees) see the step: a lit sector of +-2 degrees around each.
    const auto litRays = [](int n) {
        return [n](double angle) {
            // Each pixel snaps to the nearest 5-degree ray. It is lit only within 2 degrees of ray
            // k with k < n, so exactly the rays 0..n-1 carry the step.
            const double nearest = std::round(angle / 5) * 5;
            return std::fabs(angle - nearest) <= 2 && nearest < 5 * n;
        };
    };
    const auto at60 = [](double) { return 60.0; };
    // 35 rays with an edge are refused and 36 are accepted, which is the boundary named by the
    // test.
    EXPECT_FALSE(assess(wreathImage(at60, litRays(35)), 20));
    EXPECT_TRUE(assess(wreathImage(at60, litRays(36)), 20));
}

TEST(AssessANW, OutwardBulgeIsTheShiftAndDrawnInSectorsAreConstrictions) {
    // Out to 75 around 9 o'clock (180 degrees), in to 50 around 12 and 6 o'clock.
    const auto radius = [](double a) {
        // The sectors are inclusive ranges of the folded angle, and every other direction keeps
        // the round radius 60.
        if (a >= 165 && a <= 195)
            return 75.0;
        if ((a >= 70 && a <= 110) || (a >= 250 && a <= 290))
            return 50.0;
        return 60.0;
    };
    const GrayImage g = wreathImage(radius);
    const auto right = assess(g, 20, true);
    ASSERT_TRUE(right);
    ASSERT_TRUE(right->primaryShift);
    EXPECT_EQ(right->primaryShift->zoneName, "Middle-temporal"); // hf 9 on the right eye
    EXPECT_EQ(right->primaryShift->clockPosition, "8:00 - 10:00");
    ASSERT_EQ(right->allShifts.size(), 1u);
    // With only one shift found, the primary shift is that same entry.
    EXPECT_EQ(right->allShifts[0], *right->primaryShift);
    // The radius-50 sectors around 90 and 270 degrees set the frontal and basal flags, while the
    // temporal and nasal flags stay off.
    EXPECT_TRUE(right->frontalConstricted);
    EXPECT_TRUE(right->basalConstricted);
    EXPECT_FALSE(right->temporalConstricted);
    EXPECT_FALSE(right->nasalConstricted);
    ASSERT_EQ(right->constrictions.size(), 2u);
    EXPECT_EQ(right->constrictions[0].zoneName, "Frontal");
    EXPECT_EQ(right->constrictions[1].clockPosition, "5:00 - 7:00");
    // Asymmetry (75 - 50) / 56 is far above 15 %: lacerated comes first.
    EXPECT_EQ(right->formType, ANWFormType::lacerated);
    EXPECT_FALSE(right->isAsymmetryNormal);
    // Right-eye findings start with "D:" and list the shift before the constrictions, matching the
    // order that buildANWFindings is tested for below.
    EXPECT_EQ(right->kestrinFindings,
              (std::vector<std::string>{"D: Middle-temporal shift.",
                                        "D: Frontal and basal zones of pupillary belt are constricted."}));

    // The same image read as a left eye maps 180 degrees to the mirrored zone and uses the "S:"
    // prefix.
    const auto left = assess(g, 20, false);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->primaryShift->zoneName, "Middle-nasal");
    EXPECT_EQ(left->kestrinFindings.front(), "S: Middle-nasal shift.");
}

TEST(AssessANW, TonicStateFollowsTheRatio) {
    const GrayImage narrow = wreathImage([](double) { return 40.0; }); // w about 36: ratio 12 %
    const auto spastic = assess(narrow, 20);
    ASSERT_TRUE(spastic);
    EXPECT_EQ(spastic->ratioStatus, ANWRatioStatus::spastic);
    // A spastic ratio also makes the form drawn in, since anwForm gives drawn in for a ratio below
    // 25.
    EXPECT_EQ(spastic->formType, ANWFormType::drawnIn);
    EXPECT_EQ(spastic->tonicState, "Parasympathotonic");
    EXPECT_EQ(spastic->tonicStateDescription,
              "Liminal sensitivity increased. Reflex activity accelerated. GI secretory/evacuation functions "
              "heightened.");
    const GrayImage wide = wreathImage([](double) { return 90.0; }); // w about 86: ratio 51 %
    const auto atonic = assess(wide, 20);
    ASSERT_TRUE(atonic);
    EXPECT_EQ(atonic->ratioStatus, ANWRatioStatus::atonic);
    EXPECT_EQ(atonic->tonicState, "Sympathotonic");
    EXPECT_EQ(atonic->tonicStateDescription,
              "Liminal sensitivity decreased. Reflex activity decelerated. GI secretory/evacuation functions "
              "reduced.");
}

TEST(FindCollaretteEdge, SkipsPairsOutsideTheImageAndNeedsAStepAboveEight) {
    // Columns 70..99 become 59, a step of 9 above the grey 50 background on a 100 x 100 image.
    GrayImage g = uniformGrey(100, 100, 50);
    for (int x = 70; x < 100; ++x)
        for (int y = 0; y < 100; ++y)
            g.values[static_cast<std::size_t>(y) * 100 + x] = 59; // a step of 9
    // Along 3 o'clock from (50, 50): the first t whose outer sample reaches column 70 is 16.
    EXPECT_EQ(findCollaretteEdge(g, 100, 100, 50, 50, 10, 40, 0), 16.0);
    for (auto& v : g.values)
        if (v == 59)
            v = 58; // a step of 8 is not enough
    EXPECT_FALSE(findCollaretteEdge(g, 100, 100, 50, 50, 10, 40, 0));
    // Every pair leaves the image: nothing, not a clamped read.
    EXPECT_FALSE(findCollaretteEdge(g, 100, 100, 50, 50, 60, 90, 0));
    // A centre 500 pixels left of the image puts every sample outside, and that must also give no
    // edge.
    EXPECT_FALSE(findCollaretteEdge(g, 100, 100, -500, 50, 0, 40, 0));
}

TEST(HasANWIndentations, CountsDipsBetweenNeighboursWithoutWrapping) {
    // One dip of 50 among 60s is not enough, and two are, so at least two dips are needed.
    EXPECT_FALSE(hasANWIndentations(radiiWith(60, {{90, 50}}), 60));
    EXPECT_TRUE(hasANWIndentations(radiiWith(60, {{90, 50}, {200, 50}}), 60));
    // A dip of exactly 5 is not one; neither is one not below 0.9 w.
    EXPECT_FALSE(hasANWIndentations(radiiWith(60, {{90, 55}, {200, 50}}), 60));
    EXPECT_FALSE(hasANWIndentations(radiiWith(60, {{90, 54}, {200, 54}}), 60));
    // The first and last angles have no neighbour on one side.
    EXPECT_FALSE(hasANWIndentations(radiiWith(60, {{0, 40}, {355, 40}}), 60));
    // Neighbours are the angles present, not the next multiple of 5.
    ANWRadii sparse = {{10, 60}, {40, 50}, {90, 60}, {95, 40}, {200, 60}};
    // Angle 40 (50) dips against 10 and 90, and angle 95 (40) dips against 90 and 200. That makes
    // two dips, each measured against the entries actually present.
    EXPECT_TRUE(hasANWIndentations(sparse, 60));
    // An empty table gives no indentation. So do two entries, because neither has neighbours on
    // both sides.
    EXPECT_FALSE(hasANWIndentations({}, 60));
    EXPECT_FALSE(hasANWIndentations({{0, 1}, {5, 1}}, 60));
}

TEST(SectorMeanDeviation, CountsInnerAnglesTwice) {
    // The sector 75..105 collects 75 once, 80..105 twice and 110 once.
    EXPECT_EQ(sectorMeanDeviation(radiiWith(100, {{75, 86}}), {75, 80, 85, 90, 95, 100, 105}, 100), -1.0);
    EXPECT_EQ(sectorMeanDeviation(radiiWith(100, {{110, 86}}), {75, 80, 85, 90, 95, 100, 105}, 100), -1.0);
    // An inner angle counts twice, so 93 at 90 gives 2 x -7 = -14 over 14, again -1.
    EXPECT_EQ(sectorMeanDeviation(radiiWith(100, {{90, 93}}), {75, 80, 85, 90, 95, 100, 105}, 100), -1.0);
    // A table with none of the sector's angles gives a mean deviation of 0.
    EXPECT_EQ(sectorMeanDeviation({}, {75, 80}, 100), 0.0);
    // 355 + 5 wraps to 0.
    EXPECT_EQ(sectorMeanDeviation({{0, 80}}, {355}, 100), -20.0);
}

TEST(FindANWConstrictions, AThresholdOfMinusEightIsNotAConstriction) {
    std::vector<std::pair<int, double>> frontal, basal;
    for (int a = 75; a <= 110; a += 5)
        frontal.push_back({a, 92});
    for (int a = 255; a <= 290; a += 5)
        basal.push_back({a, 91});
    auto changes = frontal;
    changes.insert(changes.end(), basal.begin(), basal.end());
    // The frontal sector sits at 92 (-8 %) and the basal at 91 (-9 %), so only deviations strictly
    // below -8 count.
    const ANWConstrictionSummary s = findANWConstrictions(radiiWith(100, changes), 100);
    EXPECT_FALSE(s.frontal); // exactly -8
    EXPECT_TRUE(s.basal);    // -9
    // overall is set even though only the basal zone is constricted.
    EXPECT_TRUE(s.overall);
    ASSERT_EQ(s.constrictions.size(), 1u);
    EXPECT_EQ(s.constrictions[0].zoneName, "Basal");
    EXPECT_EQ(s.constrictions[0].clockPosition, "5:00 - 7:00");
    EXPECT_EQ(s.constrictions[0].deviationPercent, -9);
}

TEST(FindANWShifts, OnlyAboveEightPercentAndTheLargestOne) {
    // A deviation of +8 % gives no shift, so a shift must be strictly above 8.
    EXPECT_TRUE(findANWShifts(radiiWith(100, {{90, 108}}), true, 100).empty());
    // The 109 at 0 (+9) also qualifies, yet only the largest deviation is returned.
    const auto shifts = findANWShifts(radiiWith(100, {{0, 109}, {180, 120}, {270, 120}}), true, 100);
    ASSERT_EQ(shifts.size(), 1u);
    EXPECT_EQ(shifts[0].zoneName, "Middle-temporal"); // 180 before 270 among equal deviations
    EXPECT_EQ(shifts[0].deviationPercent, 20);
    EXPECT_EQ(shifts[0].clinicalAssociation, "Respiratory and cardiac autonomic patterns.");
}

TEST(ShiftZoneFor, TablesPerEye) {
    struct Case {
        double angle; // hf = (90 - angle) / 30 mod 12
        const char* right;
        const char* left;
    };
    // Each hf boundary is probed just inside (1.99, 9.99) and at the next whole hour. -30 checks
    // that negative angles wrap to the same hour as 330.
    const std::vector<Case> cases = {
        {90, "Upper temporal", "Frontal"},          // hf 0
        {30.3, "Upper temporal", "Frontal"},        // hf 1.99
        {30, "Middle-nasal", "Middle-temporal"},    // hf 2
        {0, "Middle-nasal", "Middle-temporal"},     // hf 3
        {330, "Frontal", "Lower temporal"},         // hf 4
        {300, "Basal", "Lower temporal"},           // hf 5
        {270, "Lower temporal", "Basal"},           // hf 6
        {240, "Lower temporal", "Frontal"},         // hf 7
        {210, "Middle-temporal", "Middle-nasal"},   // hf 8
        {150.3, "Middle-temporal", "Middle-nasal"}, // hf 9.99
        {150, "Upper temporal", "Frontal"},         // hf 10
        {-30, "Frontal", "Lower temporal"},         // hf 4 again
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shiftZoneFor(c.angle, true).zoneName, c.right) << c.angle;
        EXPECT_EQ(shiftZoneFor(c.angle, false).zoneName, c.left) << c.angle;
    }
    const ANWShiftZone left = shiftZoneFor(0, false);
    // The clock text depends on the eye: 90 degrees gives "10:00 - 2:00" on the right eye and
    // "11:00 - 1:00" on the left.
    EXPECT_EQ(left.clock, "2:00 - 4:00");
    EXPECT_EQ(left.clinicalText, "Overloads of the left ventricle. Cardiac stress.");
    EXPECT_EQ(shiftZoneFor(90, true).clinicalText, "Circulation in vertebral artery affected.");
    EXPECT_EQ(shiftZoneFor(90, true).clock, "10:00 - 2:00");
    EXPECT_EQ(shiftZoneFor(90, false).clock, "11:00 - 1:00");
}

TEST(BuildANWFindings, ShiftThenConstrictions) {
    const ANWShift shift{"Basal", "5:00 - 7:00", 12, "Congestive symptoms in small pelvis."};
    ANWConstrictionSummary both;
    both.frontal = both.basal = true;
    ANWConstrictionSummary frontal;
    frontal.frontal = true;
    ANWConstrictionSummary basal;
    basal.basal = true;
    // The shift line comes first, then one shared sentence when both zones are constricted, and
    // the prefix follows the eye flag.
    EXPECT_EQ(buildANWFindings(shift, both, true),
              (std::vector<std::string>{"D: Basal shift.",
                                        "D: Frontal and basal zones of pupillary belt are constricted."}));
    // For the left eye with only the frontal zone constricted, the output is the singular sentence
    // with the "S:" prefix.
    EXPECT_EQ(buildANWFindings(std::nullopt, frontal, false),
              (std::vector<std::string>{"S: Frontal zone of pupillary belt is constricted."}));
    EXPECT_EQ(buildANWFindings(std::nullopt, basal, true),
              (std::vector<std::string>{"D: Basal zone of pupillary belt is constricted."}));
    // No shift and no constriction give an empty list.
    EXPECT_TRUE(buildANWFindings(std::nullopt, {}, true).empty());
}

TEST(ANWClassification, RatioAndFormBoundaries) {
    // The ratio bands are: below 25 spastic, 25 through 35 normal, above 35 atonic.
    EXPECT_EQ(anwRatioStatus(24.99), ANWRatioStatus::spastic);
    EXPECT_EQ(anwRatioStatus(25), ANWRatioStatus::normal);
    EXPECT_EQ(anwRatioStatus(35), ANWRatioStatus::normal);
    EXPECT_EQ(anwRatioStatus(35.01), ANWRatioStatus::atonic);

    ANWConstrictionSummary none, both, frontal;
    both.frontal = both.basal = true;
    frontal.frontal = true;
    // The arguments are asymmetry, indentation, ratio and constrictions. Asymmetry above 15 makes
    // the form lacerated even when it is indented. A ratio under 25, or both zones constricted,
    // makes it drawn in.
    EXPECT_EQ(anwForm(15, false, 30, none).type, ANWFormType::regular);
    EXPECT_EQ(anwForm(15.01, true, 20, both).type, ANWFormType::lacerated);
    EXPECT_EQ(anwForm(15, true, 20, both).type, ANWFormType::indented);
    EXPECT_EQ(anwForm(5, false, 24.99, none).type, ANWFormType::drawnIn);
    const ANWForm drawn = anwForm(5, false, 30, both);
    EXPECT_EQ(drawn.type, ANWFormType::drawnIn);
    EXPECT_EQ(drawn.name, "Drawn In");
    EXPECT_FALSE(drawn.isNormal);
    // One constricted zone alone leaves the form regular.
    EXPECT_EQ(anwForm(5, false, 30, frontal).type, ANWFormType::regular);
    EXPECT_EQ(anwForm(20, false, 30, none).name, "Lacerated");
    // Indentation alone, with low asymmetry and a normal ratio, gives "Indented".
    EXPECT_EQ(anwForm(2, true, 30, none).name, "Indented");
}
