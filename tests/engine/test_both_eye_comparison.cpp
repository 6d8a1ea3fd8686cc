/*
 * Tests the two-eye comparisons: the anisocoria rating from the difference of the pupil-to-iris
 * ratios, the age groups, and the check of the estimated pupil size against its age norm with its
 * JSON form. Each eye is an EyeAnalysisResult with only its ratio, and sometimes its pupil
 * diameter, filled in. Parameterised suites pair each input with its expected rating, and the
 * PrintTo overloads let googletest name a failing case by its inputs.
 */
#include "engine/age_norm.h"
#include "engine/anisocoria.h"

#include <gtest/gtest.h>

namespace oravel {
namespace {

// The ratio is a percentage of the iris: the age-norm cases read 25 as a quarter of a 12 mm iris.
EyeAnalysisResult eyeWithRatio(double ratio, double pupilPx = 0) {
    EyeAnalysisResult r;
    r.pupilIrisRatio = ratio;
    r.pupilDiameterPx = pupilPx;
    return r;
}

constexpr const char* symmetric = "Pupils symmetric.";
constexpr const char* mildNote = "Mild size difference. May be physiological variation.";
constexpr const char* moderateNote = "Moderate size difference noted. Research observation - May be due to "
                                     "differing light sources. Consult a professional for confirmation.";
constexpr const char* severeNote =
    "SIGNIFICANT size difference. Research observation - May be due to differing "
    "light sources. Consult a professional for confirmation.";

struct AnisocoriaCase {
    double left;
    double right;
    double absoluteDiff;
    const char* largerPupil;
    AnisocoriaSeverity severity;
    bool tbi;
    const char* note;
};

// googletest finds this overload by argument lookup and prints it for a failing parameter, in
// place of raw bytes.
void PrintTo(const AnisocoriaCase& c, std::ostream* out) {
    *out << "L=" << c.left << " R=" << c.right;
}

class ComputeAnisocoria : public testing::TestWithParam<AnisocoriaCase> {};

TEST_P(ComputeAnisocoria, RatesTheDifferenceOfTheRatios) {
    const AnisocoriaCase& c = GetParam();
    const AnisocoriaResult a = computeAnisocoria(eyeWithRatio(c.left), eyeWithRatio(c.right));
    EXPECT_NEAR(a.absoluteDiff, c.absoluteDiff, 1e-12);
    EXPECT_EQ(a.largerPupil, c.largerPupil);
    EXPECT_EQ(a.severity, c.severity);
    EXPECT_EQ(a.tbi, c.tbi);
    EXPECT_EQ(a.clinicalNote, c.note);
    EXPECT_EQ(a.leftRatio, c.left);
    EXPECT_EQ(a.rightRatio, c.right);
}

using S = AnisocoriaSeverity;
// The absolute difference is |left - right|, and each rating depends on it alone. Below 0.5 the
// eyes read as Equal, and from 0.5 the larger side is named, though up to 1.99 the pupils still
// rate as symmetric. A difference of 2.0 or 3.5 is mild, 4.0 or 5.75 is moderate, and 6.0 or more
// is severe; tbi is set only at moderate and severe.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComputeAnisocoria,
    testing::Values(AnisocoriaCase{30.0, 30.4, 0.4, "Equal", S::none, false, symmetric},
                    AnisocoriaCase{30.0, 30.0, 0.0, "Equal", S::none, false, symmetric},
                    AnisocoriaCase{30.49, 30.0, 0.49, "Equal", S::none, false, symmetric},
                    AnisocoriaCase{30.0, 30.5, 0.5, "Right (OD)", S::none, false, symmetric},
                    AnisocoriaCase{30.5, 30.0, 0.5, "Left (OS)", S::none, false, symmetric},
                    AnisocoriaCase{31.99, 30.0, 1.99, "Left (OS)", S::none, false, symmetric},
                    AnisocoriaCase{30.0, 32.0, 2.0, "Right (OD)", S::mild, false, mildNote},
                    AnisocoriaCase{33.5, 30.0, 3.5, "Left (OS)", S::mild, false, mildNote},
                    AnisocoriaCase{32.0, 28.0, 4.0, "Left (OS)", S::moderate, true, moderateNote},
                    AnisocoriaCase{24.0, 29.75, 5.75, "Right (OD)", S::moderate, true, moderateNote},
                    AnisocoriaCase{36.0, 30.0, 6.0, "Left (OS)", S::severe, true, severeNote},
                    AnisocoriaCase{20.0, 45.0, 25.0, "Right (OD)", S::severe, true, severeNote},
                    AnisocoriaCase{0.0, 0.0, 0.0, "Equal", S::none, false, symmetric}));

// The relative difference is measured against the mean ratio: 32 and 28 have a mean of 30, giving
// 4 / 30 x 100, about 13.3. A mean of zero or below yields 0 rather than a division. The pixel
// diameters are passed through unchanged.
TEST(ComputeAnisocoriaDetails, RelativeDifferenceIsAgainstTheMeanAndDiametersAreCopied) {
    const AnisocoriaResult a = computeAnisocoria(eyeWithRatio(32, 120.5), eyeWithRatio(28, 105));
    EXPECT_DOUBLE_EQ(a.relativeDiff, 4.0 / 30.0 * 100);
    EXPECT_EQ(a.leftPupilDiameterPx, 120.5);
    EXPECT_EQ(a.rightPupilDiameterPx, 105);
    EXPECT_EQ(computeAnisocoria(eyeWithRatio(0), eyeWithRatio(0)).relativeDiff, 0);
    // A negative mean (never produced by the analysis) is guarded the same way.
    EXPECT_EQ(computeAnisocoria(eyeWithRatio(-4), eyeWithRatio(0)).relativeDiff, 0);
}

struct AgeGroupCase {
    std::int64_t age;
    const char* label;
};

void PrintTo(const AgeGroupCase& c, std::ostream* out) {
    *out << "age " << c.age;
}

class AgeGroupFor : public testing::TestWithParam<AgeGroupCase> {};

TEST_P(AgeGroupFor, PicksTheFirstMatchingRow) {
    EXPECT_EQ(ageGroupFor(GetParam().age).label, GetParam().label) << GetParam().age;
}

// Each group includes both of its end ages: 5 is still Child (1-5) and 6 starts Child (6-11). A
// negative age matches Infant, the first row.
INSTANTIATE_TEST_SUITE_P(Boundaries, AgeGroupFor,
                         testing::Values(AgeGroupCase{0, "Infant"}, AgeGroupCase{1, "Child (1-5)"},
                                         AgeGroupCase{5, "Child (1-5)"}, AgeGroupCase{6, "Child (6-11)"},
                                         AgeGroupCase{11, "Child (6-11)"}, AgeGroupCase{12, "Teen"},
                                         AgeGroupCase{19, "Teen"}, AgeGroupCase{20, "Adult (20-39)"},
                                         AgeGroupCase{39, "Adult (20-39)"}, AgeGroupCase{40, "Adult (40-59)"},
                                         AgeGroupCase{59, "Adult (40-59)"}, AgeGroupCase{60, "Senior (60+)"},
                                         AgeGroupCase{120, "Senior (60+)"}, AgeGroupCase{-1, "Infant"}));

// The last two numbers of each row are the bounds that the expected range prints, such as
// 2.0-2.5mm for infants.
TEST(AgeGroupTable, HoldsTheNormsOfEachGroup) {
    EXPECT_EQ(ageGroupFor(0), (AgeGroupNorm{"Infant", 2.2, 2.0, 2.5}));
    EXPECT_EQ(ageGroupFor(3), (AgeGroupNorm{"Child (1-5)", 4.0, 3.5, 4.5}));
    EXPECT_EQ(ageGroupFor(8), (AgeGroupNorm{"Child (6-11)", 4.3, 3.8, 4.8}));
    EXPECT_EQ(ageGroupFor(15), (AgeGroupNorm{"Teen", 4.2, 3.5, 5.0}));
    EXPECT_EQ(ageGroupFor(30), (AgeGroupNorm{"Adult (20-39)", 3.5, 3.0, 4.2}));
    EXPECT_EQ(ageGroupFor(50), (AgeGroupNorm{"Adult (40-59)", 3.0, 2.5, 3.5}));
    EXPECT_EQ(ageGroupFor(70), (AgeGroupNorm{"Senior (60+)", 2.7, 2.3, 3.2}));
}

struct AgeNormCase {
    std::optional<double> leftRatio;
    std::optional<double> rightRatio;
    std::int64_t age;
    double measuredMm;
    PupilSizeStatus status;
    const char* interpretation;
    const char* expectedRange;
};

void PrintTo(const AgeNormCase& c, std::ostream* out) {
    *out << "L=" << c.leftRatio.value_or(-1) << " R=" << c.rightRatio.value_or(-1) << " age " << c.age;
}

class EvaluateAgeNorm : public testing::TestWithParam<AgeNormCase> {};

TEST_P(EvaluateAgeNorm, RatesTheEstimatedPupilSize) {
    const AgeNormCase& c = GetParam();
    // A missing ratio becomes a missing eye, so evaluateAgeNorm gets nullopt for that side.
    const auto toEye = [](std::optional<double> ratio) {
        return ratio ? std::optional(eyeWithRatio(*ratio)) : std::nullopt;
    };
    const AgeNormResult r = evaluateAgeNorm(toEye(c.leftRatio), toEye(c.rightRatio), c.age);
    EXPECT_EQ(r.age, c.age);
    EXPECT_DOUBLE_EQ(r.measuredMm, c.measuredMm);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.interpretation, c.interpretation);
    EXPECT_EQ(r.expectedRange, c.expectedRange);
    EXPECT_EQ(r.ageGroup, ageGroupFor(c.age).label);
}

