#include "storage/eye_image_store.h"
#include "storage/scan_database.h"
#include "tests/support/raw_sql.h"
#include "tests/support/read_only_file.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>

#include <csignal>
#include <sys/wait.h>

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
    // The schema's two, and the two the history list reads instead of the rows.
    EXPECT_EQ(indexes, (std::vector<std::string>{"idx_patient_name", "idx_scan_date",
                                                 "idx_scan_maybe_unreadable", "idx_scan_search"}));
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

TEST_F(ScanDatabaseTest, AnUnreadableRowFailsTheWholeListUnlessTheCallerTakesTheUnreadableRows) {
    db.insertScan(scan("Good", std::nullopt, day(1)));
    runRawSql(path, "INSERT INTO scans (patient_name, patient_sex, patient_age, scan_date) "
                    "VALUES ('Bad', 'Male', 30, 'yesterday')");
    EXPECT_THROW(db.getAllScans(), RecordReadError);
    EXPECT_THROW(db.searchScans("a"), RecordReadError);
    runRawSql(path, "UPDATE scans SET scan_date = '2024-05-09T10:00:00.000', patient_age = 'old' "
                    "WHERE patient_name = 'Bad'");
    EXPECT_THROW(db.getAllScans(), RecordReadError);
    runRawSql(path, "DELETE FROM scans WHERE patient_name = 'Bad'");
    EXPECT_EQ(db.getAllScans().size(), 1u);
}

// Rows another tool or a damaged disk left: every readable row is listed, the others are handed
// over with what can be read of them, and each can be deleted as it was shown.
TEST_F(ScanDatabaseTest, UnreadableRowsAreHandedOverBesideTheReadableOnesAndCanBeDeleted) {
    db.insertScan(scan("Anna", std::nullopt, day(1)));
    ScanRecord damagedJson = scan("Dana", std::nullopt, day(2));
    damagedJson.right_eye_json = "{not json";
    db.insertScan(damagedJson);
    db.insertScan(scan("Otto", "headaches", day(3)));
    runRawSql(path, "INSERT INTO scans (patient_name, patient_sex, patient_age, scan_date) "
                    "VALUES ('Bad date', 'Male', 30, 'yesterday')");
    runRawSql(path, "INSERT INTO scans (patient_name, patient_sex, patient_age, scan_date, right_eye_json) "
                    "VALUES ('Blob eye', 'Male', 30, '2024-05-04T09:00:00.000', x'00ff')");
    runRawSql(path, "INSERT INTO scans (patient_name, patient_sex, patient_age, scan_date, left_eye_path) "
                    "VALUES (x'41', 'Male', 30, '2024-05-05T09:00:00.000', 7)");

    const struct {
        const char* name;
        std::function<std::vector<ScanRecord>(std::vector<UnreadableScan>*)> list;
        std::vector<std::string> readable;
        std::size_t unreadable;
    } lists[] = {
        {"whole rows", [&](auto* bad) { return db.getAllScans(bad); }, {"Otto", "Dana", "Anna"}, 3},
        {"summaries", [&](auto* bad) { return db.getAllScanSummaries(bad); }, {"Otto", "Dana", "Anna"}, 3},
        {"search", [&](auto* bad) { return db.searchScans("a", bad); }, {"Otto", "Dana", "Anna"}, 1},
        {"search summaries",
         [&](auto* bad) { return db.searchScanSummaries("a", bad); },
         {"Otto", "Dana", "Anna"},
         1},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.name);
        std::vector<UnreadableScan> unreadable;
        EXPECT_EQ(names(list.list(&unreadable)), list.readable);
        EXPECT_EQ(unreadable.size(), list.unreadable);
    }

    std::vector<UnreadableScan> unreadable;
    db.getAllScanSummaries(&unreadable);
    ASSERT_EQ(unreadable.size(), 3u);
    std::map<std::string, UnreadableScan> byReason;
    for (const UnreadableScan& row : unreadable)
        byReason[row.reason] = row;
    const UnreadableScan& badDate = byReason.at("scan_date: not an ISO-8601 date and time: \"yesterday\"");
    EXPECT_EQ(badDate.patient_name, "Bad date");
    EXPECT_EQ(badDate.scan_date, "yesterday");
    EXPECT_EQ(badDate.patient_age, 30);
    const UnreadableScan& blobEye = byReason.at("right_eye_json: expected text, found blob");
    EXPECT_EQ(blobEye.patient_name, "Blob eye");
    const UnreadableScan& blobName = byReason.at("patient_name: expected text or a number, found a blob");
    EXPECT_EQ(blobName.patient_name, std::nullopt);
    EXPECT_EQ(blobName.scan_date, "2024-05-05T09:00:00.000");

    // Each is deleted as shown; a second time nothing is left to delete.
    for (const UnreadableScan& row : unreadable) {
        SCOPED_TRACE(row.reason);
        EXPECT_TRUE(db.deleteShownScan(row).has_value());
        EXPECT_FALSE(db.deleteShownScan(row).has_value());
    }
    EXPECT_EQ(names(db.getAllScans()), (std::vector<std::string>{"Otto", "Dana", "Anna"}));
}

