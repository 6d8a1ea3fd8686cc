#pragma once

#include "tests/support/immutable_flag.h"

#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace oravel {

// Makes a file or a folder read-only for this process: its mode, and for a process the mode does not stop
// (root) the file system's immutable flag. Undone when the guard goes, so the folder can be removed.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(std::string path) : path_(std::move(path)) {
        using std::filesystem::perms;
        folder_ = std::filesystem::is_directory(path_);
        const perms search =
            folder_ ? perms::owner_exec | perms::group_exec | perms::others_exec : perms::none;
        std::filesystem::permissions(path_,
                                     perms::owner_read | perms::group_read | perms::others_read | search);
        if (::access(path_.c_str(), W_OK) != 0) {
            readOnly_ = true;
            return;
        }
        immutable_ = setImmutable(true);
        readOnly_ = immutable_ && ::access(path_.c_str(), W_OK) != 0;
        if (immutable_ && !readOnly_ && !folder_) {
            // The flag took but writing is still allowed; check by opening for writing.
            const int fd = ::open(path_.c_str(), O_WRONLY);
            readOnly_ = fd < 0;
            if (fd >= 0)
                ::close(fd);
        }
    }
    ~ReadOnlyFile() {
        if (immutable_)
            setImmutable(false);
        std::filesystem::permissions(path_, folder_ ? std::filesystem::perms::owner_all
                                                    : std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::owner_write);
    }
    bool isReadOnly() const { return readOnly_; }

private:
    bool setImmutable(bool on) { return oravel::setImmutableFlag(path_, on); }

    std::string path_;
    bool folder_ = false;
    bool immutable_ = false;
    bool readOnly_ = false;
};

} // namespace oravel
