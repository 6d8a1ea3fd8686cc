#include "storage/scan_database.h"

#include "platform/console_log.h"
#include "platform/known_folders.h"

#include <QByteArray>
#include <QDir>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <type_traits>

#include <unistd.h>

namespace oravel {

namespace {

constexpr const char* kCreateTable = "CREATE TABLE scans ("
                                     "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                     "patient_name TEXT NOT NULL, "
                                     "patient_sex TEXT NOT NULL, "
                                     "patient_age INTEGER NOT NULL, "
                                     "complaints TEXT, "
                                     "scan_date TEXT NOT NULL, "
                                     "right_eye_path TEXT, "
                                     "left_eye_path TEXT, "
                                     "right_eye_json TEXT, "
                                     "left_eye_json TEXT, "
                                     "anisocoria_json TEXT, "
                                     "age_norm_json TEXT, "
                                     "is_synced INTEGER DEFAULT 0)";

// How long a statement waits for another process (a second running Oravel) to release the file.
constexpr int kBusyTimeoutMs = 5000;

[[noreturn]] void fail(sqlite3* db) {
    throw DatabaseError(db ? sqlite3_errmsg(db) : "out of memory");
}

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

Statement prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        fail(db);
    return Statement(statement);
}

void execute(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw DatabaseError(text);
    }
}

// Runs `work` in one write transaction: committed when it returns, rolled back when it throws.
template <typename Work> auto inWriteTransaction(sqlite3* db, Work work) {
    execute(db, "BEGIN IMMEDIATE");
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
            work();
            execute(db, "COMMIT");
        } else {
            auto result = work();
            execute(db, "COMMIT");
            return result;
        }
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void bindValue(sqlite3* db, sqlite3_stmt* statement, int index, const RowValue& value) {
    const int rc = std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return sqlite3_bind_null(statement, index);
            else if constexpr (std::is_same_v<T, std::int64_t>)
                return sqlite3_bind_int64(statement, index, v);
            else if constexpr (std::is_same_v<T, double>)
                return sqlite3_bind_double(statement, index, v);
            else
                return sqlite3_bind_text(statement, index, v.data(), static_cast<int>(v.size()),
                                         SQLITE_TRANSIENT);
        },
        value);
    if (rc != SQLITE_OK)
        fail(db);
}

// Steps through a statement that yields no rows.
void run(sqlite3* db, sqlite3_stmt* statement) {
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        fail(db);
}

int userVersion(sqlite3* db) {
    const Statement statement = prepare(db, "PRAGMA user_version");
    if (sqlite3_step(statement.get()) != SQLITE_ROW)
        fail(db);
    return sqlite3_column_int(statement.get(), 0);
}

void onCreate(sqlite3* db, int /*version*/) {
    execute(db, kCreateTable);
    execute(db, "CREATE INDEX idx_patient_name ON scans(patient_name)");
    execute(db, "CREATE INDEX idx_scan_date ON scans(scan_date)");
}

void onUpgrade(sqlite3* /*db*/, int oldVersion, int newVersion) {
    consoleLog("Database upgrade from " + std::to_string(oldVersion) + " to " + std::to_string(newVersion));
}

// Brings the file to the schema version inside one transaction, as the creation step of an opening.
void migrate(sqlite3* db) {
    const int stored = userVersion(db);
    if (stored == ScanDatabase::kSchemaVersion)
        return;
    if (stored > ScanDatabase::kSchemaVersion) {
        // A newer program wrote this file; leave it untouched rather than guess at its layout.
        throw DatabaseError("database version " + std::to_string(stored) + " is newer than the supported " +
                            std::to_string(ScanDatabase::kSchemaVersion));
    }
    inWriteTransaction(db, [db] {
        // Another instance may have created the file while this one waited for the lock.
        const int current = userVersion(db);
        if (current == 0)
            onCreate(db, ScanDatabase::kSchemaVersion);
        else if (current < ScanDatabase::kSchemaVersion)
            onUpgrade(db, current, ScanDatabase::kSchemaVersion);
        if (current != ScanDatabase::kSchemaVersion)
            execute(db, ("PRAGMA user_version = " + std::to_string(ScanDatabase::kSchemaVersion)).c_str());
    });
}

