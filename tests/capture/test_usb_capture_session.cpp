// The USB capture session without its screen: which camera it opens, what it writes to the console,
// the error views' texts, the capture's copy into the temporary folder and its failures, and that
// nothing is reported once the session has gone.

#include "capture/capture_files.h"
#include "capture/capture_slots.h"
#include "capture/usb_capture_session.h"
#include "platform/examination_folder.h"
#include "platform/fake_camera.h"
#include "platform/known_folders.h"
#include "tests/support/gui_application.h"
#include "tests/support/manual_clock.h"
#include "tests/support/queued_answers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace oravel {
namespace {

using Area = UsbCaptureSession::PreviewArea;

// Each fake camera yields one 64×48 frame of a single colour, which is enough for the saved copy
// to decode with a nonzero width.
FakeCamera camera(const QString& name) {
    QImage frame(64, 48, QImage::Format_RGB32);
    frame.fill(QColor(70, 110, 160));
    return FakeCamera{.name = name, .frames = {frame}};
}

// Every test builds sessions through start, which collects the session's signals into captured_,
// failures_ and releases_. A later start replaces the session, so only the newest one's results
// are checked.
class UsbCaptureSessionTest : public ::testing::Test {
protected:
    void SetUp() override { testing::ensureGuiApplication(); }
    void TearDown() override {
        // The session is destroyed before the folder is emptied, so its controller is released
        // first. Posted deferred deletes then run so that released controllers do not survive into
        // the next test.
        session_.reset();
        emptyExaminationPicturesFolder();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    UsbCaptureSession& start(bool isRightEye = true) {
        // The lambdas use the session itself as their context, so they disconnect when it is
        // destroyed; the last test relies on this to show that nothing arrives after reset.
        // loadCameras answers through queued calls, so the list, the choice and the open exist
        // only after deliverQueuedAnswers.
        session_ = std::make_unique<UsbCaptureSession>(isRightEye, cameras_, clock_);
        QObject::connect(session_.get(), &UsbCaptureSession::captured, session_.get(),
                         [this](const QString& path) { captured_ << path; });
        QObject::connect(session_.get(), &UsbCaptureSession::captureFailed, session_.get(),
                         [this](const QString& text) { failures_ << text; });
        QObject::connect(session_.get(), &UsbCaptureSession::releasingController, session_.get(), [this] {
            // The screen drops its preview here: the controller is still there to follow.
            EXPECT_NE(session_->controller(), nullptr);
            ++releases_;
        });
        session_->loadCameras();
        testing::deliverQueuedAnswers();
        return *session_;
    }

    // The switch, and what the camera answers to it.
    void switchCamera() {
        session_->switchUsbCamera();
        testing::deliverQueuedAnswers();
    }
    // The capture's copy has ended and reported (or been dropped with its session).
    void waitForCopy() {
        testing::deliverQueuedAnswers(); // the camera's picture, which starts the copy
        // The copy runs apart from the event queue, and waitForFileCopies waits up to 60000 ms for
        // it to end. The second delivery hands its result back, and captured or captureFailed fire
        // then, but only if the session still exists.
        ASSERT_TRUE(waitForFileCopies(60000));
        testing::deliverQueuedAnswers();
    }
    QStringList cameraFiles() const {
        return QDir(examinationPicturesFolder()).entryList({QStringLiteral("oravel_camera_*")});
    }
    // The name takes the clock when it is called: with the manual clock at N ms the right eye's
    // path is the pictures folder followed by "/usb_right_N.jpg". It must be built before the
    // clock moves again.
    QString expectedPath(const char* eye) const {
        return examinationPicturesFolder() + QStringLiteral("/usb_") + QLatin1String(eye) + QLatin1Char('_') +
               QString::number(clock_.nowMs()) + QStringLiteral(".jpg");
    }

    FakeCameraSystem cameras_;
    testing::ManualClock clock_;
    std::unique_ptr<UsbCaptureSession> session_;
    QStringList captured_;
    QStringList failures_;
    int releases_ = 0;
};

TEST_F(UsbCaptureSessionTest, OpensThePreferredCameraAndSaysSoOnTheConsole) {
    const struct {
        const char* name;
        std::vector<QString> cameras;
        int opened;
    } cases[] = {
        {"one camera", {QStringLiteral("Integrated Webcam")}, 0},
        {"a preferred second",
         {QStringLiteral("Integrated Webcam"), QStringLiteral("USB Microscope vid_a168&pid_0876")},
         1},
        {"three ordinary: the last",
         {QStringLiteral("Front Camera"), QStringLiteral("Back Camera"), QStringLiteral("Desk Camera")},
         2},
    };
    // Each case starts a fresh session over a new list: one camera gives 0, a preferred second
    // camera gives 1, and three ordinary ones give the last, 2. createdFor().back() shows the open
    // went to that camera's name, with the high preset, no audio and JPEG.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FakeCamera> fakes;
        for (const QString& name : c.cameras)
            fakes.push_back(camera(name));
        cameras_.setCameras(fakes);
        start();
        EXPECT_EQ(session_->selectedCameraIndex(), c.opened);
        EXPECT_EQ(session_->previewArea(), Area::preview);
        EXPECT_TRUE(session_->isInitialized());
        EXPECT_FALSE(session_->isDetecting());
        EXPECT_EQ(cameras_.createdFor().back(), c.cameras[std::size_t(c.opened)]);
        EXPECT_EQ(cameras_.lastPreset, std::optional(ResolutionPreset::high));
        EXPECT_EQ(cameras_.lastAudio, std::optional(false));
        EXPECT_EQ(cameras_.lastFormat, std::optional(ImageFormatGroup::jpeg));
    }

