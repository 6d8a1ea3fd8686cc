// Reading result files: decodeJson on a list of many small objects, the shape that made a parser
// callback quadratic, and readRecordJson on an eye result padded with many unknown keys, the shape
// that made the insertion-ordered object quadratic (it is refused after one pass over the text).
// Counters: bytes per second and elements (or keys) per second.
#include "engine/eye_analysis_result.h"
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

std::string paddedEyeResult(std::int64_t keys) {
    std::string text = "{\"pupilIrisRatio\":30.0";
    for (std::int64_t i = 0; i < keys; ++i)
        text += ",\"pad" + std::to_string(i) + "\":0";
    return text + "}";
}

void BM_ReadEyeResultWithManyKeys(benchmark::State& state) {
    const std::string text = paddedEyeResult(state.range(0));
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(oravel::readRecordJson<oravel::EyeAnalysisResult>(text));
        } catch (const oravel::RecordReadError& e) {
            benchmark::DoNotOptimize(e.what());
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadEyeResultWithManyKeys)->Arg(100'000)->Arg(400'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
