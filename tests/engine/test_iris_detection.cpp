/*
 * Proves the fast iris search equal to a plain one-circle-at-a-time version of it, recomputing
 * each ring score, radius refinement and grid step. The comparison is exact over drawn eyes,
 * noise, flat images and degenerate sizes. Further tests cover what the comparison alone cannot
 * show: the start circle kept on flat or empty input, a drawn iris found within 3 pixels, the
 * refinement falling back to the searched radius, and a size that does not match the matrix being
 * rejected.
 */
#include "engine/grayscale.h"
#include "engine/iris_detection.h"

#include "tests/engine/eye_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

using namespace oravel;
using oravel::testing::drawGreyEye;
using oravel::testing::DrawnGreyEye;
using oravel::testing::randomGrey;
using oravel::testing::uniformGrey;

namespace {

// A direct transcription of the search, one circle at a time, with every position rounded from the
// trigonometric formula. The fast search must agree with it exactly.
namespace reference {

// Halves go away from zero, as std::round does: 2.5 gives 3 and -2.5 gives -3.
int roundHalfAway(double v) {
    return static_cast<int>(std::round(v));
}

// Reads the pixel at distance t along angleDeg, with 0 degrees pointing right and 90 pointing up;
// the minus on the row is needed because rows grow downwards. Positions outside the image clamp to
// the nearest edge pixel, so off-image centres and negative t still read valid pixels.
int sample(const GrayImage& g, int cx, int cy, double t, int angleDeg) {
    const double a = angleDeg * std::numbers::pi / 180;
    const int col = std::clamp(roundHalfAway(cx + t * std::cos(a)), 0, g.width - 1);
    const int row = std::clamp(roundHalfAway(cy - t * std::sin(a)), 0, g.height - 1);
    return g.at(col, row);
}

// Over 36 rays 10 degrees apart, takes the rise from 8 pixels inside the radius to 8 outside and
// counts only rises above 10. The sum is then divided by 36, including the rays that did not
// count, so a ring brighter outside than inside scores high and a flat image scores 0.
double score(const GrayImage& g, int cx, int cy, int r) {
    int sum = 0;
    for (int a = 0; a <= 350; a += 10) {
        const int d = sample(g, cx, cy, r + 8, a) - sample(g, cx, cy, r - 8, a);
        if (d > 10)
            sum += d;
    }
    return sum / 36.0;
}

// On 24 rays 15 degrees apart, finds the j within r +- 20 with the largest rise from j to j + 3;
// the strict comparison keeps the first j on ties. A ray whose best rise is not above 10 is
// dropped. With fewer than 12 rays left the searched radius is kept; otherwise the upper median is
// returned, found[6] of 12.
double refine(const GrayImage& g, int cx, int cy, int r) {
    std::vector<double> found;
    for (int a = 0; a <= 345; a += 15) {
        int bestD = 0, bestJ = 0;
        for (int j = r - 20; j <= r + 20; ++j) {
            const int d = sample(g, cx, cy, j + 3, a) - sample(g, cx, cy, j, a);
            if (d > bestD) {
                bestD = d;
                bestJ = j;
            }
        }
        if (bestD > 10)
            found.push_back(bestJ);
    }
    if (found.size() < 12)
        return r;
    std::sort(found.begin(), found.end());
    return found[found.size() / 2];
}

// A coarse grid of radii from round(0.25 w) to round(0.5 w) and centres over the middle half, all
// in steps of 10, is followed by a fine pass in steps of 2 within 10 pixels of the best, with
// radii clamped to the coarse range. Radii scale with the width alone. Only a strictly higher
// score replaces the best, so the first circle in scan order wins ties and a flat image keeps the
// start circle.
IrisCircle detect(const GrayImage& g) {
    const int w = g.width, h = g.height;
    const int minR = roundHalfAway(0.25 * w), maxR = roundHalfAway(0.5 * w);
    int bx = w / 2, by = h / 2, br = roundHalfAway(0.35 * w);
    double best = 0;
    const auto consider = [&](int x, int y, int r) {
        const double s = score(g, x, y, r);
        if (s > best) {
            best = s;
            bx = x;
            by = y;
            br = r;
        }
    };
    for (int r = minR; r <= maxR; r += 10)
        for (int y = h / 4; y < (3 * h) / 4; y += 10)
            for (int x = w / 4; x < (3 * w) / 4; x += 10)
                consider(x, y, r);
    for (int r = std::clamp(br - 10, minR, maxR); r <= std::clamp(br + 10, minR, maxR); r += 2)
        for (int y = by - 10; y <= by + 10; y += 2)
            for (int x = bx - 10; x <= bx + 10; x += 2)
                consider(x, y, r);
    const double refined = refine(g, bx, by, br);
    // A refined radius of 0 or less falls back to the searched one; confidence is the best score
    // over 40, capped at 1.
    return {double(bx), double(by), refined > 0 ? refined : double(br), std::min(best / 40, 1.0)};
}

} // namespace reference

struct SearchCase {
    std::string name;
    GrayImage grey;
};

// Inputs that stress the fast search: noise and off-centre irises, odd sizes whose rounding lands
// next to halves, irises reaching past the image edges so samples clamp, and flat or tie-heavy
// noise where scan order decides. Images of one pixel, one row, one column and long strips are
// included too.
std::vector<SearchCase> searchCases() {
    std::vector<SearchCase> cases;
    cases.push_back({"centred eye", drawGreyEye({})});
    DrawnGreyEye noisy;
    noisy.noise = 25;
    noisy.irisX = 151;
    noisy.irisY = 113;
    noisy.irisR = 87;
    cases.push_back({"noisy eye off centre", drawGreyEye(noisy)});
    // An odd smallest radius puts r - 8 and r + 8 on odd lengths, where t cos 60 and t sin 30 sit next
    // to a half and the rounded column must come from the full formula.
    DrawnGreyEye odd;
    odd.width = 284;
    odd.height = 203;
    odd.irisX = 140.5;
    odd.irisY = 97.5;
    odd.irisR = 83;
    odd.pupilX = 141;
    odd.pupilY = 99;
    cases.push_back({"odd sizes", drawGreyEye(odd)});
    DrawnGreyEye edge;
    edge.width = 300;
    edge.height = 200;
    edge.irisX = 40;
    edge.irisY = 20;
    edge.irisR = 110;
    edge.pupilX = 40;
    edge.pupilY = 20;
    cases.push_back({"iris beyond the top left corner", drawGreyEye(edge)});
    DrawnGreyEye big;
    big.width = 410;
    big.height = 390;
    big.irisX = 300;
    big.irisY = 260;
    big.irisR = 150;
    big.pupilX = 300;
    big.pupilY = 260;
    big.noise = 10;
    cases.push_back({"large iris against the right edge", drawGreyEye(big)});
    cases.push_back({"random noise", randomGrey(257, 191, 7)});
    cases.push_back({"black and white noise (many ties)", randomGrey(200, 160, 11, 2)});
    cases.push_back({"four levels", randomGrey(333, 97, 3, 4)});
    cases.push_back({"uniform", uniformGrey(160, 120, 128)});
    cases.push_back({"one pixel", uniformGrey(1, 1, 50)});
    cases.push_back({"two by two noise", randomGrey(2, 2, 5)});
    cases.push_back({"twenty by fifteen noise", randomGrey(20, 15, 9)});
    cases.push_back({"one row", randomGrey(64, 1, 4)});
    cases.push_back({"one column", randomGrey(1, 64, 4)});
    cases.push_back({"wide strip", randomGrey(1500, 3, 12)});
    cases.push_back({"tall strip", randomGrey(3, 900, 13)});
    return cases;
}

} // namespace

