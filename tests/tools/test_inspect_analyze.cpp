#include "engine/eye_analysis.h"
#include "engine/record_json.h"
#include "platform/image_codec.h"
#include "tests/support/program_run.h"
#include "tools/synth/synth_eye.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <filesystem>
#include <fstream>

namespace oravel {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;
using testing::runProgram;

class InspectAnalyze : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv);
    }
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("oravel_analyze_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(dir_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return (dir_ / name).string();
    }

    static ProgramRun run(const std::string& arguments) {
        return runProgram("oravel-inspect", "analyze " + arguments);
    }

    fs::path dir_;
};

TEST_F(InspectAnalyze, PrintsTheResultOfTheDecodedImage) {
    SynthEyeParams params = defaultParams(320, 240, SynthEyeSide::OS);
    params.pupilOffset = 12;
    params.pupilOffsetAngle = 200;
    const std::string path = write("eye.png", encodePng(renderSynthEye(params)));
    const std::optional<RgbImage> decoded = decodeImageFile(path);
    ASSERT_TRUE(decoded);
    const std::string expected = encodeJson(EyeImageAnalyzer().analyzeEye(*decoded, false).toJson()) + "\n";

    const ProgramRun plain = run("--eye OS '" + path + "'");
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.output, expected);
    EXPECT_EQ(plain.errors, "");

    const ProgramRun timed = run("--timing --eye OS '" + path + "'");
    EXPECT_EQ(timed.exitCode, 0);
    EXPECT_EQ(timed.output, expected);
    const Json times = Json::parse(timed.errors);
    ASSERT_TRUE(times.is_object());
    EXPECT_EQ(times.size(), 2u);
    EXPECT_GE(times.at("decodeMs").get<double>(), 0);
    EXPECT_GE(times.at("analysisMs").get<double>(), 0);

    // The eye changes the zone names.
    const ProgramRun right = run("--eye OD '" + path + "'");
    EXPECT_EQ(right.exitCode, 0);
    EXPECT_NE(right.output, expected);
}

TEST_F(InspectAnalyze, UndecodableFilesGiveTheDecodeError) {
    const std::vector<std::uint8_t> text = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    std::vector<std::uint8_t> png = encodePng(renderSynthEye(defaultParams(320, 240, SynthEyeSide::OD)));
    png.resize(40); // header and part of the first chunk only
    for (const std::string& path : {write("text.jpg", text), write("empty.png", {}), write("cut.png", png)}) {
        const ProgramRun r = run("--eye OD '" + path + "'");
        EXPECT_EQ(r.exitCode, 1) << path;
        EXPECT_EQ(r.output, "") << path;
        // The image library may add its own note first.
        EXPECT_TRUE(r.errors.ends_with("Exception: Could not decode image\n")) << path << ": " << r.errors;
    }
    const ProgramRun missing = run("--eye OD '" + (dir_ / "missing.png").string() + "'");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.output, "");
    EXPECT_NE(missing.errors.find("missing.png"), std::string::npos);
}

TEST_F(InspectAnalyze, BadArgumentsExitWithTwo) {
    const std::string file = " '" + write("x.png", {1, 2, 3}) + "'";
    for (const std::string& arguments :
         {file, "--eye" + file, "--eye XX" + file, "--eye od" + file, std::string("--eye OD"),
          "--eye OD" + file + file, "--eye OD --frames 3" + file}) {
        const ProgramRun r = run(arguments);
        EXPECT_EQ(r.exitCode, 2) << arguments;
        EXPECT_EQ(r.output, "") << arguments;
    }
}

} // namespace
} // namespace oravel
