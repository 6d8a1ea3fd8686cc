#pragma once

#include "engine/scan_record.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace oravel {

// An error of the SQLite engine or of the folder the database lives in; what() is the engine's text.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const std::string& message) : std::runtime_error(message) {}
};

// A write refused before it began because the history can only be read (the file, its folder or its
// file system read-only).
class ReadOnlyHistoryError : public DatabaseError {
public:
    ReadOnlyHistoryError() : DatabaseError("attempt to write a readonly database") {}
};

// A history the program may only read (the folder, or its file system, read-only) that was written
// with a write-ahead log which still holds rows (its "-wal" file beside it, without the "-shm" file
// SQLite needs to read that log and cannot create there): no row of it can be read in that folder.
class HistoryNeedsWritableFolderError : public DatabaseError {
public:
    HistoryNeedsWritableFolderError(const std::string& path, std::string folder)
        : DatabaseError("the scan history " + path +
                        " was written with a write-ahead log, which cannot be read in a read-only folder "
                        "(its -shm file is missing and cannot be created)"),
          folder_(std::move(folder)) {}

    // The folder the history lies in.
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
};

// A row that cannot be read as a ScanRecord (a date in another format, a value of the wrong type, a
// blob written by another tool): whatever of it could be read, so it can be shown and deleted.
struct UnreadableScan {
    std::int64_t id = 0;
    std::optional<std::string> patient_name; // each present when the column holds text (an integer)
    std::optional<std::string> patient_sex;
    std::optional<std::int64_t> patient_age;
    std::optional<std::string> scan_date; // the stored text, unparsed
    std::optional<std::string> right_eye_path;
    std::optional<std::string> left_eye_path;
    std::string reason; // why it cannot be read, e.g. "scan_date: not an ISO-8601 date and time: ..."

    bool operator==(const UnreadableScan&) const = default;
};

// A place in the history's order, newest scan_date first and, for equal dates, the higher id first: the
// stored date text and the id of the last row of a page, after which the next page starts.
struct HistoryPosition {
    std::string scan_date;
    std::int64_t id = 0;

    bool operator==(const HistoryPosition&) const = default;
};

// One page of the history list: its readable rows without their result texts, in order, and where the
// next page starts (nothing after the last page). A row that cannot be read takes its place in the
// page but is left out of it; historyOverview hands it over.
struct ScanSummaryPage {
    std::vector<ScanRecord> scans;
    std::optional<HistoryPosition> next;
};

// What the history shows above its list, counted by the database over the readable rows that match
// the search, and the matching rows that cannot be read.
struct HistoryOverview {
    std::int64_t totalScans = 0;
    // Rows dated strictly later than seven times 24 hours before the time given.
    std::int64_t thisWeek = 0;
    // Different patient_name texts, compared exactly.
    std::int64_t patients = 0;
    std::vector<UnreadableScan> unreadable;
};

// The picture paths a deleted row held.
struct DeletedScan {
    std::optional<std::string> right_eye_path;
    std::optional<std::string> left_eye_path;
};

// The scan history: one SQLite file with the table `scans`. The file is opened on the first operation
// and the handle is kept until close(); a failed opening is tried again by the next call.
//
// The file alone always holds every stored row: it is kept in SQLite's rollback-journal mode with
// full synchronisation, so once an insert or a delete returns its change is on the disk, in that
// file, and no journal is left beside it (a copy of the one file is a whole backup). A file an
// earlier version left in write-ahead-log mode is read whole, its log included, and converted on its
// first writable opening.
//
// Each operation first checks that the open file is still the one at the path: when it was deleted
// or replaced while the program ran, the file at the path is opened (or created) again, so no row
// goes into a file that no longer exists and nothing of the old file is applied to the new one. A
// file the program may only read (the file, its folder or its file system read-only) is opened for
// reading: it lists its rows, and a write fails with the engine's "attempt to write a readonly
// database". A file in write-ahead-log mode there is read as it stands when no log with rows lies
// beside it, and fails every operation with HistoryNeedsWritableFolderError when one does.
// Each operation may be called from any thread; they run one at a time.
class ScanDatabase {
public:
    static constexpr int kSchemaVersion = 1;
    static constexpr const char* kFileName = "kestrin_scans.db";

