/*
 * Checks pupil detection against reference versions written out in full here. referenceFit lists
 * the dark pixels of a disc around the iris centre and takes their mean and covariance. It turns
 * the covariance eigenvalues into ellipse axes, then applies the offset, size and roundness checks
 * before tracing the border and scoring it. referenceDetect sorts the disc values, thresholds at
 * five quantiles, keeps the successful fits and chooses among them. The engine must match both
 * references exactly. Further cases measure a drawn pupil and check the fallback ellipse,
 * candidate selection, border tracing and the quality weights.
 */
#include "engine/pupil_detection.h"

#include "tests/engine/eye_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace oravel;
using oravel::testing::drawGreyEye;
using oravel::testing::DrawnGreyEye;
using oravel::testing::randomGrey;
using oravel::testing::uniformGrey;

namespace {

// The fit exactly as described: every pixel of the image tested against the disc, the dark ones listed
// in row order, then the sums over that list.
std::optional<PupilCandidate> referenceFit(const GrayImage& g, const IrisCircle& iris, int threshold,
                                           double maxDistance, double q) {
    std::vector<DarkPixel> dark;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            const double dx = x - iris.centerX, dy = y - iris.centerY;
            if (std::sqrt(dx * dx + dy * dy) <= maxDistance && g.at(x, y) <= threshold)
                dark.push_back({double(x), double(y)});
        }
    // Fewer than 50 dark pixels give no candidate.
    if (dark.size() < 50)
        return std::nullopt;
    double sx = 0, sy = 0;
    for (const DarkPixel& p : dark) {
        sx += p.x;
        sy += p.y;
    }
    const double n = static_cast<double>(dark.size());
    const double mx = sx / n, my = sy / n;
    const double offset =
        std::sqrt((mx - iris.centerX) * (mx - iris.centerX) + (my - iris.centerY) * (my - iris.centerY));
    // A dark mass whose mean lies more than 0.3 iris radii from the iris centre is rejected.
    if (offset > 0.3 * iris.radius)
        return std::nullopt;
    double sxx = 0, syy = 0, sxy = 0;
    for (const DarkPixel& p : dark) {
        sxx += (p.x - mx) * (p.x - mx);
        syy += (p.y - my) * (p.y - my);
        sxy += (p.x - mx) * (p.y - my);
    }
    // Dividing by n turns the sums into the covariance terms of the dark pixels.
    sxx /= n;
    syy /= n;
    sxy /= n;
    const double trace = sxx + syy;
    // disc is the squared half gap between the two eigenvalues of the 2 x 2 covariance. Clamping
    // it at 0 keeps the square root real when rounding makes it slightly negative.
    double disc = trace * trace / 4 - (sxx * syy - sxy * sxy);
    if (disc <= 0)
        disc = 0;
    const double l1 = trace / 2 + std::sqrt(disc), l2 = trace / 2 - std::sqrt(disc);
    // Each axis is 2 x 1.5 x the square root of an eigenvalue. fabs keeps the square root defined
    // if the smaller eigenvalue rounds below 0.
    const double major = 2 * 1.5 * std::sqrt(std::fabs(std::max(l1, l2)));
    const double minor = 2 * 1.5 * std::sqrt(std::fabs(std::min(l1, l2)));
    // The major axis orientation, in radians, is half the atan2 of the covariance terms.
    const double angle = 0.5 * std::atan2(2 * sxy, sxx - syy);
    // ratio is the mean semi-axis over the iris radius. It must lie in 0.15..0.45, and the minor
    // axis must be at least 0.8 of the major.
    const double ratio = (major + minor) / 4 / iris.radius;
    const double axisRatio = minor / major;
    if (ratio < 0.15 || ratio > 0.45 || axisRatio < 0.8)
        return std::nullopt;
    // The border rays start from the dark mean. The quality then combines the border, the ratio,
    // the roundness and the offset relative to the iris radius.
    auto border = tracePupilBorder(g, threshold, g.width, g.height, mx, my, iris.radius);
    const double quality = pupilFitQuality(border, ratio, axisRatio, offset / iris.radius);
    // The quality is stored both in the ellipse and on the candidate, next to the quantile q that
    // produced the threshold.
    return PupilCandidate{{mx, my, major, minor, angle, quality, border}, q, quality, ratio};
}

