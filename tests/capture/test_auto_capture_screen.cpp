// The auto-capture screen in the running program's window, driven through its widgets with a fake
// camera, recorded sounds and haptics and a manual clock: what it shows in each phase, the
// rejection dialog, the notices, closing without a result, and the capture introduction. Pictures of
// each phase in English and Japanese go to build/screenshots/.

#include "tests/shell/gui_harness.h"

#include "capture/auto_capture_screen.h"
#include "capture/capture_introduction.h"
#include "capture/capture_widgets.h"
#include "capture/validation_failed_dialog.h"
#include "shell/app_window.h"
#include "tests/capture/capture_test_support.h"
#include "tests/support/wait_until.h"
#include "ui/navigation.h"
#include "ui/navigator.h"
#include "ui/notices.h"
#include "ui/widgets.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

#include <gmock/gmock.h>

#include <algorithm>

using namespace oravel;
using namespace oravel::testing;
using ::testing::ElementsAre;

namespace {

// Each test runs once per locale given by INSTANTIATE_TEST_SUITE_P, in the running program's
// window. CaptureLayers supplies the recording audio and haptics, the manual clock and a fake back
// camera that streams the ready eye.
class AutoCaptureScreenTest : public GuiTest,
                              public CaptureLayers,
                              public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The layers go in before start(), so the program starts against the fake cameras and
        // recorders. TearDown stops the program before taking them out.
        install();
        start(l10n::Locale(GetParam()));
        // A fixed window size makes the screenshots of both languages the same size.
        app().window().resize(640, 860);
        goHome();
    }
    void TearDown() override {
        stop();
        uninstall();
        GuiTest::TearDown();
    }

    Navigator& navigator() { return *Navigator::application(); }
    // The screen runs on the test's manual clock, so countdown seconds pass only when the test
    // advances it. Every result the screen delivers is collected in results. The test keeps a raw
    // pointer while the navigator holds the screen.
    AutoCaptureScreen& open() {
        screen = new AutoCaptureScreen(clock);
        navigator().push(screen, [this](const QVariant& result) { results.push_back(result); });
        screen->state().start();
        settle();
        return *screen;
    }
    // Frames go straight to the state, 33 ms apart on the manual clock. 15 frames move it 495 ms,
    // less than one countdown second.
    void feed(const CameraImage& frame, int count) {
        for (int i = 0; i < count; ++i) {
            screen->state().onCameraFrame(frame);
            clock.advance(33);
        }
    }
    // The fake camera keeps streaming its own ready frames while the event loop runs; pictures of a
    // phase are taken with the stream stopped so they show the phase the test made.
    void holdStream() { screen->state().controller->stopImageStream(); }
    // Names the picture after the phase and the locale, for example auto_capture_live_ja.
    void shoot(const QString& name) {
        saveScreenshot(&app().window(), name + QLatin1Char('_') + QString::fromLatin1(GetParam()));
    }

    AutoCaptureScreen* screen = nullptr;
    // Each value the screen handed back through the navigator's push callback, in order.
    std::vector<QVariant> results;
};

TEST_P(AutoCaptureScreenTest, StartingViewWithoutACamera) {
    // With no camera listed the state never initializes, so the sound button stays hidden and the
    // switch stays disabled.
    cameras.setCameras({});
    open();
    EXPECT_FALSE(screen->state().isInitialized);
    EXPECT_FALSE(screen->liveView()->soundButton()->isVisible());
    EXPECT_FALSE(screen->switchButton()->isEnabled());
    shoot(QStringLiteral("auto_capture_starting"));
}

