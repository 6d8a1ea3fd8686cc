#include "capture/eye_image_validator.h"
#include "capture/frame_quality_analyzer.h"
#include "engine/grayscale.h"
#include "tests/capture/drawn_eye.h"

#include <benchmark/benchmark.h>

namespace {

using namespace oravel;

const RgbImage& drawnEye(int width, int height) {
    static std::map<std::pair<int, int>, RgbImage> cache;
    auto [it, added] = cache.try_emplace({width, height});
    if (added)
        it->second = testing::drawEye({.width = width, .height = height});
    return it->second;
}

// The whole validation of a decoded picture: grey conversion, colour statistics and the seven checks.
void validateEyeImage(benchmark::State& state) {
    const RgbImage& image = drawnEye(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const EyeImageValidator validator{};
    for (auto _ : state)
        benchmark::DoNotOptimize(validator.validateEyeImage(image));
}
BENCHMARK(validateEyeImage)->Args({1280, 720})->Args({4000, 3000})->Unit(benchmark::kMillisecond);

// One live frame: the luma plane of a 1280 x 720 picture of an eye.
void analyzeFrame(benchmark::State& state) {
    const GrayImage grey = toGrayscale(drawnEye(1280, 720));
    const CameraFrame frame{grey.width, grey.height, {std::span<const std::uint8_t>(grey.values)}};
    FrameQualityAnalyzer analyzer;
    for (auto _ : state)
        benchmark::DoNotOptimize(analyzer.analyzeFrame(frame));
}
BENCHMARK(analyzeFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