IrisCircle irisOf(const DrawnGreyEye& e) {
    return {e.irisX, e.irisY, e.irisR, 0.9};
}

// An oval pupil off the iris centre with noise 30, used for the exact comparisons.
DrawnGreyEye noisyEye() {
    DrawnGreyEye e;
    e.noise = 30;
    e.pupilX = 163.5;
    e.pupilY = 117;
    e.pupilRx = 29;
    e.pupilRy = 25;
    return e;
}

// Every field is compared with EXPECT_EQ, border points included, so the engine has to reproduce
// the reference exactly rather than approximately.
void expectSameEllipse(const PupilEllipse& a, const PupilEllipse& b) {
    EXPECT_EQ(a.centerX, b.centerX);
    EXPECT_EQ(a.centerY, b.centerY);
    EXPECT_EQ(a.majorAxis, b.majorAxis);
    EXPECT_EQ(a.minorAxis, b.minorAxis);
    EXPECT_EQ(a.angle, b.angle);
    EXPECT_EQ(a.fitQuality, b.fitQuality);
    ASSERT_EQ(a.borderPoints.size(), b.borderPoints.size());
    for (std::size_t i = 0; i < a.borderPoints.size(); ++i) {
        EXPECT_EQ(a.borderPoints[i].angleDeg, b.borderPoints[i].angleDeg);
        EXPECT_EQ(a.borderPoints[i].radius, b.borderPoints[i].radius);
    }
}

// Only the fields set here differ between the selection cases.
PupilCandidate candidate(double quality, double quantile, double ratio) {
    PupilCandidate c;
    c.fitQuality = quality;
    c.ellipse.fitQuality = quality;
    c.thresholdQuantile = quantile;
    c.radiusRatio = ratio;
    c.ellipse.majorAxis = quantile; // marks which one came back
    return c;
}

// Iris (80, 60) radius 50, so the searched disc has radius 27.5: a dark round blob of about a fifth of the
// disc, and a dim horizontal band that brings the dark share past 40 %.
GrayImage oneCandidateImage() {
    GrayImage g = uniformGrey(160, 120, 200);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            std::uint8_t& v = g.values[static_cast<std::size_t>(y) * 160 + x];
            // The image has a blob of radius 12.6 at grey 5 and a 15-row band at grey 60 across
            // the whole width. Everything else is 200.
            if (std::hypot(x - 80.0, y - 60.0) <= 12.6)
                v = 5;
            else if (std::abs(y - 60) <= 7)
                v = 60;
        }
    return g;
}

} // namespace

TEST(FitPupilAtThreshold, MatchesTheDirectPixelSums) {
    const DrawnGreyEye e = noisyEye();
    const GrayImage g = drawGreyEye(e);
    const IrisCircle off{e.irisX + 0.5, e.irisY - 0.25, e.irisR, 0.9}; // a centre between pixels
    for (const IrisCircle& iris : {irisOf(e), off})
        for (int threshold : {0, 20, 35, 50, 80, 255}) {
            SCOPED_TRACE(threshold);
            const double maxDistance = 0.55 * iris.radius;
            const auto expected = referenceFit(g, iris, threshold, maxDistance, 0.3);
            const auto got = fitPupilAtThreshold(g, iris, g.width, g.height, threshold, maxDistance, 0.3);
            // Both must first agree on whether a candidate exists. Only then are their ellipses
            // compared.
            ASSERT_EQ(got.has_value(), expected.has_value());
            if (!got)
                continue;
            expectSameEllipse(got->ellipse, expected->ellipse);
            EXPECT_EQ(got->radiusRatio, expected->radiusRatio);
            EXPECT_EQ(got->fitQuality, expected->fitQuality);
        }
}

