/*
 * Drives AutoCaptureScreenState directly, without widgets, on the manual clock. The fixture builds
 * a fresh state for each test, hands it frames 33 ms apart, and releases the fake camera's queued
 * answers with deliverQueuedAnswers before checking. The tests cover how a camera is chosen and
 * opened, how ready frames are counted into a countdown that ends in a capture, and the haptics
 * and sounds along the way. They also check the iris estimate, rejections and camera failures,
 * where an accepted or unsavable picture is saved, lifecycle changes, disposal, switching lenses
 * and checksText.
 */
#include "capture/auto_capture_state.h"
#include "capture/capture_acceptance.h"
#include "capture/capture_slots.h"
#include "platform/examination_folder.h"
#include "platform/known_folders.h"
#include "tests/capture/capture_test_support.h"
#include "tests/support/file_mode.h"
#include "tests/support/queued_answers.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QImageReader>
#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>

namespace oravel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using H = HapticFeedback;

// The base fixture provides the application and installs the recording audio, the haptics and the
// fake camera system around each test.
class AutoCaptureStateTest : public testing::CaptureLayersTest {
protected:
    void SetUp() override {
        CaptureLayersTest::SetUp();
        // The tests feed every frame themselves; the camera's own stream would interleave its frames
        // with theirs on a busy machine.
        for (FakeCamera& camera : cameras.cameras())
            camera.framesByTimer = false;
    }
    // The state is destroyed before the layers come out, so it lets go of its camera while the
    // fake camera system is still installed.
    void TearDown() override {
        state.reset();
        CaptureLayersTest::TearDown();
    }

    // Each call replaces any earlier state, which the zoom cases rely on. The spy is connected
    // before start() so no captured signal is missed, and the queued camera answers are delivered
    // before returning, so the camera is already open or has already failed.
    AutoCaptureScreenState& startState() {
        state = std::make_unique<AutoCaptureScreenState>(clock);
        capturedSpy = std::make_unique<QSignalSpy>(state.get(), &AutoCaptureScreenState::captured);
        state->start();
        testing::deliverQueuedAnswers();
        return *state;
    }
    // The switch, and what the camera answers to it.
    void switchCamera() {
        state->switchAutoCaptureCamera();
        testing::deliverQueuedAnswers();
    }
    // Returns the controller created last, so after a switch it is the new camera's, and null
    // before any controller exists.
    FakeCameraController* camera() const {
        return cameras.controllers().empty() ? nullptr : cameras.controllers().back().data();
    }
    // Frames as the stream would hand them, 33 ms apart.
    void feed(const CameraImage& frame, int count = 1) {
        // With the 33 ms steps, 15 frames move the clock 495 ms, less than one countdown second.
        for (int i = 0; i < count; ++i) {
            state->onCameraFrame(frame);
            clock.advance(33);
        }
    }
    void feedReady(int count = 1) { feed(testing::readyFrame(), count); }
    void feedBad(int count = 1) { feed(testing::badFrame(), count); }
    // An accepted picture closes the screen, so its state stays capturing.
    void waitForCaptureToEnd() { ASSERT_EVENTUALLY(!state->isCapturing || capturedSpy->count() > 0, 20000); }
    // Starts the state, feeds it ready frames and captures once: the picture handed back and what was
    // written to the console meanwhile.
    void captureOnce(CaptureResult& result, std::string& console) {
        startState();
        // Five ready frames come first because the average iris diameter exists only from the
        // third estimate on, and the accepted-picture test compares it with the result.
        feedReady(5);
        ::testing::internal::CaptureStderr();
        state->captureAndValidate();
        const bool handedBack = QTest::qWaitFor([this] { return capturedSpy->count() == 1; }, 20000);
        console = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(handedBack) << console;
        // The result is the first argument of the first captured emission.
        result = capturedSpy->front().front().value<CaptureResult>();
    }
    void clearRecords() {
        haptics.calls.clear();
        audio.played.clear();
    }

    std::unique_ptr<AutoCaptureScreenState> state;
    std::unique_ptr<QSignalSpy> capturedSpy;
};

