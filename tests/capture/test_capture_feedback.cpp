/*
 * Checks CaptureFeedback against the fake audio and haptic layers of CaptureLayersTest, with time
 * taken from the fixture's clock so every gap is exact. A sound name maps to a file under sounds/
 * and plays only if 300 ms have passed since the last sound that actually played, except an
 * outcome that follows a capture. A sound asked for while another is still starting is refused, or
 * queued behind it if it is an outcome. Failed starts are written to stderr and answered with a
 * system sound, and haptic patterns are checked by stepping the clock to each time a timer should
 * fire.
 */
#include "capture/capture_feedback.h"
#include "tests/capture/capture_test_support.h"
#include "tests/support/queued_answers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>

namespace oravel {
namespace {

using testing::CaptureLayersTest;
using testing::deliverQueuedAnswers;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using H = HapticFeedback;

class CaptureFeedbackTest : public CaptureLayersTest {
protected:
    void SetUp() override {
        CaptureLayersTest::SetUp();
        feedback = std::make_unique<CaptureFeedback>(clock);
    }
    // The feedback is reset before the base tear-down removes the layers it was built with, so it
    // is never alive without them.
    void TearDown() override {
        feedback.reset();
        CaptureLayersTest::TearDown();
    }

    // Made once the recording layers are in, as the screen makes it.
    std::unique_ptr<CaptureFeedback> feedback;
};

// The calls are 300 ms apart, exactly the smallest gap that is let through, so all five play; the
// list also shows that countdown maps to tick.mp3 and capture to shutter.mp3, while the others use
// their own names.
TEST_F(CaptureFeedbackTest, PlaysEachSoundFromItsFile) {
    for (const char* name : {"ready", "countdown", "capture", "success", "error"}) {
        feedback->playSound(QString::fromLatin1(name));
        clock.advance(300);
    }
    EXPECT_THAT(audio.played, ElementsAre("sounds/ready.mp3", "sounds/tick.mp3", "sounds/shutter.mp3",
                                          "sounds/success.mp3", "sounds/error.mp3"));
    EXPECT_FALSE(feedback->isPlayingSound);
}

// Trace: ready plays at 0; countdown at 100 and again at 299 is dropped; capture at 300 plays,
// because the gap is still measured from 0, so a dropped sound does not move the time the gap is
// counted from.
TEST_F(CaptureFeedbackTest, DropsSoundsWithinThreeHundredMilliseconds) {
    feedback->playSound(QStringLiteral("ready"));
    clock.advance(100);
    feedback->playSound(QStringLiteral("countdown"));
    clock.advance(199);
    feedback->playSound(QStringLiteral("countdown"));
    clock.advance(1);
    feedback->playSound(QStringLiteral("capture"));
    deliverQueuedAnswers();
    EXPECT_THAT(audio.played, ElementsAre("sounds/ready.mp3", "sounds/shutter.mp3"));
}

// Judging a picture takes less than the 300 ms between two sounds; the outcome is heard all the same.
TEST_F(CaptureFeedbackTest, TheOutcomeOfACaptureIsHeardHoweverSoonItFollows) {
    // Each round moves the clock 1000 ms past the last sound, plays capture at T, drops ready at
    // T+14 as too soon, and still plays the outcome at T+14.
    for (const char* outcome : {"error", "success"}) {
        SCOPED_TRACE(outcome);
        audio.played.clear();
        clock.advance(1000);
        feedback->playSound(QStringLiteral("capture"));
        clock.advance(14);
        feedback->playSound(QStringLiteral("ready"));
        feedback->playSound(QString::fromLatin1(outcome));
        deliverQueuedAnswers();
        EXPECT_THAT(audio.played,
                    ElementsAre("sounds/shutter.mp3", QStringLiteral("sounds/%1.mp3").arg(outcome)));
    }
    // The sounds after it keep their gap from it.
    clock.advance(299);
    feedback->playSound(QStringLiteral("ready"));
    deliverQueuedAnswers();
    EXPECT_EQ(audio.played.back(), "sounds/success.mp3");
}

// Asked for while the shutter's sound is still starting, the outcome waits for it rather than cut
// across it; any other sound is dropped.
TEST_F(CaptureFeedbackTest, AnOutcomeAskedForWhileASoundStartsPlaysOnceThatStarted) {
    // holdStarts keeps the shutter's start pending, so isPlayingSound stays true while error and
    // countdown are asked for; only error is kept, and it plays after finishHeldStarts, which is
    // why the check waits up to 5 s for the flag to clear.
    audio.holdStarts = true;
    feedback->playSound(QStringLiteral("capture"));
    deliverQueuedAnswers();
    ASSERT_TRUE(feedback->isPlayingSound);
    feedback->playSound(QStringLiteral("error"));
    feedback->playSound(QStringLiteral("countdown"));
    EXPECT_THAT(audio.played, ElementsAre("sounds/shutter.mp3"));
    audio.holdStarts = false;
    audio.finishHeldStarts();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !feedback->isPlayingSound; }, 5000));
    EXPECT_THAT(audio.played, ElementsAre("sounds/shutter.mp3", "sounds/error.mp3"));
}

// Setting the flag directly stands for a start in flight; lastSoundTime stays empty, so a refused
// sound does not start a gap either.
TEST_F(CaptureFeedbackTest, DropsASoundWhileAnotherIsStarting) {
    feedback->isPlayingSound = true;
    feedback->playSound(QStringLiteral("ready"));
    EXPECT_TRUE(audio.played.empty());
    EXPECT_FALSE(feedback->lastSoundTime);
}