TEST(FitPupilAtThreshold, DiscClippedByTheImageEdge) {
    // Iris centre near the corner: most of the disc lies outside the image.
    const GrayImage g = randomGrey(90, 70, 3, 3);
    // The iris is at (4, 66) with radius 100 on a 90 x 70 image, so only a corner of the radius-55
    // disc lies inside the image.
    const IrisCircle iris{4, 66, 100, 0.5};
    for (int threshold : {0, 127, 255}) {
        const auto expected = referenceFit(g, iris, threshold, 55, 0.2);
        const auto got = fitPupilAtThreshold(g, iris, 90, 70, threshold, 55, 0.2);
        ASSERT_EQ(got.has_value(), expected.has_value());
        if (got)
            expectSameEllipse(got->ellipse, expected->ellipse);
    }
}

// The whole detection composed from the direct fit: thresholds from the sorted disc values, then the
// choice among candidates.
PupilEllipse referenceDetect(const GrayImage& g, const IrisCircle& iris) {
    // The same disc radius is passed on to referenceFit as maxDistance.
    const double maxDistance = 0.55 * iris.radius;
    std::vector<int> values;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            const double dx = x - iris.centerX, dy = y - iris.centerY;
            if (std::sqrt(dx * dx + dy * dy) <= maxDistance)
                values.push_back(g.at(x, y));
        }
    // No pixel in the disc means there are no thresholds, so the fallback is returned.
    if (values.empty())
        return fallbackPupilEllipse(iris);
    std::sort(values.begin(), values.end());
    std::vector<PupilCandidate> candidates;
    for (double q : {0.2, 0.25, 0.3, 0.35, 0.4}) {
        // The quantile index is rounded half away from zero and clamped to the last value. For
        // example, 100 values with q = 0.25 pick index 25.
        const long index = std::clamp<long>(std::lround(static_cast<double>(values.size()) * q), 0,
                                            static_cast<long>(values.size()) - 1);
        if (auto c = referenceFit(g, iris, values[static_cast<std::size_t>(index)], maxDistance, q))
            candidates.push_back(*c);
    }
    // Fewer than two successful fits give the fallback ellipse.
    if (candidates.size() < 2)
        return fallbackPupilEllipse(iris);
    // stable_sort keeps the quantile order among candidates of equal quality.
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const PupilCandidate& a, const PupilCandidate& b) { return a.fitQuality > b.fitQuality; });
    int similar = 0;
    for (const PupilCandidate& c : candidates)
        similar += std::fabs(c.radiusRatio - candidates[0].radiusRatio) < 0.03;
    // When at least two candidates agree, selection decides. Otherwise the best candidate is kept
    // at 70 % of its quality.
    if (similar >= 2)
        return selectPupilCandidate(candidates).ellipse;
    PupilEllipse e = candidates[0].ellipse;
    e.fitQuality *= 0.7;
    return e;
}

// Three drawn eyes are tried, each with its exact iris and with a shifted iris 10 % larger, plus
// pure noise. Every one must match referenceDetect field for field.
TEST(DetectPupil, MatchesTheDirectComposition) {
    std::vector<std::pair<std::string, DrawnGreyEye>> eyes;
    eyes.push_back({"noisy oval", noisyEye()});
    DrawnGreyEye wide = noisyEye();
    wide.pupilRx = wide.pupilRy = 36;
    wide.noise = 12;
    eyes.push_back({"large pupil", wide});
    DrawnGreyEye flat;
    flat.noise = 0;
    eyes.push_back({"noise-free", flat});
    for (const auto& [name, eye] : eyes) {
        SCOPED_TRACE(name);
        const GrayImage g = drawGreyEye(eye);
        for (const IrisCircle& iris :
             {irisOf(eye), IrisCircle{eye.irisX - 3, eye.irisY + 2, eye.irisR * 1.1, 0.5}})
            expectSameEllipse(detectPupil(g, iris, g.width, g.height), referenceDetect(g, iris));
    }
    const GrayImage noise = randomGrey(120, 100, 17);
    expectSameEllipse(detectPupil(noise, {60, 50, 40, 0}, 120, 100), referenceDetect(noise, {60, 50, 40, 0}));
}

