/*
 * Creates per-process folders named by a prefix and 32 random hexadecimal digits, each kept open
 * and flock-locked through a descriptor for the life of its RunFolder. It also removes the folders
 * whose lock nobody holds. Each check compares the device and inode of the open descriptor with an
 * lstat of the path, so only the very directory that was opened is acted on. Cleanup additionally
 * requires taking the lock. emptying and removal check stillThere first, so a folder that has
 * taken the name since is left alone.
 */
#include "platform/run_folder.h"

#include "platform/console_log.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace oravel {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kTagDigits = 32;

// Each 32-bit draw gives eight hexadecimal digits, lowest nibble first, so four draws fill the 32.
std::string randomTag() {
    static constexpr char digits[] = "0123456789abcdef";
    std::random_device source;
    std::string tag;
    tag.reserve(kTagDigits);
    while (tag.size() < kTagDigits) {
        std::uint32_t bits = source();
        for (int i = 0; i < 8 && tag.size() < kTagDigits; ++i, bits >>= 4)
            tag += digits[bits & 0xf];
    }
    return tag;
}

// Needs the exact length and only lowercase hexadecimal after the prefix, as randomTag writes
// them; uppercase digits do not match.
bool isRunFolderName(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix) || name.size() != prefix.size() + kTagDigits)
        return false;
    return name.substr(prefix.size()).find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Whether the open folder `descriptor` is the one at `path`, itself and not a link to it.
bool isSameFolder(int descriptor, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(descriptor, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           S_ISDIR(named.st_mode) && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

int openFolder(const std::string& path) {
    // O_NOFOLLOW and O_DIRECTORY make a link or a non-folder fail to open. O_CLOEXEC keeps the
    // descriptor, and with it the lock, out of started programs, which could otherwise keep the
    // lock held after this process ends.
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Takes the folder's lock when no process holds it.
bool lockIfFree(int descriptor) {
    // Retried only on interruption; LOCK_NB makes a lock held elsewhere fail at once.
    int result;
    do
        result = ::flock(descriptor, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

} // namespace

RunFolder::RunFolder(std::string parent, const std::string& prefix) : parent_(std::move(parent)) {
    // A cleaner of ended runs may find the new folder before it is locked and remove it; it is
    // then made again under another name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = (fs::path(parent_) / (prefix + randomTag())).string();
        // EEXIST means the random name is taken, so another one is drawn, for at most 100 attempts
        // in all.
        if (::mkdir(path.c_str(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            throw std::system_error(errno, std::generic_category(),
                                    "Could not create a folder in " + parent_);
        }
        const int descriptor = openFolder(path);
        if (descriptor < 0) {
            // ENOENT means the folder went between mkdir and open, so it is made again under
            // another name.
            if (errno == ENOENT)
                continue;
            throw std::system_error(errno, std::generic_category(), "Could not open the folder " + path);
        }
        // When another process holds the lock, or the path now names another folder, this folder
        // is abandoned, not removed, and another name is tried.
        if (!lockIfFree(descriptor) || !isSameFolder(descriptor, path)) {
            ::close(descriptor);
            continue;
        }
        // Exactly the owner's, whatever the umask took away.
        ::fchmod(descriptor, 0700);
        path_ = path;
        descriptor_ = descriptor;
        return;
    }
    throw std::system_error(std::make_error_code(std::errc::file_exists),
                            "Could not create a folder in " + parent_);
}

RunFolder::~RunFolder() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

bool RunFolder::stillThere() const {
    return descriptor_ >= 0 && isSameFolder(descriptor_, path_);
}

// Does nothing and returns empty when the folder is gone or replaced. Each failure adds "path:
// reason", joined by "; ".
std::string RunFolder::empty() {
    std::string failures;
    if (!stillThere())
        return failures;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(path_, error)) {
        std::error_code failed;
        fs::remove_all(entry.path(), failed);
        if (failed)
            failures += (failures.empty() ? "" : "; ") + entry.path().string() + ": " + failed.message();
    }
    // A folder that could not be listed at all is reported after any entry failures.
    if (error)
        failures += (failures.empty() ? "" : "; ") + path_ + ": " + error.message();
    return failures;
}

// The descriptor closes, dropping the lock, even when removal failed or the folder was already
// gone; stillThere is false from then on.
std::string RunFolder::remove() {
    std::string failure;
    if (stillThere()) {
        std::error_code error;
        fs::remove_all(path_, error);
        if (error)
            failure = path_ + ": " + error.message();
    }
    if (descriptor_ >= 0)
        ::close(descriptor_);
    descriptor_ = -1;
    return failure;
}

// Skips names that do not match, entries lstat cannot read, non-folders (links included, since
// lstat does not follow them), and folders of other users. This process's own folder is also
// skipped: its lock sits on another open descriptor, so lockIfFree fails here.
int removeFoldersOfEndedRuns(const std::string& parent, const std::string& prefix) {
    int removed = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(parent, error)) {
        const std::string path = entry.path().string();
        struct stat status {};
        if (!isRunFolderName(entry.path().filename().string(), prefix) ||
            ::lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
            continue;
        const int descriptor = openFolder(path);
        if (descriptor < 0)
            continue;
        // Held: its process still runs. Checked again once locked, so that a folder that took the
        // name meanwhile is never the one removed.
        if (lockIfFree(descriptor) && isSameFolder(descriptor, path)) {
            std::error_code failed;
            // A removal that fails is logged and not counted.
            fs::remove_all(path, failed);
            if (failed)
                consoleLog("Could not delete " + path + ": " + failed.message());
            else
                ++removed;
        }
        ::close(descriptor);
    }
    return removed;
}

} // namespace oravel
