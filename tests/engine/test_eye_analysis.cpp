/*
 * Checks the eye analyzer end to end and pins its pure helpers. Synthetic eyes with known truth
 * are analysed and compared to that truth. Degenerate and malformed images must still give a
 * well-formed result or the decode error, and file analysis is driven through injected decoders.
 * The helper tests fix the angle sectors, clock zones, quality score and grade, form classes,
 * assessment texts and the too-large message at their boundary values. One shared analyzer serves
 * every test, and the file test relies on two calls with the same image and eye side giving equal
 * results.
 */
#include "engine/engine_error.h"
#include "engine/eye_analysis.h"
#include "engine/numeric.h"
#include "engine/record_json.h"
#include "tools/synth/synth_eye.h"

#include "tests/engine/eye_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

using namespace oravel;

namespace {

namespace fs = std::filesystem;

// Expands a grey matrix to RGB by repeating each value in all three channels, keeping the
// row-major order of the grey values. With the 0.299/0.587/0.114 weights checked for toGrayscale,
// equal channels convert back to the same grey.
RgbImage rgbOf(const GrayImage& g) {
    RgbImage image;
    image.width = g.width;
    image.height = g.height;
    for (std::uint8_t v : g.values)
        image.pixels.insert(image.pixels.end(), {v, v, v});
    return image;
}

// Builds a width x height image with every channel of every pixel set to value; the size_t cast
// makes width * height * 3 a size_t product rather than an int one.
RgbImage filled(int width, int height, std::uint8_t value) {
    return {width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3, value)};
}

// The analyzer is const, so only its const members, analyzeEye and analyzeEyeFile here, can be
// called on it.
const EyeImageAnalyzer kAnalyzer;

// The contract every result must keep whatever the input: all numeric fields finite, the ratio
// within 15..50 percent, ellipseness 75..100, confidence 0..1, a grade from A to D, both
// assessments present and a JSON encoding that is not empty.
void expectWellFormed(const EyeAnalysisResult& r) {
    for (double v :
         {r.pupilDiameterPx, r.irisDiameterPx, r.pupilIrisRatio, r.ellipseness, r.pupilBorderDeformation,
          r.decentralization, r.decentralizationAngle, r.confidence, r.circularityScore})
        EXPECT_TRUE(std::isfinite(v));
    // These bounds hold even for degenerate input; the 1 x 1 case below shows a zero ratio raised
    // to 15.
    EXPECT_GE(r.pupilIrisRatio, 15);
    EXPECT_LE(r.pupilIrisRatio, 50);
    EXPECT_GE(r.ellipseness, 75);
    EXPECT_LE(r.ellipseness, 100);
    EXPECT_GE(r.confidence, 0);
    EXPECT_LE(r.confidence, 1);
    EXPECT_TRUE(r.qualityGrade == "A" || r.qualityGrade == "B" || r.qualityGrade == "C" ||
                r.qualityGrade == "D");
    // Both assessments must exist even when no real pupil was found, so the tests below
    // dereference them without checking.
    EXPECT_TRUE(r.decentrationAssessment.has_value());
    EXPECT_TRUE(r.ellipseAssessment.has_value());
    EXPECT_FALSE(encodeJson(r.toJson()).empty());
}

} // namespace

