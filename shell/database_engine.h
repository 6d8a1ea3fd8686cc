#pragma once

#include <functional>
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
// program runs on and the scan history fails when it is first used. `initEngine` is the set-up to
// run (tests give one that fails).
void initDatabaseFactory(const std::function<void()>& initEngine = initializeSqliteEngine);

// The set-up at the very start of the process: like initDatabaseFactory but silent on success.
void setUpDatabaseEngine(const std::function<void()>& initEngine = initializeSqliteEngine);

} // namespace oravel