// Runs the frame analysis directly on the frame's first plane, which for YUV 4:2:0 is the luma, so
// the other tests can trust what readyFrame and badFrame stand for.
TEST_F(AutoCaptureStateTest, TheTestFramesAreWhatTheirNamesSay) {
    FrameQualityAnalyzer analyzer;
    const auto judge = [&](const CameraImage& frame) {
        const auto& plane = frame.firstPlane();
        return analyzer.analyzeFrame(
            {frame.width,
             frame.height,
             {std::span(reinterpret_cast<const std::uint8_t*>(plane.bytes.constData()),
                        std::size_t(plane.bytes.size()))}});
    };
    EXPECT_TRUE(judge(testing::readyFrame()).isReady);
    EXPECT_EQ(judge(testing::badFrame()).issue, QualityIssue::tooDark);
}

TEST_F(AutoCaptureStateTest, StartsTheBackCameraWithZoomModesAndStream) {
    // The front camera is listed first, yet only the back camera gets a controller.
    cameras.cameras().insert(cameras.cameras().begin(),
                             FakeCamera{.name = QStringLiteral("Front camera"),
                                        .lensDirection = CameraLensDirection::front,
                                        .frames = {testing::readyEyePicture()}});
    startState();
    EXPECT_TRUE(state->isInitialized);
    EXPECT_EQ(state->selectedCamera->name, QStringLiteral("Back camera"));
    EXPECT_THAT(cameras.createdFor(), ElementsAre(QStringLiteral("Back camera")));
    EXPECT_EQ(cameras.lastPreset, ResolutionPreset::high);
    EXPECT_EQ(cameras.lastAudio, false);
    EXPECT_EQ(cameras.lastFormat, ImageFormatGroup::yuv420);
    EXPECT_DOUBLE_EQ(state->minZoom, 1.0);
    EXPECT_DOUBLE_EQ(state->maxZoom, 4.0);
    // The camera allows 1 to 4, so the start is 1.5: see the next test.
    EXPECT_DOUBLE_EQ(state->currentZoom, 1.5);
    EXPECT_DOUBLE_EQ(camera()->zoomLevel(), 1.5);
    EXPECT_EQ(camera()->flashMode(), FlashMode::off);
    EXPECT_EQ(camera()->exposureMode(), ExposureMode::automatic);
    EXPECT_EQ(camera()->focusMode(), FocusMode::automatic);
    EXPECT_TRUE(camera()->isStreamingImages());
    EXPECT_THAT(audio.played, ElementsAre("sounds/ready.mp3"));
}

TEST_F(AutoCaptureStateTest, StartingZoomIsHalfAStepAboveTheMinimumWithinTheLimits) {
    struct Case {
        double min, max, expected;
    };
    for (const Case c : {Case{1.0, 8.0, 1.5}, Case{1.0, 1.2, 1.2}, Case{2.0, 2.0, 2.0}}) {
        cameras.cameras().front().minZoom = c.min;
        cameras.cameras().front().maxZoom = c.max;
        startState();
        EXPECT_DOUBLE_EQ(state->currentZoom, c.expected) << c.min << ".." << c.max;
    }
}

TEST_F(AutoCaptureStateTest, ACameraThatDoesNotOpenLogsAndReports) {
    cameras.cameras().front().openError = QStringLiteral("device busy");
    // The state is built by hand, not through startState(), so the cameraFailed spy is connected
    // before start() and stderr is captured around it.
    state = std::make_unique<AutoCaptureScreenState>(clock);
    QSignalSpy failed(state.get(), &AutoCaptureScreenState::cameraFailed);
    ::testing::internal::CaptureStderr();
    state->start();
    testing::deliverQueuedAnswers();
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("Camera init error: device busy"));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.front().front().toString(), QStringLiteral("device busy"));
    EXPECT_FALSE(state->isInitialized);
}

// Both an empty camera list and a list that fails end the same way: no log line, no signal and no
// controller.
TEST_F(AutoCaptureStateTest, NoCameraOrAFailingListLeavesTheScreenStartingQuietly) {
    for (const bool listFails : {false, true}) {
        cameras.setCameras({});
        if (listFails)
            cameras.listError = QStringLiteral("no permission");
        state = std::make_unique<AutoCaptureScreenState>(clock);
        QSignalSpy failed(state.get(), &AutoCaptureScreenState::cameraFailed);
        ::testing::internal::CaptureStderr();
        state->start();
        testing::deliverQueuedAnswers();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(failed.count(), 0);
        EXPECT_FALSE(state->isInitialized);
        EXPECT_FALSE(state->controller);
    }
}

