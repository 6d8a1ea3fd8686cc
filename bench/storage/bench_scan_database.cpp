// The history screen lists and searches every stored scan, and deletes one; an examination inserts
// one. Each insert and delete waits until its change is on the disk.
#include "bench/support/sample_scans.h"
#include "platform/memory_tuning.h"
#include "storage/scan_database.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <sqlite3.h>

#include <stdexcept>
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

// The rows go in through one transaction of a second connection: ten thousand inserts that each
// wait for the disk would make the set-up take minutes. Row i gets the id i + 1.
void fillInOneTransaction(const std::string& path) {
    sqlite3* raw = nullptr;
    if (sqlite3_open(path.c_str(), &raw) != SQLITE_OK)
        throw std::runtime_error("cannot open " + path);
    sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    for (int i = 0; i < kRows; ++i) {
        const RowMap row = toMap(sampleScan(i));
        if (!insert) {
            std::string columns, values;
            for (const auto& [name, value] : row.entries()) {
                columns += (columns.empty() ? "" : ", ") + name;
                values += values.empty() ? "?" : ", ?";
            }
            const std::string sql = "INSERT INTO scans (" + columns + ") VALUES (" + values + ")";
            sqlite3_prepare_v2(raw, sql.c_str(), -1, &insert, nullptr);
        }
        int index = 1;
        for (const auto& entry : row.entries()) {
            const RowValue& value = entry.second;
            if (const auto* text = std::get_if<std::string>(&value))
                sqlite3_bind_text(insert, index, text->data(), int(text->size()), SQLITE_TRANSIENT);
            else if (const auto* number = std::get_if<std::int64_t>(&value))
                sqlite3_bind_int64(insert, index, *number);
            else
                sqlite3_bind_null(insert, index);
            ++index;
        }
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
}

struct Filled {
    QTemporaryDir dir;
    std::string path = dir.filePath("kestrin_scans.db").toStdString();
    ScanDatabase db{[this] { return path; }};
    Filled() {
        db.getAllScans(); // creates the file and its table
        fillInOneTransaction(path);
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

// One examination stored into a history of ten thousand.
void BM_InsertScan10k(benchmark::State& state) {
    ScanDatabase& db = filled().db;
    int i = kRows;
    for (auto _ : state)
        benchmark::DoNotOptimize(db.insertScan(sampleScan(i++)));
}
BENCHMARK(BM_InsertScan10k)->Unit(benchmark::kMillisecond)->Iterations(200);

// One confirmed deletion from a history of ten thousand, as the history screen asks for it.
void BM_DeleteScan10k(benchmark::State& state) {
    ScanDatabase& db = filled().db;
    int i = 0;
    for (auto _ : state) {
        ScanRecord shown = sampleScan(i);
        shown.id = ++i;
        if (!db.deleteShownScan(shown))
            state.SkipWithError("the row was not there");
    }
}
BENCHMARK(BM_DeleteScan10k)->Unit(benchmark::kMillisecond)->Iterations(200);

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
