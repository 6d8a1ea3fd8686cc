#include "engine/iris_detection.h"

#include "engine/parallel.h"
#include "engine/sampling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace oravel {

using detail::clampedSample;
using detail::Direction;
using detail::roundToInt;

namespace {

constexpr int kRingAngles = 36;
constexpr int kRingGap = 8;
constexpr int kMinStep = 10; // a step must exceed this to count
constexpr int kGridStep = 10;

const std::array<Direction, kRingAngles>& ringDirections() {
    return detail::directions<kRingAngles, 10>();
}

struct Candidate {
    int x = 0;
    int y = 0;
    int r = 0;
    double score = 0.0;
};

// --- Coarse search -------------------------------------------------------------------------------------
//
// The coarse grid holds millions of circles on a large photo, so it is evaluated row by row of candidate
// centres: for one radius and one centre row, each of the 72 samples of every candidate in the row lies
// on one image row at a column that moves by the grid step from candidate to candidate. The samples of a
// direction are gathered into a small buffer and the ring sums of the whole row are built with integer
// arithmetic that the compiler vectorises. The rounded positions are exactly those of ringContrastScore:
// round(x + t cos a) equals x + round(t cos a) unless t cos a lies next to a half, and those directions
// keep the full per-candidate formula.

// Column offsets (rounded position minus candidate column) of one sample direction along the candidate
// row: k in [kBegin, kEnd) uses `offset`.
struct OffsetRun {
    int kBegin = 0;
    int kEnd = 0;
    int offset = 0;
};

// The same offset for every candidate when it provably is; false when t cos a is too close to a half for
// the floating addition x + t cos a to be trusted to round like t cos a alone.
bool uniformOffset(double v, int largestBase, int& offset) {
    constexpr double kLimit = 1 << 19; // keeps the ulp of x + v far below the margin
    if (std::fabs(v) >= kLimit || largestBase >= kLimit)
        return false;
    const double frac = v - std::floor(v);
    if (std::fabs(frac - 0.5) <= 1e-6)
        return false;
    offset = roundToInt(v);
    return true;
}

std::vector<OffsetRun> offsetRuns(double v, int base0, int count) {
    int offset = 0;
    if (uniformOffset(v, base0 + kGridStep * std::max(0, count - 1), offset))
        return {{0, count, offset}};
    std::vector<OffsetRun> runs;
    for (int k = 0; k < count; ++k) {
        const int base = base0 + kGridStep * k;
        const int off = roundToInt(static_cast<double>(base) + v) - base;
        if (!runs.empty() && runs.back().offset == off)
            runs.back().kEnd = k + 1;
        else
            runs.push_back({k, k + 1, off});
    }
    return runs;
}

struct RowOffset {
    bool uniform = false;
    int offset = 0;
};

// Per radius: the column runs of the inner and outer sample of every direction, and whether the sample
// rows sit at a fixed offset from the centre row.
struct RadiusLayout {
    int r = 0;
    std::array<std::vector<OffsetRun>, kRingAngles> innerCols, outerCols;
    std::array<RowOffset, kRingAngles> innerRows, outerRows;
};

struct CoarseGrid {
    int x0 = 0, columns = 0; // candidate columns x0, x0 + 10, ...
    int y0 = 0, rows = 0;    // candidate rows
    std::vector<int> radii;
};

int gridCount(int from, int below) {
    return from < below ? (below - from + kGridStep - 1) / kGridStep : 0;
}

RadiusLayout layoutFor(int r, const CoarseGrid& grid) {
    RadiusLayout layout;
    layout.r = r;
    const double tIn = r - kRingGap;
    const double tOut = r + kRingGap;
    const int largestRow = grid.y0 + kGridStep * std::max(0, grid.rows - 1);
    const auto& dirs = ringDirections();
    for (std::size_t i = 0; i < dirs.size(); ++i) {
        layout.innerCols[i] = offsetRuns(tIn * dirs[i].cos, grid.x0, grid.columns);
        layout.outerCols[i] = offsetRuns(tOut * dirs[i].cos, grid.x0, grid.columns);
        // Rows: cy - t sin a is cy + (-(t sin a)) exactly.
        RowOffset& in = layout.innerRows[i];
        in.uniform = uniformOffset(-(tIn * dirs[i].sin), largestRow, in.offset);
        RowOffset& out = layout.outerRows[i];
        out.uniform = uniformOffset(-(tOut * dirs[i].sin), largestRow, out.offset);
    }
    return layout;
}

int sampleRow(const RowOffset& offset, int y, double t, const Direction& d, int height) {
    const int row = offset.uniform ? y + offset.offset : roundToInt(static_cast<double>(y) - t * d.sin);
    return std::clamp(row, 0, height - 1);
}

// The matrix split by column phase: phase p of a row holds columns p, p + 10, p + 20, ... side by side, so
// the samples of one direction along a candidate row (columns 10 apart) are contiguous bytes. Without it
// each sample would pull in its own cache line and the search would be bound by memory traffic.
class PhaseSplit {
public:
    explicit PhaseSplit(const GrayImage& grey)
        : stride_((grey.width + kGridStep - 1) / kGridStep),
          // Not zeroed: every byte that is ever read is written below.
          data_(new std::uint8_t[static_cast<std::size_t>(grey.height) * kGridStep *
                                 static_cast<std::size_t>(stride_)]) {
        constexpr int kRowsPerTask = 64;
        parallelFor(
            static_cast<std::size_t>((grey.height + kRowsPerTask - 1) / kRowsPerTask),
            [&](std::size_t task) {
                const int first = static_cast<int>(task) * kRowsPerTask;
                const int last = std::min(grey.height, first + kRowsPerTask);
                for (int y = first; y < last; ++y) {
                    const std::uint8_t* src = grey.row(y);
                    for (int p = 0; p < kGridStep; ++p) {
                        std::uint8_t* dst = phaseRow(y, p);
                        for (int x = p, k = 0; x < grey.width; x += kGridStep, ++k)
                            dst[k] = src[x];
                    }
                }
            },
            threadsFor(static_cast<double>(grey.width) * grey.height, 2e6));
    }
    // Columns col, col + 10, ... of row y (0 <= col < width).
    const std::uint8_t* from(int y, int col) const { return phaseRow(y, col % kGridStep) + col / kGridStep; }

private:
    std::uint8_t* phaseRow(int y, int p) const {
        return data_.get() +
               (static_cast<std::size_t>(y) * kGridStep + static_cast<std::size_t>(p)) * stride_;
    }

