// The whole auto-capture screen as the program runs it: the folder camera of ORAVEL_FAKE_CAMERAS
// streams synthetic eye pictures, the screen counts ready frames, counts down in real time, takes and
// validates the picture, saves its 3:4 crop in Documents/EyeImages and hands the result back.

#include "tests/shell/gui_harness.h"

#include "capture/auto_capture_screen.h"
#include "platform/known_folders.h"
#include "tests/capture/capture_test_support.h"
#include "ui/navigator.h"

#include <QDir>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>

using namespace oravel;
using namespace oravel::testing;

namespace {

class AutoCaptureFlowTest : public GuiTest {
protected:
    static void SetUpTestSuite() {
        guiApplication();
        folder_ = new QTemporaryDir;
        readyEyePicture().save(folder_->filePath(QStringLiteral("eye.png")));
        qputenv("ORAVEL_FAKE_CAMERAS", ("Iriscope=" + folder_->path()).toUtf8());
    }
    static void TearDownTestSuite() {
        qunsetenv("ORAVEL_FAKE_CAMERAS");
        delete folder_;
    }
    void SetUp() override {
        GuiTest::SetUp();
        setAudioSystem(&audio);
        setHaptics(&haptics);
        start();
        goHome();
    }
    void TearDown() override {
        stop();
        setHaptics(nullptr);
        setAudioSystem(nullptr);
        GuiTest::TearDown();
    }

    static QTemporaryDir* folder_;
    RecordingAudioSystem audio;
    RecordingHaptics haptics;
};

QTemporaryDir* AutoCaptureFlowTest::folder_ = nullptr;

TEST_F(AutoCaptureFlowTest, CountsDownCapturesAndHandsBackTheSavedPortrait) {
    Navigator& navigator = *Navigator::application();
    QWidget* below = navigator.topRoute();
    std::vector<std::optional<CaptureResult>> delivered;
    openAutoCaptureScreen([&](std::optional<CaptureResult> result) { delivered.push_back(result); });
    settle();
    auto* screen = navigator.topRouteAs<AutoCaptureScreen>();
    ASSERT_NE(screen, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(screen->state().isInitialized, 5000);
    EXPECT_EQ(screen->state().selectedCamera->name, QStringLiteral("Iriscope"));

    QTRY_VERIFY_WITH_TIMEOUT(screen->state().countdown.has_value(), 10000);
    EXPECT_GE(screen->state().goodFrameCount, 15);
    QTRY_VERIFY_WITH_TIMEOUT(screen->state().isCapturing, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), std::size_t(1), 30000);
    settle();

    ASSERT_TRUE(delivered.front());
    const CaptureResult& result = *delivered.front();
    const QFileInfo saved(result.imagePath);
    EXPECT_EQ(saved.absolutePath(), QDir(documentsDirectory()).filePath(QStringLiteral("EyeImages")));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^eye_OD_\\d{13}\\.jpg$")).match(saved.fileName()).hasMatch())
        << saved.fileName().toStdString();
    EXPECT_EQ(QImageReader(result.imagePath).size(), QSize(540, 720));
    EXPECT_DOUBLE_EQ(result.zoomLevel, 1.5);
    ASSERT_TRUE(result.irisDiameterPx);
    EXPECT_GT(*result.irisDiameterPx, 1280 * 0.13);
    EXPECT_LT(*result.irisDiameterPx, 1280 * 0.2 + 1e-9);
    // The camera's own picture is gone once the copy is saved.
    EXPECT_TRUE(QDir(temporaryDirectory()).entryList({QStringLiteral("oravel_camera_*")}).isEmpty());
    // The screen has closed; what opened it is on top again.
    EXPECT_EQ(navigator.topRoute(), below);
    // Each second of the countdown ticks, then the shutter; the success sound comes too soon after
    // the shutter here (the picture is judged in well under 300 ms) and is dropped.
    EXPECT_EQ(std::count(audio.played.begin(), audio.played.end(), QStringLiteral("sounds/tick.mp3")), 3);
    EXPECT_EQ(audio.played.back(), QStringLiteral("sounds/shutter.mp3"));
}

} // namespace