// The confirmation named a person and a date; the deletion removes that row or nothing.
TEST_F(ScanDatabaseTest, ADeletionRemovesOnlyTheRowThatWasShown) {
    const std::int64_t id = db.insertScan(scan("JOANNA", std::nullopt, day(16)));
    ScanRecord shown = *db.getScan(id);
    const struct {
        const char* name;
        void (*change)(ScanRecord& shown);
    } others[] = {
        {"another name", [](ScanRecord& s) { s.patient_name = "Other Person B"; }},
        {"another date", [](ScanRecord& s) { s.scan_date = day(17); }},
        {"another id", [](ScanRecord& s) { s.id = *s.id + 1; }},
        {"no id", [](ScanRecord& s) { s.id.reset(); }},
    };
    for (const auto& other : others) {
        SCOPED_TRACE(other.name);
        ScanRecord changed = shown;
        other.change(changed);
        EXPECT_EQ(db.deleteShownScan(changed).has_value(), false);
        EXPECT_EQ(db.getAllScans().size(), 1u);
    }
    // Another writer's text for the same moment is the same row.
    runRawSql(path, "UPDATE scans SET scan_date = '2024-05-16 09:00:00'");
    const std::optional<DeletedScan> deleted = db.deleteShownScan(shown);
    ASSERT_TRUE(deleted.has_value());
    EXPECT_EQ(deleted->right_eye_path, "/tmp/usb_right_1.jpg");
    EXPECT_TRUE(db.getAllScans().empty());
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
    runRawSql(path, "PRAGMA user_version = 2");
    ScanDatabase other([this] { return path; });
    testing::internal::CaptureStderr();
    EXPECT_THROW(other.getAllScans(), DatabaseError);
    testing::internal::GetCapturedStderr();
    runRawSql(path, "PRAGMA user_version = 1");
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
        // A backup as the SQLite shell leaves it, in either journal mode, from a version that made
        // none of the list's own indexes.
        runRawSql(path, (std::string("PRAGMA journal_mode = ") + journal).c_str());
        runRawSql(path, "DROP INDEX idx_scan_search; DROP INDEX idx_scan_maybe_unreadable");
        const std::string before = readFile(path);
        const ReadOnlyFile readOnly(path);
        if (!readOnly.isReadOnly())
            GTEST_SKIP() << "this process can write to any file";
        ScanDatabase reader([this] { return path; });
        testing::internal::CaptureStderr();
        try {
            EXPECT_EQ(names(reader.getAllScans()), (std::vector<std::string>{"Bob", "Anna"}));
            EXPECT_EQ(names(reader.searchScanSummaries("ann")), std::vector<std::string>{"Anna"});
            EXPECT_EQ(names(reader.scanSummaryPage("ann", std::nullopt, 10).scans),
                      std::vector<std::string>{"Anna"});
            EXPECT_EQ(reader.historyOverview("", day(3)).totalScans, 2);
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

namespace {

// The file as the SQLite engine knows nothing else: a copy of it alone in a folder of its own.
std::string copyAlone(const std::string& path, const std::string& folder) {
    std::filesystem::create_directories(folder);
    const std::string copy = folder + "/kestrin_scans.db";
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
    return copy;
}

std::vector<std::string> besideTheFile(const std::string& path) {
    std::vector<std::string> found;
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        if (std::filesystem::exists(path + suffix))
            found.push_back(suffix);
    return found;
}

std::vector<std::string> namesIn(const std::string& path) {
    ScanDatabase reader([path] { return path; });
    return names(reader.getAllScans());
}

} // namespace

// A backup, a move to another computer or a sync tool copies the one file.
TEST_F(ScanDatabaseTest, TheFileAloneHoldsEveryRowAfterEachInsertAndDelete) {
    testing::internal::CaptureStderr();
    std::vector<std::int64_t> ids;
    std::vector<std::string> expected;
    for (unsigned i = 1; i <= 6; ++i) {
        ids.push_back(db.insertScan(scan("Person " + std::to_string(i), std::nullopt, day(i))));
        expected.insert(expected.begin(), "Person " + std::to_string(i));
        EXPECT_EQ(besideTheFile(path), std::vector<std::string>{}) << "after insert " << i;
        EXPECT_EQ(namesIn(copyAlone(path, dir.filePath("copy").toStdString())), expected);
    }
    for (const std::int64_t id : {ids[1], ids[4]}) {
        ASSERT_TRUE(db.deleteShownScan(*db.getScan(id)));
        std::erase(expected, "Person " + std::to_string(id == ids[1] ? 2 : 5));
        EXPECT_EQ(besideTheFile(path), std::vector<std::string>{}) << "after delete " << id;
        EXPECT_EQ(namesIn(copyAlone(path, dir.filePath("copy").toStdString())), expected);
    }
    testing::internal::GetCapturedStderr();
}

// A process killed right after the insert returned (a power cut is the same for the file: nothing
// the process still held is written) leaves the row in the file.
TEST_F(ScanDatabaseTest, ARowIsInTheFileOnceTheInsertReturnsEvenWhenTheProcessIsKilledThen) {
    testing::internal::CaptureStderr();
    db.getAllScans(); // the file exists, as before any examination
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ScanDatabase writer([this] { return path; });
        writer.insertScan(scan("Stored", std::nullopt, day(2)));
        const char done = 'x';
        (void)!::write(ready[1], &done, 1);
        for (;;)
            ::pause();
    }
    char done = 0;
    ASSERT_EQ(::read(ready[0], &done, 1), 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(besideTheFile(path), std::vector<std::string>{});
    EXPECT_EQ(namesIn(copyAlone(path, dir.filePath("copy").toStdString())),
              std::vector<std::string>{"Stored"});
    EXPECT_EQ(namesIn(path), std::vector<std::string>{"Stored"});
    testing::internal::GetCapturedStderr();
}

namespace {

std::string databaseText(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    std::string text;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return text;
}

// A history as earlier versions left it: write-ahead log, 16 KB pages, the recent rows still in the
// log beside the file (they never closed the file, so it was never written back).

} // namespace

TEST_F(ScanDatabaseTest, AHistoryWrittenTheOldWayIsReadWholeAndConvertedOnFirstOpening) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    writeHistoryWithItsLog(path, {"Anna", "Bob", "Carl"});
    ASSERT_TRUE(std::filesystem::exists(path + "-wal"));
    ASSERT_EQ(databaseText(path, "PRAGMA page_size"), "16384");
    // Before the conversion the file alone holds nothing of the log's rows.
    std::filesystem::remove(path + "-shm");

    testing::internal::CaptureStderr();
    EXPECT_EQ(names(db.getAllScans()), (std::vector<std::string>{"Carl", "Bob", "Anna"}));
    db.insertScan(scan("Dora", std::nullopt, day(9)));
    EXPECT_EQ(besideTheFile(path), std::vector<std::string>{});
    EXPECT_EQ(databaseText(path, "PRAGMA journal_mode"), "delete");
    EXPECT_EQ(namesIn(copyAlone(path, dir.filePath("copy").toStdString())),
              (std::vector<std::string>{"Dora", "Carl", "Bob", "Anna"}));
    testing::internal::GetCapturedStderr();
}

// Finding: a file put in place of the open one, while the old one's log lay beside it.
TEST_F(ScanDatabaseTest, AFileReplacedWhileOpenIsReadAsItIsAndNothingOfTheOldFileReachesIt) {
    testing::internal::CaptureStderr();
    db.insertScan(scan("A one", std::nullopt, day(1)));
    const std::int64_t second = db.insertScan(scan("A two", std::nullopt, day(2)));
    ASSERT_TRUE(db.deleteShownScan(*db.getScan(second)));

    const std::string other = dir.filePath("other/kestrin_scans.db").toStdString();
    {
        ScanDatabase b([other] {
            std::filesystem::create_directories(std::filesystem::path(other).parent_path());
            return other;
        });
        unsigned date = 3;
        for (const char* person : {"B one", "B two", "B three"})
            b.insertScan(scan(person, std::nullopt, day(date++)));
    }
    const std::string b = readFile(other);
    const std::string folder = std::filesystem::path(path).parent_path().string();
    std::filesystem::copy_file(other, folder + "/b.tmp");
    std::filesystem::rename(folder + "/b.tmp", path);

    EXPECT_EQ(names(db.getAllScans()), (std::vector<std::string>{"B three", "B two", "B one"}));
    db.close();
    EXPECT_EQ(readFile(path), b) << "the program changed nothing in B";
    EXPECT_EQ(namesIn(path), (std::vector<std::string>{"B three", "B two", "B one"}));
    testing::internal::GetCapturedStderr();
}

// Finding: the question named JOANNA, the file at the path was replaced meanwhile, and its row with
// the same id belongs to someone else.
TEST_F(ScanDatabaseTest, ADeletionAfterTheFileWasReplacedDeletesNothing) {
    testing::internal::CaptureStderr();
    const std::int64_t id = db.insertScan(scan("JOANNA", std::nullopt, day(16)));
    const ScanRecord shown = *db.getScan(id);
    const std::string other = dir.filePath("other/kestrin_scans.db").toStdString();
    {
        ScanDatabase b([other] {
            std::filesystem::create_directories(std::filesystem::path(other).parent_path());
            return other;
        });
        ASSERT_EQ(b.insertScan(scan("Other Person B", std::nullopt, day(16))), id);
    }
    std::filesystem::rename(other, path);
    EXPECT_FALSE(db.deleteShownScan(shown).has_value());
    EXPECT_EQ(names(db.getAllScans()), std::vector<std::string>{"Other Person B"});
    testing::internal::GetCapturedStderr();
}

// A backup on a read-only medium, a locked-down profile: the folder (or the file system) refuses
// the journal the engine would put beside the file.
TEST_F(ScanDatabaseTest, ADatabaseInAReadOnlyFolderListsItsRowsAndRefusesWrites) {
    testing::internal::CaptureStderr();
    db.insertScan(scan("Anna", std::nullopt, day(1)));
    db.insertScan(scan("Bob", std::nullopt, day(2)));
    db.close();
    testing::internal::GetCapturedStderr();
    const std::string before = readFile(path);
    const ReadOnlyFile readOnly(std::filesystem::path(path).parent_path().string());
    if (!readOnly.isReadOnly())
        GTEST_SKIP() << "this process can write into any folder";
    ScanDatabase reader([this] { return path; });
    testing::internal::CaptureStderr();
    try {
        EXPECT_EQ(names(reader.getAllScans()), (std::vector<std::string>{"Bob", "Anna"}));
        EXPECT_TRUE(reader.isReadOnly());
        const ScanRecord bob = reader.getAllScans().front();
        EXPECT_THROW(reader.deleteShownScan(bob), DatabaseError);
        EXPECT_EQ(names(reader.getAllScans()), (std::vector<std::string>{"Bob", "Anna"}));
    } catch (const DatabaseError& e) {
        ADD_FAILURE() << e.what();
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(readFile(path), before);
}

// A backup put in place of a history an earlier version still had its log beside: the log is not
// this file's and never reaches it.
TEST_F(ScanDatabaseTest, AnotherFilesLogBesideTheHistoryIsPutAsideUnapplied) {
    const std::string old = dir.filePath("old/kestrin_scans.db").toStdString();
    std::filesystem::create_directories(std::filesystem::path(old).parent_path());
    writeHistoryWithItsLog(old, {"A one", "A two"});
    testing::internal::CaptureStderr();
    unsigned date = 3;
    for (const char* person : {"B one", "B two", "B three"})
        db.insertScan(scan(person, std::nullopt, day(date++)));
    db.close();
    const std::string b = readFile(path);
    std::filesystem::copy_file(old + "-wal", path + "-wal");

    EXPECT_EQ(names(db.getAllScans()), (std::vector<std::string>{"B three", "B two", "B one"}));
    db.close();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(readFile(path), b);
    EXPECT_EQ(besideTheFile(path), std::vector<std::string>{});
}

// A history an earlier version wrote with its log, found in a read-only folder (a backup medium, a
// locked-down profile): the engine reads such a file only through the log's shared-memory file, which
// it must find or create beside it. Read whole where that can be done, otherwise said unreadable by
// every operation, and never listed as empty.
TEST_F(ScanDatabaseTest, AHistoryInLogModeInAReadOnlyFolderIsReadWholeOrSaidUnreadable) {
    struct Case {
        const char* name;
        bool logWithRows;  // the rows still in the log beside the file
        bool sharedMemory; // its "-shm" file there too
        bool unreadable;
    };
    const Case cases[] = {
        {"log with rows, no shared-memory file", true, false, true},
        {"log with rows and its shared-memory file", true, true, false},
        {"closed cleanly: no log beside the file", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.filePath(QString::fromUtf8(c.name) + "/kestrin_scans.db").toStdString();
        const std::string folder = std::filesystem::path(file).parent_path().string();
        std::filesystem::create_directories(folder);
        writeHistoryWithItsLog(file, {"Anna", "Bob", "Carl"});
        if (!c.logWithRows) {
            runRawSql(file, "SELECT 1"); // a plain close writes the log back and removes it
            ASSERT_EQ(databaseText(file, "PRAGMA journal_mode"), "wal");
        } else if (!c.sharedMemory) {
            std::filesystem::remove(file + "-shm");
        }
        const std::vector<std::string> beside = besideTheFile(file);
        const std::string before = readFile(file);
        const ReadOnlyFile readOnly(folder);
        if (!readOnly.isReadOnly())
            GTEST_SKIP() << "this process can write into any folder";
        ScanDatabase reader([file] { return file; });
        testing::internal::CaptureStderr();
        if (c.unreadable) {
            for (const auto& operation : std::vector<std::function<void()>>{
                     [&] { reader.getAllScans(); }, [&] { reader.scanSummaryPage("", std::nullopt, 10); },
                     [&] { reader.historyOverview("", day(9)); }, [&] { reader.isReadOnly(); }}) {
                try {
                    operation();
                    ADD_FAILURE() << "read as if it were whole";
                } catch (const HistoryNeedsWritableFolderError& e) {
                    EXPECT_EQ(e.folder(), folder);
                }
            }
        } else {
            try {
                EXPECT_EQ(names(reader.getAllScans()), (std::vector<std::string>{"Carl", "Bob", "Anna"}));
                EXPECT_EQ(reader.historyOverview("", day(9)).totalScans, 3);
                EXPECT_TRUE(reader.isReadOnly());
            } catch (const DatabaseError& e) {
                ADD_FAILURE() << e.what();
            }
        }
        testing::internal::GetCapturedStderr();
        reader.close();
        EXPECT_EQ(readFile(file), before);
        EXPECT_EQ(besideTheFile(file), beside);
    }
}

// The step that gives a store's picture copies their names runs inside the row's transaction: when it
// fails, no row is stored.
TEST_F(ScanDatabaseTest, AStepBeforeTheCommitThatFailsStoresNoRow) {
    testing::internal::CaptureStderr();
    bool ran = false;
    const std::int64_t id = db.insertScan(scan("Anna", std::nullopt, day(1)), [&] {
        ran = true;
        EXPECT_EQ(namesIn(path), std::vector<std::string>{}) << "not committed before the step";
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(db.getScan(id)->patient_name, "Anna");
    EXPECT_THROW(
        db.insertScan(scan("Bob", std::nullopt, day(2)), [] { throw std::runtime_error("moved no copy"); }),
        std::runtime_error);
    EXPECT_EQ(names(db.getAllScans()), std::vector<std::string>{"Anna"});
    EXPECT_EQ(namesIn(copyAlone(path, dir.filePath("copy").toStdString())), std::vector<std::string>{"Anna"});
    testing::internal::GetCapturedStderr();
}

namespace {

// Every page of the list for `query`, `limit` rows at a time, one after the other.
std::vector<ScanRecord> allPages(ScanDatabase& db, std::string_view query, int limit, int* pages = nullptr) {
    std::vector<ScanRecord> rows;
    std::optional<HistoryPosition> after;
    int count = 0;
    do {
        ScanSummaryPage page = db.scanSummaryPage(query, after, limit);
        EXPECT_LE(int(page.scans.size()), limit);
        rows.insert(rows.end(), page.scans.begin(), page.scans.end());
        after = page.next;
        if (++count > 1000) {
            ADD_FAILURE() << "the pages do not end";
            break;
        }
    } while (after);
    if (pages)
        *pages = count;
    return rows;
}

std::vector<std::int64_t> idsOf(const std::vector<ScanRecord>& scans) {
    std::vector<std::int64_t> ids;
    for (const ScanRecord& s : scans)
        ids.push_back(s.id.value_or(-1));
    return ids;
}

std::vector<std::int64_t> idsOf(const std::vector<UnreadableScan>& scans) {
    std::vector<std::int64_t> ids;
    for (const UnreadableScan& s : scans)
        ids.push_back(s.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A history with equal dates (page boundaries fall between them), complaints to search, and rows
// another program left: readable ones in other date forms and unreadable ones among them.
class HistoryPagesTest : public ScanDatabaseTest {
protected:
    void SetUp() override {
        testing::internal::CaptureStderr();
        for (int i = 0; i < 23; ++i)
            db.insertScan(scan(i % 4 ? "Anna " + std::to_string(i % 5) : "Otto", i % 3 ? "headaches" : "",
                               day(1 + i / 3)));
        ScanRecord percent = scan("Bob", "50% better", day(9));
        db.insertScan(percent);
        db.insertScan(scan("B_b", "back\\slash", day(9, 10)));
        // Readable, in forms another writer might use; the leap day exists.
        runRawSql(path, "INSERT INTO scans (patient_name, patient_sex, patient_age, scan_date) VALUES "
                        "('Anna space', 'Female', 30, '2024-05-03 09:00:00'), "
                        "('Anna zone', 'Female', 30, '2024-05-04T09:00:00Z'), "
                        "('Leap', 'Female', 30, '2024-02-29T09:00:00.000')");
        // Unreadable: days that do not exist, a date that is no date, a blob of a result; and a number
        // the column turns into a date text.
        runRawSql(path, "INSERT INTO scans (patient_name, patient_sex, patient_age, scan_date) VALUES "
                        "('Anna bad', 'Male', 30, '2024-02-30T09:00:00.000'), "
                        "('No leap', 'Male', 30, '2023-02-29T09:00:00.000'), "
                        "('Anna late', 'Male', 30, '2024-04-32T09:00:00.000'), "
                        "('Top', 'Male', 30, '9999-99-99'), "
                        "('Anna basic', 'Male', 30, 20240501)");
        runRawSql(path,
                  "INSERT INTO scans (patient_name, patient_sex, patient_age, scan_date, left_eye_json) "
                  "VALUES ('Anna blob', 'Male', 30, '2024-05-05T09:00:00.000', x'00ff')");
        testing::internal::GetCapturedStderr();
    }
};

} // namespace

// The pages, one after another, are the whole list as it is read at once, in its order, whatever
// the page size and wherever the equal dates fall; the unreadable rows are left out of both.
TEST_F(HistoryPagesTest, PagesFollowEachOtherAsTheWholeListWithoutGapsOrRepeats) {
    for (const char* query : {"", "ann", "Otto", "zz"}) {
        std::vector<UnreadableScan> unreadable;
        const std::vector<ScanRecord> whole = std::string_view(query).empty()
                                                  ? db.getAllScanSummaries(&unreadable)
                                                  : db.searchScanSummaries(query, &unreadable);
        for (int limit : {1, 2, 3, 7, 100}) {
            SCOPED_TRACE(std::string(query) + " by " + std::to_string(limit));
            int pages = 0;
            EXPECT_EQ(idsOf(allPages(db, query, limit, &pages)), idsOf(whole));
            if (limit == 100) {
                EXPECT_EQ(pages, 1);
            }
        }
    }
}

// A page whose rows are all unreadable still says where the next one starts.
TEST_F(HistoryPagesTest, APageOfUnreadableRowsDoesNotEndTheList) {
    const ScanSummaryPage first = db.scanSummaryPage("", std::nullopt, 1);
    EXPECT_TRUE(first.scans.empty()) << "the newest row, dated 9999-99-99, cannot be read";
    ASSERT_TRUE(first.next.has_value());
    EXPECT_EQ(first.next->scan_date, "9999-99-99");
    const ScanSummaryPage second = db.scanSummaryPage("", first.next, 1);
    // The column's text affinity keeps the number as the text 20240501, a basic ISO date.
    EXPECT_EQ(names(second.scans), std::vector<std::string>{"Anna basic"});
}

// The counts the database makes are those of the rows listed, and the unreadable rows it hands
// over are those the whole list leaves out.
TEST_F(HistoryPagesTest, TheOverviewCountsTheListedRowsAndHandsOverTheUnreadableOnes) {
    const LocalDateTime now = day(9, 12);
    // Near the week's edge, in both date forms: the database compares texts, the counts times.
    db.insertScan(scan("Edge", std::nullopt, now - std::chrono::hours(7 * 24)));
    db.insertScan(scan("Inside", std::nullopt, now - std::chrono::hours(7 * 24) + std::chrono::seconds(1)));
    runRawSql(path, "INSERT INTO scans (patient_name, patient_sex, patient_age, scan_date) VALUES "
                    "('Zoned inside', 'Female', 30, '" +
                        toIsoLocalText(now - std::chrono::hours(24)).substr(0, 19) +
                        "Z'), ('Space inside', 'Female', 30, '2024-05-02 13:00:00'), "
                        "('Space outside', 'Female', 30, '2024-05-02 11:00:00')");
    for (const char* query : {"", "ann", "Otto", "zz", "Edge"}) {
        SCOPED_TRACE(query);
        std::vector<UnreadableScan> unreadable;
        const std::vector<ScanRecord> whole = std::string_view(query).empty()
                                                  ? db.getAllScanSummaries(&unreadable)
                                                  : db.searchScanSummaries(query, &unreadable);
        HistoryOverview overview = db.historyOverview(query, now);
        EXPECT_EQ(overview.totalScans, std::int64_t(whole.size()));
        std::int64_t week = 0;
        std::set<std::string> people;
        for (const ScanRecord& row : whole) {
            week += row.scan_date > now - std::chrono::hours(7 * 24) ? 1 : 0;
            people.insert(row.patient_name);
        }
        EXPECT_EQ(overview.thisWeek, week);
        EXPECT_EQ(overview.patients, std::int64_t(people.size()));
        EXPECT_EQ(idsOf(overview.unreadable), idsOf(unreadable));
        std::map<std::int64_t, std::string> reasons, expected;
        for (const UnreadableScan& row : overview.unreadable)
            reasons[row.id] = row.reason;
        for (const UnreadableScan& row : unreadable)
            expected[row.id] = row.reason;
        EXPECT_EQ(reasons, expected);
    }
    EXPECT_EQ(db.historyOverview("", now).unreadable.size(), 5u);
}

// The list's search matches the rows searchScans matches, wildcards ("%", "_") and quotes included,
// and counts them all.
TEST_F(HistoryPagesTest, TheListsSearchMatchesAsTheSearchDoes) {
    for (const char* query :
         {"%", "0% b", "B_b", "_", "\\", "anna 1", "x' OR '1'='1", "'; DROP TABLE scans; --"}) {
        SCOPED_TRACE(query);
        std::vector<UnreadableScan> unreadable;
        const std::vector<std::int64_t> expected = idsOf(db.searchScans(query, &unreadable));
        EXPECT_EQ(idsOf(allPages(db, query, 2)), expected);
        EXPECT_EQ(db.historyOverview(query, day(9)).totalScans, std::int64_t(expected.size()));
    }
    EXPECT_GT(idsOf(allPages(db, "B_b", 2)).size(), 1u) << "\"_\" stands for any letter";
}
