#include "storage/eye_image_store.h"

#include "engine/file_reading.h"
#include "platform/atomic_file.h"
#include "platform/console_log.h"
#include "storage/scan_database.h"

#include <QUuid>

#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

namespace oravel {

namespace {

namespace fs = std::filesystem;

// Absolute, without ".", ".." or symbolic links as far as the path exists.
fs::path normalised(const fs::path& path) {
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

PictureCopies::PictureCopies(PictureCopies&& other) noexcept
    : copies_(std::exchange(other.copies_, {})), stored_(other.stored_) {}

PictureCopies& PictureCopies::operator=(PictureCopies&& other) noexcept {
    if (this != &other) {
        discard();
        copies_ = std::exchange(other.copies_, {});
        stored_ = other.stored_;
    }
    return *this;
}

PictureCopies::~PictureCopies() {
    discard();
}

void PictureCopies::discard() noexcept {
    if (stored_)
        return;
    for (const auto& [picture, copy] : copies_) {
        std::error_code ignored;
        fs::remove(copy, ignored);
    }
    copies_.clear();
}

PictureCopies copyPicturesToKeep(ScanDatabase& database, const std::optional<std::string>& rightEyePath,
                                 const std::optional<std::string>& leftEyePath,
                                 const std::string& temporaryFolder) {
    // Said before any copy is made: with a read-only file no row can be stored.
    if (database.isReadOnly())
        throw ReadOnlyHistoryError();
    PictureCopies made;
    std::optional<std::string> folder;
    for (const std::optional<std::string>* path : {&rightEyePath, &leftEyePath}) {
        if (!*path || !liesIn(**path, temporaryFolder))
            continue;
        // Both eyes from one file: one copy serves both.
        if (!made.copies_.empty() && made.copies_.back().first == **path)
            continue;
        if (!folder)
            folder = eyeImagesFolderBeside(database.path());
        made.copies_.emplace_back(**path, copyIntoFolder(**path, *folder));
    }
    return made;
}

std::int64_t storeScanWithCopies(ScanDatabase& database, ScanRecord record, PictureCopies& copies) {
    for (std::optional<std::string>* path : {&record.right_eye_path, &record.left_eye_path})
        for (const auto& [picture, copy] : copies.copies_)
            if (*path == picture)
                *path = copy;
    try {
        const std::int64_t id = database.insertScan(record);
        copies.stored_ = true;
        return id;
    } catch (...) {
        copies.discard();
        throw;
    }
}

std::int64_t storeScanKeepingPictures(ScanDatabase& database, ScanRecord record,
                                      const std::string& temporaryFolder) {
    PictureCopies copies =
        copyPicturesToKeep(database, record.right_eye_path, record.left_eye_path, temporaryFolder);
    return storeScanWithCopies(database, std::move(record), copies);
}

namespace {

// Removes the program's copies the deleted row held that no other row stores.
int removeOwnPicturesOf(ScanDatabase& database, const std::optional<DeletedScan>& row) {
    if (!row)
        return 0;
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
    return 1;
}

} // namespace

int deleteScanWithOwnPictures(ScanDatabase& database, const ScanRecord& shown) {
    return removeOwnPicturesOf(database, database.deleteShownScan(shown));
}

int deleteScanWithOwnPictures(ScanDatabase& database, const UnreadableScan& shown) {
    return removeOwnPicturesOf(database, database.deleteShownScan(shown));
}

int removeOrphanPictureCopies(ScanDatabase& database, std::chrono::seconds olderThan) {
    // Nothing is removed from a history that cannot be changed or whose rows cannot all be read out.
    if (database.isReadOnly())
        return 0;
    const std::vector<std::string> stored = database.storedPicturePaths();
    std::set<fs::path> named;
    for (const std::string& path : stored)
        named.insert(normalised(path));
    const std::string folder = eyeImagesFolderBeside(database.path());
    const auto limit = fs::file_time_type::clock::now() - olderThan;
    int removed = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        std::error_code ignored;
        if (!entry.is_regular_file(ignored) || entry.is_symlink(ignored))
            continue;
        const std::string name = entry.path().filename().string();
        const bool temporary = isAtomicWriterTemporaryName(name);
        if (!temporary &&
            (!isOwnCopy(entry.path().string(), folder) || named.contains(normalised(entry.path()))))
            continue;
        // A store of another running instance may be between its copies and its row.
        if (entry.last_write_time(ignored) >= limit)
            continue;
        if (fs::remove(entry.path(), ignored))
            ++removed;
        else
            consoleLog("Could not delete " + entry.path().string() + ": " + ignored.message());
    }
    return removed;
}

} // namespace oravel
