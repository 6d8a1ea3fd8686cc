// The program as a user meets it: start-up, splash, home, disclaimer, language, title bar and its
// dialogs, driven through the real widgets offscreen.

#include "tests/shell/gui_harness.h"
#include "tests/support/manual_clock.h"
#include "tests/support/wait_until.h"

#include "capture/capture_slots.h"
#include "capture/image_source_screen.h"
#include "capture/person_form_screen.h"
#include "l10n/app_localizations.h"
#include "platform/examination_folder.h"
#include "platform/known_folders.h"
#include "platform/process_runner.h"
#include "platform/run_folder.h"
#include "shell/about_dialog.h"
#include "shell/app_window.h"
#include "shell/camera_settings_dialog.h"
#include "shell/disclaimer_dialog.h"
#include "shell/help_dialog.h"
#include "shell/home_screen.h"
#include "shell/language_controller.h"
#include "shell/language_dialog.h"
#include "shell/root_app.h"
#include "shell/splash_screen.h"
#include "shell/startup_log.h"
#include "shell/title_bar.h"
#include "storage/eye_image_store.h"
#include "storage/scan_database.h"
#include "tests/support/in_memory_preference_store.h"
#include "tests/support/recording_process_runner.h"
#include "ui/accessibility.h"
#include "ui/app_bar.h"
#include "ui/navigation.h"
#include "ui/navigator.h"
#include "ui/notices.h"
#include "ui/tab_row.h"
#include "ui/text_field.h"
#include "ui/widgets.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

using namespace oravel;
using namespace oravel::testing;

namespace {

// Reads the start-up log and keeps what follows the first "] " on each line, so tests compare
// messages without that prefix. A line without it is kept whole, blank lines are skipped, and a
// log that cannot be opened gives an empty list.
QStringList startupLogMessages() {
    QFile file(startupLogPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList messages;
    for (const QString& line :
         QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype end = line.indexOf(QStringLiteral("] "));
        messages << (end < 0 ? line : line.mid(end + 2));
    }
    return messages;
}

// Clicks the widget's centre, then runs pending events so whatever the click queued has happened
// before the test goes on. On a null widget, ASSERT_NE fails the test but returns only from this
// helper.
void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    QApplication::processEvents();
}

// Every label and button text a widget shows, for checking a whole screen's language.
QStringList visibleTexts(QWidget* root) {
    // isVisibleTo(root) keeps children that would show whenever root shows, so the result does not
    // depend on root itself being on screen. Empty texts are skipped, and labels come before
    // buttons.
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root) && !label->text().isEmpty())
            texts << label->text();
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        if (button->isVisibleTo(root) && !button->text().isEmpty())
            texts << button->text();
    return texts;
}

// The translated strings for a bare language code, used as the expected texts of the widgets.
std::unique_ptr<l10n::AppLocalizations> catalogue(const char* code) {
    return l10n::lookupAppLocalizations(l10n::Locale(code));
}

class ShellAppTest : public GuiTest {
protected:
    Navigator& navigator() { return *app().root().navigator(); }
    TitleBar& titleBar() { return *app().root().titleBar(); }

    // A machine where the disclaimer was accepted earlier.
    void acceptDisclaimerBeforehand() { preferences_->setBool(kDisclaimerShownKey, true); }

    // Settles before looking, so a route that is still being pushed or popped is not caught
    // half-way.
    template <typename T> T* top() {
        settle();
        return navigator().topRouteAs<T>();
    }

    void screenshot(const QString& name) { saveScreenshot(&app().window(), name); }

    // The splash's time, the language change's pauses and the notices' durations pass only when a
    // test advances it.
    ManualProgramClock clock_;

    // A started program past the accepted disclaimer, at home.
    void startAtHome() {
        // Must come before start(), which reads the disclaimer preference.
        acceptDisclaimerBeforehand();
        start();
        goHome();
    }

    // The same, on the person form.
    PersonFormScreen* startAtThePersonForm() {
        startAtHome();
        click(top<HomeScreen>()->startButton());
        return top<PersonFormScreen>();
    }
};

TEST_F(ShellAppTest, StartupLogListsTheStepsInOrderAndTheSecondStartAppends) {
    // First start in a fresh home folder: the expected list is the whole log.
    start();
    const QString folder = applicationSupportDirectory();
    const QStringList expected{
        QStringLiteral("App starting"), QStringLiteral("ApplicationSupportDirectory = ") + folder,
        QStringLiteral("Initializing database"), QStringLiteral("Database initialized successfully"),
        QStringLiteral("Launching UI")};
    // The first line already created the folder, so "Created ApplicationSupportDirectory" never shows.
    EXPECT_EQ(startupLogMessages(), expected);

    // stop() then start() again in the same home: the log is appended to, not replaced, so the
    // second read is the same five messages twice.
    stop();
    start();
    EXPECT_EQ(startupLogMessages(), expected + expected);
}

TEST_F(ShellAppTest, TheStartRemovesReportSavesKilledHalfwayOnceTheyAreAnHourOld) {
    // Under the Documents folder of the test's temporary home.
    const QString reports = documentsDirectory() + QStringLiteral("/OravelReports");
    ASSERT_TRUE(QDir().mkpath(reports));
    // Writes a small file, then moves its modification time back by ageSeconds. The file is opened
    // again because setFileTime only works on an open file.
    const auto make = [&](const QString& name, qint64 ageSeconds) {
        QFile file(reports + u'/' + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4 half a report");
        file.close();
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                     QFileDevice::FileModificationTime));
        return file.fileName();
    };
    // Both have the report name form followed by .pdf or .json and ".tmp-<number>-<number>", and
    // both are older than an hour (2 h and 7 days), so both are removed.
    const QString stale[] = {make(QStringLiteral("Ada_2026-01-05_10-00-00.pdf.tmp-4242-0"), 2 * 3600),
                             make(QStringLiteral("Ada_2026-01-05_10-00-01.json.tmp-17-12"), 7 * 24 * 3600)};
    // Kept: a matching name only a minute old, a finished report, and names whose suffix or base
    // does not have the report-save form, even when they are two hours old.
    const QString kept[] = {
        make(QStringLiteral("Ada_2026-01-05_11-00-00.pdf.tmp-4243-1"), 60), // may still be being written
        make(QStringLiteral("Ada_2026-01-05_10-00-00.pdf"), 2 * 3600),      // a saved report
        make(QStringLiteral("notes.pdf.tmp-old"), 2 * 3600),                // the user's own files
        make(QStringLiteral("holiday.jpg.tmp-12-3"), 2 * 3600),
        make(QStringLiteral("draft.txt.tmp-12-3.bak"), 2 * 3600),
    };
    start();
    // The clean-up runs in the background, so the test waits for it before checking which files
    // exist.
    app().housekeeping().waitForFinished();
    for (const QString& path : stale)
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    for (const QString& path : kept)
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
}

