#pragma once

#include "l10n/locale.h"

#include <QFuture>

#include <functional>
#include <memory>

namespace oravel {

class AppWindow;
class LanguageController;
class RootApp;
class TerminationSignals;

// What the start-up can be given in place of the machine's own (tests).
struct StartupOptions {
    std::function<l10n::Locale()> deviceLocale; // the platform's locale when empty
    std::function<void()> initSqliteEngine;     // the real SQLite set-up when empty
    // Started once the splash has painted its first frame; the delivered model's loading in the
    // background (preloadAnalysisModel) when empty.
    std::function<void()> preloadModel;
};

// What the start-up leaves running: the window with the root application, and the process's
// language controller (registered as the one every screen finds).
class RunningApplication {
public:
    ~RunningApplication();

    AppWindow& window() const { return *window_; }
    RootApp& root() const { return *root_; }
    LanguageController& languageController() const { return *controller_; }
    // The clean-up of the start, which runs beside the interface (tests wait for it).
    QFuture<void> housekeeping() const { return housekeeping_; }

private:
    friend std::unique_ptr<RunningApplication> startApplication(const StartupOptions&);
    RunningApplication() = default;

    std::unique_ptr<LanguageController> controller_;
    std::unique_ptr<AppWindow> window_;
    RootApp* root_ = nullptr;
    QFuture<void> housekeeping_;
    std::unique_ptr<TerminationSignals> closeSignals_;
};

// Names the application, which places its folders ("Oravel").
void setApplicationIdentity();

// The start-up after the application object exists: start-up log, SQLite engine, application-support
// folder, window, language controller, then the root application with the splash. Each step is
// logged; nothing here fails outward. Once the splash is on the screen the model starts loading in the
// background, so that the first examination does not wait for it. From then on SIGTERM, SIGHUP and
// SIGINT close the window and end the event loop with exit code 0, as a close of the window does,
// so that the end of the program (destroying the RunningApplication) runs for them too.
std::unique_ptr<RunningApplication> startApplication(const StartupOptions& options = {});

} // namespace oravel
