/*
 * Checks how finished reports reach the disk and the desktop: reportFileName turns a person's name
 * and a save time into a flat file name, shortenedPath trims long paths inside error messages, and
 * saveReport and writeReportFile put the bytes into the reports folder under Documents. The folder
 * tests run against a private temporary home, so reportsDirectory resolves to a fresh folder in
 * each test. Several tests swap in recording or failing hooks (process runner, URL opener, file
 * write call) and set them back to nullptr before finishing, so a later test never inherits them.
 * A failure must arrive as a ReportError naming the path and the system's reason, and a failed
 * write must leave the earlier file intact with no stray temporary file beside it.
 */
#include "l10n/app_localizations.h"
#include "platform/atomic_file.h"
#include "platform/image_codec.h"
#include "platform/process_runner.h"
#include "platform/url_opener.h"
#include "reports/interpretation_texts.h"
#include "reports/json_report.h"
#include "reports/pdf_report.h"
#include "reports/report_files.h"
#include "reports/report_image.h"
#include "reports/txt_report.h"
#include "tests/reports/report_fixtures.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/gui_application.h"
#include "tests/support/recording_process_runner.h"
#include "tests/support/recording_url_opener.h"
#include "tests/support/wait_until.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include <sys/types.h>

namespace oravel {
namespace {

using ::testing::ElementsAre;

// The save time shared by most tests; its sub-second part never shows up in the expected names,
// which stop at whole seconds.
const LocalDateTime kSaved = makeLocalDateTime(2026, 3, 3, 14, 5, 9, 731000);

// One name case: the person's name as UTF-8 bytes and the exact file name expected for it at
// kSaved.
struct NameCase {
    std::string person;
    QString file;
};

// Each character that is not a letter or digit becomes exactly one underscore, counted per
// character rather than per byte: the five characters of the name with a space give five
// underscores plus the separator, and the emoji gives one plus the separator. An empty name leaves
// only the separator before the stamp.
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
        // Whatever the input, the result can hold no path separator and cannot start with a dot,
        // so it can neither leave the reports folder nor become a hidden file.
        EXPECT_FALSE(name.contains(u'/') || name.contains(u'\\') || name.startsWith(u'.')) << c.person;
    }
    // Single-digit month, hour, minute and second fields are zero-padded to two digits, and the
    // extension is taken as given.
    EXPECT_EQ(reportFileName("Ann", makeLocalDateTime(2026, 12, 31, 9, 7, 3), ".pdf"),
              "Ann_2026-12-31_09-07-03.pdf");
}

// The cut counts characters, not bytes: 99 c's followed by "de" keeps the d and drops the e, and
// 300 pairs of a two-byte and a four-byte character keep 100 characters, each of which then
// becomes an underscore.
TEST(ReportFileName, ALongNameIsCutToItsFirstHundredCharacters) {
    const struct {
        std::string person;
        QString namePart;
    } cases[] = {
        {std::string(10000, 'a'), QString(100, u'a')},
        {std::string(100, 'b'), QString(100, u'b')},
        {std::string(99, 'c') + "de", QString(99, u'c') + u'd'},
        // Whole characters, however many bytes each takes.
        {[] {
             std::string s;
             for (int i = 0; i < 300; ++i)
                 s += "é😀";
             return s;
         }(),
         QString(100, u'_')},
    };
    for (const auto& c : cases) {
        const QString name = reportFileName(c.person, kSaved, ".json");
        EXPECT_EQ(name, c.namePart + "_2026-03-03_14-05-09.json") << c.person.size();
        // Even at the longest, the encoded name (100 characters, the stamp and the extension) must
        // stay within 255 bytes, the usual per-name limit of file systems.
        EXPECT_LE(QFile::encodeName(name).size(), 255);
    }
}

// A short path passes through unchanged. A long one keeps its head and its tail with an ellipsis
// between them, stays under 110 bytes, and must still be valid UTF-8, so the cut may never fall
// inside a multi-byte character.
TEST(ShortenedPath, KeepsTheStartAndTheFileNameOfALongPathOnWholeCharacters) {
    EXPECT_EQ(shortenedPath("/home/ann/Documents/OravelReports/Ann.pdf"),
              "/home/ann/Documents/OravelReports/Ann.pdf");
    // The folder is made of 100 two-byte characters, so a cut placed by byte count can easily land
    // in the middle of one.
    std::string folder = "/home/";
    for (int i = 0; i < 100; ++i)
        folder += "é";
    const std::string path = folder + "/" + std::string(5000, 'x') + "_2026-03-03_14-05-09.pdf";
    const std::string shortened = shortenedPath(path);
    EXPECT_LT(shortened.size(), 110u);
    EXPECT_TRUE(shortened.starts_with("/home/é"));
    EXPECT_TRUE(shortened.ends_with("xxx_2026-03-03_14-05-09.pdf"));
    EXPECT_NE(shortened.find("…"), std::string::npos);
    EXPECT_EQ(QString::fromUtf8(shortened).toUtf8().toStdString(), shortened) << "valid UTF-8";
    // Growing the path one byte at a time moves the cut points across both bytes of the two-byte
    // characters; the round trip through QString then shows that no character was split at any
    // offset.
    for (const std::size_t length : {99u, 100u, 101u, 102u, 103u, 104u}) {
        const std::string cut = shortenedPath("/" + folder + std::string(length, 'y'));
        EXPECT_EQ(QString::fromUtf8(cut).toUtf8().toStdString(), cut) << length;
    }
    // Only the path inside the message is replaced by its shortened form; the text before and
    // after it stays as it was.
    EXPECT_EQ(withShortenedPath("Could not write " + path + ": No space left on device", path),
              "Could not write " + shortened + ": No space left on device");
}

