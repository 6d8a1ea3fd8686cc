#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace oravel {

// The largest image file read whole. A 100-megapixel photo is far smaller as JPEG or PNG and only
// an uncompressed 32-bit BMP of that size comes near; anything larger is refused before a byte is
// read, so a huge file that is no picture cannot exhaust memory.
inline constexpr std::uintmax_t kMaxImageFileBytes = std::uintmax_t{512} << 20;

// The largest JSON or text file read whole (result files, model-input lists).
inline constexpr std::uintmax_t kMaxTextFileBytes = std::uintmax_t{64} << 20;

// All bytes of a regular file of at most maxBytes. Throws std::system_error whose what() starts
// "Could not read " and the path, then says why: missing, a folder, a pipe or a device, not
// permitted, too large (with the file's size) or an I/O error. Memory exhaustion comes out as the
// same error (ENOMEM).
std::vector<std::uint8_t> readFileBytes(const std::string& path, std::uintmax_t maxBytes);

// The same for text: the file's bytes as they are. A pipe or a device is read too, up to maxBytes.
std::string readFileText(const std::string& path, std::uintmax_t maxBytes);

} // namespace oravel