// The count goes up by one for each ready frame, and the 15th starts the countdown at 3.
TEST_F(AutoCaptureStateTest, FifteenReadyFramesStartTheCountdown) {
    startState();
    feedReady(14);
    EXPECT_FALSE(state->countdown);
    feedReady();
    EXPECT_EQ(state->goodFrameCount, 15);
    EXPECT_EQ(state->countdown, 3);
}

TEST_F(AutoCaptureStateTest, BadFramesMixedInTakeOneOffEach) {
    startState();
    // 20 ready and 5 bad, a bad one after every third ready frame: the count reaches 15 only with the
    // last ready frame.
    for (int i = 0; i < 20; ++i) {
        EXPECT_FALSE(state->countdown) << "before ready frame " << i + 1;
        feedReady();
        // With i % 3 == 1 and i < 15, the bad frames come after i = 1, 4, 7, 10 and 13. That makes
        // five bad frames, so after the 19th ready frame the count is 19 − 5 = 14, and only the
        // 20th reaches 20 − 5 = 15.
        if (i % 3 == 1 && i < 15)
            feedBad();
    }
    EXPECT_EQ(state->goodFrameCount, 15);
    EXPECT_EQ(state->countdown, 3);
}

TEST_F(AutoCaptureStateTest, ABadFrameCancelsTheCountdownAndTheNextReadyOneRestartsIt) {
    startState();
    feedReady(16);
    ASSERT_EQ(state->countdown, 3);
    // Each 1000 ms on the manual clock takes one off the countdown.
    clock.advance(1000);
    ASSERT_EQ(state->countdown, 2);
    feedBad();
    EXPECT_FALSE(state->countdown);
    EXPECT_FALSE(state->countdownTimer);
    // 16 ready frames less one bad frame leave 15, so the very next ready frame starts the
    // countdown again from 3.
    EXPECT_EQ(state->goodFrameCount, 15);
    feedReady();
    EXPECT_EQ(state->countdown, 3);
}

TEST_F(AutoCaptureStateTest, TheCountdownTicksEverySecondThenCaptures) {
    startState();
    feedReady(14);
    clearRecords();
    clock.advance(400);
    feedReady();
    ASSERT_EQ(state->countdown, 3);
    // The countdown's first second brings a medium impact and a tick. Each later second brings a
    // light impact and a tick, so the expected sequence is medium, light, light with three ticks.
    EXPECT_EQ(haptics.calls, std::vector<H>{H::mediumImpact});
    EXPECT_THAT(audio.played, ElementsAre("sounds/tick.mp3"));
    clock.advance(1000);
    EXPECT_EQ(state->countdown, 2);
    clock.advance(1000);
    EXPECT_EQ(state->countdown, 1);
    EXPECT_EQ(haptics.calls, (std::vector<H>{H::mediumImpact, H::lightImpact, H::lightImpact}));
    EXPECT_THAT(audio.played, ElementsAre("sounds/tick.mp3", "sounds/tick.mp3", "sounds/tick.mp3"));
    EXPECT_FALSE(state->isCapturing);
    // The third second ends the countdown: the picture is taken, with a heavy impact and the
    // shutter sound.
    clock.advance(1000);
    EXPECT_TRUE(state->isCapturing);
    EXPECT_FALSE(state->countdown);
    EXPECT_EQ(haptics.calls.back(), H::heavyImpact);
    EXPECT_EQ(audio.played.back(), "sounds/shutter.mp3");
    // Waits for the capture to end so that it does not outlive the test.
    waitForCaptureToEnd();
}

TEST_F(AutoCaptureStateTest, ReadinessChangesGiveTheirHapticsAndSound) {
    startState();
    // A second on the clock puts the start's ready sound well behind, so this readiness change is
    // not within 300 ms of another sound.
    clock.advance(1000);
    feedBad();
    clearRecords();
    feedReady();
    // Turning ready gives a medium pulse and, 200 ms later, a light one, together with the ready
    // sound.
    clock.advance(200);
    EXPECT_EQ(haptics.calls, (std::vector<H>{H::mediumImpact, H::lightImpact}));
    EXPECT_THAT(audio.played, ElementsAre("sounds/ready.mp3"));
    clearRecords();
    feedReady();
    // A second ready frame is no change, so it gives no haptic.
    EXPECT_TRUE(haptics.calls.empty());
    feedBad();
    EXPECT_EQ(haptics.calls, std::vector<H>{H::mediumImpact});
    // Ready again within 300 ms of the last sound: the haptic comes, the sound stays silent.
    clock.advance(1000);
    feedReady();
    haptics.calls.clear();
    audio.played.clear();
    feedBad();
    // The bad and ready frames come 33 ms apart, right after the ready sound of the frame above,
    // so they fall inside the 300 ms gap.
    feedReady();
    EXPECT_EQ(haptics.calls.front(), H::mediumImpact);
    EXPECT_TRUE(audio.played.empty());
}

