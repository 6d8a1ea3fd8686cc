// The capture road driven through its widgets in the running program, with fake cameras and a
// scripted file dialog: the USB capture screen's camera handling, the image-source screen's camera
// detection and gallery imports, the right-eye review and the capture hub's ways in, replacements and
// analyse checks. Screenshots of every screen and dialog in English and Japanese.

#include "tests/shell/gui_harness.h"

#include "capture/auto_capture_screen.h"
#include "capture/capture_files.h"
#include "capture/capture_hub_screen.h"
#include "capture/capture_introduction.h"
#include "capture/capture_slots.h"
#include "capture/capture_widgets.h"
#include "capture/image_file_picker.h"
#include "capture/image_source_screen.h"
#include "capture/person_form_screen.h"
#include "capture/right_eye_review_screen.h"
#include "capture/usb_capture_screen.h"
#include "platform/known_folders.h"
#include "shell/app_window.h"
#include "shell/disclaimer_dialog.h"
#include "shell/home_screen.h"
#include "shell/root_app.h"
#include "tests/support/oriented_pictures.h"
#include "tests/support/pipe_unblocker.h"
#include "ui/app_bar.h"
#include "ui/dialog_frame.h"
#include "ui/hover.h"
#include "ui/navigation.h"
#include "ui/navigator.h"
#include "ui/notices.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <deque>

#include <sys/stat.h>

using namespace oravel;
using namespace oravel::testing;

namespace {

// Draws a centred eye on a light background: an iris disc of radius height/3 and a black pupil of
// radius height/9, so the default 320 x 240 gives an 80 px iris and a pupil of about 26.7 px.
QImage eyePicture(const QColor& iris, QSize size = {320, 240}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(220, 200, 190));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(iris);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(size.width() / 2.0, size.height() / 2.0), size.height() / 3.0,
                        size.height() / 3.0);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QPointF(size.width() / 2.0, size.height() / 2.0), size.height() / 9.0,
                        size.height() / 9.0);
    return image;
}

// A fake camera with two frames, the second with the iris darkened by QColor::darker(130), which
// divides its brightness by 1.3, so successive frames differ.
FakeCamera camera(const QString& name, const QColor& iris = QColor(70, 110, 160)) {
    FakeCamera fake;
    fake.name = name;
    fake.frames = {eyePicture(iris), eyePicture(iris.darker(130))};
    return fake;
}

// Reads the whole file, or returns an empty array when it cannot be opened.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the real program with fake cameras and a scripted file picker. SetUp marks the disclaimer
// as already shown before start(), so the program opens without that dialog, and then goes to the
// home screen.
class CaptureScreensTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        preferences_->setBool(kDisclaimerShownKey, true);
        files_ = std::make_unique<QTemporaryDir>();
        // Each picker call pops the front of picks_; an empty queue or a nullopt entry answers as
        // a cancelled dialog, and pickerCalls_ counts every call, cancelled ones included.
        setImageFilePicker([this](QWidget*) -> std::optional<QString> {
            ++pickerCalls_;
            if (picks_.empty())
                return std::nullopt;
            const std::optional<QString> pick = picks_.front();
            picks_.pop_front();
            return pick;
        });
        start();
        goHome();
    }

    Navigator& navigator() { return *app().root().navigator(); }

    // Lets the queued continuations of the fakes and the 500 ms waits run, and the picture copies
    // of the imports finish.
    void pump(int ms = 0) {
        // The copies are waited for before the event rounds, so the continuation of a finished
        // copy is already queued when they run; a copy still busy after 60 s is reported instead
        // of waited on further.
        QTest::qWait(ms);
        EXPECT_TRUE(waitForFileCopies(60000)) << "a picture copy did not finish";
        // Several rounds, so a queued call that queues another one also gets to run.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        settle();
    }

    // Pumps first, so a route pushed by a queued step is already on the stack; the tests treat a
    // null result as the wrong screen on top.
    template <typename T> T* top() {
        pump();
        return navigator().topRouteAs<T>();
    }

    template <typename T> T* open(T* page) {
        navigator().push(page);
        pump();
        return page;
    }

    // Asserts the widget exists and is visible, since a click on a hidden widget would check
    // nothing, then presses its centre and pumps.
    void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
        pump();
    }

    // An empty string when no page notice is showing, so tests can compare it directly.
    QString noticeText() {
        NoticeWidget* notice = navigator().notices().pageNoticeWidget();
        return notice ? notice->messageText() : QString();
    }
    // An invalid QColor when no notice is showing.
    QColor noticeColor() {
        NoticeWidget* notice = navigator().notices().pageNoticeWidget();
        return notice ? notice->background() : QColor();
    }
    // The 400 ms let the notice finish leaving before the next step looks for one.
    void clearNotices() {
        navigator().notices().clearPageNotices();
        pump(400);
    }

    // What the language dialog does to the screens: the catalogue changes and every route on the
    // stack reads its texts again.
    void useLanguage(const char* code) {
        // The locale is set before the event is sent, so the routes read the new catalogue when
        // they handle the change.
        l10n::LocalizationScope::current().setLocale(l10n::Locale(code));
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(&navigator(), &change);
        pump();
    }

    void screenshot(const QString& name) {
        pump();
        saveScreenshot(&app().window(), name);
    }
    // The screenshot in English and again in Japanese.
    void screenshots(const QString& name) {
        screenshot(name + QStringLiteral("_en"));
        useLanguage("ja");
        screenshot(name + QStringLiteral("_ja"));
        useLanguage("en");
        pump();
    }

    // A dialog or sheet reads its texts when it opens: the Japanese picture is of a second one,
    // opened by `reopen` after the language change. The English one stays open afterwards.
    void modalScreenshots(const QString& name, const std::function<void()>& reopen) {
        screenshot(name + QStringLiteral("_en"));
        popRoute(navigator().topRoute());
        pump();
        useLanguage("ja");
        pump();
        reopen();
        screenshot(name + QStringLiteral("_ja"));
        popRoute(navigator().topRoute());
        pump();
        useLanguage("en");
        pump();
        reopen();
        pump();
    }

    // Saves eyePicture(iris) into the test's own folder in the given Qt image format and returns
    // the path; a failed save is only an expectation failure.
    QString imageFile(const QString& name, const QColor& iris, const char* format = "PNG") {
        const QString path = files_->filePath(name);
        EXPECT_TRUE(eyePicture(iris).save(path, format));
        return path;
    }

    // Made in SetUp, so each test writes its pictures into a folder of its own.
    std::unique_ptr<QTemporaryDir> files_;
    std::deque<std::optional<QString>> picks_;
    int pickerCalls_ = 0;
};

// ---------------------------------------------------------------------------------------------
// USB capture screen

TEST_F(CaptureScreensTest, OneCameraOpensWithoutSwitchAndADisabledCountButton) {
    // With one camera the screen opens it directly, with preset high, no audio and JPEG, shows no
    // switch action, and shows a count button reading 1 that cannot be pressed.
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
    // theme::whiteAt(0.3) is the count button's disabled text colour.
    EXPECT_EQ(screen->cameraCountButton()->buttonStyle().disabledForeground, theme::whiteAt(0.3));
    EXPECT_TRUE(screen->captureButton()->isEnabled());
    EXPECT_EQ(screen->stripCount()->text(), QStringLiteral("1/1"));
    EXPECT_EQ(screen->appBar()->title(), QStringLiteral("Right Eye (OD)"));
    EXPECT_EQ(screen->otherEyeButton()->text(), QStringLiteral("OS"));
    screenshots(QStringLiteral("usb_capture_right"));
}

