// The USB capture screen driven through its widgets with fake cameras: which camera opens, the
// switch and refresh, the error views, and where a picture goes (the review or the hub).

#include "tests/capture/capture_screens_fixture.h"

using namespace oravel;
using namespace oravel::testing;

namespace {

// One camera: the preview comes up and the fake camera system records the high preset, no audio
// and JPEG as the settings of the last open. With nothing to switch to, the switch action is
// hidden. The count button shows "1" but stays disabled, with its disabled text in the theme's
// white at 0.3. Refresh stays visible so a camera plugged in later can still be found.
TEST_F(CaptureScreensTest, OneCameraOpensWithoutSwitchAndADisabledCountButton) {
    cameras_.setCameras({camera(QStringLiteral("Integrated Webcam"))});
    auto* screen = open(new UsbCaptureScreen(true));
    ASSERT_TRUE(screen->isInitialized());
    EXPECT_FALSE(screen->isDetecting());
    EXPECT_EQ(screen->previewAreaState(), QStringLiteral("preview"));
    EXPECT_EQ(cameras_.lastPreset, std::optional(ResolutionPreset::high));
    EXPECT_EQ(cameras_.lastAudio, std::optional(false));
    EXPECT_EQ(cameras_.lastFormat, std::optional(ImageFormatGroup::jpeg));
    EXPECT_FALSE(screen->switchAction()->isVisible());
    EXPECT_TRUE(screen->refreshAction()->isVisible());
    EXPECT_EQ(screen->cameraCountButton()->text(), QStringLiteral("1"));
    EXPECT_FALSE(screen->cameraCountButton()->isEnabled());
    EXPECT_EQ(screen->cameraCountButton()->buttonStyle().disabledForeground, theme::whiteAt(0.3));
    EXPECT_TRUE(screen->captureButton()->isEnabled());
    // The strip reads position over count: "1/1" here, and "2/2" with the second of two cameras
    // open, so the first number is the selected index plus one.
    EXPECT_EQ(screen->stripCount()->text(), QStringLiteral("1/1"));
    // A screen built with true is the right eye, so the title reads "Right Eye (OD)" and the
    // other-eye button offers "OS". The left-eye screen mirrors this with "Left Eye (OS)" and
    // "OD".
    EXPECT_EQ(screen->appBar()->title(), QStringLiteral("Right Eye (OD)"));
    EXPECT_EQ(screen->otherEyeButton()->text(), QStringLiteral("OS"));
    screenshots(QStringLiteral("usb_capture_right"));
}

// With two cameras the second one opens first, although the webcam is listed ahead of it. The
// session tests' console check shows it is picked as the external camera at index 1.
TEST_F(CaptureScreensTest, PreferredSecondCameraOpensFirstAndTheSwitchCycles) {
    cameras_.setCameras({camera(QStringLiteral("Integrated Webcam")),
                         camera(QStringLiteral("USB Microscope vid_a168&pid_0876"), Qt::darkGreen)});
    auto* screen = open(new UsbCaptureScreen(true));
    // The index is read before the ASSERT on initialization, so the choice is already made once
    // the camera list has arrived.
    EXPECT_EQ(screen->selectedCameraIndex(), 1);
    ASSERT_TRUE(screen->isInitialized());
    EXPECT_TRUE(screen->switchAction()->isVisible());
    // The tooltip and the accessible name both carry the display name the session derives for the
    // selected camera, not the raw device string that was listed.
    EXPECT_EQ(screen->switchAction()->toolTip(), QStringLiteral("Switch Camera (Dino-Lite Edge)"));
    EXPECT_EQ(screen->switchAction()->accessibleName(), QStringLiteral("Switch Camera (Dino-Lite Edge)"));
    EXPECT_TRUE(screen->cameraCountButton()->isEnabled());
    EXPECT_EQ(screen->stripCount()->text(), QStringLiteral("2/2"));

    // The switch steps to the next index and wraps, so on a two-camera list 1 goes to 0. The count
    // button takes the same step and brings it back to 1.
    click(screen->switchAction());
    EXPECT_EQ(screen->selectedCameraIndex(), 0);
    click(screen->cameraCountButton());
    EXPECT_EQ(screen->selectedCameraIndex(), 1);
    // createdFor has one entry per controller made, in order: the preferred camera, then the
    // webcam after the switch, then the preferred camera again after the count button. That is
    // three opens, and no controller is reused.
    EXPECT_EQ(cameras_.createdFor(), QStringList({QStringLiteral("USB Microscope vid_a168&pid_0876"),
                                                  QStringLiteral("Integrated Webcam"),
                                                  QStringLiteral("USB Microscope vid_a168&pid_0876")}));
    // Every open released the controller before it.
    const auto& made = cameras_.controllers();
    ASSERT_EQ(made.size(), 3u);
    // An entry may be null once a released controller has been deleted, so null or released both
    // count as let go. Only the last controller must still be open.
    EXPECT_TRUE(!made[0] || made[0]->isReleased());
    EXPECT_TRUE(!made[1] || made[1]->isReleased());
    EXPECT_TRUE(made[2] && made[2]->isOpen());
    screenshots(QStringLiteral("usb_capture_two_cameras"));
}

// With no preferred camera in the list the last one opens, so three cameras give index 2. Only
// that camera gets a controller, so nothing is opened and closed along the way.
TEST_F(CaptureScreensTest, ThreeOrdinaryCamerasOpenTheLast) {
    cameras_.setCameras({camera(QStringLiteral("Front Camera")), camera(QStringLiteral("Back Camera")),
                         camera(QStringLiteral("Desk Camera"))});
    auto* screen = open(new UsbCaptureScreen(true));
    EXPECT_EQ(screen->selectedCameraIndex(), 2);
    EXPECT_EQ(cameras_.createdFor(), QStringList{QStringLiteral("Desk Camera")});
}

// An open error names the camera by its listed name and keeps only the first line of the reason:
// "Device or resource busy\nwhile opening /dev/video2" becomes "Camera \"USB Iriscope\"
// failed:\nDevice or resource busy".
TEST_F(CaptureScreensTest, ACameraThatFailsNamesItselfAndSwitchAndRefreshStillWork) {
    FakeCamera broken = camera(QStringLiteral("USB Iriscope"));
    broken.openError = QStringLiteral("Device or resource busy\nwhile opening /dev/video2");
    cameras_.setCameras({camera(QStringLiteral("Integrated Webcam")), broken});
    auto* screen = open(new UsbCaptureScreen(true));
    ASSERT_EQ(screen->errorMessage(), std::optional<QString>(QStringLiteral(
                                          "Camera \"USB Iriscope\" failed:\nDevice or resource busy")));
    // In the error state the error label shows the same text, capture is disabled and the camera
    // strip is hidden.
    EXPECT_EQ(screen->previewAreaState(), QStringLiteral("error"));
    EXPECT_EQ(screen->errorText()->text(), *screen->errorMessage());
    EXPECT_FALSE(screen->captureButton()->isEnabled());
    EXPECT_FALSE(screen->cameraStrip()->isVisible());
    screenshots(QStringLiteral("usb_capture_error"));

    // The switch still works from the error view: it opens the webcam at index 0, which clears the
    // error and initializes the screen.
    click(screen->switchAction());
    EXPECT_FALSE(screen->errorMessage().has_value());
    EXPECT_TRUE(screen->isInitialized());
    EXPECT_EQ(screen->selectedCameraIndex(), 0);

    // Refresh lists again and opens the preferred (failing) camera again.
    const int lists = cameras_.listCount();
    // Refresh lists the cameras again, so listCount rises by one, and makes the choice afresh. It
    // therefore reopens the failing preferred camera and the error returns. The retry button in
    // that error view lists once more.
    click(screen->refreshAction());
    EXPECT_EQ(cameras_.listCount(), lists + 1);
    EXPECT_TRUE(screen->errorMessage().has_value());
    click(screen->retryButton());
    EXPECT_EQ(cameras_.listCount(), lists + 2);
}

// A listing error shows "Failed to access cameras:" followed by only the first line of the reason.
// Once the error is cleared, a retry gets an empty list, which gives the no-camera text and a
// count of "0".
TEST_F(CaptureScreensTest, ListingFailureAndNoCameraShowTheirErrorViews) {
    cameras_.listError = QStringLiteral("Permission denied\nsecond line");
    auto* screen = open(new UsbCaptureScreen(true));
    EXPECT_EQ(screen->errorMessage(),
              std::optional<QString>(QStringLiteral("Failed to access cameras:\nPermission denied")));

    cameras_.listError.reset();
    click(screen->retryButton());
    EXPECT_EQ(screen->errorMessage(),
              std::optional<QString>(QStringLiteral("No cameras detected.\n\nPlease ensure your USB camera "
                                                    "is connected and recognized by your system.")));
    EXPECT_EQ(screen->cameraCountButton()->text(), QStringLiteral("0"));
    screenshots(QStringLiteral("usb_capture_no_camera"));
}

TEST_F(CaptureScreensTest, ACaptureFailureShowsARedNoticeAndKeepsThePreview) {
    FakeCamera failing = camera(QStringLiteral("USB Camera"));
    failing.captureError = QStringLiteral("No space left on device\ndetails");
    cameras_.setCameras({failing});
    auto* screen = open(new UsbCaptureScreen(true));
    ASSERT_TRUE(screen->isInitialized());
    // Space goes to the focused widget, or to the window when nothing has focus, and takes the
    // picture like the capture button. pump lets the camera's failing answer arrive before the
    // checks.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : screen->window(),
                    Qt::Key_Space);
    pump();
    // The notice shows "Capture failed: " with only the first line of the reason, in the theme's
    // error colour. The preview and the enabled capture button stay, and no screen is pushed over
    // this one.
    EXPECT_EQ(noticeText(), QStringLiteral("Capture failed: No space left on device"));
    EXPECT_EQ(noticeColor(), theme::error);
    EXPECT_EQ(screen->previewAreaState(), QStringLiteral("preview"));
    EXPECT_FALSE(screen->isCapturing());
    EXPECT_TRUE(screen->captureButton()->isEnabled());
    EXPECT_EQ(navigator().topRoute(), screen);
}