TEST_F(AutoCaptureStateTest, TheResultCarriesTheAverageOfUpToEightEstimatesOrTheLastOne) {
    struct Case {
        std::vector<double> estimates;
        std::optional<double> expected;
    };
    // Fewer than three estimates give the last one. Three give their mean, (200+210+220)/3 = 210.
    // Of ten, only the last eight are kept: the two 100s are dropped and eight 200s average to
    // 200.
    const std::vector<Case> cases = {
        {{}, std::nullopt},
        {{200}, 200.0},
        {{200, 210}, 210.0},
        {{200, 210, 220}, 210.0},
        {{100, 100, 200, 200, 200, 200, 200, 200, 200, 200}, 200.0},
    };
    for (const Case& c : cases) {
        AutoCaptureScreenState fresh(clock);
        for (const double value : c.estimates) {
            // lastIrisEstimate is set as well because the result falls back on it while there are
            // too few estimates to average.
            fresh.lastIrisEstimate = value;
            fresh.recordIrisEstimate(value);
        }
        EXPECT_EQ(fresh.resultIrisDiameter(), c.expected) << c.estimates.size() << " estimates";
        EXPECT_LE(fresh.irisEstimates.size(), 8u);
    }
}

TEST_F(AutoCaptureStateTest, ReadyFramesEstimateTheIrisFromThePupilScore) {
    startState();
    feedReady();
    const double score = state->lastQuality->pupilScore;
    ASSERT_GT(score, 0.3);
    // For example, a pupil score of 0.8 gives 256 × 0.9 = 230.4 px.
    EXPECT_DOUBLE_EQ(*state->lastIrisEstimate, 1280 * 0.2 * (0.5 + 0.5 * score));
    EXPECT_FALSE(state->averageIrisDiameterPx);
    feedReady(2);
    // Three frames of the same picture give equal estimates, so their average equals the last one.
    EXPECT_DOUBLE_EQ(*state->averageIrisDiameterPx, *state->lastIrisEstimate);
}

TEST_F(AutoCaptureStateTest, FramesAreDroppedWhileOneIsAnalysedOrACaptureRuns) {
    startState();
    feedReady();
    // frameCount is read after one analysed frame. Each flag set by hand below must then drop its
    // frame without analysing it, so neither this count nor goodFrameCount moves.
    const int analysed = state->analyzer->frameCount;
    state->isAnalyzingFrame = true;
    feedReady();
    state->isAnalyzingFrame = false;
    state->isCapturing = true;
    feedReady();
    state->isCapturing = false;
    state->isValidating = true;
    feedReady();
    state->isValidating = false;
    EXPECT_EQ(state->analyzer->frameCount, analysed);
    EXPECT_EQ(state->goodFrameCount, 1);
}

TEST_F(AutoCaptureStateTest, GoingInactiveCancelsTheCountdownAndResumingRestartsTheStream) {
    startState();
    feedReady(15);
    ASSERT_TRUE(state->countdown);
    // Going inactive cancels the countdown and stops the stream, so five seconds on the clock take
    // no picture.
    state->onAppLifecycleChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(state->countdown);
    EXPECT_FALSE(camera()->isStreamingImages());
    clock.advance(5000);
    EXPECT_FALSE(state->isCapturing);
    state->onAppLifecycleChanged(Qt::ApplicationHidden);
    EXPECT_FALSE(camera()->isStreamingImages());
    state->onAppLifecycleChanged(Qt::ApplicationActive);
    EXPECT_TRUE(camera()->isStreamingImages());
}