// A home folder of its own, so the Documents folder is a fresh one inside it.
class ReportFolderTest : public ::testing::Test {
protected:
    // HOME and XDG_CONFIG_HOME both point into the temporary folder, so the Documents path the
    // tests expect is the one the code uses. documents and reports only hold the expected paths;
    // neither folder is created here.
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
        documents = home.path() + "/Documents";
        reports = documents + "/OravelReports";
    }

    // Lists the plain files of a folder, hidden ones included and sorted by name, so a leftover
    // hidden temporary file would show up in the checks while subfolders never do.
    static QStringList entries(const QString& folder) {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir home;
    QString documents;
    QString reports;
};

// The reports folder does not exist before the first save; saveReport creates it, returns the full
// path, and reportsDirectory then returns that same folder.
TEST_F(ReportFolderTest, SavesIntoTheReportsFolderCreatingIt) {
    const QString path = saveReport("{}\n", "Anna-Maria O'Neil", kSaved, ".json");
    EXPECT_EQ(path, reports + "/Anna_Maria_O_Neil_2026-03-03_14-05-09.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "{}\n");
    EXPECT_EQ(reportsDirectory(), reports);
}

// Each hostile name still lands directly in the reports folder. The three names sanitize to three
// different file names (for example the single slash gives two underscores and the two CJK
// characters give three), so three entries prove that nothing collided or went elsewhere.
TEST_F(ReportFolderTest, ANameOfSlashesOrOtherScriptsStaysInsideTheReportsFolder) {
    for (const std::string& name : {std::string("../../../tmp/x"), std::string("/"), std::string("山田")}) {
        const QString path = saveReport("r\n", name, kSaved, ".txt");
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(reports).absoluteFilePath()) << name;
        EXPECT_TRUE(QFileInfo::exists(path)) << name;
    }
    EXPECT_EQ(entries(reports).size(), 3);
}

