#pragma once

#include "engine/local_date_time.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <stdexcept>
#include <string>

namespace oravel {

// Why a report could not be made or saved; what() is the text shown after "Failed: ".
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const std::string& message) : std::runtime_error(message) {}
};

// The reports folder, "OravelReports" in the user's Documents folder, created with any missing
// parents. Throws ReportError when the Documents folder is unknown or the folder cannot be made.
QString reportsDirectory();

// The person's name, cut to its first 100 characters, with every character outside a-z, A-Z and
// 0-9 replaced by "_", then "_", the time as yyyy-MM-dd_HH-mm-ss and the extension (".pdf", ".txt",
// ".json"). The name can therefore never leave the reports folder, name a hidden file or be too
// long for the file system.
QString reportFileName(const std::string& personName, LocalDateTime time, const QString& extension);

// A path short enough to leave room for the reason in a notice: a long one keeps its start and its
// end (the file's name) around "…".
std::string shortenedPath(const std::string& path);

// The message with its first occurrence of the path shortened as above.
std::string withShortenedPath(std::string message, const std::string& path);

// Writes the whole file or nothing: the bytes go to a temporary file beside the target, which then
// replaces it, so a failure (full disk, no permission) leaves any earlier file as it was and no
// partial report. Throws ReportError with the reason.
void writeReportFile(const QString& path, const QByteArray& content);

// Resolves the reports folder, names the file and writes it; returns the full path (folder, "/",
// name). An existing file of the same name is replaced.
QString saveReport(const QByteArray& content, const std::string& personName, LocalDateTime time,
                   const QString& extension);

// Removes from the reports folder the temporary files of report saves that never ended (a process
// killed while writing leaves its writer's temporary file, of the writer's own name pattern for a
// ".pdf", ".txt" or ".json" report) once they were last written more than `olderThan` ago. No other
// file is touched, a younger one may still be being written, and a missing folder is not created.
// Returns the number of files removed; failures only go to the console.
int removeStaleReportTemporaries(std::chrono::seconds olderThan = std::chrono::hours(1));

// Opens a saved report with its default program; the outcome is not examined.
void openReportFile(const QString& path);

// Shows the reports folder (created first if missing) in the platform's file manager; failures are
// written to the console only.
void openReportsFolder();

} // namespace oravel