using P = PupilSizeStatus;
// The measured size is the mean ratio of the eyes that are present, times 12 mm / 100. Ratios of
// 24 and 26 average to 25, giving 3.0 mm; one eye alone uses its own ratio; with no eye the size
// is 0.0, which reads as below. Both bounds count as within: 3.0 for ages 20-39 and 3.2 (80/3 x
// 0.12) for seniors.
INSTANTIATE_TEST_SUITE_P(
    Cases, EvaluateAgeNorm,
    testing::Values(
        // 25 % of a 12 mm iris is 3.0 mm: the lower bound of the young adults counts as within.
        AgeNormCase{25, 25, 30, 3.0, P::normal, "Within research baseline for age 30 (Adult (20-39))",
                    "3.0-4.2mm"},
        AgeNormCase{25, 25, 8, 3.0, P::belowNormal, "Below research baseline for age 8 (Child (6-11))",
                    "3.8-4.8mm"},
        AgeNormCase{24, 26, 30, 3.0, P::normal, "Within research baseline for age 30 (Adult (20-39))",
                    "3.0-4.2mm"},
        AgeNormCase{40, 40, 30, 4.8, P::aboveNormal, "Above research baseline for age 30 (Adult (20-39))",
                    "3.0-4.2mm"},
        // The upper bound of the seniors: 3.2 mm reads as within.
        AgeNormCase{std::nullopt, 80.0 / 3, 70, 3.2, P::normal,
                    "Within research baseline for age 70 (Senior (60+))", "2.3-3.2mm"},
        AgeNormCase{std::nullopt, 25, 0, 3.0, P::aboveNormal, "Above research baseline for age 0 (Infant)",
                    "2.0-2.5mm"},
        AgeNormCase{35, std::nullopt, 15, 4.2, P::normal, "Within research baseline for age 15 (Teen)",
                    "3.5-5.0mm"},
        AgeNormCase{std::nullopt, std::nullopt, 45, 0.0, P::belowNormal,
                    "Below research baseline for age 45 (Adult (40-59))", "2.5-3.5mm"},
        AgeNormCase{std::nullopt, std::nullopt, 0, 0.0, P::belowNormal,
                    "Below research baseline for age 0 (Infant)", "2.0-2.5mm"}));

// Ratios 25 and 26 average to 25.5, giving 3.06 mm. The keys come out in the order shown, the
// status is written in lower case, and the age is left out.
TEST(AgeNormJson, WritesTheStoredFormWithoutTheAge) {
    const AgeNormResult r = evaluateAgeNorm(eyeWithRatio(25), eyeWithRatio(26), 30);
    EXPECT_EQ(
        encodeJson(ageNormJson(r)),
        R"~({"ageGroup":"Adult (20-39)","expectedRange":"3.0-4.2mm","measuredMm":3.06,"status":"normal",)~"
        R"~("interpretation":"Within research baseline for age 30 (Adult (20-39))"})~");
}

} // namespace
} // namespace oravel