// The same name with the same stamp yields the same file name, so the second save replaces the
// first. Its shorter content proves that no tail of the longer earlier file survives, and the
// listing shows that no second or temporary file was left behind.
TEST_F(ReportFolderTest, ASaveInTheSameSecondReplacesTheEarlierFile) {
    saveReport("first, and longer than the second\n", "Ann", kSaved, ".txt");
    const QString path = saveReport("second\n", "Ann", kSaved, ".txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "second\n");
    EXPECT_THAT(entries(reports), ElementsAre("Ann_2026-03-03_14-05-09.txt"));
}

// A plain file sitting where the reports folder belongs makes folder creation fail. The message
// gives the folder in native separators followed by the system's reason.
TEST_F(ReportFolderTest, AFolderThatCannotBeMadeIsAnError) {
    ASSERT_TRUE(QDir().mkpath(documents));
    QFile blocker(reports);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder belongs
    blocker.close();
    EXPECT_THROW(reportsDirectory(), ReportError);
    EXPECT_THROW(saveReport("x", "Ann", kSaved, ".txt"), ReportError);
    try {
        reportsDirectory();
    } catch (const ReportError& e) {
        EXPECT_STREQ(e.what(), ("Could not create the folder " +
                                QDir::toNativeSeparators(reports).toStdString() + ": Not a directory")
                                   .c_str());
    }
}

// The 100-character cut also applies to the file that is actually written, not just to the
// computed name.
TEST_F(ReportFolderTest, AVeryLongNameIsSavedUnderItsFirstHundredCharacters) {
    const QString path = saveReport("r\n", std::string(10000, 'N'), kSaved, ".pdf");
    EXPECT_EQ(path, reports + u'/' + QString(100, u'N') + "_2026-03-03_14-05-09.pdf");
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST_F(ReportFolderTest, AFailedWriteShowsItsReasonAfterAShortenedPath) {
    // A 300-character folder component is longer than a single name may be, so the write fails
    // with the system's name-too-long reason. The message stays under 180 bytes because the path
    // is shortened, yet its tail still shows the file name and the reason.
    const QString path = reports + u'/' + QString(300, u'z') + "/Ann.txt"; // a folder name too long
    ASSERT_TRUE(QDir().mkpath(reports));
    try {
        writeReportFile(path, "x");
        ADD_FAILURE() << "written";
    } catch (const ReportError& e) {
        const std::string message = e.what();
        EXPECT_LT(message.size(), 180u) << message;
        EXPECT_TRUE(message.starts_with("Could not write ")) << message;
        EXPECT_TRUE(message.ends_with("zzz/Ann.txt: File name too long")) << message;
    }
}

// The earlier report is written without any limit in place; the inner braces end fullDisk's
// lifetime before the file is read back and listed.
TEST_F(ReportFolderTest, AFailedWriteLeavesNoPartialFileAndKeepsTheEarlierOne) {
    ASSERT_TRUE(QDir().mkpath(reports));
    const QString path = reports + "/Ann_2026-03-03_14-05-09.txt";
    writeReportFile(path, "earlier report\n");

    bool threw = false;
    std::string message;
    {
        const oravel::testing::FileSizeLimit fullDisk(4096);
        ASSERT_TRUE(fullDisk.active());
        try {
            writeReportFile(path, QByteArray(64 * 1024, 'x'));
        } catch (const ReportError& e) {
            threw = true;
            message = e.what();
        }
    }

    EXPECT_TRUE(threw);
    EXPECT_THAT(message, ::testing::HasSubstr("Could not write"));
    EXPECT_THAT(entries(reports), ElementsAre("Ann_2026-03-03_14-05-09.txt")) << "no temporary file is left";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "earlier report\n");
}

// A disk that takes `room` more bytes, then fails as a full one does: a short write, then ENOSPC.
std::size_t room = 0;
// Mimics a POSIX-style write call, returning the number of bytes taken or -1 with errno set. For
// example, with room 100 a call for 250 bytes returns 100 and leaves room at 0, so the next call
// fails with ENOSPC.
long fullDiskWrite(int, const void*, std::size_t size) {
    if (room == 0) {
        errno = ENOSPC;
        return -1;
    }
    const std::size_t n = std::min(size, room);
    room -= n;
    return static_cast<long>(n);
}

// Builds a solid picture of one shade (width times height pixels, three bytes each), encodes it as
// a JPEG at quality 90, and copies the result into a QByteArray.
QByteArray jpegOf(int width, int height, std::uint8_t shade) {
    RgbImage image{width, height,
                   std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3, shade)};
    const std::vector<std::uint8_t> jpeg = encodeJpeg(image, 90);
    return QByteArray(reinterpret_cast<const char*>(jpeg.data()), static_cast<qsizetype>(jpeg.size()));
}

// Each kind of report, small ones included (they once went through a buffered path whose failed flush
// went unseen), onto a disk that is full at once or fills up halfway.
TEST_F(ReportFolderTest, AFullDiskFailsWithItsReasonAndKeepsTheEarlierReport) {
    // The GUI application is set up before any report is built.
    testing::ensureGuiApplication();
    const ReportData data = testing::sampleReportData();
    const auto english = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
    struct Kind {
        const char* extension;
        QByteArray content;
    };
    // One sample of each report format, all built from the same data; the PDF gets a landscape and
    // a portrait picture.
    const Kind kinds[] = {
        {".txt", buildTxtReport(data, InterpretationTexts(*english)).toUtf8()},
        {".json", QByteArray::fromStdString(buildJsonReport(data))},
        {".pdf", buildPdfReport(data, *english, prepareReportImage(jpegOf(64, 48, 90)),
                                prepareReportImage(jpegOf(48, 64, 160)))},
    };
    ASSERT_TRUE(QDir().mkpath(reports));
    for (const Kind& kind : kinds) {
        // A report of more than 100 bytes makes the half-room case a true short write followed by
        // a failure, rather than a failure on the first call.
        ASSERT_GT(kind.content.size(), 100) << kind.extension;
        const QString path = reports + "/Ann" + kind.extension;
        const QByteArray earlier = "earlier report " + QByteArray(kind.extension);
        writeReportFile(path, earlier);
        // A room of 0 fails on the very first write call; half the content fails after one short
        // write.
        for (const std::size_t free : {std::size_t{0}, static_cast<std::size_t>(kind.content.size() / 2)}) {
            SCOPED_TRACE(std::string(kind.extension) + " with room for " + std::to_string(free) + " bytes");
            room = free;
            // The hook is removed before the ASSERT below, so even a failing check cannot leave
            // the broken write call in place for later code.
            setFileWriteCallForTesting(&fullDiskWrite);
            std::string message;
            try {
                writeReportFile(path, kind.content);
            } catch (const ReportError& e) {
                message = e.what();
            }
            setFileWriteCallForTesting(nullptr);
            EXPECT_EQ(message, "Could not write " + path.toStdString() + ": No space left on device");
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), earlier);
        }
    }
    // The listing is sorted by name: only the three earlier reports remain, and no temporary file
    // was left by any of the six failed writes.
    EXPECT_THAT(entries(reports), ElementsAre("Ann.json", "Ann.pdf", "Ann.txt"))
        << "no temporary file is left";
}

