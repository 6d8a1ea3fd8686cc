/*
 * Judges live camera frames from the luma plane alone: sampled mean brightness and RMS contrast,
 * Laplacian energy over the central half of the frame, and a pupil estimate that finds the darkest
 * sampled point near the centre, grows a ring until it leaves the dark area, then searches outward
 * for the iris edge. classifyFrame turns these numbers into the first failing rule. Each judged
 * frame overwrites the analyzer's last* fields, which are returned when a later frame has no plane
 * or size. Issue names and messages come from one table indexed by the enum's value.
 */
#include "capture/frame_quality_analyzer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace oravel {

namespace {

struct IssueInfo {
    QualityIssue issue;
    std::string_view name;
    std::string_view message;
};

// Rows must stay in the enum's declaration order, because infoOf indexes by the enum's value
// instead of searching.
constexpr std::array<IssueInfo, 9> kIssues = {{
    {QualityIssue::none, "none", "Ready! Hold steady..."},
    {QualityIssue::tooBlurry, "tooBlurry", "Hold camera steady"},
    {QualityIssue::tooDark, "tooDark", "Need more light"},
    {QualityIssue::tooBright, "tooBright", "Too bright - reduce light"},
    {QualityIssue::noContrast, "noContrast", "Adjust lighting angle"},
    {QualityIssue::noPupil, "noPupil", "Center pupil in frame"},
    {QualityIssue::notCentered, "notCentered", "Move eye to center"},
    {QualityIssue::notAnEye, "notAnEye", "No eye detected"},
    {QualityIssue::processing, "processing", "Processing..."},
}};

const IssueInfo& infoOf(QualityIssue issue) {
    return kIssues[static_cast<std::size_t>(issue)];
}

// Directions k * pi / divisor for k = 0 .. count-1.
template <int count> struct Directions {
    std::array<double, count> cos{}, sin{};
    // Directions<8>(4) steps by 45 degrees and Directions<16>(8) by 22.5, each over a full circle.
    explicit Directions(double divisor) {
        for (int k = 0; k < count; ++k) {
            const double a = k * std::numbers::pi / divisor;
            cos[k] = std::cos(a);
            sin[k] = std::sin(a);
        }
    }
};

int nearest(double v) {
    return static_cast<int>(std::round(v));
}

// The luma plane as rows of `width` bytes; a position outside the frame or past the plane's end has
// no value.
struct Plane {
    std::span<const std::uint8_t> luma;
    int width;
    int height;

    // The offset is also checked against the span's length, so a plane shorter than width * height
    // is never read past its end.
    bool has(int x, int y) const {
        return x >= 0 && x < width && y >= 0 && y < height &&
               static_cast<std::int64_t>(x) + static_cast<std::int64_t>(width) * y <
                   static_cast<std::int64_t>(luma.size());
    }
    int at(int x, int y) const {
        return luma[static_cast<std::size_t>(static_cast<std::int64_t>(x) +
                                             static_cast<std::int64_t>(width) * y)];
    }
};

// Positions 0, step, 2 step, ... below the plane's length, about 4,096 of them.
std::size_t sampleStep(std::size_t n) {
    // A 640x480 plane gives 307200 / 4096 = 75; below 8192 bytes the step is 1 and every byte is
    // read.
    return n / 4096 > 1 ? n / 4096 : 1;
}

} // namespace

std::string_view qualityIssueName(QualityIssue issue) {
    return infoOf(issue).name;
}

// Exact, case-sensitive match on the table's names; an unknown name gives nullopt.
std::optional<QualityIssue> parseQualityIssue(std::string_view name) {
    for (const IssueInfo& info : kIssues)
        if (info.name == name)
            return info.issue;
    return std::nullopt;
}

std::string toString(QualityIssue issue) {
    return "QualityIssue." + std::string(qualityIssueName(issue));
}

std::string_view qualityIssueMessage(QualityIssue issue) {
    return infoOf(issue).message;
}

