// The Qt Multimedia layers on whatever this machine has (often no camera and no sound output): they
// answer, fail with a message or time out, and never hang.

#include "platform/audio_player.h"
#include "platform/qt_camera.h"
#include "tests/support/future_failure.h"
#include "tests/support/gui_application.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <gmock/gmock.h>

namespace oravel {
namespace {

using testing::failureOf;
using ::testing::HasSubstr;

class QtCameraLayer : public ::testing::Test {
protected:
    void SetUp() override { testing::ensureGuiApplication(); }
};

// The Qt Multimedia layer on whatever this machine has: the list comes back (empty without a
// camera), and a camera that is not there fails to open with a message instead of hanging.
TEST_F(QtCameraLayer, ListsAndFailsToOpenACameraThatIsNotThere) {
    QtCameraSystem system;
    auto list = system.availableCameras();
    ASSERT_TRUE(list.isFinished());
    for (const CameraDescription& camera : list.result())
        EXPECT_FALSE(camera.id.isEmpty());
    auto controller =
        system.createController({QStringLiteral("Unplugged"), CameraLensDirection::external, "no-such-id"},
                                ResolutionPreset::high, false, ImageFormatGroup::jpeg);
    auto opening = controller->initialize();
    ASSERT_TRUE(QTest::qWaitFor([&] { return opening.isFinished(); }, 15000));
    EXPECT_FALSE(failureOf(opening).isEmpty());
    EXPECT_FALSE(controller->isOpen());
    EXPECT_FALSE(failureOf(controller->takePicture()).isEmpty());
    controller->release().waitForFinished();
}

// The real player: a missing file fails at once, and a real file on a machine that may have no
// audio output either starts or fails within the start timeout; neither hangs nor crashes.
class QtAudioPlayerTest : public ::testing::Test {
protected:
    void SetUp() override { testing::ensureGuiApplication(); }

    std::optional<QString> playAndWait(QtAudioPlayer& player, const QString& path) {
        std::optional<QString> outcome;
        player.play(path)
            .then(&player, [&] { outcome = QString(); })
            .onFailed(&player, [&](const std::exception& e) { outcome = QString::fromUtf8(e.what()); });
        (void)QTest::qWaitFor([&] { return outcome.has_value(); }, kAudioStartTimeoutMs + 2000);
        return outcome;
    }
};

TEST_F(QtAudioPlayerTest, AMissingFileFailsAtOnce) {
    QtAudioPlayer player;
    const auto outcome = playAndWait(player, QStringLiteral("/nonexistent/sounds/ready.mp3"));
    ASSERT_TRUE(outcome);
    EXPECT_THAT(outcome->toStdString(), HasSubstr("Sound file not found"));
}

TEST_F(QtAudioPlayerTest, ADeliveredFileStartsOrFailsWithoutHanging) {
    QtAudioPlayer player;
    const QString path = QDir(assetsDirectory()).filePath(QStringLiteral("sounds/ready.mp3"));
    ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    const auto outcome = playAndWait(player, path);
    ASSERT_TRUE(outcome) << "neither started nor failed";
    player.stop();
}

} // namespace
} // namespace oravel