// Two cameras: index 1 is opened first. The switch's tooltip and accessible name give a display
// name rather than the raw device name.
TEST_F(CaptureScreensTest, PreferredSecondCameraOpensFirstAndTheSwitchCycles) {
    cameras_.setCameras({camera(QStringLiteral("Integrated Webcam")),
                         camera(QStringLiteral("USB Microscope vid_a168&pid_0876"), Qt::darkGreen)});
    auto* screen = open(new UsbCaptureScreen(true));
    EXPECT_EQ(screen->selectedCameraIndex(), 1);
    ASSERT_TRUE(screen->isInitialized());
    EXPECT_TRUE(screen->switchAction()->isVisible());
    EXPECT_EQ(screen->switchAction()->toolTip(), QStringLiteral("Switch Camera (Dino-Lite Edge)"));
    EXPECT_EQ(screen->switchAction()->accessibleName(), QStringLiteral("Switch Camera (Dino-Lite Edge)"));
    EXPECT_TRUE(screen->cameraCountButton()->isEnabled());
    EXPECT_EQ(screen->stripCount()->text(), QStringLiteral("2/2"));

    // The switch moves from 1 to 0 and the count button back to 1, and createdFor records one open
    // per step in that order.
    click(screen->switchAction());
    EXPECT_EQ(screen->selectedCameraIndex(), 0);
    click(screen->cameraCountButton());
    EXPECT_EQ(screen->selectedCameraIndex(), 1);
    EXPECT_EQ(cameras_.createdFor(), QStringList({QStringLiteral("USB Microscope vid_a168&pid_0876"),
                                                  QStringLiteral("Integrated Webcam"),
                                                  QStringLiteral("USB Microscope vid_a168&pid_0876")}));
    // Every open released the controller before it.
    const auto& made = cameras_.controllers();
    ASSERT_EQ(made.size(), 3u);
    // A null entry passes as well, since a controller that was never made holds no camera.
    EXPECT_TRUE(!made[0] || made[0]->isReleased());
    EXPECT_TRUE(!made[1] || made[1]->isReleased());
    EXPECT_TRUE(made[2] && made[2]->isOpen());
    screenshots(QStringLiteral("usb_capture_two_cameras"));
}

// Three cameras, none of them preferred: the last, index 2, is opened, and it is the only one
// created.
TEST_F(CaptureScreensTest, ThreeOrdinaryCamerasOpenTheLast) {
    cameras_.setCameras({camera(QStringLiteral("Front Camera")), camera(QStringLiteral("Back Camera")),
                         camera(QStringLiteral("Desk Camera"))});
    auto* screen = open(new UsbCaptureScreen(true));
    EXPECT_EQ(screen->selectedCameraIndex(), 2);
    EXPECT_EQ(cameras_.createdFor(), QStringList{QStringLiteral("Desk Camera")});
}

TEST_F(CaptureScreensTest, ACameraThatFailsNamesItselfAndSwitchAndRefreshStillWork) {
    FakeCamera broken = camera(QStringLiteral("USB Iriscope"));
    // A two-line error; the screen shows only its first line, prefixed by the camera's name.
    broken.openError = QStringLiteral("Device or resource busy\nwhile opening /dev/video2");
    cameras_.setCameras({camera(QStringLiteral("Integrated Webcam")), broken});
    auto* screen = open(new UsbCaptureScreen(true));
    ASSERT_EQ(screen->errorMessage(), std::optional<QString>(QStringLiteral(
                                          "Camera \"USB Iriscope\" failed:\nDevice or resource busy")));
    EXPECT_EQ(screen->previewAreaState(), QStringLiteral("error"));
    EXPECT_EQ(screen->errorText()->text(), *screen->errorMessage());
    EXPECT_FALSE(screen->captureButton()->isEnabled());
    EXPECT_FALSE(screen->cameraStrip()->isVisible());
    screenshots(QStringLiteral("usb_capture_error"));

    // Switching to the working camera clears the error and opens it.
    click(screen->switchAction());
    EXPECT_FALSE(screen->errorMessage().has_value());
    EXPECT_TRUE(screen->isInitialized());
    EXPECT_EQ(screen->selectedCameraIndex(), 0);

    // Refresh lists again and opens the preferred (failing) camera again.
    const int lists = cameras_.listCount();
    // Refresh and the error view's retry each list the cameras once more.
    click(screen->refreshAction());
    EXPECT_EQ(cameras_.listCount(), lists + 1);
    EXPECT_TRUE(screen->errorMessage().has_value());
    click(screen->retryButton());
    EXPECT_EQ(cameras_.listCount(), lists + 2);
}

TEST_F(CaptureScreensTest, ListingFailureAndNoCameraShowTheirErrorViews) {
    // Only the first line of the listing error reaches the message.
    cameras_.listError = QStringLiteral("Permission denied\nsecond line");
    auto* screen = open(new UsbCaptureScreen(true));
    EXPECT_EQ(screen->errorMessage(),
              std::optional<QString>(QStringLiteral("Failed to access cameras:\nPermission denied")));

    // With the listing error gone, retry finds an empty list and shows the no-camera text with a
    // count of 0.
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
    // Space triggers the capture, sent to the focused widget if there is one, else to the window.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : screen->window(),
                    Qt::Key_Space);
    pump();
    // The capture error's first line, on the error colour, while the preview, the enabled capture
    // button and the route stay as they were.
    EXPECT_EQ(noticeText(), QStringLiteral("Capture failed: No space left on device"));
    EXPECT_EQ(noticeColor(), theme::error);
    EXPECT_EQ(screen->previewAreaState(), QStringLiteral("preview"));
    EXPECT_FALSE(screen->isCapturing());
    EXPECT_TRUE(screen->captureButton()->isEnabled());
    EXPECT_EQ(navigator().topRoute(), screen);
}

TEST_F(CaptureScreensTest, ARefreshFindingNoCameraWhileOneIsOpenKeepsItOpen) {
    cameras_.setCameras({camera(QStringLiteral("USB Camera"))});
    auto* screen = open(new UsbCaptureScreen(true));
    ASSERT_TRUE(screen->isInitialized());
    // A refresh that finds no camera shows the no-camera text and hides the strip, but leaves the
    // open controller open and capture enabled.
    cameras_.setCameras({});
    click(screen->refreshAction());
    EXPECT_TRUE(screen->errorMessage()->startsWith(QStringLiteral("No cameras detected.")));
    EXPECT_FALSE(screen->cameraStrip()->isVisible());
    EXPECT_TRUE(screen->isInitialized());
    ASSERT_NE(screen->controller(), nullptr);
    EXPECT_TRUE(screen->controller()->isOpen());
    EXPECT_TRUE(screen->captureButton()->isEnabled());
}

TEST_F(CaptureScreensTest, TheReviewAndHubPicturesStandUprightInEveryFormat) {
    // One 64 x 48 quadrant picture, written in every listed format with each of the eight
    // orientation values, then shown in an ImageView of the same size.
    const RgbImage upright = test_pictures::quadrantPicture(64, 48);
    const QString path = temporaryDirectory() + QStringLiteral("/oriented_eye");
    for (const test_pictures::PictureFormat format : test_pictures::kOrientedFormats)
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(std::string(test_pictures::formatName(format)) + " " + std::to_string(orientation));
            const std::vector<std::uint8_t> bytes =
                test_pictures::orientedPictureFile(upright, orientation, format);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The same path is reused and truncated each round, so an earlier file never lingers.
            file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
            file.close();
            ImageView view(path, false);
            view.resize(64, 48);
            ASSERT_TRUE(view.hasImage());
            const QImage shown = view.grab().toImage();
            for (const auto& [x, y] :
                 {std::pair{16, 12}, std::pair{48, 12}, std::pair{16, 36}, std::pair{48, 36}}) {
                const std::array<int, 3> expected = test_pictures::quadrantColour(x, y, 64, 48);
                const QColor got = shown.pixelColor(x * shown.width() / 64, y * shown.height() / 48);
                EXPECT_NEAR(got.red(), expected[0], 24) << x << "," << y;
                EXPECT_NEAR(got.green(), expected[1], 24) << x << "," << y;
                EXPECT_NEAR(got.blue(), expected[2], 24) << x << "," << y;
            }
        }
}