TEST_F(CaptureFeedbackTest, SoundSwitchedOffPlaysNothingAndKeepsTheLastTime) {
    feedback->soundEnabled = false;
    feedback->playSound(QStringLiteral("ready"));
    EXPECT_TRUE(audio.played.empty());
    EXPECT_FALSE(feedback->lastSoundTime);

    // Re-enabled with no time recorded, countdown plays at once without any clock advance.
    feedback->soundEnabled = true;
    feedback->playSound(QStringLiteral("countdown"));
    deliverQueuedAnswers();
    EXPECT_THAT(audio.played, ElementsAre("sounds/tick.mp3"));
}

// Neither the file player nor the system-sound fallback has anything for a name outside the known
// five.
TEST_F(CaptureFeedbackTest, AnUnknownNamePlaysNothing) {
    feedback->playSound(QStringLiteral("fanfare"));
    feedback->playSystemSoundFallback(QStringLiteral("fanfare"));
    EXPECT_TRUE(audio.played.empty());
    EXPECT_TRUE(audio.systemSounds.empty());
}

// Both starts fail; ready falls back to the click and error to the alert, and isPlayingSound is
// cleared after each failure, so the second sound is not refused.
TEST_F(CaptureFeedbackTest, AFileThatCannotBePlayedGivesTheConsoleLineAndTheSystemSound) {
    audio.failAll = true;
    ::testing::internal::CaptureStderr();
    feedback->playSound(QStringLiteral("ready"));
    clock.advance(300);
    feedback->playSound(QStringLiteral("error"));
    deliverQueuedAnswers();
    const std::string console = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(console, HasSubstr("Audio playback error (non-fatal): Sound file not found: "));
    EXPECT_THAT(audio.systemSounds, ElementsAre(SystemSound::click, SystemSound::alert));
    EXPECT_FALSE(feedback->isPlayingSound);
}

// Without a sound layer (a logic test, or a program that has not installed Qt Multimedia's) every
// sound fails to start as on a machine without an output: logged, never thrown.
TEST_F(CaptureFeedbackTest, WithoutASoundLayerASoundFailsAsWithoutAnOutputDevice) {
    // This separate CaptureFeedback is built after the layer has been removed, unlike the
    // fixture's.
    setAudioSystem(nullptr);
    CaptureFeedback silent(clock);
    ::testing::internal::CaptureStderr();
    silent.playSound(QStringLiteral("ready"));
    deliverQueuedAnswers();
    const std::string console = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(console, HasSubstr("Audio playback error (non-fatal): No audio output device"));
    EXPECT_FALSE(silent.isPlayingSound);
}

// Each entry of expected is a checkpoint: the offset in ms after playHaptic, and every call
// recorded up to then, so the lists grow from one checkpoint to the next.
struct PatternCase {
    HapticType type;
    std::vector<std::pair<qint64, std::vector<H>>> expected; // after ms: all calls so far
};

// Success is a medium impact at 0 and a light one at 100, with nothing new at 99; error is three
// heavy impacts at 0, 80 and 160.
TEST_F(CaptureFeedbackTest, HapticPatternsFollowTheirTimers) {
    const std::vector<PatternCase> cases = {
        {HapticType::light, {{0, {H::lightImpact}}}},
        {HapticType::medium, {{0, {H::mediumImpact}}}},
        {HapticType::heavy, {{0, {H::heavyImpact}}}},
        {HapticType::success,
         {{0, {H::mediumImpact}}, {99, {H::mediumImpact}}, {100, {H::mediumImpact, H::lightImpact}}}},
        {HapticType::warning, {{0, {H::mediumImpact}}}},
        {HapticType::error,
         {{0, {H::heavyImpact}},
          {80, {H::heavyImpact, H::heavyImpact}},
          {160, {H::heavyImpact, H::heavyImpact, H::heavyImpact}}}},
        {HapticType::selection, {{0, {H::selectionClick}}}},
    };
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(toString(c.type));
        haptics.calls.clear();
        const qint64 start = clock.nowMs();
        feedback->playHaptic(c.type);
        for (const auto& [at, calls] : c.expected) {
            // Advancing by start + at - now makes each checkpoint an absolute offset from start;
            // for error the clock moves 0, then 80, then 80 more.
            clock.advance(start + at - clock.nowMs());
            EXPECT_EQ(haptics.calls, calls) << "after " << at << " ms";
        }
        // Lets any timer still pending from this pattern fire before the next case clears the
        // calls.
        clock.advance(1000);
    }
}

TEST(HapticTypeTest, TextForm) {
    EXPECT_EQ(toString(HapticType::success), "HapticType.success");
    EXPECT_EQ(toString(HapticType::error), "HapticType.error");
}

// Each sound file must be a regular file of more than 500 bytes, which rejects an empty or
// truncated asset.
TEST(AssetsTest, AllFiveSoundsAreDelivered) {
    testing::testApplication();
    for (const char* file : {"ready.mp3", "tick.mp3", "shutter.mp3", "success.mp3", "error.mp3"}) {
        const QFileInfo info(
            QDir(assetsDirectory()).filePath(QStringLiteral("sounds/") + QLatin1String(file)));
        EXPECT_TRUE(info.isFile()) << file;
        EXPECT_GT(info.size(), 500) << file;
    }
}

} // namespace
} // namespace oravel