    // The process-wide store in the application-support folder.
    static ScanDatabase& instance();

    // A store whose file path comes from `databasePath` (tests use a temporary folder).
    explicit ScanDatabase(std::function<std::string()> databasePath);
    ~ScanDatabase();
    ScanDatabase(const ScanDatabase&) = delete;
    ScanDatabase& operator=(const ScanDatabase&) = delete;

    // Returns the new row's id.
    std::int64_t insertScan(const ScanRecord& record);
    // The same, with `beforeCommit` run inside the insert's transaction once the row is in: when it
    // throws, or the commit fails, no row is stored and the error is passed on.
    std::int64_t insertScan(const ScanRecord& record, const std::function<void()>& beforeCommit);
    // Every row, newest scan_date first. A row that cannot be read fails the whole list, unless
    // `unreadable` is given: then the readable rows are returned and the others are put there.
    std::vector<ScanRecord> getAllScans(std::vector<UnreadableScan>* unreadable = nullptr);
    // Rows whose name or complaints contain the query (SQLite LIKE: ASCII letters without regard to
    // case, "%" and "_" in the query act as wildcards), newest first.
    std::vector<ScanRecord> searchScans(std::string_view query,
                                        std::vector<UnreadableScan>* unreadable = nullptr);
    // The number of rows deleted, 0 or 1.
    int deleteScan(std::int64_t id);

    // Deletes the row the user was shown and confirmed: its id, its patient_name and its scan_date
    // must still be those of `shown` (the file may have been replaced meanwhile, and another person's
    // row may have the same id there). Returns what the deleted row held, or nothing when no such row
    // exists; then nothing is deleted.
    std::optional<DeletedScan> deleteShownScan(const ScanRecord& shown);
    // The same for an unreadable row: its id and the name and date texts that could be read.
    std::optional<DeletedScan> deleteShownScan(const UnreadableScan& shown);

    // getAllScans and searchScans without the result texts (right_eye_json, left_eye_json,
    // anisocoria_json and age_norm_json stay absent): what a list of scans shows, read in a fraction of
    // the time once the history holds thousands of rows.
    std::vector<ScanRecord> getAllScanSummaries(std::vector<UnreadableScan>* unreadable = nullptr);
    std::vector<ScanRecord> searchScanSummaries(std::string_view query,
                                                std::vector<UnreadableScan>* unreadable = nullptr);
    // The history list a page at a time: up to `limit` rows after `after` (from the newest when
    // nothing), without their result texts, whose name or complaints contain `query` (every row for
    // ""), matched as searchScans matches. Each page costs the same however many rows the history
    // holds.
    ScanSummaryPage scanSummaryPage(std::string_view query, const std::optional<HistoryPosition>& after,
                                    int limit);
    // The counts over the rows scanSummaryPage lists for `query`, and the rows it leaves out because
    // they cannot be read. `now` is the moment the week is counted back from.
    HistoryOverview historyOverview(std::string_view query, LocalDateTime now);

    // One whole row; nothing when no row has the id.
    std::optional<ScanRecord> getScan(std::int64_t id);

    // Whether the file can only be read (the system does not let the program write to it).
    bool isReadOnly();

    // Whether any row stores `picturePath` as its right or its left eye's picture.
    bool refersToPicture(const std::string& picturePath);

    // Closes the file; the next operation opens it again. The application ends with it.
    void close();

    // The path of the file, its folder created when missing.
    std::string path() const { return databasePath_(); }

    // "kestrin_scans.db" in the application-support folder, which is created when missing.
    static std::string defaultDatabasePath();

private:
    sqlite3* database();
    std::vector<ScanRecord> selectScans(const char* sql, const std::vector<std::string>& arguments,
                                        std::vector<UnreadableScan>* unreadable);
    using RowCheck =
        std::function<bool(const std::optional<std::string>& name, const std::optional<std::string>& date)>;
    std::optional<DeletedScan> deleteIf(std::int64_t id, const RowCheck& isShownRow);

    std::function<std::string()> databasePath_;
    sqlite3* handle_ = nullptr;
    // Whether the open file has the index the search reads instead of the rows (a file the program
    // may only read can lack it).
    bool hasSearchIndex_ = false;
    std::mutex mutex_;
};

} // namespace oravel
