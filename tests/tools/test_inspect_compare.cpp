/*
 * Runs the `compare` command of oravel-inspect on two eye-result JSON files and checks its exit
 * codes. Success gives 0 and one JSON line on standard output. Bad arguments give 2. A file that
 * cannot be read, parsed or accepted gives 1, with a message on standard error that names it.
 * SetUp writes `left.json` and `right.json` into a per-process temporary folder before each test,
 * and TearDown removes the folder.
 */
#include "engine/record_json.h"
#include "tests/support/program_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace oravel {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;
using testing::runProgram;

class InspectCompare : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test programs running side by side from sharing files.
        dir_ = fs::temp_directory_path() / ("oravel_compare_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // The left ratio (32) is above the right (28), and the numbers mix whole and fractional
        // forms; the right file has no `qualityGrade`.
        write("left.json", R"({"pupilIrisRatio":32,"pupilDiameterPx":120.5,"qualityGrade":"A"})");
        write("right.json", R"({"pupilIrisRatio":28.0,"pupilDiameterPx":105})");
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string write(const std::string& name, const std::string& text) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path is returned and handed to the program.
        std::ofstream(dir_ / name) << text;
        return path(name);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    static ProgramRun run(const std::string& arguments) {
        return runProgram("oravel-inspect", "compare " + arguments);
    }

    fs::path dir_;
};

TEST_F(InspectCompare, PrintsAnisocoriaAndAgeNormOnOneLine) {
    const ProgramRun r = run("--age 30 '" + path("left.json") + "' '" + path("right.json") + "'");
    ASSERT_EQ(r.exitCode, 0);
    // Ending in "}\n" with the first newline at the last byte means the whole object sits on a
    // single line.
    ASSERT_TRUE(r.output.ends_with("}\n"));
    EXPECT_EQ(r.output.find('\n'), r.output.size() - 1);
    const Json json = Json::parse(r.output);
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items())
        keys.push_back(key);
    // ElementsAre checks order, and an alphabetical sort would put "ageNorm" first, so this passes
    // only if the keys come out in the order the program wrote them.
    EXPECT_THAT(keys, ::testing::ElementsAre("anisocoria", "ageNorm"));
    // The left file comes first: its larger ratio makes the left pupil the larger one.
    EXPECT_EQ(json["anisocoria"]["largerPupil"], "Left (OS)");
    EXPECT_EQ(json["anisocoria"]["leftPupilDiameterPx"], 120.5);
    EXPECT_EQ(json["anisocoria"]["severity"], "moderate");
    EXPECT_EQ(json["ageNorm"]["ageGroup"], "Adult (20-39)");
    EXPECT_EQ(json["ageNorm"]["status"], "normal");
    // The age given with --age is not echoed back inside ageNorm.
    EXPECT_FALSE(json["ageNorm"].contains("age"));
}

TEST_F(InspectCompare, BadArgumentsExitWithTwo) {
    // The leading space lets this string follow an option directly.
    const std::string files = " '" + path("left.json") + "' '" + path("right.json") + "'";
    // No age, an age with no value, a negative age, trailing letters, 121, a number beyond int, a
    // single file, an unknown option and a third file: each must exit with 2.
    for (const std::string& arguments :
         {files, "--age" + files, "--age -3" + files, "--age 3x" + files, "--age 121" + files,
          "--age 99999999999" + files, "--age 30 '" + path("left.json") + "'", "--age 30 --eye OD" + files,
          "--age 30" + files + " '" + path("left.json") + "'"}) {
        EXPECT_EQ(run(arguments).exitCode, 2) << arguments;
    }
}

TEST_F(InspectCompare, UnreadableOrInvalidFilesExitWithOne) {
    const std::string right = " '" + path("right.json") + "'";
    // A missing file, cut-off JSON, a string for a number, a top-level array, a folder, a number
    // beyond double range, 100000 open brackets, and an out-of-range number deep inside a nested
    // object.
    for (const std::string& left :
         {path("missing.json"), write("broken.json", "{\"pupilIrisRatio\":"),
          write("wrong.json", R"({"pupilIrisRatio":"32"})"), write("list.json", "[1]"), dir_.string(),
          write("huge.json", R"({"pupilIrisRatio":1e400})"), write("deep.json", std::string(100000, '[')),
          write("nested.json", R"({"anwAssessment":{"allShifts":[{"deviationPercent":-1e999}]}})")}) {
        // The right file is always valid, so the failure can only come from the left one.
        const ProgramRun r = run("--age 30 '" + left + "'" + right);
        EXPECT_EQ(r.exitCode, 1) << left;
        EXPECT_EQ(r.output, "") << left;
        EXPECT_THAT(r.errors, ::testing::StartsWith("oravel-inspect compare: ")) << left;
        EXPECT_THAT(r.errors, ::testing::HasSubstr(left)) << "names the file";
    }
}

TEST_F(InspectCompare, AnEyeResultPaddedWithUnknownKeysIsRefusedAtOnce) {
    std::string padded = R"({"pupilIrisRatio":32)";
    // One known key followed by 100000 unknown keys, so the file is far past the key limit.
    for (int i = 0; i < 100000; ++i)
        padded += ",\"pad" + std::to_string(i) + "\":0";
    const std::string left = write("padded.json", padded + "}");
    const ProgramRun r = run("--age 30 '" + left + "' '" + path("right.json") + "'");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.errors, ::testing::HasSubstr(left + ": invalid JSON: an object holds more than 256 keys"));
}

TEST_F(InspectCompare, AbsurdPupilSizesAreRefusedNamingTheField) {
    struct Case {
        const char* json;
        const char* field;
    };
    for (const Case& c : {Case{R"({"pupilIrisRatio":1.7e308,"pupilDiameterPx":10})", "pupilIrisRatio"},
                          Case{R"({"pupilIrisRatio":-1.7e308,"pupilDiameterPx":10})", "pupilIrisRatio"},
                          Case{R"({"pupilIrisRatio":-3,"pupilDiameterPx":10})", "pupilIrisRatio"},
                          Case{R"({"pupilIrisRatio":101,"pupilDiameterPx":10})", "pupilIrisRatio"},
                          Case{R"({"pupilIrisRatio":30,"pupilDiameterPx":-1.7e308})", "pupilDiameterPx"},
                          Case{R"({"pupilIrisRatio":30,"pupilDiameterPx":-0.5})", "pupilDiameterPx"}}) {
        const std::string file = write("absurd.json", c.json);
        for (const std::string& files :
             {"'" + file + "' '" + path("right.json") + "'", "'" + path("left.json") + "' '" + file + "'"}) {
            const ProgramRun r = run("--age 30 " + files);
            EXPECT_EQ(r.exitCode, 1) << c.json;
            EXPECT_EQ(r.output, "") << c.json;
            // StartsWith requires the field name to come right after the file path.
            EXPECT_THAT(r.errors, ::testing::StartsWith("oravel-inspect compare: " + file + ": " + c.field))
                << c.json;
        }
    }
    // The bounds themselves are sizes.
    write("edge.json", R"({"pupilIrisRatio":0,"pupilDiameterPx":0})");
    // Zero for both the ratio and the diameter is accepted, so the lower bound is inclusive.
    EXPECT_EQ(run("--age 30 '" + path("edge.json") + "' '" + path("right.json") + "'").exitCode, 0);
}

} // namespace
} // namespace oravel