// The comparison uses exact equality rather than a tolerance, so one rounding or tie-order
// difference in the fast search changes a centre or radius and fails the test.
TEST(DetectIris, MatchesTheDirectSearchExactly) {
    for (const SearchCase& c : searchCases()) {
        SCOPED_TRACE(c.name);
        const IrisCircle expected = reference::detect(c.grey);
        const IrisCircle got = detectIris(c.grey, c.grey.width, c.grey.height);
        EXPECT_EQ(got.centerX, expected.centerX);
        EXPECT_EQ(got.centerY, expected.centerY);
        EXPECT_EQ(got.radius, expected.radius);
        EXPECT_EQ(got.confidence, expected.confidence);
    }
}

// Centres outside the image, such as -5 and 130, check the clamping. With radii 0 and 5, r - 8 is
// negative, so the inner sample lands on the far side of the centre.
TEST(DetectIris, RingScoreAndRefinementMatchTheDirectFormulas) {
    const GrayImage noise = randomGrey(120, 90, 21, 3);
    for (int cy : {-5, 0, 17, 45, 89, 100})
        for (int cx : {-3, 0, 31, 60, 119, 130})
            for (int r : {0, 5, 30, 61}) {
                EXPECT_EQ(ringContrastScore(noise, cx, cy, r, 120, 90), reference::score(noise, cx, cy, r));
                EXPECT_EQ(refineIrisRadius(noise, cx, cy, r, 120, 90), reference::refine(noise, cx, cy, r));
            }
}

