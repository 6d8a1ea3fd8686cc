// The copies the capture screens make of picked and taken pictures: whole under their name or absent,
// with the system's reason; and a source that cannot be read says so in the same words wherever it is
// read (the gallery import's copy, the eye-image validator, oravel-inspect's analyze and validate).

#include "capture/capture_files.h"
#include "capture/eye_image_validator.h"
#include "platform/atomic_file.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/gui_application.h"
#include "tests/support/program_run.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

#include <sys/stat.h>

namespace oravel {
namespace {

// Each test gets its own QTemporaryDir, removed with the fixture; SetUp stops the test if the
// directory could not be made.
class CaptureFilesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // Creates or truncates the named file in the directory and returns its full path; a failed
    // open is only an expectation failure, so the path is still returned.
    QString write(const QString& name, const QByteArray& bytes) {
        QFile file(dir_.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // Hidden and system entries are listed too, so a leftover temporary file with a dot name would
    // show up.
    QStringList entries() const {
        return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    // Returns the message of a thrown std::exception, or "(no error)" when the call returns, so an
    // unexpected success reads as a plain mismatch.
    static std::string whyNot(const std::function<void()>& call) {
        try {
            call();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(no error)";
    }

    QTemporaryDir dir_;
};

TEST_F(CaptureFilesTest, ACopyCutShortLeavesNothingUnderItsNameAndSaysWhy) {
    // 1 << 20 = 1,048,576 bytes against a limit of 100 << 10 = 102,400 bytes, so both copies fail
    // part-way.
    const QString picture = write(QStringLiteral("picked.jpg"), QByteArray(1 << 20, 'x'));
    const QString fresh = dir_.filePath(QStringLiteral("gallery_right_1.jpg"));
    const QString earlier = write(QStringLiteral("gallery_left_1.jpg"), "the earlier picture");
    std::string freshError, earlierError;
    {
        // The limit lasts only for this block; the copy at the end of the test runs without it.
        const testing::FileSizeLimit fullDisk(100 << 10);
        ASSERT_TRUE(fullDisk.active());
        freshError = whyNot([&] { copyFileBytes(picture, fresh); });
        earlierError = whyNot([&] { copyFileBytes(picture, earlier); });
    }
    // The same "File too large" reason is given for a new target and for one that already exists.
    EXPECT_EQ(freshError, "Could not write " + fresh.toStdString() + ": File too large");
    EXPECT_EQ(earlierError, "Could not write " + earlier.toStdString() + ": File too large");
    EXPECT_FALSE(QFile::exists(fresh));
    QFile kept(earlier);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the earlier picture") << "a failed replacement keeps the earlier file";
    EXPECT_EQ(entries().join(QLatin1Char(' ')).toStdString(), "gallery_left_1.jpg picked.jpg")
        << "no temporary file stays behind";

    // Without the limit the same copy is whole.
    copyFileBytes(picture, fresh);
    EXPECT_EQ(QFileInfo(fresh).size(), 1 << 20);
}

// The callback gets an empty string on success and the error text on failure; a copy whose context
// is destroyed before it finishes must not call back at all.
TEST_F(CaptureFilesTest, ACopyInTheBackgroundHandsItsErrorBackAndNothingWhenTheContextHasGone) {
    testing::ensureGuiApplication();
    const QString picture = write(QStringLiteral("picked.jpg"), "jpeg bytes");
    QObject context;
    std::optional<QString> copied, failed;
    copyFileBytesInBackground(picture, dir_.filePath(QStringLiteral("copy.jpg")), &context,
                              [&](const QString& error) { copied = error; });
    copyFileBytesInBackground(dir_.filePath(QStringLiteral("missing.jpg")),
                              dir_.filePath(QStringLiteral("x.jpg")), &context,
                              [&](const QString& error) { failed = error; });
    EXPECT_EVENTUALLY(copied && failed, 10000);
    EXPECT_EQ(copied, QString());
    EXPECT_EQ(failed, QStringLiteral("Could not read ") + dir_.filePath(QStringLiteral("missing.jpg")) +
                          QStringLiteral(": No such file or directory"));

    bool ranAfterContextWent = false;
    {
        QObject gone;
        copyFileBytesInBackground(picture, dir_.filePath(QStringLiteral("later.jpg")), &gone,
                                  [&](const QString&) { ranAfterContextWent = true; });
    }
    // waitForFileCopies waits for the pending copy, and processEvents then delivers anything it
    // queued, before the flag is checked.
    ASSERT_TRUE(waitForFileCopies(10000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(ranAfterContextWent);
}

// A folder, a named pipe and a missing file, read by every road that takes an eye picture.
TEST_F(CaptureFilesTest, AnUnreadableSourceGivesTheSameMessageOnEveryRoad) {
    const QString pipe = dir_.filePath(QStringLiteral("pipe.jpg"));
    // A named pipe with mode 0600 and a folder named .jpg, so the extension says nothing about
    // whether the path can be read.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString folder = dir_.filePath(QStringLiteral("folder.jpg"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const struct {
        QString path;
        std::string reason;
    } cases[] = {
        {folder, "Is a directory"},
        {pipe, "(not a regular file but a pipe or a device): Invalid argument"},
        {dir_.filePath(QStringLiteral("missing.jpg")), "No such file or directory"},
    };
    for (const auto& c : cases) {
        const std::string path = c.path.toStdString();
        // A reason in parentheses follows the path after a space and any other reason follows ":
        // ", e.g. "Could not read /d/folder.jpg: Is a directory".
        const std::string expected =
            "Could not read " + path + (c.reason.starts_with('(') ? " " : ": ") + c.reason;
        EXPECT_EQ(whyNot([&] { copyFileBytes(c.path, dir_.filePath(QStringLiteral("copy.jpg"))); }), expected)
            << "gallery import";
        EXPECT_EQ(whyNot([&] { (void)EyeImageValidator().validateEyeImageFile(path); }), expected)
            << "validator";
        // The path is single-quoted into the command line; the program must exit with 1 and print
        // exactly the message and a newline on stderr.
        for (const std::string command : {"analyze --eye OD", "validate"}) {
            const testing::ProgramRun run =
                testing::runProgram("oravel-inspect", command + " '" + path + "'");
            EXPECT_EQ(run.exitCode, 1) << command;
            EXPECT_EQ(run.errors, expected + "\n") << command;
        }
    }
    // No failing case leaves a copy behind.
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("copy.jpg"))));
}

} // namespace
} // namespace oravel
