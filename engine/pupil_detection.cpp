/*
 * Finds the pupil inside a known iris circle by thresholding dark pixels near the iris centre.
 * detectPupil collects once the pixels within 0.55 iris radii into per-grey-level counts and
 * coordinate sums. For each of five quantiles, it takes the grey level at that rank as a
 * threshold. fitDisc then fits an ellipse from the moments of the pixels at or below that
 * threshold, and rejects implausible size, roundness or centre offset. Each fit is scored partly
 * from border points found along 72 rays. The candidates are ranked and one is chosen, or a fixed
 * ellipse derived from the iris is returned.
 */
#include "engine/pupil_detection.h"

#include "engine/numeric.h"
#include "engine/parallel.h"
#include "engine/sampling.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace oravel {

using detail::Direction;
using detail::roundToInt;

namespace {

// These are ranks given as fractions of the disc's pixel count. For example, 10 000 pixels give
// indices 2000, 2500, 3000, 3500 and 4000 into the sorted grey values.
constexpr std::array<double, 5> kQuantiles = {0.2, 0.25, 0.3, 0.35, 0.4};
constexpr std::size_t kMinDarkPixels = 50;
constexpr int kBorderRays = 72;

// The pixels within maxDistance of the centre, row by row, as [x0, x1) spans of one row each.
struct Span {
    int y = 0;
    int x0 = 0;
    int x1 = 0;
};

// Everything the threshold passes need from the disc: its spans, and per grey level the pixel count and
// the sums of columns and rows. The sums of whole numbers are exact, so the dark pixels' means come out
// of the histogram exactly as from adding the pixels one by one.
struct Disc {
    std::vector<Span> spans;
    std::array<std::int64_t, 256> count{};
    std::array<std::int64_t, 256> sumX{};
    std::array<std::int64_t, 256> sumY{};
    std::int64_t total = 0;
};

Disc collectDisc(const GrayImage& grey, double cx, double cy, double maxDistance, int width, int height) {
    Disc disc;
    if (width <= 0 || height <= 0)
        return disc;
    // Within a row the distance only grows away from the column nearest the centre, so each row's pixels
    // form one span whose ends a binary search on the very same test finds.
    const int nearest = std::clamp(roundToInt(cx), 0, width - 1);
    for (int y = 0; y < height; ++y) {
        const double dy = y - cy;
        const double dy2 = dy * dy;
        auto inside = [&](int x) {
            const double dx = x - cx;
            return std::sqrt(dx * dx + dy2) <= maxDistance;
        };
        if (!inside(nearest))
            continue;
        // The test is false left of the span and true within it, and hi starts on a column known
        // to be inside, so this finds the leftmost inside column.
        int lo = 0, hi = nearest; // first inside column in [lo, hi]
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (inside(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        const int first = lo;
        lo = nearest;
        hi = width - 1; // last inside column in [lo, hi]
        while (lo < hi) {
            // mid rounds up so that lo = mid always moves and the loop ends.
            const int mid = hi - (hi - lo) / 2;
            if (inside(mid))
                lo = mid;
            else
                hi = mid - 1;
        }
        const int last = lo;
        disc.spans.push_back({y, first, last + 1});
        const std::uint8_t* row = grey.row(y);
        for (int x = first; x <= last; ++x) {
            const std::uint8_t v = row[x];
            ++disc.count[v];
            disc.sumX[v] += x;
            disc.sumY[v] += y;
        }
        disc.total += last + 1 - first;
    }
    return disc;
}

// The grey value at index `index` of the disc's values sorted ascending.
int sortedValueAt(const Disc& disc, std::int64_t index) {
    std::int64_t seen = 0;
    // Walks the cumulative histogram. With 3 pixels at level 10 and 5 at level 12, indices 0 to 2
    // give 10 and indices 3 to 7 give 12.
    for (int v = 0; v < 256; ++v) {
        seen += disc.count[static_cast<std::size_t>(v)];
        if (seen > index)
            return v;
    }
    return 255;
}

std::optional<PupilCandidate> fitDisc(const GrayImage& grey, const Disc& disc, const IrisCircle& iris,
                                      int width, int height, int threshold, double quantile) {
    std::int64_t n = 0, sumX = 0, sumY = 0;
    // Clamping to 255 keeps the loop inside the histogram. A negative threshold sums nothing and
    // so gives no candidate.
    for (int v = 0; v <= std::min(threshold, 255); ++v) {
        n += disc.count[static_cast<std::size_t>(v)];
        sumX += disc.sumX[static_cast<std::size_t>(v)];
        sumY += disc.sumY[static_cast<std::size_t>(v)];
    }
    if (n < static_cast<std::int64_t>(kMinDarkPixels))
        return std::nullopt;
    const double count = static_cast<double>(n);
    const double mx = static_cast<double>(sumX) / count;
    const double my = static_cast<double>(sumY) / count;
    const double ox = mx - iris.centerX;
    const double oy = my - iris.centerY;
    const double offset = std::sqrt(ox * ox + oy * oy);
    // The dark pixels' centroid must lie within 0.3 iris radii of the iris centre.
    if (offset > 0.3 * iris.radius)
        return std::nullopt;

    // Sums of squares in floating point depend on their order: pixel by pixel, row by row.
    double sxx = 0.0, syy = 0.0, sxy = 0.0;
    for (const Span& span : disc.spans) {
        const std::uint8_t* row = grey.row(span.y);
        const double dy = span.y - my;
        for (int x = span.x0; x < span.x1; ++x) {
            // This is the same test as the histogram sums use, so count matches the pixels added
            // here.
            if (row[x] > threshold)
                continue;
            const double dx = x - mx;
            sxx += dx * dx;
            syy += dy * dy;
            sxy += dx * dy;
        }
    }
    sxx /= count;
    syy /= count;
    sxy /= count;

    const double trace = sxx + syy;
    // The eigenvalues of the 2×2 covariance are trace/2 ± sqrt(trace²/4 − determinant). Rounding
    // can make the radicand slightly negative (or NaN), so it is held at 0.
    double disc2 = trace * trace / 4 - (sxx * syy - sxy * sxy);
    if (!(disc2 > 0))
        disc2 = 0;
    const double root = std::sqrt(disc2);
    const double l1 = trace / 2 + root;
    const double l2 = trace / 2 - root;
    // Each axis is 3·sqrt of its eigenvalue: eigenvalues 100 and 64 give axes 30 and 24. fabs
    // guards a tiny negative smaller eigenvalue.
    const double majorAxis = 2 * 1.5 * std::sqrt(std::fabs(std::max(l1, l2)));
    const double minorAxis = 2 * 1.5 * std::sqrt(std::fabs(std::min(l1, l2)));
    const double angle = 0.5 * std::atan2(2 * sxy, sxx - syy);

    // Axes 30 and 24 with iris radius 50 give (30+24)/4/50 = 0.27, which is inside [0.15, 0.45],
    // and an axis ratio of 24/30 = 0.8, which just passes.
    const double radiusRatio = (majorAxis + minorAxis) / 4 / iris.radius;
    const double axisRatio = minorAxis / majorAxis;
    if (radiusRatio < 0.15 || radiusRatio > 0.45 || axisRatio < 0.8)
        return std::nullopt;

    std::vector<BorderPoint> border = tracePupilBorder(grey, threshold, width, height, mx, my, iris.radius);
    const double quality = pupilFitQuality(border, radiusRatio, axisRatio, offset / iris.radius);
    PupilCandidate candidate;
    candidate.ellipse = {mx, my, majorAxis, minorAxis, angle, quality, std::move(border)};
    candidate.thresholdQuantile = quantile;
    candidate.fitQuality = quality;
    candidate.radiusRatio = radiusRatio;
    return candidate;
}

void sortByQuality(std::vector<PupilCandidate>& candidates) {
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const PupilCandidate& a, const PupilCandidate& b) {
                         return compareDescending(a.fitQuality, b.fitQuality);
                     });
}

} // namespace

