/*
 * Runs the built oravel-synth program through runProgram and checks its command line. Bad
 * arguments exit with 2, printing a message and the usage line. Unusable parameter files exit with
 * 1, and neither case creates the output folder. Successful runs write images and JSON truth files
 * that must match what randomParams, truthOf and renderSynthEye compute in this process. Each test
 * gets its own temporary folder, created empty in SetUp and removed in TearDown.
 */
#include "platform/image_codec.h"
#include "tests/support/program_run.h"
#include "tools/synth/synth_eye.h"
#include "tools/synth/synth_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace oravel;
using oravel::testing::ProgramRun;
using oravel::testing::readText;
using oravel::testing::runProgram;
namespace fs = std::filesystem;

namespace {

class SynthCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep the folders of concurrent test processes and of
        // different tests apart. remove_all first clears anything left by a run that ended before
        // TearDown.
        dir_ = fs::path(::testing::TempDir()) /
               ("synth_command_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static ProgramRun run(const std::vector<std::string>& args) {
        // Each argument gets a leading space and single quotes, so paths with spaces reach the
        // program as one argument. An argument holding a single quote would end its quoting early.
        std::string arguments;
        for (const std::string& a : args)
            arguments += " '" + a + "'";
        return runProgram("oravel-synth", arguments);
    }

    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the program is started.
    void writeText(const fs::path& path, const std::string& text) const { std::ofstream(path) << text; }

    fs::path dir_;
};

// Each case pairs arguments with a fragment expected on standard error. The first case passes no
// arguments at all, so the command is just the quoted program path.
TEST_F(SynthCommand, badArgumentsPrintUsageAndExitWith2) {
    const std::string out = (dir_ / "out").string();
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{}, "--out is required"},
        {{"--out", out, "--count", "2"}, "--count and --seed are required"},
        {{"--out", out, "--count", "0", "--seed", "1"}, "--count must be a whole number from 1"},
        {{"--out", out, "--count", "2", "--seed", "-1"}, "--seed must be a whole number"},
        {{"--out", out, "--count", "2", "--seed", "1", "--width", "12"}, "--width must be"},
        {{"--out", out, "--count", "2", "--seed", "1", "--eye", "left"}, "--eye must be OD, OS or both"},
        {{"--out", out, "--count", "2", "--seed", "1", "--format", "gif"},
         "--format must be png, jpg or json"},
        {{"--out", out, "--count", "2", "--seed", "1", "--quality", "101"}, "--quality must be"},
        {{"--out", out, "--count", "2", "--seed", "1", "--look", "wide"},
         "--look must be classic, closeup or heldout"},
        {{"--out", out, "--params", "p.json", "--look", "closeup"}, "--look cannot be combined with --params"},
        {{"--out", out, "--count", "2", "--seed", "1", "--colour", "red"}, "unknown argument '--colour'"},
        {{"--out", out, "--count"}, "--count needs a value"},
        {{"--out", out, "--seed", "1", "--seed", "2", "--count", "1"}, "--seed given twice"},
        {{"--out", out, "--params", "p.json", "--count", "2"}, "--count cannot be combined with --params"},
        {{"--out", out, "--params", "p.json", "--name", "../x"}, "--name must be a plain file name"},
    };
    // Besides its own message, each failing case must exit with 2 and print the usage line.
    for (const auto& c : cases) {
        const ProgramRun r = run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
        EXPECT_NE(r.errors.find("usage: oravel-synth"), std::string::npos) << c.message;
    }
    // Although most cases name --out, none of them may create that folder.
    EXPECT_FALSE(fs::exists(dir_ / "out"));
}

// The i-th image is drawn from mixSeed(5, i), with sides alternating OD, OS, OD. Files are named
// synth_<seed>_<index>, so the test rebuilds each image's parameters in-process and compares the
// JSON fields and the decoded pixels with them.
TEST_F(SynthCommand, writesEachImageWithItsTruthAndParamsThatRenderItAgain) {
    const ProgramRun r =
        run({"--out", dir_.string(), "--count", "3", "--seed", "5", "--width", "200", "--height", "160"});
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    for (int i = 0; i < 3; ++i) {
        const std::string base = "synth_5_" + std::to_string(i);
        const auto json = nlohmann::json::parse(readText(dir_ / (base + ".json")));
        const SynthEyeSide side = i % 2 == 0 ? SynthEyeSide::OD : SynthEyeSide::OS;
        const SynthEyeParams expected =
            randomParams(mixSeed(5, static_cast<std::uint64_t>(i)), side, 200, 160);
        EXPECT_EQ(json["image"], base + ".png");
        EXPECT_EQ(json["eyeSide"], eyeSideName(side));
        EXPECT_DOUBLE_EQ(json["pupilIrisRatio"].get<double>(), truthOf(expected).pupilIrisRatio);
        EXPECT_EQ(paramsFromJson(json["params"]), expected) << base;

        const auto image = decodeImageFile((dir_ / (base + ".png")).string());
        ASSERT_TRUE(image.has_value()) << base;
        EXPECT_EQ(image->pixels, renderSynthEye(expected).pixels) << base;
    }
    // Indices run from 0 to count - 1, so a fourth image would mean --count was overrun.
    EXPECT_FALSE(fs::exists(dir_ / "synth_5_3.png"));

    // A ground-truth file serves as a parameter file and gives the same picture back.
    const ProgramRun again = run({"--out", dir_.string(), "--params", (dir_ / "synth_5_1.json").string()});
    ASSERT_EQ(again.exitCode, 0) << again.errors;
    EXPECT_EQ(decodeImageFile((dir_ / "synth_5_1_synth.png").string())->pixels,
              decodeImageFile((dir_ / "synth_5_1.png").string())->pixels);
}

