#include "platform/known_folders.h"

#include <QFile>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

namespace oravel {

QString applicationSupportDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString documentsDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString temporaryDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
}

std::string createFolderWithParents(const QString& folder) {
    const std::filesystem::path path(QFile::encodeName(folder).toStdString());
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (!error && !std::filesystem::is_directory(path, error) && !error)
        error = std::make_error_code(std::errc::not_a_directory);
    return error ? error.message() : std::string();
}

} // namespace oravel
