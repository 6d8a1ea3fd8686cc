#include "model/model_file.h"

#include <fstream>
#include <stdexcept>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace oravel {

MappedModelFile::MappedModelFile(const std::filesystem::path& path) {
    const auto failed = [&path] { return std::runtime_error("Unable to load model file: " + path.string()); };
#ifndef _WIN32
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw failed();
    struct stat status {};
    void* mapping = MAP_FAILED;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        size_ = static_cast<std::size_t>(status.st_size);
        // Populated at once: every byte is read (the digest, then the runtime), and one call that
        // fills the page table costs far less than a fault per page. Read-only, so that filling it
        // copies nothing (a writable private mapping is populated with copies of the pages).
        mapping = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    }
    // The mapping keeps the file's pages; the descriptor is no longer needed.
    ::close(fd);
    if (mapping == MAP_FAILED)
        throw failed();
    data_ = static_cast<const std::uint8_t*>(mapping);
    mapped_ = true;
#else
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        throw failed();
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    std::ifstream in(path, std::ios::binary);
    if (error || !in || size == 0)
        throw failed();
    read_.resize(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(read_.data()), static_cast<std::streamsize>(size)))
        throw failed();
    data_ = read_.data();
    size_ = read_.size();
#endif
}

MappedModelFile::~MappedModelFile() {
#ifndef _WIN32
    if (mapped_)
        ::munmap(const_cast<std::uint8_t*>(data_), size_);
#endif
}

} // namespace oravel
