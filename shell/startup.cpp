#include "shell/startup.h"

#include "platform/console_log.h"
#include "platform/examination_folder.h"
#include "platform/known_folders.h"
#include "platform/preference_store.h"
#include "platform/termination_signals.h"
#include "platform/window_manager.h"
#include "platform/worker_queue.h"
#include "reports/report_files.h"
#include "results/analysis_run.h"
#include "shell/app_window.h"
#include "shell/language_controller.h"
#include "shell/root_app.h"
#include "shell/splash_screen.h"
#include "shell/startup_log.h"
#include "storage/database_engine.h"
#include "storage/eye_image_store.h"
#include "storage/scan_database.h"
#include "ui/app_fonts.h"
#include "ui/navigator.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QThreadPool>
#include <QTimer>

#include <exception>
#include <optional>
#include <string>

namespace oravel {

namespace {

void setupWindow(AppWindow& window) {
    try {
        WindowManager(&window).waitUntilReadyToShow(WindowOptions{}, [w = QPointer<QWidget>(&window)] {
            if (w)
                showAndFocusWindow(w);
        });
    } catch (const std::exception& e) {
        writeStartupLog(QStringLiteral("Window setup error: ") + QString::fromUtf8(e.what()));
    }
}

// The toolkit's own dialogs remember things too: the file dialog keeps its last folder and the
// folders it visited, which name where a person's pictures lie, in a settings file of the user's
// (~/.config/QtProject.conf). The program writes only into its own folders, so those settings go to
// the application-support folder; the preferences have a file of their own and are not affected.
void keepToolkitSettingsIn(const QString& folder) {
    if (folder.isEmpty())
        return;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}

} // namespace

RunningApplication::~RunningApplication() {
    closeSignals_.reset();
    if (registeredLanguageController() == controller_.get())
        registerLanguageController(nullptr);
    // The start-up's cleaning may still be reading the history: it ends before the file is closed.
    housekeeping_.waitForFinished();
    ScanDatabase::instance().close();
    // Leaving the program leaves the examination: its folder in the temporary folder goes whole.
    removeExaminationPicturesFolder();
}

void setApplicationIdentity() {
    QCoreApplication::setApplicationName(QStringLiteral("Oravel"));
}

namespace {

// What runs that could not end themselves left: the examination folders of ended runs in the
// temporary folder, and beside the history the pending folders of stores that never finished. Only
// what a lock proves abandoned goes; the history itself is not opened.
void removeWhatEndedRunsLeft() {
    if (const int removed = removeExaminationFoldersOfEndedRuns())
        consoleLog("Removed " + std::to_string(removed) + " picture folders of earlier runs");
    try {
        if (const int removed = removeUnfinishedPictureStores(ScanDatabase::instance().path()))
            consoleLog("Removed " + std::to_string(removed) +
                       " picture copies of stores that never finished");
    } catch (const std::exception& e) {
        consoleLog(std::string("Could not clean the EyeImages folder: ") + e.what());
    }
}

} // namespace

std::unique_ptr<RunningApplication> startApplication(const StartupOptions& options) {
    const std::function<void()> initEngine =
        options.initSqliteEngine ? options.initSqliteEngine : std::function<void()>(initializeSqliteEngine);

    writeStartupLog(QStringLiteral("App starting"));
    setUpDatabaseEngine(initEngine);

    // Without the folder only the log and, later, the scan history suffer; the start goes on.
    const QString supportFolder = applicationSupportDirectory();
    writeStartupLog(QStringLiteral("ApplicationSupportDirectory = ") + supportFolder);
    if (!supportFolder.isEmpty() && !QDir(supportFolder).exists() && QDir().mkpath(supportFolder))
        writeStartupLog(QStringLiteral("Created ApplicationSupportDirectory"));
    keepToolkitSettingsIn(supportFolder);

    writeStartupLog(QStringLiteral("Initializing database"));
    if (const std::optional<std::string> failure = initDatabaseFactory(initEngine))
        writeStartupLog(QStringLiteral("❌ Database initialization failed: ") +
                        QString::fromStdString(*failure));
    else
        writeStartupLog(QStringLiteral("Database initialized successfully"));

    std::unique_ptr<RunningApplication> running(new RunningApplication);
    running->window_ = std::make_unique<AppWindow>();
    setupWindow(*running->window_);

    running->controller_ = std::make_unique<LanguageController>(
        preferenceStore(),
        options.deviceLocale ? options.deviceLocale : std::function<l10n::Locale()>(systemLocale));
    registerLanguageController(running->controller_.get());

    if (const std::optional<QString> fontNotice = ensureTextFont())
        writeStartupLog(*fontNotice);
    writeStartupLog(QStringLiteral("Launching UI"));
    running->root_ = new RootApp(*running->controller_);
    running->window_->setContent(running->root_);

    // After the first frame rather than before it, so the splash comes up as quickly as ever; the
    // loading itself runs on the model's own thread.
    if (auto* splash = running->root_->navigator()->topRouteAs<SplashScreen>()) {
        const std::function<void()> preload =
            options.preloadModel ? options.preloadModel : std::function<void()>(preloadAnalysisModel);
        QObject::connect(splash, &SplashScreen::firstFramePainted, splash,
                         [preload] { QTimer::singleShot(0, preload); });
    }

    // Off the interface thread: the splash's first frame does not wait for the reports folder or the
    // pictures a store killed halfway left beside the history.
    running->housekeeping_ = queueOnPool(*QThreadPool::globalInstance(), [] {
        removeStaleReportTemporaries();
        removeWhatEndedRunsLeft();
    });

    // A logout, a shutdown or Ctrl+C ends the program as the window's close button does.
    try {
        running->closeSignals_ = std::make_unique<TerminationSignals>([window = running->window_.get()](int) {
            window->close();
            QCoreApplication::exit(0);
        });
    } catch (const std::exception& e) {
        consoleLog(std::string("⚠️ SIGTERM, SIGHUP and SIGINT end the program without its clean-up: ") +
                   e.what());
    }
    return running;
}

} // namespace oravel
