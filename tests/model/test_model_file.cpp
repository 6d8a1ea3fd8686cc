// Splitting a model's weights out of its bytes: the structure the runtime parses keeps everything but
// the large raw weights, and each weight names exactly where its numbers lie.
#include "engine/model_file.h"
#include "engine/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace oravel {
namespace {

using Bytes = std::vector<std::uint8_t>;

void varint(Bytes& out, std::uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

void delimited(Bytes& out, std::uint32_t field, const Bytes& payload) {
    varint(out, (std::uint64_t{field} << 3) | 2);
    varint(out, payload.size());
    out.insert(out.end(), payload.begin(), payload.end());
}

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// A float TensorProto: dims (packed or not), data type, name and raw data of `count` floats.
Bytes tensor(const std::string& name, std::vector<std::uint64_t> dims, std::size_t count, bool packedDims) {
    Bytes out;
    if (packedDims) {
        Bytes packed;
        for (std::uint64_t dim : dims)
            varint(packed, dim);
        delimited(out, 1, packed);
    } else {
        for (std::uint64_t dim : dims) {
            varint(out, 1 << 3);
            varint(out, dim);
        }
    }
    varint(out, 2 << 3);
    varint(out, 1); // FLOAT
    delimited(out, 8, text(name));
    Bytes raw(count * 4);
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<std::uint8_t>(i * 7 + 3);
    delimited(out, 9, raw);
    return out;
}

struct Model {
    Bytes bytes;
    Bytes node;
};

Model model() {
    Model m;
    delimited(m.node, 4, text("Conv")); // op_type
    Bytes graph;
    delimited(graph, 1, m.node);
    delimited(graph, 5, tensor("big", {16, 8, 3, 3}, 16 * 8 * 9, true));
    delimited(graph, 5, tensor("bias", {16}, 16, false));
    delimited(graph, 2, text("graph name"));
    varint(m.bytes, 1 << 3); // ir_version
    varint(m.bytes, 7);
    delimited(m.bytes, 7, graph);
    delimited(m.bytes, 2, text("producer"));
    return m;
}

bool contains(const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

TEST(SplitModelWeights, TakesOutTheLargeRawWeightsAndNamesWhereTheyLie) {
    const Model m = model();
    const SplitModel split = splitModelWeights(m.bytes, 1024, "model.onnx");
    ASSERT_EQ(split.weights.size(), 1u);
    const ModelWeight& big = split.weights[0];
    EXPECT_EQ(big.name, "big");
    EXPECT_EQ(big.dataType, 1);
    EXPECT_EQ(big.dims, (std::vector<std::int64_t>{16, 8, 3, 3}));
    ASSERT_EQ(big.length, 16u * 8 * 9 * 4);
    ASSERT_LE(big.offset + big.length, m.bytes.size());
    EXPECT_EQ(m.bytes[big.offset], 3);
    EXPECT_EQ(m.bytes[big.offset + big.length - 1], static_cast<std::uint8_t>((big.length - 1) * 7 + 3));

    EXPECT_LT(split.structure.size(), m.bytes.size() - big.length + 200);
    // The weight is marked as external data in this file, at its offset and of its length.
    EXPECT_TRUE(contains(split.structure, text("model.onnx")));
    EXPECT_TRUE(contains(split.structure, text(std::to_string(big.offset))));
    EXPECT_TRUE(contains(split.structure, text(std::to_string(big.length))));
    // What was not split stays as it was: the node, the small tensor, the other fields.
    EXPECT_TRUE(contains(split.structure, m.node));
    EXPECT_TRUE(contains(split.structure, tensor("bias", {16}, 16, false)));
    EXPECT_TRUE(contains(split.structure, text("graph name")));
    EXPECT_TRUE(contains(split.structure, text("producer")));
}

TEST(SplitModelWeights, LeavesBytesItCannotReadAsTheyAre) {
    Bytes model = ::oravel::model().bytes;
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"cut in the middle of a weight", Bytes(model.begin(), model.begin() + model.size() / 2)},
        {"no protobuf at all", text("not a model, just some text")},
        {"nothing", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SplitModel split = splitModelWeights(c.bytes, 1024, "model.onnx");
        EXPECT_TRUE(split.weights.empty());
        EXPECT_EQ(split.structure, c.bytes);
    }
    // A threshold above every weight splits nothing and changes nothing.
    const SplitModel none = splitModelWeights(model, 1 << 20, "model.onnx");
    EXPECT_TRUE(none.weights.empty());
    EXPECT_EQ(none.structure, model);
}

// The digest is that of the file's whole content, taken through the open file even once the bytes
// have been given back, and still of the file that was opened when another has taken its name.
TEST(MappedModelFile, DigestIsOfTheOpenedFilesWholeContent) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "oravel_model_file_digest";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::filesystem::path path = dir / "model.onnx";
    // Larger than the pieces it is read in, and not a whole number of them.
    Bytes content((3 << 20) + 123);
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<std::uint8_t>(i * 131 + (i >> 12));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));

    MappedModelFile file(path);
    ASSERT_EQ(file.bytes().size(), content.size());
    EXPECT_EQ(file.contentSha256(), sha256Hex(content));
#ifndef _WIN32
    file.unmap();
    std::ofstream(dir / "other.onnx", std::ios::binary) << "another file";
    std::filesystem::rename(dir / "other.onnx", path);
    EXPECT_EQ(file.contentSha256(), sha256Hex(content));
#endif
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace oravel
