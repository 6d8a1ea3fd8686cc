/*
 * Shared support for GUI tests: a single offscreen QApplication for the whole process, helpers
 * that let the event loop settle, optional screenshots, and assertions that a control is fully
 * visible and not covered by a notice. The `GuiTest` fixture gives each test a temporary home,
 * preference file, URL opener and camera system before the application starts. `start` launches
 * the application, waits until its window is shown and settled, and replaces any application
 * already running. `TearDown` stops the application before removing the services it used.
 */
#include "tests/shell/gui_harness.h"

#include "capture/capture_files.h"
#include "capture/image_file_picker.h"

#include "capture/capture_slots.h"
#include "l10n/localization_scope.h"
#include "shell/app_window.h"
#include "shell/root_app.h"
#include "ui/focus_ring.h"
#include "ui/navigation.h"
#include "ui/navigator.h"
#include "ui/notices.h"

#include <QAbstractAnimation>
#include <QDir>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <optional>
#include <string>

namespace oravel::testing {

// The arguments are static because QApplication keeps references to argc and argv for its whole
// life. The application is created once and never deleted. The offscreen platform is used unless
// the environment picks one, and standard-path test mode is turned on before the application
// exists.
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

// Waits up to 5 s for the navigator's page transition to end, with no navigator counting as ended.
// Events are processed again afterwards so that work queued at the end of the transition also
// runs.
void settle() {
    QApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            const Navigator* navigator = Navigator::application();
            return !navigator || !navigator->isTransitioning();
        },
        5000))
        << "the navigator's transition has not ended";
    QApplication::processEvents();
}

// In Qt a loop count of -1 means the animation repeats forever, so such animations do not count as
// running.
bool animationsRunning(const QWidget* root) {
    const QList<QAbstractAnimation*> animations = root->findChildren<QAbstractAnimation*>();
    // An endless one (the splash's spinner) never ends: what it shows is never waited for.
    return std::any_of(animations.begin(), animations.end(), [](const QAbstractAnimation* animation) {
        return animation->state() == QAbstractAnimation::Running && animation->loopCount() >= 0;
    });
}

// Read once and cached. Only the exact value "1" turns screenshots on.
bool screenshotsWanted() {
    static const bool wanted = qEnvironmentVariable("ORAVEL_SCREENSHOTS") == QLatin1String("1");
    return wanted;
}

void saveScreenshot(QWidget* widget, const QString& name) {
    // Settles even when no picture is wanted, so a test takes the same steps whether screenshots
    // are on or off.
    settle();
    if (!screenshotsWanted())
        return;
    // A notice slides in, the splash's logo grows: the picture shows them once they have ended.
    EXPECT_TRUE(QTest::qWaitFor([widget] { return !animationsRunning(widget->window()); }, 5000))
        << name.toStdString();
    const QString folder = QStringLiteral(ORAVEL_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    const bool saved = widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    EXPECT_TRUE(saved) << name.toStdString();
}

// HOME points at a new temporary directory and the XDG variables are unset, so per-user paths fall
// under it. The saved eye path, current person and locale are reset so nothing carries over from
// an earlier test.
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
    // Stopping first makes sure the application is gone before the camera, picker, opener and
    // preference store it may use are removed.
    stop();
    setCameraSystem(nullptr);
    setImageFilePicker({});
    setUrlOpener(nullptr);
    setPreferenceStore(nullptr);
    l10n::LocalizationScope::current().setLocale(l10n::Locale("en"));
}

// Any earlier application is stopped first. Model preloading only increments a counter here and
// loads nothing.
RunningApplication& GuiTest::start(const l10n::Locale& deviceLocale, std::function<void()> initSqliteEngine) {
    stop();
    StartupOptions options;
    options.deviceLocale = [deviceLocale] { return deviceLocale; };
    options.initSqliteEngine = std::move(initSqliteEngine);
    options.preloadModel = [this] { ++modelPreloads_; };
    running_ = startApplication(options);
    // The window shows on the next turn of the event loop.
    QApplication::processEvents();
    // Waits until the window is really exposed, then for any opening transition to finish.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&running_->window()));
    settle();
    return *running_;
}

