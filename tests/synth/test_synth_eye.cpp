/*
 * Checks the synthetic eye renderer by measuring its pixels. Pupil and iris geometry recovered
 * from the grey image must match truthOf within set tolerances. Border bumps and the collarette
 * bulge must sit at their clock hours. Renders must repeat byte for byte for the same seed and
 * differ for another, and the nasal corner must change only the nasal side. Further tests cover
 * the ranges randomParams draws for each look, JSON round trips with defaults for missing keys,
 * and the messages that refused parameters carry. Blob moments, bilinear sampling and ray
 * crossings are the shared measuring helpers.
 */
#include "engine/grayscale.h"
#include "tools/synth/synth_eye.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

using namespace oravel;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Area, centroid and second moments of a pixel set, the way an analysis would measure a blob.
struct Blob {
    // These are weighted sums. count is the total weight, which is fractional when pixels count by
    // partial darkness.
    double count = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;

    void add(double x, double y, double w = 1) {
        count += w;
        sx += w * x, sy += w * y, sxx += w * x * x, syy += w * y * y, sxy += w * x * y;
    }
    double meanX() const { return sx / count; }
    double meanY() const { return sy / count; }
    // Full axis lengths and the engine angle of the major axis (y up), from the covariance.
    void axes(double& major, double& minor, double& angleDeg) const {
        const double mx = meanX(), my = meanY();
        const double cxx = sxx / count - mx * mx, cyy = syy / count - my * my, cxy = sxy / count - mx * my;
        // half ± root are the two eigenvalues of the 2×2 covariance matrix.
        const double half = (cxx + cyy) / 2, root = std::sqrt((cxx - cyy) * (cxx - cyy) / 4 + cxy * cxy);
        // A filled ellipse has variance (semi-axis)²/4 along each axis, so the full axis length is
        // 4·√eigenvalue. For example, a disc of radius 10 has variance 25 and gives 4 × 5 = 20.
        major = 4 * std::sqrt(half + root);
        minor = 4 * std::sqrt(half - root);
        angleDeg = 0.5 * std::atan2(-2 * cxy, cxx - cyy) * 180 / kPi; // minus: image rows grow downwards
        // Halving atan2 gives an angle in (-90, 90]. Adding 180 to negative values maps it into
        // [0, 180), the range that angleDifference180 compares.
        if (angleDeg < 0)
            angleDeg += 180;
    }
};

double angleDifference180(double a, double b) {
    // Axes have no direction, so angles are compared modulo 180. For 170 and 5: fmod(165, 180) =
    // 165, and min(165, 15) gives 15.
    double d = std::fmod(std::fabs(a - b), 180.0);
    return std::min(d, 180 - d);
}

// A plain eye: no lids, corner, highlight, vignette or tint, so sclera, iris and pupil are separable
// by grey level alone. Texture, noise and blur stay on; they must not move the measured geometry.
SynthEyeParams plainEye(int width, int height) {
    SynthEyeParams p = defaultParams(width, height, SynthEyeSide::OD);
    p.highlightRadius = 0;
    p.vignette = 0;
    return p;
}

struct GeometryCase {
    std::string name;
    int width, height;
    double ratio;       // mean pupil diameter / iris diameter
    double ellipseness; // minor / major
    // offsetPercent is the pupil offset as a percentage of the iris radius. All angles are in
    // degrees.
    double pupilAngle, offsetPercent, offsetAngle;
    double noise, blur;
};

class DrawnGeometry : public testing::TestWithParam<GeometryCase> {};