TEST_P(AutoCaptureScreenTest, LiveViewShowsTheQualityPanelAndTheReadyChip) {
    open();
    ASSERT_TRUE(screen->state().isInitialized);
    feed(readyFrame(), 5);
    AutoCaptureLiveView& live = *screen->liveView();
    EXPECT_EQ(live.chipText(), QStringLiteral("Ready! Hold steady..."));
    EXPECT_EQ(live.chipColor(), theme::success);
    EXPECT_EQ(live.guideColor(), theme::success);
    const auto rows = live.qualityRows();
    // Six rows: the eye row comes first, sharpness second and the iris diameter in px last.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], std::make_pair(QStringLiteral("Eye: Yes"), true));
    EXPECT_TRUE(rows[1].first.startsWith(QStringLiteral("Sharp: ")));
    EXPECT_TRUE(rows[5].first.startsWith(QStringLiteral("Iris: ")) &&
                rows[5].first.endsWith(QStringLiteral("px")));
    EXPECT_EQ(screen->statusLineText(), QStringLiteral("Tap or wait for auto-capture"));
    EXPECT_EQ(screen->progressText(), QStringLiteral("Hold steady..."));
    // The fake camera streams ready frames of its own meanwhile.
    EXPECT_DOUBLE_EQ(screen->progressFraction(), std::min(1.0, screen->state().goodFrameCount / 15.0));
    // At least the five fed frames are counted, and the camera's own stream may have added more.
    EXPECT_GE(screen->state().goodFrameCount, 5);
    holdStream();
    // With the stream held the count is set by hand to 9. One more frame makes 10 of 15, so the
    // picture shows the bar about two-thirds full with no countdown yet.
    screen->state().goodFrameCount = 9;
    feed(readyFrame(), 1);
    ASSERT_FALSE(screen->state().countdown);
    shoot(QStringLiteral("auto_capture_live"));

    // One dark frame turns the chip to the low-light message in dark amber and the status back to
    // adjusting.
    feed(badFrame(), 1);
    EXPECT_EQ(live.chipText(), QStringLiteral("Need more light"));
    EXPECT_EQ(live.chipColor(), theme::darkAmber);
    EXPECT_EQ(screen->statusLineText(), QStringLiteral("Adjust position"));
    EXPECT_EQ(screen->progressText(), QStringLiteral("Auto-capture when ready"));
}

TEST_P(AutoCaptureScreenTest, CountdownView) {
    open();
    holdStream();
    // Even if stream frames before the hold had started the countdown, 15 frames advance the clock
    // only 495 ms, so it still reads 3.
    feed(readyFrame(), 15);
    ASSERT_EQ(screen->state().countdown, 3);
    EXPECT_EQ(screen->liveView()->chipText(), QStringLiteral("Hold still - capturing..."));
    EXPECT_EQ(screen->statusLineText(), QStringLiteral("Capturing..."));
    EXPECT_FALSE(screen->progressShown());
    shoot(QStringLiteral("auto_capture_countdown"));
}

TEST_P(AutoCaptureScreenTest, SpaceTakesAPictureAndARejectionOpensTheDialog) {
    // The camera's pictures are dark, so every picture taken on Space fails validation and opens
    // the rejection dialog.
    cameras.cameras().front().frames = {darkPicture()};
    open();
    for (int attempt = 1; attempt <= 3; ++attempt) {
        QTest::keyClick(screen, Qt::Key_Space);
        // The picture is taken and judged asynchronously, so the test waits up to 20 s for the
        // dialog.
        ASSERT_EVENTUALLY(navigator().topRouteAs<ValidationFailedDialog>() != nullptr, 20000);
        auto* dialog = navigator().topRouteAs<ValidationFailedDialog>();
        EXPECT_EQ(screen->state().failedAttempts, attempt);
        // The tip shows only from the third failed attempt on.
        EXPECT_EQ(dialog->showsTip(), attempt > 2);
        const auto* hint = dialog->findChild<QLabel*>(QStringLiteral("validationHint"));
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->text(), QStringLiteral("No eye detected - center iris in frame"));
        EXPECT_EQ(dialog->findChildren<QLabel*>(QStringLiteral("failedCheck")).size(), 4);
        // The camera streams again underneath; its dark frames have already taken the hint away.
        EXPECT_TRUE(screen->state().controller->isStreamingImages());
        if (attempt == 3)
            shoot(QStringLiteral("auto_capture_rejected"));
        QTest::mouseClick(dialog->tryAgainButton(), Qt::LeftButton);
        settle();
        // Try again closes the dialog and leaves the screen on top.
        EXPECT_EQ(navigator().topRoute(), screen);
        // Let the screen take keys again.
        screen->setFocus();
    }
    // A rejection delivers no result to the opener.
    EXPECT_TRUE(results.empty());
}

