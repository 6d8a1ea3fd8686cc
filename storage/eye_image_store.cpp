#include "storage/eye_image_store.h"

#include "engine/file_reading.h"
#include "platform/atomic_file.h"
#include "storage/scan_database.h"

#include <QUuid>

#include <filesystem>
#include <optional>
#include <regex>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace oravel {

namespace {

namespace fs = std::filesystem;

// Absolute, without ".", ".." or symbolic links as far as the path exists.
fs::path normalised(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (error)
        return fs::path(path).lexically_normal();
    const fs::path canonical = fs::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : canonical;
}

std::string withoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool liesIn(const std::string& file, const std::string& folder) {
    if (folder.empty())
        return false;
    const std::string inside = withoutTrailingSeparator(normalised(folder).string()) + '/';
    return normalised(file).string().starts_with(inside);
}

// A copy the program made: directly in its EyeImages folder, with the tag of copyIntoFolder.
bool isOwnCopy(const std::string& file, const std::string& folder) {
    static const std::regex copyName(R"(.+_[0-9a-f]{32}(\.[^./]*)?)");
    const fs::path path = normalised(file);
    return path.parent_path() == fs::path(withoutTrailingSeparator(normalised(folder).string())) &&
           std::regex_match(path.filename().string(), copyName);
}

// Copies `picture` into `folder` under a new name; returns the copy's path.
std::string copyIntoFolder(const std::string& picture, const std::string& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        throw std::system_error(error, "Could not create the folder " + folder);

    // Read first: a picture that cannot be read leaves nothing behind in the folder.
    const std::vector<std::uint8_t> bytes = readFileBytes(picture, kMaxImageFileBytes);
    const fs::path name = fs::path(picture).filename();
    const std::string tag = QUuid::createUuid().toString(QUuid::Id128).toStdString();
    const std::string copy =
        (fs::path(folder) / (name.stem().string() + '_' + tag + name.extension().string())).string();
    AtomicFileWriter writer(copy);
    writer.write(bytes);
    writer.commit();
    return copy;
}

} // namespace

std::string eyeImagesFolderBeside(const std::string& databasePath) {
    return (fs::path(databasePath).parent_path() / "EyeImages").string();
}

std::int64_t storeScanKeepingPictures(ScanDatabase& database, ScanRecord record,
                                      const std::string& temporaryFolder) {
    // Said before any copy is made: with a read-only file no row can be stored.
    if (database.isReadOnly())
        throw DatabaseError("attempt to write a readonly database");
    std::vector<std::string> copies;
    try {
        std::optional<std::string> folder;
        std::optional<std::pair<std::string, std::string>> previous; // picture, its copy
        for (std::optional<std::string>* path : {&record.right_eye_path, &record.left_eye_path}) {
            if (!*path || !liesIn(**path, temporaryFolder))
                continue;
            // Both eyes from one file: one copy serves both.
            if (previous && previous->first == **path) {
                *path = previous->second;
                continue;
            }
            if (!folder)
                folder = eyeImagesFolderBeside(database.path());
            copies.push_back(copyIntoFolder(**path, *folder));
            previous.emplace(**path, copies.back());
            *path = copies.back();
        }
        return database.insertScan(record);
    } catch (...) {
        for (const std::string& copy : copies) {
            std::error_code ignored;
            fs::remove(copy, ignored);
        }
        throw;
    }
}

int deleteScanWithOwnPictures(ScanDatabase& database, std::int64_t id) {
    const std::optional<ScanRecord> row = database.getScan(id);
    const int deleted = database.deleteScan(id);
    if (!row || deleted == 0)
        return deleted;
    const std::string folder = eyeImagesFolderBeside(database.path());
    std::string failures;
    for (const std::optional<std::string>& path : {row->right_eye_path, row->left_eye_path}) {
        if (!path || !isOwnCopy(*path, folder) || database.refersToPicture(*path))
            continue;
        std::error_code error;
        if (!fs::remove(*path, error) && error)
            failures +=
                (failures.empty() ? "" : "; ") + ("Could not delete " + *path + ": " + error.message());
    }
    if (!failures.empty())
        throw std::runtime_error(failures);
    return deleted;
}

} // namespace oravel
