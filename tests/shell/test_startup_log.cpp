/*
 * Checks the startup log: how a moment is written as a timestamp, how lines are appended to the
 * log file, and that a log which cannot be written fails nothing. SetUp pins the time zone and
 * points HOME at a fresh temporary folder with Qt's test paths enabled, so startupLogPath()
 * resolves inside that folder and each test starts with neither the log nor its folder.
 */
#include "shell/startup_log.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>

using namespace oravel;
using namespace std::chrono;

namespace {

class StartupLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixing the zone at UTC makes the epoch second print as 15:47:01 on any machine; tzset()
        // makes the C library reread TZ.
        setenv("TZ", "UTC", 1);
        tzset();
        ASSERT_TRUE(home_.isValid());
        qputenv("HOME", home_.path().toUtf8());
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setApplicationName(QStringLiteral("Oravel"));
    }

    QString readLog() {
        QFile file(startupLogPath());
        // Returns an empty string when the log cannot be opened.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir home_;
};

TEST_F(StartupLogTest, TimestampShowsMicrosecondsOnlyWhenThereAreAny) {
    // 2026-12-14T15:47:01 UTC
    const system_clock::time_point second{seconds(1797263221)};
    struct Case {
        microseconds fraction;
        const char* expected;
    };
    // A fraction of whole milliseconds prints three digits (123000 µs gives .123, 0 gives .000);
    // any other prints six (1 µs gives .000001).
    const Case cases[] = {
        {microseconds(123000), "2026-12-14T15:47:01.123"},
        {microseconds(123456), "2026-12-14T15:47:01.123456"},
        {microseconds(0), "2026-12-14T15:47:01.000"},
        {microseconds(1), "2026-12-14T15:47:01.000001"},
        {microseconds(999999), "2026-12-14T15:47:01.999999"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(startupLogTimestamp(second + c.fraction).toStdString(), c.expected);
}

TEST_F(StartupLogTest, LinesAreAppendedInUtf8AndTheFolderIsCreated) {
    ASSERT_FALSE(QDir(QFileInfo(startupLogPath()).absolutePath()).exists());
    writeStartupLog(QStringLiteral("App starting"));
    writeStartupLog(QStringLiteral("❌ Database initialization failed: kaputt"));
    const QStringList lines = readLog().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3); // two lines and the empty rest after the last line feed
    EXPECT_TRUE(lines[2].isEmpty());
    // Accepts either three or six fraction digits; capture 2 is the message after the bracketed
    // timestamp.
    const QRegularExpression form(
        QStringLiteral(R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?\] (.*)$)"));
    const auto first = form.match(lines[0]);
    const auto second = form.match(lines[1]);
    ASSERT_TRUE(first.hasMatch()) << lines[0].toStdString();
    ASSERT_TRUE(second.hasMatch()) << lines[1].toStdString();
    EXPECT_EQ(first.captured(2), QStringLiteral("App starting"));
    EXPECT_EQ(second.captured(2), QStringLiteral("❌ Database initialization failed: kaputt"));
}

TEST_F(StartupLogTest, ALogThatCannotBeWrittenIsSilentlyDropped) {
    // The log's path is taken by a folder: nothing can be appended, and nothing may fail outward.
    ASSERT_TRUE(QDir().mkpath(startupLogPath()));
    EXPECT_NO_THROW(writeStartupLog(QStringLiteral("App starting")));
    EXPECT_TRUE(QFileInfo(startupLogPath()).isDir());
}

} // namespace
