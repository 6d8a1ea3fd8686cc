// Reading result files: decodeJson on a list of many small objects, the shape that made a parser
// callback quadratic. Counters: bytes per second and elements per second.
#include "engine/record_json.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string flatteningsDocument(std::int64_t elements) {
    std::string text = "{\"flattenings\":[";
    text.reserve(static_cast<std::size_t>(elements) * 3 + 20);
    for (std::int64_t i = 0; i < elements; ++i)
        text += i == 0 ? "{}" : ",{}";
    return text + "]}";
}

void BM_DecodeJsonFlatList(benchmark::State& state) {
    const std::string text = flatteningsDocument(state.range(0));
    for (auto _ : state) {
        oravel::Json json = oravel::decodeJson(text);
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecodeJsonFlatList)->Arg(80'000)->Arg(640'000)->Arg(2'000'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
