// The image-source screen driven through its widgets with fake cameras and a scripted file dialog:
// the camera detection and its dialog, the gallery sheet, and the gallery imports with their pauses,
// notices and copies.

#include "tests/capture/capture_screens_fixture.h"

using namespace oravel;
using namespace oravel::testing;

namespace {

TEST_F(CaptureScreensTest, NoCameraMeansNoCamerasActionButBothCardsWork) {
    // Without cameras the detected-cameras action is hidden, yet the USB card still opens the
    // capture screen for the right eye, which shows the no-camera error.
    auto* screen = open(new ImageSourceScreen);
    EXPECT_FALSE(screen->camerasAction()->isVisible());
    EXPECT_EQ(screen->appBar()->title(), QStringLiteral("Select Camera Mode"));
    EXPECT_EQ(screen->usbCard()->spokenName(), QStringLiteral("Iriscope / External"));
    screenshots(QStringLiteral("image_source"));
    click(screen->usbCard());
    auto* usb = top<UsbCaptureScreen>();
    ASSERT_NE(usb, nullptr);
    EXPECT_TRUE(usb->isRightEye());
    EXPECT_TRUE(usb->errorMessage()->startsWith(QStringLiteral("No cameras detected.")));
}

TEST_F(CaptureScreensTest, ThreeOrdinaryCamerasAreFlaggedAndListedByNumber) {
    // With these three cameras an external camera is flagged: the action and its badge show, and
    // the dialog lists each camera by index with its name and lens direction, the third labelled
    // external.
    cameras_.setCameras({camera(QStringLiteral("Front Camera")), camera(QStringLiteral("Back Camera")),
                         camera(QStringLiteral("Desk Camera"))});
    cameras_.cameras()[0].lensDirection = CameraLensDirection::front;
    cameras_.cameras()[1].lensDirection = CameraLensDirection::back;
    auto* screen = open(new ImageSourceScreen);
    EXPECT_TRUE(screen->externalCameraDetected());
    EXPECT_TRUE(screen->camerasAction()->isVisible());
    EXPECT_TRUE(screen->camerasBadge()->isVisible());
    EXPECT_EQ(screen->camerasAction()->accessibleName(), QStringLiteral("Detected Cameras"));
    click(screen->camerasAction());
    auto* dialog = top<DialogFrame>();
    ASSERT_NE(dialog, nullptr);
    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        texts << label->text();
    for (const char* expected : {"Camera 0", "Camera 1", "Camera 2", "Front Camera\nfront",
                                 "Back Camera\nback", "Desk Camera\nexternal", "✓ External Camera detected"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    // Screenshots reopen the dialog through the callback, so the dialog is looked up again before
    // the refresh.
    modalScreenshots(QStringLiteral("detected_cameras_dialog"),
                     [screen] { screen->showDetectedCamerasDialog(); });
    dialog = top<DialogFrame>();

    // Refresh closes the dialog and lists again.
    const int lists = cameras_.listCount();
    cameras_.setCameras({camera(QStringLiteral("Built-in"))});
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        if (button->text() == QStringLiteral("Refresh")) {
            click(button);
            break;
        }
    EXPECT_EQ(navigator().topRoute(), screen);
    EXPECT_EQ(cameras_.listCount(), lists + 1);
    EXPECT_FALSE(screen->externalCameraDetected());
    EXPECT_FALSE(screen->camerasBadge()->isVisible());
}

TEST_F(CaptureScreensTest, AUvcNameIsFlaggedAsExternalInTheDialog) {
    // A name containing UvC, in mixed case here, is flagged external; the dialog then shows the
    // external entry with USB instead of the numbered list.
    cameras_.setCameras({camera(QStringLiteral("Generic UvC device"))});
    auto* screen = open(new ImageSourceScreen);
    EXPECT_TRUE(screen->externalCameraDetected());
    click(screen->camerasAction());
    auto* dialog = top<DialogFrame>();
    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("External Camera")));
    EXPECT_TRUE(texts.contains(QStringLiteral("USB")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Camera 0")));
    // Once the dialog is closed and detection runs again with one integrated camera, the dialog
    // shows the no-external text.
    popRoute(dialog);
    pump();
    cameras_.setCameras({camera(QStringLiteral("Integrated"))});
    screen->detectCameras();
    pump();
    click(screen->camerasAction());
    texts.clear();
    for (QLabel* label : top<DialogFrame>()->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(
        texts.contains(QStringLiteral("No external camera detected.\nConnect a USB iriscope to enable.")));
}

TEST_F(CaptureScreensTest, GallerySheetImportsOneEyeByteForByteUnderJpg) {
    auto* screen = open(new ImageSourceScreen);
    // Ctrl+O opens the gallery sheet as the top route; tapping its right tile imports the scripted
    // pick and opens the hub.
    QTest::keyClick(screen->window(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_NE(top<QWidget>(), nullptr);
    EXPECT_EQ(navigator().topRoute()->objectName(), QStringLiteral("gallerySheet"));
    modalScreenshots(QStringLiteral("gallery_sheet"), [screen] { screen->showGallerySheet(); });

    const QString png = imageFile(QStringLiteral("right.png"), Qt::darkCyan);
    picks_ = {png};
    click(navigator().topRoute()->findChild<TapArea*>(QStringLiteral("rightEyeTile")));
    pump();
    auto* hub = top<CaptureHubScreen>();
    ASSERT_NE(hub, nullptr);
    ASSERT_TRUE(hub->rightImagePath().has_value());
    EXPECT_FALSE(hub->leftImagePath().has_value());
    // The copy lives in GalleryImages under the documents directory, named with 13 digits and
    // .jpg, yet holds the PNG's bytes unchanged.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/GalleryImages/gallery_right_\\d{13}\\.jpg$"))
                    .match(*hub->rightImagePath())
                    .hasMatch());
    EXPECT_TRUE(hub->rightImagePath()->startsWith(documentsDirectory()));
    EXPECT_EQ(bytesOf(*hub->rightImagePath()), bytesOf(png)) << "the PNG's bytes, unchanged";
    EXPECT_TRUE(hub->fromGallery());
    // With the left eye missing, the hub offers to take it and shows no gallery chip.
    EXPECT_EQ(hub->takeLeftButton() != nullptr, true);
    EXPECT_EQ(hub->galleryChip(), nullptr) << "the left-missing view has no gallery chip";

    // The left eye alone: a hub with both views' analyse button.
    popRoute(hub);
    pump();
    picks_ = {imageFile(QStringLiteral("left.bmp"), Qt::darkGreen, "BMP")};
    screen->importEyeFromGallery(true);
    auto* leftHub = top<CaptureHubScreen>();
    ASSERT_NE(leftHub, nullptr);
    EXPECT_TRUE(leftHub->leftImagePath()->contains(QStringLiteral("/gallery_left_")));
    EXPECT_FALSE(leftHub->rightImagePath().has_value());
}

// Dragged down by its handle far enough, the sheet closes and nothing is imported; a short drag
// leaves it where it was.
TEST_F(CaptureScreensTest, DraggingTheGallerySheetDownClosesItWithoutAnImport) {
    auto* screen = open(new ImageSourceScreen);
    // Presses 6 px below the sheet's top at its middle, moves down in four equal steps to dy, and
    // releases there.
    const auto drag = [this](QWidget* sheet, int dy) {
        const QPoint from(sheet->width() / 2, 6);
        const auto send = [sheet](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(at), QPointF(sheet->mapToGlobal(at)), Qt::LeftButton, buttons,
                              Qt::NoModifier);
            QApplication::sendEvent(sheet, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        for (int step = 1; step <= 4; ++step)
            send(QEvent::MouseMove, from + QPoint(0, dy * step / 4), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, from + QPoint(0, dy), Qt::NoButton);
        pump();
    };
    screen->showGallerySheet();
    pump();
    QWidget* sheet = navigator().topRoute();
    ASSERT_EQ(sheet->objectName(), QStringLiteral("gallerySheet"));
    const QPoint resting = sheet->pos();
    // 20 px is too short: the sheet stays on top and back at rest.
    drag(sheet, 20);
    EXPECT_EQ(navigator().topRoute(), sheet);
    EXPECT_EQ(sheet->pos(), resting);
    // Half the sheet's height closes it and returns to the screen.
    drag(sheet, sheet->height() / 2);
    EXPECT_EQ(navigator().topRoute(), screen);
    // Past the pauses of any import: one started by the drag would have asked for a file by now.
    passPauses(2);
    EXPECT_EQ(pickerCalls_, 0);
    EXPECT_EQ(navigator().topRoute(), screen);
}

TEST_F(CaptureScreensTest, CancellingTheOneEyeDialogDoesNothing) {
    // One dialog, answered with a cancel: the screen stays and no notice appears.
    auto* screen = open(new ImageSourceScreen);
    screen->importEyeFromGallery(false);
    pump();
    EXPECT_EQ(pickerCalls_, 1);
    EXPECT_EQ(navigator().topRoute(), screen);
    EXPECT_EQ(noticeText(), QString());
}

TEST_F(CaptureScreensTest, BothEyesShareOneTimeStampAndOpenTheHub) {
    auto* screen = open(new ImageSourceScreen);
    const QString right = imageFile(QStringLiteral("r.png"), Qt::darkBlue);
    const QString left = imageFile(QStringLiteral("l.jpg"), Qt::darkRed, "JPEG");
    picks_ = {right, left};
    screen->importBothEyesFromGallery();
    pump();
    // The opening notice shows in the success colour, and the dialog waits kPauseMs, so one
    // millisecond less opens nothing.
    EXPECT_EQ(noticeText(), QStringLiteral("📷 Select RIGHT eye (OD) image first"));
    EXPECT_EQ(noticeColor(), theme::success);
    EXPECT_EQ(pickerCalls_, 0) << "the dialog waits 500 ms";
    clock_.advance(GalleryImport::kPauseMs - 1);
    pump();
    EXPECT_EQ(pickerCalls_, 0) << "the dialog waits 500 ms";
    passPauses();
    EXPECT_EQ(pickerCalls_, 1);
    passPauses();
    EXPECT_EQ(pickerCalls_, 2);
    // The hub opens after both copies, and the prompt shown after the right copy is still waited
    // for over it.
    auto* hub = top<CaptureHubScreen>();
    ASSERT_NE(hub, nullptr);
    // The import's notices go on over the hub it opened.
    waitForNotice(QStringLiteral("✓ Right eye saved. Now select LEFT eye (OS) image"));
    EXPECT_EQ(navigator().topRoute(), hub);
    const QRegularExpression stamp(QStringLiteral("gallery_(right|left)_(\\d{13})\\.jpg$"));
    const auto rightMatch = stamp.match(*hub->rightImagePath());
    const auto leftMatch = stamp.match(*hub->leftImagePath());
    ASSERT_TRUE(rightMatch.hasMatch());
    ASSERT_TRUE(leftMatch.hasMatch());
    // Both names carry the same 13-digit stamp.
    EXPECT_EQ(rightMatch.captured(2), leftMatch.captured(2));
    EXPECT_EQ(bytesOf(*hub->rightImagePath()), bytesOf(right));
    EXPECT_EQ(bytesOf(*hub->leftImagePath()), bytesOf(left));
    // A gallery import shows the gallery chip, not the USB one.
    EXPECT_TRUE(hub->fromGallery());
    EXPECT_FALSE(hub->fromUsb());
    EXPECT_NE(hub->galleryChip(), nullptr);
    EXPECT_EQ(hub->usbChip(), nullptr);
}

TEST_F(CaptureScreensTest, CancellingTheSecondDialogKeepsTheRightCopyAndStays) {
    // The second answer is a cancel: the right copy stays in the gallery folder, the screen stays,
    // and the cancel notice shows in orange after the blue prompt.
    auto* screen = open(new ImageSourceScreen);
    picks_ = {imageFile(QStringLiteral("r.png"), Qt::darkBlue), std::nullopt};
    screen->importBothEyesFromGallery();
    passPauses();
    EXPECT_EQ(noticeText(), QStringLiteral("📷 Select RIGHT eye (OD) image first"));
    EXPECT_EQ(pickerCalls_, 1);
    // The prompt waits behind the opening one, and the cancel's notice behind the prompt.
    waitForNotice(QStringLiteral("✓ Right eye saved. Now select LEFT eye (OS) image"));
    EXPECT_EQ(noticeColor(), theme::blue);
    passPauses();
    EXPECT_EQ(pickerCalls_, 2);
    waitForNotice(QStringLiteral("Cancelled - no left eye selected"));
    EXPECT_EQ(noticeColor(), theme::orange);
    EXPECT_EQ(navigator().topRoute(), screen);
    const QStringList copies =
        QDir(documentsDirectory() + QStringLiteral("/GalleryImages")).entryList(QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(copies[0].startsWith(QStringLiteral("gallery_right_")));
}

TEST_F(CaptureScreensTest, AnUnwritableGalleryFolderShowsTheRedError) {
    // A file where the folder should be: it cannot be created, whoever runs the test.
    QDir().mkpath(documentsDirectory());
    QFile blocker(documentsDirectory() + QStringLiteral("/GalleryImages"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The one-eye import asks for a file first, then fails on the folder and shows the error
    // colour.
    auto* screen = open(new ImageSourceScreen);
    picks_ = {imageFile(QStringLiteral("r.png"), Qt::darkBlue)};
    screen->importEyeFromGallery(false);
    pump();
    EXPECT_TRUE(noticeText().startsWith(QStringLiteral("Error loading images: Cannot create the folder")))
        << noticeText().toStdString();
    EXPECT_EQ(noticeColor(), theme::error);
    EXPECT_EQ(navigator().topRoute(), screen);
    clearNotices();
    // The both-eyes import fails before its pauses, so after two pauses the picker count is still
    // the one from the first import.
    screen->importBothEyesFromGallery();
    pump();
    EXPECT_TRUE(noticeText().startsWith(QStringLiteral("Error loading images: ")));
    passPauses(2);
    EXPECT_EQ(pickerCalls_, 1) << "no dialog without a folder";
}

TEST_F(CaptureScreensTest, OnlyARegularPictureFileOfAtMost512MbIsImported) {
    // A pipe, a device, a directory and a file over 512 MB are each refused with their own reason;
    // none leaves a copy in the gallery, and the screen stays on top.
    const QString fifo = files_->filePath(QStringLiteral("pipe.jpg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = files_->filePath(QStringLiteral("huge.bmp"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 513 << 20 = 537,919,488 bytes, which the message reports as 513.0 MB, one more than the
        // limit of 512.
        ASSERT_TRUE(file.resize(qint64(513) << 20)); // sparse: nothing is written
    }
    const struct {
        QString picked;
        QString error;
    } cases[] = {
        {fifo, "Could not read " + fifo + " (not a regular file but a pipe or a device): Invalid argument"},
        {QStringLiteral("/dev/null"),
         "Could not read /dev/null (not a regular file but a pipe or a device): Invalid argument"},
        {files_->path(), "Could not read " + files_->path() + ": Is a directory"},
        {huge,
         "Could not read " + huge + " (the file has 513.0 MB, at most 512.0 MB are read): File too large"},
    };
    auto* screen = open(new ImageSourceScreen);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picked.toStdString());
        {
            const PipeUnblocker unblocker(fifo);
            picks_ = {c.picked};
            screen->importEyeFromGallery(false);
            pump();
        }
        // Every refusal appears as the error notice, prefixed with Error loading images.
        EXPECT_EQ(noticeText(), QStringLiteral("Error loading images: ") + c.error);
        EXPECT_EQ(noticeColor(), theme::error);
        EXPECT_EQ(navigator().topRoute(), screen);
        EXPECT_TRUE(
            QDir(documentsDirectory() + QStringLiteral("/GalleryImages")).entryList(QDir::Files).isEmpty());
        // The notices are cleared so the next case's text is read alone.
        clearNotices();
    }
    // The hub's replacement copies with the same rules.
    auto* hub =
        open(new CaptureHubScreen(std::nullopt, imageFile(QStringLiteral("r.png"), Qt::blue), false, true));
    picks_ = {QStringLiteral("/dev/null")};
    hub->replaceEyeFromGallery(true);
    pump();
    EXPECT_EQ(noticeText(),
              QStringLiteral("Error loading images: Could not read /dev/null (not a regular file "
                             "but a pipe or a device): Invalid argument"));
    EXPECT_EQ(navigator().topRoute(), hub);
}

} // namespace