// Steady ready frames after a rejection: one dialog, and nothing taken, until it is closed.
TEST_P(AutoCaptureScreenTest, ARejectionsDialogHoldsTheCountdownUntilItIsClosed) {
    cameras.cameras().front().frames = {darkPicture()};
    // With the camera's timer off, only the test's ready frames are counted, while the taken
    // picture is still dark and rejected.
    cameras.cameras().front().framesByTimer = false;
    open();
    // Counts dialogs anywhere in the stack, so a second dialog opened over the first would be
    // seen.
    const auto dialogs = [this] {
        int count = 0;
        for (int i = 0; i < navigator().depth(); ++i)
            count += qobject_cast<ValidationFailedDialog*>(navigator().routeAt(i)) != nullptr;
        return count;
    };
    feed(readyFrame(), 15);
    // Three seconds on the clock run out the countdown that the 15 frames started.
    clock.advance(3000);
    ASSERT_EVENTUALLY(dialogs() == 1, 20000);
    for (int i = 0; i < 360; ++i) // twelve seconds
        feed(readyFrame(), 1);
    settle();
    // Twelve seconds of ready frames under the open dialog neither restarted the countdown nor
    // took another picture.
    EXPECT_EQ(dialogs(), 1);
    EXPECT_FALSE(screen->state().countdown);
    EXPECT_FALSE(screen->state().isCapturing);
    EXPECT_EQ(screen->state().failedAttempts, 1);

    QTest::mouseClick(navigator().topRouteAs<ValidationFailedDialog>()->tryAgainButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(dialogs(), 0);
    // After the dialog closes, the count starts again from nothing and 15 frames bring back the
    // countdown.
    feed(readyFrame(), 15);
    EXPECT_EQ(screen->state().countdown, 3);
}

TEST_P(AutoCaptureScreenTest, FailuresShowRedNotices) {
    // The fake camera fails when asked for a picture, which the screen reports as a red page
    // notice.
    cameras.cameras().front().captureError = QStringLiteral("sensor timeout");
    open();
    QTest::mouseClick(screen->captureButton(), Qt::LeftButton);
    settle();
    ASSERT_EVENTUALLY(navigator().notices().pageNoticeWidget() != nullptr, 5000);
    NoticeWidget* notice = navigator().notices().pageNoticeWidget();
    EXPECT_EQ(notice->messageText(), QStringLiteral("Capture failed: sensor timeout"));
    EXPECT_FALSE(screen->state().isCapturing);
    // The first notice is cleared before the second screen opens, otherwise the next wait would be
    // satisfied by the old notice.
    navigator().notices().clearPageNotices();
    navigator().pop();
    settle();

    cameras.cameras().front().openError = QStringLiteral("device busy");
    open();
    ASSERT_EVENTUALLY(navigator().notices().pageNoticeWidget() != nullptr, 5000);
    EXPECT_EQ(navigator().notices().pageNoticeWidget()->messageText(),
              QStringLiteral("Camera error: device busy"));
}

TEST_P(AutoCaptureScreenTest, TheCloseIconReturnsNoResultOnceAndReleasesTheCamera) {
    std::vector<std::optional<CaptureResult>> delivered;
    // The program's own entry point, whose callback receives an empty optional when the screen
    // closes without a picture.
    openAutoCaptureScreen([&](std::optional<CaptureResult> result) { delivered.push_back(result); });
    settle();
    auto* opened = navigator().topRouteAs<AutoCaptureScreen>();
    ASSERT_NE(opened, nullptr);
    // A QPointer, because the released controller may already be deleted when it is checked.
    QPointer<FakeCameraController> camera = cameras.controllers().back();
    // The camera's ready eye gives its pattern first, a pulse and a lighter one a moment later.
    ASSERT_EVENTUALLY(opened->state().isReady(), 5000);
    // True once a medium impact has come and a light impact follows it.
    const auto readyPatternEnded = [&] {
        const auto& calls = haptics.calls;
        const auto pulse = std::find(calls.begin(), calls.end(), HapticFeedback::mediumImpact);
        return pulse != calls.end() &&
               std::find(pulse, calls.end(), HapticFeedback::lightImpact) != calls.end();
    };
    ASSERT_EVENTUALLY(readyPatternEnded(), 5000);
    // Cleared so that only the close icon's haptic is compared: a single light impact.
    haptics.calls.clear();
    QTest::mouseClick(opened->closeButton(), Qt::LeftButton);
    settle();
    // Exactly one delivery, and it is empty.
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_FALSE(delivered.front());
    EXPECT_EQ(haptics.calls, std::vector<HapticFeedback>{HapticFeedback::lightImpact});
    EXPECT_TRUE(!camera || camera->isReleased());

    // Back (Esc) closes it without a result too.
    delivered.clear();
    openAutoCaptureScreen([&](std::optional<CaptureResult> result) { delivered.push_back(result); });
    settle();
    // handleBack() returns true because the screen takes the back action, and it too delivers
    // exactly one empty result.
    EXPECT_TRUE(navigator().handleBack());
    settle();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_FALSE(delivered.front());
}

TEST_P(AutoCaptureScreenTest, TheSoundButtonAndTheZoomSlider) {
    open();
    Button* sound = screen->liveView()->soundButton();
    haptics.calls.clear();
    QTest::mouseClick(sound, Qt::LeftButton);
    EXPECT_FALSE(screen->state().feedback.soundEnabled);
    EXPECT_EQ(sound->glyph(), icons::volumeOff);
    QSlider* zoom = screen->liveView()->zoomSlider();
    // Moves the slider to its top, which maps to the fake camera's maxZoom of 4.
    zoom->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EVENTUALLY_EQ(screen->state().currentZoom, 4.0, 5000);
    EXPECT_DOUBLE_EQ(cameras.controllers().back()->zoomLevel(), 4.0);
    // triggerAction does not release the slider, so the release is emitted by hand.
    emit zoom->sliderReleased();
    // Two selection clicks in all, one from the sound toggle and one from the zoom.
    EXPECT_EQ(haptics.calls,
              (std::vector<HapticFeedback>{HapticFeedback::selectionClick, HapticFeedback::selectionClick}));
}

TEST_P(AutoCaptureScreenTest, TabReachesEveryControlAndSpacePressesTheFocusedOne) {
    open();
    holdStream();
    ASSERT_TRUE(screen->state().isInitialized);
    AutoCaptureLiveView& live = *screen->liveView();
    // The switch is greyed out with one camera, and Tab passes over what cannot be pressed.
    std::vector<QWidget*> controls = {screen->closeButton(), live.soundButton(), live.zoomSlider(),
                                      screen->captureButton()};
    // The fake setup has one camera, where the switch is disabled and left out of the Tab order.
    if (screen->switchButton()->isEnabled())
        controls.insert(controls.begin() + 1, screen->switchButton());
    ASSERT_EQ(QApplication::focusWidget(), screen);
    for (QWidget* control : controls) {
        // Each Tab moves from the focused widget to the next control, and each control must carry
        // a non-empty accessible name.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), control) << control->objectName().toStdString();
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << control->objectName().toStdString();
    }

    // Space on a focused control presses that control, not the shutter.
    live.soundButton()->setFocus(Qt::TabFocusReason);
    // Space on the focused sound button turns sound off and takes no picture.
    QTest::keyClick(live.soundButton(), Qt::Key_Space);
    EXPECT_FALSE(screen->state().feedback.soundEnabled);
    EXPECT_FALSE(screen->state().isCapturing);

    // A click on a control leaves the focus on the screen, where Space takes the picture.
    screen->setFocus(Qt::OtherFocusReason);
    // The click turns sound back on, and the focus stays on the screen.
    QTest::mouseClick(live.soundButton(), Qt::LeftButton);
    EXPECT_TRUE(screen->state().feedback.soundEnabled);
    EXPECT_EQ(QApplication::focusWidget(), screen);
}

TEST_P(AutoCaptureScreenTest, CaptureIntroduction) {
    int started = 0;
    auto* page = new QWidget;
    // started counts how often the introduction calls back when its start button is pressed.
    columnIn(page)->addWidget(new CaptureIntroduction([&] { ++started; }, page));
    navigator().push(page);
    settle();
    auto* intro = page->findChild<CaptureIntroduction*>();
    EXPECT_EQ(page->findChildren<QWidget*>(QStringLiteral("captureTipCard")).size(), 5);
    EXPECT_EQ(intro->startButton()->text(), localizationsOf(intro).takeRightEyePhoto());
    shoot(QStringLiteral("capture_introduction"));
    auto* scroll = intro->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // Scrolled to the bottom so the second picture shows the end of the introduction.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    shoot(QStringLiteral("capture_introduction_end"));
    QTest::mouseClick(intro->startButton(), Qt::LeftButton);
    EXPECT_EQ(started, 1);
}

// The name generator returns the locale itself, so test names end in en or ja.
INSTANTIATE_TEST_SUITE_P(Languages, AutoCaptureScreenTest, ::testing::Values("en", "ja"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