    int stride_;
    std::unique_ptr<std::uint8_t[]> data_;
};

// The samples of one direction for candidates [kBegin, kEnd): contiguous bytes from `samples` (for
// kBegin), or, where the column lies outside the image, the one edge pixel `*edge` that clamping reads.
struct Segment {
    int kBegin = 0;
    int kEnd = 0;
    const std::uint8_t* samples = nullptr;
    const std::uint8_t* edge = nullptr;
};

// Splits each run where its columns leave the image: along a run the column grows by 10 per candidate,
// so it is left of the image, inside, then right of it.
void appendSegments(const GrayImage& grey, const PhaseSplit& split, int row,
                    const std::vector<OffsetRun>& runs, int x0, std::vector<Segment>& out) {
    const std::uint8_t* src = grey.row(row);
    const int lastCol = grey.width - 1;
    for (const OffsetRun& run : runs) {
        int k = run.kBegin;
        int col = x0 + kGridStep * k + run.offset;
        if (col < 0) {
            const int n = std::min(run.kEnd - k, (-col + kGridStep - 1) / kGridStep);
            out.push_back({k, k + n, nullptr, src});
            k += n;
            col += kGridStep * n;
        }
        if (k < run.kEnd && col <= lastCol) {
            const int n = std::min(run.kEnd - k, (lastCol - col) / kGridStep + 1);
            out.push_back({k, k + n, split.from(row, col), nullptr});
            k += n;
        }
        if (k < run.kEnd)
            out.push_back({k, run.kEnd, nullptr, src + lastCol});
    }
}

// The search is bound by the latency of fetching scattered image rows, so every row piece of a candidate
// row is requested before any of them is used.
void prefetch(const Segment& segment) {
#if defined(__GNUC__) || defined(__clang__)
    constexpr int kLine = 64;
    if (segment.samples) {
        const int length = segment.kEnd - segment.kBegin;
        for (int offset = 0; offset < length; offset += kLine)
            __builtin_prefetch(segment.samples + offset);
        __builtin_prefetch(segment.samples + length - 1);
    } else {
        __builtin_prefetch(segment.edge);
    }
#else
    (void)segment;
#endif
}

// sums[k] += the step outer - inner when it exceeds kMinStep. 36 steps of at most 255 fit in 16 bits.
template <bool InnerVaries, bool OuterVaries>
void addSteps(std::int16_t* __restrict sums, const std::uint8_t* __restrict inner, int innerValue,
              const std::uint8_t* __restrict outer, int outerValue, int count) {
    for (int k = 0; k < count; ++k) {
        const int a = InnerVaries ? inner[k] : innerValue;
        const int b = OuterVaries ? outer[k] : outerValue;
        const int d = b - a;
        sums[k] = static_cast<std::int16_t>(sums[k] + (d > kMinStep ? d : 0));
    }
}

void addSegmentSteps(std::int16_t* sums, const Segment* inner, const Segment* innerEnd, const Segment* outer,
                     const Segment* outerEnd) {
    while (inner != innerEnd && outer != outerEnd) {
        const Segment& a = *inner;
        const Segment& b = *outer;
        const int begin = std::max(a.kBegin, b.kBegin);
        const int end = std::min(a.kEnd, b.kEnd);
        const std::uint8_t* pa = a.samples ? a.samples + (begin - a.kBegin) : nullptr;
        const std::uint8_t* pb = b.samples ? b.samples + (begin - b.kBegin) : nullptr;
        std::int16_t* s = sums + begin;
        const int n = end - begin;
        if (pa && pb)
            addSteps<true, true>(s, pa, 0, pb, 0, n);
        else if (pa)
            addSteps<true, false>(s, pa, 0, nullptr, *b.edge, n);
        else if (pb)
            addSteps<false, true>(s, nullptr, *a.edge, pb, 0, n);
        else
            addSteps<false, false>(s, nullptr, *a.edge, nullptr, *b.edge, n);
        if (a.kEnd == end)
            ++inner;
        if (b.kEnd == end)
            ++outer;
    }
}

struct RowBest {
    int sum = 0; // ring sum of the first best candidate of the row; 0 when none scores
    int k = -1;
};

struct RowScratch {
    std::vector<std::int16_t> sums;
    std::vector<Segment> segments;
    // Per direction: where its inner and its outer segments start in `segments`.
    std::array<std::size_t, 2 * kRingAngles + 1> starts{};
};

// Best candidate of one (radius, centre row): the first maximal sum, scanning columns left to right.
RowBest scoreCandidateRow(const GrayImage& grey, const PhaseSplit& split, const RadiusLayout& layout,
                          const CoarseGrid& grid, int y, RowScratch& scratch) {
    const int n = grid.columns;
    const double tIn = layout.r - kRingGap;
    const double tOut = layout.r + kRingGap;
    const auto& dirs = ringDirections();
    scratch.segments.clear();
    for (std::size_t i = 0; i < dirs.size(); ++i) {
        const int rowIn = sampleRow(layout.innerRows[i], y, tIn, dirs[i], grey.height);
        const int rowOut = sampleRow(layout.outerRows[i], y, tOut, dirs[i], grey.height);
        scratch.starts[2 * i] = scratch.segments.size();
        appendSegments(grey, split, rowIn, layout.innerCols[i], grid.x0, scratch.segments);
        scratch.starts[2 * i + 1] = scratch.segments.size();
        appendSegments(grey, split, rowOut, layout.outerCols[i], grid.x0, scratch.segments);
    }
    scratch.starts[2 * dirs.size()] = scratch.segments.size();
    for (const Segment& segment : scratch.segments)
        prefetch(segment);

    scratch.sums.assign(static_cast<std::size_t>(n), 0);
    const Segment* segments = scratch.segments.data();
    for (std::size_t i = 0; i < dirs.size(); ++i)
        addSegmentSteps(scratch.sums.data(), segments + scratch.starts[2 * i],
                        segments + scratch.starts[2 * i + 1], segments + scratch.starts[2 * i + 1],
                        segments + scratch.starts[2 * i + 2]);

    RowBest best;
    for (int k = 0; k < n; ++k) {
        if (scratch.sums[static_cast<std::size_t>(k)] > best.sum) {
            best.sum = scratch.sums[static_cast<std::size_t>(k)];
            best.k = k;
        }
    }
    return best;
}

// Ring sums are integers, so comparing them is comparing sum / 36: the first strictly greater one in
// (r, y, x) order wins, exactly as a sequential scan would pick it.
Candidate coarseSearch(const GrayImage& grey, const CoarseGrid& grid, Candidate best) {
    if (grid.radii.empty() || grid.rows == 0 || grid.columns == 0)
        return best;
    const PhaseSplit split(grey);
    std::vector<RadiusLayout> layouts(grid.radii.size());
    // Directions next to a half need a rounding per candidate column.
    const double layoutWork = static_cast<double>(layouts.size()) * grid.columns * 16;
    parallelFor(
        layouts.size(), [&](std::size_t i) { layouts[i] = layoutFor(grid.radii[i], grid); },
        threadsFor(layoutWork, 2e5));

    const std::size_t rowsPerRadius = static_cast<std::size_t>(grid.rows);
    std::vector<RowBest> results(layouts.size() * rowsPerRadius);
    parallelFor(
        results.size(),
        [&](std::size_t item) {
            thread_local RowScratch scratch;
            const RadiusLayout& layout = layouts[item / rowsPerRadius];
            const int y = grid.y0 + kGridStep * static_cast<int>(item % rowsPerRadius);
            results[item] = scoreCandidateRow(grey, split, layout, grid, y, scratch);
        },
        threadsFor(static_cast<double>(results.size()) * grid.columns * 2 * kRingAngles, 2e6));

    int bestSum = 0;
    for (std::size_t item = 0; item < results.size(); ++item) {
        if (results[item].sum > bestSum) {
            bestSum = results[item].sum;
            best.r = layouts[item / rowsPerRadius].r;
            best.y = grid.y0 + kGridStep * static_cast<int>(item % rowsPerRadius);
            best.x = grid.x0 + kGridStep * results[item].k;
            best.score = bestSum / static_cast<double>(kRingAngles);
        }
    }
    return best;
}

} // namespace

