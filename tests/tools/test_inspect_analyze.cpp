/*
 * Runs the oravel-inspect program's analyze and image-info commands as separate processes on image
 * files written to a per-test temporary directory, and checks exit code, standard output and
 * standard error. Pictures come from the synthetic eye renderer as PNG or JPEG, sometimes altered
 * byte by byte, and expected analysis output is recomputed in-process with the same decoder and
 * analyzer. The fixture creates the directory before each test and removes it after. Exit code 0
 * means success, 1 a file that cannot be read, decoded or is too large, and 2 bad arguments.
 */
#include "engine/eye_analysis.h"
#include "engine/record_json.h"
#include "platform/image_codec.h"
#include "tests/support/gui_application.h"
#include "tests/support/ink_jpeg.h"
#include "tests/support/program_run.h"
#include "tools/synth/synth_eye.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace oravel {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;
using testing::runProgram;

class InspectAnalyze : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::ensureGuiApplication(); }
    void SetUp() override {
        // The process id keeps concurrent runs of the suite apart; tests within one process reuse
        // the same name, which works because TearDown removes the whole directory after each test.
        dir_ = fs::temp_directory_path() / ("oravel_analyze_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        // The unnamed stream is destroyed at the end of this statement, so the bytes are flushed
        // and the file closed before the path is returned and handed to the program.
        std::ofstream(dir_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return (dir_ / name).string();
    }

    static ProgramRun run(const std::string& arguments) {
        // Every call goes through the analyze subcommand; image-info checks call runProgram
        // directly.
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
    // The expected text is the library's own JSON for the same decoded pixels plus one newline, so
    // the program must match it byte for byte.
    const std::string expected = encodeJson(EyeImageAnalyzer().analyzeEye(*decoded, false).toJson()) + "\n";

    const ProgramRun plain = run("--eye OS '" + path + "'");
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.output, expected);
    EXPECT_EQ(plain.errors, "");

    const ProgramRun timed = run("--timing --eye OS '" + path + "'");
    EXPECT_EQ(timed.exitCode, 0);
    EXPECT_EQ(timed.output, expected);
    // With --timing standard error must hold nothing but one JSON object of exactly two
    // non-negative durations, while standard output stays identical to the untimed run.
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

// A phone photo stored sideways with EXIF orientation 6 (turn a quarter clockwise to show it) is
// analysed as the picture stands, like the same photo stored upright.
TEST_F(InspectAnalyze, AnExifOrientedPhotoIsAnalysedUpright) {
    SynthEyeParams params = defaultParams(320, 240, SynthEyeSide::OD);
    params.pupilOffset = 14;
    params.pupilOffsetAngle = 300;
    const RgbImage upright = renderSynthEye(params);
    // Stored a quarter turn anticlockwise, which orientation 6 undoes.
    RgbImage stored{upright.height, upright.width, std::vector<std::uint8_t>(upright.pixels.size())};
    for (int y = 0; y < stored.height; ++y)
        for (int x = 0; x < stored.width; ++x)
            std::copy_n(upright.pixel(upright.width - 1 - y, x), 3,
                        stored.pixels.begin() + (static_cast<std::ptrdiff_t>(y) * stored.width + x) * 3);
    std::vector<std::uint8_t> sideways = encodeJpeg(stored, 95);
    const std::vector<std::uint8_t> exif = {0xFF, 0xE1, 0, 34, 'E', 'x', 'i', 'f', 0,    0,    'I', 'I',
                                            42,   0,    8, 0,  0,   0,   1,   0,   0x12, 0x01, 3,   0,
                                            1,    0,    0, 0,  6,   0,   0,   0,   0,    0,    0,   0};
    // Inserted right after the two-byte start-of-image marker so the EXIF segment is the first one
    // a decoder meets.
    sideways.insert(sideways.begin() + 2, exif.begin(), exif.end());
    const Json asStored = Json::parse(run("--eye OD '" + write("sideways.jpg", sideways) + "'").output);
    const Json asTaken =
        Json::parse(run("--eye OD '" + write("upright.jpg", encodeJpeg(upright, 95)) + "'").output);
    // Angle and ratio are compared with tolerances because the two files are compressed from
    // differently oriented pixels and need not decode identically.
    EXPECT_EQ(asStored["decentrationPatternName"], asTaken["decentrationPatternName"]);
    EXPECT_NEAR(asStored["decentrationAssessment"]["rawOffsetAngle"].get<double>(),
                asTaken["decentrationAssessment"]["rawOffsetAngle"].get<double>(), 3.0);
    EXPECT_NEAR(asStored["pupilIrisRatio"].get<double>(), asTaken["pupilIrisRatio"].get<double>(), 0.5);
}

TEST_F(InspectAnalyze, UndecodableFilesGiveTheDecodeError) {
    const std::vector<std::uint8_t> text = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    std::vector<std::uint8_t> png = encodePng(renderSynthEye(defaultParams(320, 240, SynthEyeSide::OD)));
    png.resize(40); // header and part of the first chunk only
    // The empty initializer writes a zero-byte file, so the three cases are non-image text, no
    // bytes at all and a truncated PNG.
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
    // Only the file name is required to appear, since the wording of a read failure is not fixed
    // here.
    EXPECT_NE(missing.errors.find("missing.png"), std::string::npos);
}

// A photo cut short once decoded with grey rows and was measured as if whole; one that only lacks
// its end marker still has every row.
// A CMYK one (a scanner's or a publishing program's) the same.
TEST_F(InspectAnalyze, AJpegCutShortIsRefusedAndOneWithoutItsEndMarkerIsAnalysed) {
    const RgbImage eye = renderSynthEye(defaultParams(640, 480, SynthEyeSide::OD));
    const std::pair<const char*, std::vector<std::uint8_t>> files[] = {
        {"YCbCr", encodeJpeg(eye, 92)},
        {"CMYK", test_pictures::inkJpeg(eye, test_pictures::InkSpace::cmyk)},
    };
    for (const auto& [space, jpeg] : files) {
        SCOPED_TRACE(space);
        // At every kept fraction both commands must refuse the file; analyze reports through an
        // exception message while image-info names the file.
        for (const double kept : {0.01, 0.25, 0.3, 0.5}) {
            const std::string cut = write("cut.jpg", test_pictures::cutShort(jpeg, kept));
            const ProgramRun r = run("--eye OD '" + cut + "'");
            EXPECT_EQ(r.exitCode, 1) << kept;
            EXPECT_EQ(r.output, "") << kept;
            EXPECT_EQ(r.errors, "Exception: Could not decode image\n") << kept;
            const ProgramRun info = runProgram("oravel-inspect", "image-info '" + cut + "'");
            EXPECT_EQ(info.exitCode, 1) << kept;
            EXPECT_EQ(info.errors, "Could not decode image: " + cut + "\n") << kept;
        }
        const ProgramRun whole = run("--eye OD '" + write("whole.jpg", jpeg) + "'");
        const ProgramRun noEnd =
            run("--eye OD '" + write("no_end.jpg", {jpeg.begin(), jpeg.end() - 2}) + "'");
        EXPECT_EQ(whole.exitCode, 0) << whole.errors;
        EXPECT_EQ(noEnd.exitCode, 0) << noEnd.errors;
        EXPECT_EQ(noEnd.output, whole.output);
    }
}

TEST_F(InspectAnalyze, APictureAboveTheLimitIsRefusedNamingItsSize) {
    // A JPEG whose frame header claims 12000 x 9000: refused before anything is decoded.
    std::vector<std::uint8_t> jpeg = encodeJpeg(renderSynthEye(defaultParams(64, 48, SynthEyeSide::OD)), 90);
    const std::uint8_t startOfFrame[] = {0xFF, 0xC0};
    const auto frame =
        std::search(jpeg.begin(), jpeg.end(), std::begin(startOfFrame), std::end(startOfFrame));
    ASSERT_NE(frame, jpeg.end());
    // In a baseline frame header the two bytes after the marker are the segment length and one
    // byte the precision, so offsets 5-6 hold the height and 7-8 the width, both big-endian.
    frame[5] = 9000 >> 8;
    frame[6] = 9000 & 0xFF;
    frame[7] = 12000 >> 8;
    frame[8] = 12000 & 0xFF;
    const ProgramRun r = run("--eye OD '" + write("huge.jpg", jpeg) + "'");
    EXPECT_EQ(r.exitCode, 1);
    // 12000 x 9000 = 108,000,000 pixels, printed as 108.0 megapixels, which exceeds the 100
    // megapixel limit.
    EXPECT_EQ(
        r.errors,
        "Exception: Image too large: 12000 x 9000 pixels (108.0 megapixels); at most 100 megapixels can be "
        "analysed\n");
}

// image-info says what is wrong with a file it cannot read, not that it could not be decoded.
TEST_F(InspectAnalyze, ImageInfoNamesWhyAFileCannotBeRead) {
    // The first two cases fail before decoding and report the system's reason, while a readable
    // but non-image file still gets the decode message.
    const struct {
        std::string path;
        std::string errors;
    } cases[] = {
        {(dir_ / "missing.jpg").string(),
         "Could not read " + (dir_ / "missing.jpg").string() + ": No such file or directory\n"},
        {dir_.string(), "Could not read " + dir_.string() + ": Is a directory\n"},
        {write("text.jpg", {'n', 'o'}), "Could not decode image: " + (dir_ / "text.jpg").string() + "\n"},
    };
    for (const auto& c : cases) {
        const ProgramRun r = runProgram("oravel-inspect", "image-info '" + c.path + "'");
        EXPECT_EQ(r.exitCode, 1) << c.path;
        EXPECT_EQ(r.errors, c.errors);
    }
    const ProgramRun r = runProgram(
        "oravel-inspect",
        "image-info '" +
            write("eye.png", encodePng(renderSynthEye(defaultParams(64, 48, SynthEyeSide::OD)))) + "'");
    // On success image-info prints only the decoded dimensions as a one-line JSON object.
    EXPECT_EQ(r.output, "{\"width\":64,\"height\":48}\n");
}

TEST_F(InspectAnalyze, BadArgumentsExitWithTwo) {
    // The three bytes are not a decodable image, so getting exit code 2 rather than 1 shows the
    // arguments are rejected before the file is opened.
    const std::string file = " '" + write("x.png", {1, 2, 3}) + "'";
    // Cases in order: no --eye, --eye with no side before the path, an unknown side, a lowercase
    // side, no file, two files, and an option analyze does not accept.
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