    cameras_.setCameras({camera(QStringLiteral("Integrated Webcam")),
                         camera(QStringLiteral("USB Microscope vid_a168&pid_0876"))});
    ::testing::internal::CaptureStderr();
    start();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "📷 Found 2 cameras:\n"
                                                        "  [0] Integrated Webcam  (external)\n"
                                                        "  [1] Dino-Lite Edge VID:A168 PID:0876 (external)\n"
                                                        "🎯 Found external camera at index 1: Dino-Lite Edge\n"
                                                        "📷 Initializing camera 1: Dino-Lite Edge\n"
                                                        "✅ Camera initialized successfully\n");
    EXPECT_EQ(session_->selectedDisplayName(), QStringLiteral("Dino-Lite Edge"));
}

// Starting on index 1 of two, two switches go to 0 and back to 1. Each switch emits
// releasingController once, so releases_ ends at 2, and of the three controllers made only the
// last is open.
TEST_F(UsbCaptureSessionTest, TheSwitchCyclesAndEveryOpenReleasesTheOneBefore) {
    cameras_.setCameras(
        {camera(QStringLiteral("Integrated Webcam")), camera(QStringLiteral("USB Microscope"))});
    start();
    EXPECT_EQ(session_->selectedCameraIndex(), 1);
    switchCamera();
    EXPECT_EQ(session_->selectedCameraIndex(), 0);
    switchCamera();
    EXPECT_EQ(session_->selectedCameraIndex(), 1);
    EXPECT_EQ(releases_, 2);
    const auto& made = cameras_.controllers();
    ASSERT_EQ(made.size(), 3u);
    EXPECT_TRUE(!made[0] || made[0]->isReleased());
    EXPECT_TRUE(!made[1] || made[1]->isReleased());
    EXPECT_TRUE(made[2] && made[2]->isOpen());

    // With one camera the switch does nothing; an index outside the list neither.
    cameras_.setCameras({camera(QStringLiteral("USB Microscope"))});
    start();
    const std::size_t opened = cameras_.controllers().size();
    switchCamera();
    session_->initUsbCamera(1);
    testing::deliverQueuedAnswers();
    EXPECT_EQ(cameras_.controllers().size(), opened);

    // dispose drops the session's controller at once and leaves the last one made released, or
    // already deleted.
    session_->dispose();
    EXPECT_EQ(session_->controller(), nullptr);
    EXPECT_TRUE(!cameras_.controllers().back() || cameras_.controllers().back()->isReleased());
}