// The moment axes of a solid pupil are three quarters of its diameter (2 x 1.5 standard deviations,
// where a disc of radius r has r / 2), so the pupil/iris ratio reads 0.75 of the drawn one; iris size,
// decentration and form follow the drawing.
TEST(AnalyzeEye, MeasuresSyntheticEyes) {
    // Each case pairs drawing parameters with the expected clock zone, decentration pattern and
    // pupil form. An empty zone is never compared, because the zone is checked only when the drawn
    // decentration is positive.
    struct Case {
        std::string name;
        SynthEyeParams params;
        std::string zone;
        DecentrationPattern pattern;
        PupilFormType form;
    };
    // The right-eye (OD) 640 x 480 drawing that every case starts from except the wide one.
    const SynthEyeParams base = defaultParams(640, 480, SynthEyeSide::OD);
    std::vector<Case> cases;
    cases.push_back({"centred", base, "", DecentrationPattern::centered, PupilFormType::circle});
    SynthEyeParams up = base;
    // Offsets are fractions of the iris radius, so 0.16 gives a raw decentration of about 16
    // percent. That is above the 5 percent below which decentrationPatternFor reports centred, and
    // 90 degrees is straight up, so the pattern is frontal.
    up.pupilOffset = 0.16 * base.irisRadius;
    up.pupilOffsetAngle = 90;
    cases.push_back({"pupil up", up, "upper-central", DecentrationPattern::frontal, PupilFormType::circle});
    SynthEyeParams nasal = base;
    nasal.pupilOffset = 0.16 * base.irisRadius;
    // In a right eye 45 degrees lies in the 22.5..67.5 sector, upper-nasal.
    nasal.pupilOffsetAngle = 45;
    cases.push_back(
        {"pupil up right", nasal, "upper-nasal", DecentrationPattern::upperNasal, PupilFormType::circle});
    SynthEyeParams leftEye = nasal;
    // The same drawing read as a left eye mirrors nasal and temporal, so 45 degrees becomes
    // upper-temporal.
    leftEye.eyeSide = SynthEyeSide::OS;
    cases.push_back({"left eye up right", leftEye, "upper-temporal", DecentrationPattern::upperTemporal,
                     PupilFormType::circle});
    SynthEyeParams down = base;
    // 20 percent at 185 degrees falls in the 157.5..202.5 temporal sector, and its zone is the
    // middle-temporal hour around 180.
    down.pupilOffset = 0.2 * base.irisRadius;
    down.pupilOffsetAngle = 185;
    cases.push_back(
        {"pupil down left", down, "middle-temporal", DecentrationPattern::temporal, PupilFormType::circle});
    SynthEyeParams big = base;
    // Both axes are set from the base major axis, so the enlarged pupil stays a circle.
    big.pupilMajorAxis = big.pupilMinorAxis = 1.4 * base.pupilMajorAxis;
    cases.push_back({"large pupil", big, "", DecentrationPattern::centered, PupilFormType::circle});
    SynthEyeParams wide = defaultParams(1280, 720, SynthEyeSide::OD);
    wide.pupilOffset = 0.12 * wide.irisRadius;
    // 300 degrees, which is -60, lies in the 292.5..337.5 lower-nasal sector of a right eye.
    wide.pupilOffsetAngle = 300;
    cases.push_back(
        {"1280 x 720", wide, "lower-nasal", DecentrationPattern::lowerNasal, PupilFormType::circle});

    // The loop takes each case by non-const reference because the collarette radius is changed in
    // place before truth and rendering.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A moved or enlarged pupil needs the collarette further out.
        c.params.collaretteRadius = 0.67 * c.params.irisRadius;
        // The truth is taken after the collarette change, so it describes the image that is
        // actually rendered.
        const SynthEyeTruth truth = truthOf(c.params);
        const EyeAnalysisResult r =
            kAnalyzer.analyzeEye(renderSynthEye(c.params), c.params.eyeSide == SynthEyeSide::OD);
        expectWellFormed(r);
        EXPECT_NEAR(r.irisDiameterPx, 2 * truth.irisRadius, 0.01 * 2 * truth.irisRadius);
        EXPECT_NEAR(r.pupilIrisRatio, 0.75 * truth.pupilIrisRatio, 1.0);
        EXPECT_NEAR(r.decentrationAssessment->rawOffsetPercent, truth.decentration, 1.0);
        // The corrected decentralization is half the raw offset, capped at 25, so the 20 percent
        // case expects 10.
        EXPECT_NEAR(r.decentralization, std::min(0.5 * truth.decentration, 25.0), 0.5);
        // A negative angle is moved into 0..360 before it is compared with the drawn angle, so a
        // reading of -60 matches the drawn 300.
        if (truth.decentration > 0) {
            double angle = r.decentralizationAngle;
            if (angle < 0)
                angle += 360;
            EXPECT_NEAR(angle, truth.decentrationAngle, 3);
            EXPECT_EQ(r.decentralizationZone, c.zone);
        }
        EXPECT_EQ(r.decentrationAssessment->pattern, c.pattern);
        EXPECT_EQ(r.pupilFormType, c.form);
        // A clean drawing must also score as a near-perfect circle with high confidence and a
        // grade of A or B.
        EXPECT_GT(r.circularityScore, 95);
        EXPECT_GT(r.confidence, 0.7);
        EXPECT_TRUE(r.qualityGrade == "A" || r.qualityGrade == "B");
    }
}

