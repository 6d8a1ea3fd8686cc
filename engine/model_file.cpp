/*
 * Loads a model file and splits an ONNX model's large raw weights out of its protobuf bytes. On
 * POSIX, MappedModelFile maps the file read-only and keeps the descriptor open for its whole life,
 * so map(), unmap() and contentSha256() can run in any order afterwards; elsewhere it reads the
 * bytes into read_. data_ and size_ are shared by bytes(), map() and unmap(). splitModelWeights
 * walks the wire format with readFields, has splitTensor rewrite each qualifying initializer to
 * point at external data, and copies every other field byte for byte. Any parse failure returns an
 * unchanged copy.
 */
#include "engine/model_file.h"

#include "engine/sha256.h"

#include <fstream>
#include <optional>
#include <stdexcept>

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace oravel {

MappedModelFile::MappedModelFile(const std::filesystem::path& path, bool mapped) : path_(path) {
    const auto failed = [&path] { return std::runtime_error("Unable to load model file: " + path.string()); };
    std::error_code error;
    // The error_code overload reports a missing or unreadable path as false instead of throwing
    // filesystem_error, so callers only ever see the runtime_error built by failed().
    if (!std::filesystem::is_regular_file(path, error))
        throw failed();
#ifndef _WIN32
    // O_CLOEXEC keeps the descriptor from being inherited by programs this process executes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw failed();
    struct stat status {};
    // An empty file is rejected here, so a later mmap is never asked for a length of zero.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) {
        ::close(fd);
        throw failed();
    }
    // size_ must be set before map(), which maps exactly size_ bytes.
    size_ = static_cast<std::size_t>(status.st_size);
    fd_ = fd;
    if (mapped) {
        // A constructor that throws runs no destructor, so the descriptor opened above has to be
        // closed here before the exception moves on.
        try {
            map();
        } catch (...) {
            ::close(fd_);
            throw;
        }
    }
#else
    // Without descriptors nothing can be mapped later, so the bytes are always read at once.
    static_cast<void>(mapped);
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    std::ifstream in(path, std::ios::binary);
    if (error || !in)
        throw failed();
    read_.resize(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(read_.data()), static_cast<std::streamsize>(size)))
        throw std::runtime_error("Unable to read model file: " + path.string());
    data_ = read_.data();
    size_ = read_.size();
#endif
}

// Safe to call twice: an existing mapping is kept. Without descriptors it does nothing.
void MappedModelFile::map() {
#ifndef _WIN32
    if (mapped_)
        return;
    // Populated at once: the whole structure is read, and one call that fills the page table costs
    // far less than a fault per page. Read-only, so that filling it copies nothing (a writable
    // private mapping is populated with copies of the pages).
    void* mapping = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd_, 0);
    // On failure data_ and mapped_ stay as they were, so the object is still unmapped.
    if (mapping == MAP_FAILED)
        throw std::runtime_error("Unable to load model file: " + path_.string());
    data_ = static_cast<std::uint8_t*>(mapping);
    mapped_ = true;
#endif
}

// Unmapping first, then closing: the mapping does not depend on the descriptor, but both must go.
MappedModelFile::~MappedModelFile() {
    unmap();
#ifndef _WIN32
    // fd_ stays -1 without descriptors, and also when the constructor failed before storing it.
    if (fd_ >= 0)
        ::close(fd_);
#endif
}

