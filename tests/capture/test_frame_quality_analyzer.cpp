/*
 * Checks the frame quality analyzer on synthetic luma planes: the issue names and messages, the
 * order and limits of classifyFrame's rules, the sampled brightness and contrast, the Laplacian
 * sharpness, the pupil and iris estimate, and analyzeFrame end to end. Planes are built pixel by
 * pixel from a function of (x, y), or drawn as a test eye and converted to grayscale. They are
 * then wrapped in a CameraFrame whose width and height may deliberately disagree with the plane's
 * length. Most tests use a fresh analyzer; the last ones rely on it keeping a frame count and the
 * last measurements between calls.
 */
#include "capture/frame_quality_analyzer.h"
#include "engine/grayscale.h"
#include "tests/capture/drawn_eye.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <vector>

using namespace oravel;

namespace oravel {
// Lets gtest print a QualityIssue in failure messages by its toString text; it sits in namespace
// oravel so argument-dependent lookup finds it.
void PrintTo(QualityIssue issue, std::ostream* out) {
    *out << toString(issue);
}
} // namespace oravel

namespace {

using Plane = std::vector<std::uint8_t>;

// Hands the plane over as a span, the frame's only plane. Width and height are taken as given, so
// a caller can pass a plane shorter than width * height, as the broken-plane cases do.
CameraFrame frameOf(int width, int height, const Plane& luma) {
    return {width, height, {std::span<const std::uint8_t>(luma)}};
}

Plane planeOf(int width, int height, const std::function<int(int x, int y)>& valueAt) {
    // Row-major with index y * width + x, computed in std::size_t so large frames do not overflow
    // int; valueAt should return 0..255, since the cast to uint8_t keeps only the low byte.
    Plane plane(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            plane[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(valueAt(x, y));
    return plane;
}

// A background that passes the light, contrast and sharpness rules: 2-pixel squares of 90 and 170.
int checker(int x, int y) {
    // Example: (0, 0) gives 90, (2, 0) and (0, 3) give 170, and (3, 3) gives 90 again.
    return (x / 2 + y / 2) % 2 ? 170 : 90;
}

double distance(int x, int y, int cx, int cy) {
    // The squared offsets are summed in int before the conversion to double.
    return std::sqrt(double((x - cx) * (x - cx) + (y - cy) * (y - cy)));
}

Plane drawnEyeLuma(int width, int height) {
    // Draws the colour test eye at this size and keeps only the grayscale values; analyzeFrame
    // judges this plane ready, as the drawn-eye test checks.
    return toGrayscale(oravel::testing::drawColourEye({.width = width, .height = height})).values;
}

} // namespace

// The names and messages sit in a table indexed by the issue's value: a row out of place or a name or
// message given twice would show one issue's text for another.
TEST(QualityIssue, EachIssueHasItsOwnNameAndMessageAndIsReadBackFromItsName) {
    // Sets of distinct texts: if two issues shared a name or a message, a set would end below the
    // nine checked after the loop.
    std::set<std::string_view> names, messages;
    // Walks every integer from none to processing, so the enum's values are taken as contiguous,
    // nine in all.
    for (int value = int(QualityIssue::none); value <= int(QualityIssue::processing); ++value) {
        const auto issue = static_cast<QualityIssue>(value);
        const std::string_view name = qualityIssueName(issue);
        SCOPED_TRACE(std::string(name));
        // Each name parses back to its own issue, and toString is that name prefixed with the
        // type's name and a dot.
        EXPECT_EQ(parseQualityIssue(name), issue);
        EXPECT_EQ(toString(issue), "QualityIssue." + std::string(name));
        EXPECT_FALSE(qualityIssueMessage(issue).empty());
        names.insert(name);
        messages.insert(qualityIssueMessage(issue));
    }
    EXPECT_EQ(names.size(), 9u);
    EXPECT_EQ(messages.size(), 9u);
    EXPECT_EQ(qualityIssueName(QualityIssue::tooDark), "tooDark");
    EXPECT_EQ(qualityIssueMessage(QualityIssue::tooDark), "Need more light");
    // Only the bare name is read back.
    for (const char* other : {"QualityIssue.none", "None", "", "tooDark "})
        EXPECT_EQ(parseQualityIssue(other), std::nullopt) << other;
}

// The cases pin the rule order (dark, bright, contrast, blur, pupil, position) and each limit.
// Brightness passes from 30 to 230 inclusive, contrast from 30, sharpness from 100, pupil score
// from 0.3, and each centre coordinate from 0.25 to 0.75. A case breaking several rules expects
// the earliest in that order.
TEST(ClassifyFrame, FirstRuleThatHoldsWins) {
    // NaN fails every comparison, so measurements of NaN trip no rule and come out as none, as the
    // last case records.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        FramePoint center;
        double brightness, contrast, score, sharpness;
        QualityIssue expected;
    };
    const Case cases[] = {
        {"good", {0.5, 0.5}, 128, 50, 0.8, 500, QualityIssue::none},
        {"dark beats everything", {0, 0}, 29.9, 0, 0, 0, QualityIssue::tooDark},
        {"bright beats everything", {0, 0}, 230.1, 0, 0, 0, QualityIssue::tooBright},
        {"contrast beats blur", {0, 0}, 128, 29.9, 0, 0, QualityIssue::noContrast},
        {"blur beats pupil", {0, 0}, 128, 50, 0, 99.9, QualityIssue::tooBlurry},
        {"pupil beats position", {0, 0}, 128, 50, 0.29, 500, QualityIssue::noPupil},
        {"off to the right", {0.76, 0.5}, 128, 50, 0.8, 500, QualityIssue::notCentered},
        {"off to the top", {0.5, 0.24}, 128, 50, 0.8, 500, QualityIssue::notCentered},
        {"all limits included", {0.75, 0.25}, 30, 30, 0.3, 100, QualityIssue::none},
        {"upper light limit included", {0.25, 0.75}, 230, 30, 0.3, 100, QualityIssue::none},
        {"not a number breaks no rule", {nan, nan}, nan, nan, nan, nan, QualityIssue::none},
    };
    // classifyFrame is called on a const analyzer, so one instance serves all cases.
    const FrameQualityAnalyzer analyzer;
    for (const Case& c : cases)
        EXPECT_EQ(analyzer.classifyFrame(c.center, c.brightness, c.contrast, c.score, c.sharpness),
                  c.expected)
            << c.what;
}

// The cases derive the sampling stride: below 8192 bytes every byte is read, from 8192 every
// second, from 12288 every third, so about 4096 bytes are read each time. Example: 8192
// alternating bytes are read only at even positions, all 100, so brightness is 100 and contrast 0.
// An empty plane gives brightness 128 and contrast 0.
TEST(MeasureBrightnessAndContrast, SampleAboutFourThousandBytes) {
    struct Case {
        const char* what;
        Plane plane;
        double brightness, contrast;
    };
    // Byte i is hit when i is a multiple of every and other otherwise; with every = 2 the values
    // alternate hit, other.
    auto alternating = [](std::size_t n, int every, int hit, int other) {
        Plane p(n);
        for (std::size_t i = 0; i < n; ++i)
            p[i] = static_cast<std::uint8_t>(i % every == 0 ? hit : other);
        return p;
    };
    const Case cases[] = {
        {"empty", {}, 128.0, 0.0},
        {"every byte below 8192", alternating(8000, 2, 100, 200), 150.0, 50.0},
        {"every second byte from 8192", alternating(8192, 2, 100, 200), 100.0, 0.0},
        {"every third byte from 12288", alternating(12290, 3, 10, 250), 10.0, 0.0},
        {"one byte", {7}, 7.0, 0.0},
    };
    for (const Case& c : cases) {
        // Contrast is measured about the brightness just computed, so each case checks the pair in
        // that order.
        const double b = FrameQualityAnalyzer::measureBrightness(c.plane);
        EXPECT_DOUBLE_EQ(b, c.brightness) << c.what;
        EXPECT_DOUBLE_EQ(FrameQualityAnalyzer::measureContrast(c.plane, b), c.contrast) << c.what;
    }
}

// Sharpness is zero whenever the plane cannot hold width * height bytes or the frame is too small
// to sample; the cases below cover each.
TEST(MeasureSharpness, MeanSquaredLaplacianOfTheCentralHalf) {
    // Every sampled pixel (odd row, odd column) of a one-pixel checkerboard is 0 with four 255
    // neighbours: L = 1020 everywhere.
    const Plane board = planeOf(64, 64, [](int x, int y) { return (x + y) % 2 ? 255 : 0; });
    // 1020 = 4 * 255 - 0, so each sample squares to 1,040,400, and so does their mean.
    EXPECT_DOUBLE_EQ(FrameQualityAnalyzer::measureSharpness(board, 64, 64), 1020.0 * 1020.0);

    // A flat plane has a Laplacian of 0 everywhere.
    EXPECT_DOUBLE_EQ(FrameQualityAnalyzer::measureSharpness(Plane(64 * 64, 77), 64, 64), 0.0);
    // A plane cut short, or rows stored without their full width.
    EXPECT_DOUBLE_EQ(FrameQualityAnalyzer::measureSharpness(Plane(board.begin(), board.end() - 1), 64, 64),
                     0.0);
    // With width 65 the plane needs 65 * 64 = 4160 bytes but has 4096.
    EXPECT_DOUBLE_EQ(FrameQualityAnalyzer::measureSharpness(board, 65, 64), 0.0);
    // Too small for any sample.
    EXPECT_DOUBLE_EQ(FrameQualityAnalyzer::measureSharpness(Plane(16, 0), 4, 4), 0.0);
    // An empty 0 x 0 frame also gives 0.
    EXPECT_DOUBLE_EQ(FrameQualityAnalyzer::measureSharpness({}, 0, 0), 0.0);
}

// The score's terms, as the expected formula shows: darkness (128 - darkest) / 128 weighted 0.4, a
// centring term worth up to 0.4, and a size term worth up to 0.2. Here the darkest pixel, 10, sits
// exactly at the frame centre, so the centring term is full.
TEST(EstimatePupil, DarkestAtTheCentreGrowsToTheIris) {
    // Pupil darkest in its middle (10 + distance) up to 20 px, iris 90 up to 60 px, sclera 200.
    const int w = 320, h = 240;
    const Plane plane = planeOf(w, h, [](int x, int y) {
        const double d = distance(x, y, 160, 120);
        return d < 20 ? 10 + static_cast<int>(d) : d < 60 ? 90 : 200;
    });
    const PupilEstimate estimate = FrameQualityAnalyzer::estimatePupil(plane, w, h);
    // The darkest sample, value 10 at (160, 120), becomes the centre: 160 / 320 and 120 / 240.
    EXPECT_EQ(estimate.center, (FramePoint{0.5, 0.5}));
    // Growth stops at r = 21, the first odd radius in the iris; 5 < 21 < s = 80.
    EXPECT_EQ(estimate.pupilDiameterPx, 42.0);
    EXPECT_DOUBLE_EQ(estimate.score, (128 - 10) / 128.0 * 0.4 + 0.4 + 0.2);
    // The ring steps brighter at 60: first R (from 42, step 3) with its inner sample inside and its
    // outer sample outside is 57.
    EXPECT_EQ(estimate.irisDiameterPx, 114.0);
    EXPECT_EQ(FrameQualityAnalyzer::estimateIrisRadius(plane, w, h, 160, 120, 21), 57);
}

// With a flat disc of 30 every sample inside ties, and the expected centre is the first of them
// met in scan order.
TEST(EstimatePupil, UniformDiscTiesGoToTheFirstSampleInScanOrder) {
    const int w = 320, h = 240;
    const Plane plane = planeOf(w, h, [](int x, int y) { return distance(x, y, 160, 120) < 20 ? 30 : 200; });
    // The grid runs from (80, 40) in steps of 4. Row 100 touches the disc only at distance 20 (outside);
    // in row 104 the first column inside is 152.
    const PupilEstimate estimate = FrameQualityAnalyzer::estimatePupil(plane, w, h);
    // Row 104 is 16 above the centre, so a column is inside when dx² < 400 - 256 = 144: column 148
    // is 12 away and out, column 152 is 8 away and in.
    EXPECT_EQ(estimate.center, (FramePoint{152.0 / 320, 104.0 / 240}));
    EXPECT_TRUE(estimate.pupilDiameterPx.has_value());
}

TEST(EstimatePupil, WhiteFrameKeepsTheCentreAndNoPupil) {
    const Plane white(200 * 100, 255);
    // Without any dark pixel the centre stays at the frame's middle and no pupil diameter is
    // reported.
    const PupilEstimate estimate = FrameQualityAnalyzer::estimatePupil(white, 200, 100);
    EXPECT_EQ(estimate.center, (FramePoint{0.5, 0.5}));
    EXPECT_FALSE(estimate.pupilDiameterPx.has_value());
    // No pupil: sizeScore 0.5; the iris search starts at min / 12 = 8 and finds no step: 3 * 8.
    EXPECT_DOUBLE_EQ(estimate.score, (128 - 255) / 128.0 * 0.4 + 0.4 + 0.1);
    // Iris radius 3 * 8 = 24, so the diameter is 48.
    EXPECT_EQ(estimate.irisDiameterPx, 48.0);
}

// The checker background passes light, contrast and sharpness, so the pupil's position is the
// first rule broken.
TEST(AnalyzeFrame, OffCentrePupilAsksToMoveTheEye) {
    // Square frame, search square from 50 to 249; a spot darkest at (54, 150) on a sharp background.
    const int size = 300;
    const Plane plane = planeOf(size, size, [](int x, int y) {
        const double d = distance(x, y, 54, 150);
        return d < 8 ? static_cast<int>(d) : checker(x, y);
    });
    FrameQualityAnalyzer analyzer;
    const FrameQualityResult result = analyzer.analyzeFrame(frameOf(size, size, plane));
    ASSERT_TRUE(result.pupilCenter.has_value());
    // 54 / 300 = 0.18 is below the 0.25 limit, hence notCentered; y = 150 / 300 = 0.5 is within
    // its limits.
    EXPECT_DOUBLE_EQ(result.pupilCenter->x, 54.0 / 300);
    EXPECT_DOUBLE_EQ(result.pupilCenter->y, 0.5);
    // The darkness term is full since the spot's centre is 0. The centring term falls with the 96
    // px between x = 54 and x = 150 over half the frame, 150: (1 - 0.64) * 0.4 = 0.144, so the
    // total is 0.744.
    EXPECT_DOUBLE_EQ(result.pupilScore, 0.4 + (1 - 96.0 / 150) * 0.4 + 0.2);
    EXPECT_EQ(result.issue, QualityIssue::notCentered);
    EXPECT_EQ(result.message, "Move eye to center");
    EXPECT_FALSE(result.isReady);
}

TEST(AnalyzeFrame, DrawnEyeIsReadyAndKeepsItsMeasurements) {
    const Plane luma = drawnEyeLuma(640, 480);
    FrameQualityAnalyzer analyzer;
    const FrameQualityResult result = analyzer.analyzeFrame(frameOf(640, 480, luma));
    EXPECT_TRUE(result.isReady);
    EXPECT_EQ(result.issue, QualityIssue::none);
    EXPECT_EQ(result.message, "Ready! Hold steady...");
    // A judged frame counts once and copies each measurement into the analyzer's last* fields,
    // equal to the result's.
    EXPECT_EQ(analyzer.frameCount, 1);
    EXPECT_EQ(analyzer.lastSharpness, result.sharpness);
    EXPECT_EQ(analyzer.lastBrightness, result.brightness);
    EXPECT_EQ(analyzer.lastContrast, result.contrast);
    EXPECT_EQ(analyzer.lastPupilScore, result.pupilScore);
    EXPECT_EQ(analyzer.lastPupilCenter, result.pupilCenter);
    EXPECT_TRUE(analyzer.lastPupilDiameterPx.has_value());
    EXPECT_TRUE(analyzer.lastIrisDiameterPx.has_value());
}

// The plane's length need not match width * height; each case expects the first rule that its
// measurements break.
TEST(AnalyzeFrame, LightingAndBrokenPlanes) {
    const int w = 640, h = 480;
    const Plane eye = drawnEyeLuma(w, h);
    struct Case {
        const char* what;
        int width, height;
        Plane plane;
        QualityIssue expected;
    };
    // Empty plane: brightness 128 and contrast 0, so noContrast. An eye cut short keeps light and
    // contrast but has sharpness 0, so tooBlurry. 1000 bytes of 90 have no contrast. One row or
    // column has the checker's contrast but no sharpness sample.
    const Case cases[] = {
        {"empty plane", w, h, {}, QualityIssue::noContrast},
        {"black", w, h, Plane(w * h, 0), QualityIssue::tooDark},
        {"white", w, h, Plane(w * h, 255), QualityIssue::tooBright},
        {"cut to half its length", w, h, Plane(eye.begin(), eye.begin() + eye.size() / 2),
         QualityIssue::tooBlurry},
        {"one byte short", w, h, Plane(eye.begin(), eye.end() - 1), QualityIssue::tooBlurry},
        {"a few bytes of a huge frame", 100'000, 100'000, Plane(1000, 90), QualityIssue::noContrast},
        {"one row", w, 1, planeOf(w, 1, checker), QualityIssue::tooBlurry},
        {"one column", 1, h, planeOf(1, h, checker), QualityIssue::tooBlurry},
        {"one pixel", 1, 1, Plane{128}, QualityIssue::noContrast},
    };
    for (const Case& c : cases) {
        FrameQualityAnalyzer analyzer;
        const FrameQualityResult result = analyzer.analyzeFrame(frameOf(c.width, c.height, c.plane));
        EXPECT_EQ(result.issue, c.expected) << c.what;
        EXPECT_FALSE(result.isReady) << c.what;
        // The product is taken in std::size_t since 100'000 * 100'000 = 10^10 overflows int.
        if (c.plane.size() < static_cast<std::size_t>(c.width) * c.height) {
            EXPECT_EQ(result.sharpness, 0.0) << c.what;
        }
    }

    FrameQualityAnalyzer analyzer;
    // An empty plane is still judged, with brightness 128 and contrast 0, unlike a frame without
    // any plane in the next test.
    const FrameQualityResult empty = analyzer.analyzeFrame(frameOf(w, h, {}));
    EXPECT_EQ(empty.brightness, 128.0);
    EXPECT_EQ(empty.contrast, 0.0);
    EXPECT_EQ(empty.sharpness, 0.0);
}

// A frame with no planes, or with a width or height of zero or less, is not judged: it gives
// processing and repeats the last judged frame's numbers, or zeros before any.
TEST(AnalyzeFrame, UnjudgeableFrameGivesProcessingWithTheLastNumbers) {
    const Plane luma = drawnEyeLuma(640, 480);
    FrameQualityAnalyzer analyzer;

    // No planes at all, unlike frameOf(w, h, {}), which carries one empty plane and is judged
    // noContrast.
    const FrameQualityResult first = analyzer.analyzeFrame({640, 480, {}});
    EXPECT_EQ(first.issue, QualityIssue::processing);
    EXPECT_EQ(first.message, "Processing...");
    EXPECT_EQ(first.brightness, 0.0);
    EXPECT_FALSE(first.pupilCenter.has_value());

    const FrameQualityResult good = analyzer.analyzeFrame(frameOf(640, 480, luma));
    for (const CameraFrame& bad :
         {CameraFrame{640, 480, {}}, frameOf(0, 480, luma), frameOf(640, -1, luma), frameOf(0, 0, {})}) {
        const FrameQualityResult result = analyzer.analyzeFrame(bad);
        EXPECT_FALSE(result.isReady);
        EXPECT_EQ(result.issue, QualityIssue::processing);
        EXPECT_EQ(result.sharpness, good.sharpness);
        EXPECT_EQ(result.brightness, good.brightness);
        EXPECT_EQ(result.contrast, good.contrast);
        EXPECT_EQ(result.pupilScore, good.pupilScore);
        EXPECT_EQ(result.pupilCenter, good.pupilCenter);
    }
    // Every call counts, judged or not: 1 + 1 + 4 = 6.
    EXPECT_EQ(analyzer.frameCount, 6);
}
