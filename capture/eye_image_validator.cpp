/*
 * Decodes a picture, makes one greyscale copy and one set of colour statistics from it, and runs
 * seven heuristic checks whose results go into a ValidationChecks list in the order they run. The
 * file and byte entry points both end in validateEyeImage, which turns the pass count into a
 * confidence and a verdict. Most checks read the grey image along rays from the image centre
 * through RaySampler, with unit vectors built once per check in function-local statics, and scale
 * their radii by the width alone. No state is kept between calls.
 */
#include "capture/eye_image_validator.h"

#include "engine/file_reading.h"
#include "platform/image_codec.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace oravel {

// Goes through set, so a key given twice keeps the position of its first entry and the value of
// its last.
ValidationChecks::ValidationChecks(std::initializer_list<Entry> entries) {
    for (const Entry& e : entries)
        set(e.first, e.second);
}

void ValidationChecks::set(std::string_view key, bool value) {
    for (Entry& e : entries_) {
        if (e.first == key) {
            e.second = value;
            return;
        }
    }
    entries_.emplace_back(std::string(key), value);
}

// A key never set gives nullopt, which is distinct from a check set to false.
std::optional<bool> ValidationChecks::find(std::string_view key) const {
    for (const Entry& e : entries_)
        if (e.first == key)
            return e.second;
    return std::nullopt;
}

namespace {

// std::round takes halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int roundToInt(double v) {
    return static_cast<int>(std::round(v));
}

// Unit vectors of `count` rays spaced `stepDegrees` apart, starting at 0 degrees. Degrees become
// radians as a * pi / 180, in that order.
template <int count> struct Rays {
    std::array<double, count> cos{}, sin{};
    // Rays<24>(15) and Rays<36>(10) each close a full circle; Rays<18>(20) covers 0 to 340
    // degrees.
    explicit Rays(int stepDegrees) {
        for (int k = 0; k < count; ++k) {
            const double a = static_cast<double>(k * stepDegrees) * std::numbers::pi / 180.0;
            cos[k] = std::cos(a);
            sin[k] = std::sin(a);
        }
    }
};

// Reads the grey value at distance t along a ray from the image centre, at the rounded position,
// with the column clamped to [xLo, xHi] and the row to [yLo, yHi].
struct RaySampler {
    const GrayImage& grey;
    int cx, cy;
    int xLo, xHi, yLo, yHi;

    // A range narrower than the inset collapses to one pixel: width 1 with inset 1 gives xLo =
    // min(1, 0) = 0 and xHi = max(-1, 0) = 0.
    RaySampler(const GrayImage& g, int inset)
        : grey(g), cx(g.width / 2), cy(g.height / 2), xLo(std::min(inset, g.width - 1)),
          xHi(std::max(g.width - 1 - inset, xLo)), yLo(std::min(inset, g.height - 1)),
          yHi(std::max(g.height - 1 - inset, yLo)) {}

    // A ray that leaves the picture keeps reading the border pixel, so radii longer than half the
    // height of a wide picture still give values.
    int at(double t, double c, double s) const {
        const int x = std::clamp(roundToInt(cx + t * c), xLo, xHi);
        const int y = std::clamp(roundToInt(cy + t * s), yLo, yHi);
        return grey.at(x, y);
    }
};

// Mean of squared differences from the mean; the sum runs in sample order.
double variance(const std::vector<int>& values) {
    // Callers pass only non-empty vectors, so n is never zero below.
    long long sum = 0;
    for (int v : values)
        sum += v;
    const double n = static_cast<double>(values.size());
    const double mean = static_cast<double>(sum) / n;
    double squares = 0.0;
    for (int v : values) {
        const double d = v - mean;
        squares += d * d;
    }
    return squares / n;
}

// HSV saturation of one colour, with pure black given 0: (200, 100, 100) gives 100 / 200 = 0.5.
double saturationOf(double r, double g, double b) {
    const double hi = std::max({r, g, b});
    const double lo = std::min({r, g, b});
    return hi > 0.0 ? (hi - lo) / hi : 0.0;
}

} // namespace

EyeValidationResult EyeImageValidator::validateEyeImageFile(const std::string& path) const {
    const std::vector<std::uint8_t> bytes = readFileBytes(path, kMaxImageFileBytes);
    return validateEyeImageBytes(bytes);
}

EyeValidationResult EyeImageValidator::validateEyeImageBytes(std::span<const std::uint8_t> bytes) const {
    // A failed decode leaves the default result: not valid, confidence 0, no checks.
    const std::optional<RgbImage> image = decodeImage(bytes);
    if (!image) {
        EyeValidationResult result;
        result.message = "Could not decode image";
        return result;
    }
    return validateEyeImage(*image);
}

