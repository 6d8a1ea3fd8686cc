// The whole auto-capture screen as the program runs it. No road of the program reaches it (only the
// retake of a review that did not come from the USB camera, which only this screen creates), so the
// test opens it from such a review: the folder camera of ORAVEL_FAKE_CAMERAS streams synthetic eye
// pictures, the screen counts ready frames, counts down in real time, takes and validates the
// picture, saves its 3:4 crop in Documents/EyeImages, and the review that follows shows it.

#include "tests/shell/gui_harness.h"

#include "capture/auto_capture_screen.h"
#include "capture/capture_slots.h"
#include "capture/capture_widgets.h"
#include "capture/right_eye_review_screen.h"
#include "platform/examination_folder.h"
#include "platform/known_folders.h"
#include "tests/capture/capture_test_support.h"
#include "tests/support/wait_until.h"
#include "ui/navigator.h"

#include <QDir>
#include <QImageReader>
#include <QPointer>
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
        // The program's folder camera reads ORAVEL_FAKE_CAMERAS once in a process: one folder serves
        // every repetition of the suite.
        static QTemporaryDir folder;
        readyEyePicture().save(folder.filePath(QStringLiteral("eye.png")));
        qputenv("ORAVEL_FAKE_CAMERAS", ("Iriscope=" + folder.path()).toUtf8());
    }
    static void TearDownTestSuite() { qunsetenv("ORAVEL_FAKE_CAMERAS"); }
    void SetUp() override {
        GuiTest::SetUp();
        // The program's own camera system: the folder camera that ORAVEL_FAKE_CAMERAS names.
        setCameraSystem(nullptr);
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

    RecordingAudioSystem audio;
    RecordingHaptics haptics;
};

TEST_F(AutoCaptureFlowTest, TheRetakeOfAReviewCapturesAndTheNewReviewShowsTheSavedPortrait) {
    Navigator& navigator = *Navigator::application();
    const QString earlier = homePath() + QStringLiteral("/earlier.jpg");
    ASSERT_TRUE(readyEyePicture().save(earlier));
    navigator.push(new RightEyeReviewScreen(earlier, false));
    settle();
    auto* review = navigator.topRouteAs<RightEyeReviewScreen>();
    ASSERT_NE(review, nullptr);
    const int depth = navigator.depth();

    QTest::mouseClick(review->retakeButton(), Qt::LeftButton);
    settle();
    QPointer<AutoCaptureScreen> screen = navigator.topRouteAs<AutoCaptureScreen>();
    ASSERT_NE(screen, nullptr);
    // Taking, judging and saving the picture can all happen between two polls of a QTRY loop, and
    // the screen is gone right after; so the capture is seen through the state's own signal.
    bool sawCapture = false;
    QObject::connect(&screen->state(), &AutoCaptureScreenState::changed, &screen->state(),
                     [&sawCapture, state = &screen->state()] { sawCapture |= state->isCapturing; });
    ASSERT_EVENTUALLY(screen->state().isInitialized, 5000);
    EXPECT_EQ(screen->state().selectedCamera->name, QStringLiteral("Iriscope"));
    ASSERT_EVENTUALLY(screen.isNull() || screen->state().countdown.has_value(), 10000);
    ASSERT_FALSE(screen.isNull());
    EXPECT_GE(screen->state().goodFrameCount, 15);
    ASSERT_EVENTUALLY(navigator.topRouteAs<RightEyeReviewScreen>() != nullptr, 30000);
    EXPECT_TRUE(sawCapture);
    settle();

    auto* next = navigator.topRouteAs<RightEyeReviewScreen>();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, review);
    EXPECT_FALSE(next->fromUsb());
    EXPECT_EQ(navigator.depth(), depth);
    ASSERT_TRUE(next->imagePath());
    const QFileInfo saved(*next->imagePath());
    EXPECT_EQ(saved.absolutePath(), QDir(documentsDirectory()).filePath(QStringLiteral("EyeImages")));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^eye_OD_\\d{13}\\.jpg$")).match(saved.fileName()).hasMatch())
        << saved.fileName().toStdString();
    EXPECT_EQ(QImageReader(saved.filePath()).size(), QSize(540, 720));
    EXPECT_EVENTUALLY(next->picture()->hasImage(), 10000);
    EXPECT_EQ(savedRightEyePath, next->imagePath());
    // What the screen handed back: the zoom it used and the iris estimate of its frames.
    EXPECT_EQ(capturedZoomLevel, std::optional<double>(1.5));
    ASSERT_TRUE(capturedIrisDiameterPx);
    EXPECT_GT(*capturedIrisDiameterPx, 1280 * 0.13);
    EXPECT_LT(*capturedIrisDiameterPx, 1280 * 0.2 + 1e-9);
    // The camera's own picture is gone once the copy is saved.
    EXPECT_TRUE(QDir(examinationPicturesFolder()).entryList({QStringLiteral("oravel_camera_*")}).isEmpty());
    // Each second of the countdown ticks, then the shutter and, however soon judging and saving the
    // picture were done, the success sound.
    EXPECT_EQ(std::count(audio.played.begin(), audio.played.end(), QStringLiteral("sounds/tick.mp3")), 3);
    const auto shutter =
        std::find(audio.played.begin(), audio.played.end(), QStringLiteral("sounds/shutter.mp3"));
    ASSERT_NE(shutter, audio.played.end());
    const std::vector<QString> after(shutter + 1, audio.played.end());
    EXPECT_THAT(after, ::testing::ElementsAre(QStringLiteral("sounds/success.mp3")));
    capturedZoomLevel.reset();
    capturedIrisDiameterPx.reset();
}

} // namespace
