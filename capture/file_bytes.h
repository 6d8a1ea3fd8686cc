#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace oravel {

// All bytes of a regular file of at most kMaxImageFileBytes. Throws std::runtime_error naming the
// file and the reason when it is a folder, a pipe or a device, is too large, or cannot be opened or
// read.
std::vector<std::uint8_t> readFileBytes(const std::string& path);

} // namespace oravel
