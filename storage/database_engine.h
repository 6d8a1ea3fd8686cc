#pragma once

#include <functional>
#include <optional>
#include <string>

namespace oravel {

// The operating system's name as the console lines give it: "windows", "linux" or "macos".
std::string operatingSystemName();

// Brings the SQLite library up and opens and closes an in-memory database with it, so that a missing
// or broken library shows at start-up rather than at the first scan. Throws std::runtime_error with
// SQLite's message on failure.
void initializeSqliteEngine();

// Sets the SQLite engine up (again) and reports on the console: "✅ SQLite FFI initialized for " and
// the system's name, or the two "⚠️" lines with the error. Never throws: without the engine the
// program runs on and the scan history fails when it is first used. Returns the error's text when
// the set-up failed, so the start-up log does not claim a working database; nothing when it worked.
// `initEngine` is the set-up to run (tests give one that fails).
std::optional<std::string>
initDatabaseFactory(const std::function<void()>& initEngine = initializeSqliteEngine);

// The set-up at the very start of the process: like initDatabaseFactory but silent on success.
void setUpDatabaseEngine(const std::function<void()>& initEngine = initializeSqliteEngine);

} // namespace oravel
