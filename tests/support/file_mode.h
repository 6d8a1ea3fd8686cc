#pragma once

#include <string>

#include <sys/stat.h>

namespace oravel {

// The permission bits of a file or folder itself (not of what a link names), e.g. 0600; ~0u when it
// cannot be read.
inline unsigned fileMode(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? unsigned(status.st_mode & 07777) : ~0u;
}

} // namespace oravel
