#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace oravel {

// The current user's folders, as the platform names them. The paths are not created here; callers
// create what they write into. Tests redirect all three with QStandardPaths::setTestModeEnabled(true).

// Per-user application data (start-up log, scan database).
QString applicationSupportDirectory();

// The user's Documents folder (imported pictures, saved eye images, reports).
QString documentsDirectory();

// The temporary folder (camera pictures, replaced hub images), as TMPDIR names it even when it is
// missing.
QString temporaryDirectory();

// The home folder the user database gives the current account (getpwuid), when it names an
// existing folder.
std::optional<std::string> accountHomeFolder();

// What settleHomeFolder found: a line for the start-up log when it had to set HOME, or why the
// program must not start.
struct HomeFolderCheck {
    std::optional<std::string> notice;
    std::optional<std::string> refusal;
};

// Every folder of the user's that the platform names (the scan database, the reports, the
// preferences) lies under HOME; unset, empty, relative or "/", it would put them under the root of
// the file system. Such a HOME is replaced by the account's home folder; without one the program
// must refuse to start. Call before the application object exists.
HomeFolderCheck
settleHomeFolder(const std::function<std::optional<std::string>()>& accountHome = accountHomeFolder);

// Creates the folder with any missing parents. Empty when the folder is there afterwards, else the
// platform's reason ("Permission denied", "Not a directory").
std::string createFolderWithParents(const QString& folder);

} // namespace oravel