EyeValidationResult EyeImageValidator::validateEyeImage(const RgbImage& image) const {
    // Both are computed once; five checks read the grey copy and one the statistics.
    const GrayImage grey = toGrayscale(image);
    const ColorStatistics statistics = colorStatistics(image);

    EyeValidationResult result;
    result.checks.set(kCheckAspectRatio, checkAspectRatio(image.width, image.height));
    result.checks.set(kCheckCircle, checkCircularBoundary(grey));
    result.checks.set(kCheckDarkCenter, checkDarkCenter(grey));
    result.checks.set(kCheckTexture, checkIrisTexture(grey));
    result.checks.set(kCheckConcentricCircles, checkConcentricCircles(grey));
    result.checks.set(kCheckColorDistribution, checkColorDistribution(statistics));
    result.checks.set(kCheckEdgeDensity, checkEdgeDensity(grey));

    // Seven checks are set above, so total is 7 and never zero.
    const int total = static_cast<int>(result.checks.size());
    int passed = 0;
    std::string failed;
    for (const auto& [key, ok] : result.checks) {
        if (ok) {
            ++passed;
            continue;
        }
        if (!failed.empty())
            failed += ", ";
        failed += checkDescription(key);
    }
    result.confidence = static_cast<double>(passed) / total;
    // Five passes give 5/7 ≈ 0.714 and meet both conditions; four give 0.571 and meet neither, so
    // at seven checks the two rules agree.
    result.isValid = passed >= 5 && result.confidence >= 0.7;
    // Failures appear in run order, e.g. "Failed: circular iris boundary, dark pupil center, edge
    // pattern (4/7 checks passed)"; a valid result keeps no message.
    if (!result.isValid)
        result.message = "Not a valid eye image. Failed: " + failed + " (" + std::to_string(passed) + "/" +
                         std::to_string(total) + " checks passed)";
    return result;
}

ColorStatistics EyeImageValidator::colorStatistics(const RgbImage& image) const {
    ColorStatistics stats;
    const std::size_t count =
        image.width > 0 && image.height > 0 ? static_cast<std::size_t>(image.width) * image.height : 0;
    // A buffer shorter than three bytes per pixel returns all-zero statistics, and those pass
    // checkColorDistribution: both saturations are 0 and the red mean is not above 200.
    if (count == 0 || image.pixels.size() < count * 3)
        return stats;

    // Integer sums are exact, so the means equal the pixel-by-pixel double sums divided by the count.
    std::uint64_t sumR = 0, sumG = 0, sumB = 0;
    const std::uint8_t* p = image.pixels.data();
    for (std::size_t i = 0; i < count; ++i, p += 3) {
        sumR += p[0];
        sumG += p[1];
        sumB += p[2];
    }
    const double n = static_cast<double>(count);
    stats.avgR = static_cast<double>(sumR) / n;
    stats.avgG = static_cast<double>(sumG) / n;
    stats.avgB = static_cast<double>(sumB) / n;
    stats.saturation = saturationOf(stats.avgR, stats.avgG, stats.avgB);

    // Distances are compared squared: for whole-pixel offsets and a whole radius this decides exactly
    // as comparing the square root does.
    const int radius = roundToInt(0.1 * image.width);
    const int cx = image.width / 2, cy = image.height / 2;
    const long long r2 = static_cast<long long>(radius) * radius;
    std::uint64_t cR = 0, cG = 0, cB = 0, cN = 0;
    for (int y = std::max(0, cy - radius); y <= std::min(image.height - 1, cy + radius); ++y) {
        const long long dy2 = static_cast<long long>(y - cy) * (y - cy);
        for (int x = std::max(0, cx - radius); x <= std::min(image.width - 1, cx + radius); ++x) {
            if (static_cast<long long>(x - cx) * (x - cx) + dy2 >= r2)
                continue;
            const std::uint8_t* q = image.pixel(x, y);
            cR += q[0];
            cG += q[1];
            cB += q[2];
            ++cN;
        }
    }
    if (cN > 0) {
        const double m = static_cast<double>(cN);
        stats.centerSaturation = saturationOf(static_cast<double>(cR) / m, static_cast<double>(cG) / m,
                                              static_cast<double>(cB) / m);
    }
    return stats;
}

bool EyeImageValidator::checkAspectRatio(int width, int height) const {
    if (width <= 0 || height <= 0)
        return false;
    const double ratio = static_cast<double>(width) / height;
    // 640x480 gives 1.333 and passes, 480x640 gives exactly 0.75 and passes, 1920x1080 gives 1.78
    // and fails.
    return ratio >= 0.75 && ratio <= 1.5;
}

