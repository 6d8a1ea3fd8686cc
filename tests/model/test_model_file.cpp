// The model file's bytes: the whole content of the file that was opened, whatever later happens to
// its path, and a clear error where there is no such content.
#include "model/model_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace oravel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class ModelFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static void write(const fs::path& path, const Bytes& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    const fs::path dir_ = fs::temp_directory_path() / "oravel_model_file";
    const fs::path path_ = dir_ / "model.onnx";
};

TEST_F(ModelFileTest, HoldsTheOpenedFilesWholeContentWhateverHappensToItsPathLater) {
    // Not a whole number of pages.
    Bytes content((3 << 20) + 123);
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<std::uint8_t>(i * 131 + (i >> 12));
    write(path_, content);

    const MappedModelFile file(path_);
    ASSERT_EQ(file.bytes().size(), content.size());
    EXPECT_TRUE(std::equal(content.begin(), content.end(), file.bytes().begin()));
    // Another file takes the path, then the path goes: the bytes stay those that were opened.
    write(dir_ / "other.onnx", Bytes(content.size(), 0x5a));
    fs::rename(dir_ / "other.onnx", path_);
    fs::remove(path_);
    EXPECT_TRUE(std::equal(content.begin(), content.end(), file.bytes().begin()));
}

TEST_F(ModelFileTest, NoContentIsAnErrorNamingThePath) {
    write(dir_ / "empty.onnx", {});
    fs::create_directories(dir_ / "folder.onnx");
    for (const fs::path& path : {dir_ / "missing.onnx", dir_ / "empty.onnx", dir_ / "folder.onnx"}) {
        SCOPED_TRACE(path.string());
        try {
            const MappedModelFile file(path);
            ADD_FAILURE() << "opened";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to load model file: " + path.string());
        }
    }
}

} // namespace
} // namespace oravel