TEST(AnalyzeEye, ExactlyCentredPupilPointsAtThreeOClock) {
    // A noise-free symmetric drawing on the search grid: the centroid is the iris centre itself, the
    // offset 0 and its angle atan2(-0, 0), which is 3 o'clock.
    const oravel::testing::DrawnGreyEye eye;
    const RgbImage image = rgbOf(oravel::testing::drawGreyEye(eye));
    // Both sides get the same zero angle. That angle maps to middle-nasal for the right eye and
    // middle-temporal for the left, the 0 degree case of ClockZoneName.
    for (bool right : {true, false}) {
        const EyeAnalysisResult r = kAnalyzer.analyzeEye(image, right);
        EXPECT_EQ(r.decentrationAssessment->rawOffsetPercent, 0);
        EXPECT_EQ(r.decentralization, 0);
        EXPECT_EQ(r.decentralizationAngle, 0);
        EXPECT_EQ(r.decentralizationZone, right ? "middle-nasal" : "middle-temporal");
        // A zero offset is below the 5 percent threshold, so the pattern is centred, with its
        // fixed texts and no pathology flag.
        EXPECT_EQ(r.decentrationAssessment->pattern, DecentrationPattern::centered);
        EXPECT_EQ(r.decentrationAssessment->patternName, "Centered (Normal)");
        EXPECT_EQ(r.decentrationAssessment->clinicalNote, "Within normal limits.");
        EXPECT_EQ(r.decentrationAssessment->organAssociation,
                  "Normal pupil positioning within physiological limits.");
        EXPECT_FALSE(r.decentrationAssessment->isPathological);
    }
}

TEST(AnalyzeEye, UniformImageKeepsTheStartCircle) {
    // No contrast: the iris stays at the centre with radius round(0.35 w), confidence 0; every threshold
    // takes the whole searched disc (0.55 iris radii, axes 1.5 x 0.55 r), a ratio of 41.25 %.
    const EyeAnalysisResult r = kAnalyzer.analyzeEye(filled(640, 480, 128), true);
    // round(0.35 * 640) = 224, so the diameter is exactly 448.
    EXPECT_EQ(r.irisDiameterPx, 448);
    // With r = 224 the axes are 1.5 x 0.55 x 224 = 184.8, and 184.8 / 448 = 41.25 percent.
    EXPECT_NEAR(r.pupilIrisRatio, 41.25, 0.05);
    EXPECT_EQ(r.decentralization, 0);
    EXPECT_EQ(r.qualityGrade, "D");
    // With nothing found in the image, no flattenings and no ANW values are reported.
    EXPECT_TRUE(r.flattenings.empty());
    EXPECT_FALSE(r.anwAssessment.has_value());
    EXPECT_FALSE(r.anwRatio.has_value());
}