// The start cleans up after runs that could not end themselves, by their locks alone: the picture
// folder of a killed run and the pending copies of a store that never finished go; a running
// instance's folders and every copy in EyeImages stay, also one that only a newer history names
// (this history being an older backup put back).
TEST_F(ShellAppTest, TheStartRemovesWhatEndedRunsLeftAndKeepsEveryStoredCopy) {
    const std::string support = applicationSupportDirectory().toStdString();
    const std::string pictures = support + "/EyeImages";
    const std::string temporary = temporaryDirectory().toStdString();
    std::filesystem::create_directories(pictures);
    std::filesystem::create_directories(temporary);
    // Puts one picture file into a run folder and returns its path.
    const auto withPicture = [](const RunFolder& folder) {
        const std::string picture = folder.path() + "/usb_right_1700000000000.jpg";
        std::ofstream(picture) << "picture";
        return picture;
    };
    // A folder whose process has gone: made and its lock given up, as a killed process gives it up.
    const auto ended = [&withPicture](const std::string& parent, const char* prefix) {
        // The RunFolder object ends with the lambda, which gives up its lock, while the folder and
        // the picture stay on disk for the start to find.
        const RunFolder folder(parent, prefix);
        withPicture(folder);
        return folder.path();
    };
    const std::string endedRun = ended(temporary, kExaminationFolderPrefix);
    const std::string unfinishedStore = ended(pictures, ".pending-");
    // These two objects live to the end of the test and keep their locks through start(), as a
    // running instance would.
    const RunFolder runningInstance(temporary, kExaminationFolderPrefix);
    const RunFolder runningStore(pictures, ".pending-");
    const std::string runningInstancePicture = withPicture(runningInstance);
    const std::string runningStorePicture = withPicture(runningStore);
    // A stored copy that the history row written below names.
    const std::string named = pictures + "/usb_right_1700000000000_0123456789abcdef0123456789abcdef.jpg";
    const std::string namedByANewerHistory =
        pictures + "/usb_left_1700000000000_fedcba9876543210fedcba9876543210.jpg";
    const std::string usersOwn = pictures + "/my_eye.jpg";
    // The second named copy and the user's own file have no history row, and both must survive
    // too.
    for (const std::string& file : {named, namedByANewerHistory, usersOwn})
        std::ofstream(file) << "picture";
    {
        // The history is written in its own scope, so it is closed before the program opens the
        // same database at start-up.
        ScanDatabase history([] { return ScanDatabase::defaultDatabasePath(); });
        ScanRecord row;
        row.patient_name = "Ada";
        row.patient_sex = "Female";
        row.patient_age = 40;
        row.right_eye_path = named;
        history.insertScan(row);
    }
    start();
    app().housekeeping().waitForFinished();
    EXPECT_FALSE(std::filesystem::exists(endedRun));
    EXPECT_FALSE(std::filesystem::exists(unfinishedStore));
    for (const std::string& kept :
         {runningInstancePicture, runningStorePicture, named, namedByANewerHistory, usersOwn})
        EXPECT_TRUE(std::filesystem::exists(kept)) << kept;
}

// A logout or a shutdown (SIGTERM), a terminal that went (SIGHUP), Ctrl+C (SIGINT): the program ends
// as a close of its window ends it, with exit code 0, the history closed and the examination's
// pictures gone.
TEST_F(ShellAppTest, ATerminationSignalEndsTheProgramAsAClose) {
    // A full start-to-stop cycle for each signal in one test. SCOPED_TRACE adds the signal number
    // to any failure.
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        acceptDisclaimerBeforehand();
        start();
        goHome();
        const QString folder = examinationPicturesFolder();
        const QString picture = folder + QStringLiteral("/usb_right_1700000000000.jpg");
        // A picture in this examination's folder, which ending the program must remove along with
        // the folder.
        std::ofstream(QFile::encodeName(picture).toStdString()) << "picture";
        // Bounds the wait: without the handling the signal ends this test program at once instead.
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        // After 30 s, exec() returns 99 instead, which fails the check below rather than hanging
        // the test.
        bound.start(30000);
        ::raise(signal);
        // The signal is raised before the loop runs, and exec() is where the close is carried out
        // and ends with code 0.
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_FALSE(app().window().isVisible());
        // stop() finishes the run, after which the examination folder no longer exists.
        stop();
        EXPECT_FALSE(QFileInfo::exists(folder));
    }
}

TEST_F(ShellAppTest, AFailedDatabaseEngineIsLoggedAsAFailureAndTheProgramStillStarts) {
    acceptDisclaimerBeforehand();
    // The engine set-up throws, and its message becomes part of the logged failure line.
    start(l10n::Locale("en", "US"), [] { throw std::runtime_error("libsqlite3 not found"); });
    const QStringList messages = startupLogMessages();
    EXPECT_TRUE(messages.contains(QStringLiteral("❌ Database initialization failed: libsqlite3 not found")));
    EXPECT_FALSE(messages.contains(QStringLiteral("Database initialized successfully")));
    // The failure line comes right after "Initializing database", in place of the success line.
    EXPECT_EQ(messages.indexOf(QStringLiteral("Initializing database")) + 1,
              messages.indexOf(QStringLiteral("❌ Database initialization failed: libsqlite3 not found")));
    // A failed database still leads to the UI, and "Launching UI" is the last message.
    EXPECT_EQ(messages.last(), QStringLiteral("Launching UI"));
    goHome();
    EXPECT_NE(top<HomeScreen>(), nullptr);
}