double median(std::vector<double> v) {
    // v is taken by value because nth_element reorders it. For an even size this returns the upper
    // of the two middle values, not their mean.
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

double bilinear(const GrayImage& g, double x, double y) {
    // Clamping to size - 1.001 keeps x0 + 1 and y0 + 1 inside the image. On a 640-wide image x
    // stops at 638.999, so x0 = 638 and x0 + 1 = 639, and points past an edge take the edge's
    // value.
    x = std::clamp(x, 0.0, g.width - 1.001);
    y = std::clamp(y, 0.0, g.height - 1.001);
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    const double top = g.at(x0, y0) + (g.at(x0 + 1, y0) - g.at(x0, y0)) * fx;
    const double bottom = g.at(x0, y0 + 1) + (g.at(x0 + 1, y0 + 1) - g.at(x0, y0 + 1)) * fx;
    return top + (bottom - top) * fy;
}

// The iris border found on 720 rays as the crossing of the level halfway between sclera and iris
// edge; its mean radius and first Fourier terms give the circle.
void measureIris(const GrayImage& g, const SynthEyeTruth& t, double& cx, double& cy, double& radius) {
    constexpr int rays = 720;
    // Reference samples lie 4 to 8 px outside the true border (sclera) and 2 to 4 px inside it
    // (iris edge) on every ray. Their medians therefore come from well clear of the blurred
    // border.
    const double step = 0.05, span = 8;
    std::vector<double> outside, inside;
    for (int k = 0; k < rays; ++k) {
        const double a = 2 * kPi * k / rays;
        for (double d = 4; d <= span; d += 1) {
            outside.push_back(bilinear(g, t.irisCenterX + (t.irisRadius + d) * std::cos(a),
                                       t.irisCenterY - (t.irisRadius + d) * std::sin(a)));
            inside.push_back(bilinear(g, t.irisCenterX + (t.irisRadius - d / 2) * std::cos(a),
                                      t.irisCenterY - (t.irisRadius - d / 2) * std::sin(a)));
        }
    }
    const double level = (median(outside) + median(inside)) / 2;
    double sum = 0, sumCos = 0, sumSin = 0;
    for (int k = 0; k < rays; ++k) {
        const double a = 2 * kPi * k / rays, ca = std::cos(a), sa = std::sin(a);
        // prevGrey starts above level, so a first sample already below level interpolates against
        // it.
        double previous = t.irisRadius + span, prevGrey = level + 1;
        double crossing = t.irisRadius - span;
        // Each ray walks inwards from 8 px outside the border to 8 px inside it in 0.05 px steps.
        // It stops at the first sample darker than level and interpolates linearly back towards
        // the previous sample. A ray that never crosses counts as radius - 8.
        for (double r = t.irisRadius + span; r >= t.irisRadius - span; r -= step) {
            const double v = bilinear(g, t.irisCenterX + r * ca, t.irisCenterY - r * sa);
            if (v < level) {
                crossing = previous - step * (prevGrey - level) / (prevGrey - v);
                break;
            }
            previous = r, prevGrey = v;
        }
        sum += crossing;
        sumCos += crossing * ca;
        sumSin += crossing * sa;
    }
    // On a circle of radius R shifted by (dx, dy), with y up, the crossing along angle a is about
    // R + dx·cos a + dy·sin a. The mean over the turn is R, and the mean of cos² is ½, so twice
    // the cosine mean returns dx. The y term is subtracted because image rows grow downwards.
    radius = sum / rays;
    cx = t.irisCenterX + 2 * sumCos / rays;
    cy = t.irisCenterY - 2 * sumSin / rays;
}

// The pupil's area, centroid and second moments. On a flat iris each pixel counts with its linear
// darkness between iris and pupil grey, which is exact in the mean for an anti-aliased edge; on a
// textured iris it counts when darker than halfway between the pupil and the ruff around it.
Blob measurePupil(const GrayImage& g, const SynthEyeParams& p, bool linear) {
    const SynthEyeTruth t = truthOf(p);
    const double phi = t.pupilAngle * kPi / 180, a = t.pupilMajorAxis / 2, b = t.pupilMinorAxis / 2;
    // q is 1 on the drawn pupil ellipse and below 1 inside it. Each pixel is moved into the
    // ellipse's own axes, with dy flipped so the angle runs as the engine's does.
    const auto q = [&](int x, int y) {
        const double dx = x - t.pupilCenterX, dy = t.pupilCenterY - y;
        const double u = dx * std::cos(phi) + dy * std::sin(phi),
                     v = -dx * std::sin(phi) + dy * std::cos(phi);
        return std::sqrt(u * u / (a * a) + v * v / (b * b));
    };
    // The iris level is read just beyond the ruff and the blur's reach.
    const double ringStart = 1 + (p.ruffWidth * p.irisRadius + 2 + 3 * p.blurSigma) / b;
    std::vector<double> pupilGrey, ringGrey;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            const double qq = q(x, y);
            // Pupil samples are taken only where q < 0.7, well inside the blurred edge. Iris
            // samples come from a band 0.25 wide in q, starting at ringStart.
            if (qq < 0.7)
                pupilGrey.push_back(g.at(x, y));
            else if (qq > ringStart && qq < ringStart + 0.25)
                ringGrey.push_back(g.at(x, y));
        }
    // Means, not medians: the grey levels are whole numbers and only the mean of the noise is exact.
    const auto mean = [](const std::vector<double>& v) {
        return std::accumulate(v.begin(), v.end(), 0.0) / v.size();
    };
    const double dark = linear ? mean(pupilGrey) : median(pupilGrey),
                 iris = linear ? mean(ringGrey) : median(ringGrey);
    // With a ruff, the pupil border meets the ruff's darker grey. The threshold then sits halfway
    // between the pupil grey and that darker grey rather than the plain iris grey.
    const double edge = p.ruffWidth > 0 ? iris * (1 - p.ruffDarkness) : iris;
    Blob pupil;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            // Pixels at or beyond ringStart are skipped, so sclera and outer iris texture add no
            // weight.
            if (q(x, y) >= ringStart)
                continue;
            if (linear)
                pupil.add(x, y, (iris - g.at(x, y)) / (iris - dark));
            else if (g.at(x, y) < (dark + edge) / 2)
                pupil.add(x, y);
        }
    return pupil;
}

struct Tolerance {
    // centre and irisRadius are in pixels, and axisFraction is a fraction of the true axis. ratio,
    // decentration and ellipseness are in percentage points.
    double centre, axisFraction, irisRadius, ratio, decentration, ellipseness;
};