double ringContrastScore(const GrayImage& grey, int cx, int cy, int r, int width, int height) {
    const double x = cx;
    const double y = cy;
    const double tIn = r - kRingGap;
    const double tOut = r + kRingGap;
    int sum = 0;
    for (const Direction& d : ringDirections()) {
        const int inner = clampedSample(grey, x, y, tIn, d, width, height);
        const int outer = clampedSample(grey, x, y, tOut, d, width, height);
        const int step = outer - inner;
        if (step > kMinStep)
            sum += step;
    }
    return sum / static_cast<double>(kRingAngles);
}

double refineIrisRadius(const GrayImage& grey, int cx, int cy, int r, int width, int height) {
    constexpr int kRays = 24;
    constexpr int kReach = 20;
    constexpr int kStepLength = 3;
    constexpr std::size_t kMinRays = 12;
    const double x = cx;
    const double y = cy;
    std::vector<double> radii;
    radii.reserve(kRays);
    for (const Direction& d : detail::directions<kRays, 15>()) {
        int bestStep = 0;
        int bestJ = r;
        for (int j = r - kReach; j <= r + kReach; ++j) {
            const int near = clampedSample(grey, x, y, j, d, width, height);
            const int far = clampedSample(grey, x, y, j + kStepLength, d, width, height);
            if (far - near > bestStep) {
                bestStep = far - near;
                bestJ = j;
            }
        }
        if (bestStep > kMinStep)
            radii.push_back(bestJ);
    }
    if (radii.size() < kMinRays)
        return r;
    std::sort(radii.begin(), radii.end());
    return radii[radii.size() / 2];
}

