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

// The scan history: one SQLite file with the table `scans`. The file is opened on the first operation
// and the handle is kept; a failed opening is tried again by the next call. Each operation first
// checks that the open file is still the one at the path: when it was deleted or replaced while
// the program ran, the file at the path is opened (or created) again, so no row goes into a file
// that no longer exists. A file the program may only read is opened for reading: it lists its rows,
// and a write fails with the engine's "attempt to write a readonly database".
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
    // Every row, newest scan_date first. A row that cannot be read fails the whole list.
    std::vector<ScanRecord> getAllScans();
    // Rows whose name or complaints contain the query (SQLite LIKE: ASCII letters without regard to
    // case, "%" and "_" in the query act as wildcards), newest first.
    std::vector<ScanRecord> searchScans(std::string_view query);
    // The number of rows deleted, 0 or 1.
    int deleteScan(std::int64_t id);

    // getAllScans and searchScans without the result texts (right_eye_json, left_eye_json,
    // anisocoria_json and age_norm_json stay absent): what a list of scans shows, read in a fraction of
    // the time once the history holds thousands of rows.
    std::vector<ScanRecord> getAllScanSummaries();
    std::vector<ScanRecord> searchScanSummaries(std::string_view query);
    // One whole row; nothing when no row has the id.
    std::optional<ScanRecord> getScan(std::int64_t id);

    // Whether the file can only be read (the system does not let the program write to it).
    bool isReadOnly();

    // Whether any row stores `picturePath` as its right or its left eye's picture.
    bool refersToPicture(const std::string& picturePath);

    // The path of the file, its folder created when missing.
    std::string path() const { return databasePath_(); }

    // "kestrin_scans.db" in the application-support folder, which is created when missing.
    static std::string defaultDatabasePath();

private:
    sqlite3* database();
    std::vector<ScanRecord> selectScans(const char* sql, const std::vector<std::string>& arguments);

    std::function<std::string()> databasePath_;
    sqlite3* handle_ = nullptr;
    std::mutex mutex_;
};

} // namespace oravel