RowMap readRow(sqlite3_stmt* statement) {
    RowMap row;
    const int columns = sqlite3_column_count(statement);
    for (int i = 0; i < columns; ++i) {
        const char* name = sqlite3_column_name(statement, i);
        switch (sqlite3_column_type(statement, i)) {
        case SQLITE_INTEGER:
            row.set(name, static_cast<std::int64_t>(sqlite3_column_int64(statement, i)));
            break;
        case SQLITE_FLOAT:
            row.set(name, sqlite3_column_double(statement, i));
            break;
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
            row.set(name, std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, i))));
            break;
        }
        case SQLITE_NULL:
            row.set(name, std::monostate{});
            break;
        default:
            throw RecordReadError(std::string(name) + ": expected text or a number, found a blob");
        }
    }
    return row;
}

std::optional<std::string> textColumn(sqlite3_stmt* statement, int i) {
    if (sqlite3_column_type(statement, i) != SQLITE_TEXT)
        return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, i)));
}

// What can be read of the statement's current row, which fromMap refused for `reason`.
UnreadableScan unreadableRow(sqlite3_stmt* statement, std::string reason) {
    UnreadableScan row;
    row.reason = std::move(reason);
    const int columns = sqlite3_column_count(statement);
    for (int i = 0; i < columns; ++i) {
        const std::string_view name = sqlite3_column_name(statement, i);
        if (name == "id")
            row.id = sqlite3_column_int64(statement, i);
        else if (name == "patient_name")
            row.patient_name = textColumn(statement, i);
        else if (name == "patient_sex")
            row.patient_sex = textColumn(statement, i);
        else if (name == "patient_age" && sqlite3_column_type(statement, i) == SQLITE_INTEGER)
            row.patient_age = sqlite3_column_int64(statement, i);
        else if (name == "scan_date")
            row.scan_date = textColumn(statement, i);
        else if (name == "right_eye_path")
            row.right_eye_path = textColumn(statement, i);
        else if (name == "left_eye_path")
            row.left_eye_path = textColumn(statement, i);
    }
    return row;
}

// A summary leaves the result texts out, but a result column of the wrong storage class (a blob from
// another tool) makes the row unreadable all the same: it could never be opened. The column says why
// for the first such result column, or is null.
#define ORAVEL_BAD_RESULT(column)                                                                            \
    "WHEN typeof(" column ") NOT IN ('text', 'null') "                                                       \
    "THEN '" column ": expected text, found ' || typeof(" column ") "
constexpr const char* kBadResultColumn =
    "CASE " ORAVEL_BAD_RESULT("right_eye_json") ORAVEL_BAD_RESULT("left_eye_json")
        ORAVEL_BAD_RESULT("anisocoria_json") ORAVEL_BAD_RESULT("age_norm_json") "END AS bad_result_column";
#undef ORAVEL_BAD_RESULT
constexpr std::string_view kBadResultColumnName = "bad_result_column";

// Whether a row may be one fromMap cannot read: a column of the wrong storage class, or a date that is
// not the text this program writes ("2026-03-05T14:07:00.000", microseconds optional) for a day
// that exists. Every unreadable row is among them; the few others (a date another writer gave in
// another ISO form) are read and listed. The partial index of these rows lets the history count and
// find the unreadable ones without reading every row. Only the engine's own deterministic functions,
// so that any program can write to the file.
#define ORAVEL_DAY "substr(scan_date, 9, 2)"
#define ORAVEL_MONTH "substr(scan_date, 6, 2)"
#define ORAVEL_YEAR "CAST(substr(scan_date, 1, 4) AS INTEGER)"
#define ORAVEL_D2 "[0-9][0-9]"
#define ORAVEL_DATE_TEXT                                                                                     \
    ORAVEL_D2 ORAVEL_D2 "-" ORAVEL_D2 "-" ORAVEL_D2 "T" ORAVEL_D2 ":" ORAVEL_D2 ":" ORAVEL_D2                \
                        ".[0-9]" ORAVEL_D2