TEST_F(CaptureScreensTest, AMissingTemporaryFolderIsCreatedOrNamed) {
    cameras_.setCameras({camera(QStringLiteral("USB Camera"))});
    // TMPDIR points at a two-level path that does not exist; the capture still succeeds with its
    // picture inside it, so the missing folders were created.
    const QByteArray before = qgetenv("TMPDIR");
    const QString missing = QString::fromLocal8Bit(before) + QStringLiteral("/gone/deeper");
    qputenv("TMPDIR", missing.toLocal8Bit());
    auto* right = open(new UsbCaptureScreen(true));
    click(right->captureButton());
    auto* review = top<RightEyeReviewScreen>();
    ASSERT_NE(review, nullptr) << noticeText().toStdString();
    ASSERT_TRUE(review->imagePath().has_value());
    EXPECT_TRUE(review->imagePath()->startsWith(missing + QLatin1Char('/')));
    EXPECT_TRUE(QFileInfo(*review->imagePath()).isFile());

    // A folder that cannot be made (a file stands in its way): the notice says which.
    QFile blocker(QString::fromLocal8Bit(before) + QStringLiteral("/blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString impossible = blocker.fileName() + QStringLiteral("/tmp");
    qputenv("TMPDIR", impossible.toLocal8Bit());
    auto* again = open(new UsbCaptureScreen(true));
    click(again->captureButton());
    // The capture's notice starts with "Capture failed: " and names the folder with a trailing
    // slash.
    EXPECT_TRUE(noticeText().startsWith(QStringLiteral("Capture failed: ")) &&
                noticeText().contains(impossible + QLatin1Char('/')))
        << noticeText().toStdString();
    // The copy into the folder says the same when the camera's own file could be written elsewhere.
    EXPECT_THROW(
        {
            try {
                captureTemporaryDirectory();
            } catch (const std::runtime_error& e) {
                // rfind(prefix, 0) == 0 is a prefix check; the catch rethrows so that EXPECT_THROW
                // still sees the exception.
                EXPECT_EQ(std::string(e.what()).rfind("The temporary folder '" + impossible.toStdString() +
                                                          "' is missing and cannot be created: ",
                                                      0),
                          0u)
                    << e.what();
                throw;
            }
        },
        std::runtime_error);
    // Restores the TMPDIR the test started with.
    qputenv("TMPDIR", before);
}

TEST_F(CaptureScreensTest, RightPictureGoesToTheReviewAndLeftPictureToTheHub) {
    cameras_.setCameras({camera(QStringLiteral("USB Camera"))});
    // The depth is taken before, so below + 1 after the capture shows that the review took the
    // capture screen's place rather than going on top of it.
    const int below = navigator().depth();
    // The camera layer's own files already present, kept to compare with after both captures.
    const QStringList cameraFiles = QDir(temporaryDirectory()).entryList({QStringLiteral("oravel_camera_*")});
    auto* right = open(new UsbCaptureScreen(true));
    click(right->captureButton());
    auto* review = top<RightEyeReviewScreen>();
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(navigator().depth(), below + 1) << "the capture screen replaced itself";
    EXPECT_TRUE(review->fromUsb());
    // The copy is named usb_right_ followed by a 13-digit number and .jpg, lies in the temporary
    // directory and is recorded as savedRightEyePath.
    const QRegularExpression rightName(QStringLiteral("/usb_right_\\d{13}\\.jpg$"));
    ASSERT_TRUE(review->imagePath().has_value());
    EXPECT_TRUE(rightName.match(*review->imagePath()).hasMatch()) << review->imagePath()->toStdString();
    EXPECT_TRUE(review->imagePath()->startsWith(temporaryDirectory()));
    EXPECT_TRUE(QImage(*review->imagePath()).width() > 0);
    EXPECT_EQ(savedRightEyePath, review->imagePath());

    // Continue: the left-eye capture screen, then the hub in its place.
    click(review->continueButton());
    // Continue opens a left-eye capture screen; its capture puts the hub in its place, two routes
    // above the start.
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
    // The hub carries the review's right picture along, with the USB flag set and the gallery flag
    // clear.
    EXPECT_EQ(hub->rightImagePath(), review->imagePath());
    EXPECT_TRUE(hub->fromUsb());
    EXPECT_FALSE(hub->fromGallery());
    // The camera layer's own files went once copied; the two pictures stay.
    EXPECT_EQ(
        QDir(temporaryDirectory()).entryList({QStringLiteral("oravel_camera_*")}).join(u' ').toStdString(),
        cameraFiles.join(u' ').toStdString());
    EXPECT_TRUE(QFileInfo::exists(*hub->leftImagePath()));
    EXPECT_TRUE(QFileInfo::exists(*review->imagePath()));
}

TEST_F(CaptureScreensTest, LeftCaptureWithoutARightEyeGivesAHubWithoutRightImage) {
    cameras_.setCameras({camera(QStringLiteral("USB Camera"))});
    // A left capture with no saved right picture: the hub has no right path and its thumbnail is
    // empty.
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
    // The route below the right-eye screen, to which back must return, since the left-eye screen
    // replaced the right-eye one.
    QWidget* below = navigator().topRoute();
    auto* right = open(new UsbCaptureScreen(true));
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

// ---------------------------------------------------------------------------------------------
// Image-source screen

TEST_F(CaptureScreensTest, NoCameraMeansNoCamerasActionButBothCardsWork) {
    // With no camera the action is hidden, but the USB card still opens a right-eye capture
    // screen, which shows the no-camera text.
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
    cameras_.setCameras({camera(QStringLiteral("Front Camera")), camera(QStringLiteral("Back Camera")),
                         camera(QStringLiteral("Desk Camera"))});
    // The first two get a lens direction; the third keeps its default and is shown as external in
    // the dialog.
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
    // The dialog lists each camera by number, its name with its direction, and the detected line.
    for (const char* expected : {"Camera 0", "Camera 1", "Camera 2", "Front Camera\nfront",
                                 "Back Camera\nback", "Desk Camera\nexternal", "✓ External Camera detected"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    modalScreenshots(QStringLiteral("detected_cameras_dialog"),
                     [screen] { screen->showDetectedCamerasDialog(); });
    dialog = top<DialogFrame>();

    // Refresh closes the dialog and lists again.
    const int lists = cameras_.listCount();
    // The cameras change before Refresh, so the listing it triggers finds only one ordinary
    // camera.
    cameras_.setCameras({camera(QStringLiteral("Built-in"))});
    // The Refresh button is found by its English text; clicking it closes the dialog and lists the
    // cameras once more.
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
    // The name contains the three letters in mixed case, and the camera is still flagged external.
    cameras_.setCameras({camera(QStringLiteral("Generic UvC device"))});
    auto* screen = open(new ImageSourceScreen);
    EXPECT_TRUE(screen->externalCameraDetected());
    click(screen->camerasAction());
    auto* dialog = top<DialogFrame>();
    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        texts << label->text();
    // An external camera is listed under its own label with USB, not under a number.
    EXPECT_TRUE(texts.contains(QStringLiteral("External Camera")));
    EXPECT_TRUE(texts.contains(QStringLiteral("USB")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Camera 0")));
    popRoute(dialog);
    pump();
    // After a new detection that finds only an ordinary camera, the dialog shows the
    // no-external-camera text.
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
    // Ctrl+O on the image-source screen opens the gallery sheet.
    QTest::keyClick(screen->window(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_NE(top<QWidget>(), nullptr);
    EXPECT_EQ(navigator().topRoute()->objectName(), QStringLiteral("gallerySheet"));
    modalScreenshots(QStringLiteral("gallery_sheet"), [screen] { screen->showGallerySheet(); });

    // A PNG picked for the right eye is copied under GalleryImages in the documents folder with a
    // .jpg name and its bytes unchanged.
    const QString png = imageFile(QStringLiteral("right.png"), Qt::darkCyan);
    picks_ = {png};
    click(navigator().topRoute()->findChild<TapArea*>(QStringLiteral("rightEyeTile")));
    pump();
    auto* hub = top<CaptureHubScreen>();
    ASSERT_NE(hub, nullptr);
    ASSERT_TRUE(hub->rightImagePath().has_value());
    EXPECT_FALSE(hub->leftImagePath().has_value());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/GalleryImages/gallery_right_\\d{13}\\.jpg$"))
                    .match(*hub->rightImagePath())
                    .hasMatch());
    EXPECT_TRUE(hub->rightImagePath()->startsWith(documentsDirectory()));
    EXPECT_EQ(bytesOf(*hub->rightImagePath()), bytesOf(png)) << "the PNG's bytes, unchanged";
    EXPECT_TRUE(hub->fromGallery());
    EXPECT_EQ(hub->takeLeftButton() != nullptr, true);
    // A hub holding only the right picture offers the take-left button and has no gallery chip.
    EXPECT_EQ(hub->galleryChip(), nullptr) << "the left-missing view has no gallery chip";

    // The left eye alone: a hub with both views' analyse button.
    popRoute(hub);
    pump();
    // A BMP for the left eye alone gives a hub with a left path and no right one.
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
    // Presses 6 px below the sheet's top edge, moves in four equal steps of dy/4, and releases at
    // dy, all sent straight to the sheet.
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
    // A 20 px drag springs back to the same position; a drag of half the sheet's height closes it.
    drag(sheet, 20);
    EXPECT_EQ(navigator().topRoute(), sheet);
    EXPECT_EQ(sheet->pos(), resting);
    drag(sheet, sheet->height() / 2);
    EXPECT_EQ(navigator().topRoute(), screen);
    // Waits 600 ms, long enough for a delayed picker to have been called, and checks that it was
    // not.
    pump(600);
    EXPECT_EQ(pickerCalls_, 0);
    EXPECT_EQ(navigator().topRoute(), screen);
}

TEST_F(CaptureScreensTest, CancellingTheOneEyeDialogDoesNothing) {
    auto* screen = open(new ImageSourceScreen);
    // The queue is empty, so the picker answers as cancelled: no notice and no change of route.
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
    // The first notice appears at once, but the picker is only called after a 500 ms wait, so the
    // counter is still 0.
    EXPECT_EQ(noticeText(), QStringLiteral("📷 Select RIGHT eye (OD) image first"));
    EXPECT_EQ(noticeColor(), theme::success);
    EXPECT_EQ(pickerCalls_, 0) << "the dialog waits 500 ms";
    // 600 ms later the right-eye picker has been called; 600 ms more and the left-eye one has been
    // called too.
    pump(600);
    EXPECT_EQ(pickerCalls_, 1);
    pump(600);
    EXPECT_EQ(pickerCalls_, 2);
    auto* hub = top<CaptureHubScreen>();
    ASSERT_NE(hub, nullptr);
    // Both copies share the same 13-digit number, so the pair can be matched by name.
    const QRegularExpression stamp(QStringLiteral("gallery_(right|left)_(\\d{13})\\.jpg$"));
    const auto rightMatch = stamp.match(*hub->rightImagePath());
    const auto leftMatch = stamp.match(*hub->leftImagePath());
    ASSERT_TRUE(rightMatch.hasMatch());
    ASSERT_TRUE(leftMatch.hasMatch());
    EXPECT_EQ(rightMatch.captured(2), leftMatch.captured(2));
    EXPECT_EQ(bytesOf(*hub->rightImagePath()), bytesOf(right));
    EXPECT_EQ(bytesOf(*hub->leftImagePath()), bytesOf(left));
    EXPECT_TRUE(hub->fromGallery());
    EXPECT_FALSE(hub->fromUsb());
    // Gallery chip present and USB chip absent, as the flags say.
    EXPECT_NE(hub->galleryChip(), nullptr);
    EXPECT_EQ(hub->usbChip(), nullptr);
}

TEST_F(CaptureScreensTest, CancellingTheSecondDialogKeepsTheRightCopyAndStays) {
    auto* screen = open(new ImageSourceScreen);
    picks_ = {imageFile(QStringLiteral("r.png"), Qt::darkBlue), std::nullopt};
    screen->importBothEyesFromGallery();
    // Cumulative timeline: at 700 ms the first notice, at 2900 ms the blue right-eye-saved notice,
    // and by 5200 ms the second picker has been called and cancelled, giving the orange notice.
    pump(700);
    EXPECT_EQ(noticeText(), QStringLiteral("📷 Select RIGHT eye (OD) image first"));
    pump(2200);
    EXPECT_EQ(noticeText(), QStringLiteral("✓ Right eye saved. Now select LEFT eye (OS) image"));
    EXPECT_EQ(noticeColor(), theme::blue);
    pump(2300);
    EXPECT_EQ(pickerCalls_, 2);
    EXPECT_EQ(noticeText(), QStringLiteral("Cancelled - no left eye selected"));
    EXPECT_EQ(noticeColor(), theme::orange);
    EXPECT_EQ(navigator().topRoute(), screen);
    // The right eye's copy is kept: exactly one file, starting with gallery_right_.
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
    auto* screen = open(new ImageSourceScreen);
    picks_ = {imageFile(QStringLiteral("r.png"), Qt::darkBlue)};
    screen->importEyeFromGallery(false);
    pump();
    EXPECT_TRUE(noticeText().startsWith(QStringLiteral("Error loading images: Cannot create the folder")))
        << noticeText().toStdString();
    EXPECT_EQ(noticeColor(), theme::error);
    EXPECT_EQ(navigator().topRoute(), screen);
    clearNotices();
    // The both-eyes import checks the folder before any dialog: the picker count stays at the 1
    // from the single-eye import.
    screen->importBothEyesFromGallery();
    pump();
    EXPECT_TRUE(noticeText().startsWith(QStringLiteral("Error loading images: ")));
    EXPECT_EQ(pickerCalls_, 1) << "no dialog without a folder";
}

TEST_F(CaptureScreensTest, OnlyARegularPictureFileOfAtMost512MbIsImported) {
    const QString fifo = files_->filePath(QStringLiteral("pipe.jpg"));
    // Opening a FIFO for reading waits for a writer, and the PipeUnblocker made on this path is
    // held while each import runs, whichever path is picked.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = files_->filePath(QStringLiteral("huge.bmp"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 513 << 20 = 537,919,488 bytes, just over the 512 MB read limit, without writing any
        // data.
        ASSERT_TRUE(file.resize(qint64(513) << 20)); // sparse: nothing is written
    }
    // Each message names the path: a pipe and /dev/null are refused as not regular files, a folder
    // as a directory, and the big file with its size set against the 512.0 MB limit.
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
        EXPECT_EQ(noticeText(), QStringLiteral("Error loading images: ") + c.error);
        EXPECT_EQ(noticeColor(), theme::error);
        EXPECT_EQ(navigator().topRoute(), screen);
        // No case leaves a copy in GalleryImages.
        EXPECT_TRUE(
            QDir(documentsDirectory() + QStringLiteral("/GalleryImages")).entryList(QDir::Files).isEmpty());
        clearNotices();
    }
    // The hub's replacement copies with the same rules.
    auto* hub =
        open(new CaptureHubScreen(std::nullopt, imageFile(QStringLiteral("r.png"), Qt::blue), false, true));
    // The hub's right-eye replacement gives the same message for /dev/null and stays on top.
    picks_ = {QStringLiteral("/dev/null")};
    hub->replaceEyeFromGallery(true);
    pump();
    EXPECT_EQ(noticeText(),
              QStringLiteral("Error loading images: Could not read /dev/null (not a regular file "
                             "but a pipe or a device): Invalid argument"));
    EXPECT_EQ(navigator().topRoute(), hub);
}

// ---------------------------------------------------------------------------------------------
// Review and hub

TEST_F(CaptureScreensTest, ReviewShowsThePictureAndItsRetakeGoesToTheRightWay) {
    const QString picture = imageFile(QStringLiteral("review.png"), Qt::darkCyan);
    auto* review = open(new RightEyeReviewScreen(picture, true));
    // Opening the review records its picture as savedRightEyePath.
    EXPECT_EQ(savedRightEyePath, std::optional(picture));
    EXPECT_EQ(review->header()->title(), QStringLiteral("Right Eye Photo"));
    EXPECT_NE(review->usbChip(), nullptr);
    EXPECT_TRUE(review->picture()->hasImage());
    EXPECT_EQ(review->retakeButton()->text(), QStringLiteral("Retake Right Eye"));
    const auto spoken = [](QWidget* widget) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        return accessible ? accessible->text(QAccessible::Name) : QString();
    };
    EXPECT_EQ(spoken(review->continueButton()), QStringLiteral("Continue to Left Eye"));
    EXPECT_EQ(spoken(review->header()->exitBox()), QStringLiteral("Exit"));
    // The retake button takes 90% of the window's width, truncated to an int.
    EXPECT_EQ(review->retakeButton()->width(), int(app().window().width() * 0.9));
    screenshots(QStringLiteral("right_eye_review_usb"));

    // From USB the retake pushes a right-eye capture screen on top of the review.
    click(review->retakeButton());
    auto* usb = top<UsbCaptureScreen>();
    ASSERT_NE(usb, nullptr);
    EXPECT_TRUE(usb->isRightEye());
    // Popping the capture screen returns to the review for the second half of the test.
    popRoute(usb);
    pump();

    // Not from USB it asks for the cameras first, then opens the auto-capture screen; closed without
    // a picture, it leaves the review as it was.
    auto* gallery = open(new RightEyeReviewScreen(picture, false));
    // Not from USB, the review shows no USB chip.
    EXPECT_EQ(gallery->usbChip(), nullptr);
    click(gallery->retakeButton());
    // With no camera, the retake stops at a notice.
    EXPECT_EQ(noticeText(), QStringLiteral("No cameras detected."));
    cameras_.setCameras({camera(QStringLiteral("Webcam"))});
    clearNotices();
    const int lists = cameras_.listCount();
    click(gallery->retakeButton());
    // The review's own look-up, then the screen's.
    EXPECT_EQ(cameras_.listCount(), lists + 2);
    auto* autoCapture = top<AutoCaptureScreen>();
    ASSERT_NE(autoCapture, nullptr);
    click(autoCapture->closeButton());
    EXPECT_EQ(navigator().topRoute(), gallery);
    // Closing without a picture leaves no iris diameter recorded.
    EXPECT_FALSE(capturedIrisDiameterPx.has_value());
}

// In the smallest window the picture keeps its 220 px and the column scrolls to the buttons.
TEST_F(CaptureScreensTest, TheReviewPictureKeepsItsHeightInALowWindowAndTheColumnScrolls) {
    // The window at its minimum size, so the column is taller than the view.
    app().window().resize(app().window().minimumSize());
    auto* review =
        open(new RightEyeReviewScreen(imageFile(QStringLiteral("review.png"), Qt::darkCyan), true));
    pump();
    EXPECT_EQ(review->picture()->height(), 220);
    auto* scroll = review->findChild<QScrollArea*>(QStringLiteral("reviewScroll"));
    ASSERT_NE(scroll, nullptr);
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the column is taller than the window";
    // Scrolled to the bottom, the continue button's rectangle in viewport coordinates must lie
    // inside the viewport, and its right edge inside the review.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    pump();
    const QRect visible = scroll->viewport()->rect();
    const QRect button(review->continueButton()->mapTo(scroll->viewport(), QPoint()),
                       review->continueButton()->size());
    EXPECT_TRUE(visible.contains(button)) << "the continue button can be scrolled into view";
    EXPECT_LE(review->continueButton()->mapTo(review, QPoint(review->continueButton()->width(), 0)).x(),
              review->width());
}

TEST_F(CaptureScreensTest, ReviewWithoutAPictureShowsTheIntroductionThatStartsTheCapture) {
    // Without a picture the review shows the introduction, and the picture and the continue button
    // are hidden.
    auto* review = open(new RightEyeReviewScreen(std::nullopt, true));
    EXPECT_EQ(review->header()->title(), QStringLiteral("Take Right Eye Photo"));
    auto* introduction = review->findChild<CaptureIntroduction*>();
    ASSERT_NE(introduction, nullptr);
    EXPECT_TRUE(introduction->isVisible());
    EXPECT_FALSE(review->picture()->isVisible());
    EXPECT_FALSE(review->continueButton()->isVisible());
    screenshots(QStringLiteral("right_eye_review_without_picture"));

    // Its start button opens a right-eye USB capture screen.
    click(introduction->startButton());
    auto* usb = top<UsbCaptureScreen>();
    ASSERT_NE(usb, nullptr);
    EXPECT_TRUE(usb->isRightEye());
}

// One row of the hub's "way in" table: how the hub came to be and what it shows.
struct WayIn {
    const char* name;
    // Builds the route through the UI and returns the hub found on top afterwards, or null.
    std::function<CaptureHubScreen*(CaptureScreensTest&)> reach;
    // The four flags are what the hub reached this way must report.
    bool hasLeft;
    bool hasRight;
    bool fromUsb;
    bool fromGallery;
};

TEST_F(CaptureScreensTest, EveryWayIntoTheHubShowsItsViewAndChips) {
    cameras_.setCameras({camera(QStringLiteral("USB Camera"))});
    currentPerson = Person{"Ada Lovelace", Sex::female, 36, std::nullopt};
    // Wraps open() so the row lambdas can push a page without using its result.
    const auto drive = [this](QWidget* page) { open(page); };
    const std::vector<WayIn> rows{
        {"USB capture of the left eye",
         [&](CaptureScreensTest&) {
             // The right picture is saved before the left capture, so the resulting hub holds
             // both.
             savedRightEyePath = imageFile(QStringLiteral("r1.png"), Qt::blue);
             auto* usb = new UsbCaptureScreen(false);
             drive(usb);
             click(usb->captureButton());
             return top<CaptureHubScreen>();
         },
         true, true, true, false},
        {"gallery import of both eyes",
         [&](CaptureScreensTest&) {
             auto* source = new ImageSourceScreen;
             drive(source);
             picks_ = {imageFile(QStringLiteral("r2.png"), Qt::blue),
                       imageFile(QStringLiteral("l2.png"), Qt::green)};
             source->importBothEyesFromGallery();
             // 1300 ms covers the two 500 ms waits before the two pickers.
             pump(1300);
             return top<CaptureHubScreen>();
         },
         true, true, false, true},
        {"gallery import of the right eye",
         [&](CaptureScreensTest&) {
             auto* source = new ImageSourceScreen;
             drive(source);
             picks_ = {imageFile(QStringLiteral("r3.png"), Qt::blue)};
             source->importEyeFromGallery(false);
             return top<CaptureHubScreen>();
         },
         false, true, false, true},
        {"gallery import of the left eye",
         [&](CaptureScreensTest&) {
             // Cleared so that the left-only hub has no saved right picture and its analyse must
             // report the missing right eye.
             savedRightEyePath.reset();
             auto* source = new ImageSourceScreen;
             drive(source);
             picks_ = {imageFile(QStringLiteral("l4.png"), Qt::green)};
             source->importEyeFromGallery(true);
             return top<CaptureHubScreen>();
         },
         true, false, false, true},
        {"the review's continue when not from USB",
         [&](CaptureScreensTest&) {
             // Not from USB, continue goes straight to a hub with only the right picture and
             // neither flag set.
             auto* review = new RightEyeReviewScreen(imageFile(QStringLiteral("r5.png"), Qt::blue), false);
             drive(review);
             click(review->continueButton());
             return top<CaptureHubScreen>();
         },
         false, true, false, false},
        {"the hub's left replacement from an image file",
         [&](CaptureScreensTest&) {
             // A hub built as from USB; after Ctrl+O replaces its left picture from a file, it
             // reports gallery and not USB.
             auto* hub = new CaptureHubScreen(imageFile(QStringLiteral("l6.png"), Qt::green),
                                              imageFile(QStringLiteral("r6.png"), Qt::blue), true, false);
             drive(hub);
             picks_ = {imageFile(QStringLiteral("l6b.png"), Qt::darkGreen)};
             QTest::keyClick(hub->window(), Qt::Key_O, Qt::ControlModifier);
             return top<CaptureHubScreen>();
         },
         true, true, false, true},
    };
    for (const WayIn& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from the home screen left by the row before it.
        CaptureHubScreen* hub = row.reach(*this);
        ASSERT_NE(hub, nullptr);
        EXPECT_EQ(hub->leftImagePath().has_value(), row.hasLeft);
        EXPECT_EQ(hub->rightImagePath().has_value(), row.hasRight);
        EXPECT_EQ(hub->fromUsb(), row.fromUsb);
        EXPECT_EQ(hub->fromGallery(), row.fromGallery);
        EXPECT_EQ(hub->usbChip() != nullptr, row.fromUsb);
        if (row.hasLeft) {
            EXPECT_EQ(hub->header()->title(), QStringLiteral("Left Eye Photo"));
            EXPECT_EQ(hub->galleryChip() != nullptr, row.fromGallery);
            ASSERT_NE(hub->analyzeButton(), nullptr);
            click(hub->analyzeButton());
            // An analysis request is recorded when a right picture is on the hub or saved;
            // otherwise the notice asks for it.
            if (row.hasRight || savedRightEyePath) {
                ASSERT_TRUE(hub->lastAnalysisRequest().has_value());
                EXPECT_EQ(hub->lastAnalysisRequest()->isGalleryImport, row.fromGallery);
                EXPECT_EQ(hub->lastAnalysisRequest()->leftImage, *hub->leftImagePath());
            } else {
                EXPECT_EQ(noticeText(), QStringLiteral("Right eye photo missing!"));
            }
        } else {
            EXPECT_EQ(hub->header()->title(), QStringLiteral("Take Left Eye Photo"));
            EXPECT_EQ(hub->analyzeButton(), nullptr);
            EXPECT_EQ(hub->galleryChip(), nullptr);
        }
        clearNotices();
        // Clearing to home resets the route stack for the next row.
        navigator().clearAndShow(homeScreenRoute());
        pump();
    }
}

TEST_F(CaptureScreensTest, LeftMissingHubOffersTheCaptureMethods) {
    const QString right = imageFile(QStringLiteral("r.png"), Qt::blue);
    cameras_.setCameras({camera(QStringLiteral("USB Camera"))});
    auto* hub = open(new CaptureHubScreen(std::nullopt, right, true, false));
    EXPECT_EQ(savedRightEyePath, std::optional(right));
    EXPECT_TRUE(hub->rightThumbnail()->hasImage());
    EXPECT_NE(hub->usbChip(), nullptr);
    screenshots(QStringLiteral("capture_hub_left_missing"));
    // The take-left button opens the capture-method dialog titled "Retake OS".
    click(hub->takeLeftButton());
    auto* dialog = top<DialogFrame>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleText(), QStringLiteral("Retake OS"));
    modalScreenshots(QStringLiteral("capture_method_dialog"), [hub] { hub->showCaptureMethodDialog(false); });
    dialog = top<DialogFrame>();
    // Choosing the USB row opens a left-eye capture screen.
    click(dialog->findChild<TapArea*>(QStringLiteral("usbMethodRow")));
    auto* usb = top<UsbCaptureScreen>();
    ASSERT_NE(usb, nullptr);
    EXPECT_FALSE(usb->isRightEye());
}

TEST_F(CaptureScreensTest, ReplacingTheRightEyeKeepsTheHubAndItsFlags) {
    currentPerson = Person{"Ada Lovelace", Sex::female, 36, std::nullopt};
    const QString left = imageFile(QStringLiteral("l.png"), Qt::green);
    auto* hub = open(new CaptureHubScreen(left, imageFile(QStringLiteral("r.png"), Qt::blue), true, false));
    EXPECT_NE(hub->personCard(), nullptr);
    // With both pictures and a person, the analyse button is teal and reads for both eyes.
    EXPECT_EQ(hub->analyzeButton()->text(), QStringLiteral("Analyze Both Eyes"));
    EXPECT_EQ(hub->analyzeButton()->color(), theme::captureTeal);
    screenshots(QStringLiteral("capture_hub_both"));
    picks_ = {imageFile(QStringLiteral("new_right.png"), Qt::darkBlue)};
    // Replacing the right eye keeps the same hub on top and its USB flag, unlike the left
    // replacement in the way-in table, and the copy goes into the temporary directory rather than
    // GalleryImages.
    hub->replaceEyeFromGallery(true);
    pump();
    EXPECT_EQ(navigator().topRoute(), hub);
    ASSERT_TRUE(savedRightEyePath.has_value());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/gallery_right_\\d{13}\\.jpg$"))
                    .match(*savedRightEyePath)
                    .hasMatch());
    EXPECT_TRUE(savedRightEyePath->startsWith(temporaryDirectory()));
    // The thumbnail and the next analysis request both use the new copy.
    EXPECT_EQ(hub->rightThumbnail()->path(), *savedRightEyePath);
    EXPECT_TRUE(hub->fromUsb());
    EXPECT_FALSE(hub->fromGallery());
    click(hub->analyzeButton());
    EXPECT_EQ(hub->lastAnalysisRequest()->rightImage, *savedRightEyePath);
    EXPECT_FALSE(hub->lastAnalysisRequest()->isGalleryImport);
}

TEST_F(CaptureScreensTest, AFailingReplacementShowsTheErrorAndLeavesTheHub) {
    const QString left = imageFile(QStringLiteral("l.png"), Qt::green);
    const QString right = imageFile(QStringLiteral("r.png"), Qt::blue);
    auto* hub = open(new CaptureHubScreen(left, right, false, true));
    // A path that does not exist: the notice names it, the hub stays on top, and the saved right
    // path keeps the old picture.
    picks_ = {files_->filePath(QStringLiteral("vanished.png"))};
    hub->replaceEyeFromGallery(false);
    pump();
    EXPECT_EQ(noticeText(), QStringLiteral("Error loading images: Could not read ") +
                                files_->filePath(QStringLiteral("vanished.png")) +
                                QStringLiteral(": No such file or directory"));
    EXPECT_EQ(noticeColor(), theme::error);
    EXPECT_EQ(navigator().topRoute(), hub);
    EXPECT_EQ(savedRightEyePath, std::optional(right));
}

TEST_F(CaptureScreensTest, AnalyseChecksTheRightImageFirstThenThePerson) {
    const QString left = imageFile(QStringLiteral("l.png"), Qt::green);
    // Only a left picture and no person: before anything is pressed the button is grey and says
    // the patient info is missing.
    auto* hub = open(new CaptureHubScreen(left, std::nullopt, false, true));
    EXPECT_EQ(hub->analyzeButton()->text(), QStringLiteral("Patient Info Missing"));
    EXPECT_EQ(hub->analyzeButton()->color(), theme::inactiveGrey);
    EXPECT_EQ(hub->personCard(), nullptr);
    EXPECT_FALSE(hub->rightThumbnail()->hasImage());
    // The right picture is checked first: with neither present, the notice asks for the right eye.
    click(hub->analyzeButton());
    EXPECT_EQ(noticeText(), QStringLiteral("Right eye photo missing!"));
    EXPECT_EQ(noticeColor(), theme::error);
    clearNotices();
    EXPECT_EQ(noticeText(), QString());

    // With a right picture saved, the person check comes next and no request is recorded.
    savedRightEyePath = imageFile(QStringLiteral("r.png"), Qt::blue);
    click(hub->analyzeButton());
    EXPECT_EQ(noticeText(), QStringLiteral("Patient info missing. Please restart."));
    EXPECT_FALSE(hub->lastAnalysisRequest().has_value());
    screenshots(QStringLiteral("capture_hub_no_person"));
}

// The camera pictures of an examination are photographs of a named person's eyes in a folder other
// users may read: leaving the examination any way removes them.
TEST_F(CaptureScreensTest, LeavingAnExaminationRemovesItsCameraPicturesFromTheTemporaryFolder) {
    cameras_.setCameras({camera(QStringLiteral("USB Camera"))});
    const struct {
        const char* name;
        // Three ways to leave, each a plain function without arguments.
        void (*leave)();
    } ways[] = {
        {"finish", &goHomeClearingSession},
        {"new scan", &goHomeForNewScan},
        {"the program ends", &removeExaminationPictures},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // Each round builds a full examination from two USB captures and takes both paths from the
        // hub.
        auto* right = open(new UsbCaptureScreen(true));
        click(right->captureButton());
        auto* review = top<RightEyeReviewScreen>();
        ASSERT_NE(review, nullptr);
        click(review->continueButton());
        click(top<UsbCaptureScreen>()->captureButton());
        auto* hub = top<CaptureHubScreen>();
        ASSERT_NE(hub, nullptr);
        const QString pictures[] = {*hub->rightImagePath(), *hub->leftImagePath()};
        for (const QString& picture : pictures)
            ASSERT_TRUE(QFileInfo::exists(picture)) << picture.toStdString();
        // After leaving, neither picture exists any longer.
        way.leave();
        pump();
        for (const QString& picture : pictures)
            EXPECT_FALSE(QFileInfo::exists(picture)) << picture.toStdString();
        // Returns the session to home before the next way is tried.
        goHomeClearingSession();
        pump();
    }
}

TEST_F(CaptureScreensTest, HomeCallbacksClearTheStackAndTheRightSlots) {
    // goHomeForNewScan keeps the person and drops the saved right picture; goHomeClearingSession
    // drops both; either leaves only the home route, at depth 1.
    currentPerson = Person{"Ada", Sex::male, 40, std::nullopt};
    savedRightEyePath = QStringLiteral("/tmp/r.jpg");
    open(new ImageSourceScreen);
    goHomeForNewScan();
    pump();
    EXPECT_EQ(navigator().depth(), 1);
    EXPECT_FALSE(savedRightEyePath.has_value());
    EXPECT_TRUE(currentPerson.has_value());
    savedRightEyePath = QStringLiteral("/tmp/r.jpg");
    goHomeClearingSession();
    pump();
    EXPECT_EQ(navigator().depth(), 1);
    EXPECT_FALSE(currentPerson.has_value());
    EXPECT_FALSE(savedRightEyePath.has_value());
}

// Every control a person can press or type into, on the window as it stands: reachable with Tab,
// named for screen readers by its visible text or tooltip, with a fitting role.
void expectAccessibleControls(QWidget* window, const char* where) {
    SCOPED_TRACE(where);
    // Counts only the controls visible to the window.
    int controls = 0;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // isVisibleTo skips widgets hidden by their own state or by a hidden ancestor.
        if (!widget->isVisibleTo(window))
            continue;
        const bool isControl = qobject_cast<QAbstractButton*>(widget) || qobject_cast<TapArea*>(widget) ||
                               qobject_cast<QLineEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget);
        if (!isControl)
            continue;
        ++controls;
        const std::string id =
            (QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName())
                .toStdString();
        EXPECT_TRUE(widget->focusPolicy() & Qt::TabFocus) << id;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        // An ASSERT here ends only this helper, not the test, so the later screens are still
        // checked.
        ASSERT_NE(accessible, nullptr) << id;
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << id;
        const QAccessible::Role role = accessible->role();
        EXPECT_TRUE(role == QAccessible::Button || role == QAccessible::RadioButton ||
                    role == QAccessible::CheckBox || role == QAccessible::EditableText)
            << id << " role " << int(role);
    }
    // At least one control, so a window showing none fails.
    EXPECT_GT(controls, 0);
}

TEST_F(CaptureScreensTest, EveryControlOnTheRoadIsNamedAndReachable) {
    // Each dialog or sheet is checked while open and popped before the next one is shown.
    QWidget* window = app().root().navigator()->window();
    cameras_.setCameras({camera(QStringLiteral("USB Camera")), camera(QStringLiteral("Webcam"))});
    expectAccessibleControls(window, "home screen and title bar");
    navigator().push(personFormRoute());
    pump();
    expectAccessibleControls(window, "person form");
    auto* source = open(new ImageSourceScreen);
    expectAccessibleControls(window, "image source");
    source->showGallerySheet();
    pump();
    expectAccessibleControls(window, "gallery sheet");
    popRoute(navigator().topRoute());
    source->showDetectedCamerasDialog();
    pump();
    expectAccessibleControls(window, "detected cameras");
    popRoute(navigator().topRoute());
    open(new UsbCaptureScreen(true));
    expectAccessibleControls(window, "USB capture");
    const QString picture = imageFile(QStringLiteral("a.png"), Qt::blue);
    open(new RightEyeReviewScreen(picture, true));
    expectAccessibleControls(window, "review");
    auto* hub = open(new CaptureHubScreen(std::nullopt, picture, false, false));
    expectAccessibleControls(window, "hub without left image");
    hub->showCaptureMethodDialog(false);
    pump();
    expectAccessibleControls(window, "capture-method dialog");
    popRoute(navigator().topRoute());
    open(new CaptureHubScreen(picture, picture, false, true));
    expectAccessibleControls(window, "hub with both images");
}

// ---------------------------------------------------------------------------------------------
// The keyboard at the window's minimum size (400 x 500)

class SmallCaptureScreensTest : public CaptureScreensTest {
protected:
    // The base SetUp runs first, then the window shrinks to its minimum, and the test stops unless
    // that is exactly 400 x 500.
    void SetUp() override {
        CaptureScreensTest::SetUp();
        app().window().resize(app().window().minimumSize());
        settle();
        ASSERT_EQ(app().window().size(), QSize(400, 500));
    }

    // A saved report's notice, with a path long enough to take three lines, or a notice of one line.
    NoticeWidget* showSavedNotice(QWidget* page, bool oneLine = false) {
        PageNotice saved;
        saved.text =
            oneLine ? QStringLiteral("JSON Saved!")
                    : QStringLiteral("PDF Saved!\n") + homePath() +
                          QStringLiteral(
                              "/Documents/Oravel Reports/Oravel_Report_Ada_Lovelace_20260101_120000.pdf");
        saved.background = theme::noticeSuccess;
        // The notice is given no duration; the tests below take it away with Esc or Enter.
        saved.durationMs = 0;
        // The action only counts presses in opened_.
        saved.action = NoticeAction{QStringLiteral("OPEN"), [this] { ++opened_; }};
        showPageNotice(page, saved);
        NoticeWidget* notice = navigator().notices().pageNoticeWidget();
        EXPECT_NE(notice, nullptr);
        if (!notice)
            return nullptr;
        // Slid in and at rest.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // At rest, the notice's bottom sits its bottom margin above the navigator's
                // bottom: y = navigator height - bottom margin - notice height.
                return notice->y() == navigator().height() - notice->margin().bottom() - notice->height();
            },
            5000));
        pump();
        return notice;
    }

    int opened_ = 0;
};

