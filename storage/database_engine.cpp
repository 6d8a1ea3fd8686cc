/*
 * Runs the SQLite engine's set-up through a function supplied by the caller and turns any
 * exception it throws into console lines instead of letting it escape. Both public entry points
 * share runEngineSetUp and reportEngineFailure; initDatabaseFactory also logs success and returns
 * the error text, while setUpDatabaseEngine stays silent on success. initializeSqliteEngine is the
 * default set-up.
 */
#include "storage/database_engine.h"

#include "platform/console_log.h"

#include <sqlite3.h>

#include <exception>
#include <stdexcept>

namespace oravel {

namespace {

void reportEngineFailure(const std::string& error) {
    consoleLog("⚠️ SQLite FFI failed: " + error);
    consoleLog("⚠️ Scan history disabled on this platform");
}

// Runs the set-up; on failure returns false with the reason in `error`.
bool runEngineSetUp(const std::function<void()>& initEngine, std::string& error) {
    try {
        initEngine();
        return true;
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        // Anything thrown that is not a std::exception carries no message, so a fixed text stands
        // in for it.
        error = "unknown error";
    }
    return false;
}

} // namespace

std::string operatingSystemName() {
#if defined(_WIN32)
    return "windows";
#elif defined(__APPLE__)
    return "macos";
#else
    return "linux";
#endif
}

void initializeSqliteEngine() {
    if (const int rc = sqlite3_initialize(); rc != SQLITE_OK)
        throw std::runtime_error(sqlite3_errstr(rc));
    sqlite3* db = nullptr;
    // An in-memory database opens no file, so this checks only that the library itself works.
    const int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // When the open fails, db may still be null; the message then comes from the result code
        // alone, and sqlite3_close accepts a null handle.
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw std::runtime_error(message);
    }
    sqlite3_close(db);
}

std::optional<std::string> initDatabaseFactory(const std::function<void()>& initEngine) {
    std::string error;
    if (runEngineSetUp(initEngine, error)) {
        consoleLog("✅ SQLite FFI initialized for " + operatingSystemName());
        return std::nullopt;
    }
    reportEngineFailure(error);
    return error;
}

void setUpDatabaseEngine(const std::function<void()>& initEngine) {
    std::string error;
    if (!runEngineSetUp(initEngine, error))
        reportEngineFailure(error);
}

} // namespace oravel