FrameQualityResult FrameQualityAnalyzer::analyzeFrame(const CameraFrame& frame) {
    // Counts every call, including frames that cannot be judged.
    ++frameCount;
    if (frame.planes.empty() || frame.width <= 0 || frame.height <= 0) {
        FrameQualityResult result;
        result.isReady = false;
        result.issue = QualityIssue::processing;
        result.message = std::string(qualityIssueMessage(QualityIssue::processing));
        result.sharpness = lastSharpness;
        result.brightness = lastBrightness;
        result.contrast = lastContrast;
        result.pupilScore = lastPupilScore;
        result.pupilCenter = lastPupilCenter;
        // The last iris and pupil diameters stay as they were on this path.
        return result;
    }

    const std::span<const std::uint8_t> luma = frame.planes.front();
    const int w = frame.width, h = frame.height;
    const double brightness = measureBrightness(luma);
    // Reuses the sampled mean, so contrast is the population standard deviation over the same
    // positions.
    const double contrast = measureContrast(luma, brightness);
    const double sharpness = measureSharpness(luma, w, h);
    const PupilEstimate estimate = estimatePupil(luma, w, h);

    // Stored before classification, so they hold even when the frame fails a rule.
    lastSharpness = sharpness;
    lastBrightness = brightness;
    lastContrast = contrast;
    lastPupilScore = estimate.score;
    lastPupilCenter = estimate.center;
    lastIrisDiameterPx = estimate.irisDiameterPx;
    lastPupilDiameterPx = estimate.pupilDiameterPx;

    FrameQualityResult result;
    result.issue = classifyFrame(estimate.center, brightness, contrast, estimate.score, sharpness);
    result.isReady = result.issue == QualityIssue::none;
    result.message = std::string(qualityIssueMessage(result.issue));
    result.sharpness = sharpness;
    result.brightness = brightness;
    result.contrast = contrast;
    result.pupilScore = estimate.score;
    result.pupilCenter = estimate.center;
    return result;
}

QualityIssue FrameQualityAnalyzer::classifyFrame(FramePoint center, double brightness, double contrast,
                                                 double pupilScore, double sharpness) const {
    // Written as "less than" / "greater than" so that a value that is not a number breaks no rule.
    if (brightness < thresholds.minBrightness)
        return QualityIssue::tooDark;
    if (brightness > thresholds.maxBrightness)
        return QualityIssue::tooBright;
    if (contrast < thresholds.minContrast)
        return QualityIssue::noContrast;
    if (sharpness < thresholds.minSharpness)
        return QualityIssue::tooBlurry;
    if (pupilScore < thresholds.minPupilScore)
        return QualityIssue::noPupil;
    // A centre at x = 0.8 is 0.3 off and fails the default 0.25, but only after light, contrast,
    // blur and pupil have passed.
    if (std::abs(center.x - 0.5) > thresholds.maxCenterOffset ||
        std::abs(center.y - 0.5) > thresholds.maxCenterOffset)
        return QualityIssue::notCentered;
    return QualityIssue::none;
}

double FrameQualityAnalyzer::measureBrightness(std::span<const std::uint8_t> luma) {
    const std::size_t n = luma.size();
    // An empty plane reads as mid-grey; step is at least 1, so count is never zero below.
    if (n == 0)
        return 128.0;
    const std::size_t step = sampleStep(n);
    std::uint64_t sum = 0, count = 0;
    for (std::size_t i = 0; i < n; i += step) {
        sum += luma[i];
        ++count;
    }
    return static_cast<double>(sum) / static_cast<double>(count);
}

double FrameQualityAnalyzer::measureContrast(std::span<const std::uint8_t> luma, double mean) {
    const std::size_t n = luma.size();
    if (n == 0)
        return 0.0;
    const std::size_t step = sampleStep(n);
    double squares = 0.0;
    std::uint64_t count = 0;
    for (std::size_t i = 0; i < n; i += step) {
        const double d = luma[i] - mean;
        squares += d * d;
        ++count;
    }
    return std::sqrt(squares / static_cast<double>(count));
}

double FrameQualityAnalyzer::measureSharpness(std::span<const std::uint8_t> luma, int width, int height) {
    const std::int64_t n = static_cast<std::int64_t>(luma.size());
    const std::int64_t w = width;
    // A plane shorter than width * height gives 0 instead of being read past its end.
    if (width <= 0 || height <= 0 || n < w * height)
        return 0.0;
    // The squared Laplacian is a whole number, so an integer sum is exact.
    std::uint64_t sum = 0, count = 0;
    const std::uint8_t* data = luma.data();
    // Every second pixel of the central half, one pixel inside it. A pixel 40 above four equal
    // neighbours gives |-160|, squared 25600; a flat area gives 0. Width 4 yields no sample and 0.
    for (int y = height / 4 + 1; y < (3 * height) / 4 - 1; y += 2) {
        for (int x = width / 4 + 1; x < (3 * width) / 4 - 1; x += 2) {
            const std::int64_t p = x + w * y;
            if (p - w < 0 || p + w >= n)
                continue;
            const std::int64_t l = std::abs(static_cast<int>(data[p - w]) + data[p + w] + data[p - 1] +
                                            data[p + 1] - 4 * data[p]);
            sum += static_cast<std::uint64_t>(l * l);
            ++count;
        }
    }
    return count == 0 ? 0.0 : static_cast<double>(sum) / static_cast<double>(count);
}

