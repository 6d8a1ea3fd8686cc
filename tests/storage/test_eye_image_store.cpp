// The pictures a stored examination keeps: copies of the temporary folder's pictures beside the
// database, made whole or not at all, and removed with their row when no other row needs them.

#include "storage/eye_image_store.h"

#include "platform/atomic_file.h"
#include "storage/scan_database.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sqlite3.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <system_error>

#include <sys/wait.h>
#include <unistd.h>

using namespace oravel;
namespace fs = std::filesystem;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename().string());
    return names;
}

ScanRecord scanOf(std::optional<std::string> right, std::optional<std::string> left) {
    ScanRecord r;
    r.patient_name = "Anna";
    r.patient_sex = "Female";
    r.patient_age = 40;
    r.scan_date = makeLocalDateTime(2024, 5, 1, 9, 0, 0, 0);
    r.right_eye_path = std::move(right);
    r.left_eye_path = std::move(left);
    return r;
}

// A disk that takes `room` more write calls, then is full.
int writesLeft = 0;
long fillingWrite(int descriptor, const void* data, std::size_t size) {
    if (writesLeft-- <= 0) {
        errno = ENOSPC;
        return -1;
    }
    return static_cast<long>(::write(descriptor, data, size));
}

class EyeImageStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(rightInTemp, "right picture bytes");
        writeFile(leftInTemp, "left picture bytes");
        writeFile(gallery, "gallery picture bytes");
    }
    void TearDown() override { setFileWriteCallForTesting(nullptr); }

    std::vector<ScanRecord> rows() { return db.getAllScans(); }

    QTemporaryDir dir;
    std::string root = dir.path().toStdString();
    std::string temporary = root + "/tmp";
    std::string rightInTemp = temporary + "/usb_right_1700000000000.jpg";
    std::string leftInTemp = temporary + "/usb_left_1700000000001.jpg";
    std::string gallery = root + "/Documents/GalleryImages/gallery_left_1700000000002.jpg";
    std::string support = root + "/support";
    std::string eyeImages = support + "/EyeImages";
    ScanDatabase db{[this] {
        fs::create_directories(support);
        return support + "/kestrin_scans.db";
    }};
};

} // namespace

TEST_F(EyeImageStoreTest, PicturesInTheTemporaryFolderAreCopiedBesideTheDatabaseOthersStayAsTheyAre) {
    testing::internal::CaptureStderr();
    storeScanKeepingPictures(db, scanOf(rightInTemp, gallery), temporary);
    // The same pictures stored again get copies of their own.
    storeScanKeepingPictures(db, scanOf(rightInTemp, leftInTemp), temporary);
    testing::internal::GetCapturedStderr();
    fs::remove_all(temporary); // a reboot, a cleaner

    const std::vector<ScanRecord> stored = rows();
    ASSERT_EQ(stored.size(), 2u);
    std::vector<std::string> copies;
    for (const ScanRecord& row : stored)
        for (const auto& path : {row.right_eye_path, row.left_eye_path})
            if (path && *path != gallery)
                copies.push_back(*path);
    ASSERT_EQ(copies.size(), 3u);
    for (const std::string& copy : copies) {
        EXPECT_EQ(fs::path(copy).parent_path(), fs::path(eyeImages)) << copy;
        EXPECT_TRUE(fs::is_regular_file(copy)) << copy;
        EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write)
            << copy << ": a person's picture is the owner's alone";
    }
    EXPECT_EQ(stored[1].left_eye_path, gallery) << "a picture outside the temporary folder";
    EXPECT_EQ(readFile(*stored[1].right_eye_path), "right picture bytes");
    EXPECT_EQ(readFile(*stored[0].left_eye_path), "left picture bytes");
    EXPECT_TRUE(
        fs::path(*stored[0].left_eye_path).filename().string().starts_with("usb_left_1700000000001_"));
    EXPECT_NE(stored[0].right_eye_path, stored[1].right_eye_path) << "two rows never share a copy";
    EXPECT_EQ(filesIn(eyeImages).size(), 3u);
}

TEST_F(EyeImageStoreTest, AFailingCopyStoresNoRowAndLeavesNoFile) {
    struct Case {
        const char* name;
        int writesBeforeFullDisk; // -1: the folder cannot be made
        const char* reason;
    };
    const Case cases[] = {
        {"full disk at the first picture", 0, "No space left on device"},
        {"full disk at the second picture", 1, "No space left on device"},
        {"a file where the folder belongs", -1, "Could not create the folder"},
    };
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(eyeImages);
        if (c.writesBeforeFullDisk < 0) {
            writeFile(eyeImages, "not a folder");
        } else {
            writesLeft = c.writesBeforeFullDisk;
            setFileWriteCallForTesting(&fillingWrite);
        }
        try {
            storeScanKeepingPictures(db, scanOf(rightInTemp, leftInTemp), temporary);
            ADD_FAILURE() << "stored";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        setFileWriteCallForTesting(nullptr);
        EXPECT_TRUE(rows().empty());
        if (c.writesBeforeFullDisk >= 0) {
            EXPECT_EQ(filesIn(eyeImages), std::vector<std::string>{}) << "no copy and no partial file";
        }
        fs::remove_all(eyeImages);
    }
    testing::internal::GetCapturedStderr();
}