// A strict comparison leaves equal qualities in their earlier order under stable_sort, which here
// is quantile order.
bool compareDescending(double a, double b) {
    return a > b;
}

PupilEllipse fallbackPupilEllipse(const IrisCircle& iris) {
    PupilEllipse e;
    e.centerX = iris.centerX;
    e.centerY = iris.centerY;
    e.majorAxis = 0.5 * iris.radius;
    e.minorAxis = 0.45 * iris.radius;
    e.angle = 0.0;
    e.fitQuality = 0.2;
    return e;
}

double pupilFitQuality(const std::vector<BorderPoint>& borderPoints, double radiusRatio, double axisRatio,
                       double centreOffset) {
    // A weighted sum of four scores, each clamped to [0,1]. Radius ratio: 1 at 0.3, falling to 0
    // at 0.15 or 0.45. Axis ratio: rising from 0 at 0.8 to 1 at 1. The share of the 72 rays that
    // found a border. Centre offset: falling to 0 at 0.3. Example: 0.27, 0.8, 36 points and 0.1
    // give 0.24 + 0 + 0.1 + 0.133 ≈ 0.473.
    auto c = [](double v) { return std::clamp(v, 0.0, 1.0); };
    return c(0.3 * c(1 - std::fabs(radiusRatio - 0.3) / 0.15) + 0.3 * c((axisRatio - 0.8) / (1 - 0.8)) +
             0.2 * c(static_cast<double>(borderPoints.size()) / kBorderRays) +
             0.2 * c(1 - centreOffset / 0.3));
}

