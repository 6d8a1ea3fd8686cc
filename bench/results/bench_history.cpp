// The history with ten thousand stored scans: from the button to the first cards, one search
// keystroke, scrolling the whole list frame by frame; and opening one stored scan with two
// 1280 x 720 pictures.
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

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

using namespace oravel;

namespace {

constexpr int kRows = 10000;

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

struct Filled {
    QTemporaryDir dir;
    std::string path = dir.filePath("kestrin_scans.db").toStdString();
    ScanDatabase db{[this] { return path; }};
    Filled() {
        const std::string eye = eyeJson();
        for (int i = 0; i < kRows; ++i)
            db.insertScan(bench::sampleScan(i, eye));
    }
};

Filled& filled() {
    static Filled f;
    return f;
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
    // Runs the event loop until the list is loaded, then paints the list once as a frame would.
    void waitForCards() {
        if (screen->isLoading()) {
            // Sleeps in the event loop until the load ends, as the program does.
            QEventLoop loop;
            QObject::connect(screen, &HistoryScreen::listShown, &loop, [this, &loop] {
                if (!screen->isLoading())
                    loop.quit();
            });
            loop.exec();
        }
        QApplication::processEvents();
        paintList();
    }
    void paintList() {
        QWidget* viewport = screen->listView()->viewport();
        QImage frame(viewport->size(), QImage::Format_ARGB32_Premultiplied);
        viewport->render(&frame);
        benchmark::DoNotOptimize(frame.bits());
    }
};

void BM_HistoryFirstCards10k(benchmark::State& state) {
    application();
    ScanDatabase& db = filled().db;
    db.getAllScans(); // the file is open and warm, as after any earlier use
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        ShownHistory shown(db);
        shown.waitForCards();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (shown.screen->scans().size() != std::size_t(kRows))
            state.SkipWithError("not every row listed");
        state.PauseTiming();
        QThreadPool::globalInstance()->waitForDone();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HistoryFirstCards10k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// One keystroke in the search field until the changed list is painted. Alternates between a query
// that lists a handful of rows and one that lists a tenth of them.
void BM_HistorySearchKeystroke10k(benchmark::State& state) {
    application();
    ShownHistory shown(filled().db);
    shown.waitForCards();
    QLineEdit* field = shown.screen->searchField()->lineEdit();
    const QString queries[] = {QStringLiteral("Person 12"), QStringLiteral("Person 1")};
    int i = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        field->setText(queries[i++ % 2]);
        shown.waitForCards();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_HistorySearchKeystroke10k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Scrolling the whole list, one wheel step (three lines of 24 px) per frame: each frame is the
// scroll and the repaint it causes. Reports the median, the 99th percentile and the slowest frame.
void BM_HistoryScrollFrame10k(benchmark::State& state) {
    application();
    ShownHistory shown(filled().db);
    shown.waitForCards();
    QScrollBar* bar = shown.screen->listView()->verticalScrollBar();
    std::vector<double> frames;
    // The processor time of the interface thread alone, which other programs on a busy machine do
    // not lengthen.
    double slowestCpu = 0;
    const auto cpuMs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    };
    for (auto _ : state) {
        bar->setValue(0);
        QApplication::processEvents();
        for (int value = 72; value <= bar->maximum(); value += 72) {
            QElapsedTimer timer;
            timer.start();
            const double cpuStart = cpuMs();
            bar->setValue(value);
            QApplication::processEvents();
            frames.push_back(double(timer.nsecsElapsed()) / 1e6);
            slowestCpu = std::max(slowestCpu, cpuMs() - cpuStart);
        }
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
BENCHMARK(BM_HistoryScrollFrame10k)->Unit(benchmark::kMillisecond)->Iterations(1);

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
