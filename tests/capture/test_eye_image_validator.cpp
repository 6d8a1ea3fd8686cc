/*
 * Tests for EyeImageValidator. Each picture goes through seven checks that are recorded in a fixed
 * order, a pass rate over a threshold makes it valid, and any failure yields a message naming the
 * failed checks. The tests run whole pictures, both drawn and rendered, through validateEyeImage,
 * and also run each check on purpose-built grey patterns and colour statistics. They cover the
 * byte and file entry points for undecodable, truncated and unreadable input, and check that
 * degenerate sizes still produce results. The fixture creates one QCoreApplication per suite, and
 * every test shares one const validator.
 */
#include "capture/eye_image_validator.h"
#include "engine/grayscale.h"
#include "platform/image_codec.h"
#include "tests/capture/drawn_eye.h"
#include "tests/capture/validation_checks.h"
#include "tests/support/ink_jpeg.h"
#include "tools/synth/synth_eye.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cmath>
#include <fstream>
#include <functional>
#include <stdexcept>

using namespace oravel;
using oravel::testing::drawColourEye;
using oravel::testing::DrawnColourEye;
using oravel::testing::uniformImage;

using oravel::testing::keysOf;
using oravel::testing::valuesOf;

namespace {

// The order in which the validator records its checks, so every bool vector below is read by
// position: {true, false, …} means aspectRatio passed and hasCircle failed.
const std::vector<std::string> kKeysInOrder = {
    "aspectRatio",          "hasCircle",         "hasDarkCenter", "hasTexture",
    "hasConcentricCircles", "colorDistribution", "edgeDensity"};

// A square grey picture whose value depends only on the Euclidean distance from the centre
// (width / 2, height / 2), the same centre the checks use.
GrayImage radialGrey(int size, const std::function<int(double)>& valueAt) {
    GrayImage grey;
    grey.width = grey.height = size;
    // The cast comes before the multiply, so the pixel count is computed in size_t rather than
    // int.
    grey.values.resize(static_cast<std::size_t>(size) * size);
    // Integer halving puts the centre on pixel (size/2, size/2), so for even sizes d is measured
    // from a pixel corner, not the true middle. valueAt must return 0 to 255 because the result is
    // narrowed to uint8_t.
    const int c = size / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            grey.values[static_cast<std::size_t>(y) * size + x] =
                static_cast<std::uint8_t>(valueAt(std::sqrt(double((x - c) * (x - c) + (y - c) * (y - c)))));
    return grey;
}

} // namespace

class EyeImageValidatorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The arguments are static because a QCoreApplication keeps referring to argc and argv for
        // as long as it lives, and the instance is created only when none exists yet.
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
    // A const validator shows that every entry point and check used here works on a const object.
    const EyeImageValidator validator{};
};

TEST_F(EyeImageValidatorTest, DrawnEyesPassEveryCheckInOrder) {
    // The sizes are landscape, portrait and a large frame. A confidence of 1.0 means all seven
    // checks passed.
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{640, 480}, {480, 640}, {4000, 3000}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const EyeValidationResult result =
            validator.validateEyeImage(drawColourEye({.width = w, .height = h}));
        EXPECT_TRUE(result.isValid);
        EXPECT_FALSE(result.message.has_value());
        EXPECT_DOUBLE_EQ(result.confidence, 1.0);
        EXPECT_EQ(keysOf(result.checks), kKeysInOrder);
        EXPECT_EQ(valuesOf(result.checks), std::vector<bool>(7, true));
    }
}