TEST_F(EyeImageStoreTest, AFailingInsertRemovesTheCopies) {
    // A folder where the database file should be: SQLite cannot open it.
    fs::create_directories(support + "/kestrin_scans.db");
    testing::internal::CaptureStderr();
    EXPECT_THROW(storeScanKeepingPictures(db, scanOf(rightInTemp, leftInTemp), temporary), DatabaseError);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(filesIn(eyeImages), std::vector<std::string>{});
}

TEST_F(EyeImageStoreTest, DeletingARowRemovesOnlyTheProgramsCopiesNoOtherRowStores) {
    testing::internal::CaptureStderr();
    const std::int64_t first = storeScanKeepingPictures(db, scanOf(rightInTemp, gallery), temporary);
    const ScanRecord stored = *db.getScan(first);
    // A second row on the same copy (as an older program could have stored it), and a user's own
    // picture in the folder that a row names.
    const std::string usersOwn = eyeImages + "/my_eye.jpg";
    writeFile(usersOwn, "mine");
    const std::int64_t second = db.insertScan(scanOf(stored.right_eye_path, usersOwn));
    const ScanRecord secondRow = *db.getScan(second);

    EXPECT_EQ(deleteScanWithOwnPictures(db, stored), 1);
    EXPECT_TRUE(fs::exists(*stored.right_eye_path)) << "the second row still stores it";
    EXPECT_TRUE(fs::exists(gallery));

    EXPECT_EQ(deleteScanWithOwnPictures(db, secondRow), 1);
    EXPECT_FALSE(fs::exists(*stored.right_eye_path));
    EXPECT_TRUE(fs::exists(usersOwn)) << "not a copy the program made";
    EXPECT_EQ(deleteScanWithOwnPictures(db, secondRow), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(rows().empty());
}

TEST_F(EyeImageStoreTest, ACopyThatCannotBeRemovedFailsTheDeletionButTheRowStaysDeleted) {
    testing::internal::CaptureStderr();
    const std::int64_t id = storeScanKeepingPictures(db, scanOf(rightInTemp, leftInTemp), temporary);
    const ScanRecord stored = *db.getScan(id);
    // Something the system refuses to remove stands where the copy was.
    fs::remove(*stored.right_eye_path);
    writeFile(*stored.right_eye_path + "/inside", "x");
    try {
        deleteScanWithOwnPictures(db, stored);
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("Could not delete " + *stored.right_eye_path + ": "))
            << e.what();
    }
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(rows().empty());
    EXPECT_FALSE(fs::exists(*stored.left_eye_path)) << "the other copy still goes";
}

namespace {

void ageBy(const std::string& path, std::chrono::minutes age) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

// Runs `work` in a child process, which `work` ends itself with SIGKILL: a store whose process was
// killed before it could finish (no destructor, no clean-up).
void runKilled(const std::function<void()>& work) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        work();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

std::vector<std::string> pendingFolders(const std::string& folder) {
    std::vector<std::string> pending;
    for (const std::string& name : filesIn(folder))
        if (name.starts_with(".pending-"))
            pending.push_back(name);
    return pending;
}

} // namespace

// A store killed between its copies and its row, then a start over an older history (a backup put
// back, another computer's copy) whose rows name none of the newer scans' copies: the start removes
// what the killed store left and nothing that any history may name, however old it is.
TEST_F(EyeImageStoreTest, TheCleaningRemovesOnlyWhatAStoreThatNeverFinishedLeft) {
    testing::internal::CaptureStderr();
    const std::string history = support + "/kestrin_scans.db";
    const std::string older = root + "/older_backup.db";
    const ScanRecord first =
        *db.getScan(storeScanKeepingPictures(db, scanOf(rightInTemp, std::nullopt), temporary));
    db.close();
    fs::copy_file(history, older);
    const ScanRecord newer =
        *db.getScan(storeScanKeepingPictures(db, scanOf(std::nullopt, leftInTemp), temporary));
    runKilled([&] {
        ScanDatabase own([&history] { return history; });
        PictureCopies copies = copyPicturesToKeep(own, rightInTemp, leftInTemp, temporary);
        ::raise(SIGKILL);
    });
    // A store of a running instance (this one) between its copies and its row.
    PictureCopies running = copyPicturesToKeep(db, rightInTemp, std::nullopt, temporary);
    ASSERT_EQ(pendingFolders(eyeImages).size(), 2u);
    db.close();
    fs::rename(older, history);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(eyeImages))
        ageBy(entry.path().string(), std::chrono::hours(24 * 30));

    EXPECT_EQ(removeUnfinishedPictureStores(history), 1);
    EXPECT_EQ(pendingFolders(eyeImages).size(), 1u) << "the running store's stays";
    EXPECT_TRUE(fs::exists(*first.right_eye_path));
    EXPECT_TRUE(fs::exists(*newer.left_eye_path)) << "a copy only the newer history names";
    EXPECT_EQ(removeUnfinishedPictureStores(history), 0);

    // The running store still finishes, into the history now at the path.
    const ScanRecord last = *db.getScan(storeScanWithCopies(db, scanOf(rightInTemp, std::nullopt), running));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(readFile(*last.right_eye_path), "right picture bytes");
    EXPECT_EQ(pendingFolders(eyeImages), std::vector<std::string>{});
    EXPECT_EQ(filesIn(eyeImages).size(), 3u);
    EXPECT_EQ(rows().size(), 2u) << "the older history's row and the new one";
}