IrisCircle detectIris(const GrayImage& grey, int width, int height) {
    if (width != grey.width || height != grey.height)
        throw std::invalid_argument("detectIris: size differs from the grey matrix");
    const int minR = roundToInt(0.25 * width);
    const int maxR = roundToInt(0.5 * width);
    const int startR = roundToInt(0.35 * width);
    Candidate best{width / 2, height / 2, startR, 0.0};
    if (grey.empty())
        return {static_cast<double>(best.x), static_cast<double>(best.y), static_cast<double>(best.r), 0.0};

    CoarseGrid grid;
    grid.x0 = width / 4;
    grid.columns = gridCount(grid.x0, (3 * width) / 4);
    grid.y0 = height / 4;
    grid.rows = gridCount(grid.y0, (3 * height) / 4);
    for (int r = minR; r <= maxR; r += kGridStep)
        grid.radii.push_back(r);
    best = coarseSearch(grey, grid, best);

    // The fine search reads its bounds from the current best, so a rise near an edge of the window moves
    // the window on; it has to stay sequential.
    for (int r = std::clamp(best.r - 10, minR, maxR); r <= std::clamp(best.r + 10, minR, maxR); r += 2) {
        for (int y = best.y - 10; y <= best.y + 10; y += 2) {
            for (int x = best.x - 10; x <= best.x + 10; x += 2) {
                const double score = ringContrastScore(grey, x, y, r, width, height);
                if (score > best.score)
                    best = {x, y, r, score};
            }
        }
    }

    const double radius = refineIrisRadius(grey, best.x, best.y, best.r, width, height);
    const double confidence = std::min(best.score / 40.0, 1.0);
    return {static_cast<double>(best.x), static_cast<double>(best.y), radius, confidence};
}

} // namespace oravel