TEST_P(DrawnGeometry, pupilAndIrisMeasuredFromPixelsMatchTheTruth) {
    const GeometryCase& c = GetParam();
    SynthEyeParams p = plainEye(c.width, c.height);
    const double mean = c.ratio * 2 * p.irisRadius;
    // The axes are split so that their mean is the target mean diameter and their ratio is the
    // ellipseness. For example, a mean of 100 px with ellipseness 0.8 gives a major axis of
    // 200/1.8 ≈ 111.1 px and a minor axis of 88.9 px.
    p.pupilMajorAxis = 2 * mean / (1 + c.ellipseness);
    p.pupilMinorAxis = c.ellipseness * p.pupilMajorAxis;
    p.pupilAngle = c.pupilAngle;
    p.pupilOffset = c.offsetPercent / 100 * p.irisRadius;
    p.pupilOffsetAngle = c.offsetAngle;
    const double reach = p.pupilOffset + p.pupilMajorAxis / 2;
    // The collarette goes 35 percent of the way from the pupil's farthest reach to the iris
    // border, so it stays clear of the pupil at any offset.
    p.collaretteRadius = reach + 0.35 * (p.irisRadius - reach);
    p.noiseSigma = c.noise;
    p.blurSigma = c.blur;
    const SynthEyeTruth truth = truthOf(p);
    // The truth reports these values as percentages, hence the factors of 100.
    EXPECT_NEAR(truth.pupilIrisRatio, c.ratio * 100, 1e-9);
    EXPECT_NEAR(truth.ellipseness, c.ellipseness * 100, 1e-9);
    EXPECT_NEAR(truth.decentration, c.offsetPercent, 1e-9);

    // The flat copy removes everything that varies the iris grey, so the linear darkness weighting
    // in measurePupil holds.
    SynthEyeParams flat = p;
    flat.textureStrength = 0;
    flat.cryptCount = 0;
    flat.collaretteBrightness = 0;
    flat.pupillaryZoneFactor = 1;
    flat.limbusDarkness = 0;
    flat.ruffWidth = 0;
    // Blur adds its variance to the pupil's second moments, and the one-pixel edge ramp 1/12 px^2.
    const double spread = 8 * (c.blur * c.blur + 1.0 / 12);
    for (const bool textured : {false, true}) {
        SCOPED_TRACE(textured ? "textured iris" : "flat iris");
        // The ellipseness tolerance grows as the minor axis shrinks. On the textured iris a 60 px
        // minor axis adds 15/60 = 0.25 points.
        const Tolerance tol =
            textured ? Tolerance{0.2, 0.005, 0.1, 0.2, 0.1, 0.2 + 15 / truth.pupilMinorAxis}
                     : Tolerance{0.04, 0.0015, 0.03, 0.06, 0.04, 0.05 + 4 / truth.pupilMinorAxis};
        const GrayImage grey = toGrayscale(renderSynthEye(textured ? p : flat));

        const Blob pupil = measurePupil(grey, textured ? p : flat, !textured);
        // Checking for a found pupil first keeps the later means and axes from dividing by an
        // empty sum.
        ASSERT_GT(pupil.count, 100);
        double major = 0, minor = 0, angle = 0;
        pupil.axes(major, minor, angle);
        EXPECT_NEAR(pupil.meanX(), truth.pupilCenterX, tol.centre);
        EXPECT_NEAR(pupil.meanY(), truth.pupilCenterY, tol.centre);
        // A filled ellipse's area is π·major·minor/4 with full axes. The 2 × axisFraction
        // allowance reflects that area scales with both axes.
        EXPECT_NEAR(pupil.count, kPi * truth.pupilMajorAxis * truth.pupilMinorAxis / 4,
                    2 * tol.axisFraction * pupil.count + 1);
        EXPECT_NEAR(major, truth.pupilMajorAxis,
                    tol.axisFraction * truth.pupilMajorAxis + spread / major + 0.05);
        EXPECT_NEAR(minor, truth.pupilMinorAxis,
                    tol.axisFraction * truth.pupilMinorAxis + spread / minor + 0.05);
        // The orientation of a nearly round pupil is not defined well enough to check.
        if (c.ellipseness <= 0.9) {
            EXPECT_LT(angleDifference180(angle, truth.pupilAngle), 0.5);
        }

        double irisX = 0, irisY = 0, irisRadius = 0;
        measureIris(grey, truth, irisX, irisY, irisRadius);
        EXPECT_NEAR(irisX, truth.irisCenterX, tol.centre);
        EXPECT_NEAR(irisY, truth.irisCenterY, tol.centre);
        EXPECT_NEAR(irisRadius, truth.irisRadius, tol.irisRadius);

        // The derived truths the model learns, recomputed from what was measured: well inside the
        // percentage point the model is asked for.
        const double offset = std::hypot(pupil.meanX() - irisX, pupil.meanY() - irisY);
        // The ratio is recomputed from the measured values, as the truth defines it: mean pupil
        // diameter over iris diameter.
        EXPECT_NEAR((major + minor) / 2 / (2 * irisRadius) * 100, truth.pupilIrisRatio, tol.ratio);
        EXPECT_NEAR(offset / irisRadius * 100, truth.decentration, tol.decentration);
        EXPECT_NEAR(minor / major * 100, truth.ellipseness, tol.ellipseness);
    }
}

// The cases span sizes from 224×224 to 1024×768, ratios 0.20 to 0.60, offsets up to 15 percent and
// blur up to 1.2. The lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawnGeometry,
    testing::Values(GeometryCase{"centredCircle", 640, 480, 0.30, 1.00, 0, 0, 0, 0, 0},
                    GeometryCase{"smallPupil224", 224, 224, 0.20, 0.95, 30, 8, 200, 2, 0},
                    GeometryCase{"largeTiltedEllipse", 640, 480, 0.60, 0.80, 35, 5, 80, 3, 0.6},
                    GeometryCase{"verticalOffsetLeft", 800, 600, 0.40, 0.85, 90, 15, 180, 2, 0},
                    GeometryCase{"obliqueLowerRight", 1024, 768, 0.25, 0.88, 140, 12, 315, 4, 1.2},
                    GeometryCase{"smallImageBlurred", 320, 240, 0.45, 0.90, 10, 10, 45, 1, 1.0}),
    [](const testing::TestParamInfo<GeometryCase>& info) { return info.param.name; });

