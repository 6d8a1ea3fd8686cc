// The interface thread's watchdog: the longest gap of its event loop (between two ticks of a 1 ms
// timer) while the program does something heavy, next to the same work done the way that holds the
// loop (decoding on the interface thread, waiting for the file manager, copying in place), measured in
// one run. Target: at most 50 ms in each case.
//
// The cases: (a) a stored scan with two 4000 x 3000 pictures opened, (b) the reports folder opened
// with a slow file manager, (c) a 300 MB gallery import, (d) the right-eye review and (e) the
// capture hub opened with 4000 x 3000 camera pictures.
//
//   build/bin/bench_watchdog            (an offscreen window; writes only into a folder of its own)
#include "bench/support/loop_gap.h"
#include "capture/capture_files.h"
#include "capture/capture_hub_screen.h"
#include "capture/capture_widgets.h"
#include "capture/right_eye_review_screen.h"
#include "engine/local_date_time.h"
#include "engine/person.h"
#include "engine/scan_record.h"
#include "platform/image_codec.h"
#include "reports/report_files.h"
#include "results/scan_results_screen.h"
#include "ui/app_fonts.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

#include <unistd.h>

using namespace oravel;

namespace {

// The longest time the loop went without handling its timer while `start` ran and until
// `finished`, in milliseconds.
double longestGapMs(const std::function<void()>& start, const std::function<bool()>& finished) {
    return bench::longestLoopGap(start, finished).wallMs;
}

void report(const char* what, double ms) {
    std::printf("%-62s %9.1f ms  %s\n", what, ms, ms <= 50.0 ? "ok" : "over 50 ms");
    std::fflush(stdout);
}

// A 4000 x 3000 photo-like picture (smooth shading with grain): a PNG kept as it is, like a gallery
// import, or a JPEG of about the size a 12 MP camera writes.
QString writeLargePicture(const QString& path, int seed, const char* format = "PNG", int quality = 50) {
    QImage image(4000, 3000, QImage::Format_RGB888);
    std::mt19937 random(seed);
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const int grain = int(random() % 24);
            line[3 * x] = uchar((x / 20 + grain) & 0xff);
            line[3 * x + 1] = uchar((y / 15 + grain) & 0xff);
            line[3 * x + 2] = uchar(((x + y) / 30 + grain) & 0xff);
        }
    }
    image.save(path, format, quality);
    return path;
}

void openStoredScan(const QString& folder) {
    ScanRecord scan;
    scan.patient_name = "Watchdog";
    scan.patient_sex = "Female";
    scan.patient_age = 45;
    scan.scan_date = makeLocalDateTime(2026, 3, 5, 14, 7);
    scan.right_eye_path = writeLargePicture(folder + "/right.png", 1).toStdString();
    scan.left_eye_path = writeLargePicture(folder + "/left.png", 2).toStdString();
    std::printf("(two 4000 x 3000 PNGs of %.1f and %.1f MB)\n",
                double(QFileInfo(folder + "/right.png").size()) / 1e6,
                double(QFileInfo(folder + "/left.png").size()) / 1e6);
    const Person person{scan.patient_name, Sex::female, 45, std::nullopt};

    QWidget window;
    window.resize(500, 650);
    auto* layout = new QVBoxLayout(&window);
    window.show();
    // In the program the splash, the home screen and the history have been painted before: the
    // faces of the fonts and icons are loaded and their glyphs drawn once. Here nothing has painted
    // text yet, so the first open is measured as it is (the process's first text ever painted), then
    // the open as the program meets it, after one screen of the kind has been painted.
    ScanResultsScreen* screen = nullptr;
    const auto open = [&](bool withPictures) {
        return longestGapMs(
            [&] {
                screen = new ScanResultsScreen(scan, person, withPictures, withPictures, &window);
                layout->addWidget(screen);
            },
            [&] { return screen && screen->areImagesLoaded(); });
    };
    report("    the first text the process paints: a stored scan opened cold", open(true));
    delete screen;
    report("(a) open a stored scan with two 4000 x 3000 PNGs", open(true));
    delete screen;
    bool decoded = false;
    report("    the same two decoded on the interface thread (as before)",
           longestGapMs(
               [&] {
                   for (const char* eye : {"/right.png", "/left.png"}) {
                       QImageReader reader(folder + eye);
                       reader.setScaledSize(QSize(373, 280));
                       (void)reader.read();
                   }
                   decoded = true;
               },
               [&] { return decoded; }));
}