TEST_F(ShellAppTest, FirstStartShowsSplashThenHomeWithTheDisclaimerUntilAccepted) {
    start();
    EXPECT_NE(top<SplashScreen>(), nullptr);
    EXPECT_EQ(app().window().windowTitle(), QStringLiteral("Oravel"));
    EXPECT_EQ(titleBar().title(), QStringLiteral("Oravel"));
    // The picture once the logo has settled (saveScreenshot waits for its animation).
    screenshot(QStringLiteral("splash_en"));

    // The splash replaces itself by the home screen after 3 s; the disclaimer follows at once.
    clock_.advance(2999);
    // One millisecond short of 3 s, the splash is still on top.
    settle();
    EXPECT_NE(top<SplashScreen>(), nullptr) << "gone before its 3 s";
    clock_.advance(1);
    // Home must become the page itself, and the disclaimer is then pushed over it, giving two
    // routes.
    ASSERT_EVENTUALLY(navigator().currentPage() && qobject_cast<HomeScreen*>(navigator().currentPage()),
                      5000);
    ASSERT_EVENTUALLY(navigator().topRouteAs<DisclaimerDialog>() != nullptr, 5000);
    EXPECT_EQ(navigator().depth(), 2);
    screenshot(QStringLiteral("disclaimer_en"));

    // A click outside the dialog does nothing.
    QWidget* barrier = navigator().topRoute()->parentWidget();
    QTest::mouseClick(barrier, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_NE(top<DisclaimerDialog>(), nullptr);

    click(top<DisclaimerDialog>()->acceptButton());
    // Accepting writes true under the disclaimer key.
    EXPECT_EQ(preferences_->getBool(kDisclaimerShownKey), std::optional<bool>(true));
    EXPECT_NE(top<HomeScreen>(), nullptr);
    screenshot(QStringLiteral("home_en"));

    // The next start shows no disclaimer; the link still opens it, and accepting again keeps it true.
    stop();
    // The second start reads true and shows no disclaimer. The home link still opens it.
    start();
    goHome();
    auto* home = top<HomeScreen>();
    ASSERT_NE(home, nullptr);
    click(home->disclaimerLink());
    ASSERT_NE(top<DisclaimerDialog>(), nullptr);
    click(top<DisclaimerDialog>()->acceptButton());
    EXPECT_NE(top<HomeScreen>(), nullptr);
    EXPECT_EQ(preferences_->getBool(kDisclaimerShownKey), std::optional<bool>(true));
}

TEST_F(ShellAppTest, TheDisclaimerKeepsTheKeyboardUntilAcceptedAndGivesTheFocusBack) {
    start();
    // The whole 3 s pass at once, and the disclaimer appears within a few seconds after that.
    clock_.advance(3000);
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return navigator().topRouteAs<DisclaimerDialog>() != nullptr; }, 6000));
    settle();
    auto* dialog = top<DisclaimerDialog>();
    auto* home = qobject_cast<HomeScreen*>(navigator().currentPage());
    ASSERT_NE(home, nullptr);
    // The page beneath had its main action focused; the dialog takes the focus on its one action.
    (void)QTest::qWaitFor([dialog] { return QApplication::focusWidget() == dialog->acceptButton(); }, 2000);
    ASSERT_EQ(QApplication::focusWidget(), dialog->acceptButton());
    // Ten Tab presses and then four Backtab presses. After each one the focus must still be inside
    // the dialog, so it never reaches the page beneath.
    for (int i = 0; i < 14; ++i) {
        QTest::keyClick(QApplication::focusWidget(), i < 10 ? Qt::Key_Tab : Qt::Key_Backtab);
        ASSERT_TRUE(dialog->isAncestorOf(QApplication::focusWidget())) << "press " << i;
    }
    // Focus goes back to the accept button before the picture and the Space press.
    dialog->acceptButton()->setFocus(Qt::TabFocusReason);
    screenshot(QStringLiteral("disclaimer_keyboard_focus_en"));
    // Space there presses nothing behind the dialog.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    settle();
    // Either outcome of Space is allowed, but it must be consistent. The dialog is still on top
    // exactly when nothing was saved, so Space acted on the dialog or on nothing.
    EXPECT_EQ(navigator().topRoute() == dialog, !preferences_->getBool(kDisclaimerShownKey).has_value());
    // If Space did not accept, Return on the accept button does, so both paths end accepted.
    if (navigator().topRoute() == dialog) {
        dialog->acceptButton()->setFocus();
        QTest::keyClick(dialog->acceptButton(), Qt::Key_Return);
        settle();
    }
    EXPECT_EQ(preferences_->getBool(kDisclaimerShownKey), std::optional<bool>(true));
    EXPECT_EQ(top<HomeScreen>(), home);
    // Focus returns to the start button of the same home page, the one that held it before the
    // dialog.
    EXPECT_EQ(QApplication::focusWidget(), home->startButton());
}

TEST_F(ShellAppTest, TheLanguageDialogNamesEveryRowByItsLanguageAndStartsOnTheCurrentOne) {
    acceptDisclaimerBeforehand();
    start();
    goHome();
    settle();
    auto* home = top<HomeScreen>();
    // The focus is put somewhere other than the default, so the test can see that closing the
    // dialog restores it.
    home->historyButton()->setFocus(Qt::TabFocusReason);
    click(titleBar().languageButton());
    auto* dialog = top<LanguageDialog>();
    ASSERT_NE(dialog, nullptr);
    // The dialog opens with the focus on the first tile, English, the current language.
    EXPECT_EQ(QApplication::focusWidget(), dialog->tiles()[0]);
    QStringList names;
    for (LanguageListTile* tile : dialog->tiles()) {
        QAccessibleInterface* row = QAccessible::queryAccessibleInterface(tile);
        // Each tile is read as a radio button named by its native name and described by its
        // English name. Only the current language's tile is checked.
        names << row->text(QAccessible::Name);
        EXPECT_EQ(row->role(), QAccessible::RadioButton);
        EXPECT_EQ(row->state().checked, tile == dialog->tiles()[0]) << tile->objectName().toStdString();
        EXPECT_EQ(row->text(QAccessible::Description), tile->option().englishName);
    }
    EXPECT_EQ(names, (QStringList{"English", "Español", "Português (Brasil)", "Français", "Deutsch", "日本語",
                                  "한국어", "Italiano"}));
    QAccessibleInterface* close = QAccessible::queryAccessibleInterface(dialog->closeButton());
    EXPECT_EQ(close->text(QAccessible::Name), QStringLiteral("Close"));
    EXPECT_EQ(close->role(), QAccessible::Button);

    // Closed from the keyboard: the focus is back where it was.
    dialog->closeButton()->setFocus();
    // Return on the close button closes the dialog, as a click would.
    QTest::keyClick(dialog->closeButton(), Qt::Key_Return);
    settle();
    EXPECT_EQ(top<HomeScreen>(), home);
    EXPECT_EQ(QApplication::focusWidget(), home->historyButton());
}

TEST_F(ShellAppTest, ASplashCoveredByADialogMakesWayForHomeOnceTheDialogCloses) {
    acceptDisclaimerBeforehand();
    start();
    // The about dialog opens while the splash is showing, then 3.3 s pass, past the splash's 3 s.
    click(titleBar().aboutButton());
    clock_.advance(3300);
    EXPECT_NE(top<AboutAppDialog>(), nullptr);
    // While the dialog covers it, the splash stays the page and home does not replace it.
    EXPECT_NE(qobject_cast<SplashScreen*>(navigator().currentPage()), nullptr);
    // Only after the dialog closes does home replace the splash, leaving a single route.
    closeDialog();
    ASSERT_EVENTUALLY(top<HomeScreen>() != nullptr, 5000);
    EXPECT_EQ(navigator().depth(), 1);
}