// Where the grey along a ray from (cx, cy) in the direction of a clock hour first crosses `level`
// coming from inside, in pixels from the start.
double crossingAtHour(const GrayImage& g, double cx, double cy, double hour, double level, double from,
                      double to) {
    // Clock hour to engine angle: 12 o'clock is 90 degrees and each hour turns 30 degrees
    // clockwise. Hour 3 gives 0 (right), and hour 9 gives -180 (left).
    const double a = (90 - 30 * hour) * kPi / 180;
    double previous = bilinear(g, cx + from * std::cos(a), cy - from * std::sin(a));
    for (double r = from + 0.05; r <= to; r += 0.05) {
        const double v = bilinear(g, cx + r * std::cos(a), cy - r * std::sin(a));
        // A sign change, or a touch, between two consecutive samples marks the crossing. previous
        // != v avoids dividing by zero on flat stretches.
        if ((previous - level) * (v - level) <= 0 && previous != v)
            return r - 0.05 * (v - level) / (v - previous);
        previous = v;
    }
    // Without a crossing between `from` and `to` the result is -1, which fails any comparison with
    // a positive radius.
    return -1;
}

TEST(SynthEye, borderBumpsAndCollaretteBulgeSitAtTheirClockHours) {
    const struct {
        double hour;
        SynthBumpKind kind;
    } cases[] = {{0, SynthBumpKind::flattening},
                 {3, SynthBumpKind::protrusion},
                 {5, SynthBumpKind::flattening},
                 {9, SynthBumpKind::protrusion},
                 {10.5, SynthBumpKind::flattening}};
    for (const auto& c : cases) {
        SynthEyeParams p = plainEye(640, 480);
        // Texture, noise, blur, vessels and collarette irregularity are all off. Grey along a ray
        // is then set only by pupil, bump and collarette.
        p.textureStrength = 0;
        p.cryptCount = 0;
        p.ruffWidth = 0;
        p.noiseSigma = 0;
        p.blurSigma = 0;
        p.scleraVessels = 0;
        p.pupillaryZoneFactor = 1;
        p.collaretteIrregularity = 0;
        p.collaretteBrightness = 60;
        // The fields are kind, clock hour, depth in percent and width in degrees: a 15 percent
        // bump, 70 degrees wide.
        p.borderBumps = {{c.kind, c.hour, 15, 70}};
        p.collaretteBulgePercent = 15;
        p.collaretteBulgeClockHour = c.hour;
        const double sign = c.kind == SynthBumpKind::protrusion ? 1 : -1;
        const double r = p.pupilMajorAxis / 2;
        // The rest of the border makes up for the bump's area: the raised cosine's mean over the turn.
        const double makeUp = sign * 0.15 * 70.0 / 360 / 2;
        const GrayImage g = toGrayscale(renderSynthEye(p));
        // The level lies halfway between the pupil grey and the iris grey sampled 1.5 r to the
        // right of the centre.
        const double level = (p.pupilBrightness + g.at(static_cast<int>(p.irisCenterX + 1.5 * r),
                                                       static_cast<int>(p.irisCenterY))) /
                             2;
        // An hour past 12 is fine because only its angle is used: 16.5 gives the same direction as
        // 4.5.
        const double opposite = c.hour + 6;
        EXPECT_NEAR(crossingAtHour(g, p.irisCenterX, p.irisCenterY, c.hour, level, 0, 2 * r),
                    r * (1 + sign * 0.15 - makeUp), 0.3)
            << "pupil border at hour " << c.hour;
        EXPECT_NEAR(crossingAtHour(g, p.irisCenterX, p.irisCenterY, opposite, level, 0, 2 * r),
                    r * (1 - makeUp), 0.3)
            << "pupil border opposite hour " << c.hour;

        // ... and the area stays the circle's, so the pupil/iris ratio still holds for the drawn pupil.
        double irisSum = 0, irisCount = 0;
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) {
                const double d = std::hypot(x - p.irisCenterX, y - p.irisCenterY);
                // The iris grey comes from a ring between 1.25 r and 1.4 r, beyond the bump's
                // reach.
                if (d > 1.25 * r && d < 1.4 * r)
                    irisSum += g.at(x, y), irisCount += 1;
            }
        const double irisGrey = irisSum / irisCount;
        double area = 0;
        // This uses the same linear darkness weighting as measurePupil. The area must stay within
        // 0.5 percent of the plain circle's.
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                if (std::hypot(x - p.irisCenterX, y - p.irisCenterY) < 1.25 * r)
                    area += (irisGrey - g.at(x, y)) / (irisGrey - p.pupilBrightness);
        EXPECT_NEAR(area, kPi * r * r, 0.005 * kPi * r * r) << "pupil area with a bump at hour " << c.hour;

        // The collarette ring's inner flank, halfway up to its peak.
        const double ringLevel = g.at(static_cast<int>(p.irisCenterX + 0.5 * (r + p.collaretteRadius)),
                                      static_cast<int>(p.irisCenterY)) +
                                 30;
        // This is the distance inside the ring's peak at which it is halfway up, taken from its
        // width max(1.5, 0.025·irisRadius). For example, irisRadius 200 gives 5 × 0.541 ≈ 2.71 px.
        const double ringHalf = std::max(1.5, 0.025 * p.irisRadius) * std::sqrt(1 - 1 / std::sqrt(2.0));
        // The bulge pushes the collarette out by its 15 percent only at the chosen hour, so the
        // opposite side keeps the plain radius.
        const double bulged = p.collaretteRadius * 1.15, plain = p.collaretteRadius;
        EXPECT_NEAR(
            crossingAtHour(g, p.irisCenterX, p.irisCenterY, c.hour, ringLevel, 1.4 * r, 0.95 * p.irisRadius),
            bulged - ringHalf, 0.5)
            << "collarette at hour " << c.hour;
        EXPECT_NEAR(crossingAtHour(g, p.irisCenterX, p.irisCenterY, opposite, ringLevel, 1.4 * r,
                                   0.95 * p.irisRadius),
                    plain - ringHalf, 0.5)
            << "collarette opposite hour " << c.hour;
    }
}

