// The history with a hundred thousand stored scans (both eyes' results in every row), each case once
// with the accessibility tree off and once with it on and read as a screen reader's client reads it:
// from the button to the first cards, one search keystroke, scrolling frame by frame, the memory the
// screen takes; and opening one stored scan with two 1280 x 720 pictures.
#include "bench/support/sample_scans.h"
#include "platform/memory_tuning.h"
#include "results/history_list.h"
#include "results/history_screen.h"
#include "results/scan_results_screen.h"
#include "storage/scan_database.h"
#include "ui/app_fonts.h"
#include "ui/text_field.h"
#include "ui/theme.h"

#include <benchmark/benchmark.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThreadPool>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include <unistd.h>

using namespace oravel;

namespace {

constexpr int kRows = 100000;
// A full row as the analysis stores it: both eyes' results with their assessments.
std::string eyeJson() {
    EyeAnalysisResult eye;
    eye.anwRatio = 28.0;
    eye.anwAssessment = ANWAssessment{};
    eye.anwAssessment->kestrinFindings = {"Finding one of the nerve wreath",
                                          "Finding two of the nerve wreath"};
    eye.anwAssessment->primaryShift =
        ANWShift{"upper-nasal", "1", 12.0, "An association text of some length"};
    eye.decentrationAssessment = DecentrationAssessment{};
    eye.ellipseAssessment = EllipseAssessment{};
    BorderAnomaly anomaly;
    anomaly.zone = "upper-nasal";
    anomaly.description = "A description of a flattening of the pupil border in this zone";
    eye.flattenings = {anomaly, anomaly, anomaly};
    eye.protrusions = {anomaly};
    return encodeJson(eye.toJson());
}

QApplication& application() {
    static int argc = 1;
    static char name[] = "bench_history";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* created = new QApplication(argc, argv);
        loadApplicationFonts();
        theme::installAppTheme();
        return created;
    }();
    return *app;
}

[[noreturn]] void sqliteFailed(sqlite3* db) {
    std::fprintf(stderr, "bench_history: %s\n", db ? sqlite3_errmsg(db) : "out of memory");
    std::exit(1);
}

// Writes kRows sample rows into the empty history at `path` (its schema made by ScanDatabase): one
// transaction and one prepared statement, so that the file is there in seconds.
void fillHistory(const std::string& path) {
    {
        ScanDatabase schema([path] { return path; });
        (void)schema.isReadOnly(); // opens the file, which creates the table and its indexes
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        sqliteFailed(db);
    sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqliteFailed(db);
    const std::string eye = eyeJson();
    std::string columns, placeholders;
    const RowMap first = toMap(bench::sampleScan(0, eye));
    for (const auto& entry : first.entries()) {
        columns += (columns.empty() ? "" : ", ") + entry.first;
        placeholders += placeholders.empty() ? "?" : ", ?";
    }
    const std::string sql = "INSERT INTO scans (" + columns + ") VALUES (" + placeholders + ")";
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr) != SQLITE_OK)
        sqliteFailed(db);
    for (int i = 0; i < kRows; ++i) {
        int index = 1;
        const RowMap row = toMap(bench::sampleScan(i, eye));
        for (const auto& entry : row.entries()) {
            std::visit(
                [&](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<T, std::monostate>)
                        sqlite3_bind_null(insert, index);
                    else if constexpr (std::is_same_v<T, std::int64_t>)
                        sqlite3_bind_int64(insert, index, v);
                    else if constexpr (std::is_same_v<T, double>)
                        sqlite3_bind_double(insert, index, v);
                    else
                        sqlite3_bind_text(insert, index, v.data(), int(v.size()), SQLITE_TRANSIENT);
                },
                entry.second);
            ++index;
        }
        if (sqlite3_step(insert) != SQLITE_DONE)
            sqliteFailed(db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqliteFailed(db);
    sqlite3_close(db);
}

// The filled history, made once and kept in the build folder (bench-data/) for the next runs; the
// file is complete or absent.
std::string filledHistoryPath() {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../bench-data");
    QDir().mkpath(folder);
    const QString path = QDir(folder).absoluteFilePath(QStringLiteral("history_%1_rows.db").arg(kRows));
    if (!QFile::exists(path)) {
        const QString partial = path + QStringLiteral(".partial");
        QFile::remove(partial);
        QElapsedTimer timer;
        timer.start();
        fillHistory(partial.toStdString());
        if (!QFile::rename(partial, path)) {
            std::fprintf(stderr, "bench_history: could not keep %s\n", qPrintable(path));
            std::exit(1);
        }
        std::fprintf(stderr, "bench_history: wrote %d rows to %s in %.1f s\n", kRows, qPrintable(path),
                     double(timer.elapsed()) / 1000);
    }
    return path.toStdString();
}

struct Filled {
    std::string path = filledHistoryPath();
    ScanDatabase db{[this] { return path; }};
};

