#include "storage/eye_image_store.h"

#include "engine/file_reading.h"
#include "platform/atomic_file.h"
#include "platform/run_folder.h"
#include "storage/scan_database.h"

#include <QUuid>

#include <filesystem>
#include <optional>
#include <regex>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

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

// The name of a copy of `picture`: its own name, "_", a new random tag and its extension, so that no
// two copies ever share one.
std::string copyName(const std::string& picture) {
    const fs::path name = fs::path(picture).filename();
    const std::string tag = QUuid::createUuid().toString(QUuid::Id128).toStdString();
    return name.stem().string() + '_' + tag + name.extension().string();
}

constexpr const char* kPendingPrefix = ".pending-";

// Writes the folder's entries to the disk: a copy moved to its name must not be lost in a power cut
// once the row that names it is committed.
void syncFolder(const std::string& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        throw std::system_error(errno, std::generic_category(), "Could not write " + folder);
    const int result = ::fsync(descriptor);
    const int error = errno;
    ::close(descriptor);
    if (result != 0 && error != EINVAL && error != EROFS)
        throw std::system_error(error, std::generic_category(), "Could not write " + folder);
}

} // namespace

std::string eyeImagesFolderBeside(const std::string& databasePath) {
    return (fs::path(databasePath).parent_path() / "EyeImages").string();
}

PictureCopies::PictureCopies() = default;

PictureCopies::PictureCopies(PictureCopies&& other) noexcept
    : copies_(std::exchange(other.copies_, {})), pending_(std::move(other.pending_)), stored_(other.stored_) {
}

PictureCopies& PictureCopies::operator=(PictureCopies&& other) noexcept {
    if (this != &other) {
        discard();
        copies_ = std::exchange(other.copies_, {});
        pending_ = std::move(other.pending_);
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
    for (const Copy& copy : copies_) {
        std::error_code ignored;
        fs::remove(copy.kept, ignored);
    }
    copies_.clear();
    if (pending_) {
        (void)pending_->remove();
        pending_.reset();
    }
}

PictureCopies copyPicturesToKeep(ScanDatabase& database, const std::optional<std::string>& rightEyePath,
                                 const std::optional<std::string>& leftEyePath,
                                 const std::string& temporaryFolder) {
    // Said before any copy is made: with a read-only file no row can be stored.
    if (database.isReadOnly())
        throw ReadOnlyHistoryError();
    PictureCopies made;
    std::string folder;
    for (const std::optional<std::string>* path : {&rightEyePath, &leftEyePath}) {
        if (!*path || !liesIn(**path, temporaryFolder))
            continue;
        // Both eyes from one file: one copy serves both.
        if (!made.copies_.empty() && made.copies_.back().picture == **path)
            continue;
        if (!made.pending_) {
            folder = eyeImagesFolderBeside(database.path());
            std::error_code error;
            fs::create_directories(folder, error);
            if (error)
                throw std::system_error(error, "Could not create the folder " + folder);
            made.pending_ = std::make_unique<RunFolder>(folder, kPendingPrefix);
        }
        // Read first: a picture that cannot be read leaves nothing behind.
        const std::vector<std::uint8_t> bytes = readFileBytes(**path, kMaxImageFileBytes);
        const std::string name = copyName(**path);
        PictureCopies::Copy copy{**path, (fs::path(made.pending_->path()) / name).string(),
                                 (fs::path(folder) / name).string()};
        writeFileAtomically(copy.pending, bytes, kPicturePermissions);
        made.copies_.push_back(std::move(copy));
    }
    return made;
}

std::int64_t storeScanWithCopies(ScanDatabase& database, ScanRecord record, PictureCopies& copies) {
    for (std::optional<std::string>* path : {&record.right_eye_path, &record.left_eye_path})
        for (const PictureCopies::Copy& copy : copies.copies_)
            if (*path == copy.picture)
                *path = copy.kept;
    // Each copy is moved to its name inside the row's transaction, before the commit: a row that
    // is stored always finds its copies, and a copy still in a pending folder never had a row.
    const auto takeTheirNames = [&copies] {
        for (const PictureCopies::Copy& copy : copies.copies_) {
            std::error_code error;
            fs::rename(copy.pending, copy.kept, error);
            if (error)
                throw std::system_error(error, "Could not write " + copy.kept);
        }
        if (!copies.copies_.empty())
            syncFolder(fs::path(copies.copies_.front().kept).parent_path().string());
    };
    try {
        const std::int64_t id = database.insertScan(record, takeTheirNames);
        copies.stored_ = true;
        if (copies.pending_) {
            (void)copies.pending_->remove();
            copies.pending_.reset();
        }
        return id;
    } catch (...) {
        // No row: the copies that took their names already go with the others.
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

int removeUnfinishedPictureStores(const std::string& databasePath) {
    return removeFoldersOfEndedRuns(eyeImagesFolderBeside(databasePath), kPendingPrefix);
}

} // namespace oravel
