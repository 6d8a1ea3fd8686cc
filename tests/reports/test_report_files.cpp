#include "platform/process_runner.h"
#include "platform/url_opener.h"
#include "reports/report_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

namespace oravel {
namespace {

using ::testing::ElementsAre;

const LocalDateTime kSaved = makeLocalDateTime(2026, 3, 3, 14, 5, 9, 731000);

struct NameCase {
    std::string person;
    QString file;
};

TEST(ReportFileName, ReplacesEveryCharacterOutsideLettersAndDigits) {
    const NameCase cases[] = {
        {"Anna-Maria O'Neil", "Anna_Maria_O_Neil_2026-03-03_14-05-09.json"},
        {"José", "Jos__2026-03-03_14-05-09.json"},
        {"山田 太郎", "______2026-03-03_14-05-09.json"},
        {"😀", "__2026-03-03_14-05-09.json"},
        {"../../etc/passwd", "______etc_passwd_2026-03-03_14-05-09.json"},
        {"a\\b/c:d", "a_b_c_d_2026-03-03_14-05-09.json"},
        {"", "_2026-03-03_14-05-09.json"},
    };
    for (const NameCase& c : cases) {
        const QString name = reportFileName(c.person, kSaved, ".json");
        EXPECT_EQ(name, c.file) << c.person;
        EXPECT_FALSE(name.contains(u'/') || name.contains(u'\\') || name.startsWith(u'.')) << c.person;
    }
    EXPECT_EQ(reportFileName("Ann", makeLocalDateTime(2026, 12, 31, 9, 7, 3), ".pdf"),
              "Ann_2026-12-31_09-07-03.pdf");
}

// A home folder of its own, so the Documents folder is a fresh one inside it.
class ReportFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
        documents = home.path() + "/Documents";
        reports = documents + "/OravelReports";
    }

    static QStringList entries(const QString& folder) {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir home;
    QString documents;
    QString reports;
};

TEST_F(ReportFolderTest, SavesIntoTheReportsFolderCreatingIt) {
    const QString path = saveReport("{}\n", "Anna-Maria O'Neil", kSaved, ".json");
    EXPECT_EQ(path, reports + "/Anna_Maria_O_Neil_2026-03-03_14-05-09.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "{}\n");
    EXPECT_EQ(reportsDirectory(), reports);
}

TEST_F(ReportFolderTest, ANameOfSlashesOrOtherScriptsStaysInsideTheReportsFolder) {
    for (const std::string& name : {std::string("../../../tmp/x"), std::string("/"), std::string("山田")}) {
        const QString path = saveReport("r\n", name, kSaved, ".txt");
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(reports).absoluteFilePath()) << name;
        EXPECT_TRUE(QFileInfo::exists(path)) << name;
    }
    EXPECT_EQ(entries(reports).size(), 3);
}

TEST_F(ReportFolderTest, ASaveInTheSameSecondReplacesTheEarlierFile) {
    saveReport("first, and longer than the second\n", "Ann", kSaved, ".txt");
    const QString path = saveReport("second\n", "Ann", kSaved, ".txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "second\n");
    EXPECT_THAT(entries(reports), ElementsAre("Ann_2026-03-03_14-05-09.txt"));
}

TEST_F(ReportFolderTest, AFolderThatCannotBeMadeIsAnError) {
    ASSERT_TRUE(QDir().mkpath(documents));
    QFile blocker(reports);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder belongs
    blocker.close();
    EXPECT_THROW(reportsDirectory(), ReportError);
    EXPECT_THROW(saveReport("x", "Ann", kSaved, ".txt"), ReportError);
}

TEST_F(ReportFolderTest, AFailedWriteLeavesNoPartialFileAndKeepsTheEarlierOne) {
    ASSERT_TRUE(QDir().mkpath(reports));
    const QString path = reports + "/Ann_2026-03-03_14-05-09.txt";
    writeReportFile(path, "earlier report\n");

    // A file-size limit stands in for a full disk: writes beyond it fail with EFBIG.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool threw = false;
    std::string message;
    try {
        writeReportFile(path, QByteArray(64 * 1024, 'x'));
    } catch (const ReportError& e) {
        threw = true;
        message = e.what();
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_TRUE(threw);
    EXPECT_THAT(message, ::testing::HasSubstr("Could not write"));
    EXPECT_THAT(entries(reports), ElementsAre("Ann_2026-03-03_14-05-09.txt")) << "no temporary file is left";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "earlier report\n");
}

TEST_F(ReportFolderTest, WritingOverAFolderOrIntoAMissingFolderIsAnError) {
    ASSERT_TRUE(QDir().mkpath(reports + "/taken.txt"));
    EXPECT_THROW(writeReportFile(reports + "/taken.txt", "x"), ReportError);
    EXPECT_TRUE(QFileInfo(reports + "/taken.txt").isDir());
    EXPECT_THROW(writeReportFile(reports + "/missing/r.txt", "x"), ReportError);
    EXPECT_FALSE(QFileInfo::exists(reports + "/missing"));
}

TEST_F(ReportFolderTest, OpenReportsFolderStartsTheFileManagerOnTheNativePath) {
    RecordingProcessRunner runner;
    setProcessRunner(&runner);
    openReportsFolder();
    setProcessRunner(nullptr);
    ASSERT_EQ(runner.calls.size(), 1u);
#if defined(Q_OS_WIN)
    EXPECT_EQ(runner.calls[0].program, "explorer");
#elif !defined(Q_OS_MACOS)
    EXPECT_EQ(runner.calls[0].program, "xdg-open");
#endif
    EXPECT_THAT(runner.calls[0].arguments, ElementsAre(QDir::toNativeSeparators(reports)));
    EXPECT_TRUE(QFileInfo(reports).isDir()) << "created before the file manager starts";
}

TEST_F(ReportFolderTest, OpenReportsFolderReportsFailuresOnTheConsoleOnly) {
    ASSERT_TRUE(QDir().mkpath(documents));
    QFile blocker(reports);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    RecordingProcessRunner runner;
    setProcessRunner(&runner);
    ::testing::internal::CaptureStderr();
    openReportsFolder();
    const std::string console = ::testing::internal::GetCapturedStderr();
    setProcessRunner(nullptr);
    EXPECT_TRUE(runner.calls.empty());
    EXPECT_THAT(console, ::testing::StartsWith("Error opening reports folder: "));
}

TEST(OpenReportFile, HandsTheFileToTheDesktop) {
    RecordingUrlOpener opener;
    setUrlOpener(&opener);
    openReportFile("/home/ann/Documents/OravelReports/Ann_2026-03-03_14-05-09.pdf");
    setUrlOpener(nullptr);
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0],
              QUrl::fromLocalFile("/home/ann/Documents/OravelReports/Ann_2026-03-03_14-05-09.pdf"));
}

} // namespace
} // namespace oravel