TEST(AnalyzeEye, OddAndTinyImagesGiveAResult) {
    struct Case {
        std::string name;
        RgbImage image;
    };
    const std::vector<Case> cases = {
        {"1 x 1", filled(1, 1, 40)},
        {"2 x 2", filled(2, 2, 0)},
        {"20 x 15", rgbOf(oravel::testing::randomGrey(20, 15, 3))},
        {"4000 x 3", rgbOf(oravel::testing::randomGrey(4000, 3, 5))},
        {"3 x 700", rgbOf(oravel::testing::randomGrey(3, 700, 6))},
        {"black", filled(320, 240, 0)},
        {"white", filled(320, 240, 255)},
        {"noise", rgbOf(oravel::testing::randomGrey(320, 240, 8))},
    };
    // Both eye sides run on each case, so both mirrorings meet the degenerate input.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectWellFormed(kAnalyzer.analyzeEye(c.image, true));
        expectWellFormed(kAnalyzer.analyzeEye(c.image, false));
    }
    // A 1 x 1 image: iris radius round(0.35) = 0, so the ratio falls back to 0 before its clamp and the
    // fallback pupil has no axes.
    const EyeAnalysisResult dot = kAnalyzer.analyzeEye(filled(1, 1, 40), true);
    EXPECT_EQ(dot.irisDiameterPx, 0);
    EXPECT_EQ(dot.pupilIrisRatio, 15);
    // A pupil without axes counts as fully round: ellipseness 100.
    EXPECT_EQ(dot.ellipseness, 100);
    EXPECT_EQ(dot.decentrationAssessment->rawOffsetPercent, 0);
}

TEST(AnalyzeEye, ImageWithoutPixelsIsADecodeError) {
    // Ten bytes where a 10 x 10 image needs 300.
    RgbImage shortBuffer{10, 10, std::vector<std::uint8_t>(10)};
    // Three ways to have no usable pixels: a default image, a zero width, and a buffer shorter
    // than the header's size.
    for (const RgbImage& image : {RgbImage{}, RgbImage{0, 5, {}}, shortBuffer}) {
        try {
            kAnalyzer.analyzeEye(image, true);
            ADD_FAILURE() << "no exception";
        } catch (const ImageDecodeError& e) {
            // what() gives the bare message, while text() prefixes it with "Exception: ".
            EXPECT_STREQ(e.what(), "Could not decode image");
            EXPECT_EQ(e.text(), "Exception: Could not decode image");
        }
    }
}

// Gives each test a scratch directory named after the process id, so separate processes running
// the suite do not share files. TearDown removes the directory with everything in it before the
// next SetUp creates it again.
class AnalyzeEyeFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("oravel_eye_analysis_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Writes the bytes verbatim in binary mode and returns the full path. The temporary stream is
    // flushed and closed at the end of its statement, before the path is built.
    std::string write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return (dir_ / name).string();
    }
    fs::path dir_;
};

// The decoder must receive exactly the file's bytes, and the file result must equal analysing the
// decoded image directly.
TEST_F(AnalyzeEyeFile, DecodesTheFileBytes) {
    const std::string path = write("eye.raw", "abc");
    std::vector<std::uint8_t> seen;
    const RgbImage image = rgbOf(oravel::testing::drawGreyEye({}));
    // Captures by reference to record the bytes it is given, and returns a copy of the same drawn
    // eye.
    const ImageDecoder decoder = [&](std::span<const std::uint8_t> bytes) -> std::optional<RgbImage> {
        seen.assign(bytes.begin(), bytes.end());
        return image;
    };
    const EyeAnalysisResult r = kAnalyzer.analyzeEyeFile(path, false, decoder);
    EXPECT_EQ(seen, (std::vector<std::uint8_t>{'a', 'b', 'c'}));
    EXPECT_EQ(r, kAnalyzer.analyzeEye(image, false));
}

// Each pair must raise the decode error: a decoder that yields nothing, an empty file, a decoder
// that returns an image without pixels, and an ImageDecoder with no target.
TEST_F(AnalyzeEyeFile, UndecodableBytesAreTheDecodeError) {
    const ImageDecoder nothing = [](std::span<const std::uint8_t>) -> std::optional<RgbImage> {
        return std::nullopt;
    };
    const ImageDecoder emptyImage = [](std::span<const std::uint8_t>) -> std::optional<RgbImage> {
        return RgbImage{};
    };
    // A four-byte file; its content does not matter here because every decoder ignores its input.
    const std::string truncated = write("truncated.jpg", std::string("\xFF\xD8\xFF\xE0", 4));
    const std::string empty = write("empty.jpg", "");
    for (const auto& [path, decoder] : {std::pair{truncated, nothing},
                                        {empty, nothing},
                                        {truncated, emptyImage},
                                        {truncated, ImageDecoder{}}}) {
        EXPECT_THROW(kAnalyzer.analyzeEyeFile(path, true, decoder), ImageDecodeError);
    }
}

