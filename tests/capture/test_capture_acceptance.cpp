/*
 * Tests the acceptance step that follows a camera capture. applyCaptureValidationConfig turns a
 * raw eye validation into the capture decision by forcing three checks to pass and needing 80% of
 * the checks; validationHint and checkLabel turn check keys into user text. cropAndSaveEyeImage
 * decodes the camera file, cuts a centred 3:4 portrait rectangle, writes it as a JPEG named by
 * timestamp into the EyeImages folder under the documents directory, and deletes the camera file.
 * On any failure it returns the path it was given. The crop tests share a fixture that owns a
 * temporary camera folder and clears the eye folder around each test.
 */
#include "capture/capture_acceptance.h"
#include "platform/atomic_file.h"
#include "platform/image_codec.h"
#include "platform/known_folders.h"
#include "tests/capture/drawn_eye.h"
#include "tests/capture/validation_checks.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

using namespace oravel;

using oravel::testing::keysOf;
using oravel::testing::valuesOf;

namespace {

// The seven check keys in the order rawWithFailures inserts them; the tests expect
// applyCaptureValidationConfig to keep this order.
const std::vector<std::string> kKeys = {
    "aspectRatio",          "hasCircle",         "hasDarkCenter", "hasTexture",
    "hasConcentricCircles", "colorDistribution", "edgeDensity"};

// A raw validation whose listed checks failed and all others passed, with the validator's decision.
EyeValidationResult rawWithFailures(const std::vector<std::string>& failed) {
    // Starts with no checks, then sets each of the seven keys, so the result always holds all of
    // them in kKeys order.
    EyeValidationResult raw;
    int passed = 0;
    for (const std::string& key : kKeys) {
        const bool ok = std::find(failed.begin(), failed.end(), key) == failed.end();
        raw.checks.set(key, ok);
        passed += ok ? 1 : 0;
    }
    // Mirrors the raw validator's rule of at least 5 of 7: two failures give 5/7 ≈ 0.714 and are
    // valid, three give 4/7 and are invalid.
    raw.confidence = passed / 7.0;
    raw.isValid = passed >= 5;
    // The message is set only for an invalid raw result, so the tests can see whether the config
    // keeps it or clears it.
    if (!raw.isValid)
        raw.message = "raw message";
    return raw;
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before the caller uses it; write errors are not checked.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::vector<std::uint8_t> readBytes(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray data = file.readAll();
    // Copied into a byte vector so it compares directly with what the codecs return.
    return {data.begin(), data.end()};
}

// Every pixel different from its neighbours, so a crop shifted by one pixel gives different bytes.
RgbImage gradientImage(int width, int height) {
    RgbImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3;
            // The casts wrap at 256; neighbours still differ, since the step in each channel is 1,
            // 5 or 7.
            p[0] = static_cast<std::uint8_t>(x * 7);
            p[1] = static_cast<std::uint8_t>(y * 5);
            p[2] = static_cast<std::uint8_t>(x + y);
        }
    return image;
}

RgbImage cropOf(const RgbImage& image, int x0, int y0, int width, int height) {
    RgbImage out;
    out.width = width;
    out.height = height;
    for (int y = y0; y < y0 + height; ++y)
        out.pixels.insert(out.pixels.end(), image.pixel(x0, y), image.pixel(x0, y) + 3 * width);
    return out;
}

} // namespace