TEST(SynthEye, sameSeedGivesIdenticalBytesAndOtherSeedsDiffer) {
    for (const auto& [width, height] : {std::pair{224, 224}, std::pair{1280, 720}}) {
        const SynthEyeParams a = randomParams(42, SynthEyeSide::OS, width, height);
        EXPECT_EQ(a, randomParams(42, SynthEyeSide::OS, width, height));
        const RgbImage image = renderSynthEye(a, 1);
        // Rows are independent of the thread that renders them.
        EXPECT_EQ(image.pixels, renderSynthEye(a, 5).pixels) << width;
        EXPECT_EQ(image.pixels, renderSynthEye(randomParams(42, SynthEyeSide::OS, width, height)).pixels);

        // Changing any one of seed, side or the texture seed alone must change the pixels.
        EXPECT_NE(image.pixels, renderSynthEye(randomParams(43, SynthEyeSide::OS, width, height)).pixels);
        EXPECT_NE(image.pixels, renderSynthEye(randomParams(42, SynthEyeSide::OD, width, height)).pixels);
        SynthEyeParams reseeded = a;
        reseeded.seed += 1; // same geometry, other texture and noise
        EXPECT_NE(image.pixels, renderSynthEye(reseeded).pixels);
    }
}

// Renders the eye with and without its nasal corner and sorts the pixels that change into the nasal and
// temporal side of the iris centre (allowing for the blur's reach), counting the caruncle's pink on
// the nasal side.
struct CornerChange {
    int temporal = 0, nasalPink = 0;
};

CornerChange cornerChange(SynthEyeParams p) {
    // Lids on both renders, so that only the corner itself can differ.
    p.upperLidCover = std::max(p.upperLidCover, 0.05);
    p.lowerLidCover = std::max(p.lowerLidCover, 0.05);
    p.nasalCorner = true;
    const RgbImage with = renderSynthEye(p);
    p.nasalCorner = false;
    const RgbImage without = renderSynthEye(p);
    // The nasal side is the image's right for OD (+1) and its left for OS (-1).
    const double nasalDir = p.eyeSide == SynthEyeSide::OD ? 1 : -1;
    // The margin keeps changes spread by blur across the iris centre from counting as temporal.
    const double margin = 3 * p.blurSigma + 1;
    CornerChange change;
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x) {
            const std::uint8_t *a = with.pixel(x, y), *b = without.pixel(x, y);
            if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2])
                continue;
            // A changed pixel more than margin from the centre towards the temporal side counts
            // against the corner. The others count only when pink, with red exceeding green by 50
            // and blue by 40.
            if ((x - p.irisCenterX) * nasalDir < -margin)
                ++change.temporal;
            else if (a[0] > a[1] + 50 && a[0] > a[2] + 40)
                ++change.nasalPink;
        }
    return change;
}

TEST(SynthEye, nasalCornerIsOnTheImageRightForODAndLeftForOS) {
    for (const SynthEyeSide side : {SynthEyeSide::OD, SynthEyeSide::OS}) {
        for (const auto& [width, height] : {std::pair{640, 480}, std::pair{1280, 720}}) {
            SynthEyeParams fixed = defaultParams(width, height, side);
            fixed.irisRadius = 0.3 * width;
            // The fixed eye is a large iris moved 6 percent of the width towards the temporal
            // side, away from the corner.
            fixed.irisCenterX += (side == SynthEyeSide::OD ? -0.06 : 0.06) * width;
            SynthEyeParams random = randomParams(0, side, width, height);
            // Seeds are tried in order until one draws a nasal corner.
            for (std::uint64_t seed = 1; !random.nasalCorner; ++seed)
                random = randomParams(seed, side, width, height);
            for (const SynthEyeParams& p : {fixed, random}) {
                const CornerChange change = cornerChange(p);
                EXPECT_EQ(change.temporal, 0) << eyeSideName(side) << ' ' << width;
                // At least one pink pixel is required per 2000 pixels, which is more than 153 at
                // 640×480.
                EXPECT_GT(change.nasalPink, width * height / 2000) << eyeSideName(side) << ' ' << width;
            }
        }
    }
}