#define ORAVEL_NOT_TEXT_OR_NULL(column) " OR typeof(" column ") NOT IN ('text', 'null')"
constexpr const char* kMaybeUnreadable =
    "(typeof(patient_name) <> 'text' OR typeof(patient_sex) <> 'text' OR typeof(patient_age) <> "
    "'integer'" ORAVEL_NOT_TEXT_OR_NULL("complaints") ORAVEL_NOT_TEXT_OR_NULL(
        "right_eye_path") ORAVEL_NOT_TEXT_OR_NULL("left_eye_path") ORAVEL_NOT_TEXT_OR_NULL("right_eye_json")
        ORAVEL_NOT_TEXT_OR_NULL("left_eye_json") ORAVEL_NOT_TEXT_OR_NULL("anisocoria_json")
            ORAVEL_NOT_TEXT_OR_NULL(
                "age_norm_json") " OR typeof(is_synced) = 'blob' OR typeof(scan_date) <> 'text'"
                                 " OR NOT ((scan_date GLOB '" ORAVEL_DATE_TEXT
                                 "' OR scan_date GLOB '" ORAVEL_DATE_TEXT ORAVEL_D2 "[0-9]')"
                                 " AND " ORAVEL_MONTH
                                 " BETWEEN '01' AND '12' AND substr(scan_date, 12, 2) <= '23'"
                                 " AND substr(scan_date, 15, 2) <= '59' AND substr(scan_date, 18, 2) <= '59'"
                                 " AND (" ORAVEL_DAY " BETWEEN '01' AND '28'"
                                 " OR (" ORAVEL_DAY " IN ('29', '30') AND " ORAVEL_MONTH " <> '02')"
                                 " OR (" ORAVEL_DAY " = '31' AND " ORAVEL_MONTH
                                 " IN ('01', '03', '05', '07', '08', '10', '12'))"
                                 " OR (" ORAVEL_DAY " = '29' AND " ORAVEL_YEAR " % 4 = 0"
                                 " AND (" ORAVEL_YEAR " % 100 <> 0 OR " ORAVEL_YEAR " % 400 = 0)))))";
#undef ORAVEL_NOT_TEXT_OR_NULL
#undef ORAVEL_DATE_TEXT
#undef ORAVEL_D2
#undef ORAVEL_YEAR
#undef ORAVEL_MONTH
#undef ORAVEL_DAY

// The indexes the history list reads besides the two of the schema: the search and the counts read
// the date, name and complaints of every row from the first (a few megabytes for a hundred thousand
// rows) instead of the rows with their result texts (hundreds); the second holds the rows that may
// be unreadable.
void createListIndexes(sqlite3* db) {
    execute(db,
            "CREATE INDEX IF NOT EXISTS idx_scan_search ON scans(scan_date, id, patient_name, complaints)");
    execute(db,
            (std::string("CREATE INDEX IF NOT EXISTS idx_scan_maybe_unreadable ON scans(scan_date) WHERE ") +
             kMaybeUnreadable)
                .c_str());
}

bool hasIndex(sqlite3* db, const char* name) {
    const Statement statement = prepare(db, "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?");
    bindValue(db, statement.get(), 1, RowValue(std::string(name)));
    const int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        fail(db);
    return rc == SQLITE_ROW;
}

// The search's LIKE pattern: `query` anywhere, a "%" or "_" in it a wildcard, as searchScans has it.
std::string containsPattern(std::string_view query) {
    return "%" + std::string(query) + "%";
}
constexpr const char* kMatchesPattern = "(patient_name LIKE ?1 OR complaints LIKE ?1)";