// Each case sets the list and the list error before start. The error view keeps the first line of
// the reason while the console keeps it whole, so "Permission denied\nsecond line" shows only
// "Permission denied". find is used because other console lines may precede the error line, and
// every case leaves the session neither detecting nor initialized.
TEST_F(UsbCaptureSessionTest, EachFailureGivesItsErrorViewAndConsoleLine) {
    FakeCamera broken = camera(QStringLiteral("USB Iriscope"));
    broken.openError = QStringLiteral("Device or resource busy\nwhile opening /dev/video2");
    const struct {
        const char* name;
        std::vector<FakeCamera> cameras;
        std::optional<QString> listError;
        QString view;
        std::string console;
    } cases[] = {
        {"the list fails",
         {},
         QStringLiteral("Permission denied\nsecond line"),
         QStringLiteral("Failed to access cameras:\nPermission denied"),
         "❌ Camera init error: Permission denied\nsecond line\n"},
        {"no camera",
         {},
         std::nullopt,
         QStringLiteral(
             "No cameras detected.\n\nPlease ensure your USB camera is connected and recognized by "
             "your system."),
         "📷 Found 0 cameras:\n"},
        {"a camera fails to open",
         {camera(QStringLiteral("Integrated Webcam")), broken},
         std::nullopt,
         QStringLiteral("Camera \"USB Iriscope\" failed:\nDevice or resource busy"),
         "❌ Camera 1 error: Device or resource busy\nwhile opening /dev/video2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cameras_.setCameras(c.cameras);
        cameras_.listError = c.listError;
        ::testing::internal::CaptureStderr();
        start();
        const std::string console = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(session_->errorMessage(), std::optional(c.view));
        EXPECT_EQ(session_->previewArea(), Area::error);
        EXPECT_FALSE(session_->isDetecting());
        EXPECT_FALSE(session_->isInitialized());
        EXPECT_NE(console.find(c.console), std::string::npos) << console;
    }
    // The failed camera stays until the next open, which clears the error: the switch still works.
    EXPECT_NE(session_->controller(), nullptr);
    switchCamera();
    EXPECT_FALSE(session_->errorMessage().has_value());
    EXPECT_EQ(session_->previewArea(), Area::preview);
}

TEST_F(UsbCaptureSessionTest, ARefreshFindingNoCameraLeavesTheOpenOneAsItWas) {
    cameras_.setCameras({camera(QStringLiteral("USB Camera"))});
    start();
    cameras_.setCameras({});
    // This refresh lists no camera. It sets the no-camera message but keeps the open controller
    // without emitting releasingController, and the session stays initialized and open.
    session_->loadCameras();
    testing::deliverQueuedAnswers();
    EXPECT_TRUE(session_->errorMessage()->startsWith(QStringLiteral("No cameras detected.")));
    EXPECT_TRUE(session_->isInitialized());
    ASSERT_NE(session_->controller(), nullptr);
    EXPECT_TRUE(session_->controller()->isOpen());
    EXPECT_EQ(releases_, 0);
}

TEST_F(UsbCaptureSessionTest, ACaptureIsCopiedUnderItsEyeAndTheTimeAndTheCamerasFileGoes) {
    cameras_.setCameras({camera(QStringLiteral("USB Camera"))});
    const QStringList before = cameraFiles();
    for (const bool isRightEye : {true, false}) {
        SCOPED_TRACE(isRightEye ? "right" : "left");
        captured_.clear();
        // Each eye runs with the clock one second further on, so the two expected names differ.
        clock_.advance(1000);
        start(isRightEye);
        ::testing::internal::CaptureStderr();
        session_->captureUsbImage();
        EXPECT_TRUE(session_->isCapturing()) << "until the copy has ended";
        // This second call comes while isCapturing is still true and is ignored, so exactly one
        // path is reported.
        session_->captureUsbImage();
        waitForCopy();
        const std::string console = ::testing::internal::GetCapturedStderr();
        const QString path = expectedPath(isRightEye ? "right" : "left");
        EXPECT_EQ(captured_, QStringList{path}) << "one capture at a time";
        EXPECT_FALSE(session_->isCapturing());
        EXPECT_GT(QImage(path).width(), 0);
        // The picture ends up at usb_<eye>_<ms>.jpg, and the camera layer's oravel_camera_* file
        // is gone afterwards. The console gets a single "Image saved" line with that path.
        EXPECT_EQ(cameraFiles(), before);
        EXPECT_EQ(console, "📸 Image saved: " + path.toStdString() + "\n");
        EXPECT_TRUE(failures_.isEmpty());
    }
}

TEST_F(UsbCaptureSessionTest, APictureOrCopyThatFailsGivesTheFirstLineAndEndsTheCapture) {
    FakeCamera failing = camera(QStringLiteral("USB Camera"));
    failing.captureError = QStringLiteral("No space left on device\ndetails");
    cameras_.setCameras({failing});
    start();
    ::testing::internal::CaptureStderr();
    session_->captureUsbImage();
    waitForCopy();
    // A camera error writes both lines of the reason to the console, but captureFailed carries
    // "Capture failed: " with only the first line. The capture ends and the preview stays.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "❌ Capture error: No space left on device\ndetails\n");
    EXPECT_EQ(failures_, QStringList{QStringLiteral("Capture failed: No space left on device")});
    EXPECT_FALSE(session_->isCapturing());
    EXPECT_EQ(session_->previewArea(), Area::preview);

    // A folder where the copy should go: the copy fails, and the camera's own file goes all the same.
    cameras_.setCameras({camera(QStringLiteral("USB Camera"))});
    start();
    failures_.clear();
    const QStringList before = cameraFiles();
    // A directory made at the exact path the copy should write makes the copy fail. The failure
    // text names that path, nothing is captured, and the camera's own file is still removed.
    ASSERT_TRUE(QDir().mkpath(expectedPath("right") + QStringLiteral("/in-the-way")));
    session_->captureUsbImage();
    waitForCopy();
    ASSERT_EQ(failures_.size(), 1);
    EXPECT_TRUE(failures_[0].startsWith(QStringLiteral("Capture failed: ")) &&
                failures_[0].contains(expectedPath("right")))
        << failures_[0].toStdString();
    EXPECT_TRUE(captured_.isEmpty());
    EXPECT_FALSE(session_->isCapturing());
    EXPECT_EQ(cameraFiles(), before);
    QDir(expectedPath("right")).removeRecursively();
}

TEST_F(UsbCaptureSessionTest, NothingIsReportedOnceTheSessionHasGone) {
    cameras_.setCameras({camera(QStringLiteral("USB Camera"))});
    start();
    session_->captureUsbImage();
    // The QPointer shows the controller object is still alive after reset while already released.
    // The camera's answer and the copy that follow are delivered to nothing, because the lambdas
    // were disconnected together with the session.
    const QPointer<FakeCameraController> controller = cameras_.controllers().back();
    session_.reset();
    ASSERT_NE(controller, nullptr) << "released at once, deleted later";
    EXPECT_TRUE(controller->isReleased());
    waitForCopy();
    EXPECT_TRUE(captured_.isEmpty());
    EXPECT_TRUE(failures_.isEmpty());
    // No capture without an open camera.
    cameras_.setCameras({});
    start();
    // With an empty list no controller is opened, so captureUsbImage returns without entering the
    // capturing state.
    session_->captureUsbImage();
    EXPECT_FALSE(session_->isCapturing());
}

} // namespace
} // namespace oravel
