/*
 * Runs the `pixels` command of oravel-inspect, which decodes an image and writes its pixels as a
 * binary PPM. The tests compare the output byte for byte with the pixels the test encoded. They
 * also check that bad input and missing options fail without leaving an output file.
 */
#include "platform/image_codec.h"
#include "tests/support/program_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace oravel {
namespace {

namespace fs = std::filesystem;
using testing::runProgram;

std::string readBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    // Binary mode keeps bytes such as 10 and 13 untranslated; a file that cannot be opened yields
    // an empty string.
    return {std::istreambuf_iterator<char>(file), {}};
}

class InspectPixels : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("oravel_pixels_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static int run(const std::string& arguments) {
        return runProgram("oravel-inspect", "pixels " + arguments).exitCode;
    }

    // A 3 x 2 PNG whose every channel value differs.
    RgbImage writePng(const std::string& name) const {
        RgbImage image{3, 2, {}};
        // 18 values, 1, 15, 29 … 239 (17 × 14 + 1), all below 256 and all different, so a swapped
        // channel or row would show.
        for (int i = 0; i < 3 * 2 * 3; ++i)
            image.pixels.push_back(static_cast<std::uint8_t>(i * 14 + 1));
        const std::vector<std::uint8_t> png = encodePng(image);
        std::ofstream(dir_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        // PNG is lossless, so these are exactly the pixels the program should decode.
        return image;
    }

    fs::path dir_;
};

TEST_F(InspectPixels, WritesTheDecodedPixelsAsBinaryPpm) {
    const RgbImage image = writePng("in.png");
    ASSERT_EQ(run("--out '" + (dir_ / "out.ppm").string() + "' '" + (dir_ / "in.png").string() + "'"), 0);
    // The header lines are "P6", then width 3 and height 2, then maximum 255, followed by the raw
    // RGB bytes row by row.
    const std::string expected = "P6\n3 2\n255\n" + std::string(image.pixels.begin(), image.pixels.end());
    EXPECT_EQ(readBytes(dir_ / "out.ppm"), expected);
}

TEST_F(InspectPixels, RefusesBadInputWithoutWritingAFile) {
    std::ofstream(dir_ / "not_an_image.png") << "plain text";
    const std::string out = (dir_ / "out.ppm").string();
    EXPECT_EQ(run("--out '" + out + "' '" + (dir_ / "not_an_image.png").string() + "'"), 1);
    EXPECT_EQ(run("--out '" + out + "' '" + (dir_ / "missing.png").string() + "'"), 1);
    // Without --out the run is a usage error (2), unlike a decoding or read failure (1).
    EXPECT_EQ(run("'" + (dir_ / "not_an_image.png").string() + "'"), 2); // no --out
    EXPECT_FALSE(fs::exists(out));
    writePng("in.png");
    // An output in a folder that does not exist fails with 1.
    EXPECT_EQ(run("--out '" + (dir_ / "no_such_dir" / "out.ppm").string() + "' '" +
                  (dir_ / "in.png").string() + "'"),
              1);
}

} // namespace
} // namespace oravel
