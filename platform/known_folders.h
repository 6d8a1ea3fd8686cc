#pragma once

#include <QString>

#include <string>

namespace oravel {

// The current user's folders, as the platform names them. The paths are not created here; callers
// create what they write into. Tests redirect all three with QStandardPaths::setTestModeEnabled(true).

// Per-user application data (start-up log, scan database).
QString applicationSupportDirectory();

// The user's Documents folder (imported pictures, saved eye images, reports).
QString documentsDirectory();

// The temporary folder (camera pictures, replaced hub images).
QString temporaryDirectory();

// Creates the folder with any missing parents. Empty when the folder is there afterwards, else the
// platform's reason ("Permission denied", "Not a directory").
std::string createFolderWithParents(const QString& folder);

} // namespace oravel
