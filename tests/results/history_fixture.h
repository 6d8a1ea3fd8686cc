/*
 * Starts the program past its disclaimer and on the home screen for history tests, and opens a
 * scan database file in the test's temporary home that tests fill through insert with records made
 * by storedScan. SetUp runs GuiTest's own setup first, then marks the disclaimer as shown before
 * start so it never opens. TearDown waits for the global thread pool before dropping the database,
 * because reads still queued there use it.
 */
#pragma once

// A started program on its home screen, with a scan database file in the test's temporary home.

#include "tests/shell/gui_harness.h"
#include "tests/support/wait_until.h"

#include "engine/scan_record.h"
#include "l10n/localization_scope.h"
#include "shell/app_window.h"
#include "shell/disclaimer_dialog.h"
#include "storage/scan_database.h"
#include "ui/navigator.h"
#include "ui/notices.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QThreadPool>

#include <memory>
#include <string>

namespace oravel::testing {

// Fills only the patient fields and the date. Both eye paths are fixed strings under /nowhere that
// the test never writes.
inline ScanRecord storedScan(std::string name, LocalDateTime date, std::string sex = "Female",
                             std::int64_t age = 45) {
    ScanRecord scan;
    scan.patient_name = std::move(name);
    scan.patient_sex = std::move(sex);
    scan.patient_age = age;
    scan.scan_date = date;
    scan.right_eye_path = "/nowhere/right.jpg";
    scan.left_eye_path = "/nowhere/left.jpg";
    return scan;
}

class HistoryTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // Set before start() so the program starts without showing the disclaimer dialog.
        preferences_->setBool(kDisclaimerShownKey, true);
        start();
        goHome();
        databasePath_ = homePath().toStdString() + "/kestrin_scans.db";
        // The database asks this lambda for its path, and the lambda reads databasePath_ through
        // this. databasePath_ is declared before database_, so it is destroyed after it and stays
        // valid for the database's whole life.
        database_ = std::make_unique<ScanDatabase>([this] { return databasePath_; });
    }
    void TearDown() override {
        GuiTest::TearDown();
        // Reads still running on the pool use the database.
        QThreadPool::globalInstance()->waitForDone();
        database_.reset();
    }

    Navigator& navigator() { return *Navigator::application(); }
    ScanDatabase& database() { return *database_; }
    const std::string& databasePath() const { return databasePath_; }

    // Returns whatever insertScan gives for the new row.
    std::int64_t insert(const ScanRecord& scan) { return database_->insertScan(scan); }
    // A small grey picture at `name` in the test's home; its path.
    QString writePicture(const QString& name) {
        const QString path = homePath() + QLatin1Char('/') + name;
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkGray);
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        return path;
    }

    // The newest page notice, or nullptr.
    NoticeWidget* notice() { return navigator().notices().pageNoticeWidget(); }
    // Clearing does not remove the widget at once, so this waits up to 5000 ms until no page
    // notice is left.
    void clearNotices() {
        navigator().notices().clearPageNotices();
        ASSERT_EVENTUALLY(notice() == nullptr, 5000);
    }

    void useLanguage(const char* code) { l10n::LocalizationScope::current().setLocale(l10n::Locale(code)); }

    void screenshot(const QString& name) { saveScreenshot(&app().window(), name); }

    std::string databasePath_;
    std::unique_ptr<ScanDatabase> database_;
};

} // namespace oravel::testing