// A read that sees one state of the file from its first statement to its last.
class ReadTransaction {
public:
    explicit ReadTransaction(sqlite3* db) : db_(db) { execute(db_, "BEGIN"); }
    ~ReadTransaction() { sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    sqlite3* db_;
};

// The folder a file at `path` lies in ("." for a bare name).
std::string folderOf(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// Whether the process may create and change files at `path`: the file (when it exists), its folder
// and its file system all writable. A journal goes beside the file, so a read-only folder makes a
// writable file read-only too.
bool mayWrite(const std::string& path) {
    std::error_code error;
    const bool exists = std::filesystem::exists(path, error);
    if (exists && ::access(path.c_str(), W_OK) != 0)
        return false;
    // A folder that is missing is created by the opening; a failure then is the opening's to report.
    return !exists || ::access(folderOf(path).c_str(), W_OK) == 0;
}

// The file format's write and read versions from an SQLite file's header (1: rollback journal, 2:
// write-ahead log); nothing when the file is no SQLite file.
std::optional<std::array<char, 2>> fileFormatVersions(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    char header[20] = {};
    if (!file.read(header, sizeof header) ||
        std::string_view(header, 16) != std::string_view("SQLite format 3\0", 16))
        return std::nullopt;
    return std::array<char, 2>{header[18], header[19]};
}

// A write-ahead log beside a file in rollback-journal mode cannot be that file's: the file leaves
// its log mode only after writing the log back and removing it. It is another file's (the one this
// file replaced), and the engine would apply it over this one, so it is put aside, renamed, before
// the file is opened; nothing is deleted.
void setAsideForeignLog(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::exists(path + "-wal", error))
        return;
    constexpr char kRollbackMode = 1;
    const std::optional<std::array<char, 2>> versions = fileFormatVersions(path);
    if (!versions || (*versions)[0] != kRollbackMode || (*versions)[1] != kRollbackMode)
        return;
    const std::string aside = path + "-wal.not-of-this-file-" + std::to_string(::time(nullptr));
    fs::rename(path + "-wal", aside, error);
    if (error) {
        consoleLog("⚠️ Could not put aside " + path + "-wal: " + error.message());
        throw DatabaseError("a write-ahead log of another file lies beside " + path);
    }
    fs::remove(path + "-shm", error);
    consoleLog("⚠️ Put aside a write-ahead log of a file that is no longer at the path: " + aside);
}

// Whether the file's header says it is kept in write-ahead-log mode.
bool isInLogMode(const std::string& path) {
    constexpr char kLogMode = 2;
    const std::optional<std::array<char, 2>> versions = fileFormatVersions(path);
    return versions && ((*versions)[0] == kLogMode || (*versions)[1] == kLogMode);
}

// How a file the program may only read is opened, when its folder cannot be written either. In
// write-ahead-log mode the engine reads the file only through the log's shared-memory file
// ("-shm"), which it must find or create beside it: without a log that holds rows, the file alone is
// the whole history and is read as it stands (immutable); with such a log and no "-shm" file, the
// rows in the log cannot be read in this folder at all, and listing the rest would leave them out.
std::string readOnlyOpeningOf(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const std::string folder = folderOf(path);
    if (::access(folder.c_str(), W_OK) == 0 || !isInLogMode(path))
        return path;
    const auto size = fs::file_size(path + "-wal", error);
    const bool logHoldsRows = !error && size > 0;
    if (!logHoldsRows) {
        // As a URI, every byte but the unreserved ones and the separators written as %XX.
        const QByteArray encoded = QByteArray::fromStdString(path).toPercentEncoding("/");
        return "file:" + encoded.toStdString() + "?immutable=1";
    }
    if (!fs::exists(path + "-shm", error))
        throw HistoryNeedsWritableFolderError(path, folder);
    return path;
}

} // namespace

ScanDatabase& ScanDatabase::instance() {
    static ScanDatabase* store = new ScanDatabase(&ScanDatabase::defaultDatabasePath); // never released
    return *store;
}

ScanDatabase::ScanDatabase(std::function<std::string()> databasePath)
    : databasePath_(std::move(databasePath)) {}

ScanDatabase::~ScanDatabase() {
    if (handle_)
        sqlite3_close_v2(handle_);
}

std::string ScanDatabase::defaultDatabasePath() {
    const QString folder = applicationSupportDirectory();
    if (folder.isEmpty())
        throw DatabaseError("The application-support folder is not available");
    if (!QDir().mkpath(folder))
        throw DatabaseError("Could not create folder " + folder.toStdString());
    return QDir::toNativeSeparators(folder + QDir::separator() + QString::fromLatin1(kFileName))
        .toStdString();
}

// Whether the open file is no longer the one at its path (deleted, or replaced by another file):
// rows written through the old handle would vanish with it.
static bool hasMoved(sqlite3* db) {
    int moved = 0;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK)
        return false;
    return moved != 0;
}

