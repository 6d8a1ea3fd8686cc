/*
 * Runs the `report` command of oravel-inspect on two synthetic eye photos, which are rendered once
 * for the whole suite. It checks the JSON, text and PDF reports and a left eye taken from a result
 * file. It also checks the run's effects on the environment: the temporary folder when there is no
 * runtime folder, and a font set-up with no system fonts. Failures are checked too: an undecodable
 * image and an unwritable output exit with 1, while an output that is an input, or bad arguments,
 * exit with 2.
 */
#include "engine/record_json.h"
#include "platform/image_codec.h"
#include "tests/support/gui_application.h"
#include "tests/support/program_run.h"
#include "tools/synth/synth_eye.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace oravel {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::ProgramRun;
using testing::readText;
using testing::runProgram;

// Two synthetic eyes rendered once for every test of the suite.
class InspectReport : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testing::ensureGuiApplication();
        dir_ = fs::temp_directory_path() / ("oravel_report_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        const auto render = [](SynthEyeSide side, const char* file) {
            const std::vector<std::uint8_t> jpeg =
                encodeJpeg(renderSynthEye(randomParams(11, side, 640, 480)), 92);
            std::ofstream(dir_ / file, std::ios::binary)
                .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
        };
        render(SynthEyeSide::OD, "right.jpg");
        render(SynthEyeSide::OS, "left.jpg");
        // A text file with an image extension, for the decoding failure.
        std::ofstream(dir_ / "broken.jpg") << "not a picture";
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    static std::string path(const std::string& name) { return (dir_ / name).string(); }

    static ProgramRun run(const std::string& arguments) {
        return runProgram("oravel-inspect", "report " + arguments);
    }

    // The name holds a space, so it is single-quoted to stay one argument.
    static std::string person() { return "--name 'Ann Lee' --sex female --age 42 --complaints 'Headaches'"; }
    static std::string eyes() {
        return "--right '" + path("right.jpg") + "' --left '" + path("left.jpg") + "'";
    }

    static fs::path dir_;
};

fs::path InspectReport::dir_;

TEST_F(InspectReport, AnalysesBothImagesIntoTheJsonReport) {
    const ProgramRun r = run("--format json " + eyes() + " " + person() + " --out '" + path("r.json") + "'");
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    // The report goes to the --out file, not to standard output, so the test reads it back.
    const Json json = Json::parse(readText(path("r.json")));
    EXPECT_EQ(json["person"]["name"], "Ann Lee");
    EXPECT_EQ(json["person"]["mainComplaints"], "Headaches");
    EXPECT_TRUE(json["rightEye"].is_object());
    EXPECT_TRUE(json["leftEye"].is_object());
    EXPECT_TRUE(json["anisocoria"].is_object());
    EXPECT_TRUE(json["ageNorm"].is_object());
    // With only the two photos and the person's details, the capture metrics report this status.
    EXPECT_EQ(json["captureMetrics"]["distanceMatchStatus"], "Incomplete data");
}

TEST_F(InspectReport, WritesTheTextReportInTheChosenLanguage) {
    const ProgramRun r =
        run("--format txt " + eyes() + " " + person() + " --locale ja --out '" + path("r.txt") + "'");
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    const std::string text = readText(path("r.txt"));
    // Even with `--locale ja`, the test expects these English section and field labels.
    EXPECT_THAT(text, HasSubstr("--- RIGHT EYE (OD) ---\nGrade: "));
    EXPECT_THAT(text, HasSubstr("\nName: Ann Lee\n"));
    EXPECT_TRUE(
        text.ends_with("END OF REPORT\n============================================================\n"));
}

TEST_F(InspectReport, WritesThePdfReport) {
    const ProgramRun r = run("--format pdf " + eyes() + " " + person() + " --out '" + path("r.pdf") + "'");
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_TRUE(readText(path("r.pdf")).starts_with("%PDF-"));
}

// Without XDG_RUNTIME_DIR the toolkit would make a runtime folder of its own in the temporary folder
// (runtime-<user>); the report's run leaves nothing there.
TEST_F(InspectReport, WithoutARuntimeFolderTheReportLeavesNothingInTheTemporaryFolder) {
    const QTemporaryDir temporary;
    // Both variables are saved so they can be put back after the run.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray tmpdir = qgetenv("TMPDIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    const ProgramRun r = run("--format pdf " + eyes() + " " + person() + " --out '" + path("own.pdf") + "'");
    // They are restored before any ASSERT, so a failure cannot carry the changed environment into
    // later tests.
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("TMPDIR", tmpdir);
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_TRUE(readText(path("own.pdf")).starts_with("%PDF-"));
    // Hidden entries are listed too, so a dot-named folder left behind would also fail the check.
    EXPECT_EQ(QDir(temporary.path())
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                  .join(u' ')
                  .toStdString(),
              "");
}