PupilEstimate FrameQualityAnalyzer::estimatePupil(std::span<const std::uint8_t> luma, int width, int height) {
    if (width <= 0 || height <= 0)
        return {};
    const Plane plane{luma, width, height};
    const int cx = width / 2, cy = height / 2;
    const int m = std::min(width, height);
    // The darkest-point search covers a square of side 2s around the centre, every fourth pixel;
    // ties keep the first point, and if no sample is below 255 the centre stays.
    const int s = m / 3;

    int darkest = 255;
    int px = cx, py = cy;
    for (int y = cy - s; y < cy + s; y += 4) {
        for (int x = cx - s; x < cx + s; x += 4) {
            if (!plane.has(x, y))
                continue;
            const int v = plane.at(x, y);
            if (v < darkest) {
                darkest = v;
                px = x;
                py = y;
            }
        }
    }

    static const Directions<8> eight(4.0);
    int pupilRadius = 0;
    // The first radius where fewer than half the in-frame samples lie within 30 of the darkest
    // value is the pupil radius, e.g. 3 dark of 8 valid stops there. No such radius leaves 0.
    for (int r = 1; r < s; r += 2) {
        int valid = 0, dark = 0;
        for (int k = 0; k < 8; ++k) {
            const int x = px + nearest(eight.cos[k] * r);
            const int y = py + nearest(eight.sin[k] * r);
            if (!plane.has(x, y))
                continue;
            ++valid;
            if (plane.at(x, y) < darkest + 30)
                ++dark;
        }
        if (valid >= 1 && dark < valid / 2.0) {
            pupilRadius = r;
            break;
        }
    }

    // Without a pupil radius the iris search starts from a twelfth of the shorter side.
    const int start = pupilRadius > 0 ? pupilRadius : m / 12;
    const int irisRadius = estimateIrisRadius(luma, width, height, px, py, start);

    // 0 at the centre and 1 at an edge, per axis relative to half the frame, taking the larger
    // axis.
    const double offset = std::max(std::abs(px - cx) / (width / 2.0), std::abs(py - cy) / (height / 2.0));
    const double sizeScore = pupilRadius > 5 && pupilRadius < s ? 1.0 : 0.5;
    // Darkness and centring weigh 0.4 each, size 0.2: darkest 32, offset 0.1 and a fitting radius
    // give 0.3 + 0.36 + 0.2 = 0.86. A darkest value above 128 makes the first term negative; the
    // clamp keeps the score in [0, 1].
    const double score = (128 - darkest) / 128.0 * 0.4 + (1 - offset) * 0.4 + sizeScore * 0.2;

    PupilEstimate estimate;
    estimate.score = std::clamp(score, 0.0, 1.0);
    estimate.center = {static_cast<double>(px) / width, static_cast<double>(py) / height};
    if (pupilRadius != 0)
        estimate.pupilDiameterPx = 2.0 * pupilRadius;
    // For an integer radius this means at least 1, so radius 0 reports no iris diameter.
    if (2.0 * irisRadius >= 1.0)
        estimate.irisDiameterPx = 2.0 * irisRadius;
    return estimate;
}

// Walks radii from twice the start radius to half the shorter side minus 10, in steps of 3,
// comparing 16 samples 5 pixels inside and outside. The radius with the largest
// outside-minus-inside brightness above 20 wins, strict > keeping the first of equal ones; with
// none, 3 times the start radius is returned.
int FrameQualityAnalyzer::estimateIrisRadius(std::span<const std::uint8_t> luma, int width, int height,
                                             int px, int py, int startRadius) {
    const Plane plane{luma, width, height};
    static const Directions<16> sixteen(8.0);
    int result = 3 * startRadius;
    double best = 0.0;
    const int end = std::min(width, height) / 2 - 10;
    for (int r = 2 * startRadius; r < end; r += 3) {
        int innerSum = 0, innerCount = 0, outerSum = 0, outerCount = 0;
        for (int k = 0; k < 16; ++k) {
            const int ix = px + nearest(sixteen.cos[k] * (r - 5));
            const int iy = py + nearest(sixteen.sin[k] * (r - 5));
            if (plane.has(ix, iy)) {
                innerSum += plane.at(ix, iy);
                ++innerCount;
            }
            const int ox = px + nearest(sixteen.cos[k] * (r + 5));
            const int oy = py + nearest(sixteen.sin[k] * (r + 5));
            if (plane.has(ox, oy)) {
                outerSum += plane.at(ox, oy);
                ++outerCount;
            }
        }
        // A radius with no in-frame sample on either side is skipped rather than compared.
        if (innerCount == 0 || outerCount == 0)
            continue;
        const double diff =
            static_cast<double>(outerSum) / outerCount - static_cast<double>(innerSum) / innerCount;
        if (diff > best && diff > 20) {
            result = r;
            best = diff;
        }
    }
    return result;
}

} // namespace oravel