TEST_F(AutoCaptureStateTest, ResumingDoesNotStartACameraThatNeverStarted) {
    // The controller exists but never opened, and a later resume must not stream from it. Its
    // error log is captured and dropped to keep the output quiet.
    cameras.cameras().front().openError = QStringLiteral("device busy");
    ::testing::internal::CaptureStderr();
    startState();
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(state->controller);
    state->onAppLifecycleChanged(Qt::ApplicationInactive);
    state->onAppLifecycleChanged(Qt::ApplicationActive);
    EXPECT_FALSE(camera()->isStreamingImages());
}

TEST_F(AutoCaptureStateTest, ARejectedPictureShowsTheHintAndResetsTheCount) {
    // The camera's own picture is dark while the test feeds ready frames, so the countdown logic
    // is satisfied but the taken picture fails validation.
    cameras.cameras().front().frames = {testing::darkPicture()};
    startState();
    feedReady(10);
    QSignalSpy rejected(state.get(), &AutoCaptureScreenState::validationFailed);
    ::testing::internal::CaptureStderr();
    state->captureButtonTapped();
    // While a picture is validated the stream is stopped, and it starts again after the rejection.
    EXPECT_TRUE(state->isValidating);
    EXPECT_FALSE(camera()->isStreamingImages());
    waitForCaptureToEnd();
    const std::string console = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(console, HasSubstr("🔧 Validation config applied:\n   Raw: {"));
    EXPECT_THAT(console, HasSubstr("   Filtered: {aspectRatio: true"));
    EXPECT_THAT(console, HasSubstr("❌ Eye validation FAILED: Not a valid eye image"));
    ASSERT_EQ(rejected.count(), 1);
    EXPECT_FALSE(state->isValidating);
    EXPECT_EQ(state->failedAttempts, 1);
    // A rejection counts one failed attempt and drops the good-frame count to 0.
    EXPECT_EQ(state->goodFrameCount, 0);
    ASSERT_TRUE(state->currentHint);
    EXPECT_EQ(state->currentHint->toStdString(),
              validationHint(rejected.front().front().value<EyeValidationResult>()));
    EXPECT_TRUE(camera()->isStreamingImages());
    // The hint stays while frames are ready and goes with the first that is not.
    feedReady();
    EXPECT_TRUE(state->currentHint);
    feedBad();
    EXPECT_FALSE(state->currentHint);
}

// Steady ready frames once started a new countdown a second after each rejection: the screen took
// and rejected a picture every four seconds on its own, each with a dialog over the last. Until the
// dialog is closed the frames are judged and shown but not counted.
TEST_F(AutoCaptureStateTest, AfterARejectionNothingIsCountedOrTakenUntilItsDialogIsClosed) {
    cameras.cameras().front().frames = {testing::darkPicture()};
    startState();
    QSignalSpy rejected(state.get(), &AutoCaptureScreenState::validationFailed);
    // Each call counts enough frames for a countdown, runs its three seconds, and waits for the
    // dark picture to be taken and rejected, with the log kept out of the output.
    const auto rejectOnce = [&] {
        feedReady(AutoCaptureScreenState::kGoodFramesForCountdown);
        ASSERT_EQ(state->countdown, 3);
        clock.advance(3000);
        ASSERT_TRUE(state->isCapturing);
        ::testing::internal::CaptureStderr();
        waitForCaptureToEnd();
        ::testing::internal::GetCapturedStderr();
    };
    rejectOnce();
    ASSERT_EQ(rejected.count(), 1);
    EXPECT_TRUE(state->isRejectionShown);
    EXPECT_THAT(audio.played, ::testing::Contains("sounds/error.mp3"));

    // Twelve seconds of ready frames with the dialog open.
    for (int i = 0; i < 360; ++i)
        feedReady();
    EXPECT_FALSE(state->countdown);
    EXPECT_FALSE(state->isCapturing);
    EXPECT_EQ(state->goodFrameCount, 0);
    EXPECT_EQ(state->failedAttempts, 1);
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_TRUE(state->isReady()) << "the frames are still judged";
    // Nor does the capture button take one over the dialog.
    state->captureButtonTapped();
    EXPECT_FALSE(state->isCapturing);

    state->rejectionDialogClosed();
    EXPECT_FALSE(state->isRejectionShown);
    // One frame short of the countdown threshold: closing the dialog left the count at 0, so
    // nothing starts yet.
    feedReady(AutoCaptureScreenState::kGoodFramesForCountdown - 1);
    EXPECT_FALSE(state->countdown) << "the count starts again from nothing";
    rejectOnce();
    EXPECT_EQ(rejected.count(), 2);
    // Closing the dialog does not reset failedAttempts, so the second rejection makes 2.
    EXPECT_EQ(state->failedAttempts, 2);
}

