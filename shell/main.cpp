#include "model/ml_model_service.h"
#include "platform/console_log.h"
#include "platform/known_folders.h"
#include "platform/memory_tuning.h"
#include "platform/qt_multimedia.h"
#include "shell/splash_screen.h"
#include "shell/startup.h"

#include <QApplication>

#include <chrono>
#include <cstdio>

// ORAVEL_STARTUP_PROBE set: prints the wall-clock time of the splash's first frame (microseconds
// since the epoch) to standard error, for measuring the start; "quit" also ends the program there.
static void installStartupProbe() {
    const QByteArray probe = qgetenv("ORAVEL_STARTUP_PROBE");
    if (probe.isEmpty())
        return;
    const bool quit = probe == "quit";
    oravel::SplashScreen::setFirstPaintObserver([quit] {
        const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
        std::fprintf(stderr, "startup-probe: first splash frame at %lld\n", static_cast<long long>(now));
        std::fflush(stderr);
        if (quit)
            QCoreApplication::exit(0);
    });
}

int main(int argc, char** argv) {
    oravel::keepModelRuntimeTelemetryOff();
    oravel::keepFreedHeapMemory();
    // Before the application object: the toolkit's font cache and every folder it names read HOME.
    const oravel::HomeFolderCheck home = oravel::settleHomeFolder();
    if (home.refusal) {
        oravel::consoleLog(*home.refusal);
        return 1;
    }
    if (home.notice)
        oravel::consoleLog(*home.notice);
    QApplication app(argc, argv);
    oravel::setApplicationIdentity();
    oravel::useQtMultimedia();
    installStartupProbe();
    const auto running = oravel::startApplication();
    return app.exec();
}