// A folder at the target path is not replaced and still exists afterwards, and a missing parent
// folder is not created on the way.
TEST_F(ReportFolderTest, WritingOverAFolderOrIntoAMissingFolderIsAnError) {
    ASSERT_TRUE(QDir().mkpath(reports + "/taken.txt"));
    EXPECT_THROW(writeReportFile(reports + "/taken.txt", "x"), ReportError);
    EXPECT_TRUE(QFileInfo(reports + "/taken.txt").isDir());
    EXPECT_THROW(writeReportFile(reports + "/missing/r.txt", "x"), ReportError);
    EXPECT_FALSE(QFileInfo::exists(reports + "/missing"));
}

// The recording runner stores the program and its arguments instead of starting anything; on macOS
// only the arguments are checked.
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
    // The folder did not exist before openReportsFolder, so its existence now shows that the call
    // created it.
    EXPECT_TRUE(QFileInfo(reports).isDir()) << "created before the file manager starts";
}

// Folder creation is made to fail the same way as above. openReportsFolder must neither throw nor
// start a program; it only writes a line with this prefix to stderr.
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

#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
// A file manager that stays in the foreground until it is closed (here: never): the press returns at
// once and the event loop goes on while the file manager still runs. Should the call wait for the
// program's end, the stand-in is ended after a while so that the test fails instead of hanging.
TEST_F(ReportFolderTest, OpenReportsFolderNeverWaitsForTheFileManagerToEnd) {
    // The queued-event check below needs a running application object.
    testing::ensureGuiApplication();
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString pidFile = bin.filePath(QStringLiteral("opener.pid"));
    // The fake xdg-open writes its pid to a .part file and then renames it, so a reader never sees
    // a half-written number. The exec keeps that same pid for the sleep that follows.
    QFile opener(bin.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\necho $$ > '" + QFile::encodeName(pidFile) + ".part'\n" + "mv '" +
                 QFile::encodeName(pidFile) + ".part' '" + QFile::encodeName(pidFile) +
                 "'\nexec sleep 100000\n");
    opener.close();
    ASSERT_TRUE(
        opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    // The folder with the fake script comes first in PATH, so it is found before any real
    // xdg-open.
    qputenv("PATH", QFile::encodeName(bin.path()) + ":" + path);

    // Returns 0 as long as the pid file does not exist yet.
    const auto openerPid = [&]() -> pid_t {
        QFile file(pidFile);
        return file.open(QIODevice::ReadOnly) ? static_cast<pid_t>(file.readAll().trimmed().toLong()) : 0;
    };
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
    // Watchdog: it waits up to 10 seconds for finished, and if the test has not finished by then
    // it ends the opener. A call that waits for the opener to exit then returns and the test fails
    // instead of hanging.
    std::thread endOpenerLater([&] {
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, std::chrono::seconds(10), [&] { return finished; }) && openerPid() > 0)
            ::kill(openerPid(), SIGTERM);
    });

    bool queuedEventHandled = false;
    // The queued lambda runs only when the event loop processes events, so its flag tells whether
    // openReportsFolder ran the loop itself.
    QMetaObject::invokeMethod(
        qApp, [&] { queuedEventHandled = true; }, Qt::QueuedConnection);
    openReportsFolder();
    // PATH is restored right after the call, because only openReportsFolder needs to find the fake
    // script.
    qputenv("PATH", path);
    EXPECT_FALSE(queuedEventHandled) << "the call returned without running the event loop itself";
    EXPECT_EVENTUALLY(queuedEventHandled, 5000);
    EXPECT_EVENTUALLY(openerPid() > 0, 5000) << "the file manager was started";
    const pid_t pid = openerPid();
    // Signal 0 only checks that the process exists; nothing is sent to it.
    EXPECT_TRUE(pid > 0 && ::kill(pid, 0) == 0) << "the file manager still runs";
    {
        const std::lock_guard lock(mutex);
        finished = true;
    }
    changed.notify_all();
    endOpenerLater.join();
    // Ends the sleeping opener, which would otherwise outlive the test.
    if (pid > 0)
        ::kill(pid, SIGTERM);
}
#endif

// The recording opener stores the URLs instead of opening them; the local path must be handed over
// as a file URL.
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
