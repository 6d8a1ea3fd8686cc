/*
 * Reads a whole file into memory, as bytes or as text, up to a byte limit, and reports each
 * failure as std::system_error whose message names the path. Both public functions share
 * readWhole. It checks the file's status, opens the file, reads the announced size in one call,
 * and then keeps reading fixed chunks until end of file. readFileBytes accepts only regular files;
 * readFileText also reads pipes and devices.
 */
#include "engine/file_reading.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

namespace oravel {

namespace {

// Builds the message "Could not read <path>", with the detail in parentheses when one is given.
// generic_category maps the errno value to its standard text.
[[noreturn]] void fail(const std::string& path, int error, const std::string& detail = {}) {
    throw std::system_error(error, std::generic_category(),
                            "Could not read " + path + (detail.empty() ? "" : " (" + detail + ")"));
}

// Converts bytes to mebibytes with one decimal. For example, 5242880 bytes gives "5.0 MB".
std::string megabytes(std::uintmax_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

template <typename Buffer>
Buffer readWhole(const std::string& path, std::uintmax_t maxBytes, bool regularOnly) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error)
        fail(path, error.value());
    if (std::filesystem::is_directory(status))
        fail(path, EISDIR);
    // Before opening: opening a named pipe waits until someone writes to it.
    if (regularOnly && !std::filesystem::is_regular_file(status))
        fail(path, EINVAL, "not a regular file but a pipe or a device");
    // errno is cleared first so that an fopen failure which sets no errno is reported as EIO.
    errno = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        fail(path, errno != 0 ? errno : EIO);
    // Regular files announce their size; devices and pipes are read up to the limit.
    std::uintmax_t expected = 0;
    if (std::filesystem::is_regular_file(status)) {
        expected = std::filesystem::file_size(path, error);
        if (error)
            fail(path, error.value());
        if (expected > maxBytes)
            fail(path, EFBIG,
                 "the file has " + megabytes(expected) + ", at most " + megabytes(maxBytes) + " are read");
    }
    Buffer bytes;
    try {
        bytes.resize(static_cast<std::size_t>(expected));
        std::size_t used = std::fread(bytes.data(), 1, bytes.size(), file.get());
        bytes.resize(used);
        // The file may have grown since its size was taken, or not have announced one.
        char chunk[1 << 16];
        // The loop runs at least once even after a complete first read, because that extra read is
        // what sets end of file. The limit is checked before a chunk is appended, so the buffer
        // never exceeds maxBytes.
        while (!std::ferror(file.get()) && !std::feof(file.get())) {
            const std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
            if (bytes.size() + n > maxBytes)
                fail(path, EFBIG, "more than " + megabytes(maxBytes));
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
    } catch (const std::bad_alloc&) {
        fail(path, ENOMEM);
    } catch (const std::length_error&) {
        fail(path, ENOMEM);
    }
    // A read error stops the loop without throwing, so it is checked and reported here.
    if (std::ferror(file.get()))
        fail(path, errno != 0 ? errno : EIO);
    return bytes;
}

} // namespace

std::vector<std::uint8_t> readFileBytes(const std::string& path, std::uintmax_t maxBytes) {
    return readWhole<std::vector<std::uint8_t>>(path, maxBytes, true);
}

std::string readFileText(const std::string& path, std::uintmax_t maxBytes) {
    return readWhole<std::string>(path, maxBytes, false);
}

} // namespace oravel