Filled& filled() {
    static Filled f;
    return f;
}

struct Empty {
    QTemporaryDir dir;
    std::string path = dir.filePath("kestrin_scans.db").toStdString();
    ScanDatabase db{[this] { return path; }};
};

// The tree on or off for one case: on, the toolkit makes its accessibility events and interfaces
// as it does for a screen reader.
struct Accessibility {
    explicit Accessibility(const benchmark::State& state) : on(state.range(0) != 0) {
        QAccessible::setActive(on);
    }
    ~Accessibility() { QAccessible::setActive(false); }
    bool on;
};

// What a screen reader's client does when the list changes: asks the list for its children and
// reads the name and state of each, as an AT-SPI client walking the tree does. Returns the name of
// the first card.
QString readListAsClient(QListView* list) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(list);
    if (!accessible)
        return {};
    QString first;
    const int children = accessible->childCount();
    for (int i = 0; i < children; ++i) {
        QAccessibleInterface* child = accessible->child(i);
        if (!child)
            continue;
        benchmark::DoNotOptimize(child->state());
        const QString name = child->text(QAccessible::Name);
        if (i == 0)
            first = name;
    }
    return first;
}

// A window of the program's start size holding the history.
struct ShownHistory {
    QWidget window;
    HistoryScreen* screen;
    explicit ShownHistory(ScanDatabase& db) {
        window.resize(500, 610);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        screen = new HistoryScreen(databaseHistorySource(db), &window);
        layout->addWidget(screen);
        window.show();
    }
    // Runs the event loop until the list and its counts are loaded, then paints the list once as a
    // frame would; with the tree on, the list is also read as a client reads it.
    void waitForCards(bool readTree) {
        waitUntil([this] { return !screen->isLoading(); });
        QApplication::processEvents();
        paintList();
        if (readTree && readListAsClient(screen->listView()).isEmpty())
            std::abort();
    }
    // Sleeps in the event loop, as the program does, until `done` holds after a change of the list.
    template <typename Done> void waitUntil(Done done) {
        if (done())
            return;
        QEventLoop loop;
        QObject::connect(screen, &HistoryScreen::listShown, &loop, [&] {
            if (done())
                loop.quit();
        });
        loop.exec();
    }
    void paintList() {
        QWidget* viewport = screen->listView()->viewport();
        QImage frame(viewport->size(), QImage::Format_ARGB32_Premultiplied);
        viewport->render(&frame);
        benchmark::DoNotOptimize(frame.bits());
    }
};

// From the screen's making to the first cards painted (and, with the tree on, read); the counts
// come beside them (counts_ms: until they are there too).
void BM_HistoryFirstCards100k(benchmark::State& state) {
    application();
    const Accessibility accessibility(state);
    ScanDatabase& db = filled().db;
    db.getScan(1); // the file is open, as after any earlier use
    {
        // Once untimed, so that neither case pays for reading the indexes from the disk first.
        ShownHistory warm(db);
        warm.waitForCards(false);
    }
    QThreadPool::globalInstance()->waitForDone();
    double countsMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        ShownHistory shown(db);
        shown.waitUntil([&shown] { return !shown.screen->scans().empty(); });
        QApplication::processEvents();
        shown.paintList();
        if (accessibility.on && readListAsClient(shown.screen->listView()).isEmpty())
            state.SkipWithError("no card in the tree");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        shown.waitUntil([&shown] { return !shown.screen->isLoading(); });
        countsMs += double(timer.nsecsElapsed()) / 1e6;
        if (shown.screen->counts().totalScans != kRows)
            state.SkipWithError("not every row counted");
        QThreadPool::globalInstance()->waitForDone();
        state.ResumeTiming();
    }
    state.counters["counts_ms"] = benchmark::Counter(countsMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HistoryFirstCards100k)
    ->ArgName("accessible")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// One keystroke in the search field until the changed list and its counts are there. Alternates
// between a query that lists a hundredth of the rows and one that lists a ninth of them.
void BM_HistorySearchKeystroke100k(benchmark::State& state) {
    application();
    const Accessibility accessibility(state);
    ShownHistory shown(filled().db);
    shown.waitForCards(accessibility.on);
    QLineEdit* field = shown.screen->searchField()->lineEdit();
    const QString queries[] = {QStringLiteral("Person 12"), QStringLiteral("Person 1")};
    for (const QString& query : queries) { // once untimed, as above
        field->setText(query);
        shown.waitForCards(false);
    }
    int i = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        field->setText(queries[i++ % 2]);
        shown.waitForCards(accessibility.on);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_HistorySearchKeystroke100k)
    ->ArgName("accessible")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

constexpr int kScrollFrames = 3000; // 72 px each: the first 2 300 cards

