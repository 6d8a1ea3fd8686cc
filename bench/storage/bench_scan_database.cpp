// The history screen lists and searches every stored scan; an examination inserts one.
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
    ScanRecord r;
    r.patient_name = "Person " + std::to_string(i % 997);
    r.patient_sex = i % 2 ? "Male" : "Female";
    r.patient_age = 20 + i % 60;
    r.complaints = i % 3 ? std::optional<std::string>("headaches and poor sleep") : std::nullopt;
    r.scan_date = makeLocalDateTime(2020, 1, 1, 8, 0, 0, 0) + std::chrono::minutes(37 * i);
    r.right_eye_path = "/home/user/Documents/GalleryImages/gallery_right_" + std::to_string(i) + ".jpg";
    r.left_eye_path = "/home/user/Documents/GalleryImages/gallery_left_" + std::to_string(i) + ".jpg";
    const std::string eye = R"({"pupilDiameterPx":212.5,"irisDiameterPx":640.0,"pupilIrisRatio":33.2,)" +
                            std::string(2500, ' ') + "}";
    r.right_eye_json = eye;
    r.left_eye_json = eye;
    r.anisocoria_json = R"({"absoluteDiff":1.2,"relativeDiff":3.5,"largerPupil":"OD"})";
    r.age_norm_json = R"j({"ageGroup":"Adult (20-59)","expectedRange":"3.0-5.0 mm"})j";
    return r;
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