TEST(SynthEye, randomParamsStayInTheirRangesAndWhereTheIrisSearchLooks) {
    int corners = 0, bumps = 0, highlights = 0;
    for (std::uint64_t seed = 0; seed < 400; ++seed) {
        // Sides alternate, and every third seed renders at 224×224, so both sizes and sides are
        // covered.
        const SynthEyeSide side = seed % 2 ? SynthEyeSide::OS : SynthEyeSide::OD;
        const int width = seed % 3 == 0 ? 224 : 640, height = seed % 3 == 0 ? 224 : 480;
        const SynthEyeParams p = randomParams(seed, side, width, height);
        ASSERT_NO_THROW(validateParams(p)) << seed;
        const SynthEyeTruth t = truthOf(p);
        // The 1e-9 slack absorbs rounding when a draw sits exactly on a bound.
        EXPECT_GE(t.pupilIrisRatio, 20 - 1e-9);
        EXPECT_LE(t.pupilIrisRatio, 60 + 1e-9);
        EXPECT_GE(t.decentration, 0);
        EXPECT_LE(t.decentration, 15);
        EXPECT_GE(t.ellipseness, 80 - 1e-9);
        EXPECT_LE(t.ellipseness, 100);
        EXPECT_EQ(t.eyeSide, side);
        // The classical iris search: radius 0.25 to 0.5 of the width, centre in the central half.
        EXPECT_GE(p.irisRadius, 0.25 * width);
        EXPECT_LE(p.irisRadius, 0.5 * width);
        EXPECT_GE(p.irisCenterX, width / 4.0);
        EXPECT_LT(p.irisCenterX, 3 * width / 4.0);
        EXPECT_GE(p.irisCenterY, height / 4.0);
        EXPECT_LT(p.irisCenterY, 3 * height / 4.0);
        // Lids and highlight never touch the pupil.
        const double pupilTop = t.pupilCenterY - p.pupilMajorAxis / 2;
        const double pupilBottom = t.pupilCenterY + p.pupilMajorAxis / 2;
        EXPECT_LT(p.irisCenterY - p.irisRadius * (1 - p.upperLidCover), pupilTop);
        EXPECT_GT(p.irisCenterY + p.irisRadius * (1 - p.lowerLidCover), pupilBottom);
        if (p.highlightRadius > 0) {
            EXPECT_GT(std::hypot(p.highlightX - t.pupilCenterX, p.highlightY - t.pupilCenterY),
                      p.pupilMajorAxis / 2 + p.highlightRadius);
        }
        corners += p.nasalCorner;
        bumps += !p.borderBumps.empty();
        highlights += p.highlightRadius > 0;
    }
    // Every optional feature shows up, none everywhere.
    for (const int n : {corners, bumps, highlights}) {
        EXPECT_GT(n, 20);
        EXPECT_LT(n, 380);
    }
}

// Close-ups frame the iris tightly and leave the side unknowable; the held-out look draws settings
// the close-up look never does, so a test set made with it says how a model does on what it has not seen.
TEST(SynthEye, closeUpsFrameTheIrisTightlyAndTheHeldOutSettingsStayApart) {
    struct Seen {
        int grey = 0, lashes = 0, pupilReflections = 0, lids = 0, lowContrast = 0;
    };
    const auto pupilRadius = [](const SynthEyeParams& p) { return (p.pupilMajorAxis + p.pupilMinorAxis) / 4; };
    for (const SynthLook look : {SynthLook::closeUp, SynthLook::closeUpHeldOut}) {
        SCOPED_TRACE(lookName(look));
        const bool heldOut = look == SynthLook::closeUpHeldOut;
        Seen seen;
        double smallest = 100, largest = 0;
        for (std::uint64_t seed = 0; seed < 300; ++seed) {
            const SynthEyeSide side = seed % 2 ? SynthEyeSide::OS : SynthEyeSide::OD;
            // Every third seed renders at 160×120, and the rest at 320×180.
            const auto [width, height] = seed % 3 == 0 ? std::pair{160, 120} : std::pair{320, 180};
            const SynthEyeParams p = randomParams(seed, side, width, height, look);
            ASSERT_NO_THROW(validateParams(p)) << seed;
            const SynthEyeTruth t = truthOf(p);
            smallest = std::min(smallest, t.pupilIrisRatio);
            largest = std::max(largest, t.pupilIrisRatio);
            EXPECT_GE(t.pupilIrisRatio, 15 - 1e-9);
            EXPECT_LE(t.pupilIrisRatio, 65 + 1e-9);
            EXPECT_FALSE(p.nasalCorner);
            // The iris diameter must stay between half and 0.9 of the image width.
            EXPECT_GE(2 * p.irisRadius, 0.5 * width - 1e-9);
            EXPECT_LE(2 * p.irisRadius, 0.9 * width + 1e-9);
            // Lids cross the iris but leave the pupil clear.
            EXPECT_LT(p.irisCenterY - p.irisRadius * (1 - p.upperLidCover), t.pupilCenterY - p.pupilMajorAxis / 2);
            EXPECT_GT(p.irisCenterY + p.irisRadius * (1 - p.lowerLidCover), t.pupilCenterY + p.pupilMajorAxis / 2);
            // The pupil must stay darker than the iris grey, 255·irisValue scaled by the pupillary
            // zone factor when that factor is below 1.
            EXPECT_LT(p.pupilBrightness, 255 * p.irisValue * std::min(1.0, p.pupillaryZoneFactor));
            std::vector<SynthHighlight> lights = p.extraHighlights;
            // The main highlight is counted too, so a reflection counts as in the pupil when any
            // highlight centre falls within the mean pupil radius.
            lights.push_back({p.highlightX, p.highlightY, p.highlightRadius, p.highlightIntensity});
            const bool inPupil = std::any_of(lights.begin(), lights.end(), [&](const SynthHighlight& h) {
                return std::hypot(h.x - t.pupilCenterX, h.y - t.pupilCenterY) < pupilRadius(p);
            });
            seen.grey += p.grey;
            seen.lashes += p.lashes > 0;
            seen.pupilReflections += inPupil;
            seen.lids += p.upperLidCover > 0;
            // Low contrast means the pupil is brighter than 40 percent of that iris grey.
            seen.lowContrast += p.pupilBrightness > 0.4 * 255 * p.irisValue * std::min(1.0, p.pupillaryZoneFactor);
            // The two looks stay apart at contrast 0.7, at illumination 0.35 versus 0.4, and at a
            // highlight radius of 0.08 × irisRadius.
            if (heldOut) {
                EXPECT_TRUE(p.grey);
                EXPECT_TRUE(inPupil);
                EXPECT_LT(p.contrast, 0.7);
                EXPECT_GE(p.illumination, 0.4);
                EXPECT_GE(p.noiseSigma, 6);
                for (const SynthHighlight& h : lights)
                    EXPECT_GE(h.radius, 0.08 * p.irisRadius - 1e-9);
            } else {
                EXPECT_GE(p.contrast, 0.7);
                EXPECT_LE(p.illumination, 0.35);
                EXPECT_LE(p.upperLidCover, 0.28);
                EXPECT_LE(p.lowerLidCover, 0.18);
                for (const SynthHighlight& h : lights)
                    EXPECT_LE(h.radius, 0.08 * p.irisRadius + 1e-9);
            }
        }
        // Both looks must reach close to both ends of their range, below 18 and above 60.
        EXPECT_LT(smallest, 18);
        EXPECT_GT(largest, 60);
        EXPECT_GT(seen.lashes, 30);
        EXPECT_GT(seen.pupilReflections, 60);
        EXPECT_GT(seen.lids, 100);
        EXPECT_GT(seen.lowContrast, 20);
        // The close-up look makes roughly a third to two thirds of its images grey, while the
        // held-out look makes all of them grey.
        if (!heldOut) {
            EXPECT_GT(seen.grey, 100);
            EXPECT_LT(seen.grey, 200);
        }
    }
}