// A refresh that finds no camera shows the no-camera message and hides the strip, yet keeps the
// controller it already had. Initialization, the open camera and the enabled capture button all
// survive the empty list.
TEST_F(CaptureScreensTest, ARefreshFindingNoCameraWhileOneIsOpenKeepsItOpen) {
    cameras_.setCameras({camera(QStringLiteral("USB Camera"))});
    auto* screen = open(new UsbCaptureScreen(true));
    ASSERT_TRUE(screen->isInitialized());
    cameras_.setCameras({});
    click(screen->refreshAction());
    EXPECT_TRUE(screen->errorMessage()->startsWith(QStringLiteral("No cameras detected.")));
    EXPECT_FALSE(screen->cameraStrip()->isVisible());
    EXPECT_TRUE(screen->isInitialized());
    ASSERT_NE(screen->controller(), nullptr);
    EXPECT_TRUE(screen->controller()->isOpen());
    EXPECT_TRUE(screen->captureButton()->isEnabled());
}

TEST_F(CaptureScreensTest, AMissingTemporaryFolderIsCreatedOrNamed) {
    cameras_.setCameras({camera(QStringLiteral("USB Camera"))});
    const QByteArray before = qgetenv("TMPDIR");
    const QString missing = QString::fromLocal8Bit(before) + QStringLiteral("/gone/deeper");
    // TMPDIR now points two levels below an existing folder, at a path that does not exist. The
    // capture must still reach the review, with the examination folder made under it using
    // kExaminationFolderPrefix and the picture written as a real file.
    qputenv("TMPDIR", missing.toLocal8Bit());
    auto* right = open(new UsbCaptureScreen(true));
    click(right->captureButton());
    auto* review = top<RightEyeReviewScreen>();
    // The notice text is printed so that a failed capture shows why no review appeared.
    ASSERT_NE(review, nullptr) << noticeText().toStdString();
    ASSERT_TRUE(review->imagePath().has_value());
    EXPECT_TRUE(review->imagePath()->startsWith(missing + QStringLiteral("/") +
                                                QString::fromLatin1(kExaminationFolderPrefix)));
    EXPECT_TRUE(QFileInfo(*review->imagePath()).isFile());

    // A folder that cannot be made (a file stands in its way): the notice says which.
    QFile blocker(QString::fromLocal8Bit(before) + QStringLiteral("/blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // blocker is a plain file, so blocker/tmp can never be created. The capture then fails with a
    // notice that quotes that folder.
    const QString impossible = blocker.fileName() + QStringLiteral("/tmp");
    qputenv("TMPDIR", impossible.toLocal8Bit());
    auto* again = open(new UsbCaptureScreen(true));
    click(again->captureButton());
    EXPECT_TRUE(noticeText().startsWith(QStringLiteral("Capture failed: The temporary folder '") +
                                        impossible + QStringLiteral("' is missing and cannot be created: ")))
        << noticeText().toStdString();
    // TMPDIR is restored for the later tests, which share this process's environment.
    qputenv("TMPDIR", before);
}

TEST_F(CaptureScreensTest, RightPictureGoesToTheReviewAndLeftPictureToTheHub) {
    cameras_.setCameras({camera(QStringLiteral("USB Camera"))});
    const int below = navigator().depth();
    const QStringList cameraFiles =
        QDir(examinationPicturesFolder()).entryList({QStringLiteral("oravel_camera_*")});
    auto* right = open(new UsbCaptureScreen(true));
    click(right->captureButton());
    auto* review = top<RightEyeReviewScreen>();
    ASSERT_NE(review, nullptr);
    // The right-eye capture replaces the capture screen with the review instead of stacking on it,
    // so the depth is only one above the starting depth.
    EXPECT_EQ(navigator().depth(), below + 1) << "the capture screen replaced itself";
    EXPECT_TRUE(review->fromUsb());
    const QRegularExpression rightName(QStringLiteral("/usb_right_\\d{13}\\.jpg$"));
    ASSERT_TRUE(review->imagePath().has_value());
    // The name is usb_right_ followed by 13 digits and .jpg, inside the examination pictures
    // folder. It must decode as an image, and savedRightEyePath holds the same path so the hub can
    // take it later.
    EXPECT_TRUE(rightName.match(*review->imagePath()).hasMatch()) << review->imagePath()->toStdString();
    EXPECT_TRUE(review->imagePath()->startsWith(examinationPicturesFolder() + QLatin1Char('/')));
    EXPECT_TRUE(QImage(*review->imagePath()).width() > 0);
    EXPECT_EQ(savedRightEyePath, review->imagePath());

    // Continue: the left-eye capture screen, then the hub in its place.
    click(review->continueButton());
    auto* left = top<UsbCaptureScreen>();
    ASSERT_NE(left, nullptr);
    EXPECT_FALSE(left->isRightEye());
    EXPECT_EQ(left->appBar()->title(), QStringLiteral("Left Eye (OS)"));
    screenshots(QStringLiteral("usb_capture_left"));
    click(left->captureButton());
    auto* hub = top<CaptureHubScreen>();
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(navigator().depth(), below + 2);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/usb_left_\\d{13}\\.jpg$"))
                    .match(*hub->leftImagePath())
                    .hasMatch());
    // The hub receives both paths and is marked as coming from USB, not from the gallery.
    EXPECT_EQ(hub->rightImagePath(), review->imagePath());
    EXPECT_TRUE(hub->fromUsb());
    EXPECT_FALSE(hub->fromGallery());
    // The camera layer's own files went once copied; the two pictures stay.
    EXPECT_EQ(QDir(examinationPicturesFolder())
                  .entryList({QStringLiteral("oravel_camera_*")})
                  .join(u' ')
                  .toStdString(),
              cameraFiles.join(u' ').toStdString());
    // Both copied pictures are still on disk after the hub opens; only the camera layer's
    // oravel_camera_* files were removed.
    EXPECT_TRUE(QFileInfo::exists(*hub->leftImagePath()));
    EXPECT_TRUE(QFileInfo::exists(*review->imagePath()));
}

// A left-eye screen opened on its own goes straight to the hub. The hub has no right path,
// savedRightEyePath stays empty and the right thumbnail holds no image.
TEST_F(CaptureScreensTest, LeftCaptureWithoutARightEyeGivesAHubWithoutRightImage) {
    cameras_.setCameras({camera(QStringLiteral("USB Camera"))});
    auto* left = open(new UsbCaptureScreen(false));
    click(left->captureButton());
    auto* hub = top<CaptureHubScreen>();
    ASSERT_NE(hub, nullptr);
    EXPECT_FALSE(hub->rightImagePath().has_value());
    EXPECT_FALSE(savedRightEyePath.has_value());
    EXPECT_FALSE(hub->rightThumbnail()->hasImage());
}

TEST_F(CaptureScreensTest, OtherEyeButtonReplacesTheScreenAndBackReturnsBelowIt) {
    cameras_.setCameras({camera(QStringLiteral("USB Camera"))});
    QWidget* below = navigator().topRoute();
    auto* right = open(new UsbCaptureScreen(true));
    // The other-eye button replaces the right screen with a left one instead of pushing it. Back
    // from the left screen therefore lands on the route that was under the right screen.
    click(right->otherEyeButton());
    auto* left = top<UsbCaptureScreen>();
    ASSERT_NE(left, nullptr);
    EXPECT_FALSE(left->isRightEye());
    EXPECT_EQ(left->otherEyeButton()->text(), QStringLiteral("OD"));
    click(left->appBar()->backButton());
    EXPECT_EQ(navigator().topRoute(), below);
    // Closing released the camera.
    for (const auto& controller : cameras_.controllers())
        EXPECT_TRUE(!controller || controller->isReleased());
}

} // namespace