// Traced: "only texture failed" gives 6/7 ≈ 86%, which is valid. hasTexture, hasCircle and
// edgeDensity failing leaves 5/7 ≈ 71% once edgeDensity is waived, which is invalid, and the raw
// message is kept. A raw-valid 5/7 with two image checks failed becomes invalid, but it has no
// message because the raw result had none.
TEST(ApplyCaptureValidationConfig, WaivesShapeColourAndEdgesAndNeedsEightyPercent) {
    struct Case {
        const char* what;
        std::vector<std::string> failed;
        bool valid;
        std::optional<std::string> message;
    };
    const Case cases[] = {
        {"all passed", {}, true, std::nullopt},
        {"only texture failed (6/7)", {"hasTexture"}, true, std::nullopt},
        {"waived checks failed", {"aspectRatio", "colorDistribution", "edgeDensity"}, true, std::nullopt},
        {"texture and circle failed (5/7), raw invalid too",
         {"hasTexture", "hasCircle", "edgeDensity"},
         false,
         "raw message"},
        {"raw valid with two image checks failed",
         {"hasDarkCenter", "hasConcentricCircles"},
         false,
         std::nullopt},
        {"every image check failed",
         {"hasCircle", "hasDarkCenter", "hasTexture", "hasConcentricCircles"},
         false,
         "raw message"},
    };
    for (const Case& c : cases) {
        const EyeValidationResult raw = rawWithFailures(c.failed);
        const EyeValidationResult result = applyCaptureValidationConfig(raw);
        EXPECT_EQ(result.isValid, c.valid) << c.what;
        EXPECT_EQ(result.message, c.message) << c.what;
        // The confidence is passed through from the raw result and is never recomputed after the
        // waiver.
        EXPECT_EQ(result.confidence, raw.confidence) << c.what;
        EXPECT_EQ(keysOf(result.checks), kKeys) << c.what;
        EXPECT_EQ(result.checks.find("aspectRatio"), true);
        EXPECT_EQ(result.checks.find("colorDistribution"), true);
        EXPECT_EQ(result.checks.find("edgeDensity"), true);
    }
}

// A raw result with no checks gets only the three waived keys, so it scores 3/3 and passes; a
// passing result has its message cleared.
TEST(ApplyCaptureValidationConfig, UndecodableResultPassesWithTheThreeWaivedKeys) {
    EyeValidationResult raw;
    raw.message = "Could not decode image";
    const EyeValidationResult result = applyCaptureValidationConfig(raw);
    EXPECT_TRUE(result.isValid);
    EXPECT_FALSE(result.message.has_value());
    EXPECT_EQ(result.confidence, 0.0);
    EXPECT_EQ(keysOf(result.checks),
              (std::vector<std::string>{"aspectRatio", "colorDistribution", "edgeDensity"}));
    EXPECT_EQ(valuesOf(result.checks), (std::vector<bool>{true, true, true}));

    // Keys it does not know keep their places; missing waived keys are added at the end.
    raw.checks = ValidationChecks{{"custom", false}, {"colorDistribution", false}, {"other", true}};
    const EyeValidationResult mixed = applyCaptureValidationConfig(raw);
    EXPECT_EQ(keysOf(mixed.checks), (std::vector<std::string>{"custom", "colorDistribution", "other",
                                                              "aspectRatio", "edgeDensity"}));
    // Only colorDistribution was false and it is now forced true, so just custom fails: 4 of 5 is
    // exactly 80%, which shows the threshold is inclusive.
    EXPECT_TRUE(mixed.isValid); // 4 of 5
}

// The cases show the order: aspectRatio before hasCircle, hasCircle and hasConcentricCircles
// before hasTexture, hasDarkCenter before hasTexture, and colorDistribution before edgeDensity. A
// result with no failed check gets the generic message.
TEST(ValidationHint, FirstFailedCheckInHintOrder) {
    struct Case {
        std::vector<std::string> failed;
        std::string hint;
    };
    const Case cases[] = {
        {{"aspectRatio", "hasCircle"}, "Image shape incorrect - ensure eye fills frame"},
        {{"hasDarkCenter", "hasCircle"}, "No eye detected - center iris in frame"},
        {{"hasTexture", "hasConcentricCircles"}, "No eye detected - center iris in frame"},
        {{"hasTexture", "hasDarkCenter"}, "No pupil detected - ensure good lighting"},
        {{"hasTexture"}, "No iris texture - move closer to eye"},
        {{"edgeDensity", "colorDistribution"}, "Unusual colors detected - avoid screens/reflections"},
        {{"edgeDensity"}, "Too many straight edges - this may not be an eye"},
        {{}, "Not a valid eye image - please try again"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(validationHint(rawWithFailures(c.failed)), c.hint) << ::testing::PrintToString(c.failed);

    EyeValidationResult sparse;
    // Only an entry stored as false counts as failed; keys that are missing are treated as neither
    // passed nor failed.
    sparse.checks = ValidationChecks{{"hasTexture", false}}; // absent entries do not count
    EXPECT_EQ(validationHint(sparse), "No iris texture - move closer to eye");
    EXPECT_EQ(validationHint(EyeValidationResult{}), "Not a valid eye image - please try again");
}

// A key without a label is shown as the key itself.
TEST(CheckLabel, DialogLabels) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"aspectRatio", "Image Shape"},
        {"hasCircle", "Circular Iris"},
        {"hasDarkCenter", "Dark Pupil"},
        {"hasTexture", "Iris Texture"},
        {"hasConcentricCircles", "Pupil-Iris Structure"},
        {"colorDistribution", "Natural Colors"},
        {"edgeDensity", "Edge Pattern"},
        {"unknownKey", "unknownKey"},
    };
    for (const auto& [key, label] : cases)
        EXPECT_EQ(checkLabel(key), label);
}