TEST_F(SynthCommand, jsonFormatWritesTheTruthAlone) {
    const ProgramRun r = run({"--out", dir_.string(), "--count", "2", "--seed", "9", "--width", "320",
                              "--height", "180", "--format", "json"});
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    for (int i = 0; i < 2; ++i) {
        const std::string base = "synth_9_" + std::to_string(i);
        const auto json = nlohmann::json::parse(readText(dir_ / (base + ".json")));
        const SynthEyeParams expected = randomParams(mixSeed(9, static_cast<std::uint64_t>(i)),
                                                     i == 0 ? SynthEyeSide::OD : SynthEyeSide::OS, 320, 180);
        // With --format json no image is written, so the truth carries no "image" key.
        EXPECT_FALSE(json.contains("image")) << base;
        EXPECT_DOUBLE_EQ(json["pupilAngle"].get<double>(), truthOf(expected).pupilAngle) << base;
        EXPECT_EQ(paramsFromJson(json["params"]), expected) << base;
    }
    // Listing and sorting the folder shows that the two truth files are the only output.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"synth_9_0.json", "synth_9_1.json"}));
}

// The folder "img" does not exist yet, and --name sets the base of both the image and the truth
// file.
TEST_F(SynthCommand, rendersExplicitParamsAsJpeg) {
    writeText(dir_ / "exact.json", R"({"width": 300, "height": 240, "eyeSide": "OS", "irisRadius": 100,
        "pupilMajorAxis": 70, "pupilMinorAxis": 60, "pupilOffset": 8, "pupilOffsetAngle": 135,
        "collaretteRadius": 60, "nasalCorner": true, "noiseSigma": 0})");
    const ProgramRun r = run({"--out", (dir_ / "img").string(), "--params", (dir_ / "exact.json").string(),
                              "--name", "eye", "--format", "jpg", "--quality", "90"});
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    const auto image = decodeImageFile((dir_ / "img" / "eye.jpg").string());
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 300);
    EXPECT_EQ(image->height, 240);
    const auto json = nlohmann::json::parse(readText(dir_ / "img" / "eye.json"));
    EXPECT_EQ(json["eyeSide"], "OS");
    // The ratio is the mean pupil diameter over the iris diameter: (70 + 60) / 2 = 65 over 2 × 100
    // = 200 gives 32.5 percent. Decentration is the offset over the iris radius: 8 / 100 gives 8
    // percent.
    EXPECT_DOUBLE_EQ(json["pupilIrisRatio"].get<double>(), 32.5);
    EXPECT_DOUBLE_EQ(json["decentration"].get<double>(), 8);
    EXPECT_EQ(json["nasalCorner"], true);
}

// These failures are about the file's content rather than the command line, so they exit with 1
// instead of 2. broken.json stops after a key, and wrong.json has a negative offset.
TEST_F(SynthCommand, unusableParamsFilesFailWithAMessageAndWriteNothing) {
    writeText(dir_ / "broken.json", "{\"width\": ");
    writeText(dir_ / "wrong.json", R"({"pupilOffset": -4})");
    const struct {
        std::string file;
        const char* message;
    } cases[] = {
        {(dir_ / "missing.json").string(), "could not read"},
        {(dir_ / "broken.json").string(), "not valid JSON"},
        {(dir_ / "wrong.json").string(), "pupilOffset: must be between 0 and"},
    };
    for (const auto& c : cases) {
        const ProgramRun r = run({"--out", (dir_ / "out").string(), "--params", c.file});
        EXPECT_EQ(r.exitCode, 1) << c.file;
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
    }
    // No case, not even the ones that get as far as reading the file, may create the output
    // folder.
    EXPECT_FALSE(fs::exists(dir_ / "out"));
}

} // namespace