// Scrolls the list by `frames` wheel steps (three lines of 24 px each), each frame the scroll and
// the repaint it causes; the frame times in ms. Where the list ends before that, waits (untimed) for
// the rows read meanwhile.
std::vector<double> scrollFrames(ShownHistory& shown, int frames, double* slowestCpu) {
    QScrollBar* bar = shown.screen->listView()->verticalScrollBar();
    std::vector<double> times;
    // The processor time of the interface thread alone, which other programs on a busy machine do
    // not lengthen.
    const auto cpuMs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    };
    bar->setValue(0);
    QApplication::processEvents();
    int value = 0;
    for (int frame = 0; frame < frames; ++frame) {
        value += 72;
        for (int waited = 0; value > bar->maximum() && waited < 5000; ++waited) {
            QThreadPool::globalInstance()->waitForDone(1);
            QApplication::processEvents();
        }
        if (value > bar->maximum())
            break;
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = cpuMs();
        bar->setValue(value);
        QApplication::processEvents();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        *slowestCpu = std::max(*slowestCpu, cpuMs() - cpuStart);
    }
    return times;
}

// Scrolling the first few thousand cards frame by frame. Reports the median, the 99th percentile and
// the slowest frame.
void BM_HistoryScrollFrame100k(benchmark::State& state) {
    application();
    const Accessibility accessibility(state);
    std::vector<double> frames;
    double slowestCpu = 0;
    for (auto _ : state) {
        ShownHistory shown(filled().db);
        shown.waitForCards(accessibility.on);
        frames = scrollFrames(shown, kScrollFrames, &slowestCpu);
        QThreadPool::globalInstance()->waitForDone();
    }
    if (frames.empty()) {
        state.SkipWithError("nothing to scroll");
        return;
    }
    state.counters["slowest_cpu_ms"] = slowestCpu;
    std::sort(frames.begin(), frames.end());
    const auto at = [&frames](double q) { return frames[std::size_t(q * double(frames.size() - 1))]; };
    state.counters["frames"] = double(frames.size());
    state.counters["median_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["slowest_ms"] = frames.back();
    state.counters["over_16ms"] =
        double(std::count_if(frames.begin(), frames.end(), [](double f) { return f > 16; }));
}
BENCHMARK(BM_HistoryScrollFrame100k)
    ->ArgName("accessible")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The resident memory of the history shown over the filled file and scrolled through its first few
// thousand cards, above the same screen over an empty history. Best run alone
// (--benchmark_filter=Memory): memory other cases freed is reused here.
void BM_HistoryMemory100k(benchmark::State& state) {
    application();
    const Accessibility accessibility(state);
    Empty empty;
    double above = 0;
    for (auto _ : state) {
        double base = 0;
        {
            ShownHistory shown(empty.db);
            shown.waitForCards(false);
            QThreadPool::globalInstance()->waitForDone();
            QApplication::processEvents();
            base = residentMegabytes();
        }
        ShownHistory shown(filled().db);
        shown.waitForCards(accessibility.on);
        double slowestCpu = 0;
        scrollFrames(shown, kScrollFrames, &slowestCpu);
        if (accessibility.on)
            readListAsClient(shown.screen->listView());
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
        above = residentMegabytes() - base;
    }
    state.counters["MB_above_empty"] = above;
}
BENCHMARK(BM_HistoryMemory100k)
    ->ArgName("accessible")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// From the sheet's button to the first frame of the stored results.
void BM_OpenStoredScanTwo720pImages(benchmark::State& state) {
    application();
    QTemporaryDir dir;
    ScanRecord scan = bench::sampleScan(1, eyeJson());
    const QString right = dir.filePath(QStringLiteral("right.jpg"));
    const QString left = dir.filePath(QStringLiteral("left.jpg"));
    for (const QString& path : {right, left}) {
        QImage image(1280, 720, QImage::Format_RGB32);
        image.fill(QColor(170, 140, 130));
        QPainter painter(&image);
        for (int r = 300; r > 0; r -= 3) {
            painter.setBrush(QColor(40 + r % 90, 80 + r % 60, 120 + r % 50));
            painter.drawEllipse(QPoint(640, 360), r, r);
        }
        painter.end();
        image.save(path, "JPEG", 95);
    }
    scan.right_eye_path = right.toStdString();
    scan.left_eye_path = left.toStdString();
    for (auto _ : state) {
        QWidget window;
        window.resize(500, 610);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* screen = new ScanResultsScreen(scan, Person{scan.patient_name, Sex::male, 45, std::nullopt},
                                             true, true, &window);
        layout->addWidget(screen);
        window.show();
        QImage frame(window.size(), QImage::Format_ARGB32_Premultiplied);
        window.render(&frame);
        benchmark::DoNotOptimize(frame.bits());
    }
}
BENCHMARK(BM_OpenStoredScanTwo720pImages)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    keepFreedHeapMemory();
    application();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