sqlite3* ScanDatabase::database() {
    if (handle_ && !hasMoved(handle_))
        return handle_;
    if (handle_) {
        // The file went away under the open handle (its folder deleted, a backup put in its place):
        // the rows belong in the file at the path, so that one is opened, or created, instead.
        consoleLog("⚠️ The scan database is no longer at its path; opening it again");
        sqlite3_close_v2(handle_);
        handle_ = nullptr;
    }
    const std::string path = databasePath_();
    consoleLog("Opening/creating database at: " + path);
    sqlite3* db = nullptr;
    // Opened for writing, a file in a read-only folder or file system could not even be listed: the
    // engine would try to create its journal or shared-memory file beside it.
    const bool writable = mayWrite(path);
    const int mode =
        writable ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
    if (writable)
        setAsideForeignLog(path);
    const std::string opened = writable ? path : readOnlyOpeningOf(path);
    const int rc = sqlite3_open_v2(opened.c_str(), &db, mode | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw DatabaseError(message);
    }
    try {
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        // Listing the history reads every row's result texts (several kilobytes each); memory-mapped
        // reads and a larger page cache keep that from turning into one system call per page.
        execute(db, "PRAGMA mmap_size = 268435456");
        execute(db, "PRAGMA cache_size = -32768");
        // A file the system lets the program only read (a backup, a read-only copy) is opened for
        // reading: the settings below would write to it. A write then fails with the engine's
        // "attempt to write a readonly database".
        if (sqlite3_db_readonly(db, "main") != 1) {
            // The rollback journal exists only while a write runs, so the file alone is the whole
            // history between operations; a write-ahead log would hold the recent rows beside it,
            // where a backup of the one file misses them and a file put in its place takes them over.
            // Leaving that mode (as an earlier version left the file) first writes the log into the
            // file and removes it. Full synchronisation: a row the results screen reports as stored
            // survives a power cut. One examination writes one row, so neither costs anything felt.
            // Rows carry kilobytes of result JSON; pages this large keep a whole row on one page
            // instead of an overflow chain. Only a new, empty file takes the setting.
            execute(db, "PRAGMA page_size = 16384");
            try {
                execute(db, "PRAGMA journal_mode = DELETE");
            } catch (const DatabaseError& e) {
                // Another process still has the file open in its log mode; the rows are all read
                // through the log, and the next opening converts the file.
                consoleLog(std::string("⚠️ The scan database stays in its write-ahead log for now: ") +
                           e.what());
            }
            execute(db, "PRAGMA synchronous = FULL");
        }
        migrate(db);
        if (sqlite3_db_readonly(db, "main") != 1) {
            try {
                createListIndexes(db);
            } catch (const DatabaseError& e) {
                // Another process holds the file; the list is read without them until the next opening.
                consoleLog(std::string("⚠️ The history's list indexes could not be made now: ") +
                           e.what());
            }
        }
        hasSearchIndex_ = hasIndex(db, "idx_scan_search");
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
    handle_ = db;
    return handle_;
}

std::int64_t ScanDatabase::insertScan(const ScanRecord& record) {
    return insertScan(record, {});
}

std::int64_t ScanDatabase::insertScan(const ScanRecord& record, const std::function<void()>& beforeCommit) {
    const std::lock_guard lock(mutex_);
    sqlite3* db = database();
    const RowMap row = toMap(record);
    std::string columns, placeholders;
    for (const auto& [name, value] : row.entries()) {
        columns += (columns.empty() ? "" : ", ") + name;
        placeholders += placeholders.empty() ? "?" : ", ?";
    }
    const std::string sql = "INSERT INTO scans (" + columns + ") VALUES (" + placeholders + ")";
    const auto insert = [&] {
        const Statement statement = prepare(db, sql.c_str());
        int index = 1;
        for (const auto& entry : row.entries())
            bindValue(db, statement.get(), index++, entry.second);
        run(db, statement.get());
        return sqlite3_last_insert_rowid(db);
    };
    if (!beforeCommit)
        return insert();
    return inWriteTransaction(db, [&] {
        const std::int64_t id = insert();
        beforeCommit();
        return id;
    });
}

std::vector<ScanRecord> ScanDatabase::selectScans(const char* sql, const std::vector<std::string>& arguments,
                                                  std::vector<UnreadableScan>* unreadable) {
    const std::lock_guard lock(mutex_);
    sqlite3* db = database();
    const Statement statement = prepare(db, sql);
    int index = 1;
    for (const std::string& argument : arguments)
        bindValue(db, statement.get(), index++, RowValue(argument));
    // Collected in chunks first: growing one vector of records would move every record each time it
    // doubles, which dominated listing a large history.
    std::deque<ScanRecord> rows;
    const int columns = sqlite3_column_count(statement.get());
    const bool checksResults =
        columns > 0 && sqlite3_column_name(statement.get(), columns - 1) == kBadResultColumnName;
    int rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        try {
            if (checksResults && sqlite3_column_type(statement.get(), columns - 1) == SQLITE_TEXT)
                throw RecordReadError(*textColumn(statement.get(), columns - 1));
            rows.push_back(fromMap(readRow(statement.get())));
        } catch (const RecordReadError& e) {
            if (!unreadable)
                throw;
            unreadable->push_back(unreadableRow(statement.get(), e.what()));
        }
    }
    if (rc != SQLITE_DONE)
        fail(db);
    return {std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end())};
}

