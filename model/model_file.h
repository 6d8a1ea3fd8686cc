#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace oravel {

// A model file's bytes, read once: mapped read-only where the platform offers it (its pages are
// those of the system's file cache, so mapping them touches no fresh memory), read into memory
// elsewhere. The bytes are those of the file opened here, whatever later happens to the path (a
// write into that file itself, in place, would show through the mapping), and stay valid as long as
// the object lives.
class MappedModelFile {
public:
    // Throws std::runtime_error "Unable to load model file: " + path when the file cannot be opened,
    // mapped or read.
    explicit MappedModelFile(const std::filesystem::path& path);
    ~MappedModelFile();
    MappedModelFile(const MappedModelFile&) = delete;
    MappedModelFile& operator=(const MappedModelFile&) = delete;

    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
    std::vector<std::uint8_t> read_; // where nothing is mapped
};

} // namespace oravel