TEST_F(ShellAppTest, TheModelStartsLoadingOnceTheSplashHasPaintedItsFirstFrame) {
    int preloadsAtFirstFrame = -1;
    // Records the preload count at the splash's first paint. The shared_ptr's deleter clears the
    // observer when the test ends, including on an early return after a failed assertion.
    SplashScreen::setFirstPaintObserver([&] { preloadsAtFirstFrame = modelPreloads_; });
    const std::shared_ptr<void> forget(nullptr, [](void*) { SplashScreen::setFirstPaintObserver({}); });
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return modelPreloads_ > 0; }, 5000));
    // 0 at the first paint and 1 afterwards: loading starts after the first frame, exactly once,
    // and going home starts no second load.
    EXPECT_EQ(preloadsAtFirstFrame, 0);
    EXPECT_EQ(modelPreloads_, 1);
    goHome();
    EXPECT_EQ(modelPreloads_, 1);
}

TEST_F(ShellAppTest, TheFileDialogRemembersItsFoldersOnlyInTheProgramsOwnFolder) {
    start();
    { QFileDialog dialog(nullptr, QString(), documentsDirectory()); } // saves its state when it goes
    // QSettings with user scope and organisation "QtProject" gives the file that Qt's own dialogs
    // store their state in.
    const QString file = QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
    EXPECT_TRUE(file.startsWith(applicationSupportDirectory() + QLatin1Char('/'))) << file.toStdString();
    EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    // The usual location of that file under the home folder must not have been created.
    EXPECT_FALSE(QFile::exists(QDir::homePath() + QStringLiteral("/.config/QtProject.conf")));
}

TEST_F(ShellAppTest, StartButtonClearsTheExaminationAndOpensThePersonFormOnce) {
    acceptDisclaimerBeforehand();
    start();
    goHome();
    // Values an earlier examination could have left behind.
    savedRightEyePath = QStringLiteral("/tmp/old_right.jpg");
    currentPerson = Person{"Earlier Person", Sex::female, 40, std::nullopt};
    capturedIrisDiameterPx = 210.0;

    auto* home = top<HomeScreen>();
    ASSERT_NE(home, nullptr);
    click(home->startButton());
    // The second click must not push a second form: the depth stays 2.
    click(home->startButton());
    EXPECT_EQ(navigator().depth(), 2);
    EXPECT_NE(top<PersonFormScreen>(), nullptr);
    EXPECT_FALSE(savedRightEyePath.has_value());
    EXPECT_FALSE(currentPerson.has_value());
    // Left by the auto-capture screen of an earlier examination; the start action keeps it.
    EXPECT_EQ(capturedIrisDiameterPx, std::optional<double>(210.0));
    capturedIrisDiameterPx.reset();
    screenshot(QStringLiteral("person_form_en"));

    // Submitting stores the person and opens the image-source screen above the form.
    auto* form = top<PersonFormScreen>();
    // The spaces around the name are trimmed in the stored person but kept in the field.
    QTest::keyClicks(form->nameField()->lineEdit(), QStringLiteral("  Ada Lovelace "));
    QTest::keyClicks(form->ageField()->lineEdit(), QStringLiteral("36"));
    click(form->submitButton());
    ASSERT_TRUE(currentPerson.has_value());
    EXPECT_EQ(currentPerson->name, "Ada Lovelace");
    auto* source = top<ImageSourceScreen>();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(navigator().depth(), 3);

    // Back from there shows the form as it was; the form's back arrow returns home without storing
    // anything more.
    click(source->appBar()->backButton());
    EXPECT_EQ(top<PersonFormScreen>(), form);
    EXPECT_EQ(form->nameField()->text(), QStringLiteral("  Ada Lovelace "));
    // The form's back arrow is found by its object name.
    click(form->findChild<QWidget*>(QStringLiteral("backButton")));
    EXPECT_NE(top<HomeScreen>(), nullptr);
    // The person stored at submit is still there after going back home.
    EXPECT_EQ(currentPerson->name, "Ada Lovelace");
}

TEST_F(ShellAppTest, LanguageDialogSwitchesEveryTextTheTitlesAndIsRestoredAtTheNextStart) {
    acceptDisclaimerBeforehand();
    start();
    goHome();
    // A page deeper in the flow keeps its entries through the change.
    click(top<HomeScreen>()->startButton());
    auto* form = top<PersonFormScreen>();
    QTest::keyClicks(form->nameField()->lineEdit(), QStringLiteral("Keiko"));

    click(titleBar().languageButton());
    auto* dialog = top<LanguageDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->tiles().size(), 8u);
    EXPECT_EQ(dialog->selectedCode(), "en");
    screenshot(QStringLiteral("language_dialog_en"));

    // Index 5 is Japanese in the offered order, and the native name confirms it.
    LanguageListTile* japanese = dialog->tiles()[5];
    ASSERT_EQ(japanese->option().nativeName, QStringLiteral("日本語"));
    click(japanese);
    // Picking a tile closes the dialog at once, and the form is on top again before the language
    // changes.
    EXPECT_EQ(navigator().topRoute(), form);
    // The change comes 100 ms after the dialog has gone, the title and the notice 200 ms later.
    clock_.advance(99);
    EXPECT_EQ(app().languageController().currentLocale().languageCode(), "en");
    clock_.advance(1);
    ASSERT_EVENTUALLY_EQ(app().languageController().currentLocale(), l10n::Locale("ja"), 5000);
    // The title and notice are due 200 ms after the change: nothing shows after 199 ms, and they
    // do after one more.
    clock_.advance(199);
    EXPECT_FALSE(navigator().notices().isContextFreeNoticeShowing());
    EXPECT_EQ(app().window().windowTitle(), QStringLiteral("Oravel"));
    clock_.advance(1);
    ASSERT_EVENTUALLY(navigator().notices().isContextFreeNoticeShowing(), 5000);

    EXPECT_EQ(preferences_->getString(QStringLiteral("selected_language")),
              std::optional<QString>(QStringLiteral("ja")));
    EXPECT_EQ(app().window().windowTitle(), QStringLiteral("Oravel - 研究版"));
    EXPECT_EQ(titleBar().title(), QStringLiteral("Oravel (JP)"));
    NoticeWidget* notice = navigator().notices().contextFreeNoticeWidget();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->titleText(), QStringLiteral("言語が変更されました"));
    // The message is the language's start text, a space, and the native name of the chosen
    // language.
    EXPECT_EQ(notice->messageText(), QStringLiteral("アプリの言語が設定されました： 日本語"));
    screenshot(QStringLiteral("language_notice_ja"));

    const auto ja = catalogue("ja");
    // The name typed before the change is still in the field, while the labels are now Japanese.
    EXPECT_EQ(form->nameField()->text(), QStringLiteral("Keiko"));
    EXPECT_TRUE(visibleTexts(form).contains(ja->personInformation()));
    EXPECT_TRUE(visibleTexts(form).contains(ja->continueToCapture()));
    EXPECT_EQ(form->nameField()->placeholderText(), ja->enterPersonName());

    // Every text of the home screen below is Japanese too.
    popRoute(form);
    auto* home = top<HomeScreen>();
    ASSERT_NE(home, nullptr);
    const QStringList homeTexts = visibleTexts(home);
    const QStringList expected{ja->appTitleEyeCapture(), ja->researchEducationalTool(),
                               ja->startNewAnalysis(), ja->viewHistory(), ja->viewResearchDisclaimer()};
    for (const QString& text : expected)
        EXPECT_TRUE(homeTexts.contains(text)) << text.toStdString();
    // The count must match as well, so no other visible label or button text, such as an English
    // one, is left.
    EXPECT_EQ(homeTexts.size(), expected.size());

    // Restarted: Japanese again, the window title back to "Oravel".
    stop();
    start();
    goHome();
    EXPECT_EQ(app().languageController().currentLocale(), l10n::Locale("ja"));
    EXPECT_EQ(titleBar().title(), QStringLiteral("Oravel (JP)"));
    // After the restart, the title bar follows the saved language, but the window title is the
    // plain one, which only a change in a running program replaces.
    EXPECT_EQ(app().window().windowTitle(), QStringLiteral("Oravel"));
    EXPECT_TRUE(visibleTexts(top<HomeScreen>()).contains(ja->startNewAnalysis()));
    screenshot(QStringLiteral("home_ja"));
}