std::vector<ScanRecord> ScanDatabase::getAllScans(std::vector<UnreadableScan>* unreadable) {
    return selectScans("SELECT * FROM scans ORDER BY scan_date DESC", {}, unreadable);
}

std::vector<ScanRecord> ScanDatabase::searchScans(std::string_view query,
                                                  std::vector<UnreadableScan>* unreadable) {
    const std::string pattern = "%" + std::string(query) + "%";
    return selectScans(
        "SELECT * FROM scans WHERE patient_name LIKE ? OR complaints LIKE ? ORDER BY scan_date DESC",
        {pattern, pattern}, unreadable);
}

namespace {
const std::string kSummaryColumns = std::string("id, patient_name, patient_sex, patient_age, complaints, "
                                                "scan_date, right_eye_path, left_eye_path, is_synced, ") +
                                    kBadResultColumn;
}

std::vector<ScanRecord> ScanDatabase::getAllScanSummaries(std::vector<UnreadableScan>* unreadable) {
    const std::string sql = "SELECT " + kSummaryColumns + " FROM scans ORDER BY scan_date DESC";
    return selectScans(sql.c_str(), {}, unreadable);
}

std::vector<ScanRecord> ScanDatabase::searchScanSummaries(std::string_view query,
                                                          std::vector<UnreadableScan>* unreadable) {
    const std::string pattern = "%" + std::string(query) + "%";
    const std::string sql =
        "SELECT " + kSummaryColumns +
        " FROM scans WHERE patient_name LIKE ? OR complaints LIKE ? ORDER BY scan_date DESC";
    return selectScans(sql.c_str(), {pattern, pattern}, unreadable);
}

ScanSummaryPage ScanDatabase::scanSummaryPage(std::string_view query,
                                              const std::optional<HistoryPosition>& after, int limit) {
    const std::lock_guard lock(mutex_);
    sqlite3* db = database();
    // Rows without a date text are never readable; leaving them out keeps the order one of texts, in
    // which a page can start after a row. The search reads its index, not the rows.
    std::string sql = "SELECT " + kSummaryColumns + " FROM scans";
    if (!query.empty() && hasSearchIndex_)
        sql += " INDEXED BY idx_scan_search";
    sql += " WHERE typeof(scan_date) = 'text'";
    if (!query.empty())
        sql += std::string(" AND ") + kMatchesPattern;
    if (after)
        sql += " AND (scan_date < ?2 OR (scan_date = ?2 AND id < ?3))";
    sql += " ORDER BY scan_date DESC, id DESC LIMIT ?4";
    const Statement statement = prepare(db, sql.c_str());
    if (!query.empty())
        bindValue(db, statement.get(), 1, RowValue(containsPattern(query)));
    if (after) {
        bindValue(db, statement.get(), 2, RowValue(after->scan_date));
        bindValue(db, statement.get(), 3, RowValue(after->id));
    }
    bindValue(db, statement.get(), 4, RowValue(std::int64_t(std::max(limit, 1))));

    ScanSummaryPage page;
    page.scans.reserve(std::size_t(std::max(limit, 1)));
    const int columns = sqlite3_column_count(statement.get());
    int rows = 0;
    HistoryPosition last;
    int rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        ++rows;
        last = {*textColumn(statement.get(), 5), sqlite3_column_int64(statement.get(), 0)};
        if (sqlite3_column_type(statement.get(), columns - 1) == SQLITE_TEXT)
            continue; // a result column of the wrong storage class
        try {
            page.scans.push_back(fromMap(readRow(statement.get())));
        } catch (const RecordReadError&) {
            // Counted and handed over by historyOverview.
        }
    }
    if (rc != SQLITE_DONE)
        fail(db);
    if (rows == std::max(limit, 1))
        page.next = last;
    return page;
}