bool EyeImageValidator::checkCircularBoundary(const GrayImage& grey) const {
    if (grey.empty())
        return false;
    static const Rays<24> rays(15);
    const RaySampler sample(grey, 0);
    const int end = roundToInt(0.45 * grey.width);
    int counted = 0;
    // Width 400 gives radii 60, 72, ... 168, ten in all; a ray is an edge when the grey values 5
    // pixels inside and outside differ by more than 12.
    for (int r = roundToInt(0.15 * grey.width); r < end; r += 12) {
        int edges = 0;
        for (int k = 0; k < 24; ++k) {
            const int inner = sample.at(r - 5, rays.cos[k], rays.sin[k]);
            const int outer = sample.at(r + 5, rays.cos[k], rays.sin[k]);
            if (std::abs(inner - outer) > 12)
                ++edges;
        }
        // At least 12 of 24 rays must be edges; since && short-circuits, counted grows only on
        // such radii, and the second one returns true whether or not the two are adjacent.
        if (edges * 2 >= 24 && ++counted >= 2)
            return true;
    }
    return false;
}

bool EyeImageValidator::checkDarkCenter(const GrayImage& grey) const {
    if (grey.empty())
        return false;
    const int w = grey.width, h = grey.height;
    const int cx = w / 2, cy = h / 2;
    // Width 400 gives an inner disc of radius 32 and a ring from 48 to 100; from width 625 up the
    // inner radius stays 50. Small pictures can invert the order: width 30 gives 5, 4 and 8.
    const int ri = std::clamp(roundToInt(0.08 * w), 5, 50);
    const int r1 = roundToInt(0.12 * w);
    const int r2 = roundToInt(0.25 * w);
    const long long ri2 = static_cast<long long>(ri) * ri;
    const long long r12 = static_cast<long long>(r1) * r1;
    const long long r22 = static_cast<long long>(r2) * r2;

    // No pixel beyond the larger radius joins either set, so only its bounding box is visited.
    const int reach = std::max(ri, r2);
    const int x0 = std::max(0, cx - reach), x1 = std::min(w - 1, cx + reach);
    std::uint64_t innerSum = 0, innerCount = 0, ringSum = 0, ringCount = 0;
    for (int y = std::max(0, cy - reach); y <= std::min(h - 1, cy + reach); ++y) {
        const long long dy2 = static_cast<long long>(y - cy) * (y - cy);
        const std::uint8_t* row = grey.row(y);
        for (int x = x0; x <= x1; ++x) {
            const long long d2 = static_cast<long long>(x - cx) * (x - cx) + dy2;
            // A pixel inside both sets counts only as inner, so for width 30 the ring is 25 <= d2
            // < 64.
            if (d2 < ri2) {
                innerSum += row[x];
                ++innerCount;
            } else if (d2 >= r12 && d2 < r22) {
                ringSum += row[x];
                ++ringCount;
            }
        }
    }
    // Width 1 rounds r2 to 0 and leaves the ring empty, which fails the check.
    if (innerCount == 0 || ringCount == 0)
        return false;
    const double innerMean = static_cast<double>(innerSum) / static_cast<double>(innerCount);
    const double ringMean = static_cast<double>(ringSum) / static_cast<double>(ringCount);
    // Means 40 inside and 70 in the ring pass; 55 and 70 do not.
    return innerMean < ringMean - 20;
}

bool EyeImageValidator::checkIrisTexture(const GrayImage& grey) const {
    if (grey.empty())
        return false;
    static const Rays<18> rays(20);
    const RaySampler sample(grey, 0);
    // Width 400 gives t = 40 to 139, 34 samples per ray.
    const int start = roundToInt(0.1 * grey.width);
    const int end = roundToInt(0.35 * grey.width);
    std::vector<int> all;
    std::vector<int> ray;
    std::vector<double> rayVariances;
    for (int k = 0; k < 18; ++k) {
        ray.clear();
        for (int t = start; t < end; t += 3) {
            const int v = sample.at(t, rays.cos[k], rays.sin[k]);
            ray.push_back(v);
            all.push_back(v);
        }
        // Short rays still join the overall variance; width 40 gives exactly four samples, t = 4,
        // 7, 10, 13.
        if (ray.size() >= 4)
            rayVariances.push_back(variance(ray));
    }
    if (all.empty() || rayVariances.empty())
        return false;
    const double overall = variance(all);
    // Strictly between 80 and 5000 is a standard deviation of about 8.9 to 70.7 grey levels, so
    // flat and harshly contrasted pictures both fail.
    if (!(overall > 80 && overall < 5000))
        return false;
    double sum = 0.0;
    for (double v : rayVariances)
        sum += v;
    // The mean per-ray variance must exceed 50, so variation has to appear along single rays and
    // not only between them.
    return sum / static_cast<double>(rayVariances.size()) > 50;
}

