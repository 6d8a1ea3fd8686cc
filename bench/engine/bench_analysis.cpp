/*
 * Times the eye analysis on a rendered synthetic eye at 1280 x 720 and 4000 x 3000: the whole
 * analyzeEye, then grayscale conversion, iris detection and pupil detection each on its own. Every
 * case takes its pixels from the same cached render, so all of them see identical input. The
 * detection cases convert to grey before their timed loop, and the pupil case also finds the iris
 * beforehand, so only the named step is timed. The sizes helper gives each case both sizes,
 * milliseconds and wall-clock time.
 */
#include "engine/eye_analysis.h"
#include "engine/grayscale.h"
#include "engine/iris_detection.h"
#include "engine/pupil_detection.h"
#include "tools/synth/synth_eye.h"

#include <benchmark/benchmark.h>

#include <map>
#include <utility>

using namespace oravel;

namespace {

// One rendered eye per size, kept across benchmarks: rendering a 12-megapixel eye takes longer than
// analysing it.
const RgbImage& syntheticEye(int width, int height) {
    static std::map<std::pair<int, int>, RgbImage> cache;
    auto found = cache.find({width, height});
    if (found == cache.end()) {
        // The pupil is moved off the iris centre by 6% of the iris radius at 130 degrees, made
        // elliptical (minor axis 93% of the major) and tilted by 20, with noise of sigma 3, so the
        // detectors do not meet a centred, round pupil.
        SynthEyeParams p = defaultParams(width, height, SynthEyeSide::OD);
        p.pupilOffset = 0.06 * p.irisRadius;
        p.pupilOffsetAngle = 130;
        p.pupilMinorAxis = 0.93 * p.pupilMajorAxis;
        p.pupilAngle = 20;
        p.noiseSigma = 3;
        // std::map nodes never move, so the reference handed out for one size stays valid when a
        // later size is added.
        found = cache.emplace(std::pair{width, height}, renderSynthEye(p)).first;
    }
    return found->second;
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({1280, 720})->Args({4000, 3000})->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_AnalyzeEye(benchmark::State& state) {
    const RgbImage& image = syntheticEye(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const EyeImageAnalyzer analyzer;
    for (auto _ : state)
        benchmark::DoNotOptimize(analyzer.analyzeEye(image, true));
}
BENCHMARK(BM_AnalyzeEye)->Apply(sizes);

void BM_ToGrayscale(benchmark::State& state) {
    const RgbImage& image = syntheticEye(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(toGrayscale(image));
}
BENCHMARK(BM_ToGrayscale)->Apply(sizes);

void BM_DetectIris(benchmark::State& state) {
    const GrayImage grey =
        toGrayscale(syntheticEye(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
    for (auto _ : state)
        benchmark::DoNotOptimize(detectIris(grey, grey.width, grey.height));
}
BENCHMARK(BM_DetectIris)->Apply(sizes);

void BM_DetectPupil(benchmark::State& state) {
    const GrayImage grey =
        toGrayscale(syntheticEye(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
    // Found once outside the loop, so each pupil iteration starts from the same iris and the iris
    // search is not counted.
    const IrisCircle iris = detectIris(grey, grey.width, grey.height);
    for (auto _ : state)
        benchmark::DoNotOptimize(detectPupil(grey, iris, grey.width, grey.height));
}
BENCHMARK(BM_DetectPupil)->Apply(sizes);

} // namespace

BENCHMARK_MAIN();