// The result does not depend on data_ or size_, so it stays correct after unmap() has set size_ to
// 0.
std::string MappedModelFile::contentSha256() const {
#ifndef _WIN32
    // Hashing pieces read into one buffer that stays in the cache took half the time of hashing the
    // mapped pages, each of which costs a fault when first touched.
    constexpr std::size_t kPiece = 1 << 20;
    std::vector<std::uint8_t> piece(kPiece);
    Sha256 digest;
    for (std::size_t at = 0;;) {
        // pread takes its own offset and leaves the file position alone, so calls on other threads
        // do not disturb each other. A short read just advances `at` by what arrived.
        const ssize_t got = ::pread(fd_, piece.data(), piece.size(), static_cast<off_t>(at));
        if (got < 0) {
            // A read interrupted by a signal is retried at the same offset.
            if (errno == EINTR)
                continue;
            throw std::runtime_error("Unable to read model file: " + path_.string());
        }
        // Zero bytes means end of file. The digest covers whatever the open file holds now, not
        // size_.
        if (got == 0)
            break;
        digest.add(std::span(piece).first(static_cast<std::size_t>(got)));
        at += static_cast<std::size_t>(got);
    }
    return digest.hex();
#else
    return sha256Hex(bytes());
#endif
}

// Clears data_ and size_ so bytes() gives an empty span. mapped_ keeps a second call from
// unmapping twice.
void MappedModelFile::unmap() {
#ifndef _WIN32
    if (mapped_)
        ::munmap(data_, size_);
    mapped_ = false;
#else
    read_ = {};
#endif
    data_ = nullptr;
    size_ = 0;
}

namespace {

// Field numbers of onnx.proto3 used here.
constexpr std::uint32_t kModelGraph = 7;
// The initializer, dims, data_type, name, raw_data, external_data and data_location fields, and
// the key and value of a string entry.
constexpr std::uint32_t kGraphInitializer = 5;
constexpr std::uint32_t kTensorDims = 1;
constexpr std::uint32_t kTensorDataType = 2;
constexpr std::uint32_t kTensorName = 8;
constexpr std::uint32_t kTensorRawData = 9;
constexpr std::uint32_t kTensorExternalData = 13;
constexpr std::uint32_t kTensorDataLocation = 14;
constexpr std::uint32_t kEntryKey = 1;
constexpr std::uint32_t kEntryValue = 2;
// The data_location enum's value that marks a tensor's data as held externally.
constexpr std::uint64_t kDataLocationExternal = 1;
constexpr std::int32_t kUndefinedType = 0;
constexpr std::int32_t kStringType = 8;

// Protobuf wire types, the low 3 bits of each field key.
constexpr std::uint32_t kVarint = 0;
constexpr std::uint32_t kFixed64 = 1;
constexpr std::uint32_t kDelimited = 2;
constexpr std::uint32_t kFixed32 = 5;

// All offsets are absolute positions in the whole model span, not relative to the enclosing
// message.
struct Field {
    std::uint32_t number = 0;
    std::uint32_t wireType = 0;
    std::size_t begin = 0;        // of the whole field, key included
    std::size_t end = 0;          // one past the field
    std::uint64_t value = 0;      // a varint's value
    std::size_t payloadBegin = 0; // a delimited field's content
};

// Base-128: each byte adds its low 7 bits, least significant first, and a clear top bit ends the
// number. For example 0x96 0x01 gives 0x16 + (1 << 7) = 150. More than 10 bytes, or running out of
// bytes, gives nothing. `at` ends just past the last byte read.
std::optional<std::uint64_t> readVarint(std::span<const std::uint8_t> bytes, std::size_t& at) {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (at >= bytes.size())
            return std::nullopt;
        const std::uint8_t byte = bytes[at++];
        value |= std::uint64_t{byte & 0x7fu} << shift;
        if (byte < 0x80)
            return value;
    }
    return std::nullopt;
}