TEST_F(SmallCaptureScreensTest, TheFocusedMainActionOfTheReviewAndTheHubIsInView) {
    const QString picture = imageFile(QStringLiteral("r.png"), Qt::blue);
    auto* review = open(new RightEyeReviewScreen(picture, true));
    // Each screen puts the focus on its main action, and that button is fully in view at 400 x
    // 500.
    EXPECT_EQ(QApplication::focusWidget(), review->continueButton());
    EXPECT_TRUE(isShownWhole(review->continueButton()));
    auto* waiting = open(new CaptureHubScreen(std::nullopt, picture, false, false));
    EXPECT_EQ(QApplication::focusWidget(), waiting->takeLeftButton());
    EXPECT_TRUE(isShownWhole(waiting->takeLeftButton()));
    auto* both = open(new CaptureHubScreen(picture, picture, true, false));
    EXPECT_EQ(QApplication::focusWidget(), both->analyzeButton());
    EXPECT_TRUE(isShownWhole(both->analyzeButton()));
    // Back from a dialog, the focus is found where it went before.
    both->showCaptureMethodDialog(true);
    pump();
    // Esc goes to whatever holds the focus in the dialog and closes only the dialog.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    pump();
    EXPECT_EQ(navigator().topRoute(), both);
    EXPECT_EQ(QApplication::focusWidget(), both->analyzeButton());
    EXPECT_TRUE(isShownWhole(both->analyzeButton()));
    saveScreenshot(&app().window(), QStringLiteral("hub_focus_400x500_en"));
}