TEST_F(ShellAppTest, DeviceLocaleIsUsedWhenNothingWasSaved) {
    acceptDisclaimerBeforehand();
    // Nothing is saved, so the device's de_AT is used as it is.
    start(l10n::Locale("de", "AT"));
    goHome();
    EXPECT_EQ(app().languageController().currentLocale(), l10n::Locale("de", "AT"));
    EXPECT_EQ(titleBar().title(), QStringLiteral("Oravel (DE)"));
    EXPECT_TRUE(visibleTexts(top<HomeScreen>()).contains(catalogue("de")->startNewAnalysis()));
    click(titleBar().languageButton());
    EXPECT_EQ(top<LanguageDialog>()->selectedCode(), "de");
    // Index 4 is Deutsch: the de_AT locale selects the de tile.
    EXPECT_TRUE(top<LanguageDialog>()->tiles()[4]->isSelected());
    // Using the device locale writes nothing to the preferences.
    EXPECT_FALSE(preferences_->getString(QStringLiteral("selected_language")).has_value());

    // A device language that is not offered leaves English.
    stop();
    // pt_PT is not offered, so the program starts in English.
    start(l10n::Locale("pt", "PT"));
    EXPECT_EQ(app().languageController().currentLocale(), l10n::Locale("en"));
}

TEST_F(ShellAppTest, CameraSettingsAreSavedOnSubmitAndShownAtTheNextOpening) {
    acceptDisclaimerBeforehand();
    start();
    goHome();
    click(titleBar().cameraSettingsButton());
    auto* dialog = top<CameraSettingsDialog>();
    ASSERT_NE(dialog, nullptr);
    // The dialog opens on the default record, with the zoom shown as 1.0x.
    EXPECT_EQ(dialog->values(), CameraSettings{});
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("zoomValue"))->text(), QStringLiteral("1.0x"));
    screenshot(QStringLiteral("camera_settings_en"));

    click(dialog->autoSavePdfSwitch());
    click(dialog->showZoneOverlaySwitch());
    // Index 1 is the entry that the saved record below shows as usbCamera.
    dialog->cameraChoice()->setCurrentIndex(1);
    dialog->zoomSlider()->setValue(dialog->zoomSlider()->maximum());
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("zoomValue"))->text(), QStringLiteral("3.0x"));
    // A position below the maximum shows 2.5x, which is the value that gets saved.
    dialog->zoomSlider()->setValue(8);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("zoomValue"))->text(), QStringLiteral("2.5x"));
    // Submitting saves, closes the dialog and shows a notice.
    click(dialog->submitButton());

    EXPECT_NE(top<HomeScreen>(), nullptr);
    NoticeWidget* notice = navigator().notices().contextFreeNoticeWidget();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->titleText(), QStringLiteral("Settings"));
    EXPECT_EQ(notice->messageText(), QStringLiteral("Settings saved"));
    screenshot(QStringLiteral("settings_saved_notice_en"));

    CameraSettings expected;
    expected.autoSavePdf = false;
    expected.showZoneOverlay = false;
    expected.cameraType = PreferredCamera::usbCamera;
    expected.magnification = 2.5;
    // Only the changed fields differ from the defaults in the stored record.
    EXPECT_EQ(readCameraSettings(*preferences_), expected);

    // Opened again, even after a restart: the saved values.
    stop();
    start();
    goHome();
    click(titleBar().cameraSettingsButton());
    dialog = top<CameraSettingsDialog>();
    EXPECT_EQ(dialog->values(), expected);
    EXPECT_FALSE(dialog->autoSavePdfSwitch()->isChecked());
    EXPECT_TRUE(dialog->includeImagesSwitch()->isChecked());
    EXPECT_EQ(dialog->cameraChoice()->currentText(), QStringLiteral("USB Camera"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("zoomValue"))->text(), QStringLiteral("2.5x"));

    // Cancel closes without a notice and without saving what was changed.
    click(dialog->includeImagesSwitch());
    click(dialog->cancelButton());
    EXPECT_NE(top<HomeScreen>(), nullptr);
    EXPECT_FALSE(navigator().notices().isContextFreeNoticeShowing());
    EXPECT_TRUE(readCameraSettings(*preferences_).includeImages);
}