TEST(SynthEye, greyCloseUpsHaveOneLevelPerPixelAndLashesAndUnevenLightShow) {
    SynthEyeParams p = randomParams(3, SynthEyeSide::OD, 320, 240, SynthLook::closeUp);
    p.grey = true;
    p.upperLidCover = 0.1;
    p.lashes = 0;
    p.illumination = 0;
    p.noiseSigma = 4;
    const RgbImage plain = renderSynthEye(p);
    // Pixels are stored as RGB triples, so a grey image has equal values at i, i + 1 and i + 2.
    for (std::size_t i = 0; i < plain.pixels.size(); i += 3) {
        ASSERT_EQ(plain.pixels[i], plain.pixels[i + 1]) << i;
        ASSERT_EQ(plain.pixels[i], plain.pixels[i + 2]) << i;
    }
    // Takes the mean of the red channel over columns [x0, x1) and rows [y0, y1).
    const auto meanOf = [](const RgbImage& image, int x0, int x1, int y0, int y1) {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                sum += image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 3];
        return sum / ((x1 - x0) * (y1 - y0));
    };
    // Lashes darken the band just below the upper lid's edge over the iris.
    SynthEyeParams lashed = p;
    lashed.lashes = 1;
    const int cx = static_cast<int>(p.irisCenterX);
    // This is the row where the upper lid's edge crosses above the iris centre.
    const int edge = static_cast<int>(p.irisCenterY - p.irisRadius * (1 - p.upperLidCover));
    const int band = static_cast<int>(0.12 * p.irisRadius);
    // Lashes must darken the band just below that edge by more than 5 grey levels.
    EXPECT_LT(meanOf(renderSynthEye(lashed), cx - 20, cx + 20, edge + 2, edge + 2 + band),
              meanOf(plain, cx - 20, cx + 20, edge + 2, edge + 2 + band) - 5);
    // Light from the right (engine angle 0): the right edge brighter than the left.
    SynthEyeParams lit = p;
    lit.illumination = 0.4;
    lit.illuminationAngle = 0;
    const RgbImage litImage = renderSynthEye(lit);
    // Columns 300 to 320 are the right edge of the 320-wide image, and 0 to 20 are its left edge.
    EXPECT_GT(meanOf(litImage, 300, 320, 100, 140) - meanOf(plain, 300, 320, 100, 140), 10);
    EXPECT_LT(meanOf(litImage, 0, 20, 100, 140) - meanOf(plain, 0, 20, 100, 140), -10);
    // All of it survives the parameter file.
    lashed.extraHighlights = {{100, 80, 6, 0.8}, {150, 120, 4, 1}};
    EXPECT_EQ(paramsFromJson(nlohmann::json::parse(toJson(lashed).dump())), lashed);
}