// A read failure must surface as std::system_error carrying the OS error code and the path, and
// the decoder must never be reached. A missing file gives no_such_file_or_directory, and reading
// the directory itself must also fail.
TEST_F(AnalyzeEyeFile, ReadErrorsKeepTheirReason) {
    const ImageDecoder never = [](std::span<const std::uint8_t>) -> std::optional<RgbImage> {
        ADD_FAILURE() << "decoder called";
        return std::nullopt;
    };
    const std::string missing = (dir_ / "missing.jpg").string();
    try {
        kAnalyzer.analyzeEyeFile(missing, true, never);
        ADD_FAILURE() << "no exception";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
        EXPECT_NE(std::string(e.what()).find(missing), std::string::npos);
    }
    EXPECT_THROW(kAnalyzer.analyzeEyeFile(dir_.string(), true, never), std::system_error);
}

// Eight 45-degree sectors around 0, 45, ..., 315, each including its lower edge: 22.4 is still
// nasal and 22.5 upper-nasal for the right eye. The left eye swaps nasal and temporal, while
// frontal (up) and basal (down) are shared. Negative angles wrap, so -22.5 is the nasal lower
// edge, -22.6 is lower-nasal and -180 matches 180.
TEST(DecentrationPatternFor, SectorsPerEye) {
    using P = DecentrationPattern;
    struct Case {
        double angle;
        P right;
        P left;
    };
    const std::vector<Case> cases = {
        {0, P::nasal, P::temporal},
        {22.4, P::nasal, P::temporal},
        {22.5, P::upperNasal, P::upperTemporal},
        {67.5, P::frontal, P::frontal},
        {112.4, P::frontal, P::frontal},
        {112.5, P::upperTemporal, P::upperNasal},
        {157.5, P::temporal, P::nasal},
        {180, P::temporal, P::nasal},
        {-180, P::temporal, P::nasal},
        {202.5, P::lowerTemporal, P::lowerNasal},
        {-112.5, P::basal, P::basal},
        {-90, P::basal, P::basal},
        {292.5, P::lowerNasal, P::lowerTemporal},
        {-22.6, P::lowerNasal, P::lowerTemporal},
        {337.5, P::nasal, P::temporal},
        {-22.5, P::nasal, P::temporal},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decentrationPatternFor(true, 5, c.angle), c.right) << c.angle;
        EXPECT_EQ(decentrationPatternFor(false, 5, c.angle), c.left) << c.angle;
    }
    // 5 is the smallest magnitude that gets a direction; 4.999 at 90 degrees is still centred.
    EXPECT_EQ(decentrationPatternFor(true, 4.999, 90), P::centered);
}

// Zone edges are inclusive on their counter-clockwise side: 15 is still middle-nasal and -15
// already lower-nasal, and 105 is upper-central while 105.1 is upper-temporal. -0.0 must read like
// 0, and 180 and -180 name the same zone. The left eye mirrors nasal and temporal, while the
// central and basal zones are shared.
TEST(ClockZoneName, HoursPerEye) {
    struct Case {
        double angle;
        const char* right;
        const char* left;
    };
    const std::vector<Case> cases = {
        {90, "upper-central", "upper-central"},    {105, "upper-central", "upper-central"},
        {75, "upper-nasal", "upper-temporal"},     {30, "upper-nasal", "upper-temporal"},
        {15, "middle-nasal", "middle-temporal"},   {0, "middle-nasal", "middle-temporal"},
        {-0.0, "middle-nasal", "middle-temporal"}, {-15, "lower-nasal", "lower-temporal"},
        {-75, "lower-basal", "lower-basal"},       {-105, "lower-temporal", "lower-nasal"},
        {-150, "lower-temporal", "lower-nasal"},   {180, "middle-temporal", "middle-nasal"},
        {-180, "middle-temporal", "middle-nasal"}, {135, "upper-temporal", "upper-nasal"},
        {105.1, "upper-temporal", "upper-nasal"},  {165, "upper-temporal", "upper-nasal"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clockZoneName(true, c.angle), c.right) << c.angle;
        EXPECT_EQ(clockZoneName(false, c.angle), c.left) << c.angle;
    }
}