TEST_F(ShellAppTest, CameraSettingsThatCannotBeSavedKeepTheDialogOpenWithAnError) {
    acceptDisclaimerBeforehand();
    start();
    goHome();
    InMemoryPreferenceStore failing;
    failing.failWrites = true;
    // The program's preference store is swapped for one whose writes fail. The original is put
    // back at the end, before `failing` goes out of scope.
    setPreferenceStore(&failing);
    click(titleBar().cameraSettingsButton());
    auto* dialog = top<CameraSettingsDialog>();
    click(dialog->includeImagesSwitch());
    click(dialog->submitButton());
    // The dialog stays on top, with a notice whose message starts with "Failed: ".
    EXPECT_EQ(top<CameraSettingsDialog>(), dialog);
    NoticeWidget* notice = navigator().notices().contextFreeNoticeWidget();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->messageText().startsWith(QStringLiteral("Failed: ")))
        << notice->messageText().toStdString();
    setPreferenceStore(preferences_.get());
}

TEST_F(ShellAppTest, CloseDialogClosesAShowingNoticeBeforeTheDialog) {
    acceptDisclaimerBeforehand();
    start();
    goHome();
    click(titleBar().cameraSettingsButton());
    // Submitting without changes still saves and shows the notice used below.
    click(top<CameraSettingsDialog>()->submitButton());
    ASSERT_TRUE(navigator().notices().isContextFreeNoticeShowing());

    click(titleBar().helpButton());
    auto* help = top<HelpDialog>();
    ASSERT_NE(help, nullptr);
    // The first close only dismisses the showing notice. The help dialog goes at the second.
    click(help->closeButton());
    EXPECT_FALSE(navigator().notices().isContextFreeNoticeShowing());
    EXPECT_EQ(top<HelpDialog>(), help);
    click(help->closeButton());
    EXPECT_NE(top<HomeScreen>(), nullptr);
}

TEST_F(ShellAppTest, DialogsSitBelowTheTitleBarWhoseButtonsKeepWorking) {
    acceptDisclaimerBeforehand();
    start();
    goHome();
    click(titleBar().languageButton());
    QWidget* languageDialog = top<LanguageDialog>();
    ASSERT_NE(languageDialog, nullptr);
    QWidget* barrier = languageDialog->parentWidget();
    // The barrier in window coordinates starts 40 px down, below the title bar, and reaches the
    // window's last row.
    const QRect barrierInWindow(barrier->mapTo(&app().window(), QPoint(0, 0)), barrier->size());
    EXPECT_EQ(barrierInWindow.top(), 40);
    EXPECT_EQ(barrierInWindow.bottom(), app().window().height() - 1);

    // The title bar still answers: the help dialog opens on top of the language dialog.
    click(titleBar().helpButton());
    EXPECT_NE(top<HelpDialog>(), nullptr);
    EXPECT_EQ(navigator().depth(), 3);
    // The help dialog is pushed over the language dialog, which stays at index 1.
    EXPECT_EQ(navigator().routeAt(1), languageDialog);

    // Esc closes the top dialog; a click outside closes the next.
    QTest::keyClick(&app().window(), Qt::Key_Escape);
    EXPECT_EQ(top<LanguageDialog>(), languageDialog);
    QTest::mouseClick(barrier, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_NE(top<HomeScreen>(), nullptr);
}

TEST_F(ShellAppTest, TitleBarOpensTheReportsFolderAndTheHelpAndAboutLinks) {
    acceptDisclaimerBeforehand();
    start();
    goHome();
    // The recording runner takes the file manager launch and is removed right after the click.
    RecordingProcessRunner fileManager;
    setProcessRunner(&fileManager);
    click(titleBar().reportsFolderButton());
    setProcessRunner(nullptr);
    const QString folder = QDir(documentsDirectory()).filePath(QStringLiteral("OravelReports"));
    // The reports folder is created if missing, passed once with native separators, and no URL is
    // opened for it.
    EXPECT_TRUE(QDir(folder).exists());
    ASSERT_EQ(fileManager.calls.size(), 1u);
    EXPECT_EQ(fileManager.calls[0].arguments, QStringList{QDir::toNativeSeparators(folder)});
    EXPECT_TRUE(opener_.opened.empty());

    click(titleBar().aboutButton());
    auto* about = top<AboutAppDialog>();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->findChild<QLabel*>(QStringLiteral("aboutVersion"))->text(),
              QStringLiteral("Version 5.8.0"));
    screenshot(QStringLiteral("about_en"));
    // The website and privacy links go through the recording URL opener, and so does contact
    // support later: three URLs, in click order.
    click(about->websiteButton());
    click(about->privacyButton());
    click(about->closeButton());

    click(titleBar().helpButton());
    auto* help = top<HelpDialog>();
    EXPECT_EQ(help->tabs()->currentIndex(), 0);
    screenshot(QStringLiteral("help_quick_start_en"));
    // Tab 0 is already on; this loop shows tabs 1 to 3.
    for (int tab = 1; tab < 4; ++tab) {
        help->tabs()->setCurrentIndex(tab);
        screenshot(QStringLiteral("help_tab%1_en").arg(tab + 1));
    }
    click(help->contactSupportButton());

    ASSERT_EQ(opener_.opened.size(), 3u);
    EXPECT_EQ(opener_.opened[0], QUrl(QStringLiteral("https://oravel.example")));
    EXPECT_EQ(opener_.opened[1], QUrl(QStringLiteral("https://oravel.example/privacy-policy-2/")));
    EXPECT_EQ(opener_.opened[2], QUrl(QStringLiteral("mailto:support@oravel.example")));
}