HistoryOverview ScanDatabase::historyOverview(std::string_view query, LocalDateTime now) {
    const std::lock_guard lock(mutex_);
    sqlite3* db = database();
    const ReadTransaction transaction(db);
    const std::string pattern = containsPattern(query);
    const std::string weekAgo = toIsoLocalText(now - std::chrono::hours(7 * 24));
    HistoryOverview overview;

    // The rows that may not be readable, found through their partial index, are read here one by
    // one; the others the database counts.
    std::string sql = "SELECT " + kSummaryColumns + " FROM scans WHERE " + kMaybeUnreadable;
    if (!query.empty())
        sql += std::string(" AND ") + kMatchesPattern;
    const Statement suspects = prepare(db, sql.c_str());
    if (!query.empty())
        bindValue(db, suspects.get(), 1, RowValue(pattern));
    std::string unreadableIds = "[";
    // Readable rows in another date form: the database compares their date texts, not their times.
    std::int64_t weekByTime = 0, weekByText = 0;
    const int columns = sqlite3_column_count(suspects.get());
    int rc;
    while ((rc = sqlite3_step(suspects.get())) == SQLITE_ROW) {
        try {
            if (sqlite3_column_type(suspects.get(), columns - 1) == SQLITE_TEXT)
                throw RecordReadError(*textColumn(suspects.get(), columns - 1));
            const ScanRecord scan = fromMap(readRow(suspects.get()));
            weekByTime += scan.scan_date > now - std::chrono::hours(7 * 24) ? 1 : 0;
            weekByText += *textColumn(suspects.get(), 5) > weekAgo ? 1 : 0;
        } catch (const RecordReadError& e) {
            overview.unreadable.push_back(unreadableRow(suspects.get(), e.what()));
            unreadableIds +=
                (unreadableIds.size() > 1 ? "," : "") + std::to_string(overview.unreadable.back().id);
        }
    }
    if (rc != SQLITE_DONE)
        fail(db);
    unreadableIds += "]";

    const std::string notUnreadable =
        overview.unreadable.empty() ? "" : " AND id NOT IN (SELECT value FROM json_each(?3))";
    // One count of one statement, the pattern and the unreadable ids bound as far as it names them.
    const auto count = [&](const std::string& statementText) {
        const Statement statement = prepare(db, statementText.c_str());
        const RowValue arguments[] = {RowValue(pattern), RowValue(weekAgo), RowValue(unreadableIds)};
        for (int i = 1; i <= 3; ++i)
            if (sqlite3_bind_parameter_index(statement.get(), ("?" + std::to_string(i)).c_str()) == i)
                bindValue(db, statement.get(), i, arguments[i - 1]);
        if (sqlite3_step(statement.get()) != SQLITE_ROW)
            fail(db);
        return std::vector<std::int64_t>{sqlite3_column_int64(statement.get(), 0),
                                         sqlite3_column_int64(statement.get(), 1),
                                         sqlite3_column_int64(statement.get(), 2)};
    };
    std::int64_t weekByDatabase = 0;
    if (query.empty()) {
        // Each count from the index that answers it alone: the number of entries of the smallest,
        // the last week's dates, the names in order.
        overview.totalScans =
            count("SELECT COUNT(*) FROM scans")[0] - std::int64_t(overview.unreadable.size());
        weekByDatabase = count("SELECT COUNT(*) FROM scans WHERE scan_date > ?2" + notUnreadable)[0];
        overview.patients =
            count("SELECT COUNT(DISTINCT patient_name) FROM scans WHERE 1" + notUnreadable)[0];
    } else {
        // The matches are found in the search index, in one pass for all three.
        const std::vector<std::int64_t> counts = count(
            std::string(
                "SELECT COUNT(*), SUM(scan_date > ?2), COUNT(DISTINCT patient_name) FROM scans WHERE ") +
            kMatchesPattern + notUnreadable);
        overview.totalScans = counts[0];
        weekByDatabase = counts[1];
        overview.patients = counts[2];
    }
    overview.thisWeek = weekByDatabase - weekByText + weekByTime;
    return overview;
}

