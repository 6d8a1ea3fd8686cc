#include "storage/eye_image_store.h"
#include "storage/scan_database.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace oravel;

namespace {

ScanRecord scan(std::string name, std::optional<std::string> complaints, LocalDateTime date) {
    ScanRecord r;
    r.patient_name = std::move(name);
    r.patient_sex = "Female";
    r.patient_age = 40;
    r.complaints = std::move(complaints);
    r.scan_date = date;
    r.right_eye_path = "/tmp/usb_right_1.jpg";
    r.right_eye_json = R"({"pupilIrisRatio":31.5})";
    return r;
}

LocalDateTime day(unsigned d, int hour = 9) {
    return makeLocalDateTime(2024, 5, d, hour, 0, 0, 0);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs raw SQL against the file, as another program (or a damaged disk) would.
void tamper(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

std::vector<std::string> names(const std::vector<ScanRecord>& scans) {
    std::vector<std::string> out;
    for (const ScanRecord& s : scans)
        out.push_back(s.patient_name);
    return out;
}

class ScanDatabaseTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string path = dir.filePath("nested/folder/kestrin_scans.db").toStdString();
    ScanDatabase db{[this] {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        return path;
    }};
};

} // namespace

TEST_F(ScanDatabaseTest, FirstUseCreatesTheSchemaAndLogsTheOpeningOnce) {
    testing::internal::CaptureStderr();
    EXPECT_TRUE(db.getAllScans().empty());
    db.insertScan(scan("Anna", std::nullopt, day(1)));
    db.getAllScans();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "Opening/creating database at: " + path + "\n");

    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(raw, "SELECT name FROM sqlite_master WHERE type='index' ORDER BY name", -1, &statement,
                       nullptr);
    std::vector<std::string> indexes;
    while (sqlite3_step(statement) == SQLITE_ROW)
        indexes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    sqlite3_prepare_v2(raw, "PRAGMA user_version", -1, &statement, nullptr);
    sqlite3_step(statement);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 1);
    sqlite3_finalize(statement);
    sqlite3_close(raw);
    EXPECT_EQ(indexes, (std::vector<std::string>{"idx_patient_name", "idx_scan_date"}));
}

TEST_F(ScanDatabaseTest, InsertListAndDeleteRoundTrip) {
    const ScanRecord older = scan("Older", std::nullopt, day(1));
    const ScanRecord newer = scan("Newer", "Headaches", day(3));
    const std::int64_t first = db.insertScan(older);
    const std::int64_t second = db.insertScan(newer);
    EXPECT_GT(second, first);

    const auto all = db.getAllScans();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(names(all), (std::vector<std::string>{"Newer", "Older"}));
    ScanRecord expected = older;
    expected.id = first;
    EXPECT_EQ(all[1], expected); // null complaints stay null, is_synced reads false
    EXPECT_FALSE(all[1].complaints.has_value());

    EXPECT_EQ(db.deleteScan(second), 1);
    EXPECT_EQ(db.deleteScan(second), 0);
    EXPECT_EQ(db.deleteScan(9999), 0);
    // AUTOINCREMENT: a freed id is never handed out again
    EXPECT_GT(db.insertScan(newer), second);
}

