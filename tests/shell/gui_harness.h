#pragma once

#include "l10n/locale.h"
#include "platform/fake_camera.h"
#include "platform/preference_store.h"
#include "platform/url_opener.h"
#include "shell/startup.h"
#include "tests/support/recording_url_opener.h"

#include <QApplication>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace oravel::testing {

// The one application object of a GUI test program (offscreen, QStandardPaths in test mode).
QApplication& guiApplication();

// Waits until the application's navigator has settled (no transition running), then lets pending
// events run.
void settle();

// With ORAVEL_SCREENSHOTS=1 in the environment, saves a picture of `widget` as
// build/screenshots/<name>.png once its window's animations have ended; otherwise does nothing (no
// test compares the pictures; they are for a person to look at).
bool screenshotsWanted();
// Whether an animation under `root` that ends (a notice sliding in or out, the splash's logo) is
// running.
bool animationsRunning(const QWidget* root);
void saveScreenshot(QWidget* widget, const QString& name);

// Whether `control`, with its focus ring, lies wholly in what the scroll areas around it show and
// clear of the notices of its navigator (where they rest once they have slid in).
::testing::AssertionResult isShownWhole(const QWidget* control);
// Whether no part of `control` that can be seen (where the scroll areas and routes around it do not
// cut it off) lies under a notice of its navigator at rest.
::testing::AssertionResult liesClearOfNotices(const QWidget* control);

// A clean machine for each test: a temporary home folder (so the start-up log, preference file and
// Documents land there), a preference file in it, a recording URL opener, fake cameras (none until a
// test adds some), and the examination slots and interface language reset. start() runs the program's
// start-up; stop() ends it as a quit would.
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program; `deviceLocale` is what the platform would report, `initSqliteEngine` the
    // SQLite set-up it runs (the real one when empty).
    RunningApplication& start(const l10n::Locale& deviceLocale = l10n::Locale("en", "US"),
                              std::function<void()> initSqliteEngine = {});
    void stop();
    RunningApplication& app() { return *running_; }

    // Skips the 3 s splash: the home screen replaces it at once.
    void goHome();
    QString homePath() const { return home_->path(); }

    std::unique_ptr<QTemporaryDir> home_;
    std::unique_ptr<SettingsPreferenceStore> preferences_;
    RecordingUrlOpener opener_;
    FakeCameraSystem cameras_;
    std::unique_ptr<RunningApplication> running_;
    // How often the start-up began loading the model (counted only: these tests load no model).
    int modelPreloads_ = 0;
};

} // namespace oravel::testing