// An iris of radius 80 with confidence 0 and its fallback pupil, at ellipseness 90 and ratio
// 23.75, score about 0.2017, grade D. With iris confidence 1, ellipseness 100 and ratio 30 the
// score is exactly 1.0. With confidence 0 it is 0 at ellipseness 84.9 and ratio 19.9, and also at
// ellipseness 80 and ratio 40. Ratio 35 at ellipseness 80 adds 0.1.
TEST(QualityScore, FallbackPupilOnAnUnsureIris) {
    const IrisCircle iris{100, 100, 80, 0};
    const PupilEllipse fallback = fallbackPupilEllipse(iris);
    const double score = qualityScore(iris, fallback, 90, 23.75);
    EXPECT_NEAR(score, 0.2017, 0.00005);
    EXPECT_EQ(qualityGrade(score, 90), "D");
    EXPECT_EQ(qualityScore({0, 0, 1, 1}, {0, 0, 1, 1, 0, 1, {}}, 100, 30), 1.0);
    EXPECT_EQ(qualityScore({0, 0, 1, 0}, {0, 0, 1, 1, 0, 0, {}}, 84.9, 19.9), 0.0);
    EXPECT_NEAR(qualityScore({0, 0, 1, 0}, {0, 0, 1, 1, 0, 0, {}}, 80, 40), 0.0, 1e-12);
    EXPECT_NEAR(qualityScore({0, 0, 1, 0}, {0, 0, 1, 1, 0, 0, {}}, 80, 35), 0.1, 1e-12);
}

// A score of 0.8 earns A only when ellipseness is above 90; at exactly 90 it is B. At ellipseness
// 99, 0.75 stays B, 0.6 is C and 0.45 is D, and 0.46 is C even at ellipseness 80.
TEST(QualityGrade, Thresholds) {
    EXPECT_EQ(qualityGrade(0.8, 90), "B");
    EXPECT_EQ(qualityGrade(0.8, 90.1), "A");
    EXPECT_EQ(qualityGrade(0.75, 99), "B");
    EXPECT_EQ(qualityGrade(0.6, 99), "C");
    EXPECT_EQ(qualityGrade(0.45, 99), "D");
    EXPECT_EQ(qualityGrade(0.46, 80), "C");
}

TEST(PupilFormTypeFor, EllipsenessThenOrientation) {
    using F = PupilFormType;
    struct Case {
        double ellipseness, orientation;
        F form;
    };
    const std::vector<Case> cases = {
        {95, 45, F::circle},
        {94.9, 45, F::oval},
        {90, 0, F::oval},
        {89.9, 90, F::ovalVertical},
        {85, 67.5, F::ovalVertical},
        {85, 112.4, F::ovalVertical},
        {85, -90, F::ovalVertical},
        {85, 112.5, F::ovalDiagonal},
        {85, 22.4, F::ovalHorizontal},
        {85, 157.5, F::ovalHorizontal},
        {85, -10, F::ovalHorizontal},
        {85, 22.5, F::ovalDiagonal},
        {85, -45, F::ovalDiagonal},
        {85, 180, F::ovalHorizontal},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pupilFormTypeFor(c.ellipseness, c.orientation), c.form)
            << c.ellipseness << " " << c.orientation;
}