std::optional<ScanRecord> ScanDatabase::getScan(std::int64_t id) {
    // An integer, so it can stand in the statement itself.
    const std::string sql = "SELECT * FROM scans WHERE id = " + std::to_string(id);
    std::vector<ScanRecord> rows = selectScans(sql.c_str(), {}, nullptr);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

bool ScanDatabase::isReadOnly() {
    const std::lock_guard lock(mutex_);
    return sqlite3_db_readonly(database(), "main") == 1;
}

bool ScanDatabase::refersToPicture(const std::string& picturePath) {
    const std::lock_guard lock(mutex_);
    sqlite3* db = database();
    const Statement statement =
        prepare(db, "SELECT 1 FROM scans WHERE right_eye_path = ? OR left_eye_path = ? LIMIT 1");
    bindValue(db, statement.get(), 1, RowValue(picturePath));
    bindValue(db, statement.get(), 2, RowValue(picturePath));
    const int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        fail(db);
    return rc == SQLITE_ROW;
}

void ScanDatabase::close() {
    const std::lock_guard lock(mutex_);
    if (handle_)
        sqlite3_close_v2(handle_);
    handle_ = nullptr;
}

std::optional<DeletedScan> ScanDatabase::deleteIf(std::int64_t id, const RowCheck& isShownRow) {
    const std::lock_guard lock(mutex_);
    sqlite3* db = database();
    // One transaction: no other process can change the row between the check and the deletion.
    return inWriteTransaction(db, [&] {
        const Statement select = prepare(
            db, "SELECT patient_name, scan_date, right_eye_path, left_eye_path FROM scans WHERE id = ?");
        bindValue(db, select.get(), 1, RowValue(id));
        const int rc = sqlite3_step(select.get());
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            fail(db);
        std::optional<DeletedScan> deleted;
        if (rc == SQLITE_ROW && isShownRow(textColumn(select.get(), 0), textColumn(select.get(), 1))) {
            deleted = DeletedScan{textColumn(select.get(), 2), textColumn(select.get(), 3)};
            const Statement remove = prepare(db, "DELETE FROM scans WHERE id = ?");
            bindValue(db, remove.get(), 1, RowValue(id));
            run(db, remove.get());
        }
        return deleted;
    });
}

std::optional<DeletedScan> ScanDatabase::deleteShownScan(const ScanRecord& shown) {
    if (!shown.id)
        return std::nullopt;
    return deleteIf(
        *shown.id, [&](const std::optional<std::string>& name, const std::optional<std::string>& date) {
            // The date as a moment: another writer's text form of the same time is the same row.
            return name == shown.patient_name && date && parseIsoLocalText(*date) == shown.scan_date;
        });
}

std::optional<DeletedScan> ScanDatabase::deleteShownScan(const UnreadableScan& shown) {
    return deleteIf(shown.id,
                    [&](const std::optional<std::string>& name, const std::optional<std::string>& date) {
                        return name == shown.patient_name && date == shown.scan_date;
                    });
}

int ScanDatabase::deleteScan(std::int64_t id) {
    const std::lock_guard lock(mutex_);
    sqlite3* db = database();
    const Statement statement = prepare(db, "DELETE FROM scans WHERE id = ?");
    bindValue(db, statement.get(), 1, RowValue(id));
    run(db, statement.get());
    return sqlite3_changes(db);
}

} // namespace oravel