TEST(SynthEye, truthJsonCarriesTheGeometryAndTheDerivedValues) {
    SynthEyeParams p = defaultParams(640, 480, SynthEyeSide::OS);
    p.irisRadius = 200;
    p.pupilMajorAxis = 130;
    p.pupilMinorAxis = 110;
    p.pupilAngle = 200;
    p.pupilOffset = 20;
    p.pupilOffsetAngle = 90; // straight up: the pupil centre is 20 rows higher
    p.borderBumps = {{SynthBumpKind::protrusion, 2, 12, 60}, {SynthBumpKind::flattening, 7, 15, 80}};
    const nlohmann::ordered_json j = toJson(truthOf(p));

    EXPECT_EQ(j["eyeSide"], "OS");
    // The default centre of a 640×480 image is (319.5, 239.5), and the offset at 90 degrees moves
    // the pupil 20 rows up.
    EXPECT_DOUBLE_EQ(j["pupilCenterX"].get<double>(), 319.5);
    EXPECT_DOUBLE_EQ(j["pupilCenterY"].get<double>(), 239.5 - 20);
    // The angle is reported modulo 180, so 200 becomes 20.
    EXPECT_DOUBLE_EQ(j["pupilAngle"].get<double>(), 20);
    // Mean axis (130 + 110)/2 = 120 over iris diameter 400 gives 30. Offset 20 over radius 200
    // gives a decentration of 10.
    EXPECT_DOUBLE_EQ(j["pupilIrisRatio"].get<double>(), 30);
    EXPECT_DOUBLE_EQ(j["decentration"].get<double>(), 10);
    EXPECT_DOUBLE_EQ(j["decentrationAngle"].get<double>(), 90);
    EXPECT_DOUBLE_EQ(j["ellipseness"].get<double>(), 110.0 / 130 * 100);
    EXPECT_DOUBLE_EQ(j["collaretteRadius"].get<double>(), p.collaretteRadius);
    // Bumps are split by kind, so the protrusion alone goes to "protrusions" and the hour-7
    // flattening to "flattenings".
    EXPECT_EQ(j["protrusions"].dump(),
              R"([{"kind":"protrusion","clockHour":2.0,"depthPercent":12.0,"widthDegrees":60.0}])");
    EXPECT_EQ(j["flattenings"].size(), 1u);
    EXPECT_EQ(j["flattenings"][0]["clockHour"], 7.0);
}

TEST(SynthEye, paramsSurviveJsonAndMissingKeysTakeScaledDefaults) {
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        // Varying the width with the seed checks that size-dependent values round-trip too.
        const SynthEyeParams p = randomParams(seed, SynthEyeSide::OD, 300 + 7 * static_cast<int>(seed), 256);
        const nlohmann::json text = nlohmann::json::parse(toJson(p).dump());
        EXPECT_EQ(paramsFromJson(text), p) << seed;
    }
    const SynthEyeParams sparse = paramsFromJson(
        nlohmann::json::parse(R"({"width": 1000, "height": 800, "eyeSide": "OS", "seed": 9})"));
    SynthEyeParams expected = defaultParams(1000, 800, SynthEyeSide::OS);
    expected.seed = 9;
    // A file with only size, side and seed must equal defaultParams for that size with the seed
    // set.
    EXPECT_EQ(sparse, expected);
}

TEST(SynthEye, badParamsAreRefusedNamingTheParameter) {
    const struct {
        const char* json;
        const char* message;
    } cases[] = {
        {R"([1, 2])", "parameters must be a JSON object"},
        {R"({"irisRadus": 100})", "irisRadus: unknown parameter"},
        {R"({"width": "wide"})", "width: must be a whole number"},
        {R"({"width": 8})", "width: must be between"},
        {R"({"eyeSide": "left"})", "eyeSide: must be \"OD\" or \"OS\""},
        {R"({"pupilMinorAxis": 200, "pupilMajorAxis": 150})", "pupilMinorAxis"},
        {R"({"pupilOffset": 150})", "pupilOffset: the pupil"},
        {R"({"collaretteRadius": 50})", "collaretteRadius"},
        {R"({"noiseSigma": -1})", "noiseSigma"},
        {R"({"seed": -3})", "seed: must be a whole number"},
        {R"({"nasalCorner": 1})", "nasalCorner: must be true or false"},
        {R"({"borderBumps": [{"kind": "dent"}]})", "borderBumps[0].kind"},
        {R"({"borderBumps": [{"clockHour": 13}]})", "borderBumps[0].clockHour"},
        {R"({"width": 10000, "height": 10000})", "at most 64000000 pixels"},
    };
    // Every case must throw std::invalid_argument whose message contains the fragment. Any case
    // that is accepted fails on its own.
    for (const auto& c : cases) {
        try {
            paramsFromJson(nlohmann::json::parse(c.json));
            ADD_FAILURE() << c.json << " was accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.json << ": " << e.what();
        }
    }
}

} // namespace

TEST(SynthEye, tinyImagesRenderWithoutReadingOutsideTheTextures) {
    // Small irises put the sclera vessel map's inner edge within a pixel of the limbus; under the
    // sanitizers a read before the map's first row shows up here.
    for (const auto& [w, h] : {std::pair{64, 48}, {32, 24}, {16, 16}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const RgbImage image = renderSynthEye(defaultParams(w, h, SynthEyeSide::OD));
        // Only the size is checked here; the reads themselves are watched by the sanitizers.
        EXPECT_EQ(image.width, w);
        EXPECT_EQ(image.height, h);
    }
}
