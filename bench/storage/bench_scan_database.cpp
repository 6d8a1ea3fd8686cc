// The history screen lists and searches every stored scan; an examination inserts one.
#include "bench/support/sample_scans.h"
#include "platform/memory_tuning.h"
#include "storage/scan_database.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <string>

using namespace oravel;

namespace {

constexpr int kRows = 10000;

// A realistic row: both eyes' result JSON is a few kilobytes each.
ScanRecord sampleScan(int i) {
    static const std::string eye =
        R"({"pupilDiameterPx":212.5,"irisDiameterPx":640.0,"pupilIrisRatio":33.2,)" + std::string(2500, ' ') +
        "}";
    return bench::sampleScan(i, eye);
}

struct Filled {
    QTemporaryDir dir;
    std::string path = dir.filePath("kestrin_scans.db").toStdString();
    ScanDatabase db{[this] { return path; }};
    Filled() {
        for (int i = 0; i < kRows; ++i)
            db.insertScan(sampleScan(i));
    }
};

Filled& filled() {
    static Filled f;
    return f;
}

void BM_InsertScan(benchmark::State& state) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("insert.db").toStdString();
    ScanDatabase db([&] { return path; });
    db.getAllScans();
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(db.insertScan(sampleScan(i++)));
}
BENCHMARK(BM_InsertScan)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_GetAllScans10k(benchmark::State& state) {
    ScanDatabase& db = filled().db;
    for (auto _ : state)
        benchmark::DoNotOptimize(db.getAllScans());
}
BENCHMARK(BM_GetAllScans10k)->Unit(benchmark::kMillisecond);

void BM_SearchScans10k(benchmark::State& state) {
    ScanDatabase& db = filled().db;
    for (auto _ : state)
        benchmark::DoNotOptimize(db.searchScans("son 12"));
}
BENCHMARK(BM_SearchScans10k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // As the application does at start-up.
    keepFreedHeapMemory();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