TEST_F(EyeImageValidatorTest, RenderedPhotographLikeEyesAreValid) {
    // Lids, vignetting, limbus shading and camera noise: the structure checks still find the eye. (At
    // 4000 x 3000 the renderer's fine texture is too soft for the fixed-step ring test; the drawn eyes
    // above cover that size.)
    struct Case {
        int width, height;
        bool shape;
    };
    // 1280 x 720 has a ratio of 1.78, outside the 0.75 to 1.5 range, so its shape check fails and
    // the picture must still be valid on the other checks. 480 x 640 sits exactly on the 0.75
    // bound.
    for (const Case c :
         {Case{640, 480, true}, Case{480, 640, true}, Case{1280, 720, false}, Case{2000, 1500, true}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const EyeValidationResult result =
            validator.validateEyeImage(renderSynthEye(defaultParams(c.width, c.height, SynthEyeSide::OD)));
        EXPECT_TRUE(result.isValid);
        // find returns an optional<bool>, so comparing it with a bool also asserts that the key is
        // present.
        EXPECT_EQ(result.checks.find("aspectRatio"), c.shape);
        EXPECT_EQ(result.checks.find("hasDarkCenter"), true);
        EXPECT_EQ(result.checks.find("hasTexture"), true);
        EXPECT_EQ(result.checks.find("hasConcentricCircles"), true);
    }
}

TEST_F(EyeImageValidatorTest, FivePassedChecksAreEnoughAndFourAreNot) {
    // An untextured eye loses the circle and edge checks; a 16:9 frame also loses the shape check.
    const DrawnColourEye plain{.width = 640, .height = 480, .texture = false};
    const EyeValidationResult five = validator.validateEyeImage(drawColourEye(plain));
    EXPECT_EQ(valuesOf(five.checks), (std::vector<bool>{true, false, true, true, true, true, false}));
    EXPECT_TRUE(five.isValid);
    // 5/7 ≈ 0.714 is valid and 4/7 ≈ 0.571 below is not, so the threshold lies between the two.
    EXPECT_DOUBLE_EQ(five.confidence, 5.0 / 7.0);
    EXPECT_FALSE(five.message.has_value());

    DrawnColourEye wide = plain;
    wide.width = 1280;
    wide.height = 720;
    const EyeValidationResult four = validator.validateEyeImage(drawColourEye(wide));
    EXPECT_EQ(valuesOf(four.checks), (std::vector<bool>{false, false, true, true, true, true, false}));
    EXPECT_FALSE(four.isValid);
    EXPECT_DOUBLE_EQ(four.confidence, 4.0 / 7.0);
    // Failed checks are named in key order using checkDescription's wording, followed by the
    // passed count out of seven.
    EXPECT_EQ(four.message,
              "Not a valid eye image. Failed: aspect ratio, circular iris boundary, edge pattern "
              "(4/7 checks passed)");
}

TEST_F(EyeImageValidatorTest, UniformGreyPassesOnlyShapeAndColour) {
    // A 400 x 400 frame has ratio 1.0, and flat 128 grey meets the colour rules, which gives
    // exactly the two passes.
    const EyeValidationResult result = validator.validateEyeImage(uniformImage(400, 400, 128, 128, 128));
    EXPECT_EQ(valuesOf(result.checks), (std::vector<bool>{true, false, false, false, false, true, false}));
    EXPECT_FALSE(result.isValid);
    EXPECT_DOUBLE_EQ(result.confidence, 2.0 / 7.0);
    EXPECT_EQ(result.message,
              "Not a valid eye image. Failed: circular iris boundary, dark pupil center, iris "
              "texture patterns, pupil-iris structure, edge pattern (2/7 checks passed)");
}

TEST_F(EyeImageValidatorTest, AspectRatioBoundsAreInclusive) {
    struct Case {
        int width, height;
        bool expected;
    };
    const Case cases[] = {
        {640, 400, false}, // 1.6
        {600, 400, true},  // 1.5
        {400, 533, true},  // 0.7505
        {300, 400, true},  // 0.75
        {400, 534, false}, // 0.7491
        {0, 400, false},   {400, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(validator.checkAspectRatio(c.width, c.height), c.expected) << c.width << "x" << c.height;
}

TEST_F(EyeImageValidatorTest, DarkCenterInnerRadiusIsClampedToFiveAndFifty) {
    // A bright one-pixel band just outside the inner radius must stay out of the inner mean, and one
    // just inside it must count; anything else is 0 inside and 25 outside, so one pixel of difference
    // in the radius flips the result.
    struct Case {
        int width;
        int innerRadius;
    };
    // The radius is 8% of the width clamped to [5, 50]. 100 gives 8. 30 gives 2.4, which is raised
    // to 5. 1000 gives 80, which is lowered to 50.
    for (const Case c : {Case{100, 8}, Case{30, 5}, Case{1000, 50}}) {
        SCOPED_TRACE("width " + std::to_string(c.width));
        const double ri = c.innerRadius;
        const GrayImage bandOutside = radialGrey(c.width, [ri](double d) {
            return d < ri ? 0 : d < ri + 1 ? 255 : 25;
        });
        const GrayImage bandInside = radialGrey(c.width, [ri](double d) {
            return d < ri - 1 ? 0 : d < ri ? 255 : 25;
        });
        // Only pixels strictly inside the radius count, so here the inner mean is 0 against a ring
        // of 25 and the check passes.
        EXPECT_TRUE(validator.checkDarkCenter(bandOutside));
        // The 255 band just inside the radius lifts the inner mean far past the 5 that a ring of
        // 25 allows, so the check fails.
        EXPECT_FALSE(validator.checkDarkCenter(bandInside));
    }
}

TEST_F(EyeImageValidatorTest, DarkCenterNeedsTwentyLevelsAgainstTheRing) {
    // 400 wide: inner radius 32, ring from 48 to 100.
    const auto disc = [](int inner) { return [inner](double d) { return d < 32 ? inner : 120; }; };
    EXPECT_TRUE(validator.checkDarkCenter(radialGrey(400, disc(99))));
    // 120 − 99 = 21 passes and 120 − 100 = 20 fails, so the centre must be more than 20 levels
    // darker.
    EXPECT_FALSE(validator.checkDarkCenter(radialGrey(400, disc(100))));
}

TEST_F(EyeImageValidatorTest, ColourRulesInOrder) {
    struct Case {
        const char* name;
        ColorStatistics stats;
        bool expected;
    };
    // The fields are avgR, avgG, avgB, saturation and centerSaturation. The last three rows
    // bracket the bright-and-flat rule: all channels at 200 pass, 201/197/197 with a spread of
    // four fails, and 205/200/200 with a spread of five passes.
    const Case cases[] = {
        {"grey", {128, 128, 128, 0, 0}, true},
        {"coloured centre", {120, 100, 90, 0.25, 0.31}, false},
        {"strongly coloured", {200, 60, 60, 0.61, 0.1}, false},
        {"spread of five", {205, 200, 200, 0.02, 0.0}, true},
        {"bright and flat", {201, 197, 197, 0.02, 0.0}, false},
        {"flat at 200", {200, 200, 200, 0.0, 0.0}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(validator.checkColorDistribution(c.stats), c.expected) << c.name;
}

TEST_F(EyeImageValidatorTest, ColourStatisticsOfWholeImageAndCentreDisc) {
    // 20 x 20: the centre disc has radius round(0.1 * 20) = 2, so only the 9 pixels with dx² + dy² < 4
    // around (10, 10) are in it; (12, 10) is at distance exactly 2 and stays out.
    RgbImage image = uniformImage(20, 20, 100, 100, 100);
    auto paint = [&image](int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        std::uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(y) * 20 + x) * 3;
        p[0] = r;
        p[1] = g;
        p[2] = b;
    };
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            paint(10 + dx, 10 + dy, 200, 100, 100);
    paint(12, 10, 100, 100, 255);

    const ColorStatistics stats = validator.colorStatistics(image);
    // 9 red pixels among 400 give (1800 + 39100) / 400 = 102.25.
    EXPECT_DOUBLE_EQ(stats.avgR, (9 * 200 + 391 * 100) / 400.0);
    EXPECT_DOUBLE_EQ(stats.avgG, 100.0);
    EXPECT_DOUBLE_EQ(stats.avgB, (399 * 100 + 255) / 400.0);
    // Saturation is (max − min) / max over the channel averages. Green at 100 is the smallest and
    // red at 102.25 the largest.
    EXPECT_DOUBLE_EQ(stats.saturation, (stats.avgR - 100.0) / stats.avgR);
    // Each centre pixel is (200, 100, 100), so (200 − 100) / 200 = 0.5. The blue pixel at (12, 10)
    // would have changed this had it fallen inside the disc.
    EXPECT_DOUBLE_EQ(stats.centerSaturation, 0.5);

    const ColorStatistics red = validator.colorStatistics(uniformImage(50, 50, 255, 0, 0));
    // Pure red has saturation 1.0, which the colour rules reject.
    EXPECT_DOUBLE_EQ(red.saturation, 1.0);
    EXPECT_FALSE(validator.checkColorDistribution(red));

    const ColorStatistics black = validator.colorStatistics(uniformImage(50, 50, 0, 0, 0));
    // An all-black image reports zero saturation; with a maximum of 0, dividing by it would give
    // NaN and the equality check would fail.
    EXPECT_DOUBLE_EQ(black.saturation, 0.0);
    EXPECT_DOUBLE_EQ(black.centerSaturation, 0.0);
}

TEST_F(EyeImageValidatorTest, StructureChecksOnSimplePatterns) {
    // Concentric rings 20 pixels wide give many circular edges and regular peaks in the radial profile.
    const GrayImage rings = radialGrey(400, [](double d) { return static_cast<int>(d / 20) % 2 ? 200 : 60; });
    EXPECT_TRUE(validator.checkCircularBoundary(rings));
    EXPECT_TRUE(validator.checkConcentricCircles(rings));

    // Black inside, white outside: one edge only, and the texture variance is far too high.
    const GrayImage step = radialGrey(400, [](double d) { return d < 100 ? 0 : 255; });
    EXPECT_FALSE(validator.checkCircularBoundary(step));
    EXPECT_FALSE(validator.checkConcentricCircles(step));
    EXPECT_FALSE(validator.checkIrisTexture(step));

    // A checkerboard of 2-pixel squares has an edge at every grid point in both directions: far more
    // than one per hundred pixels.
    GrayImage board;
    // Values are appended row by row, matching the y * width + x layout that radialGrey writes.
    board.width = board.height = 200;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            board.values.push_back((x / 2 + y / 2) % 2 ? 255 : 0);
    EXPECT_FALSE(validator.checkEdgeDensity(board));
}

TEST_F(EyeImageValidatorTest, UndecodableBytesGiveTheDecodeFailure) {
    const std::vector<std::vector<std::uint8_t>> inputs = {
        {}, {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i'}, {0xFF, 0xD8, 0xFF, 0xE0, 0x00}};
    for (const auto& bytes : inputs) {
        const EyeValidationResult result = validator.validateEyeImageBytes(bytes);
        EXPECT_FALSE(result.isValid);
        EXPECT_EQ(result.message, "Could not decode image");
        // A decode failure reports confidence 0 and an empty check list, and does not run any
        // check.
        EXPECT_EQ(result.confidence, 0.0);
        EXPECT_TRUE(result.checks.empty());
    }
}

// A CMYK photo cut short once reached the checks with its missing rows grey, and could pass them.
TEST_F(EyeImageValidatorTest, ACmykJpegCutShortIsNotDecoded) {
    const std::vector<std::uint8_t> whole =
        test_pictures::inkJpeg(drawColourEye({}), test_pictures::InkSpace::cmyk);
    // The uncut CMYK picture must pass, which shows that the failures below come from the
    // truncation and not from the colour space.
    EXPECT_TRUE(validator.validateEyeImageBytes(whole).isValid);
    // kept is the fraction of bytes that cutShort leaves in place.
    for (const double kept : {0.3, 0.01}) {
        const EyeValidationResult result =
            validator.validateEyeImageBytes(test_pictures::cutShort(whole, kept));
        EXPECT_FALSE(result.isValid) << kept;
        EXPECT_EQ(result.message, "Could not decode image") << kept;
        EXPECT_TRUE(result.checks.empty()) << kept;
    }
}

TEST_F(EyeImageValidatorTest, FileIsReadDecodedAndValidated) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("eye.png").toStdString();
    const std::vector<std::uint8_t> png = encodePng(drawColourEye({}));
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before it is validated.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    EXPECT_TRUE(validator.validateEyeImageFile(path).isValid);

    const std::string text = dir.filePath("notes.jpg").toStdString();
    // Naming a text file .jpg does not make it decodable; it takes the same decode-failure result
    // as bad bytes.
    std::ofstream(text) << "not a picture";
    EXPECT_EQ(validator.validateEyeImageFile(text).message, "Could not decode image");
}

TEST_F(EyeImageValidatorTest, UnreadableFileFailsWithItsReadError) {
    QTemporaryDir dir;
    const std::string missing = dir.filePath("missing.jpg").toStdString();
    try {
        validator.validateEyeImageFile(missing);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        // The thrown message names both the path and the operating system's reason.
        EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("No such file"), std::string::npos) << e.what();
    }
    // A directory path also throws instead of returning a decode failure.
    EXPECT_THROW(validator.validateEyeImageFile(dir.path().toStdString()), std::runtime_error);
}

TEST_F(EyeImageValidatorTest, TinyNarrowAndBrokenImagesGiveResults) {
    struct Case {
        int width, height;
    };
    // The sizes include single pixels, sizes below the check radii, and one-pixel or two-pixel
    // strips in both orientations.
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{7, 5}, Case{1, 1000}, Case{1000, 1},
                         Case{2, 600}, Case{600, 2}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        for (const std::uint8_t v : {std::uint8_t{0}, std::uint8_t{255}}) {
            const EyeValidationResult result =
                validator.validateEyeImage(uniformImage(c.width, c.height, v, v, v));
            // All seven checks are recorded even when the picture is too small for them to mean
            // anything.
            EXPECT_EQ(result.checks.size(), 7u);
            EXPECT_FALSE(result.isValid);
        }
        const EyeValidationResult drawn =
            validator.validateEyeImage(drawColourEye({.width = c.width, .height = c.height}));
        // Only the presence of the checks is asserted for drawn eyes here, not their validity.
        EXPECT_EQ(drawn.checks.size(), 7u);
    }

    // Pixel data shorter than the size claims: treated as no picture at all, never read past the end.
    RgbImage shortData = uniformImage(10, 10, 90, 90, 90);
    shortData.width = 100;
    const EyeValidationResult broken = validator.validateEyeImage(shortData);
    EXPECT_FALSE(broken.isValid);
    // The shape fails as it does for a zero-sized picture, while the colour rules still pass on
    // the resulting statistics.
    EXPECT_EQ(broken.checks.find("aspectRatio"), false);
    EXPECT_EQ(broken.checks.find("colorDistribution"), true);
    // An empty RgbImage goes through all checks instead of being rejected early.
    EXPECT_EQ(validator.validateEyeImage(RgbImage{}).checks.size(), 7u);
}

TEST(CheckDescription, NamesEachCheckAndPassesOtherKeysThrough) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"aspectRatio", "aspect ratio"},
        {"hasCircle", "circular iris boundary"},
        {"hasDarkCenter", "dark pupil center"},
        {"hasTexture", "iris texture patterns"},
        {"hasConcentricCircles", "pupil-iris structure"},
        {"colorDistribution", "natural eye colors"},
        {"edgeDensity", "edge pattern"},
        {"somethingElse", "somethingElse"},
        {"", ""},
    };
    for (const auto& [key, description] : cases)
        EXPECT_EQ(EyeImageValidator::checkDescription(key), description);
}

TEST(ValidationChecks, SetReplacesInPlaceAndAppendsNewKeys) {
    ValidationChecks checks{{"a", true}, {"b", false}};
    checks.set("b", true);
    checks.set("c", false);
    // set keeps an existing key in its original position and appends new keys at the end, which is
    // what keeps the check order fixed.
    EXPECT_EQ(keysOf(checks), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(valuesOf(checks), (std::vector<bool>{true, true, false}));
    // An absent key gives nullopt rather than false.
    EXPECT_EQ(checks.find("missing"), std::nullopt);
}
