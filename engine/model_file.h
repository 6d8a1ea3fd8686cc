#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace oravel {

// A model file's bytes, mapped read-only from the file (its pages are those of the system's file
// cache, so mapping them touches no fresh memory) where the platform offers it, read into memory elsewhere.
// The bytes stay valid until unmap() or the object's end; the file stays open as long as the object lives, so
// that what is read from it later is the very file whose bytes were read here, whatever then happens to the
// path.
class MappedModelFile {
public:
    // Throws std::runtime_error "Unable to load model file: " + path when the file cannot be opened
    // or mapped. With `mapped` false the file is only opened (where the platform has descriptors),
    // for its digest; map() gives the bytes later.
    explicit MappedModelFile(const std::filesystem::path& path, bool mapped = true);
    ~MappedModelFile();
    MappedModelFile(const MappedModelFile&) = delete;
    MappedModelFile& operator=(const MappedModelFile&) = delete;

    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

    // The SHA-256 of the file's content (lower-case hex). Where the platform has descriptors it is
    // read again through the open file, a piece at a time into one small buffer, and may be taken on
    // another thread while the bytes are used or after unmap(); elsewhere it is taken over bytes(),
    // before unmap(). Throws std::runtime_error "Unable to read model file: " + path when the file
    // cannot be read.
    std::string contentSha256() const;

    // Gives the bytes back (their pages would otherwise count a second time towards the process's
    // memory when the file is read again); the file stays open.
    void unmap();
    // Maps the open file's bytes again after unmap() or an unmapped start; throws as the constructor.
    void map();

    // The open file where the platform has descriptors (a path naming it: "/proc/self/fd/" and this
    // number); -1 elsewhere.
    int descriptor() const { return fd_; }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
    int fd_ = -1;
    std::filesystem::path path_;
    std::vector<std::uint8_t> read_; // where nothing is mapped
};

// One weight tensor of an ONNX model whose numbers lie in the model's bytes (a tensor's raw_data).
struct ModelWeight {
    std::string name;
    std::int32_t dataType = 0; // ONNX TensorProto data type
    std::vector<std::int64_t> dims;
    std::size_t offset = 0; // of the numbers in the model's bytes
    std::size_t length = 0;
};

// An ONNX model split into its structure and its weights, so that a runtime can be given the weights
// where they already lie instead of parsing them out of the bytes into copies of its own.
struct SplitModel {
    // The model's bytes with each listed weight's raw numbers left out and the tensor marked as held
    // elsewhere (external data at `externalLocation`); everything else byte for byte as it was.
    std::vector<std::uint8_t> structure;
    std::vector<ModelWeight> weights;
};

// Splits the main graph's initializers with raw data of at least minBytes out of an ONNX model (the
// protobuf wire format of ModelProto). A model that cannot be read as one gives no weights and the
// bytes unchanged, so the runtime reports it as it would have. Sub-graphs are left whole.
SplitModel splitModelWeights(std::span<const std::uint8_t> model, std::size_t minBytes,
                             const std::string& externalLocation);

} // namespace oravel