TEST_F(SmallCaptureScreensTest, ASavedNoticeCoversNoControlAndTabOnlyLandsOnWhatCanBeSeen) {
    const QString picture = imageFile(QStringLiteral("r.png"), Qt::blue);
    currentPerson = Person{"Ada Lovelace", Sex::female, 36, std::nullopt};
    struct Case {
        const char* name;
        std::function<QWidget*()> page; // nullptr: the home screen already shown
        bool oneLine = false;
    };
    cameras_.setCameras({camera(QStringLiteral("USB Microscope"))});
    for (const Case& c :
         {Case{"home", {}}, Case{"person form", [] { return new PersonFormScreen([](const Person&) {}); }},
          Case{"image source", [] { return new ImageSourceScreen; }},
          // Below its preview and controls, this page has room for a notice of about two lines.
          Case{"USB capture", [] { return new UsbCaptureScreen(true); }, true},
          Case{"review", [&] { return new RightEyeReviewScreen(picture, true); }},
          Case{"hub", [&] { return new CaptureHubScreen(picture, picture, true, false); }}}) {
        // The home case uses the route already on top instead of opening one.
        QWidget* page = c.page ? open(c.page()) : navigator().topRoute();
        ASSERT_NE(page, nullptr) << c.name;
        NoticeWidget* notice = showSavedNotice(page, c.oneLine);
        ASSERT_NE(notice, nullptr) << c.name;
        // Every control the navigator counts as focusable on the page must lie clear of the
        // notice.
        const QList<QWidget*> controls = Navigator::focusableControls(page);
        ASSERT_FALSE(controls.isEmpty()) << c.name;
        for (QWidget* control : controls)
            EXPECT_TRUE(liesClearOfNotices(control)) << c.name;

        // Round the whole window with Tab: every stop can be seen whole.
        QWidget* main = QApplication::focusWidget();
        ASSERT_NE(main, nullptr) << c.name;
        // controls + 12 presses go round the page at least once, with spare presses for the
        // notice's own button and any controls outside the page.
        for (int press = 0; press < int(controls.size()) + 12; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QApplication::processEvents();
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr) << c.name << " after " << press + 1 << " presses of Tab";
            // Stops inside the notice itself are exempt from the check.
            if (!notice->isAncestorOf(focus)) {
                EXPECT_TRUE(isShownWhole(focus)) << c.name << " after " << press + 1 << " presses of Tab";
            }
        }
        saveScreenshot(&app().window(), QStringLiteral("saved_notice_400x500_%1").arg(QLatin1String(c.name)));

        // Esc on the notice's action sends it away and gives the focus back to where it was.
        main->setFocus(Qt::TabFocusReason);
        auto* action = notice->findChild<Button*>(QStringLiteral("noticeAction"));
        ASSERT_NE(action, nullptr);
        // Focus is placed on the main action first and then on the notice's action, so the focus
        // has a place to return to.
        action->setFocus(Qt::TabFocusReason);
        QTest::keyClick(action, Qt::Key_Escape);
        // The notice stops counting as showing at once, but its widget goes only later, hence the
        // wait.
        EXPECT_FALSE(navigator().notices().isPageNoticeShowing()) << c.name;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return navigator().notices().pageNoticeWidget() == nullptr; }, 5000));
        EXPECT_EQ(QApplication::focusWidget(), main) << c.name;
        EXPECT_EQ(navigator().topRoute(), page) << c.name << ": Esc went no further than the notice";
        // So does Enter, which also opens the file.
        notice = showSavedNotice(page, c.oneLine);
        ASSERT_NE(notice, nullptr);
        action = notice->findChild<Button*>(QStringLiteral("noticeAction"));
        main->setFocus(Qt::TabFocusReason);
        action->setFocus(Qt::TabFocusReason);
        const int openedBefore = opened_;
        // Enter runs the action exactly once and also closes the notice.
        QTest::keyClick(action, Qt::Key_Return);
        EXPECT_EQ(opened_, openedBefore + 1) << c.name;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return navigator().notices().pageNoticeWidget() == nullptr; }, 5000));
        EXPECT_EQ(QApplication::focusWidget(), main) << c.name;
        // With the notice gone, the page has its whole height again.
        EXPECT_EQ(page->height(), navigator().height()) << c.name;
    }
}

