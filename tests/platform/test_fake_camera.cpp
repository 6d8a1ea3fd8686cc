// The fake cameras the program and the tests run without hardware: the ORAVEL_FAKE_CAMERAS form, the
// folder cameras' errors, the frame cycle and the pictures, and the YUV 4:2:0 frames of the stream.

#include "platform/fake_camera.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/future_failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace oravel;

namespace {

// Creates the one application object on first call and keeps it until the process ends; argc and
// argv are static because Qt requires them to stay valid for the application's whole lifetime.
QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "test_fake_camera";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// Solid RGB32 picture, 40×30 by default, which is the preview size the folder camera test expects.
QImage filled(QColor color, QSize size = {40, 30}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

using oravel::testing::failureOf;

// Whitespace around names and folders is trimmed; the empty entry, the entry without '=' and the
// entry with an empty name are all dropped, leaving two cameras, each with an external lens.
TEST(FakeCameraEnvironmentValue, ParsesNameFolderEntries) {
    const auto cameras = FakeCameraSystem::fromEnvironmentValue(
        QStringLiteral("USB Iriscope=/tmp/eyes; Built-in = /tmp/other ;;broken;=nameless"));
    ASSERT_EQ(cameras.size(), 2u);
    EXPECT_EQ(cameras[0].name, QStringLiteral("USB Iriscope"));
    EXPECT_EQ(cameras[0].folder, QStringLiteral("/tmp/eyes"));
    EXPECT_EQ(cameras[0].lensDirection, CameraLensDirection::external);
    EXPECT_EQ(cameras[1].name, QStringLiteral("Built-in"));
    EXPECT_EQ(cameras[1].folder, QStringLiteral("/tmp/other"));
}

class FolderCameraTest : public ::testing::Test {
protected:
    void SetUp() override { app(); }

    // Builds a one-camera system over the folder, lists it and returns a controller for its only
    // camera; nothing is opened until initialize is called.
    std::unique_ptr<CameraController> open(const QString& folder) {
        FakeCameraSystem system({FakeCamera{.name = QStringLiteral("cam"), .folder = folder}});
        auto list = system.availableCameras().result();
        return system.createController(list.at(0), ResolutionPreset::high, false, ImageFormatGroup::jpeg);
    }

    // A fresh temporary folder for each test, removed with its contents when the fixture is
    // destroyed.
    QTemporaryDir dir_;
};

TEST_F(FolderCameraTest, MissingOrEmptyFolderFailsToOpenWithItsPath) {
    const QString missing = dir_.filePath(QStringLiteral("nowhere"));
    auto controller = open(missing);
    EXPECT_EQ(failureOf(controller->initialize()),
              QStringLiteral("Camera folder does not exist: ") + missing);
    EXPECT_FALSE(controller->isOpen());

    // The temporary QFile creates an empty text file and closes it at the end of the statement, so
    // the folder holds a file but no image.
    QFile(dir_.filePath(QStringLiteral("notes.txt"))).open(QIODevice::WriteOnly);
    auto empty = open(dir_.path());
    EXPECT_EQ(failureOf(empty->initialize()),
              QStringLiteral("Camera folder holds no readable image: ") + dir_.path());
}

// Files are saved out of name order so that the frame order must come from sorting names, not from
// the order in which they were written: blue a.png, red b.png, green c.jpg.
TEST_F(FolderCameraTest, CyclesThroughTheImagesInNameOrderAndPicturesTheFrameShown) {
    filled(Qt::red).save(dir_.filePath(QStringLiteral("b.png")));
    filled(Qt::blue).save(dir_.filePath(QStringLiteral("a.png")));
    filled(Qt::green).save(dir_.filePath(QStringLiteral("c.jpg")));
    auto controller = open(dir_.path());
    EXPECT_EQ(failureOf(controller->initialize()), QString());
    ASSERT_TRUE(controller->isOpen());
    EXPECT_EQ(controller->previewSize(), std::optional<QSize>(QSize(40, 30)));
    EXPECT_EQ(controller->currentPreviewFrame().pixelColor(5, 5), QColor(Qt::blue));

    // The test relies on the fake system's controllers being FakeCameraController, the only way to
    // step frames by hand.
    auto* fake = static_cast<FakeCameraController*>(controller.get());
    fake->advanceFrame();
    EXPECT_EQ(controller->currentPreviewFrame().pixelColor(5, 5), QColor(Qt::red));

    // The picture is of the frame shown (red); JPEG is lossy, so its colour is checked with
    // thresholds rather than exact equality.
    const QString path = controller->takePicture().result();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(3).startsWith("\xFF\xD8\xFF")) << "a JPEG file";
    const QImage picture(path);
    EXPECT_GT(picture.pixelColor(5, 5).red(), 200);
    EXPECT_LT(picture.pixelColor(5, 5).blue(), 60);
    file.remove();

    // From red, two steps pass green and wrap back to the first image.
    fake->advanceFrame();
    fake->advanceFrame();
    EXPECT_EQ(controller->currentPreviewFrame().pixelColor(5, 5), QColor(Qt::blue))
        << "after the last, the first";

    controller->release().waitForFinished();
    EXPECT_FALSE(controller->isOpen());
    // A released controller refuses pictures with some non-empty message.
    EXPECT_FALSE(failureOf(controller->takePicture()).isEmpty());
}

TEST_F(FolderCameraTest, APictureThatCannotBeWrittenSaysWhy) {
    filled(Qt::red).save(dir_.filePath(QStringLiteral("a.png")));
    auto controller = open(dir_.path());
    ASSERT_EQ(failureOf(controller->initialize()), QString());
    QString failure;
    {
        // Files are limited to 100 bytes only inside this block, so the limit is lifted before
        // anything else is written; asserting active stops the test rather than letting it pass
        // when no limit could be set.
        const oravel::testing::FileSizeLimit fullDisk(100);
        ASSERT_TRUE(fullDisk.active());
        failure = failureOf(controller->takePicture());
    }
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Could not write the picture to ")))
        << failure.toStdString();
    // The failure joins the target path, which ends in .jpg, with the system's error text.
    EXPECT_TRUE(failure.endsWith(QStringLiteral(".jpg: File too large"))) << failure.toStdString();
}

// With no temporary folder at all (TMPDIR naming a relative folder that is not there) the picture is
// refused instead of landing in the working folder under a bare name.
TEST_F(FolderCameraTest, WithoutATemporaryFolderNoPictureIsTaken) {
    filled(Qt::red).save(dir_.filePath(QStringLiteral("a.png")));
    auto controller = open(dir_.path());
    ASSERT_EQ(failureOf(controller->initialize()), QString());
    // Whether TMPDIR was set is kept apart from its value, so that an unset variable is unset
    // again afterwards rather than set to an empty string.
    const bool hadTemporaryFolder = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray saved = qgetenv("TMPDIR");
    const QString workingFolder = QDir::currentPath();
    QTemporaryDir working;
    // Working in an empty folder of its own makes any file written under a bare name show up in
    // the listing below.
    ASSERT_TRUE(QDir::setCurrent(working.path()));
    qputenv("TMPDIR", "no-such-relative-folder");
    const QString failure = failureOf(controller->takePicture());
    if (hadTemporaryFolder)
        qputenv("TMPDIR", saved);
    else
        qunsetenv("TMPDIR");
    // The listing is taken while that folder is still current, then the original working folder is
    // restored before any expectation is checked.
    const QStringList left = QDir(working.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QDir::setCurrent(workingFolder);
    EXPECT_EQ(failure, QStringLiteral("No temporary folder found"));
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
}

TEST(FakeCameraStream, DeliversYuv420FramesUntilStopped) {
    app();
    // One 5×3 frame of colour (200, 100, 50), so every luma byte should be the same.
    FakeCamera camera{.name = QStringLiteral("cam"), .frames = {filled(QColor(200, 100, 50), {5, 3})}};
    FakeCameraController controller(camera);
    controller.initialize().waitForFinished();
    std::vector<CameraImage> frames;
    controller.startImageStream([&](const CameraImage& frame) { frames.push_back(frame); }).waitForFinished();
    EXPECT_TRUE(controller.isStreamingImages());
    // Frames reach the callback during advanceFrame itself, so exactly one frame is present
    // straight after.
    controller.advanceFrame();
    ASSERT_EQ(frames.size(), 1u);
    const CameraImage& frame = frames[0];
    EXPECT_EQ(frame.width, 5);
    EXPECT_EQ(frame.height, 3);
    ASSERT_EQ(frame.planes.size(), 3u);
    EXPECT_EQ(frame.firstPlane().bytesPerRow, 5);
    EXPECT_EQ(frame.firstPlane().bytes.size(), 15);
    // 0.299 * 200 + 0.587 * 100 + 0.114 * 50 = 124.2
    EXPECT_EQ(quint8(frame.firstPlane().bytes[7]), 124);
    // A 5×3 frame gives chroma of 3×2 = 6 bytes.
    EXPECT_EQ(frame.planes[1].bytes.size(), 3 * 2) << "chroma at half size, rounded up";

    controller.stopImageStream().waitForFinished();
    // Once the stream is stopped, advancing delivers nothing more.
    controller.advanceFrame();
    EXPECT_EQ(frames.size(), 1u);
}

TEST(FakeCameraScript, ScriptedFailuresAndUnpluggedCameras) {
    app();
    FakeCameraSystem system({FakeCamera{.name = QStringLiteral("a"),
                                        .frames = {filled(Qt::gray)},
                                        .openError = QStringLiteral("busy\nsecond line")}});
    auto list = system.availableCameras().result();
    auto controller =
        system.createController(list[0], ResolutionPreset::high, false, ImageFormatGroup::yuv420);
    // The scripted open error comes back verbatim, newline included.
    EXPECT_EQ(failureOf(controller->initialize()), QStringLiteral("busy\nsecond line"));
    // The format asked for is recorded even though opening failed.
    EXPECT_EQ(system.lastFormat, std::optional(ImageFormatGroup::yuv420));

    system.setCameras({});
    // A description listed earlier no longer finds its camera once the system's cameras are
    // replaced, and this only shows when the controller opens.
    auto gone = system.createController(list[0], ResolutionPreset::high, false, ImageFormatGroup::jpeg);
    EXPECT_EQ(failureOf(gone->initialize()), QStringLiteral("Camera not found: a"));

    // A list error makes availableCameras itself fail.
    system.listError = QStringLiteral("no access");
    EXPECT_EQ(failureOf(system.availableCameras()), QStringLiteral("no access"));
}

} // namespace

namespace {

// Names from whichever camera system the process currently resolves to, waiting for the list.
QStringList cameraNames() {
    QStringList names;
    for (const CameraDescription& camera : cameraSystem().availableCameras().result())
        names << camera.name;
    return names;
}

// The process's cameras: a test's stand-in, else the folder fake of ORAVEL_FAKE_CAMERAS, else the
// machine's (the program installs Qt Multimedia's at start), else none at all. Each lasts only while
// installed, so one test's cameras never reach the next.
TEST(ProcessCameras, AnInstalledSystemThenTheFoldersThenTheMachinesThenNone) {
    app();
    const QByteArray saved = qgetenv("ORAVEL_FAKE_CAMERAS");
    // Unset so that the folder fake cannot take precedence over the systems installed below; it is
    // restored at the end only if it was set before.
    qunsetenv("ORAVEL_FAKE_CAMERAS");
    FakeCameraSystem machine({FakeCamera{.name = QStringLiteral("Webcam")}});
    FakeCameraSystem installed({FakeCamera{.name = QStringLiteral("Scripted")}});

    EXPECT_EQ(cameraNames(), QStringList()) << "no camera layer";
    setMachineCameraSystem(&machine);
    EXPECT_EQ(cameraNames(), QStringList{QStringLiteral("Webcam")});
    setCameraSystem(&installed);
    EXPECT_EQ(cameraNames(), QStringList{QStringLiteral("Scripted")});
    // Removing the installed system falls back to the machine's, and removing that leaves none;
    // both pointers are reset before the locals they point to go out of scope.
    setCameraSystem(nullptr);
    EXPECT_EQ(cameraNames(), QStringList{QStringLiteral("Webcam")});
    setMachineCameraSystem(nullptr);
    EXPECT_EQ(cameraNames(), QStringList());
    // With no camera system a controller is still returned, and it fails only when initialized.
    auto controller = cameraSystem().createController({QStringLiteral("Webcam"), {}, "Webcam"},
                                                      ResolutionPreset::high, false, ImageFormatGroup::jpeg);
    EXPECT_EQ(failureOf(controller->initialize()), QStringLiteral("Camera not found: Webcam"));

    if (!saved.isNull())
        qputenv("ORAVEL_FAKE_CAMERAS", saved);
}

} // namespace
