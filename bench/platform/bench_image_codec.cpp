// Decoding speed against libjpeg-turbo's own djpeg on the same file in the same run, the whole
// `oravel-inspect analyze` of a 12-megapixel photo, and the peak memory of analysing a 48-megapixel
// one. The programs run as child processes; their peak memory comes from wait4().
#include "platform/image_codec.h"
#include "platform/jpeg_decoding.h"
#include "tools/synth/synth_eye.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

using namespace oravel;

namespace {

// Two kinds of synthetic eye photo: `camera` as a camera stores a sharp, clean close-up (little sensor
// noise, JPEG quality 90), `grainy` with strong noise at quality 95, which leaves the JPEG about 2.5
// times as much coded data and makes its entropy decoding (which cannot be split) the larger part.
enum Look { camera = 0, grainy = 1 };

// Written once per size and look.
const std::string& photo(int width, int height, Look look = grainy) {
    static std::map<std::tuple<int, int, Look>, std::string> files;
    auto found = files.find({width, height, look});
    if (found != files.end())
        return found->second;
    SynthEyeParams p = defaultParams(width, height, SynthEyeSide::OD);
    p.noiseSigma = look == grainy ? 3 : 1;
    const std::vector<std::uint8_t> jpeg = encodeJpeg(renderSynthEye(p), look == grainy ? 95 : 90);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("oravel_bench_" + std::to_string(width) + "x" + std::to_string(height) +
                               (look == grainy ? "_grainy" : "_camera") + ".jpg"))
                                 .string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    return files.emplace(std::tuple{width, height, look}, path).first->second;
}

const std::string& photoOf(const benchmark::State& state) {
    return photo(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), Look(state.range(2)));
}

std::vector<std::uint8_t> bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ChildRun {
    int status = -1;
    long peakKilobytes = 0;
};

// Runs a program with standard output and error sent to /dev/null.
ChildRun run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ChildRun result;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        rusage usage{};
        wait4(pid, &result.status, 0, &usage);
        result.peakKilobytes = usage.ru_maxrss;
    }
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

// Width, height, look.
void sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"w", "h", "grainy"})
        ->Args({4000, 3000, camera})
        ->Args({4000, 3000, grainy})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(2.0);
}

void BM_DecodeJpeg(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes =
        bytesOf(photoOf(state));
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeImage(bytes));
}
BENCHMARK(BM_DecodeJpeg)->Apply(sizes);

// The same with one decoder for the whole picture, no strips side by side.
void BM_DecodeJpegOneDecoder(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = bytesOf(photoOf(state));
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeJpeg(bytes, kMaxImagePixels, 1));
}
BENCHMARK(BM_DecodeJpegOneDecoder)->Apply(sizes);

// What the codec did before: Qt's reader, then two conversions.
void BM_DecodeJpegThroughQt(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes =
        bytesOf(photoOf(state));
    QImageReader::setAllocationLimit(1024);
    for (auto _ : state) {
        QImage image = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()));
        image = image.convertToFormat(QImage::Format_RGB888);
        RgbImage out{image.width(), image.height(),
                     std::vector<std::uint8_t>(static_cast<std::size_t>(image.width()) * image.height() * 3)};
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(out.pixels.data() + static_cast<std::size_t>(y) * image.width() * 3,
                        image.constScanLine(y), static_cast<std::size_t>(image.width()) * 3);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_DecodeJpegThroughQt)->Apply(sizes);

// djpeg on the same file, writing its PPM to /dev/null; BM_DjpegStart is the cost of starting it.
void BM_Djpeg(benchmark::State& state) {
    const std::string& file = photoOf(state);
    for (auto _ : state)
        if (run({"djpeg", "-outfile", "/dev/null", file}).status != 0)
            state.SkipWithError("djpeg failed (libjpeg-turbo-progs installed?)");
}
BENCHMARK(BM_Djpeg)->Apply(sizes);

void BM_DjpegStart(benchmark::State& state) {
    const std::string& file = photo(16, 16);
    for (auto _ : state)
        run({"djpeg", "-outfile", "/dev/null", file});
}
BENCHMARK(BM_DjpegStart)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole command: start-up, reading, decoding, analysis and the JSON on standard output.
void BM_InspectAnalyze(benchmark::State& state) {
    const std::string& file = photoOf(state);
    long peak = 0;
    for (auto _ : state) {
        const ChildRun child = run({ORAVEL_BIN_DIR "/oravel-inspect", "analyze", "--eye", "OD", file});
        if (child.status != 0)
            state.SkipWithError("oravel-inspect analyze failed");
        peak = std::max(peak, child.peakKilobytes);
    }
    state.counters["peakMB"] = static_cast<double>(peak) / 1024.0;
}
BENCHMARK(BM_InspectAnalyze)
    ->ArgNames({"w", "h", "grainy"})
    ->Args({4000, 3000, camera})
    ->Args({4000, 3000, grainy})
    ->Args({8000, 6000, grainy})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
