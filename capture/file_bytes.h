#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace oravel {

// All bytes of a file. Throws std::runtime_error naming the file and the platform's reason when it
// cannot be opened or read.
std::vector<std::uint8_t> readFileBytes(const std::string& path);

} // namespace oravel