TEST_F(AutoCaptureStateTest, APictureThatCannotBeTakenReportsAndStreamsAgain) {
    cameras.cameras().front().captureError = QStringLiteral("sensor timeout");
    startState();
    QSignalSpy failed(state.get(), &AutoCaptureScreenState::captureFailed);
    // The second on the clock puts the start's ready sound behind, so only the capture's own
    // sounds are recorded.
    clock.advance(1000);
    clearRecords();
    ::testing::internal::CaptureStderr();
    state->captureAndValidate();
    testing::deliverQueuedAnswers();
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("Capture error: sensor timeout"));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.front().front().toString(), QStringLiteral("sensor timeout"));
    EXPECT_FALSE(state->isCapturing);
    EXPECT_FALSE(state->isValidating);
    EXPECT_TRUE(camera()->isStreamingImages());
    // Two heavy impacts: one for the shutter and one for the failure.
    EXPECT_EQ(haptics.calls, (std::vector<H>{H::heavyImpact, H::heavyImpact}));
    // The failure is heard, however soon after the shutter it comes.
    EXPECT_THAT(audio.played, ElementsAre("sounds/shutter.mp3", "sounds/error.mp3"));
    // A camera failure is not a rejection, so failedAttempts stays at 0.
    EXPECT_EQ(state->failedAttempts, 0);
}

TEST_F(AutoCaptureStateTest, AnAcceptedPictureIsSavedAsAPortraitAndHandedBack) {
    CaptureResult result;
    std::string console;
    ASSERT_NO_FATAL_FAILURE(captureOnce(result, console));
    EXPECT_THAT(console, HasSubstr("✅ Eye validated: "));
    EXPECT_THAT(console, HasSubstr("% confidence"));
    const QFileInfo saved(result.imagePath);
    EXPECT_EQ(saved.absolutePath(), QDir(documentsDirectory()).filePath(QStringLiteral("EyeImages")));
    EXPECT_TRUE(saved.fileName().startsWith(QStringLiteral("eye_OD_")));
    EXPECT_TRUE(saved.fileName().endsWith(QStringLiteral(".jpg")));
    // The 3:4 portrait crop of the 1280 × 720 picture keeps its full height: 720 × 3/4 = 540 wide.
    EXPECT_EQ(QImageReader(result.imagePath).size(), QSize(540, 720));
    EXPECT_DOUBLE_EQ(result.zoomLevel, 1.5);
    EXPECT_EQ(result.irisDiameterPx, state->averageIrisDiameterPx);
    EXPECT_TRUE(result.irisDiameterPx);
}

// The crop cannot be saved (a file stands where Documents/EyeImages belongs): the camera's own picture
// is handed back, and it is a picture of the examination like any other, in its folder and gone with
// it when the examination is left.
TEST_F(AutoCaptureStateTest, APictureWhoseCropCannotBeSavedIsTheExaminationsAndLeavesWithIt) {
    // A plain file created where Documents/EyeImages should be makes the crop's folder impossible
    // to create.
    const QString eyeImages = QDir(documentsDirectory()).filePath(QStringLiteral("EyeImages"));
    QDir(eyeImages).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(documentsDirectory()));
    QFile blocker(eyeImages);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CaptureResult result;
    std::string console;
    ASSERT_NO_FATAL_FAILURE(captureOnce(result, console));
    EXPECT_THAT(console, HasSubstr("Crop error: "));
    // The blocking file goes right after the capture so later tests find the path free.
    QFile::remove(eyeImages);
    const QString picture = result.imagePath;
    EXPECT_TRUE(isInExaminationPicturesFolder(picture)) << picture.toStdString();
    // The picture kept in the examination folder can be read and written by its owner alone.
    EXPECT_EQ(fileMode(QFile::encodeName(picture).toStdString()), 0600u);
    emptyExaminationPicturesFolder();
    EXPECT_FALSE(QFileInfo::exists(picture));
}

