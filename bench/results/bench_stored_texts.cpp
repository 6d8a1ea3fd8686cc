// Stored texts of any length: the interface thread's longest block (the longest gap of its event
// loop, between two ticks of a 1 ms timer, and the most processor time the thread spent in one such
// gap, which a busy machine lengthens less) while the history lists a row another tool wrote, its
// details sheet opens and its stored results open, in a window of the program's start size. Each
// row but the first, an ordinary one, holds one text of 1 000 000 characters: the name (one word,
// or words), the complaints, or a text inside the right eye's stored result; one holds a text of
// 60 000 characters inside the right eye's result (short enough to be read, and shown shortened),
// and one a right eye's result of 20 MB. Each step is taken five times and the median shown. Target: at most
// 50 ms each.
//
//   build/bin/bench_stored_texts [WORD]  (an offscreen window; writes only into a folder of its own;
//                                         WORD: only the rows whose description holds it)
#include "bench/support/loop_gap.h"
#include "bench/support/sample_scans.h"
#include "engine/eye_analysis_result.h"
#include "engine/record_json.h"
#include "results/history_screen.h"
#include "results/scan_results_screen.h"
#include "storage/scan_database.h"
#include "ui/app_fonts.h"
#include "ui/navigation.h"
#include "ui/navigator.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

using namespace oravel;

namespace {

constexpr std::size_t kLong = 1'000'000;

constexpr int kRepeats = 5;

// The median of each step's gaps over the repeats.
void report(const std::string& what, std::vector<bench::LoopGap> gaps) {
    const auto median = [&gaps](double bench::LoopGap::*field) {
        std::vector<double> values;
        for (const bench::LoopGap& gap : gaps)
            values.push_back(gap.*field);
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const double wall = median(&bench::LoopGap::wallMs);
    const double cpu = median(&bench::LoopGap::cpuMs);
    std::printf("%-46s %8.1f ms %8.1f ms  %s\n", what.c_str(), wall, cpu, cpu <= 50.0 ? "ok" : "over 50 ms");
    std::fflush(stdout);
}

std::string eyeJson(std::size_t textLength = 0) {
    EyeAnalysisResult eye;
    eye.anwRatio = 28.0;
    eye.anwAssessment = ANWAssessment{};
    eye.anwAssessment->tonicState = "Normotonic";
    eye.anwAssessment->tonicStateDescription = std::string(textLength, 'd');
    eye.anwAssessment->kestrinFindings = {"Finding one of the nerve wreath"};
    eye.ellipseAssessment = EllipseAssessment{};
    return encodeJson(eye.toJson());
}

struct Case {
    std::string what;
    ScanRecord row;
};

std::vector<Case> cases(const QString& right, const QString& left) {
    const auto row = [&](std::string name, std::optional<std::string> complaints, std::string json) {
        ScanRecord scan = bench::sampleScan(1, json);
        scan.patient_name = std::move(name);
        scan.complaints = std::move(complaints);
        scan.right_eye_path = right.toStdString();
        scan.left_eye_path = left.toStdString();
        return scan;
    };
    std::string twentyMegabytes = eyeJson(20'000'000);
    return {
        {"an ordinary row", row("Anna", std::string("headaches"), eyeJson())},
        {"a name of 1 000 000 characters", row(std::string(kLong, 'n'), std::nullopt, eyeJson())},
        {"a name of 1 000 000 characters with spaces", row(
                                                           [] {
                                                               std::string name;
                                                               while (name.size() < kLong)
                                                                   name += "Zoë Ünï ";
                                                               return name.substr(0, kLong);
                                                           }(),
                                                           std::nullopt, eyeJson())},
        {"complaints of 1 000 000 characters", row("Anna", std::string(kLong, 'c'), eyeJson())},
        {"a stored result text of 60 000 characters", row("Anna", std::nullopt, eyeJson(60'000))},
        {"a stored result text of 1 000 000 characters", row("Anna", std::nullopt, eyeJson(kLong))},
        {"a stored result of 20 MB", row("Anna", std::nullopt, std::move(twentyMegabytes))},
    };
}

QString writePicture(const QString& path) {
    QImage image(1280, 720, QImage::Format_RGB32);
    image.fill(QColor(170, 140, 130));
    image.save(path, "JPEG", 90);
    return path;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    loadApplicationFonts();
    theme::installAppTheme();
    QTemporaryDir folder;
    const QString right = writePicture(folder.filePath(QStringLiteral("right.jpg")));
    const QString left = writePicture(folder.filePath(QStringLiteral("left.jpg")));

    QWidget window;
    window.resize(500, 610);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* navigator = new Navigator(&window);
    layout->addWidget(navigator);
    Navigator::setApplication(navigator);
    window.show();
    // Something painted before, as the home screen has in the program: fonts and glyphs loaded.
    navigator->push(new QWidget);
    QApplication::processEvents();

    const std::string only = argc > 1 ? argv[1] : "";
    std::printf("%-46s %11s %11s\n", "", "wall", "processor");
    for (const Case& c : cases(right, left)) {
        if (c.what.find(only) == std::string::npos)
            continue;
        std::printf("%s\n", c.what.c_str());
        const std::string path = folder.filePath(QStringLiteral("scans.db")).toStdString();
        std::remove(path.c_str());
        ScanDatabase database([path] { return path; });
        database.insertScan(c.row);

        std::vector<bench::LoopGap> listed, sheet, results, back;
        for (int repeat = 0; repeat < kRepeats; ++repeat) {
            HistoryScreen* history = nullptr;
            listed.push_back(bench::longestLoopGap(
                [&] {
                    history = new HistoryScreen(databaseHistorySource(database));
                    navigator->push(history);
                },
                [&] {
                    return history && !history->isLoading() && !history->scans().empty() &&
                           !navigator->isTransitioning();
                }));
            const ScanRecord row = history->scans().front();
            sheet.push_back(bench::longestLoopGap(
                [&] { history->showScanDetails(row); },
                [&] { return navigator->topRouteAs<ScanDetailsSheet>() && !navigator->isTransitioning(); }));
            navigator->pop();
            navigator->finishTransition();
            results.push_back(bench::longestLoopGap([&] { history->openScanResults(row); },
                                                    [&] {
                                                        const auto* shown =
                                                            navigator->topRouteAs<ScanResultsScreen>();
                                                        return shown && shown->areImagesLoaded() &&
                                                               !navigator->isTransitioning();
                                                    }));
            back.push_back(bench::longestLoopGap(
                [&] {
                    navigator->pop();
                    navigator->pop();
                },
                [&] { return !navigator->isTransitioning(); }));
            QThreadPool::globalInstance()->waitForDone();
            QApplication::processEvents();
        }
        report("  the history lists it", listed);
        report("  its details sheet opens", sheet);
        report("  its stored results open", results);
        report("  back to the history and out of it", back);
    }
    Navigator::setApplication(nullptr);
    return 0;
}