using CaptureScreensDeathTest = CaptureScreensTest;

// The threadsafe style runs each death test in a freshly started child process rather than a plain
// fork.
TEST_F(CaptureScreensDeathTest, HeaderBoxAndExitAppEndTheProcessWithCodeZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString left = imageFile(QStringLiteral("l.png"), Qt::green);
    auto* hub = open(new CaptureHubScreen(left, left, false, true));
    // The header's exit box, the hub's exit button and a pop of the review each end the child with
    // code 0.
    EXPECT_EXIT(click(hub->header()->exitBox()), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(click(hub->exitButton()), ::testing::ExitedWithCode(0), "");
    open(new RightEyeReviewScreen(left, false));
    EXPECT_EXIT(navigator().pop(), ::testing::ExitedWithCode(0), "") << "popping the review ends the program";
}

TEST_F(CaptureScreensDeathTest, EscOnTheReviewAndTheHubLeavesThemWhereTheyAre) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // std::_Exit at the end of the block ends the child without running destructors or atexit
    // handlers, so only the chosen code comes back.
    const QString picture = imageFile(QStringLiteral("r.png"), Qt::blue);
    // Ending with code 3 tells that the program ran on with both screens in place; Esc that ended
    // the program would end it with code 0.
    EXPECT_EXIT(
        {
            auto* review = open(new RightEyeReviewScreen(picture, true));
            QTest::keyClick(&app().window(), Qt::Key_Escape);
            pump();
            const bool reviewStayed = navigator().topRoute() == review;
            auto* hub = open(new CaptureHubScreen(picture, picture, true, false));
            // Esc still closes a dialog over the hub, and then nothing more.
            hub->showCaptureMethodDialog(false);
            pump();
            for (int press = 0; press < 3; ++press) {
                // The first Esc closes the method dialog; the other two must leave the hub and the
                // review below it in place.
                QTest::keyClick(&app().window(), Qt::Key_Escape);
                pump();
            }
            const bool hubStayed =
                navigator().topRoute() == hub && navigator().routeAt(navigator().depth() - 2) == review;
            std::_Exit(reviewStayed && hubStayed ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "");
}

} // namespace
