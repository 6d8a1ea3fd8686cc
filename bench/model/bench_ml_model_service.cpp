// Model service timings: loading the delivered model, and one analysis of a 1280 x 720 JPEG with
// decoding, scaling and normalisation included. Run from build/bin/ after the model is in assets/.
#include "model/ml_model_service.h"
#include "model/model_platform.h"
#include "platform/image_codec.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace {

using oravel::MLModelService;

// ORAVEL_BENCH_MODEL points at another model file of the same shape.
const std::filesystem::path modelPath =
    std::getenv("ORAVEL_BENCH_MODEL")
        ? std::filesystem::path(std::getenv("ORAVEL_BENCH_MODEL"))
        : std::filesystem::path(ORAVEL_SOURCE_DIR) / "assets/ml/halvek_model.onnx";

// A picture with an eye-like structure and texture, so the JPEG decoder does real work.
std::vector<std::uint8_t> eyeLikeJpeg(int width, int height) {
    oravel::RgbImage image{width, height,
                           std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    const double cx = width / 2.0, cy = height / 2.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double r = std::hypot(x - cx, y - cy);
            const double t = std::sin(x * 0.37) * std::cos(y * 0.23) * 20;
            const double v = r < 60    ? 15
                             : r < 200 ? 90 + t + 30 * std::sin(std::atan2(y - cy, x - cx) * 40)
                                       : 200 + t;
            std::uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3;
            p[0] = static_cast<std::uint8_t>(std::clamp(v + 20, 0.0, 255.0));
            p[1] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
            p[2] = static_cast<std::uint8_t>(std::clamp(v - 20, 0.0, 255.0));
        }
    return oravel::encodeJpeg(image, 90);
}

// The delivered model is checked against its digest at every load, as the application does;
// `checked` false leaves the check out, to show what it costs.
MLModelService::Options options(int threads, bool checked = true) {
    const bool delivered = !std::getenv("ORAVEL_BENCH_MODEL");
    return MLModelService::Options{
        modelPath, {},
        {},        [](const std::string&) {},
        threads,   delivered && checked ? MLModelService::deliveredModelSha256() : std::string()};
}

// Argument: 1 with the digest check, 0 without.
void BM_Initialize(benchmark::State& state) {
    for (auto _ : state) {
        MLModelService service(options(MLModelService::defaultIntraOpThreads(), state.range(0) != 0));
        if (!service.initialize()) {
            state.SkipWithError("the model could not be loaded");
            return;
        }
    }
}
BENCHMARK(BM_Initialize)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

// Argument: the runtime's threads (0: its own choice). The figures the program's count was chosen by
// are in bench/figures.md.
void BM_AnalyzeImage1280x720(benchmark::State& state) {
    MLModelService service(options(static_cast<int>(state.range(0))));
    service.setImageCodec(oravel::imageDecoder(), oravel::modelImageResizer());
    if (!service.initialize()) {
        state.SkipWithError("the model could not be loaded");
        return;
    }
    const std::vector<std::uint8_t> jpeg = eyeLikeJpeg(1280, 720);
    service.analyzeImage(jpeg, "OD"); // the first run allocates the runtime's buffers
    for (auto _ : state)
        benchmark::DoNotOptimize(service.analyzeImage(jpeg, "OD"));
}
BENCHMARK(BM_AnalyzeImage1280x720)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_PreprocessImage1280x720(benchmark::State& state) {
    MLModelService service(options(0));
    service.setImageCodec(oravel::imageDecoder(), oravel::modelImageResizer());
    const std::vector<std::uint8_t> jpeg = eyeLikeJpeg(1280, 720);
    for (auto _ : state)
        benchmark::DoNotOptimize(service.preprocessImage(jpeg));
}
BENCHMARK(BM_PreprocessImage1280x720)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    oravel::keepModelRuntimeTelemetryOff();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
