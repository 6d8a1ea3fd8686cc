/*
 * Renders a synthetic eye image row by row. The Renderer constructor builds every per-image table
 * once: a polar iris texture, a polar map of sclera vessels, angular tables that reshape the
 * collarette and pupil border, lid edges per column, and vignette and light profiles. After that,
 * sceneRow composes sclera, vessels, skin tint, caruncle, iris, pupil, highlights and lids into
 * linear float RGB for one row. renderSynthEye either finishes each scene row straight into bytes,
 * or first streams rows through a separable Gaussian blur held in a ring of rows. The Finisher
 * then applies contrast, brightness, warmth, per-row seeded noise and rounding, while
 * forEachRowBlock spreads the work over threads.
 */
#include "tools/synth/synth_eye.h"
#include "tools/synth/synth_random.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cmath>
#include <limits>
#include <numbers>
#include <thread>

namespace oravel {

namespace {

constexpr double kPi = std::numbers::pi;
// Fills the lid edge tables where a lid is absent, so the distance to that lid is infinite and it
// never covers a pixel.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Channels are linear values on a 0..255 scale and are not clamped until the Finisher quantises
// them.
struct Rgb {
    float r = 0, g = 0, b = 0;
};

// Linear interpolation: t = 0 gives a and t = 1 gives b. t is not clamped here, so callers pass
// values already limited to 0..1.
Rgb mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb scaled(Rgb a, float s) {
    return {a.r * s, a.g * s, a.b * s};
}

Rgb hsvToRgb(double hueDegrees, double saturation, double value) {
    // fmod keeps the sign of its argument, so -30 stays -30 here and the next line turns it into
    // 330.
    double h = std::fmod(hueDegrees, 360.0);
    if (h < 0)
        h += 360.0;
    const double c = value * saturation;
    const double hp = h / 60.0;
    const double x = c * (1 - std::fabs(std::fmod(hp, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    // hp lies in [0, 6), so the sextant index is 0..5, and the default branch takes sextant 5.
    switch (static_cast<int>(hp)) {
    case 0:
        r = c, g = x;
        break;
    case 1:
        r = x, g = c;
        break;
    case 2:
        g = c, b = x;
        break;
    case 3:
        g = x, b = c;
        break;
    case 4:
        r = x, b = c;
        break;
    default:
        r = c, b = x;
        break;
    }
    const double m = value - c;
    return {static_cast<float>((r + m) * 255), static_cast<float>((g + m) * 255),
            static_cast<float>((b + m) * 255)};
}

float clamp01(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}

// Cubic Hermite ease with zero slope at both ends; inputs outside 0..1 give exactly 0 or 1 because
// of the clamp.
float smoothstep01(float t) {
    t = clamp01(t);
    return t * t * (3 - 2 * t);
}

// The angle of (x, y up) as a fraction of a full turn in [0, 1), counterclockwise from +x. A minimax
// polynomial (error about 1e-5 rad) is plenty for texture and border lookups and keeps libm's atan2
// out of the per-pixel loop.
float turnOf(float x, float y) {
    const float ax = std::fabs(x), ay = std::fabs(y);
    const float hi = std::max(ax, ay), lo = std::min(ax, ay);
    if (hi == 0)
        return 0;
    // a = lo / hi is in [0, 1], so the polynomial only has to approximate atan on the first
    // octant; the reflections below place the result in the right octant.
    const float a = lo / hi;
    const float s = a * a;
    float r = ((-0.0464964749f * s + 0.15931422f) * s - 0.327622764f) * s * a + a;
    // Swapping the roles of x and y reflects the angle across the diagonal: atan(a) becomes pi/2 -
    // atan(a).
    if (ay > ax)
        r = 1.57079637f - r;
    if (x < 0)
        r = 3.14159274f - r;
    if (y < 0)
        r = 6.28318548f - r;
    // Dividing by 2 pi turns radians into turns. Example: (0, 1) gives a = 0, r = pi/2 after the
    // reflection, and turn 0.25.
    const float turn = r * 0.159154943f;
    // A point just below +x gives r close to 2 pi, so the turn can round up to 1; this folds it
    // back to 0, keeping the result a valid table index.
    return turn >= 1.0f ? turn - 1.0f : turn;
}

// Engine angle of a clock hour, as a fraction of a turn.
double clockHourTurn(double hour) {
    // Clock hours run clockwise from the top, while turns run counterclockwise from +x. Example:
    // 12 o'clock gives -0.75, which wraps to 0.25 (straight up); 3 o'clock gives 0.
    double turn = (90.0 - 30.0 * hour) / 360.0;
    turn -= std::floor(turn);
    return turn;
}

// A periodic function of the angle sampled at a power-of-two count, read with linear interpolation.
class AngularTable {
public:
    // The mask size - 1 only wraps indices correctly when size is a power of two; the Renderer
    // builds these tables with 1024 bins.
    explicit AngularTable(int size, float fill = 0) : values_(size, fill), mask_(size - 1) {}

    // Expects a non-negative turn, so int truncation acts as floor. The second index wraps, so the
    // last bin blends into the first. Example: size 1024 and turn 0.9995 give f = 1023.488, which
    // interpolates between bin 1023 and bin 0.
    float at(float turn) const {
        const float f = turn * static_cast<float>(values_.size());
        const int i = static_cast<int>(f);
        const float frac = f - static_cast<float>(i);
        const float a = values_[i & mask_], b = values_[(i + 1) & mask_];
        return a + (b - a) * frac;
    }
    int size() const { return static_cast<int>(values_.size()); }
    // Sums in double so that 1024 floats near 1 lose no precision in the mean.
    float mean() const {
        double sum = 0;
        for (float v : values_)
            sum += v;
        return static_cast<float>(sum / static_cast<double>(values_.size()));
    }
    float max() const { return *std::max_element(values_.begin(), values_.end()); }
    void shift(float by) {
        for (float& v : values_)
            v += by;
    }
    // Index is wrapped by the mask, so negative or oversized indices land in the table.
    float& operator[](int i) { return values_[i & mask_]; }

    // Adds amplitude * raised cosine of full width widthTurns centred on centreTurn.
    void addRaisedCosine(double centreTurn, double widthTurns, double amplitude) {
        const int n = size();
        for (int i = 0; i < n; ++i) {
            // Subtracting the rounded value wraps delta into [-0.5, 0.5], so a bump near 0 also
            // spreads across the seam. Example: bin 0.98 with centre 0.02 gives delta -0.04, not
            // 0.96.
            double delta = static_cast<double>(i) / n - centreTurn;
            delta -= std::round(delta);
            // The raised cosine adds the full amplitude at delta 0 and nothing at ±widthTurns/2,
            // with a smooth slope at both ends.
            if (std::fabs(delta) < widthTurns / 2)
                values_[i] +=
                    static_cast<float>(amplitude * 0.5 * (1 + std::cos(2 * kPi * delta / widthTurns)));
        }
    }

private:
    std::vector<float> values_;
    int mask_;
};

// Zero-mean zigzag of the given peak amplitude: a few whole angular frequencies, so the mean radius
// over the turn stays where it was.
void addWobble(AngularTable& table, double amplitude, std::uint64_t seed) {
    SynthRandom rnd(seed);
    const int n = table.size();
    std::vector<double> wobble(n, 0.0);
    // Six cosines with integer frequencies 4..19 each sum to zero over a full table, as long as
    // the table has more than 38 bins.
    for (int k = 0; k < 6; ++k) {
        const int freq = 4 + rnd.below(16);
        const double phase = rnd.uniform(0, 2 * kPi), amp = rnd.uniform(0.5, 1.0);
        for (int i = 0; i < n; ++i)
            wobble[i] += amp * std::cos(2 * kPi * freq * i / n + phase);
    }
    // Starting the peak at 1e-9 keeps the division below finite if every cosine cancels.
    // Normalising by the peak makes the largest added value exactly ±amplitude.
    double peak = 1e-9;
    for (double v : wobble)
        peak = std::max(peak, std::fabs(v));
    for (int i = 0; i < n; ++i)
        table[i] += static_cast<float>(amplitude * wobble[i] / peak);
}

// Smallest power of two not below n. Example: 300 gives 512, and any n ≤ 1 gives 1.
int powerOfTwoAtLeast(int n) {
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// A function of the angle (a power-of-two count of bins, periodic) and of a relative radius 0..1,
// stored row by row per radius and read with bilinear interpolation.
class PolarMap {
public:
    // True until allocate has been called; ScleraVessels stays empty when vessels are off, and the
    // Renderer checks this before reading it.
    bool empty() const { return values_.empty(); }

    // turn must be in [0, 1). Angular bins wrap with the mask, which needs na_ to be a power of
    // two, and there must be at least two radial rows.
    float at(float turn, float rho) const {
        const float fa = turn * static_cast<float>(na_);
        // Callers sample a pixel or so inside the map's inner edge; those read the edge itself.
        const float fr = std::clamp(rho, 0.0f, 1.0f) * static_cast<float>(nr_ - 1);
        // ir is capped at nr_ - 2 so row ir + 1 exists. Example: rho = 1 gives fr = nr_ - 1, ir =
        // nr_ - 2 and tr = 1, which reads the last row exactly.
        const int ia = static_cast<int>(fa), ir = std::min(static_cast<int>(fr), nr_ - 2);
        const float ta = fa - static_cast<float>(ia), tr = fr - static_cast<float>(ir);
        const float* r0 = values_.data() + static_cast<std::size_t>(ir) * na_;
        const float* r1 = r0 + na_;
        const int a0 = ia & (na_ - 1), a1 = (ia + 1) & (na_ - 1);
        const float top = r0[a0] + (r0[a1] - r0[a0]) * ta;
        const float bottom = r1[a0] + (r1[a1] - r1[a0]) * ta;
        return top + (bottom - top) * tr;
    }

protected:
    // Zero-fills the map. Row ir stands for relative radius ir / (radii - 1), so the first and
    // last rows sit exactly on the two edges.
    void allocate(int angles, int radii) {
        na_ = angles;
        nr_ = radii;
        values_.assign(static_cast<std::size_t>(na_) * nr_, 0.0f);
    }

    int na_ = 0, nr_ = 0;
    std::vector<float> values_;
};

// Iris relief in polar form (angle x relative radius 0..1), values around -1..1: radial fibres that
// twist slowly, broad pigment blotches, contraction furrows near the border and crypts. Polar storage
// keeps the look the same at every image size and makes the per-pixel cost one bilinear read.
class IrisTexture : public PolarMap {
public:
    IrisTexture(const SynthEyeParams& p) {
        const double radius = p.irisRadius;
        // About one angular bin per 1.5 px of iris circumference and one radial row per 2 px of
        // radius. Example: radius 100 gives 418 bins, rounded up to 512, and 50 rows.
        allocate(powerOfTwoAtLeast(std::clamp(static_cast<int>(2 * kPi * radius / 1.5), 256, 4096)),
                 std::clamp(static_cast<int>(std::ceil(radius / 2)), 32, 512));
        // With no texture the map stays all zeros; the Renderer also skips reading it when its
        // gain is zero.
        if (p.textureStrength <= 0)
            return;
        // Each feature mixes the seed with its own value (11 here, 17 for collarette wobble, 23
        // for vessels, 29 for noise, 37 for lashes), so the features draw from separate streams.
        SynthRandom rnd(mixSeed(p.seed, 11));
        // Both fibre patterns come from the same stream in a fixed order, so a seed always gives
        // the same pair.
        const std::vector<float> fibresA = fibres(rnd), fibresB = fibres(rnd);

        // A coarse 24 x 6 grid of random values, later upsampled bilinearly, gives the broad
        // pigment blotches.
        constexpr int blotchA = 24, blotchR = 6;
        std::vector<float> blotch(blotchA * blotchR);
        for (float& v : blotch)
            v = static_cast<float>(rnd.uniform(-1, 1));

        const double twistPhase = rnd.uniform(0, 2 * kPi), mixPhase = rnd.uniform(0, 2 * kPi);
        // Each row reads fibresA shifted by a sinusoidal function of rho, so the straight streaks
        // curve slowly. Example: 0.005 turns at 512 bins shifts a row by up to ±2.56 bins.
        const double twistTurns = rnd.uniform(0.002, 0.008);
        for (int ir = 0; ir < nr_; ++ir) {
            const double rho = static_cast<double>(ir) / (nr_ - 1);
            const double shift = twistTurns * std::sin(2 * kPi * 1.3 * rho + twistPhase) * na_;
            // Splits the shift into whole bins and a fraction for linear interpolation. floor
            // keeps negative shifts correct, and the mask wraps the resulting negative indices.
            const int shiftI = static_cast<int>(std::floor(shift));
            const float shiftF = static_cast<float>(shift - shiftI);
            // mixA lies in 0..1 and swings with radius, so the twisted pattern A and the straight
            // pattern B take turns dominating.
            const float mixA = static_cast<float>(0.5 + 0.5 * std::sin(2 * kPi * 1.7 * rho + mixPhase));
            const double br = rho * (blotchR - 1);
            // Capping br0 at blotchR - 2 keeps row br0 + 1 inside the grid; at rho = 1 this gives
            // br0 = 4 and brf = 1.
            const int br0 = std::min(static_cast<int>(br), blotchR - 2);
            const float brf = static_cast<float>(br - br0);
            float* row = values_.data() + static_cast<std::size_t>(ir) * na_;
            for (int ia = 0; ia < na_; ++ia) {
                const float a0 = fibresA[(ia + shiftI) & (na_ - 1)],
                            a1 = fibresA[(ia + shiftI + 1) & (na_ - 1)];
                const float a = a0 + (a1 - a0) * shiftF;
                const float fib = mixA * a + (1 - mixA) * fibresB[ia];
                const double ba = static_cast<double>(ia) * blotchA / na_;
                const int ba0 = static_cast<int>(ba);
                const float baf = static_cast<float>(ba - ba0);
                // The blotch grid is periodic in angle, so the right neighbour of the last column
                // is column 0.
                const int ba1 = (ba0 + 1) % blotchA;
                const float top = blotch[br0 * blotchA + ba0] +
                                  (blotch[br0 * blotchA + ba1] - blotch[br0 * blotchA + ba0]) * baf;
                const float bottom =
                    blotch[(br0 + 1) * blotchA + ba0] +
                    (blotch[(br0 + 1) * blotchA + ba1] - blotch[(br0 + 1) * blotchA + ba0]) * baf;
                // Fibres dominate and blotches modulate them. The sum can exceed ±1, which the
                // final clamp bounds.
                row[ia] = 0.8f * fib + 0.35f * (top + (bottom - top) * brf);
            }
        }

        // Two to four furrows, each placed near the outer border (rho 0.72..0.92) and centred at a
        // random angle t0.
        const int furrows = 2 + rnd.below(3);
        for (int k = 0; k < furrows; ++k) {
            const double rho0 = rnd.uniform(0.72, 0.92), t0 = rnd.uniform(0, 1);
            const double width = 0.012, depth = rnd.uniform(0.2, 0.45);
            std::vector<float> arc(na_); // each furrow runs along part of the circle only
            // 0.5 + 1.5 cos, clamped to 0..1, is nonzero where cos > -1/3 (about 109.5° either
            // side of t0) and reaches full depth where cos ≥ 1/3 (about 70.5° either side).
            for (int ia = 0; ia < na_; ++ia)
                arc[ia] = static_cast<float>(
                    depth * std::clamp(0.5 + 1.5 * std::cos(2 * kPi * (static_cast<double>(ia) / na_ - t0)),
                                       0.0, 1.0));
            for (int ir = 0; ir < nr_; ++ir) {
                const double rho = static_cast<double>(ir) / (nr_ - 1);
                // Gaussian across the radius, 0.012 wide in relative radius. Rows more than about
                // 2.63 widths from rho0 add under 1e-3 and are skipped.
                const float radial =
                    static_cast<float>(std::exp(-((rho - rho0) / width) * ((rho - rho0) / width)));
                if (radial < 1e-3f)
                    continue;
                float* row = values_.data() + static_cast<std::size_t>(ir) * na_;
                for (int ia = 0; ia < na_; ++ia)
                    row[ia] -= radial * arc[ia];
            }
        }

        // Crypts sit just outside the collarette, 0.06 relative radius beyond it, or from the
        // middle of the iris when there is no collarette.
        const double innerRho = p.collaretteRadius > 0 ? p.collaretteRadius / radius + 0.06 : 0.5;
        for (int k = 0; k < p.cryptCount; ++k) {
            // The lower bound is capped at 0.8, so the draw range never inverts against the 0.88
            // upper bound.
            const double tc = rnd.uniform(0, 1), rc = rnd.uniform(std::min(innerRho, 0.8), 0.88);
            const double dt = rnd.uniform(0.006, 0.02), dr = rnd.uniform(0.03, 0.08),
                         depth = rnd.uniform(0.5, 1.0);
            // The rows are clamped to the map; the angular bins may run below 0 or past na_ and
            // are wrapped by the mask when written.
            const int ir0 = std::max(0, static_cast<int>((rc - dr) * (nr_ - 1)));
            const int ir1 = std::min(nr_ - 1, static_cast<int>((rc + dr) * (nr_ - 1)) + 1);
            const int ia0 = static_cast<int>(std::floor((tc - dt) * na_)),
                      ia1 = static_cast<int>(std::ceil((tc + dt) * na_));
            for (int ir = ir0; ir <= ir1; ++ir) {
                const double qr = (static_cast<double>(ir) / (nr_ - 1) - rc) / dr;
                for (int ia = ia0; ia <= ia1; ++ia) {
                    const double qt = (static_cast<double>(ia) / na_ - tc) / dt;
                    // q is the squared elliptical distance from the crypt centre. depth * (1 -
                    // q)^2 digs a pit that is deepest in the middle and smooth at its rim.
                    const double q = qr * qr + qt * qt;
                    if (q < 1)
                        values_[static_cast<std::size_t>(ir) * na_ + (ia & (na_ - 1))] -=
                            static_cast<float>(depth * (1 - q) * (1 - q));
                }
            }
        }
        // Bounds the relief after fibres, blotches, furrows and crypts have stacked on one
        // another.
        for (float& v : values_)
            v = std::clamp(v, -1.5f, 1.5f);
    }

private:
    // Streaks: many integer angular frequencies with random phases, sharpened a little.
    std::vector<float> fibres(SynthRandom& rnd) const {
        // Amplitudes fall as 1 / sqrt(freq), so the coarse streaks outweigh the fine ones.
        std::vector<double> sum(na_, 0.0);
        for (int k = 0; k < 40; ++k) {
            // Fine fibres only show on large irises; the draws stay the same either way so a seed
            // gives the same coarse pattern at every size.
            const int freq = k < 24 ? 12 + rnd.below(150) : 160 + rnd.below(500);
            const double amp = 1.0 / std::sqrt(static_cast<double>(freq)), phase = rnd.uniform(0, 2 * kPi);
            // Frequencies above na_ / 4 would have fewer than four bins per period, so they are
            // left out rather than aliased.
            if (freq > na_ / 4)
                continue;
            for (int i = 0; i < na_; ++i)
                sum[i] += amp * std::cos(2 * kPi * freq * static_cast<double>(i) / na_ + phase);
        }
        // Normalising by the largest absolute value maps the sum into [-1, 1].
        double peak = 1e-9;
        for (double v : sum)
            peak = std::max(peak, std::fabs(v));
        std::vector<float> out(na_);
        for (int i = 0; i < na_; ++i) {
            const double v = sum[i] / peak;
            // The sign-preserving power 0.8 pushes small values away from zero, which sharpens the
            // streaks while keeping them in [-1, 1].
            out[i] = static_cast<float>(std::copysign(std::pow(std::fabs(v), 0.8), v));
        }
        return out;
    }
};

// Blood vessels of the sclera in polar form around the iris centre: angle x distance from the iris
// border out to one more iris radius, values the vessel's opacity. They wander in from the periphery
// and thin out towards the limbus.
class ScleraVessels : public PolarMap {
public:
    explicit ScleraVessels(const SynthEyeParams& p) {
        // With vessels off, allocate is never called, so empty() stays true and sceneRow never
        // samples the map.
        if (p.scleraVessels <= 0)
            return;
        const double radius = p.irisRadius;
        // About two angular bins per pixel of iris circumference. Row sr covers distance radius *
        // (1 + sr), so the rows span the iris border out to twice the radius.
        allocate(powerOfTwoAtLeast(std::clamp(static_cast<int>(4 * kPi * radius), 512, 8192)),
                 std::clamp(static_cast<int>(std::ceil(radius / 2)), 32, 512));
        SynthRandom rnd(mixSeed(p.seed, 23));
        // Vessel widths grow in proportion to the iris once it is wider than 220 px, so large
        // images do not get hair-thin vessels.
        const double pixelScale = std::max(1.0, radius / 220);
        const int count = 6 + rnd.below(10);
        for (int k = 0; k < count; ++k) {
            const double t0 = rnd.uniform(0, 1), amp = rnd.uniform(0.004, 0.025),
                         freq = rnd.uniform(0.8, 3.5);
            const double phase = rnd.uniform(0, 2 * kPi), inner = rnd.uniform(0.02, 0.25),
                         outer = rnd.uniform(0.5, 1.0);
            const double width = rnd.uniform(0.7, 2.2) * pixelScale, opacity = rnd.uniform(0.35, 0.9);
            for (int ir = 0; ir < nr_; ++ir) {
                const double sr = static_cast<double>(ir) / (nr_ - 1);
                // Each vessel only spans its own band [inner, outer] of relative distance.
                if (sr < inner || sr > outer)
                    continue;
                const double along = (sr - inner) / (outer - inner); // 0 at the limbus end
                const double w = width * (0.4 + 0.6 * along);
                // Converts a pixel width to turns at the circumference of this row. Example:
                // radius 100, sr 0.5 and w 1.5 give 1.5 / (2 pi * 150), about 0.0016 turn.
                const double turns = w / (2 * kPi * radius * (1 + sr));
                const double centre = t0 + amp * std::sin(2 * kPi * freq * sr + phase);
                const double fade = std::min(1.0, along * 6); // the limbus end fades out
                // Covers ±2 widths around the centre, beyond which exp(-q^2) is below 0.02.
                // Indices may fall outside 0..na_ - 1 and are wrapped when written.
                const int ia0 = static_cast<int>(std::floor((centre - 2 * turns) * na_));
                const int ia1 = static_cast<int>(std::ceil((centre + 2 * turns) * na_));
                for (int ia = ia0; ia <= ia1; ++ia) {
                    const double q = (static_cast<double>(ia) / na_ - centre) / turns;
                    const float v = static_cast<float>(opacity * fade * std::exp(-q * q));
                    float& cell = values_[static_cast<std::size_t>(ir) * na_ + (ia & (na_ - 1))];
                    // Taking the maximum means crossing vessels never become more opaque than the
                    // stronger one.
                    cell = std::max(cell, v);
                }
            }
        }
    }
};

// Runs fn(y0, y1) over blocks of rows on up to `threads` threads. Every row is computed the same way
// whichever thread takes it, so the result never depends on the thread count.
template <typename Fn> void forEachRowBlock(int height, int threads, Fn&& fn, int block = 16) {
    // With a single thread, fn runs once over the whole range on the calling thread.
    if (threads <= 1) {
        fn(0, height);
        return;
    }
    // The shared counter hands out blocks first come, first served; fetch_add returns the start of
    // the block this thread claimed.
    std::atomic<int> next{0};
    auto worker = [&] {
        for (;;) {
            const int y0 = next.fetch_add(block);
            if (y0 >= height)
                return;
            fn(y0, std::min(height, y0 + block));
        }
    };
    std::vector<std::thread> pool;
    // Starts threads - 1 helpers, and the calling thread works as the last one.
    for (int i = 1; i < threads; ++i)
        pool.emplace_back(worker);
    worker();
    // Joining before returning keeps everything fn captured by reference alive for as long as any
    // thread uses it.
    for (std::thread& t : pool)
        t.join();
}

// Holds the parameters by reference, so they must outlive the Renderer. After construction, every
// member is only read.
class Renderer {
public:
    explicit Renderer(const SynthEyeParams& p)
        : p_(p), texture_(p), vessels_(p), bulge_(1024, 1.0f), pupilScale_(1024, 1.0f) {
        // truthOf supplies the pupil centre, which can differ from the iris centre.
        const SynthEyeTruth truth = truthOf(p);
        cx_ = static_cast<float>(p.irisCenterX);
        cy_ = static_cast<float>(p.irisCenterY);
        r_ = static_cast<float>(p.irisRadius);
        pcx_ = static_cast<float>(truth.pupilCenterX);
        pcy_ = static_cast<float>(truth.pupilCenterY);
        const double phi = p.pupilAngle * kPi / 180;
        cosPhi_ = static_cast<float>(std::cos(phi));
        sinPhi_ = static_cast<float>(std::sin(phi));
        // Reciprocals of the semi-axes (2 / axis), so the rotated pupil coordinates are measured
        // in semi-axes and the drawn ellipse lies at q = 1.
        invA_ = static_cast<float>(2 / p.pupilMajorAxis);
        invB_ = static_cast<float>(2 / p.pupilMinorAxis);

        hasBumps_ = !p.borderBumps.empty();
        for (const SynthBorderBump& bump : p.borderBumps) {
            // Protrusions enlarge the border and other kinds shrink it. Example: a protrusion at 3
            // o'clock, 20° wide and 10% deep, adds 0.1 at turn 0, tapering to nothing 10° either
            // side.
            const double sign = bump.kind == SynthBumpKind::protrusion ? 1 : -1;
            pupilScale_.addRaisedCosine(clockHourTurn(bump.clockHour), bump.widthDegrees / 360,
                                        sign * bump.depthPercent / 100);
        }
        // Bumps keep the border's mean radius, so the pupil/iris ratio of the ellipse stays the drawn
        // one: the rest of the border gives back what a bump takes or adds.
        const float meanScale = pupilScale_.mean(), maxScale = pupilScale_.max() - meanScale + 1;
        pupilScale_.shift(1 - meanScale);
        ruffWidth_ = static_cast<float>(p.ruffWidth * p.irisRadius);
        ruffDarkness_ = ruffWidth_ > 0 ? static_cast<float>(p.ruffDarkness) : 0.0f;
        // Half-size of the square around the pupil centre where withPupil is called: the largest
        // bumped semi-major axis, a 2 px margin and the ruff.
        pupilReach_ = static_cast<float>(p.pupilMajorAxis / 2 * maxScale + 2) + ruffWidth_;
        // Beyond this normalised radius neither the pupil nor its ruff reaches.
        const float outer = 1 + (ruffWidth_ + 2) * invB_;
        qCutoff2_ = outer * outer;

        collarette_ = static_cast<float>(p.collaretteRadius);
        if (p.collaretteIrregularity > 0)
            addWobble(bulge_, p.collaretteIrregularity, mixSeed(p.seed, 17));
        if (p.collaretteBulgePercent > 0)
            bulge_.addRaisedCosine(clockHourTurn(p.collaretteBulgeClockHour),
                                   p.collaretteBulgeWidthDegrees / 360, p.collaretteBulgePercent / 100);
        // The ring is at least 1.5 px wide on each side, so small irises still show it.
        ringHalfWidth_ = std::max(1.5f, 0.025f * r_);
        ringLevel_ = static_cast<float>(p.collaretteBrightness);

        ciliary_ = hsvToRgb(p.irisHue, p.irisSaturation, p.irisValue);
        // The pupillary zone takes the ciliary colour scaled by a factor, which keeps the same
        // hue.
        pupillary_ = scaled(ciliary_, static_cast<float>(p.pupillaryZoneFactor));
        textureGain_ = static_cast<float>(0.3 * p.textureStrength);
        limbusStart_ = static_cast<float>(1 - p.limbusWidth);
        // The limbus ramp covers relative radius 1 - limbusWidth to 1; invLimbusWidth_ turns a
        // position on it into 0..1.
        invLimbusWidth_ = static_cast<float>(1 / p.limbusWidth);
        limbusDarkness_ = static_cast<float>(p.limbusDarkness);

        const float pb = static_cast<float>(p.pupilBrightness);
        // The pupil is grey with slightly more blue.
        pupil_ = {pb, pb, pb * 1.06f};
        const float s = static_cast<float>(p.scleraBrightness);
        sclera_ = {s, s * 0.985f, s * 0.965f};
        const float tone = static_cast<float>(p.skinTone);
        // Skin tone 0 gives the first colour and tone 1 the second, with linear blends in between.
        skin_ = mix({232, 188, 165}, {122, 82, 62}, tone);
        caruncleColour_ = scaled({214, 118, 124}, 1 - 0.3f * tone);
        tint_ = static_cast<float>(p.skinTint);
        hasVessels_ = !vessels_.empty();
        vesselStrength_ = static_cast<float>(std::min(1.0, p.scleraVessels));
        // The vessel colour follows sclera brightness, so the contrast between vessel and sclera
        // stays about the same.
        vessel_ = scaled({178, 52, 56}, s / 225);

        // Both helpers read r_ and the image size, so they have to run after those are set above.
        setUpLids();
        setUpVignette();

        highlightRadius_ = static_cast<float>(p.highlightRadius);
        highlightX_ = static_cast<float>(p.highlightX);
        highlightY_ = static_cast<float>(p.highlightY);
        highlightIntensity_ = static_cast<float>(p.highlightIntensity);
    }

    // One row of the scene as linear 0..255 floats, three per pixel.
    void sceneRow(int y, float* out) const {
        const int w = p_.width;
        const float fy = static_cast<float>(y);
        const float dy = fy - cy_;
        const float dy2 = dy * dy;
        const float rowVignette = vigRow_[y];
        const float rowLight = lightRow_[y];

        // The empty range (w, -1) stands for rows that miss the iris; otherwise the span covers
        // the circle of radius r + 1, so the anti-aliased edge is included.
        int irisX0 = w, irisX1 = -1;
        const float reach = r_ + 1.0f;
        if (std::fabs(dy) < reach) {
            const float half = std::sqrt(reach * reach - dy2);
            irisX0 = std::max(0, static_cast<int>(std::ceil(cx_ - half)));
            irisX1 = std::min(w - 1, static_cast<int>(std::floor(cx_ + half)));
        }
        // These per-row tests let the pixel loop skip the pupil, highlight and caruncle code on
        // rows that cannot reach them.
        const bool pupilRow = std::fabs(fy - pcy_) < pupilReach_;
        const bool highlightRow = highlightRadius_ > 0 && std::fabs(fy - highlightY_) < highlightRadius_;
        const bool caruncleRow = hasCaruncle_ && std::fabs(fy - caruncleY_) < caruncleB_ * 1.4f;

        for (int x = 0; x < w; ++x) {
            const float fx = static_cast<float>(x);
            const float dx = fx - cx_;
            const float d = std::sqrt(dx * dx + dy2);

            Rgb c = sclera_;
            if (hasVessels_ && d > r_ - 1 && d < 2 * r_) {
                // Image y grows downward while turnOf expects y up, hence -dy. The relative
                // distance (d - r) / r is clamped at 0 inside the map.
                const float v = vessels_.at(turnOf(dx, -dy), (d - r_) / r_);
                if (v > 0.004f)
                    c = mix(c, vessel_, v * vesselStrength_);
            }
            if (tint_ > 0) {
                // The skin tint rises from 1.1 to 2 iris radii and is squared so it starts gently.
                // Example: d = 1.55 r gives t = 0.5 and weight tint * 0.25.
                const float t = clamp01((d - 1.1f * r_) / (0.9f * r_));
                c = mix(c, skin_, tint_ * t * t);
            }
            if (caruncleRow && std::fabs(fx - caruncleX_) < caruncleA_ * 1.4f)
                c = caruncle(fx, fy, c);
            if (x >= irisX0 && x <= irisX1) {
                // Gives 1 for d ≤ r - 0.5 and 0 for d ≥ r + 0.5, a one-pixel anti-aliased iris
                // edge.
                const float coverage = clamp01(r_ - d + 0.5f);
                if (coverage > 0) {
                    Rgb iris = irisAt(dx, dy, d);
                    // The pupil is blended into the iris colour before the iris is blended over
                    // the sclera, so a pupil can never show outside the iris disc.
                    if (pupilRow && std::fabs(fx - pcx_) < pupilReach_)
                        iris = withPupil(fx, fy, iris);
                    c = mix(c, iris, coverage);
                }
            }
            if (highlightRow && std::fabs(fx - highlightX_) < highlightRadius_)
                c = withHighlight(fx, fy, c, highlightX_, highlightY_, highlightRadius_, highlightIntensity_);
            for (const SynthHighlight& extra : p_.extraHighlights)
                if (extra.radius > 0 && std::fabs(fy - static_cast<float>(extra.y)) < extra.radius &&
                    std::fabs(fx - static_cast<float>(extra.x)) < extra.radius)
                    c = withHighlight(fx, fy, c, static_cast<float>(extra.x), static_cast<float>(extra.y),
                                      static_cast<float>(extra.radius), static_cast<float>(extra.intensity));
            // Lids come after the highlights, so a lid hides any reflection it covers.
            c = withLids(x, fy, c);

            // vigCol_ + vigRow_ is 0 at the image centre and 1 at the corners, so the corners lose
            // the full vignette fraction. The light term then scales everything by 1 ±
            // illumination.
            const float v = (1 - vignette_ * (vigCol_[x] + rowVignette)) * (1 + lightCol_[x] + rowLight);
            out[3 * x] = c.r * v;
            out[3 * x + 1] = c.g * v;
            out[3 * x + 2] = c.b * v;
        }
    }

private:
    Rgb irisAt(float dx, float dy, float d) const {
        const float rho = d / r_;
        const float turn = turnOf(dx, -dy);
        // The texture lookup is skipped entirely when the texture gain is zero.
        const float relief = textureGain_ > 0 ? texture_.at(turn, rho) : 0.0f;
        Rgb base = ciliary_;
        float ring = 0;
        if (collarette_ > 0) {
            // The pupillary/ciliary boundary radius varies with angle through the wobble and bulge
            // table.
            const float c = collarette_ * bulge_.at(turn);
            // The zone boundary is anti-aliased over about 1.5 px so the step has no stair edges.
            base = mix(pupillary_, ciliary_, clamp01((d - c) * 0.7f + 0.5f));
            // The ring adds ringLevel_ * (1 - q^2)^2: full height on the zone boundary, zero at
            // ±ringHalfWidth_. It is added equally to all channels, after the texture.
            const float q = (d - c) / ringHalfWidth_;
            if (q > -1 && q < 1)
                ring = ringLevel_ * (1 - q * q) * (1 - q * q);
        }
        float m = 1 + textureGain_ * relief;
        // Example: limbus width 0.1, darkness 0.5 and rho 0.95 give smoothstep(0.5) = 0.5, so m is
        // multiplied by 0.75.
        if (rho > limbusStart_)
            m *= 1 - limbusDarkness_ * smoothstep01((rho - limbusStart_) * invLimbusWidth_);
        // Heavy texture combined with limbus darkening could make m negative, so it is held at
        // zero.
        m = std::max(m, 0.0f);
        return {base.r * m + ring, base.g * m + ring, base.b * m + ring};
    }

    Rgb withPupil(float fx, float fy, Rgb iris) const {
        // Rotates into the ellipse frame by the pupil angle, measured counterclockwise with y up,
        // and divides by the semi-axes.
        const float x = fx - pcx_, y = pcy_ - fy; // y up
        const float u = (x * cosPhi_ + y * sinPhi_) * invA_;
        const float v = (-x * sinPhi_ + y * cosPhi_) * invB_;
        const float q2 = u * u + v * v;
        // The early exit is only allowed without bumps, because a protrusion can push the border
        // past the cutoff computed for the plain ellipse.
        if (!hasBumps_ && q2 > qCutoff2_)
            return iris;
        float q = std::sqrt(q2);
        // |grad q| in pixels^-1 turns the normalised radius into a signed distance in pixels.
        const float gu = u * invA_, gv = v * invB_;
        float grad = q > 1e-6f ? std::sqrt(gu * gu + gv * gv) / q : invA_;
        if (hasBumps_) {
            const float scale = pupilScale_.at(turnOf(x, y));
            // Dividing by the local scale moves the border to q = scale, so a protrusion of 0.1
            // pushes it out to 1.1 semi-axes at that angle.
            q /= scale;
            grad /= scale;
        }
        const float outside = (q - 1) / grad; // pixels beyond the border
        // The ruff darkens from 1 px inside the border out to ruffWidth_ beyond it. It is
        // strongest at the border and fades as 1 - t^2. Example: darkness 0.4 at t = 0.5
        // multiplies the iris by 0.7.
        if (ruffDarkness_ > 0 && outside > -1 && outside < ruffWidth_) {
            const float t = std::max(outside, 0.0f) / ruffWidth_;
            iris = scaled(iris, 1 - ruffDarkness_ * (1 - t * t));
        }
        // Pixels more than half a pixel inside the border are pure pupil, giving a one-pixel
        // anti-aliased edge.
        const float coverage = clamp01(0.5f - outside);
        return coverage > 0 ? mix(iris, pupil_, coverage) : iris;
    }

    static Rgb withHighlight(float fx, float fy, Rgb c, float hx, float hy, float radius, float intensity) {
        const float dx = fx - hx, dy = fy - hy;
        const float d = std::sqrt(dx * dx + dy * dy) / radius;
        if (d >= 1)
            return c;
        // Full intensity out to 0.55 of the radius, then a smoothstep fade to zero at the radius;
        // h is the fraction of the way to white.
        const float h = intensity * (1 - smoothstep01((d - 0.55f) / 0.45f));
        return {c.r + (255 - c.r) * h, c.g + (255 - c.g) * h, c.b + (255 - c.b) * h};
    }

    // The caruncle fills the tip of the nasal corner (the lids drawn over it shape its outline), with the
    // pale crescent of the conjunctival fold on its temporal side.
    Rgb caruncle(float fx, float fy, Rgb c) const {
        // Coordinates normalised by the caruncle's semi-axes, so its ellipse lies at q = 1.
        const float u = (fx - caruncleX_) / caruncleA_, v = (fy - caruncleY_) / caruncleB_;
        const float q = std::sqrt(u * u + v * v);
        if (q >= 1.4f)
            return c;
        // The fold is drawn only outside most of the ellipse and away from the nasal side. It
        // peaks at q = 1.12 and is zero at 0.90 and 1.34.
        if (q > 0.9f && u * nasalDir_ < 0.3f) {
            const float fold = clamp01(1 - std::fabs(q - 1.12f) / 0.22f);
            c = mix(c, {232, 178, 172}, 0.45f * fold);
        }
        // Coverage rises from 0 at q = 1 to 1 at q = 0.8, a soft rim.
        const float coverage = clamp01((1 - q) / 0.2f);
        if (coverage <= 0)
            return c;
        // Darker and redder towards the middle, and bumpy, like the moist tissue it is.
        const float core = clamp01(1 - q);
        // The product of two sines keeps the brightness within ±5%, a fixed pattern in normalised
        // coordinates.
        const float bumps = 0.95f + 0.05f * std::sin(u * 7.0f + v * 5.0f) * std::sin(v * 11.0f - u * 3.0f);
        const Rgb pink = {caruncleColour_.r * (0.92f + 0.08f * core) * bumps,
                          caruncleColour_.g * (1 - 0.25f * core) * bumps,
                          caruncleColour_.b * (1 - 0.2f * core) * bumps};
        return mix(c, pink, coverage);
    }

    // How dark the lashes hanging from the upper lid make this pixel, 0 to 1: curved strands from the
    // lid margin, each with its own length and place, thinning towards the tip.
    float lashShade(int x, float toUpper) const {
        // Lashes exist only below the upper margin, down to lashLength_ pixels into the opening.
        if (lashStrength_ <= 0 || toUpper <= 0 || toUpper >= lashLength_)
            return 0;
        const float t = toUpper / lashLength_;
        // Shifts x by a slant proportional to depth plus a curl growing with its square, so each
        // strand leans and bends as it hangs.
        const float u = static_cast<float>(x) - lashSlant_ * toUpper - lashCurl_ * t * t * lashLength_;
        const float cell = u / lashSpacing_;
        const float index = std::floor(cell);
        // Each strand owns one lashSpacing_-wide cell. Hashing the cell index gives the same
        // strand in every row, so strands stay continuous down the image.
        const std::uint64_t hash = mixSeed(lashSeed_, static_cast<std::uint64_t>(static_cast<std::int64_t>(index)));
        // The low 16 bits give the strand length, 0.45 to 1 of lashLength_.
        const float length = 0.45f + 0.55f * static_cast<float>(hash & 0xffff) / 65535.0f;
        if (t >= length)
            return 0;
        // The next 16 bits place the strand between 0.2 and 0.8 of its cell.
        const float centre = 0.5f + 0.6f * (static_cast<float>(hash >> 16 & 0xffff) / 65535.0f - 0.5f);
        const float distance = std::fabs(cell - index - centre) * lashSpacing_;
        // The half-width tapers from half the lash width to 0.25 px at the tip; the + 0.5 in the
        // next line gives a one-pixel anti-aliased edge.
        const float halfWidth = 0.5f * lashWidthPx_ * (1 - t / length) + 0.25f;
        return lashStrength_ * clamp01(halfWidth - distance + 0.5f);
    }

    Rgb withLids(int x, float fy, Rgb c) const {
        if (!hasLids_)
            return c;
        // With no upper lid the edge is -infinity, so toUpper is +infinity and every lid test
        // below fails.
        const float toUpper = fy - upperEdge_[x]; // > 0 inside the opening
        const float toLower = lowerEdge_[x] - fy;
        if (const float lash = lashShade(x, toUpper); lash > 0)
            c = scaled(c, 1 - 0.85f * lash);
        // Pixels clear of the upper shadow and of the lower margin band keep their colour.
        if (toUpper > shadowWidth_ && toLower > lashWidth_)
            return c;
        // The shadow under the upper lid darkens by up to 30% at the margin, falling off
        // quadratically.
        if (toUpper > 0 && toUpper < shadowWidth_) {
            const float s = 1 - toUpper / shadowWidth_;
            c = scaled(c, 1 - 0.3f * s * s);
        }
        // One-pixel anti-aliased coverage for each lid; toUpper and toLower are negative inside
        // the lid skin.
        const float inUpper = clamp01(0.5f - toUpper), inLower = clamp01(0.5f - toLower);
        if (inUpper <= 0 && inLower <= 0)
            return c;
        // A dark lash line along the upper margin, a faint wet line along the lower one.
        Rgb lid = skin_;
        // The lid covering more of the pixel decides its colour.
        if (inUpper >= inLower) {
            // At the upper margin the lash line darkens the skin by 75%, fading out within
            // lashWidth_ px into the lid. A milder fold shade fades out over four shadow widths.
            const float lash = clamp01(1 + toUpper / lashWidth_);
            const float fold = clamp01(1 + toUpper / (4 * shadowWidth_));
            lid = scaled(lid, (1 - 0.75f * lash) * (1 - 0.12f * fold));
        } else {
            const float margin = clamp01(1 + toLower / lashWidth_);
            lid = mix(lid, {200, 120, 115}, 0.35f * margin);
        }
        return mix(c, lid, std::max(inUpper, inLower));
    }

    void setUpLids() {
        const int w = p_.width;
        // A nasal corner needs both lids meeting at it, so it switches on both.
        const bool upper = p_.upperLidCover > 0 || p_.nasalCorner;
        const bool lower = p_.lowerLidCover > 0 || p_.nasalCorner;
        hasLids_ = upper || lower;
        upperEdge_.assign(w, -kInf);
        lowerEdge_.assign(w, kInf);
        // Minimum widths keep the lash line and shadow visible on small irises.
        lashWidth_ = std::max(1.5f, 0.035f * r_);
        shadowWidth_ = std::max(2.0f, 0.09f * r_);
        if (!hasLids_)
            return;
        if (upper && p_.lashes > 0) {
            SynthRandom rnd(mixSeed(p_.seed, 37));
            // More lashes means stronger, longer and denser strands. Example: lashes 1 with radius
            // 100 gives strength 1, length 40 px and spacing max(2, 3) = 3 px.
            lashStrength_ = static_cast<float>(0.4 + 0.6 * p_.lashes);
            lashLength_ = static_cast<float>((0.18 + 0.22 * p_.lashes) * p_.irisRadius);
            lashSpacing_ = std::max(2.0f, static_cast<float>((0.06 - 0.03 * p_.lashes) * p_.irisRadius));
            lashWidthPx_ = std::max(0.8f, 0.012f * r_);
            lashSlant_ = static_cast<float>(rnd.uniform(-0.35, 0.35));
            lashCurl_ = static_cast<float>(rnd.uniform(-0.3, 0.3));
            lashSeed_ = rnd.next();
        }
        // Each lid edge is a parabola from its highest point above the iris centre to the eye corner,
        // where both edges meet. Corners outside the picture sit 1.7 iris radii to the side.
        const double nasalDir = p_.eyeSide == SynthEyeSide::OD ? 1 : -1;
        // Both lid edges meet at a corner slightly below the iris centre.
        const double cornerY = p_.irisCenterY + 0.04 * p_.irisRadius;
        // For OD the nasal corner lies at the right edge of the image, 3% of the width in;
        // otherwise it lies at the left edge.
        const double nasalX = p_.eyeSide == SynthEyeSide::OD ? (w - 1) - 0.03 * w : 0.03 * w;
        double rightX = p_.irisCenterX + 1.7 * p_.irisRadius, leftX = p_.irisCenterX - 1.7 * p_.irisRadius;
        if (p_.nasalCorner)
            (nasalDir > 0 ? rightX : leftX) = nasalX;
        // Cover c places the upper lid's highest point c of a radius down into the iris; with no
        // cover it sits 1.25 radii above the centre. Example: c = 0.3, radius 100 and centre y 240
        // give top = 170.
        const double top =
            p_.irisCenterY - p_.irisRadius * (p_.upperLidCover > 0 ? 1 - p_.upperLidCover : 1.25);
        const double bottom =
            p_.irisCenterY + p_.irisRadius * (p_.lowerLidCover > 0 ? 1 - p_.lowerLidCover : 1.25);
        for (int x = 0; x < w; ++x) {
            const double dx = x - p_.irisCenterX;
            // Each side has its own span, so the parabola reaches the corner height exactly at
            // that side's corner.
            const double span = dx >= 0 ? rightX - p_.irisCenterX : p_.irisCenterX - leftX;
            // t = (dx / span)^2 is 0 above the iris centre and 1 at the corner. Beyond the corner
            // the edges keep going and cross, which closes the eye.
            const double t = (dx * dx) / (span * span);
            if (upper)
                upperEdge_[x] = static_cast<float>(top + (cornerY - top) * t);
            if (lower)
                lowerEdge_[x] = static_cast<float>(bottom + (cornerY - bottom) * t);
        }
        if (p_.nasalCorner) {
            const double irisEdge = p_.irisCenterX + nasalDir * p_.irisRadius;
            const double gap = std::fabs(nasalX - irisEdge);
            // The caruncle is 0.6 of the gap between the nasal corner and the iris edge, clamped
            // to 3%..16% of the image width. Example: width 640 and gap 200 give 120, clamped to
            // 102.4.
            const double size = std::clamp(0.6 * gap, 0.03 * w, 0.16 * w);
            hasCaruncle_ = true;
            nasalDir_ = static_cast<float>(nasalDir);
            caruncleA_ = static_cast<float>(0.6 * size);
            caruncleB_ = static_cast<float>(0.32 * size);
            // The caruncle centre sits 0.45 size inward from the corner, so the lids meeting at
            // the corner cut off its nasal end.
            caruncleX_ = static_cast<float>(nasalX - nasalDir * 0.45 * size);
            caruncleY_ = static_cast<float>(cornerY);
        }
    }

    void setUpVignette() {
        const double hx = (p_.width - 1) / 2.0, hy = (p_.height - 1) / 2.0;
        // norm is the squared half-diagonal, so the column and row terms sum to exactly 1 at the
        // corners.
        const double norm = hx * hx + hy * hy;
        vigCol_.resize(p_.width);
        vigRow_.resize(p_.height);
        for (int x = 0; x < p_.width; ++x)
            vigCol_[x] = static_cast<float>((x - hx) * (x - hx) / norm);
        for (int y = 0; y < p_.height; ++y)
            vigRow_[y] = static_cast<float>((y - hy) * (y - hy) / norm);
        vignette_ = static_cast<float>(p_.vignette);
        // Uneven light: a linear rise towards one side, ±illumination at the corners' distance.
        const double angle = p_.illuminationAngle * kPi / 180;
        // The light ramp reaches ±illumination at the half-diagonal along the light direction.
        const double reach = std::sqrt(norm);
        lightCol_.resize(p_.width);
        lightRow_.resize(p_.height);
        for (int x = 0; x < p_.width; ++x)
            lightCol_[x] = static_cast<float>(p_.illumination * (x - hx) * std::cos(angle) / reach);
        for (int y = 0; y < p_.height; ++y)
            lightRow_[y] = static_cast<float>(-p_.illumination * (y - hy) * std::sin(angle) / reach);
    }

    const SynthEyeParams& p_;
    IrisTexture texture_;
    ScleraVessels vessels_;
    // bulge_ scales the collarette radius and pupilScale_ the pupil border, both by angle, with 1
    // meaning unchanged.
    AngularTable bulge_, pupilScale_;
    float cx_ = 0, cy_ = 0, r_ = 0, pcx_ = 0, pcy_ = 0, cosPhi_ = 1, sinPhi_ = 0, invA_ = 1, invB_ = 1;
    // The default cutoff is only a placeholder; the constructor always computes it.
    float pupilReach_ = 0, ruffWidth_ = 0, ruffDarkness_ = 0, qCutoff2_ = 1.6f;
    bool hasBumps_ = false;
    float collarette_ = 0, ringHalfWidth_ = 1, ringLevel_ = 0;
    Rgb ciliary_, pupillary_, pupil_, sclera_, skin_, caruncleColour_;
    bool hasVessels_ = false;
    float vesselStrength_ = 0;
    Rgb vessel_;
    float textureGain_ = 0, limbusStart_ = 1, invLimbusWidth_ = 1, limbusDarkness_ = 0, tint_ = 0;
    bool hasLids_ = false, hasCaruncle_ = false;
    std::vector<float> upperEdge_, lowerEdge_;
    float lashWidth_ = 1, shadowWidth_ = 1;
    float caruncleX_ = 0, caruncleY_ = 0, caruncleA_ = 1, caruncleB_ = 1, nasalDir_ = 1;
    float highlightX_ = 0, highlightY_ = 0, highlightRadius_ = 0, highlightIntensity_ = 0;
    std::vector<float> vigCol_, vigRow_, lightCol_, lightRow_;
    float vignette_ = 0;
    float lashStrength_ = 0, lashLength_ = 1, lashSpacing_ = 1, lashWidthPx_ = 1, lashSlant_ = 0, lashCurl_ = 0;
    std::uint64_t lashSeed_ = 0;
};

std::vector<float> gaussianKernel(double sigma) {
    // The kernel reaches ceil(3 sigma) taps either side, at least 1, and is normalised to sum to
    // 1. Example: sigma 0.8 gives radius 3 and 7 taps.
    const int radius = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
    std::vector<float> k(2 * radius + 1);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += std::exp(-0.5 * i * i / (sigma * sigma));
    for (int i = -radius; i <= radius; ++i)
        k[i + radius] = static_cast<float>(std::exp(-0.5 * i * i / (sigma * sigma)) / sum);
    return k;
}

// out[j] = sum over taps of kernel[i] * in[j + stride * (i - radius)], with `in` already padded by
// radius * stride values on both sides. Taps outside, pixels inside, so the inner loop vectorises.
void convolve(const float* in, float* out, std::size_t count, std::size_t stride,
              const std::vector<float>& kernel) {
    // The first tap assigns and the rest accumulate, so out needs no clearing. Tap i reads in
    // shifted by i * stride, which with the padding centres the kernel on j.
    const float k0 = kernel[0];
    for (std::size_t j = 0; j < count; ++j)
        out[j] = k0 * in[j];
    for (std::size_t i = 1; i < kernel.size(); ++i) {
        const float k = kernel[i];
        const float* src = in + i * stride;
        for (std::size_t j = 0; j < count; ++j)
            out[j] += k * src[j];
    }
}

// Pads by repeating the first and last pixel radius times (clamp to edge); interleaved RGB means a
// stride of 3. The padded buffer is reused across rows, and the result overwrites row.
void blurRowInPlace(float* row, int width, const std::vector<float>& kernel, std::vector<float>& padded) {
    const std::size_t radius = kernel.size() / 2;
    const std::size_t n = static_cast<std::size_t>(width) * 3;
    padded.resize(n + 6 * radius);
    for (std::size_t i = 0; i < radius; ++i)
        for (std::size_t c = 0; c < 3; ++c) {
            padded[3 * i + c] = row[c];
            // Writes the right padding after the copied row, at offset 3 * radius + n.
            padded[3 * radius + n + 3 * i + c] = row[n - 3 + c];
        }
    std::copy(row, row + n, padded.begin() + 3 * static_cast<std::ptrdiff_t>(radius));
    convolve(padded.data(), row, n, 3, kernel);
}

// Gain and offset, white balance, sensor noise and quantisation of one row. Noise comes from a
// stream seeded by the row, so rows can be finished in any order.
class Finisher {
public:
    explicit Finisher(const SynthEyeParams& p)
        : contrast_(static_cast<float>(p.contrast)), brightness_(static_cast<float>(p.brightness)),
          noise_(static_cast<float>(p.noiseSigma)), grey_(p.grey), noiseSeed_(mixSeed(p.seed, 29)) {
        // A sum of four uniforms on 0..1023 has variance 4 * (1024^2 - 1) / 12; 2 * sum - 4092 doubles it.
        noiseScale_ = noise_ / static_cast<float>(2 * std::sqrt(4.0 * (1024.0 * 1024.0 - 1) / 12));
        const float warm = static_cast<float>(p.warmth);
        // Warmth raises red and lowers blue by 6% per unit, leaving green unchanged.
        balance_[0] = 1 + 0.06f * warm;
        balance_[1] = 1;
        balance_[2] = 1 - 0.06f * warm;
    }

    void finish(int y, const float* in, std::uint8_t* out, int width) const {
        // A fresh stream per row makes the noise depend only on the seed and y, not on which
        // thread finishes the row.
        SynthRandom rnd(mixSeed(noiseSeed_, static_cast<std::uint64_t>(y)));
        const float gain[3] = {contrast_ * balance_[0], contrast_ * balance_[1], contrast_ * balance_[2]};
        // Contrast pivots around 128: v = 128 + contrast * (in - 128) + brightness. Example:
        // contrast 1.2 and in 200 give 214.4.
        const float offset = 128 - 128 * contrast_ + brightness_;
        // Scaling the offset by the balance too means the whole adjusted value gets the white
        // balance, not just the gain.
        const float add[3] = {offset * balance_[0], offset * balance_[1], offset * balance_[2]};
        for (int x = 0; x < width; ++x) {
            float v[3] = {in[3 * x] * gain[0] + add[0], in[3 * x + 1] * gain[1] + add[1],
                          in[3 * x + 2] * gain[2] + add[2]};
            if (grey_) {
                // A near-infrared sensor: one level per pixel, its noise the same in all three channels.
                float level = 0.299f * v[0] + 0.587f * v[1] + 0.114f * v[2];
                if (noise_ > 0)
                    level += noiseOf(rnd.next());
                // The value is non-negative after the clamp, so adding 0.5 and truncating rounds
                // to the nearest level.
                const auto q = static_cast<std::uint8_t>(std::clamp(level, 0.0f, 255.0f) + 0.5f);
                out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = q;
                continue;
            }
            if (noise_ > 0) {
                // Irwin-Hall sums of four 10-bit uniforms, scaled to unit variance: Gaussian enough for
                // sensor noise, two generator calls per pixel, and no library distribution involved.
                const std::uint64_t a = rnd.next(), b = rnd.next();
                // Two 64-bit draws give three disjoint 40-bit fields: the low 40 bits of a, then
                // the top 24 of a with the low 16 of b, then bits 16..55 of b.
                const std::uint64_t bits[3] = {a, a >> 40 | b << 24, b >> 16};
                for (int c = 0; c < 3; ++c)
                    v[c] += noiseOf(bits[c]);
            }
            for (int c = 0; c < 3; ++c)
                out[3 * x + c] = static_cast<std::uint8_t>(std::clamp(v[c], 0.0f, 255.0f) + 0.5f);
        }
    }

private:
    // One noise sample from the low 40 bits: the sum of four 10-bit uniforms, centred and scaled.
    float noiseOf(std::uint64_t bits) const {
        // Four 10-bit fields sum to 0..4092; 2 * sum - 4092 centres the sum on zero.
        const int sum =
            static_cast<int>((bits & 1023) + (bits >> 10 & 1023) + (bits >> 20 & 1023) + (bits >> 30 & 1023));
        return noiseScale_ * static_cast<float>(2 * sum - 4 * 1023);
    }

    float contrast_, brightness_, noise_;
    bool grey_;
    float noiseScale_ = 0;
    float balance_[3];
    std::uint64_t noiseSeed_;
};

int chooseThreads(const SynthEyeParams& p, int requested) {
    // An explicit request wins. Otherwise images under 300,000 pixels run on one thread, and
    // larger ones use the hardware count clamped to 1..8, where an unknown count (0) becomes 1.
    if (requested > 0)
        return requested;
    if (static_cast<long long>(p.width) * p.height < 300'000)
        return 1;
    const unsigned hw = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(hw, 1u, 8u));
}

} // namespace

RgbImage renderSynthEye(const SynthEyeParams& params, int threads) {
    // Parameters are checked before the Renderer reads them.
    validateParams(params);
    const Renderer renderer(params);
    const Finisher finisher(params);
    const int w = params.width, h = params.height;
    const std::size_t rowFloats = static_cast<std::size_t>(w) * 3;
    RgbImage image;
    image.width = w;
    image.height = h;
    // Three bytes per pixel, filled row by row in place.
    image.pixels.resize(rowFloats * h);
    const int nThreads = chooseThreads(params, threads);

    if (params.blurSigma <= 0) {
        // Without blur, each row is rendered into a per-block buffer and finished straight into
        // the image.
        forEachRowBlock(h, nThreads, [&](int y0, int y1) {
            std::vector<float> row(rowFloats);
            for (int y = y0; y < y1; ++y) {
                renderer.sceneRow(y, row.data());
                finisher.finish(y, row.data(), image.pixels.data() + rowFloats * y, w);
            }
        });
        return image;
    }

    // Blur streams through a ring of horizontally blurred scene rows per band of output rows, so no
    // full-size float copy of the image is ever allocated. Bands repeat `radius` rows at each end;
    // making them a few times taller than that keeps the repeated work small.
    const std::vector<float> kernel = gaussianKernel(params.blurSigma);
    const int radius = static_cast<int>(kernel.size() / 2);
    const int ringSize = 2 * radius + 1;
    // With one thread the whole image is one band. Otherwise bands are about h / (2 * threads)
    // rows, at least 4 * radius. Example: h 480, 4 threads and radius 3 give 60-row bands, so 8
    // bands.
    const int band = nThreads <= 1 ? h : std::max(4 * radius, (h + 2 * nThreads - 1) / (2 * nThreads));
    const int bands = (h + band - 1) / band;
    // Block size 1 hands out one band at a time, which balances bands of unequal cost.
    forEachRowBlock(
        bands, nThreads,
        [&](int b0, int b1) {
            // Buffers are local to each call, so threads never share scratch memory.
            std::vector<float> ring(rowFloats * ringSize), padded, row(rowFloats);
            for (int b = b0; b < b1; ++b) {
                const int y0 = b * band, y1 = std::min(h, y0 + band);
                // Starting radius rows above the band gives the vertical kernel its upper taps;
                // neighbouring bands render these overlap rows once each.
                int next = std::max(0, y0 - radius); // next scene row to render into the ring
                for (int y = y0; y < y1; ++y) {
                    // Keeps the ring filled through row y + radius. Slot next % ringSize of 2 *
                    // radius + 1 slots overwrites a row only once no remaining output row needs
                    // it.
                    for (const int last = std::min(h - 1, y + radius); next <= last; ++next) {
                        float* slot = ring.data() + rowFloats * (next % ringSize);
                        renderer.sceneRow(next, slot);
                        blurRowInPlace(slot, w, kernel, padded);
                    }
                    for (int i = -radius; i <= radius; ++i) {
                        const float k = kernel[i + radius];
                        // Clamping the row index repeats the top and bottom rows, matching the
                        // horizontal edge padding. The clamped rows are always in the ring, since
                        // band 0 starts rendering at row 0 and the last row is rendered before it
                        // is needed.
                        const float* src = ring.data() + rowFloats * (std::clamp(y + i, 0, h - 1) % ringSize);
                        if (i == -radius)
                            for (std::size_t j = 0; j < rowFloats; ++j)
                                row[j] = k * src[j];
                        else
                            for (std::size_t j = 0; j < rowFloats; ++j)
                                row[j] += k * src[j];
                    }
                    // The Finisher sees the blurred linear row, so noise and quantisation are
                    // never blurred.
                    finisher.finish(y, row.data(), image.pixels.data() + rowFloats * y, w);
                }
            }
        },
        1);
    return image;
}

} // namespace oravel
