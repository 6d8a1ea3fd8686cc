#include "platform/image_codec.h"
#include "tests/support/gui_application.h"
#include "tests/support/program_run.h"
#include "tools/synth/synth_eye.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace oravel {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::ProgramRun;
using testing::readText;
using testing::runProgram;

class InspectModel : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testing::ensureGuiApplication();
        dir_ = fs::temp_directory_path() / ("oravel_model_" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "folder");
        const std::vector<std::uint8_t> jpeg =
            encodeJpeg(renderSynthEye(randomParams(5, SynthEyeSide::OD, 320, 240)), 92);
        std::ofstream(dir_ / "eye.jpg", std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
        std::ofstream(dir_ / "broken.jpg") << "not a picture";
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    static std::string path(const std::string& name) { return (dir_ / name).string(); }
    static std::string quoted(const std::string& name) { return " '" + path(name) + "'"; }

    static fs::path dir_;
};

fs::path InspectModel::dir_;

// A folder or an undecodable file in a batch is named on standard error; the other files still get
// their lines (a folder once ended the whole run with an uncaught exception).
TEST_F(InspectModel, AFileThatFailsInABatchIsNamedAndTheOthersAreKept) {
    const ProgramRun r =
        runProgram("oravel-inspect", "model --eye OD" + quoted("eye.jpg") + quoted("folder") +
                                         quoted("broken.jpg") + quoted("eye.jpg"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 2) << r.output;
    EXPECT_THAT(r.errors, HasSubstr("Could not read " + path("folder") + ": Is a directory"));
    EXPECT_THAT(r.errors, HasSubstr(path("broken.jpg") + ": Failed to decode image"));
}

// ONNX Runtime reads the whole command line when it starts; a long one overflowed its stack.
TEST_F(InspectModel, ALongCommandLineStartsTheModel) {
    // Far past the 29 KB that overflowed, within what one shell argument may hold (128 KB).
    const std::string complaints(100 * 1024, 'x');
    const ProgramRun r = runProgram("oravel-inspect", "report --format json --right" + quoted("eye.jpg") +
                                                          " --left" + quoted("eye.jpg") +
                                                          " --name Ann --sex female --age 40 --complaints " +
                                                          complaints + " --out" + quoted("long.json"));
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_THAT(r.errors, HasSubstr("ML Model loaded successfully"));
    fs::remove(dir_ / "long.json");
}

// The output file stays as it was until every input has been turned into its bytes.
TEST_F(InspectModel, ModelInputKeepsTheOldFileWhenALaterInputFails) {
    std::ofstream(dir_ / "input.bin") << "earlier";
    const ProgramRun r = runProgram("oravel-inspect", "model-input --out" + quoted("input.bin") +
                                                          quoted("eye.jpg") + quoted("broken.jpg"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.errors, HasSubstr(path("broken.jpg")));
    EXPECT_EQ(readText(dir_ / "input.bin"), "earlier");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 4)
        << "no temporary file left";

    const ProgramRun ok =
        runProgram("oravel-inspect", "model-input --out" + quoted("input.bin") + quoted("eye.jpg"));
    EXPECT_EQ(ok.exitCode, 0) << ok.errors;
    EXPECT_EQ(fs::file_size(dir_ / "input.bin"), 224u * 224u * 3u);
}

} // namespace
} // namespace oravel