TEST(DetectPupil, MeasuresADrawnPupil) {
    // A pupil filling more than 40 % of the searched disc, so every quantile thresholds inside it. The
    // moment axes of a solid disc of radius r are 2 x 1.5 x r / 2 = 1.5 r, three quarters of the diameter;
    // the border rays find the edge itself.
    struct Case {
        std::string name;
        DrawnGreyEye eye;
    };
    std::vector<Case> cases;
    DrawnGreyEye round;
    round.pupilRx = round.pupilRy = 36;
    round.noise = 10;
    cases.push_back({"round pupil", round});
    DrawnGreyEye shifted = round;
    shifted.pupilX = 166;
    shifted.pupilY = 115;
    cases.push_back({"pupil off centre", shifted});
    DrawnGreyEye large;
    large.width = 640;
    large.height = 480;
    large.irisX = 321;
    large.irisY = 238;
    large.irisR = 190;
    large.pupilX = 318;
    large.pupilY = 243;
    large.pupilRx = large.pupilRy = 80;
    large.noise = 6;
    cases.push_back({"large image", large});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GrayImage g = drawGreyEye(c.eye);
        const PupilEllipse p = detectPupil(g, irisOf(c.eye), g.width, g.height);
        // The mean axis must be within 1 % of 1.5 times the drawn radius, and the axis ratio near
        // 1.
        EXPECT_NEAR((p.majorAxis + p.minorAxis) / 2, 1.5 * c.eye.pupilRx, 0.01 * c.eye.pupilRx);
        EXPECT_NEAR(p.minorAxis / p.majorAxis, 1.0, 0.03);
        EXPECT_NEAR(p.centerX, c.eye.pupilX, 1.0);
        EXPECT_NEAR(p.centerY, c.eye.pupilY, 1.0);
        EXPECT_GT(p.fitQuality, 0.8);
        // There must be one border point per 5-degree ray, each within 2.5 of the drawn radius.
        ASSERT_EQ(p.borderPoints.size(), 72u);
        for (const BorderPoint& b : p.borderPoints)
            EXPECT_NEAR(b.radius, c.eye.pupilRx, 2.5);
    }
}

TEST(DetectPupil, FallsBackWithoutTwoCandidates) {
    const IrisCircle iris{80, 60, 50, 0.4};
    const PupilEllipse fallback = fallbackPupilEllipse(iris);
    // The fallback has axes of 0.5 and 0.45 iris radii, angle 0, quality 0.2 and no border points.
    EXPECT_EQ(fallback.majorAxis, 25);
    EXPECT_EQ(fallback.minorAxis, 0.45 * 50);
    EXPECT_EQ(fallback.fitQuality, 0.2);
    EXPECT_EQ(fallback.angle, 0);
    EXPECT_TRUE(fallback.borderPoints.empty());

    struct Case {
        std::string name;
        GrayImage grey;
        IrisCircle iris;
    };
    // Each case ends with fewer than two candidates: no pixels, a disc off the image, a
    // zero-radius disc, or a single pixel.
    std::vector<Case> cases = {
        {"empty image", GrayImage{}, iris},
        {"disc outside the image", uniformGrey(160, 120, 0), {-500, -500, 50, 0}},
        {"iris of radius zero", uniformGrey(20, 15, 0), {10, 7, 0, 0}},
        {"one pixel", uniformGrey(1, 1, 0), {0, 0, 0, 0}},
    };
    // The band makes four of the five quantiles fail, which leaves one candidate and so the
    // fallback.
    cases.push_back({"one candidate", oneCandidateImage(), iris});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PupilEllipse p = detectPupil(c.grey, c.iris, c.grey.width, c.grey.height);
        expectSameEllipse(p, fallbackPupilEllipse(c.iris));
    }
}

