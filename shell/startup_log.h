#pragma once

#include <QString>

#include <chrono>

namespace oravel {

// The start-up log: "startup_log.txt" in the application-support folder, one line per message,
// "[" + local time + "] " + message, appended in UTF-8. It exists so that a start that fails on a
// user's machine can be traced afterwards; nothing in the program reads it.

// The local time in ISO-8601 extended form without a zone: milliseconds always, microseconds only
// when they are not zero ("2026-12-14T15:47:01.123", "2026-12-14T15:47:01.123456").
QString startupLogTimestamp(std::chrono::system_clock::time_point time);

QString startupLogPath();

// Appends one line for the message now. Never fails: a folder that is missing is created, and a line
// that cannot be written is dropped without telling anyone.
void writeStartupLog(const QString& message);

} // namespace oravel
