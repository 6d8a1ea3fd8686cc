// The analysis screen in an offscreen window, timed as a person sees it: from the analyse button
// (the screen opening) to the results view, for two camera pictures (eye check included), two
// gallery imports of 12 megapixels (no eye check) and the USB road as the program runs it (camera
// pictures of 1280 x 960 in the temporary folder, so copied before the row is stored, and the
// accessibility tree on). Counters: the time beyond the 0.8 s of pauses the
// run waits on purpose (the first run of the process apart from the later ones), and the longest gap
// between two painted frames of the pulse while it ran. ORAVEL_BENCH_PHASES=1 prints when each status
// appeared. Like the program, which starts loading the model once its splash is up and shows the
// splash for 3 s, the benchmark starts the loading and waits 3 s before its first run;
// ORAVEL_BENCH_PRELOAD=late starts the first run at once, while the model is still loading, and
// ORAVEL_BENCH_PRELOAD=none leaves the loading to the first run.
//
// Run: QT_QPA_PLATFORM=offscreen build/bin/bench_analysis_screen

#include "capture/eye_image_validator.h"
#include "model/ml_model_service.h"
#include "platform/image_codec.h"
#include "platform/known_folders.h"
#include "results/analysis_run.h"
#include "results/analysis_screen.h"
#include "storage/scan_database.h"
#include "tools/synth/synth_eye.h"
#include "ui/app_fonts.h"
#include "ui/navigator.h"
#include "ui/theme.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>

namespace {

using namespace oravel;

constexpr double kPausesMs = 800; // 200 ms before the checks, 300 ms before each eye
constexpr int kSplashMs = 3000;   // the splash stands this long before anything can be started

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// A picture in the benchmark's folder, or with `asCamera` in the temporary folder, where the camera
// screens leave theirs (the run then copies it beside the database before storing the row).
std::map<std::tuple<int, int, SynthEyeSide, bool>, QString>& eyeFiles() {
    static std::map<std::tuple<int, int, SynthEyeSide, bool>, QString> files;
    return files;
}

QString eyeFile(int width, int height, SynthEyeSide side, bool asCamera = false) {
    auto& files = eyeFiles();
    auto [it, added] = files.try_emplace({width, height, side, asCamera});
    if (added) {
        SynthEyeParams params = defaultParams(width, height, side);
        params.seed = side == SynthEyeSide::OD ? 1 : 2;
        const std::vector<std::uint8_t> bytes = encodeJpeg(renderSynthEye(params), 92);
        const QString name = QStringLiteral("eye_%1x%2_%3.jpg").arg(width).arg(height).arg(int(side));
        it->second = asCamera ? QDir(temporaryDirectory()).filePath(QStringLiteral("usb_bench_") + name)
                              : QDir(folder().path()).filePath(name);
        QFile file(it->second);
        file.open(QIODevice::WriteOnly);
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    }
    return it->second;
}

Navigator& window() {
    static Navigator* navigator = [] {
        auto* created = new Navigator;
        created->setTransitionDurations(0, 0);
        created->resize(1100, 760);
        created->show();
        if (!QTest::qWaitForWindowExposed(created))
            qWarning("window not exposed");
        return created;
    }();
    return *navigator;
}

void analyseToResults(benchmark::State& state) {
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    const bool gallery = state.range(2) != 0;
    const bool asProgram = state.range(3) != 0;
    const QString right = eyeFile(width, height, SynthEyeSide::OD, asProgram);
    const QString left = eyeFile(width, height, SynthEyeSide::OS, asProgram);
    // The accessibility tree on, as with a screen reader: every widget of the results then gets its
    // accessible object and its events.
    QAccessible::setActive(asProgram);
    ScanDatabase database(
        [path = QDir(folder().path()).filePath(QStringLiteral("scans.db")).toStdString()] { return path; });
    const EyeImageCheck check = [](const QString& path) {
        const EyeValidationResult result =
            EyeImageValidator().validateEyeImageFile(QFile::encodeName(path).toStdString());
        return EyeCheck{result.isValid, QString::fromStdString(result.message.value_or(""))};
    };
    Person person{"Bench Person", Sex::male, 40, std::nullopt};
    double longestGap = 0;
    std::vector<double> beyond; // per run, the first one first
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        AnalysisServices services;
        services.database = &database;
        services.log = [](std::string_view) {};
        auto* screen =
            new AnalysisScreen(left, right, {}, {}, person, gallery, check, std::nullopt, services);
        qint64 lastFrame = -1;
        double gap = 0;
        QObject::connect(screen->pulse(), &PulsingEye::framePainted, screen, [&] {
            const qint64 now = clock.nsecsElapsed();
            if (lastFrame >= 0)
                gap = std::max(gap, double(now - lastFrame) / 1e6);
            lastFrame = now;
        });
        std::vector<std::pair<QString, double>> phases;
        QObject::connect(screen->run(), &AnalysisRun::stateChanged, screen, [&] {
            phases.emplace_back(screen->state().statusText, double(clock.nsecsElapsed()) / 1e6);
        });
        window().push(screen);
        while (screen->state().isAnalyzing)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        // The results view is on screen once its first picture has been painted.
        screen->repaint();
        const double elapsedMs = double(clock.nsecsElapsed()) / 1e6;
        if (screen->view() != AnalysisScreen::View::results) {
            state.SkipWithError("the run did not end in the results view");
            break;
        }
        state.SetIterationTime(elapsedMs / 1000.0);
        if (qEnvironmentVariableIsSet("ORAVEL_BENCH_PHASES")) {
            for (const auto& [status, at] : phases)
                fprintf(stderr, "  %8.1f ms  %s\n", at, qPrintable(status));
            fprintf(stderr, "  %8.1f ms  results view painted\n", elapsedMs);
        }
        longestGap = std::max(longestGap, gap);
        beyond.push_back(elapsedMs - kPausesMs);
        window().pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QAccessible::setActive(false);
    if (beyond.empty())
        return;
    // The first run of the process (the second benchmark finds the model loaded).
    state.counters["firstBeyondPausesMs"] = beyond.front();
    if (beyond.size() > 1) {
        std::vector<double> later(beyond.begin() + 1, beyond.end());
        std::sort(later.begin(), later.end());
        state.counters["medianBeyondPausesMs"] = later[later.size() / 2];
        state.counters["worstLaterBeyondPausesMs"] = later.back();
    }
    state.counters["longestPulseGapMs"] = longestGap;
}
// The last case is the real program's USB road: 1280 x 960 camera pictures in the temporary folder
// (eye check, durable copies beside the database), the accessibility tree on.
BENCHMARK(analyseToResults)
    ->Args({1280, 720, 0, 0})
    ->Args({4000, 3000, 1, 0})
    ->Args({1280, 960, 0, 1})
    ->ArgNames({"width", "height", "gallery", "camera"})
    ->UseManualTime()
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    oravel::keepModelRuntimeTelemetryOff();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    loadApplicationFonts();
    theme::installAppTheme();
    const QByteArray preload = qgetenv("ORAVEL_BENCH_PRELOAD");
    if (preload != "none")
        preloadAnalysisModel();
    if (preload.isEmpty())
        QTest::qWait(kSplashMs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [key, path] : eyeFiles())
        if (std::get<3>(key))
            QFile::remove(path); // the others go with the benchmark's folder
    return 0;
}