TEST(DetectPupil, UniformImageFillsTheSearchedDisc) {
    // Every pixel is at the threshold, so each quantile's candidate is the disc of 0.55 iris radii itself
    // (moment axes 1.5 x 0.55 r), and no ray ever turns bright.
    const IrisCircle iris{80, 60, 50, 0};
    for (std::uint8_t level : {0, 100, 255}) {
        const PupilEllipse p = detectPupil(uniformGrey(160, 120, level), iris, 160, 120);
        EXPECT_NEAR(p.majorAxis, 1.5 * 27.5, 0.1);
        EXPECT_NEAR(p.minorAxis, 1.5 * 27.5, 0.1);
        // With every disc pixel dark, the dark mean is exactly the iris centre.
        EXPECT_EQ(p.centerX, 80);
        EXPECT_EQ(p.centerY, 60);
        EXPECT_TRUE(p.borderPoints.empty());
    }
}

TEST(DetectPupil, OneCandidateReallyIsAlone) {
    // Guards the fixture: quantile 0.2 thresholds at the blob, 0.25 to 0.4 at the band, which is too
    // elongated to be a pupil.
    const GrayImage g = oneCandidateImage();
    const IrisCircle iris{80, 60, 50, 0.4};
    std::vector<int> values;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            if (std::hypot(x - 80.0, y - 60.0) <= 27.5)
                values.push_back(g.at(x, y));
    std::sort(values.begin(), values.end());
    // Quantile 0.2 lands on the blob level 5, and quantiles 0.25 and 0.4 land on the band level
    // 60.
    EXPECT_EQ(values[static_cast<std::size_t>(std::lround(values.size() * 0.2))], 5);
    EXPECT_EQ(values[static_cast<std::size_t>(std::lround(values.size() * 0.25))], 60);
    EXPECT_EQ(values[static_cast<std::size_t>(std::lround(values.size() * 0.4))], 60);
    EXPECT_TRUE(fitPupilAtThreshold(g, iris, 160, 120, 5, 27.5, 0.2).has_value());
    EXPECT_FALSE(fitPupilAtThreshold(g, iris, 160, 120, 60, 27.5, 0.25).has_value());
}