// A flat image scores 0 everywhere, so nothing beats the initial best and the start circle w / 2,
// h / 2, round(0.35 w) remains with confidence 0. 641 x 481 checks integer halving of odd sizes.
TEST(DetectIris, UniformImageStaysAtTheStartCircle) {
    for (auto [w, h] : {std::pair{640, 480}, {641, 481}, {20, 15}, {1, 1}}) {
        const IrisCircle iris = detectIris(uniformGrey(w, h, 90), w, h);
        EXPECT_EQ(iris.centerX, w / 2);
        EXPECT_EQ(iris.centerY, h / 2);
        EXPECT_EQ(iris.radius, std::round(0.35 * w));
        EXPECT_EQ(iris.confidence, 0.0);
    }
}

// With width and height 0 the start circle is all zeros, and the empty matrix has no pixel that a
// clamped position could land on.
TEST(DetectIris, EmptyMatrixGivesTheStartCircleWithoutReading) {
    const IrisCircle iris = detectIris(GrayImage{}, 0, 0);
    EXPECT_EQ(iris.centerX, 0);
    EXPECT_EQ(iris.centerY, 0);
    EXPECT_EQ(iris.radius, 0);
    EXPECT_EQ(iris.confidence, 0);
}

TEST(DetectIris, FindsADrawnIris) {
    DrawnGreyEye eye;
    eye.width = 640;
    eye.height = 480;
    eye.irisX = 330;
    eye.irisY = 236;
    eye.irisR = 200;
    eye.pupilX = 330;
    eye.pupilY = 236;
    eye.pupilRx = eye.pupilRy = 60;
    eye.noise = 8;
    const IrisCircle iris = detectIris(drawGreyEye(eye), eye.width, eye.height);
    EXPECT_NEAR(iris.centerX, eye.irisX, 3);
    EXPECT_NEAR(iris.centerY, eye.irisY, 3);
    EXPECT_NEAR(iris.radius, eye.irisR, 3);
    EXPECT_EQ(iris.confidence, 1.0); // a step of 110 grey levels is far above 40
}

TEST(RefineIrisRadius, FewerThanTwelveRaysKeepTheSearchedRadius) {
    // Only the right half has an edge: 11 of the 24 rays (285..75 degrees through 0) see it.
    GrayImage g = uniformGrey(200, 200, 60);
    // Sets every pixel in columns 151 and up to 200, a bright block on the right side only.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (x > 150 && std::abs(y - 100) < 200)
                g.values[static_cast<std::size_t>(y) * 200 + x] = 200;
    EXPECT_EQ(refineIrisRadius(g, 100, 100, 47, 200, 200), 47.0);
}

TEST(DetectIris, ARefinementThatPassesTheCentreKeepsTheSearchedRadius) {
    // A 50 x 78 picture of flat blocks: the refinement's reach (r - 20) passes the centre and its
    // median step lies behind it, at -4 pixels.
    std::ifstream in(std::string(ORAVEL_SOURCE_DIR) + "/tests/fixtures/narrow_blocks_50x78.ppm",
                     std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    // Skips the single whitespace byte after the maximum value, where the binary P6 pixel data
    // begins.
    in.get();
    ASSERT_EQ(magic, "P6");
    RgbImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
    // good() turns false if the file holds fewer than width x height x 3 pixel bytes.
    ASSERT_TRUE(in.good());
    const GrayImage grey = toGrayscale(image);

    const IrisCircle iris = detectIris(grey, width, height);
    // The radius is positive because the -4 median is not positive, so the searched radius is used
    // instead.
    EXPECT_GT(iris.radius, 0.0);
    EXPECT_EQ(iris.radius, std::round(iris.radius)); // the searched radius, a whole number
}

TEST(DetectIris, RejectsASizeThatIsNotTheMatrixOwn) {
    // Width and height are passed separately and must match the matrix; 11 for a 10-wide matrix is
    // an invalid_argument.
    EXPECT_THROW(detectIris(uniformGrey(10, 10, 0), 11, 10), std::invalid_argument);
}
