#include "engine/iris_detection.h"
#include "engine/pupil_detection.h"

#include "tests/engine/eye_fixture.h"

#include <benchmark/benchmark.h>

using namespace oravel;

namespace {

GrayImage drawnEye(int w, int h) {
    test::DrawnEye e;
    e.width = w;
    e.height = h;
    e.irisX = w * 0.52;
    e.irisY = h * 0.48;
    e.irisR = h * 0.36;
    e.pupilX = e.irisX + 3;
    e.pupilY = e.irisY - 2;
    e.pupilRx = e.pupilRy = e.irisR * 0.3;
    e.noise = 12;
    return test::drawEye(e);
}

void BM_DetectIris(benchmark::State& state) {
    const GrayImage g = drawnEye(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(detectIris(g, g.width, g.height));
}
BENCHMARK(BM_DetectIris)->Args({1280, 720})->Args({4000, 3000})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DetectPupil(benchmark::State& state) {
    const GrayImage g = drawnEye(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const IrisCircle iris = detectIris(g, g.width, g.height);
    for (auto _ : state)
        benchmark::DoNotOptimize(detectPupil(g, iris, g.width, g.height));
}
BENCHMARK(BM_DetectPupil)
    ->Args({1280, 720})
    ->Args({4000, 3000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