TEST(SelectPupilCandidate, PicksByQualityThenQuantile) {
    struct Case {
        std::string name;
        std::vector<PupilCandidate> candidates;
        double chosenQuantile;
    };
    // With two candidates, the higher quality wins, and the first wins a tie. With more, those
    // within 0.1 of the best compete on the distance of their quantile from 0.3. A tie on distance
    // keeps quality order, and a lone survivor is the best itself.
    const std::vector<Case> cases = {
        {"two: the better one", {candidate(0.5, 0.3, 0.3), candidate(0.6, 0.4, 0.3)}, 0.4},
        {"two equal: the first", {candidate(0.6, 0.25, 0.3), candidate(0.6, 0.4, 0.3)}, 0.25},
        {"close qualities: nearest 0.3",
         {candidate(0.70, 0.2, 0.3), candidate(0.65, 0.3, 0.3), candidate(0.75, 0.4, 0.3)},
         0.3},
        {"only one within 0.1: the best",
         {candidate(0.9, 0.2, 0.3), candidate(0.7, 0.3, 0.3), candidate(0.5, 0.35, 0.3)},
         0.2},
        {"equal distance from 0.3: quality order",
         {candidate(0.70, 0.25, 0.3), candidate(0.72, 0.35, 0.3), candidate(0.1, 0.3, 0.3)},
         0.35},
        {"exactly 0.1 below the best is kept",
         {candidate(0.75, 0.2, 0.3), candidate(0.5, 0.4, 0.3), candidate(0.65, 0.3, 0.3)},
         0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(selectPupilCandidate(c.candidates).thresholdQuantile, c.chosenQuantile);
    }
    // Selecting from an empty list throws invalid_argument.
    EXPECT_THROW(selectPupilCandidate({}), std::invalid_argument);
}

TEST(TracePupilBorder, RunsAndImageEdges) {
    // A dark pupil of radius 12 inside a bright surround: every ray finds the border at 13.
    GrayImage g = uniformGrey(100, 100, 200);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (std::hypot(x - 50.0, y - 50.0) <= 12.4)
                g.values[static_cast<std::size_t>(y) * 100 + x] = 10;
    auto points = tracePupilBorder(g, 10, 100, 100, 50, 50, 100);
    ASSERT_EQ(points.size(), 72u);
    for (std::size_t i = 0; i < points.size(); ++i)
        EXPECT_EQ(points[i].angleDeg, 5.0 * static_cast<double>(i));
    EXPECT_EQ(points[0].radius, 13);
    EXPECT_EQ(points[18].radius, 13);

    // Bright from t = 5 on: the border would be at 5, which is not kept.
    EXPECT_TRUE(tracePupilBorder(uniformGrey(100, 100, 200), 10, 100, 100, 50, 50, 100).empty());
    // Bright exactly at threshold + 15 is not bright; one level more is.
    EXPECT_TRUE(tracePupilBorder(g, 185, 100, 100, 50, 50, 100).empty());

    // Rays leave the image before three bright samples: no points at all.
    GrayImage dark = uniformGrey(30, 30, 0);
    EXPECT_TRUE(tracePupilBorder(dark, 10, 30, 30, 15, 15, 1000).empty());
    // Only the reach limit (t < half the iris radius) ends the rays here.
    EXPECT_TRUE(tracePupilBorder(g, 10, 100, 100, 50, 50, 26).empty());
    // With reach 26, the rays stop before 13. With reach 30.1, t runs to 15, which covers the
    // three bright samples from 13 on.
    EXPECT_EQ(tracePupilBorder(g, 10, 100, 100, 50, 50, 30.1).size(), 72u);
}

TEST(PupilFitQuality, WeighsItsFourParts) {
    std::vector<BorderPoint> none;
    std::vector<BorderPoint> all(72);
    std::vector<BorderPoint> half(36);
    // The weights are 0.3 for the ratio, 0.3 for roundness, 0.2 for the share of 72 border points
    // and 0.2 for the offset. The ratio, roundness and offset parts are full at 0.3, 1 and 0, half
    // at 0.375, 0.9 and 0.15, and gone at 0.45, 0.8 and 0.3. Beyond those ends, the last case
    // gives 0.
    EXPECT_DOUBLE_EQ(pupilFitQuality(all, 0.3, 1.0, 0.0), 1.0);
    EXPECT_EQ(pupilFitQuality(none, 0.3, 1.0, 0.0), 0.8);
    EXPECT_DOUBLE_EQ(pupilFitQuality(half, 0.3, 1.0, 0.0), 0.9);
    EXPECT_DOUBLE_EQ(pupilFitQuality(all, 0.45, 0.8, 0.3), 0.2);
    EXPECT_DOUBLE_EQ(pupilFitQuality(all, 0.375, 0.9, 0.15), 0.3 * 0.5 + 0.3 * 0.5 + 0.2 + 0.2 * 0.5);
    EXPECT_EQ(pupilFitQuality(none, 0.6, 0.5, 0.9), 0.0);
}

// The comparison is strict, so equal values are not ordered, as a sort comparator requires.
TEST(CompareDescending, PutsLargerFirst) {
    EXPECT_TRUE(compareDescending(2, 1));
    EXPECT_FALSE(compareDescending(1, 2));
    EXPECT_FALSE(compareDescending(1, 1));
}