TEST_F(AutoCaptureStateTest, ASecondCaptureWhileOneRunsDoesNothing) {
    startState();
    state->captureAndValidate();
    // The camera pictures are counted after the first capture has begun, and the second call must
    // not add one.
    const int pictures =
        int(QDir(examinationPicturesFolder()).entryList({QStringLiteral("oravel_camera_*")}).size());
    state->captureAndValidate();
    EXPECT_EQ(int(QDir(examinationPicturesFolder()).entryList({QStringLiteral("oravel_camera_*")}).size()),
              pictures);
    waitForCaptureToEnd();
}

TEST_F(AutoCaptureStateTest, ClosingStopsEverythingAndReportsNothingMore) {
    startState();
    feedReady(15);
    ASSERT_TRUE(state->countdownTimer);
    QPointer<FakeCameraController> controller = camera();
    // The spy is connected before dispose(), so not even dispose() itself may emit changed.
    QSignalSpy changed(state.get(), &AutoCaptureScreenState::changed);
    state->dispose();
    EXPECT_TRUE(!controller || controller->isReleased());
    EXPECT_FALSE(state->controller);
    clock.advance(5000);
    feedReady();
    EXPECT_EQ(changed.count(), 0);
    // The manual clock has no timer left, so the disposed countdown cannot fire later.
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(AutoCaptureStateTest, SwitchingMovesToTheOtherLensDirection) {
    // The front camera is listed after the back one, so startState() opens the back camera and the
    // switch goes to the front.
    cameras.cameras().push_back(FakeCamera{.name = QStringLiteral("Front camera"),
                                           .lensDirection = CameraLensDirection::front,
                                           .frames = {testing::readyEyePicture()}});
    startState();
    haptics.calls.clear();
    switchCamera();
    EXPECT_EQ(state->selectedCamera->name, QStringLiteral("Front camera"));
    EXPECT_TRUE(state->isInitialized);
    // The first controller may already be deleted, which the null check allows for.
    EXPECT_TRUE(cameras.controllers().front().isNull() || cameras.controllers().front()->isReleased());
    EXPECT_TRUE(camera()->isStreamingImages());
    EXPECT_EQ(camera()->flashMode(), FlashMode::off);
    EXPECT_EQ(haptics.calls, std::vector<H>{H::lightImpact});
    switchCamera();
    EXPECT_EQ(state->selectedCamera->name, QStringLiteral("Back camera"));
}

TEST_F(AutoCaptureStateTest, AFailedSwitchLogsAndStaysStarting) {
    cameras.cameras().push_back(FakeCamera{.name = QStringLiteral("Front camera"),
                                           .lensDirection = CameraLensDirection::front,
                                           .openError = QStringLiteral("in use")});
    // The front camera fails to open, so the switch logs the error and leaves the state
    // uninitialized.
    startState();
    ::testing::internal::CaptureStderr();
    switchCamera();
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("Camera switch error: in use"));
    EXPECT_FALSE(state->isInitialized);
}

TEST_F(AutoCaptureStateTest, OneCameraCannotSwitch) {
    startState();
    switchCamera();
    // With a single camera the switch creates no second controller.
    EXPECT_THAT(cameras.createdFor(), ElementsAre(QStringLiteral("Back camera")));
}

TEST_F(AutoCaptureStateTest, TheSoundButtonSwitchesSoundAndGivesASelectionTick) {
    startState();
    haptics.calls.clear();
    audio.played.clear();
    state->toggleSound();
    EXPECT_FALSE(state->feedback.soundEnabled);
    EXPECT_EQ(haptics.calls, std::vector<H>{H::selectionClick});
    const auto lastSound = state->feedback.lastSoundTime;
    clock.advance(1000);
    feedBad();
    feedReady();
    EXPECT_TRUE(audio.played.empty());
    // With sound off, a bad-to-ready change a second later plays nothing and leaves lastSoundTime
    // where it was.
    EXPECT_EQ(state->feedback.lastSoundTime, lastSound);
}

TEST(ChecksTextTest, ListsTheChecksInOrder) {
    // Entries appear in the given order as name: true or false, and an empty list gives "{}".
    EXPECT_EQ(checksText({{"aspectRatio", true}, {"hasCircle", false}}),
              "{aspectRatio: true, hasCircle: false}");
    EXPECT_EQ(checksText({}), "{}");
}

} // namespace
} // namespace oravel