class CropAndSaveEyeImage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        // Creates the application object only once per process and never deletes it, so later
        // suites that check for an instance reuse it.
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        // Test mode is switched on before any folder lookup, so standard locations point at test
        // folders.
        QStandardPaths::setTestModeEnabled(true);
    }
    void SetUp() override {
        ASSERT_TRUE(camera.isValid());
        // Removes both a folder and a plain file at the eye folder path, because one test blocks
        // the folder by creating a file with its name.
        QDir(eyeFolder()).removeRecursively();
        QFile::remove(eyeFolder());
    }
    void TearDown() override { QDir(eyeFolder()).removeRecursively(); }

    static QString eyeFolder() { return documentsDirectory() + "/EyeImages"; }

    std::string cameraPicture(const RgbImage& image) {
        // Always the same name, so each call overwrites the previous camera picture.
        const std::string path = camera.filePath("CAP0001.png").toStdString();
        writeBytes(path, encodePng(image));
        return path;
    }

    QTemporaryDir camera;
};

// Crop width is round(height × 0.75) when the image is too wide, else crop height is round(width /
// 0.75), centred with integer halving. For 4000x3000 that is 2250 wide at x = 1750/2 = 875; for
// 1000x2000 it is 1333 high at y = 667/2 = 333; for 100x1 it is 1 wide at x = 99/2 = 49.
TEST_F(CropAndSaveEyeImage, CropsToPortraitSavesJpegAndDeletesTheCameraFile) {
    struct Case {
        int width, height;
        int x, y, cropWidth, cropHeight;
    };
    const Case cases[] = {
        {4000, 3000, 875, 0, 2250, 3000}, // landscape: bands at left and right
        {3000, 4000, 0, 0, 3000, 4000},   // exactly 3:4 keeps its size
        {1000, 2000, 0, 333, 1000, 1333}, // tall: bands at top and bottom
        {300, 300, 37, 0, 225, 300},      // square
        {100, 1, 49, 0, 1, 1},            // one row
        {1, 100, 0, 49, 1, 1},            // one column: height round(1 / 0.75) = 1
        {1, 1, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const RgbImage original = gradientImage(c.width, c.height);
        const std::string path = cameraPicture(original);
        // The name must carry milliseconds since the epoch read during the call, so the clock is
        // read on both sides of it.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();

        ::testing::internal::CaptureStderr();
        const std::string saved = cropAndSaveEyeImage(path);
        const std::string console = ::testing::internal::GetCapturedStderr();
        const qint64 after = QDateTime::currentMSecsSinceEpoch();

        const QFileInfo info(QString::fromStdString(saved));
        EXPECT_EQ(info.absolutePath(), QFileInfo(eyeFolder()).absoluteFilePath());
        const QRegularExpressionMatch name =
            QRegularExpression("^eye_OD_(\\d+)\\.jpg$").match(info.fileName());
        ASSERT_TRUE(name.hasMatch()) << saved;
        EXPECT_GE(name.captured(1).toLongLong(), before);
        EXPECT_LE(name.captured(1).toLongLong(), after);

        // Byte for byte what the codec makes of the expected rectangle at quality 95.
        EXPECT_EQ(readBytes(info.filePath()),
                  encodeJpeg(cropOf(original, c.x, c.y, c.cropWidth, c.cropHeight), 95));
        EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
        EXPECT_EQ(console, "✅ Saved OD eye PERMANENTLY: " + saved +
                               "\n   Original: " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                               " -> Cropped: " + std::to_string(c.cropWidth) + "x" +
                               std::to_string(c.cropHeight) + "\n");
        // The saved picture is removed so each case starts with an empty eye folder.
        QFile::remove(info.filePath());
    }
}

// Three failures — bytes that are not an image, a missing file, and a folder that cannot be made —
// each return the input path and keep the camera file; the read error carries the system's errno
// text.
TEST_F(CropAndSaveEyeImage, ProblemsReturnTheCameraFileUntouched) {
    const std::string undecodable = camera.filePath("broken.jpg").toStdString();
    writeBytes(undecodable, {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(cropAndSaveEyeImage(undecodable), undecodable);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Could not decode image, returning original\n");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(undecodable)));

    const std::string missing = camera.filePath("missing.jpg").toStdString();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(cropAndSaveEyeImage(missing), missing);
    const std::string readError = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(
        readError.starts_with("Crop error: Could not read " + missing + ": No such file or directory"))
        << readError;
    EXPECT_TRUE(readError.ends_with(" - returning original\n")) << readError;

    // The folder cannot be made: a plain file already has its name.
    ASSERT_TRUE(QDir().mkpath(documentsDirectory()));
    // Putting a plain file at the folder's path makes creating the folder fail.
    writeBytes(eyeFolder().toStdString(), {'x'});
    const std::string picture = cameraPicture(oravel::testing::drawColourEye({.width = 64, .height = 48}));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(cropAndSaveEyeImage(picture), picture);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Crop error: Cannot create folder '" + eyeFolder().toStdString() + "' - returning original\n");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(picture)));
    QFile::remove(eyeFolder());
}

// Replaces the write call and fails every time with ENOSPC, as a full disk would.
static long fullDiskWrite(int, const void*, std::size_t) {
    errno = ENOSPC;
    return -1;
}

TEST_F(CropAndSaveEyeImage, AFullDiskIsReportedAndLeavesNoPartialPicture) {
    const std::string picture = cameraPicture(oravel::testing::drawColourEye({.width = 64, .height = 48}));
    setFileWriteCallForTesting(&fullDiskWrite);
    ::testing::internal::CaptureStderr();
    const std::string result = cropAndSaveEyeImage(picture);
    const std::string console = ::testing::internal::GetCapturedStderr();
    // The normal write call is restored before any assertion, so a failing check cannot leave
    // later tests writing through the failing function.
    setFileWriteCallForTesting(nullptr);
    EXPECT_EQ(result, picture);
    const std::string prefix = "Crop error: Could not write " + eyeFolder().toStdString() + "/eye_OD_";
    EXPECT_TRUE(console.starts_with(prefix)) << console;
    EXPECT_TRUE(console.ends_with(".jpg: No space left on device - returning original\n")) << console;
    EXPECT_TRUE(QFile::exists(QString::fromStdString(picture)));
    // Hidden entries are included so that a leftover temporary file from the atomic write would
    // also fail the check.
    EXPECT_TRUE(QDir(eyeFolder()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        << "no picture and no temporary file is left";
}

TEST_F(CropAndSaveEyeImage, CameraFileThatCannotBeDeletedStillGivesTheCopy) {
    // A /proc/self/fd link reads as the file it points at but can never be unlinked, even by root.
    const std::string picture = cameraPicture(oravel::testing::drawColourEye({.width = 64, .height = 48}));
    const int fd = ::open(picture.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    // Skips where /proc/self/fd does not exist; the descriptor must stay open while the link is
    // used, because the link resolves only for an open descriptor.
    if (!QFile::exists(QString::fromStdString(link))) {
        ::close(fd);
        GTEST_SKIP() << "no /proc/self/fd";
    }
    ::testing::internal::CaptureStderr();
    const std::string saved = cropAndSaveEyeImage(link);
    const std::string console = ::testing::internal::GetCapturedStderr();
    ::close(fd);
    // Deleting the camera file fails, yet the saved copy is still returned and the failure is only
    // reported on standard error.
    EXPECT_NE(saved, link);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(saved)));
    EXPECT_NE(console.find("\nCould not delete temp file: "), std::string::npos) << console;
}
