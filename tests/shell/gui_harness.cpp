#include "tests/shell/gui_harness.h"

#include "capture/capture_files.h"

#include "capture/capture_slots.h"
#include "l10n/localization_scope.h"
#include "shell/app_window.h"
#include "shell/root_app.h"
#include "ui/navigation.h"
#include "ui/navigator.h"

#include <QAbstractAnimation>
#include <QDir>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>

namespace oravel::testing {

QApplication& guiApplication() {
    static int argc = 1;
    static char name[] = "oravel-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QStandardPaths::setTestModeEnabled(true);
        auto* created = new QApplication(argc, argv);
        setApplicationIdentity();
        return created;
    }();
    return *app;
}

void settle() {
    for (int i = 0; i < 200; ++i) {
        QApplication::processEvents();
        Navigator* navigator = Navigator::application();
        if (!navigator || !navigator->isTransitioning())
            break;
        QTest::qWait(10);
    }
    QApplication::processEvents();
}

bool screenshotsWanted() {
    static const bool wanted = qEnvironmentVariable("ORAVEL_SCREENSHOTS") == QLatin1String("1");
    return wanted;
}

void saveScreenshot(QWidget* widget, const QString& name) {
    settle();
    if (!screenshotsWanted())
        return;
    // A notice slides in: the picture shows it once its animation has ended.
    const auto animating = [widget] {
        const QList<QAbstractAnimation*> animations = widget->window()->findChildren<QAbstractAnimation*>();
        return std::any_of(animations.begin(), animations.end(), [](const QAbstractAnimation* animation) {
            return animation->state() == QAbstractAnimation::Running;
        });
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return !animating(); }, 5000)) << name.toStdString();
    const QString folder = QStringLiteral(ORAVEL_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    const bool saved = widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    EXPECT_TRUE(saved) << name.toStdString();
}

void GuiTest::SetUp() {
    guiApplication();
    home_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(home_->isValid());
    qputenv("HOME", home_->path().toUtf8());
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR"})
        qunsetenv(variable);
    preferences_ =
        std::make_unique<SettingsPreferenceStore>(home_->filePath(QStringLiteral("preferences.ini")));
    setPreferenceStore(preferences_.get());
    setUrlOpener(&opener_);
    setCameraSystem(&cameras_);
    savedRightEyePath.reset();
    currentPerson.reset();
    l10n::LocalizationScope::current().setLocale(l10n::Locale("en"));
}

void GuiTest::TearDown() {
    stop();
    setCameraSystem(nullptr);
    setImageFilePicker({});
    setUrlOpener(nullptr);
    setPreferenceStore(nullptr);
    l10n::LocalizationScope::current().setLocale(l10n::Locale("en"));
}

RunningApplication& GuiTest::start(const l10n::Locale& deviceLocale, std::function<void()> initSqliteEngine) {
    stop();
    StartupOptions options;
    options.deviceLocale = [deviceLocale] { return deviceLocale; };
    options.initSqliteEngine = std::move(initSqliteEngine);
    options.preloadModel = [this] { ++modelPreloads_; };
    running_ = startApplication(options);
    // The window shows on the next turn of the event loop.
    QApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&running_->window()));
    settle();
    return *running_;
}

void GuiTest::stop() {
    if (!running_)
        return;
    running_.reset();
    // Widgets that closed themselves are deleted later.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

void GuiTest::goHome() {
    clearToHome();
    settle();
}

} // namespace oravel::testing