// Pins exact texts: upwards shares the frontal text, downwards on the left reads as the basal
// pattern, temporal is the same for both eyes, and the nasal text names the eye.
TEST(AssessmentTexts, NamesAndTexts) {
    EXPECT_EQ(decentrationPatternName(DecentrationPattern::upwardsOutwards),
              "Decentration - Upwards-Outwards");
    EXPECT_EQ(decentrationPatternName(DecentrationPattern::lowerNasal), "Lower-nasal decentralization");
    EXPECT_EQ(decentrationPatternText(DecentrationPattern::upwards, true),
              decentrationPatternText(DecentrationPattern::frontal, true));
    EXPECT_EQ(
        decentrationPatternText(DecentrationPattern::downwards, false),
        "Basal pattern (Left). Historical observations linked this to cerebral inflammatory zone patterns.");
    EXPECT_EQ(decentrationPatternText(DecentrationPattern::temporal, true),
              decentrationPatternText(DecentrationPattern::temporal, false));
    EXPECT_EQ(
        decentrationPatternText(DecentrationPattern::nasal, false),
        "Nasal pattern (Left). Research literature linked this zone to cardiac autonomic function patterns.");
    EXPECT_EQ(pupilFormName(PupilFormType::circle), "Circle (Normal)");
    EXPECT_EQ(pupilFormName(PupilFormType::frontalDivergingEllipse), "Frontal Diverging Ellipse");
    EXPECT_EQ(pupilFormText(PupilFormType::ovalDiagonal),
              "Diagonal oval pattern. Research literature associated this with urogenital zone reflexes in "
              "autonomic "
              "studies.");
}

TEST(AnalyzeEye, PathologicalDecentrationNoteAndFlags) {
    // 20 % raw offset: corrected 10, a note with two decimals; the form is still a circle.
    SynthEyeParams p = defaultParams(640, 480, SynthEyeSide::OD);
    p.pupilOffset = 0.2 * p.irisRadius;
    p.pupilOffsetAngle = 90;
    p.collaretteRadius = 0.67 * p.irisRadius;
    const EyeAnalysisResult r = kAnalyzer.analyzeEye(renderSynthEye(p), true);
    // The reference stays valid because r outlives it, and the assessment is present, as
    // expectWellFormed requires.
    const DecentrationAssessment& d = *r.decentrationAssessment;
    EXPECT_TRUE(d.isPathological);
    // The note embeds the corrected offset with two decimals, so the expectation formats the same
    // value instead of a literal.
    EXPECT_EQ(d.clinicalNote,
              "Frontal decentralization. Offset: " + formatWithDecimals(d.correctedOffsetPercent, 2) + "%");
    // For this pathological pattern the description repeats the organ association text.
    EXPECT_EQ(d.description, d.organAssociation);
    EXPECT_EQ(d.organAssociation, "Frontal pattern (Right). Research associated this zone with cognitive and "
                                  "cerebral function patterns.");
    EXPECT_TRUE(r.isDeformationSignificant); // corrected above 5
    // A pure offset leaves the form alone, so the ellipse assessment stays normal.
    EXPECT_EQ(r.ellipseAssessment->formTypeName, "Circle (Normal)");
    EXPECT_EQ(r.ellipseAssessment->description,
              "Normal circular pupil form. No pattern variations detected.");
    EXPECT_FALSE(r.ellipseAssessment->isPathological);
}

// The figure must keep enough decimals to read as more than the 100 megapixel limit. 100,010,000
// pixels shows 100.01 rather than a rounded 100.0, and one pixel over shows 100.000001, while a
// round 120 million keeps one decimal.
TEST(ImageTooLargeError, TheFigureReadsAsMoreThanTheLimit) {
    const struct {
        std::int64_t width, height;
        std::string figure;
    } cases[] = {
        {12000, 10000, "(120.0 megapixels)"},   {10000, 10001, "(100.01 megapixels)"},
        {20000, 5001, "(100.02 megapixels)"},   {1, 100000001, "(100.000001 megapixels)"},
        {100001, 1000, "(100.001 megapixels)"},
    };
    for (const auto& c : cases) {
        const std::string message = ImageTooLargeError(c.width, c.height, 100'000'000).what();
        EXPECT_NE(message.find(c.figure), std::string::npos) << message;
        // The message ends with the limit in whole megapixels.
        EXPECT_TRUE(message.ends_with("at most 100 megapixels can be analysed")) << message;
    }
}