TEST_F(ScanDatabaseTest, SearchFollowsLikeWithBoundArguments) {
    db.insertScan(scan("Anna", std::nullopt, day(1)));
    db.insertScan(scan("JOANNA", "none", day(2)));
    db.insertScan(scan("Bob", "after scanning", day(3)));
    db.insertScan(scan("Carl", std::nullopt, day(4)));
    db.insertScan(scan("Ärzte", "50% better", day(5)));
    db.insertScan(scan("O'Brien", "", day(6)));

    const struct {
        const char* query;
        std::vector<std::string> expected;
    } cases[] = {
        {"ann", {"Bob", "JOANNA", "Anna"}}, // ASCII letters match without regard to case, newest first
        {"", {"O'Brien", "Ärzte", "Carl", "Bob", "JOANNA", "Anna"}},
        {"%", {"O'Brien", "Ärzte", "Carl", "Bob", "JOANNA", "Anna"}},
        {"B_b", {"Bob"}}, // "_" is a wildcard
        {"ärzte", {}},    // non-ASCII letters only match exactly
        {"Ärzte", {"Ärzte"}},
        {"O'Brien", {"O'Brien"}},
        {"x' OR '1'='1", {}}, // the query is an argument, never part of the statement
        {"'; DROP TABLE scans; --", {}},
        {"0% b", {"Ärzte"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(names(db.searchScans(c.query)), c.expected);
    }
    EXPECT_EQ(db.getAllScans().size(), 6u);
}

TEST_F(ScanDatabaseTest, AnUnreadableRowFailsTheWholeList) {
    db.insertScan(scan("Good", std::nullopt, day(1)));
    tamper(path, "INSERT INTO scans (patient_name, patient_sex, patient_age, scan_date) "
                 "VALUES ('Bad', 'Male', 30, 'yesterday')");
    EXPECT_THROW(db.getAllScans(), RecordReadError);
    EXPECT_THROW(db.searchScans("a"), RecordReadError);
    tamper(path, "UPDATE scans SET scan_date = '2024-05-09T10:00:00.000', patient_age = 'old' "
                 "WHERE patient_name = 'Bad'");
    EXPECT_THROW(db.getAllScans(), RecordReadError);
    tamper(path, "DELETE FROM scans WHERE patient_name = 'Bad'");
    EXPECT_EQ(db.getAllScans().size(), 1u);
}

TEST_F(ScanDatabaseTest, AFileThatIsNotADatabaseFailsEveryOperationAndStaysUntouched) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const std::string garbage(4096, 'x');
    std::ofstream(path, std::ios::binary) << garbage;

    testing::internal::CaptureStderr();
    EXPECT_THROW(db.getAllScans(), DatabaseError);
    EXPECT_THROW(db.searchScans("a"), DatabaseError);
    EXPECT_THROW(db.insertScan(scan("Anna", std::nullopt, day(1))), DatabaseError);
    EXPECT_THROW(db.deleteScan(1), DatabaseError);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(readFile(path), garbage);
    try {
        db.getAllScans();
    } catch (const DatabaseError& e) {
        EXPECT_STREQ(e.what(), "file is not a database");
    }
}

TEST_F(ScanDatabaseTest, ANewerSchemaVersionIsRefusedWithoutChangingTheFile) {
    db.insertScan(scan("Anna", std::nullopt, day(1)));
    tamper(path, "PRAGMA user_version = 2");
    ScanDatabase other([this] { return path; });
    testing::internal::CaptureStderr();
    EXPECT_THROW(other.getAllScans(), DatabaseError);
    testing::internal::GetCapturedStderr();
    tamper(path, "PRAGMA user_version = 1");
    EXPECT_EQ(other.getAllScans().size(), 1u);
}

TEST_F(ScanDatabaseTest, TwoStoresOnOneFileSeeEachOthersRows) {
    ScanDatabase second([this] { return path; });
    testing::internal::CaptureStderr();
    db.insertScan(scan("Anna", std::nullopt, day(1)));
    second.insertScan(scan("Bob", std::nullopt, day(2)));
    EXPECT_EQ(names(db.getAllScans()), (std::vector<std::string>{"Bob", "Anna"}));
    testing::internal::GetCapturedStderr();
}

TEST(ScanDatabaseFolder, AMissingFolderThatCannotBeCreatedFailsTheOperation) {
    ScanDatabase db([] { return std::string("/proc/oravel-no-such-dir/kestrin_scans.db"); });
    testing::internal::CaptureStderr();
    EXPECT_THROW(db.getAllScans(), DatabaseError);
    testing::internal::GetCapturedStderr();
}

TEST_F(ScanDatabaseTest, SummariesListTheSameRowsWithoutTheResultTextsAndOneRowReadsWhole) {
    ScanRecord anna = scan("Anna", "scanning headaches", day(1));
    anna.left_eye_json = R"({"pupilIrisRatio":29.0})";
    anna.anisocoria_json = R"({"relativeDiff":8.2})";
    anna.age_norm_json = R"({"ageGroup":"Adult"})";
    const std::int64_t annaId = db.insertScan(anna);
    db.insertScan(scan("Otto", std::nullopt, day(3)));
    db.insertScan(scan("Joanna", std::nullopt, day(2)));

    const std::vector<ScanRecord> all = db.getAllScans();
    const std::vector<ScanRecord> summaries = db.getAllScanSummaries();
    ASSERT_EQ(summaries.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        ScanRecord expected = all[i];
        expected.right_eye_json.reset();
        expected.left_eye_json.reset();
        expected.anisocoria_json.reset();
        expected.age_norm_json.reset();
        EXPECT_EQ(summaries[i], expected) << i;
    }
    EXPECT_EQ(names(db.searchScanSummaries("ann")), names(db.searchScans("ann")));
    EXPECT_EQ(names(db.searchScanSummaries("scanning")), std::vector<std::string>{"Anna"});

    anna.id = annaId;
    EXPECT_EQ(db.getScan(annaId), std::optional<ScanRecord>(anna));
    EXPECT_EQ(db.getScan(annaId + 100), std::nullopt);
}

// The file taken away while the program runs: the next write goes to a file at the path, which a
// later start finds; the write does not vanish with the deleted file.
TEST_F(ScanDatabaseTest, ADatabaseDeletedWhileOpenTakesTheNextRowsAtItsPath) {
    struct Case {
        const char* name;
        void (*takeAway)(const std::string& path);
    };
    const Case cases[] = {
        {"the whole folder",
         [](const std::string& path) {
             std::filesystem::remove_all(std::filesystem::path(path).parent_path());
         }},
        {"the file with its -wal and -shm",
         [](const std::string& path) {
             for (const char* suffix : {"", "-wal", "-shm"})
                 std::filesystem::remove(path + suffix);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(std::filesystem::path(path).parent_path());
        {
            ScanDatabase running([this] {
                std::filesystem::create_directories(std::filesystem::path(path).parent_path());
                return path;
            });
            testing::internal::CaptureStderr();
            running.insertScan(scan("Before", std::nullopt, day(1)));
            c.takeAway(path);
            running.insertScan(scan("After", std::nullopt, day(2)));
            EXPECT_EQ(names(running.getAllScans()), std::vector<std::string>{"After"});
            running.insertScan(scan("Later", std::nullopt, day(3)));
            const std::string log = testing::internal::GetCapturedStderr();
            EXPECT_NE(log.find("no longer at its path"), std::string::npos) << log;
        }
        ScanDatabase restarted([this] { return path; });
        testing::internal::CaptureStderr();
        EXPECT_EQ(names(restarted.getAllScans()), (std::vector<std::string>{"Later", "After"}));
        testing::internal::GetCapturedStderr();
    }
}

TEST_F(ScanDatabaseTest, ADatabaseDeletedWhileOpenIsDeletedFromAtItsPath) {
    testing::internal::CaptureStderr();
    const std::int64_t id = db.insertScan(scan("Before", std::nullopt, day(1)));
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
    // Another program puts a new file at the path, whose first row has the same id; the deletion
    // acts on that file, not on the deleted one.
    {
        ScanDatabase other([this] {
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            return path;
        });
        ASSERT_EQ(other.insertScan(scan("Restored", std::nullopt, day(2))), id);
    }
    EXPECT_EQ(db.deleteScan(id), 1);
    testing::internal::GetCapturedStderr();
    ScanDatabase restarted([this] { return path; });
    testing::internal::CaptureStderr();
    EXPECT_TRUE(restarted.getAllScans().empty());
    testing::internal::GetCapturedStderr();
}

namespace {

// Makes a file read-only for this process: its mode, and for a process the mode does not stop (root)
// the file system's immutable flag. Undone when the guard goes, so the folder can be removed.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(std::string path) : path_(std::move(path)) {
        std::filesystem::permissions(path_, std::filesystem::perms::owner_read |
                                                std::filesystem::perms::group_read |
                                                std::filesystem::perms::others_read);
        if (::access(path_.c_str(), W_OK) != 0) {
            readOnly_ = true;
            return;
        }
        immutable_ = setImmutable(true);
        readOnly_ = immutable_ && ::access(path_.c_str(), W_OK) != 0;
        if (immutable_ && !readOnly_) {
            // The flag took but writing is still allowed; check by opening for writing.
            const int fd = ::open(path_.c_str(), O_WRONLY);
            readOnly_ = fd < 0;
            if (fd >= 0)
                ::close(fd);
        }
    }
    ~ReadOnlyFile() {
        if (immutable_)
            setImmutable(false);
        std::filesystem::permissions(path_, std::filesystem::perms::owner_read |
                                                std::filesystem::perms::owner_write);
    }
    bool isReadOnly() const { return readOnly_; }

private:
    bool setImmutable(bool on) {
        const int fd = ::open(path_.c_str(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    std::string path_;
    bool immutable_ = false;
    bool readOnly_ = false;
};

} // namespace

TEST_F(ScanDatabaseTest, AReadOnlyDatabaseListsItsRowsAndRefusesWrites) {
    for (const char* journal : {"WAL", "DELETE"}) {
        SCOPED_TRACE(journal);
        std::filesystem::remove_all(std::filesystem::path(path).parent_path());
        {
            ScanDatabase writer([this] {
                std::filesystem::create_directories(std::filesystem::path(path).parent_path());
                return path;
            });
            testing::internal::CaptureStderr();
            writer.insertScan(scan("Anna", std::nullopt, day(1)));
            writer.insertScan(scan("Bob", std::nullopt, day(2)));
            testing::internal::GetCapturedStderr();
        }
        // A backup as the SQLite shell leaves it, in either journal mode.
        tamper(path, (std::string("PRAGMA journal_mode = ") + journal).c_str());
        const std::string before = readFile(path);
        const ReadOnlyFile readOnly(path);
        if (!readOnly.isReadOnly())
            GTEST_SKIP() << "this process can write to any file";
        ScanDatabase reader([this] { return path; });
        testing::internal::CaptureStderr();
        try {
            EXPECT_EQ(names(reader.getAllScans()), (std::vector<std::string>{"Bob", "Anna"}));
            EXPECT_EQ(names(reader.searchScanSummaries("ann")), std::vector<std::string>{"Anna"});
        } catch (const DatabaseError& e) {
            ADD_FAILURE() << e.what();
        }
        try {
            reader.insertScan(scan("Carl", std::nullopt, day(3)));
            ADD_FAILURE() << "inserted";
        } catch (const DatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find("readonly"), std::string::npos) << e.what();
        }
        // An analysis storing its row says so before it copies any picture.
        const std::string temporary = dir.filePath("tmp").toStdString();
        std::filesystem::create_directories(temporary);
        std::ofstream(temporary + "/usb_right_1.jpg") << "picture";
        ScanRecord camera = scan("Dora", std::nullopt, day(4));
        camera.right_eye_path = temporary + "/usb_right_1.jpg";
        try {
            storeScanKeepingPictures(reader, camera, temporary);
            ADD_FAILURE() << "stored";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(std::string(e.what()), "attempt to write a readonly database");
        }
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(path).parent_path() / "EyeImages"));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(readFile(path), before);
    }
}
