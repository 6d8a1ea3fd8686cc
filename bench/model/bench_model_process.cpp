// What a new process pays for the model: `oravel-inspect model` on one 1280 x 960 picture, each run
// a fresh process (the runtime's start, the model's loading with its digest check, one inference),
// beside `oravel-inspect analyze` of the same picture. Counters: the median wall time of the runs
// and the largest peak resident memory of one process; the last case alternates the two and gives
// their ratio. BM_Initialize in bench_ml_model_service
// repeats the loading in a warm process, where none of the first-touch costs show. One untimed run
// comes first, so that the model file is in the system's file cache, as it is after the first start.
//
// Run from build/bin/ (oravel-inspect is taken from beside this program).
#include "platform/image_codec.h"
#include "tools/synth/synth_eye.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::filesystem::path inspectProgram() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "oravel-inspect";
}

const std::string& picture() {
    static const std::string path = [] {
        const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                           ("oravel_bench_process_" + std::to_string(::getpid()) + ".jpg");
        const std::vector<std::uint8_t> jpeg = oravel::encodeJpeg(
            oravel::renderSynthEye(oravel::defaultParams(1280, 960, oravel::SynthEyeSide::OD)), 92);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
        return file.string();
    }();
    return path;
}

struct Run {
    double seconds = 0;
    long peakRssKb = 0;
    int status = -1;
};

// One process with its output thrown away; its wall time and peak resident memory.
Run runProcess(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid) {
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            run.peakRssKb = usage.ru_maxrss;
        }
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// One untimed model process, which reads the model file into the system's file cache.
bool warmUp() {
    return runProcess({inspectProgram().string(), "model", "--eye", "OD", picture()}).status == 0;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void freshProcess(benchmark::State& state, const char* command) {
    const std::vector<std::string> args{inspectProgram().string(), command, "--eye", "OD", picture()};
    if (!warmUp()) {
        state.SkipWithError("oravel-inspect failed (is the model in assets/ml/?)");
        return;
    }
    std::vector<double> times;
    long peak = 0;
    for (auto _ : state) {
        const Run run = runProcess(args);
        if (run.status != 0) {
            state.SkipWithError("oravel-inspect failed (is the model in assets/ml/?)");
            return;
        }
        state.SetIterationTime(run.seconds);
        times.push_back(run.seconds * 1000);
        peak = std::max(peak, run.peakRssKb);
    }
    state.counters["medianMs"] = median(times);
    state.counters["peakRssMB"] = double(peak) / 1024.0;
}

// The two commands one after the other, each iteration a pair: the machine's load drifts over the
// seconds the separate cases take, and it weighs on both of a pair alike. Counters: each command's
// median and the model command's median over the analyze command's.
void BM_FreshProcessModelOverAnalyze(benchmark::State& state) {
    if (!warmUp()) {
        state.SkipWithError("oravel-inspect failed (is the model in assets/ml/?)");
        return;
    }
    std::vector<double> model, analyze;
    long peak = 0;
    for (auto _ : state) {
        double pair = 0;
        for (auto* times : {&analyze, &model}) {
            const bool isModel = times == &model;
            const Run run = runProcess(
                {inspectProgram().string(), isModel ? "model" : "analyze", "--eye", "OD", picture()});
            if (run.status != 0) {
                state.SkipWithError("oravel-inspect failed (is the model in assets/ml/?)");
                return;
            }
            times->push_back(run.seconds * 1000);
            if (isModel)
                peak = std::max(peak, run.peakRssKb);
            pair += run.seconds;
        }
        state.SetIterationTime(pair);
    }
    state.counters["modelMs"] = median(model);
    state.counters["analyzeMs"] = median(analyze);
    state.counters["ratio"] = median(model) / median(analyze);
    state.counters["peakRssMB"] = double(peak) / 1024.0;
}

void BM_FreshProcessModel(benchmark::State& state) {
    freshProcess(state, "model");
}
void BM_FreshProcessAnalyze(benchmark::State& state) {
    freshProcess(state, "analyze");
}
// Both in one run of this program, so that the machine's load is alike for the two figures.
BENCHMARK(BM_FreshProcessAnalyze)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreshProcessModel)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreshProcessModelOverAnalyze)->UseManualTime()->Iterations(21)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove(picture(), ignored);
    return 0;
}
