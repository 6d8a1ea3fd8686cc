#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace oravel {

// The SHA-256 digest of the bytes as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::span<const std::uint8_t> bytes);

} // namespace oravel