void GuiTest::stop() {
    if (!running_)
        return;
    // Destroys the application, then flushes deferred deletes so that no widget outlives it into
    // the next test.
    running_.reset();
    // Widgets that closed themselves are deleted later.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

void GuiTest::goHome() {
    clearToHome();
    settle();
}

namespace {

// Formats a rectangle as "x,y WxH", for example "10,20 30x40".
std::string rectText(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

std::string controlName(const QWidget* control) {
    return control->objectName().toStdString() + " (" + control->metaObject()->className() + ")";
}

// The notice of `navigator` that `area` (in its coordinates) meets where the notice rests, if any.
std::optional<QRect> noticeMeeting(const Navigator& navigator, const QRect& area) {
    for (const NoticeWidget* notice :
         {navigator.notices().pageNoticeWidget(), navigator.notices().contextFreeNoticeWidget()}) {
        if (!notice || notice->isLeaving())
            continue;
        // The resting place comes from the navigator's height and the notice's bottom margin
        // rather than its current position, so a notice still sliding in is judged where it will
        // stop. Notices that are leaving are skipped.
        const QRect resting(notice->x(), navigator.height() - notice->margin().bottom() - notice->height(),
                            notice->width(), notice->height());
        if (resting.intersects(area))
            return resting;
    }
    return std::nullopt;
}

} // namespace

::testing::AssertionResult liesClearOfNotices(const QWidget* control) {
    const Navigator* navigator = Navigator::of(control);
    if (!control || !navigator)
        return ::testing::AssertionFailure() << "no control in a navigator";
    // The part of the control actually seen: its rectangle clipped by each ancestor up to the
    // navigator.
    QRect seen(control->mapTo(navigator, QPoint(0, 0)), control->size());
    for (const QWidget* w = control->parentWidget(); w && w != navigator; w = w->parentWidget())
        seen &= QRect(w->mapTo(navigator, QPoint(0, 0)), w->size());
    if (const std::optional<QRect> notice = noticeMeeting(*navigator, seen))
        return ::testing::AssertionFailure() << controlName(control) << " seen at " << rectText(seen)
                                             << " lies under the notice at " << rectText(*notice);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult isShownWhole(const QWidget* control) {
    if (!control || !control->isVisible())
        return ::testing::AssertionFailure() << "not shown at all";
    // The control's own rectangle is grown by the focus ring's gap and width. The scroll-area and
    // notice checks therefore require the ring to be visible too, while the containment check
    // against each parent uses the bare size.
    const int ring = FocusRing::kGap + FocusRing::kWidth;
    const QRect own = control->rect().adjusted(-ring, -ring, ring, ring);
    const std::string name = controlName(control);
    for (const QWidget* w = control->parentWidget(); w; w = w->parentWidget()) {
        // Cut by nothing that holds it (a page too short for what it holds)...
        const QRect inParent(control->mapTo(w, QPoint(0, 0)), control->size());
        if (!w->rect().contains(inParent))
            return ::testing::AssertionFailure()
                   << name << " at " << rectText(inParent) << " runs out of " << w->metaObject()->className()
                   << " " << rectText(w->rect());
        // ... and with its ring in what a scroll area shows.
        if (const auto* area = qobject_cast<const QScrollArea*>(w);
            area && area->widget() && area->widget()->isAncestorOf(control)) {
            const QRect shown(control->mapTo(area->viewport(), own.topLeft()), own.size());
            if (!area->viewport()->rect().contains(shown))
                return ::testing::AssertionFailure()
                       << name << " at " << rectText(shown) << " lies outside the view "
                       << rectText(area->viewport()->rect()) << " of its scroll area";
        }
        // The walk stops at the first navigator, so ancestors above it are not checked.
        if (const auto* navigator = qobject_cast<const Navigator*>(w)) {
            const QRect inArea(control->mapTo(navigator, own.topLeft()), own.size());
            if (const std::optional<QRect> notice = noticeMeeting(*navigator, inArea))
                return ::testing::AssertionFailure() << name << " at " << rectText(inArea)
                                                     << " lies under the notice at " << rectText(*notice);
            break;
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace oravel::testing