void pressReportsFolder(const QString& folder) {
    // A file manager that takes 8 s, first on the PATH.
    const QString bin = folder + "/bin";
    QDir().mkpath(bin);
    QFile opener(bin + "/xdg-open");
    opener.open(QIODevice::WriteOnly);
    opener.write("#!/bin/sh\nsleep 8\n");
    opener.close();
    opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("PATH", QFile::encodeName(bin) + ":" + qgetenv("PATH"));

    // The whole 8 s of the file manager are watched: nothing of it may reach the window.
    QElapsedTimer since;
    report("(b) press the reports-folder button, file manager taking 8 s",
           longestGapMs(
               [&] {
                   since.start();
                   openReportsFolder();
               },
               [&] { return since.isValid() && since.elapsed() > 8500; }));
    bool ended = false;
    report("    the same file manager waited for (as before)",
           longestGapMs(
               [&] {
                   QProcess process;
                   process.start(QStringLiteral("xdg-open"), {folder});
                   process.waitForFinished(-1);
                   ended = true;
               },
               [&] { return ended; }));
}

void importLargeFile(const QString& folder) {
    const QString picked = folder + "/picked.jpg";
    {
        QFile file(picked);
        file.open(QIODevice::WriteOnly);
        QByteArray block(1 << 20, '\0');
        std::mt19937 random(3);
        for (char& byte : block)
            byte = char(random());
        for (int i = 0; i < 300; ++i)
            file.write(block);
    }
    bool copied = false;
    report("(c) gallery import (copy) of a 300 MB file",
           longestGapMs(
               [&] {
                   copyFileBytesInBackground(picked, folder + "/gallery_right_1.jpg", qApp,
                                             [&](const QString&) { copied = true; });
               },
               [&] { return copied; }));
    copied = false;
    report("    the same copy on the interface thread (as before)",
           longestGapMs(
               [&] {
                   copyFileBytes(picked, folder + "/gallery_right_2.jpg");
                   copied = true;
               },
               [&] { return copied; }));
}

// Every picture view under `screen` has its picture (or its mark of a file it could not read).
bool picturesShown(const QWidget* screen) {
    const QList<ImageView*> views = screen->findChildren<ImageView*>();
    return !views.isEmpty() &&
           std::none_of(views.begin(), views.end(), [](const ImageView* view) { return view->isLoading(); });
}

void openCapturedPictures(const QString& folder) {
    const QString right = writeLargePicture(folder + "/usb_right.jpg", 4, "JPEG", 90);
    const QString left = writeLargePicture(folder + "/usb_left.jpg", 5, "JPEG", 90);
    std::printf("(two 4000 x 3000 JPEGs of %.1f and %.1f MB)\n", double(QFileInfo(right).size()) / 1e6,
                double(QFileInfo(left).size()) / 1e6);
    QWidget window;
    window.resize(500, 650);
    auto* layout = new QVBoxLayout(&window);
    window.show();
    QWidget* screen = nullptr;
    const auto open = [&](const std::function<QWidget*()>& make) {
        const double ms = longestGapMs(
            [&] {
                screen = make();
                layout->addWidget(screen);
            },
            [&] { return screen && picturesShown(screen); });
        delete screen;
        screen = nullptr;
        return ms;
    };
    report("(d) open the right-eye review with a 4000 x 3000 JPEG",
           open([&] { return new RightEyeReviewScreen(right, true); }));
    report("(e) open the capture hub with two 4000 x 3000 JPEGs",
           open([&] { return new CaptureHubScreen(left, right, true, false); }));
    bool decoded = false;
    report("    the hub's two decoded whole on the interface thread (as before)",
           longestGapMs(
               [&] {
                   for (const QString& path : {right, left})
                       (void)readUprightImage(path);
                   decoded = true;
               },
               [&] { return decoded; }));
}

} // namespace

int main(int argc, char** argv) {
    // A home of its own: the reports folder and the copies go there, never into the user's.
    char root[] = "/tmp/oravel-watchdog-XXXXXX";
    if (!mkdtemp(root))
        return 1;
    const std::string home = std::string(root) + "/home";
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (home + "/Documents").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    loadApplicationFonts();
    theme::installAppTheme();
    const QString folder = QString::fromLocal8Bit(root);
    QDir().mkpath(folder + "/home/Documents");

    openStoredScan(folder);
    pressReportsFolder(folder);
    importLargeFile(folder);
    openCapturedPictures(folder);
    QThreadPool::globalInstance()->waitForDone();
    waitForFileCopies(60000);
    QDir(folder).removeRecursively();
    return 0;
}