// The fields of the message in bytes[begin, end), or nothing when they do not parse.
std::optional<std::vector<Field>> readFields(std::span<const std::uint8_t> bytes, std::size_t begin,
                                             std::size_t end) {
    std::vector<Field> fields;
    std::size_t at = begin;
    // Compared as a remainder rather than at + length, so a huge declared length cannot overflow
    // past the check.
    const auto within = [&](std::uint64_t length) { return length <= end - at; };
    while (at < end) {
        Field field;
        field.begin = at;
        // Truncating the span to `end` keeps a varint from being read across the message's
        // boundary.
        const auto key = readVarint(bytes.first(end), at);
        // Field number 0 is invalid in protobuf, and numbers above 32 bits could not be stored in
        // Field::number.
        if (!key || (*key >> 3) == 0 || (*key >> 3) > 0xffffffffu)
            return std::nullopt;
        field.number = static_cast<std::uint32_t>(*key >> 3);
        field.wireType = static_cast<std::uint32_t>(*key & 7);
        switch (field.wireType) {
        case kVarint: {
            const auto value = readVarint(bytes.first(end), at);
            if (!value)
                return std::nullopt;
            field.value = *value;
            break;
        }
        case kFixed64:
            if (!within(8))
                return std::nullopt;
            at += 8;
            break;
        case kFixed32:
            if (!within(4))
                return std::nullopt;
            at += 4;
            break;
        case kDelimited: {
            const auto length = readVarint(bytes.first(end), at);
            if (!length || !within(*length))
                return std::nullopt;
            field.payloadBegin = at;
            at += static_cast<std::size_t>(*length);
            break;
        }
        default:
            // Start/end group (3, 4) and the unassigned wire types 6 and 7 all make the message
            // unparseable.
            return std::nullopt; // groups are not used by ONNX
        }
        field.end = at;
        fields.push_back(field);
    }
    return fields;
}