std::vector<BorderPoint> tracePupilBorder(const GrayImage& grey, int threshold, int width, int height,
                                          double cx, double cy, double irisRadius) {
    constexpr int kFirstStep = 5;
    constexpr int kRun = 3;
    std::vector<BorderPoint> points;
    const auto& dirs = detail::directions<kBorderRays, 5>();
    const double reach = 0.5 * irisRadius;
    for (int i = 0; i < kBorderRays; ++i) {
        const Direction& d = dirs[static_cast<std::size_t>(i)];
        int bright = 0;
        double radius = 0.0;
        bool found = false;
        // Each ray steps one pixel at a time, from 5 pixels out to below half the iris radius. The
        // border is the first of three consecutive samples brighter than threshold + 15 (radius t
        // − 2). A ray that leaves the image, or finds no such run, adds no point.
        for (int step = kFirstStep; step < reach; ++step) {
            const double t = step;
            const int col = roundToInt(cx + t * d.cos);
            // Rows grow downwards, so subtracting the sine makes angles turn counterclockwise as
            // seen in the image.
            const int row = roundToInt(cy - t * d.sin);
            if (col < 0 || col >= width || row < 0 || row >= height)
                break;
            if (grey.at(col, row) > threshold + 15) {
                if (++bright == kRun) {
                    radius = t - (kRun - 1);
                    found = true;
                    break;
                }
            } else {
                bright = 0;
            }
        }
        if (found && radius > 5)
            points.push_back({static_cast<double>(i * 5), radius});
    }
    return points;
}

std::optional<PupilCandidate> fitPupilAtThreshold(const GrayImage& grey, const IrisCircle& iris, int width,
                                                  int height, int threshold, double maxDistance,
                                                  double quantile) {
    // This collects a fresh disc on every call and takes the threshold as given, not from a
    // quantile.
    const Disc disc = collectDisc(grey, iris.centerX, iris.centerY, maxDistance, width, height);
    return fitDisc(grey, disc, iris, width, height, threshold, quantile);
}

PupilCandidate selectPupilCandidate(std::vector<PupilCandidate> candidates) {
    if (candidates.empty())
        throw std::invalid_argument("selectPupilCandidate: no candidates");
    sortByQuality(candidates);
    // With fewer than three candidates the best quality wins outright.
    if (candidates.size() < 3)
        return candidates.front();
    const double floor = candidates.front().fitQuality - 0.1;
    std::vector<PupilCandidate> kept;
    for (const PupilCandidate& c : candidates)
        if (c.fitQuality >= floor)
            kept.push_back(c);
    if (kept.size() < 2)
        return candidates.front();
    // Among fits within 0.1 of the best quality, the one whose quantile is nearest 0.3 wins. Ties
    // go to higher quality, since kept is in quality order and the sort is stable.
    std::stable_sort(kept.begin(), kept.end(), [](const PupilCandidate& a, const PupilCandidate& b) {
        return std::fabs(a.thresholdQuantile - 0.3) < std::fabs(b.thresholdQuantile - 0.3);
    });
    return kept.front();
}

PupilEllipse detectPupil(const GrayImage& grey, const IrisCircle& iris, int width, int height) {
    if (width != grey.width || height != grey.height)
        throw std::invalid_argument("detectPupil: size differs from the grey matrix");
    const double maxDistance = 0.55 * iris.radius;
    const Disc disc = collectDisc(grey, iris.centerX, iris.centerY, maxDistance, width, height);
    if (disc.total == 0)
        return fallbackPupilEllipse(iris);

    // The five thresholds are independent passes over the disc; they run side by side and are gathered
    // in quantile order.
    std::array<std::optional<PupilCandidate>, kQuantiles.size()> fitted;
    parallelFor(
        kQuantiles.size(),
        [&](std::size_t i) {
            const double q = kQuantiles[i];
            const std::int64_t index = std::clamp<std::int64_t>(
                static_cast<std::int64_t>(roundHalfAwayFromZero(static_cast<double>(disc.total) * q)), 0,
                disc.total - 1);
            // Each pass writes only its own slot, so fitted ends up in quantile order whatever
            // order the passes ran in.
            fitted[i] = fitDisc(grey, disc, iris, width, height, sortedValueAt(disc, index), q);
        },
        threadsFor(static_cast<double>(disc.total) * kQuantiles.size(), 1e6));
    std::vector<PupilCandidate> candidates;
    for (auto& candidate : fitted)
        if (candidate)
            candidates.push_back(std::move(*candidate));
    // With fewer than two surviving fits there is nothing to check the best one against.
    if (candidates.size() < 2)
        return fallbackPupilEllipse(iris);

    sortByQuality(candidates);
    const PupilCandidate& best = candidates.front();
    // The best candidate counts itself, so 2 or more means at least one other fit agrees on size
    // within 0.03.
    const auto similar = std::count_if(candidates.begin(), candidates.end(), [&](const PupilCandidate& c) {
        return std::fabs(c.radiusRatio - best.radiusRatio) < 0.03;
    });
    if (similar >= 2)
        return selectPupilCandidate(candidates).ellipse;
    PupilEllipse ellipse = best.ellipse;
    // No other fit agreed on the size, so the best is used with its quality cut by 30%.
    ellipse.fitQuality *= 0.7;
    return ellipse;
}

} // namespace oravel
