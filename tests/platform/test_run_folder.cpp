// Folders that belong to one running process (the examination's pictures, a store's pending copies):
// told apart from those of ended runs by their lock alone, never by their age.

#include "platform/examination_folder.h"
#include "platform/run_folder.h"
#include "tests/support/file_mode.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

using namespace oravel;
namespace fs = std::filesystem;

namespace {

constexpr const char* kPrefix = "oravel-test-run-";

// A run in a process of its own that makes its folder, puts a picture in it and then waits to be
// killed; kill() ends it as kill -9 does, without any of its clean-up.
class OtherRun {
public:
    explicit OtherRun(const std::string& parent) {
        int pipe[2];
        EXPECT_EQ(::pipe(pipe), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(pipe[0]);
            const RunFolder folder(parent, kPrefix);
            std::ofstream(folder.path() + "/usb_right_1.jpg") << "a picture";
            const std::string line = folder.path() + "\n";
            (void)!::write(pipe[1], line.data(), line.size());
            for (;;)
                ::pause();
        }
        ::close(pipe[1]);
        char buffer[4096];
        ssize_t n;
        while (path_.find('\n') == std::string::npos && (n = ::read(pipe[0], buffer, sizeof buffer)) > 0)
            path_.append(buffer, std::size_t(n));
        ::close(pipe[0]);
        if (!path_.empty() && path_.back() == '\n')
            path_.pop_back();
    }
    ~OtherRun() { kill(); }

    const std::string& path() const { return path_; }
    void kill() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
    std::string path_;
};

} // namespace

TEST(RunFolder, AFolderOfAKilledRunIsRemovedAndThoseOfRunningOnesStay) {
    QTemporaryDir parentDir;
    const std::string parent = parentDir.path().toStdString();
    OtherRun killed(parent);
    OtherRun running(parent);
    const RunFolder own(parent, kPrefix);
    ASSERT_FALSE(killed.path().empty());
    // What only looks like a run's folder is never touched.
    const std::string notAFolder = parent + "/" + kPrefix + "0123456789abcdef0123456789abcdef";
    std::ofstream(notAFolder) << "a file of that name";
    const std::string otherName = parent + "/" + kPrefix + "not-hex";
    fs::create_directories(otherName);
    const std::string link = parent + "/" + kPrefix + "fedcba9876543210fedcba9876543210";
    fs::create_directory_symlink(otherName, link);

    EXPECT_EQ(removeFoldersOfEndedRuns(parent, kPrefix), 0) << "every run still holds its folder";
    killed.kill();
    EXPECT_EQ(removeFoldersOfEndedRuns(parent, kPrefix), 1);
    EXPECT_FALSE(fs::exists(killed.path()));
    for (const std::string& kept : {running.path(), own.path(), notAFolder, otherName, link})
        EXPECT_TRUE(fs::exists(fs::symlink_status(kept))) << kept;
    EXPECT_TRUE(fs::exists(running.path() + "/usb_right_1.jpg"));
    running.kill();
    EXPECT_EQ(removeFoldersOfEndedRuns(parent, kPrefix), 1);
    EXPECT_FALSE(fs::exists(running.path()));
    EXPECT_TRUE(own.stillThere());
}

TEST(RunFolder, IsTheOwnersAloneAndEmptiedOrRemovedOnlyAsItself) {
    QTemporaryDir parentDir;
    const std::string parent = parentDir.path().toStdString();
    // Whatever the umask leaves of a new folder's permissions.
    const mode_t before = ::umask(0277);
    RunFolder folder(parent, kPrefix);
    ::umask(before);
    EXPECT_EQ(fileMode(folder.path()), 0700u);
    EXPECT_TRUE(fs::path(folder.path()).filename().string().starts_with(kPrefix));
    fs::create_directories(folder.path() + "/inner");
    std::ofstream(folder.path() + "/inner/a.jpg") << "a";
    std::ofstream(folder.path() + "/b.jpg") << "b";
    EXPECT_EQ(folder.empty(), "");
    EXPECT_TRUE(fs::is_empty(folder.path()));

    // Removed and its name taken by another folder meanwhile: that folder is not this one's.
    const std::string path = folder.path();
    fs::remove(path);
    fs::create_directories(path);
    std::ofstream(path + "/someone_elses.jpg") << "c";
    EXPECT_FALSE(folder.stillThere());
    EXPECT_EQ(folder.remove(), "");
    EXPECT_TRUE(fs::exists(path + "/someone_elses.jpg"));
}

// The examination's pictures: in a folder of the run's own in the temporary folder, readable by the
// owner alone, made again when it went, emptied when the examination is left, gone at the end.
TEST(ExaminationFolder, LiesInTheTemporaryFolderForThisRunAndGoesWhole) {
    const QString folder = examinationPicturesFolder();
    EXPECT_EQ(QFileInfo(folder).absolutePath(), QDir(qEnvironmentVariable("TMPDIR")).absolutePath());
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(QString::fromLatin1(kExaminationFolderPrefix)));
    EXPECT_EQ(fileMode(QFile::encodeName(folder).toStdString()), 0700u);
    EXPECT_EQ(examinationPicturesFolder(), folder) << "one folder for the run";
    EXPECT_EQ(removeExaminationFoldersOfEndedRuns(), 0) << "this run's own stays";

    const QString picture = folder + QStringLiteral("/usb_left_1.jpg");
    std::ofstream(QFile::encodeName(picture).toStdString()) << "a picture";
    EXPECT_TRUE(isInExaminationPicturesFolder(picture));
    EXPECT_FALSE(isInExaminationPicturesFolder(QDir::tempPath() + QStringLiteral("/usb_left_1.jpg")));
    emptyExaminationPicturesFolder();
    EXPECT_FALSE(QFileInfo::exists(picture));
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // A cleaner of the temporary folder took it: the next picture gets a new one.
    fs::remove_all(QFile::encodeName(folder).toStdString());
    const QString again = examinationPicturesFolder();
    EXPECT_NE(again, folder);
    EXPECT_TRUE(QFileInfo(again).isDir());
    removeExaminationPicturesFolder();
    EXPECT_FALSE(QFileInfo::exists(again));
}