// Where the system has no fonts at all (a font set-up whose one folder is empty), the PDF is drawn
// with the font the program ships: every Latin letter is there to copy and search. What no font can
// draw (𠮷 without the machine's Japanese font) is left out and named on the console, never saved
// as an empty box.
TEST_F(InspectReport, APdfMadeWhereTheSystemHasNoFontsHoldsItsTextAndNamesWhatItLeftOut) {
    // The PDF text is read back with pdftotext; without it the test cannot check anything.
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    fs::create_directories(dir_ / "no-fonts");
    fs::create_directories(dir_ / "font-cache");
    // The font configuration lists only an empty folder, and a cache folder inside the test
    // folder, so no system font can be found.
    std::ofstream(path("empty-fonts.conf"))
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig><dir>"
        << path("no-fonts") << "</dir><cachedir>" << path("font-cache") << "</cachedir></fontconfig>\n";
    ::setenv("FONTCONFIG_FILE", path("empty-fonts.conf").c_str(), 1);
    // The name mixes Latin letters with diacritics and one character the shipped font cannot draw.
    const ProgramRun r =
        run("--format pdf " + eyes() +
            " --name 'Zoë 𠮷 Ünï Łukasz' --sex female --age 42 --complaints 'Kopfschmerzen ä'"
            " --out '" +
            path("no-fonts.pdf") + "'");
    ::unsetenv("FONTCONFIG_FILE");
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    // The warning on standard error names both the left-out character and the whole line it came
    // from.
    EXPECT_THAT(
        r.errors,
        HasSubstr("⚠️ PDF: no font can draw 𠮷, left out of \"Name: Zoë 𠮷 Ünï Łukasz\""));
    // The "-" makes pdftotext write the extracted text to its standard output, which is read
    // through the pipe.
    FILE* pipe = ::popen(("pdftotext -enc UTF-8 '" + path("no-fonts.pdf") + "' -").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string extracted;
    char buffer[4096];
    // Reads in 4 KB chunks until fread returns 0 at the end of the stream.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        extracted.append(buffer, n);
    ::pclose(pipe);
    // Only one space stands where the left-out character was.
    EXPECT_THAT(extracted, HasSubstr("Name: Zoë Ünï Łukasz\n"));
    EXPECT_THAT(extracted, HasSubstr("Complaints: Kopfschmerzen ä\n"));
    EXPECT_THAT(extracted, HasSubstr("PUPIL ANALYSIS REPORT"));
    EXPECT_THAT(extracted, HasSubstr("Reference Values"));
}

TEST_F(InspectReport, TakesAnEyeResultFromAFileInsteadOfItsImage) {
    // This result carries only a ratio and a grade; --left-json takes the place of --left.
    std::ofstream(path("left-result.json")) << R"({"pupilIrisRatio":32.5,"qualityGrade":"B"})";
    const ProgramRun r =
        run("--format json --right '" + path("right.jpg") + "' --left-json '" + path("left-result.json") +
            "' " + person() + " --out '" + path("mixed.json") + "'");
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    const Json json = Json::parse(readText(path("mixed.json")));
    // The values from the file appear unchanged in the report's left eye.
    EXPECT_EQ(json["leftEye"]["pupilIrisRatio"], 32.5);
    EXPECT_EQ(json["leftEye"]["qualityGrade"], "B");
}

TEST_F(InspectReport, AnUndecodableImageFailsWithTheEngineMessageAndWritesNothing) {
    const ProgramRun r = run("--format json --right '" + path("broken.jpg") + "' --left '" +
                             path("left.jpg") + "' " + person() + " --out '" + path("broken.json") + "'");
    EXPECT_EQ(r.exitCode, 1);
    // The engine's message is passed through to standard error, and no report file is created.
    EXPECT_THAT(r.errors, HasSubstr("Exception: Could not decode image"));
    EXPECT_FALSE(fs::exists(path("broken.json")));
}

TEST_F(InspectReport, AnOutputThatCannotBeWrittenIsAnError) {
    const ProgramRun r =
        run("--format txt " + eyes() + " " + person() + " --out '" + path("missing/r.txt") + "'");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.errors, HasSubstr("Could not write"));
    EXPECT_FALSE(fs::exists(path("missing")));
}

TEST_F(InspectReport, AnOutputThatIsOneOfTheInputsIsRefusedAndLeftAsItWas) {
    const std::string photo = readText(path("right.jpg"));
    fs::create_directories(dir_ / "sub");
    // The second path reaches left.jpg through `sub/..`, so the match must compare resolved paths,
    // not strings; `sub` is created so that path exists.
    for (const std::string& out : {path("right.jpg"), path("sub/../left.jpg")}) {
        const ProgramRun r = run("--format txt " + eyes() + " " + person() + " --out '" + out + "'");
        EXPECT_EQ(r.exitCode, 2) << out;
        EXPECT_THAT(r.errors, HasSubstr("is one of the input files")) << out;
    }
    // Neither refused run changed the photo's bytes.
    EXPECT_EQ(readText(path("right.jpg")), photo);
}

TEST_F(InspectReport, BadArgumentsAreUsageErrors) {
    // An unknown format, a missing name, sex "other", age 121, an unknown locale, and a PDF built
    // with both eyes taken from JSON files are each a usage error (2).
    for (const std::string& arguments :
         {"--format doc " + eyes() + " " + person() + " --out x",
          "--format txt " + eyes() + " --sex male --age 3 --out x",
          "--format txt " + eyes() + " --name A --sex other --age 3 --out x",
          "--format txt " + eyes() + " --name A --sex male --age 121 --out x",
          "--format txt " + eyes() + " " + person() + " --locale zz --out x",
          "--format pdf --right-json a --left-json b " + person() + " --out x"}) {
        EXPECT_EQ(run(arguments).exitCode, 2) << arguments;
    }
}

} // namespace
} // namespace oravel