// Writes the inverse of readVarint. For example 300 is written as 0xAC 0x02: the low 7 bits 0x2C
// with the continuation bit, then 300 >> 7 = 2.
void writeVarint(std::vector<std::uint8_t>& out, std::uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

void writeDelimited(std::vector<std::uint8_t>& out, std::uint32_t number,
                    std::span<const std::uint8_t> payload) {
    // The key is the field number shifted past the 3 wire-type bits. For example the graph, field
    // 7, gives 0x3A.
    writeVarint(out, (std::uint64_t{number} << 3) | kDelimited);
    writeVarint(out, payload.size());
    out.insert(out.end(), payload.begin(), payload.end());
}

void writeText(std::vector<std::uint8_t>& out, std::uint32_t number, const std::string& text) {
    writeDelimited(out, number, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Builds one StringStringEntryProto and appends it to the tensor as an external_data field.
void writeEntry(std::vector<std::uint8_t>& out, const std::string& key, const std::string& value) {
    std::vector<std::uint8_t> entry;
    writeText(entry, kEntryKey, key);
    writeText(entry, kEntryValue, value);
    writeDelimited(out, kTensorExternalData, entry);
}

// One initializer: its weight when it holds raw data of at least minBytes (and none elsewhere), and
// the tensor rewritten without it.
std::optional<ModelWeight> splitTensor(std::span<const std::uint8_t> model, const Field& tensor,
                                       std::size_t minBytes, const std::string& location,
                                       std::vector<std::uint8_t>& rewritten) {
    const auto fields = readFields(model, tensor.payloadBegin, tensor.end);
    if (!fields)
        return std::nullopt;
    ModelWeight weight;
    const Field* raw = nullptr;
    for (const Field& field : *fields) {
        switch (field.number) {
        case kTensorDims:
            // Dims may come one varint per field or packed into one delimited field. Both forms
            // append in order.
            if (field.wireType == kVarint) {
                weight.dims.push_back(static_cast<std::int64_t>(field.value));
            } else if (field.wireType == kDelimited) {
                std::size_t at = field.payloadBegin;
                while (at < field.end) {
                    const auto dim = readVarint(model.first(field.end), at);
                    if (!dim)
                        return std::nullopt;
                    weight.dims.push_back(static_cast<std::int64_t>(*dim));
                }
            }
            break;
        case kTensorDataType:
            // Read whatever the wire type. A non-varint field leaves value at 0, which is then
            // rejected as undefined below.
            weight.dataType = static_cast<std::int32_t>(field.value);
            break;
        case kTensorName:
            if (field.wireType != kDelimited)
                return std::nullopt;
            weight.name.assign(reinterpret_cast<const char*>(model.data() + field.payloadBegin),
                               field.end - field.payloadBegin);
            break;
        case kTensorRawData:
            // A second raw_data field rejects the tensor, so only one span is ever cut out of it.
            if (field.wireType != kDelimited || raw)
                return std::nullopt;
            raw = &field;
            break;
        case kTensorExternalData:
        case kTensorDataLocation:
            return std::nullopt; // held elsewhere already
        default:
            break;
        }
    }
    // Text tensors are no numbers a tensor could be laid over.
    if (!raw || weight.name.empty() || raw->end - raw->payloadBegin < minBytes ||
        weight.dataType == kUndefinedType || weight.dataType == kStringType)
        return std::nullopt;
    // The offset is absolute in `model`, so it indexes the file's bytes directly, not the
    // rewritten structure.
    weight.offset = raw->payloadBegin;
    weight.length = raw->end - raw->payloadBegin;

    // Every field except raw_data is kept verbatim and in order. The external-data entries and
    // data_location are then appended, with numbers written as decimal text (for example offset
    // 1234 becomes "1234").
    for (const Field& field : *fields)
        if (&field != raw)
            rewritten.insert(rewritten.end(), model.begin() + field.begin, model.begin() + field.end);
    writeEntry(rewritten, "location", location);
    writeEntry(rewritten, "offset", std::to_string(weight.offset));
    writeEntry(rewritten, "length", std::to_string(weight.length));
    writeVarint(rewritten, (std::uint64_t{kTensorDataLocation} << 3) | kVarint);
    writeVarint(rewritten, kDataLocationExternal);
    return weight;
}

} // namespace

SplitModel splitModelWeights(std::span<const std::uint8_t> model, std::size_t minBytes,
                             const std::string& externalLocation) {
    // Made only when needed: a copy of the whole model is as large as its weights.
    const auto unchanged = [model] {
        // The whole input is copied, so this is only built when the split is abandoned.
        return SplitModel{std::vector<std::uint8_t>(model.begin(), model.end()), {}};
    };
    const auto fields = readFields(model, 0, model.size());
    if (!fields)
        return unchanged();
    SplitModel split;
    // Starts with 64 KiB reserved, which avoids repeated early reallocations while the structure
    // is copied.
    split.structure.reserve(64 * 1024);
    bool graphSeen = false;
    for (const Field& field : *fields) {
        // Only the first delimited graph field is split. Any further one is copied as it stands.
        if (field.number != kModelGraph || field.wireType != kDelimited || graphSeen) {
            split.structure.insert(split.structure.end(), model.begin() + field.begin,
                                   model.begin() + field.end);
            continue;
        }
        graphSeen = true;
        const auto graphFields = readFields(model, field.payloadBegin, field.end);
        // Abandons the whole split and discards what has already been copied into `split`.
        if (!graphFields)
            return unchanged();
        std::vector<std::uint8_t> graph;
        for (const Field& graphField : *graphFields) {
            std::vector<std::uint8_t> tensor;
            std::optional<ModelWeight> weight;
            // Only direct initializers of the main graph are tried. Nodes, and any sub-graphs
            // inside their attributes, pass through whole.
            if (graphField.number == kGraphInitializer && graphField.wireType == kDelimited)
                weight = splitTensor(model, graphField, minBytes, externalLocation, tensor);
            if (!weight) {
                graph.insert(graph.end(), model.begin() + graphField.begin, model.begin() + graphField.end);
                continue;
            }
            // The rewritten tensor has a new length, so it is re-wrapped with a fresh key and
            // length prefix.
            writeDelimited(graph, kGraphInitializer, tensor);
            split.weights.push_back(std::move(*weight));
        }
        // The new graph takes the place of the original graph field, so top-level field order is
        // preserved.
        writeDelimited(split.structure, kModelGraph, graph);
    }
    return split;
}

} // namespace oravel