bool EyeImageValidator::checkConcentricCircles(const GrayImage& grey) const {
    if (grey.empty())
        return false;
    static const Rays<36> rays(10);
    const RaySampler sample(grey, 0);
    const int end = roundToInt(0.45 * grey.width);
    std::vector<int> profile;
    // Each profile value is the mean absolute grey change between r - 2 and r + 2 over 36 rays,
    // cut to an integer.
    for (int r = roundToInt(0.05 * grey.width); r < end; r += 5) {
        int sum = 0;
        for (int k = 0; k < 36; ++k)
            sum += std::abs(sample.at(r + 2, rays.cos[k], rays.sin[k]) -
                            sample.at(r - 2, rays.cos[k], rays.sin[k]));
        profile.push_back(sum / 36);
    }
    const int count = static_cast<int>(profile.size());
    // Width 110 gives radii 6 to 46, nine of them, and fails here; width 120 gives ten.
    if (count < 10)
        return false;
    int peaks = 0;
    // A peak must be strictly above two neighbours on each side and above 15; the range keeps i -
    // 2 and i + 2 in the profile.
    for (int i = 2; i <= count - 3; ++i) {
        const int p = profile[i];
        if (p > profile[i - 1] && p > profile[i + 1] && p > profile[i - 2] && p > profile[i + 2] && p > 15)
            ++peaks;
    }
    return peaks >= 2;
}

// A saturated centre or picture fails. Otherwise means at least 5 apart pass, and a nearly grey
// picture passes unless red is above 200: (210, 208, 207) fails, (120, 118, 117) passes.
bool EyeImageValidator::checkColorDistribution(const ColorStatistics& s) const {
    if (s.centerSaturation > 0.3)
        return false;
    if (s.saturation > 0.6)
        return false;
    const double spread = std::max({s.avgR, s.avgG, s.avgB}) - std::min({s.avgR, s.avgG, s.avgB});
    if (spread >= 5)
        return true;
    return !(s.avgR > 200);
}

bool EyeImageValidator::checkEdgeDensity(const GrayImage& grey) const {
    if (grey.empty())
        return false;
    const int w = grey.width, h = grey.height;
    long long gridEdges = 0;
    // Every fifth pixel from (1, 1) gives up to two edges, horizontal and vertical differences
    // above 30; pictures under three pixels wide or high give none.
    for (int y = 1; y < h - 1; y += 5) {
        const std::uint8_t* above = grey.row(y - 1);
        const std::uint8_t* row = grey.row(y);
        const std::uint8_t* below = grey.row(y + 1);
        for (int x = 1; x < w - 1; x += 5) {
            if (std::abs(row[x + 1] - row[x - 1]) > 30)
                ++gridEdges;
            if (std::abs(below[x] - above[x]) > 30)
                ++gridEdges;
        }
    }

    // Radial samples keep one pixel away from the border; a picture too small for that falls back to
    // its outermost pixels.
    static const Rays<18> rays(20);
    const RaySampler sample(grey, 1);
    const int end = roundToInt(0.4 * w);
    long long radialEdges = 0;
    for (int r = roundToInt(0.1 * w); r < end; r += 10) {
        for (int k = 0; k < 18; ++k) {
            const int inner = sample.at(r - 3, rays.cos[k], rays.sin[k]);
            const int outer = sample.at(r + 3, rays.cos[k], rays.sin[k]);
            if (std::abs(inner - outer) > 20)
                ++radialEdges;
        }
    }

    // Radial edges must exceed a quarter of the grid edges, which must stay under one per 100
    // pixels (3072 for 640x480): 400 grid and 120 radial edges give 0.3 and pass.
    if (gridEdges > 0)
        return static_cast<double>(radialEdges) / static_cast<double>(gridEdges) > 0.25 &&
               static_cast<double>(gridEdges) < static_cast<double>(w) * h / 100.0;
    return radialEdges > 10;
}

std::string EyeImageValidator::checkDescription(std::string_view key) {
    if (key == kCheckAspectRatio)
        return "aspect ratio";
    if (key == kCheckCircle)
        return "circular iris boundary";
    if (key == kCheckDarkCenter)
        return "dark pupil center";
    if (key == kCheckTexture)
        return "iris texture patterns";
    if (key == kCheckConcentricCircles)
        return "pupil-iris structure";
    if (key == kCheckColorDistribution)
        return "natural eye colors";
    if (key == kCheckEdgeDensity)
        return "edge pattern";
    return std::string(key);
}

} // namespace oravel
