/*
 * Times renderSynthEye drawing one synthetic OD eye at three picture sizes, once with a single
 * thread and once with the renderer's own thread count. The times are wall-clock milliseconds, and
 * each render counts as one item.
 */
#include "tools/synth/synth_eye.h"

#include <benchmark/benchmark.h>

namespace {

using namespace oravel;

// Arguments: width, height, threads (0 = the renderer's own choice).
void renderRandomEye(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const int threads = static_cast<int>(state.range(2));
    std::uint64_t seed = 1;
    for (auto _ : state) {
        // The seed cycles through the sixteen values 1…15, 0, 1… (for example 17 % 16 = 1), so
        // every size renders the same sixteen random parameter sets in turn.
        const SynthEyeParams params = randomParams(seed++ % 16, SynthEyeSide::OD, width, height);
        benchmark::DoNotOptimize(renderSynthEye(params, threads));
    }
    state.SetItemsProcessed(state.iterations());
}

// UseRealTime matters for the threads = 0 rows: the benchmark thread's own CPU time would leave
// out the work that the renderer's worker threads do.
BENCHMARK(renderRandomEye)
    ->ArgNames({"width", "height", "threads"})
    ->Args({224, 224, 1})
    ->Args({1280, 720, 1})
    ->Args({1280, 720, 0})
    ->Args({4000, 3000, 1})
    ->Args({4000, 3000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