TEST_F(ShellAppTest, WindowControlsAndKeysDriveTheWindow) {
    acceptDisclaimerBeforehand();
    start();
    goHome();
    AppWindow& window = app().window();
    EXPECT_EQ(window.size(), QSize(500, 650));
    EXPECT_EQ(window.minimumSize(), QSize(400, 500));
    EXPECT_EQ(window.maximumSize(), QSize(1400, 900));
    // The window is frameless, so dragging and the window buttons come from the title bar.
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));

    click(titleBar().maximizeButton());
    ASSERT_EVENTUALLY(window.isMaximized(), 5000);
    click(titleBar().maximizeButton());
    ASSERT_EVENTUALLY(!window.isMaximized(), 5000);

    // A press and move on the bar drags the window (by hand where the platform cannot).
    const QPoint before = window.pos();
    QWidget* bar = &titleBar();
    // A press at (200, 20) and a move to (230, 35) with the left button held must move the window
    // by the same (30, 15).
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(200, 20));
    QMouseEvent move(QEvent::MouseMove, QPointF(230, 35), bar->mapToGlobal(QPointF(230, 35)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(230, 35));
    EXPECT_EQ(window.pos(), before + QPoint(30, 15));

    // A drag that starts on a button is no tap of that button.
    QWidget* language = titleBar().languageButton();
    // A press on the language button, then a move and release elsewhere, must not count as a tap:
    // no dialog is pushed and the depth stays 1.
    QTest::mousePress(language, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QMouseEvent moveOnButton(QEvent::MouseMove, QPointF(25, 20), language->mapToGlobal(QPointF(25, 20)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(language, &moveOnButton);
    QTest::mouseRelease(language, Qt::LeftButton, Qt::NoModifier, QPoint(25, 20));
    EXPECT_EQ(navigator().depth(), 1);

    QTest::keyClick(&window, Qt::Key_F11);
    ASSERT_EVENTUALLY(window.isFullScreen(), 5000);
    QTest::keyClick(&window, Qt::Key_F11);
    ASSERT_EVENTUALLY(!window.isFullScreen(), 5000);

    // The close button hides the window.
    click(titleBar().closeButton());
    EXPECT_FALSE(window.isVisible());
}

TEST_F(ShellAppTest, ScreensAndDialogsInJapanese) {
    acceptDisclaimerBeforehand();
    // Japanese is saved before start(), so the splash is already in Japanese.
    preferences_->setString(QStringLiteral("selected_language"), QStringLiteral("ja"));
    start();
    screenshot(QStringLiteral("splash_ja"));
    goHome();
    top<HomeScreen>()->viewDisclaimer();
    screenshot(QStringLiteral("disclaimer_ja"));
    closeDialog();
    settle();
    EXPECT_EQ(navigator().depth(), 1);
    top<HomeScreen>()->beginNewScan();
    screenshot(QStringLiteral("person_form_ja"));
    // Submitting the empty form shows the field errors for the picture.
    click(top<PersonFormScreen>()->submitButton());
    screenshot(QStringLiteral("person_form_errors_ja"));
    popRoute(navigator().topRoute());

    click(titleBar().languageButton());
    screenshot(QStringLiteral("language_dialog_ja"));
    closeDialog();
    click(titleBar().cameraSettingsButton());
    screenshot(QStringLiteral("camera_settings_ja"));
    closeDialog();
    click(titleBar().aboutButton());
    screenshot(QStringLiteral("about_ja"));
    closeDialog();
    click(titleBar().helpButton());
    auto* help = top<HelpDialog>();
    ASSERT_NE(help, nullptr);
    for (int tab = 0; tab < 4; ++tab) {
        help->tabs()->setCurrentIndex(tab);
        screenshot(QStringLiteral("help_tab%1_ja").arg(tab + 1));
    }
    const auto ja = catalogue("ja");
    // The first tab's title is the Japanese quick-start text.
    EXPECT_EQ(help->tabs()->tabText(0), ja->quickStart());
    closeDialog();
}

} // namespace

namespace {

// --- what screen readers hear ------------------------------------------------------------------------

QString spokenName(QWidget* widget) {
    // The name a screen reader reads for the widget, through Qt's accessibility interface.
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

TEST_F(ShellAppTest, ScreenReadersHearTheInterfaceLanguageAndFollowAChangeAtOnce) {
    auto* form = startAtThePersonForm();
    ASSERT_NE(form, nullptr);
    Button* back = form->findChild<AppBar*>()->backButton();
    // Pairs a widget with a pointer to the catalogue method for its text, so the expected name can
    // be looked up again for each language.
    struct Named {
        QWidget* widget;
        QString (l10n::AppLocalizations::*message)() const;
    };
    const Named named[] = {
        {titleBar().languageButton(), &l10n::AppLocalizations::languageButton},
        {titleBar().reportsFolderButton(), &l10n::AppLocalizations::reportsFolderButton},
        {titleBar().cameraSettingsButton(), &l10n::AppLocalizations::cameraSettingsButton},
        {titleBar().helpButton(), &l10n::AppLocalizations::helpButton},
        {titleBar().aboutButton(), &l10n::AppLocalizations::aboutButton},
        {titleBar().minimizeButton(), &l10n::AppLocalizations::minimizeWindow},
        {titleBar().maximizeButton(), &l10n::AppLocalizations::maximizeWindow},
        {titleBar().closeButton(), &l10n::AppLocalizations::closeButton},
        {back, &l10n::AppLocalizations::backButton},
    };
    // Qt's own file dialog speaks the language too.
    const auto fileDialogLookIn = [] { return QCoreApplication::translate("QFileDialog", "Look in:"); };
    EXPECT_EQ(fileDialogLookIn(), QStringLiteral("Look in:"));
    // English first checks the starting state, and the final English checks that switching back
    // restores it.
    for (const char* code : {"en", "ja", "de", "en"}) {
        app().languageController().changeLanguage(l10n::Locale(code));
        // Waits for the change to apply before reading the names.
        ASSERT_EVENTUALLY_EQ(app().languageController().currentLocale(), l10n::Locale(code), 5000);
        const auto texts = catalogue(code);
        for (const Named& control : named)
            EXPECT_EQ(spokenName(control.widget), ((*texts).*control.message)())
                << code << " " << control.widget->objectName().toStdString();
        if (std::string_view(code) == "en")
            EXPECT_EQ(fileDialogLookIn(), QStringLiteral("Look in:"));
        else
            EXPECT_NE(fileDialogLookIn(), QStringLiteral("Look in:")) << code;
    }
    EXPECT_EQ(spokenName(titleBar().closeButton()), QStringLiteral("Close"));
}

TEST_F(ShellAppTest, CameraSettingsAreReadByTheirLabelsAndTheZoomAsItIsShown) {
    startAtHome();
    click(titleBar().cameraSettingsButton());
    auto* dialog = top<CameraSettingsDialog>();
    ASSERT_NE(dialog, nullptr);
    const auto texts = catalogue("en");
    // Each switch is read by its label and as a check box.
    const std::pair<QWidget*, QString> switches[] = {
        {dialog->autoSavePdfSwitch(), texts->autoSavePdf()},
        {dialog->includeImagesSwitch(), texts->includeImages()},
        {dialog->showMlComparisonSwitch(), texts->showMlComparison()},
        {dialog->showZoneOverlaySwitch(), texts->showZoneOverlay()},
        {dialog->autoDetectPupilSwitch(), texts->autoDetectPupil()},
    };
    for (const auto& [control, label] : switches) {
        EXPECT_EQ(spokenName(control), label);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(control)->role(), QAccessible::CheckBox);
    }

    QAccessibleInterface* camera = QAccessible::queryAccessibleInterface(dialog->cameraChoice());
    EXPECT_EQ(camera->role(), QAccessible::ComboBox);
    EXPECT_EQ(camera->text(QAccessible::Name), QStringLiteral("Preferred Camera"));
    // The camera choice is read by its label, with the current entry as its value.
    EXPECT_EQ(camera->text(QAccessible::Value), QStringLiteral("Dino-Lite"));

    QAccessibleInterface* zoom = QAccessible::queryAccessibleInterface(dialog->zoomSlider());
    EXPECT_EQ(zoom->text(QAccessible::Name), QStringLiteral("Default Zoom"));
    EXPECT_EQ(zoom->text(QAccessible::Value), QStringLiteral("1.0x"));
    QAccessibleValueInterface* value = zoom->valueInterface();
    ASSERT_NE(value, nullptr);
    // The value interface speaks in zoom units (0.5 to 3.0 in 0.25 steps), not in slider
    // positions.
    EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(value->minimumValue().toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(value->maximumValue().toDouble(), 3.0);
    EXPECT_DOUBLE_EQ(value->minimumStepSize().toDouble(), 0.25);
    // A value set through accessibility updates both the spoken value and the visible label.
    value->setCurrentValue(2.5);
    EXPECT_EQ(zoom->text(QAccessible::Value), QStringLiteral("2.5x"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("zoomValue"))->text(), QStringLiteral("2.5x"));
}

TEST_F(ShellAppTest, HelpTabsArePageTabsAndDialogsAreModal) {
    startAtHome();
    click(titleBar().helpButton());
    auto* help = top<HelpDialog>();
    ASSERT_NE(help, nullptr);
    QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(help);
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);
    // The help dialog is reported as modal and named by its title.
    EXPECT_TRUE(dialog->state().modal);
    EXPECT_EQ(dialog->text(QAccessible::Name), catalogue("en")->helpAndUserGuide());

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(help->tabs());
    EXPECT_EQ(list->role(), QAccessible::PageTabList);
    ASSERT_EQ(list->childCount(), 4);
    for (int i = 0; i < 4; ++i) {
        QAccessibleInterface* tab = list->child(i);
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->role(), QAccessible::PageTab);
        EXPECT_EQ(tab->text(QAccessible::Name), help->tabs()->tabText(i));
        EXPECT_EQ(tab->state().selected, i == 0);
        EXPECT_EQ(tab->parent(), list);
        EXPECT_EQ(list->indexOfChild(tab), i);
        EXPECT_FALSE(tab->rect().isEmpty());
    }
    // A press action on a tab, through accessibility, selects that tab.
    list->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(help->tabs()->currentIndex(), 2);
    EXPECT_TRUE(list->child(2)->state().selected);
}

// (That the alert is announced when it appears needs a running screen-reader bus: the e2e road
// listens for it.)
// A screen reader reads a notification as it appears; an alert (a notice that waits for its action)
// it reads only through the announcement made when it appears. Either way without the path's breaks.
TEST_F(ShellAppTest, NoticesAreHeardAsTheyAppearWithoutTheBreaksOfAPath) {
    startAtHome();
    // A long file path, as a saved-report notice would show.
    const QString path = QStringLiteral("/tmp/reports/Ada_Lovelace_report.pdf");
    const struct {
        const char* what;
        std::optional<NoticeAction> action;
        QAccessible::Role role;
    } cases[] = {
        {"a notice", std::nullopt, QAccessible::Notification},
        {"a notice with an action", NoticeAction{QStringLiteral("OPEN"), {}}, QAccessible::AlertMessage},
    };
    for (const auto& c : cases) {
        // Each case starts with no page notice and with the announcer's name cleared, so any name
        // found later was set by this notice.
        navigator().notices().clearPageNotices();
        ASSERT_EVENTUALLY(navigator().notices().pageNoticeWidget() == nullptr, 5000);
        if (QWidget* announcer = announcerOf(&app().window()))
            announcer->setAccessibleName(QString());
        showPageNotice(top<HomeScreen>(), PageNotice{path, std::nullopt, theme::white, 0, c.action});
        ASSERT_EVENTUALLY(navigator().notices().pageNoticeWidget() != nullptr, 5000);
        NoticeWidget* notice = navigator().notices().pageNoticeWidget();
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(notice);
        EXPECT_EQ(shown->role(), c.role) << c.what;
        EXPECT_EQ(shown->text(QAccessible::Name), path) << c.what;
        QLabel* message = notice->findChild<QLabel*>(QStringLiteral("noticeMessage"));
        ASSERT_NE(message, nullptr);
        // The shown text contains zero-width spaces (U+200B) that let the path wrap, while the
        // spoken name is the plain path without them.
        EXPECT_TRUE(message->text().contains(QChar(0x200B))) << "the path no longer wraps";
        EXPECT_EQ(spokenName(message), path);
        // Only the alert case checks the announcer, which must carry the path as a notification.
        if (c.action) {
            QWidget* announcer = announcerOf(&app().window());
            ASSERT_NE(announcer, nullptr) << c.what;
            QAccessibleInterface* said = QAccessible::queryAccessibleInterface(announcer);
            EXPECT_EQ(said->role(), QAccessible::Notification);
            EXPECT_EQ(said->text(QAccessible::Name), path) << c.what;
        }
    }
}

TEST_F(ShellAppTest, AFormErrorIsReadWithTheFieldThatTheFocusGoesTo) {
    auto* form = startAtThePersonForm();
    ASSERT_NE(form, nullptr);
    // Submitting the empty form sets an error on the name field and moves the focus to its editor.
    click(form->submitButton());
    settle();
    QWidget* editor = form->nameField()->editor();
    ASSERT_EVENTUALLY(editor->hasFocus(), 5000);
    ASSERT_TRUE(form->nameField()->errorText().has_value());
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(editor);
    const QString error = *form->nameField()->errorText();
    // While the error shows, it is the editor's accessible description.
    EXPECT_EQ(field->text(QAccessible::Description), error);
    // Once a name is filled in, a new submit clears that field's error.
    QTest::keyClicks(form->nameField()->lineEdit(), QStringLiteral("Ada"));
    click(form->submitButton());
    settle();
    EXPECT_FALSE(form->nameField()->errorText().has_value());
    // Back to what is said before an error: that the field must be filled in, and the hint. The
    // field is named by its label, without the asterisk.
    EXPECT_EQ(field->text(QAccessible::Name), QStringLiteral("Full Name"));
    EXPECT_EQ(field->text(QAccessible::Description), QStringLiteral("required, Enter person name"));
    // The age field is still empty, so its error stays and is read as its description.
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(form->ageField()->editor())->text(QAccessible::Description),
        *form->ageField()->errorText());
}

} // namespace
