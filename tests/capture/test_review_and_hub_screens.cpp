// The right-eye review and the capture hub driven through their widgets: their pictures, every way
// into the hub with its view and chips, the replacements from an image file, the analyse checks,
// leaving the examination, and the header box and Esc.

#include "tests/capture/capture_screens_fixture.h"
#include "tests/support/file_mode.h"
#include "ui/picture_loader.h"

#include <QScopeGuard>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <semaphore>

using namespace oravel;
using namespace oravel::testing;

namespace {

// Each oriented format is written with each orientation value from 1 to 8 to the same path,
// truncated each time, from a picture with four differently coloured quadrants. The ImageView
// decodes it asynchronously, so the test waits for loading to end. Each quadrant must then show
// its colour where the upright picture has it, whatever orientation was stored.
TEST_F(CaptureScreensTest, TheReviewAndHubPicturesStandUprightInEveryFormat) {
    const RgbImage upright = test_pictures::quadrantPicture(64, 48);
    const QString path = temporaryDirectory() + QStringLiteral("/oriented_eye");
    for (const test_pictures::PictureFormat format : test_pictures::kOrientedFormats)
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(std::string(test_pictures::formatName(format)) + " " + std::to_string(orientation));
            const std::vector<std::uint8_t> bytes =
                test_pictures::orientedPictureFile(upright, orientation, format);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
            file.close();
            ImageView view(path, false);
            view.resize(64, 48);
            ASSERT_EVENTUALLY(!view.isLoading(), 10000);
            ASSERT_TRUE(view.hasImage());
            const QImage shown = view.grab().toImage();
            for (const auto& [x, y] :
                 {std::pair{16, 12}, std::pair{48, 12}, std::pair{16, 36}, std::pair{48, 36}}) {
                const std::array<int, 3> expected = test_pictures::quadrantColour(x, y, 64, 48);
                // Each sample is the centre of one quadrant of the 64 x 48 picture, scaled to the
                // grabbed image's size in case it differs from the widget's. The tolerance of 24
                // per channel allows small colour shifts from encoding and scaling.
                const QColor got = shown.pixelColor(x * shown.width() / 64, y * shown.height() / 48);
                EXPECT_NEAR(got.red(), expected[0], 24) << x << "," << y;
                EXPECT_NEAR(got.green(), expected[1], 24) << x << "," << y;
                EXPECT_NEAR(got.blue(), expected[2], 24) << x << "," << y;
            }
        }
}

// The review's and the hub's pictures are decoded on a worker at about the size shown: the view
// answers at once, shows the latest path only, marks a file it cannot read, and a view closed
// before its picture comes is left alone.
TEST_F(CaptureScreensTest, PicturesAreDecodedOnAWorkerAtTheSizeShown) {
    // The 400 x 300 bound is twice the 200 x 150 view and far below the 4000 x 3000 source, so a
    // full-size decode fails the check.
    const QString huge = files_->filePath(QStringLiteral("huge.jpg"));
    {
        QImage photo(4000, 3000, QImage::Format_RGB32);
        photo.fill(Qt::darkCyan);
        ASSERT_TRUE(photo.save(huge, "JPEG"));
    }
    const QString garbage = files_->filePath(QStringLiteral("garbage.jpg"));
    {
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    const struct {
        const char* what;
        QString path;
        bool shown;
    } cases[] = {
        {"a 4000 x 3000 photo", huge, true},
        {"a file that is no picture", garbage, false},
        {"a file that is not there", files_->filePath(QStringLiteral("gone.jpg")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ImageView view(QString(), false);
        view.resize(200, 150);
        view.setPath(c.path);
        // Still loading right after setPath shows that the call returns before decoding ends.
        EXPECT_TRUE(view.isLoading());
        ASSERT_EVENTUALLY(!view.isLoading(), 10000);
        EXPECT_EQ(view.hasImage(), c.shown);
        if (c.shown) {
            EXPECT_LE(view.shownImage().width(), 400);
            EXPECT_LE(view.shownImage().height(), 300);
        }
    }
}

TEST_F(CaptureScreensTest, APictureViewShowsItsLatestPathAndOutlivesNothing) {
    const QString first = imageFile(QStringLiteral("first.png"), Qt::red);
    const QString second = imageFile(QStringLiteral("second.png"), Qt::blue);
    std::counting_semaphore<4> gate(0);
    std::atomic<int> decoding = 0;
    const Qt::HANDLE interfaceThread = QThread::currentThreadId();
    std::atomic<bool> onInterfaceThread = false;
    // The stub decoder counts its calls and notes whether any ran on the interface thread. It
    // blocks decoding of the first path on the semaphore, so that picture is certain to come after
    // the second's.
    setPictureDecoderForTesting([&](const QString& path, QSize) {
        ++decoding;
        onInterfaceThread = onInterfaceThread || QThread::currentThreadId() == interfaceThread;
        if (path == first)
            gate.acquire(); // the first path's picture comes last
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(path == first ? Qt::red : Qt::blue);
        return picture;
    });
    // The first path's decoding holds a worker; the second's needs another, on any machine.
    QThreadPool& pool = *QThreadPool::globalInstance();
    const int threads = pool.maxThreadCount();
    // With only one thread in the pool, the second decode would queue behind the blocked first and
    // the test would hang.
    pool.setMaxThreadCount(std::max(2, threads));
    // The guard releases the permits before waiting on the pool, because waitForDone would not
    // return while a stub is blocked on the gate. Only then are the real decoder and the thread
    // count restored.
    const auto restore = qScopeGuard([&] {
        gate.release(4);
        pool.waitForDone();
        setPictureDecoderForTesting({});
        pool.setMaxThreadCount(threads);
    });

    ImageView view(QString(), false);
    view.resize(64, 48);
    view.setPath(first);
    view.setPath(second);
    // The view stops loading once the second path's picture arrives, while the first path's decode
    // is still held.
    ASSERT_EVENTUALLY(!view.isLoading(), 10000);
    // Releasing the gate lets the stale first decode finish. Flushing the posted events afterwards
    // delivers its late answer, which the view must ignore so that blue stays shown.
    gate.release();
    ASSERT_EVENTUALLY(decoding == 2, 10000);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.shownImage().pixelColor(0, 0), QColor(Qt::blue))
        << "the earlier path's picture came later";
    EXPECT_FALSE(onInterfaceThread);

    // A view closed while its picture is decoded: the answer finds nobody (a use after the view's
    // end would show under the sanitizers, or as a crash).
    auto* closed = new ImageView(first, false);
    ASSERT_EVENTUALLY(decoding == 3, 10000);
    delete closed;
    gate.release();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The retake button's expected width is 90 % of the window's width, truncated by int(). Spoken
// names are read through Qt's accessibility interface and are empty when none is found.
TEST_F(CaptureScreensTest, ReviewShowsThePictureAndItsRetakeGoesToTheRightWay) {
    const QString picture = imageFile(QStringLiteral("review.png"), Qt::darkCyan);
    auto* review = open(new RightEyeReviewScreen(picture, true));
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
    EXPECT_EQ(review->retakeButton()->width(), int(app().window().width() * 0.9));
    screenshots(QStringLiteral("right_eye_review_usb"));

    // From USB the retake pushes a right-eye capture screen on top of the review.
    click(review->retakeButton());
    auto* usb = top<UsbCaptureScreen>();
    ASSERT_NE(usb, nullptr);
    EXPECT_TRUE(usb->isRightEye());
    popRoute(usb);
    pump();

    // Not from USB it asks for the cameras first, then opens the auto-capture screen; closed without
    // a picture, it leaves the review as it was.
    auto* gallery = open(new RightEyeReviewScreen(picture, false));
    EXPECT_EQ(gallery->usbChip(), nullptr);
    click(gallery->retakeButton());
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
    EXPECT_FALSE(capturedIrisDiameterPx.has_value());
}

// In the smallest window the picture keeps its 220 px and the column scrolls to the buttons.
TEST_F(CaptureScreensTest, TheReviewPictureKeepsItsHeightInALowWindowAndTheColumnScrolls) {
    // The window is shrunk to its minimum size, and the picture must keep 220 px rather than
    // shrink. The scroll area must have range. Scrolled to the bottom, the continue button must
    // sit wholly in the viewport and not stick out past the review's right edge.
    app().window().resize(app().window().minimumSize());
    auto* review =
        open(new RightEyeReviewScreen(imageFile(QStringLiteral("review.png"), Qt::darkCyan), true));
    pump();
    EXPECT_EQ(review->picture()->height(), 220);
    auto* scroll = review->findChild<QScrollArea*>(QStringLiteral("reviewScroll"));
    ASSERT_NE(scroll, nullptr);
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the column is taller than the window";
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    pump();
    const QRect visible = scroll->viewport()->rect();
    const QRect button(review->continueButton()->mapTo(scroll->viewport(), QPoint()),
                       review->continueButton()->size());
    EXPECT_TRUE(visible.contains(button)) << "the continue button can be scrolled into view";
    EXPECT_LE(review->continueButton()->mapTo(review, QPoint(review->continueButton()->width(), 0)).x(),
              review->width());
}

// With no picture, the review shows an introduction in place of its picture and continue button.
// The introduction's start button opens the right-eye USB capture.
TEST_F(CaptureScreensTest, ReviewWithoutAPictureShowsTheIntroductionThatStartsTheCapture) {
    auto* review = open(new RightEyeReviewScreen(std::nullopt, true));
    EXPECT_EQ(review->header()->title(), QStringLiteral("Take Right Eye Photo"));
    auto* introduction = review->findChild<CaptureIntroduction*>();
    ASSERT_NE(introduction, nullptr);
    EXPECT_TRUE(introduction->isVisible());
    EXPECT_FALSE(review->picture()->isVisible());
    EXPECT_FALSE(review->continueButton()->isVisible());
    screenshots(QStringLiteral("right_eye_review_without_picture"));

    click(introduction->startButton());
    auto* usb = top<UsbCaptureScreen>();
    ASSERT_NE(usb, nullptr);
    EXPECT_TRUE(usb->isRightEye());
}

// One row of the hub's "way in" table: how the hub came to be and what it shows.
struct WayIn {
    const char* name;
    // Drives the app from its current state to a hub and returns the hub on top; the loop asserts
    // that it is not null.
    std::function<CaptureHubScreen*(CaptureScreensTest&)> reach;
    // These are the expected presence of the hub's left and right paths and the expected origin
    // flags. The flags also decide whether the USB and gallery chips exist.
    bool hasLeft;
    bool hasRight;
    bool fromUsb;
    bool fromGallery;
};

// Rows run in order and share the global slots. The first row leaves savedRightEyePath set, and
// the left-eye row resets it first, so its hub has no right picture anywhere and analyse must give
// the missing-right notice. Each row ends by clearing the navigator back to home.
TEST_F(CaptureScreensTest, EveryWayIntoTheHubShowsItsViewAndChips) {
    cameras_.setCameras({camera(QStringLiteral("USB Camera"))});
    currentPerson = Person{"Ada Lovelace", Sex::female, 36, std::nullopt};
    const auto drive = [this](QWidget* page) { open(page); };
    const std::vector<WayIn> rows{
        {"USB capture of the left eye",
         [&](CaptureScreensTest&) {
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
             passPauses(2);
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
             auto* review = new RightEyeReviewScreen(imageFile(QStringLiteral("r5.png"), Qt::blue), false);
             drive(review);
             click(review->continueButton());
             return top<CaptureHubScreen>();
         },
         false, true, false, false},
        {"the hub's left replacement from an image file",
         [&](CaptureScreensTest&) {
             auto* hub = new CaptureHubScreen(imageFile(QStringLiteral("l6.png"), Qt::green),
                                              imageFile(QStringLiteral("r6.png"), Qt::blue), true, false);
             drive(hub);
             picks_ = {imageFile(QStringLiteral("l6b.png"), Qt::darkGreen)};
             // Ctrl+O is sent to the hub's window. The row expects the hub on top afterwards to
             // report a gallery origin and no USB origin.
             QTest::keyClick(hub->window(), Qt::Key_O, Qt::ControlModifier);
             return top<CaptureHubScreen>();
         },
         true, true, false, true},
    };
    for (const WayIn& row : rows) {
        SCOPED_TRACE(row.name);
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
            // Analyse needs a right picture from the hub or from the saved slot. When there is
            // one, the recorded request carries the gallery flag and the hub's left path.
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
        navigator().clearAndShow(homeScreenRoute());
        pump();
    }
}

// The take-left button opens a dialog titled Retake OS. The screenshot helper gets a call that
// opens the dialog afresh, so the top dialog is looked up again before its USB row is clicked,
// which opens a left-eye USB capture.
TEST_F(CaptureScreensTest, LeftMissingHubOffersTheCaptureMethods) {
    const QString right = imageFile(QStringLiteral("r.png"), Qt::blue);
    cameras_.setCameras({camera(QStringLiteral("USB Camera"))});
    auto* hub = open(new CaptureHubScreen(std::nullopt, right, true, false));
    EXPECT_EQ(savedRightEyePath, std::optional(right));
    EXPECT_TRUE(hub->rightThumbnail()->hasImage());
    EXPECT_NE(hub->usbChip(), nullptr);
    screenshots(QStringLiteral("capture_hub_left_missing"));
    click(hub->takeLeftButton());
    auto* dialog = top<DialogFrame>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleText(), QStringLiteral("Retake OS"));
    modalScreenshots(QStringLiteral("capture_method_dialog"), [hub] { hub->showCaptureMethodDialog(false); });
    dialog = top<DialogFrame>();
    click(dialog->findChild<TapArea*>(QStringLiteral("usbMethodRow")));
    auto* usb = top<UsbCaptureScreen>();
    ASSERT_NE(usb, nullptr);
    EXPECT_FALSE(usb->isRightEye());
}

// Replacing the right eye from a picked file keeps the same hub on top with its origin flags. The
// copy is saved as a JPEG named gallery_right_ plus 13 digits in the examination pictures folder.
// The thumbnail and the next analysis request both use it.
TEST_F(CaptureScreensTest, ReplacingTheRightEyeKeepsTheHubAndItsFlags) {
    currentPerson = Person{"Ada Lovelace", Sex::female, 36, std::nullopt};
    const QString left = imageFile(QStringLiteral("l.png"), Qt::green);
    auto* hub = open(new CaptureHubScreen(left, imageFile(QStringLiteral("r.png"), Qt::blue), true, false));
    EXPECT_NE(hub->personCard(), nullptr);
    EXPECT_EQ(hub->analyzeButton()->text(), QStringLiteral("Analyze Both Eyes"));
    EXPECT_EQ(hub->analyzeButton()->color(), theme::captureTeal);
    screenshots(QStringLiteral("capture_hub_both"));
    picks_ = {imageFile(QStringLiteral("new_right.png"), Qt::darkBlue)};
    hub->replaceEyeFromGallery(true);
    pump();
    EXPECT_EQ(navigator().topRoute(), hub);
    ASSERT_TRUE(savedRightEyePath.has_value());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/gallery_right_\\d{13}\\.jpg$"))
                    .match(*savedRightEyePath)
                    .hasMatch());
    EXPECT_TRUE(savedRightEyePath->startsWith(examinationPicturesFolder() + QLatin1Char('/')));
    EXPECT_EQ(hub->rightThumbnail()->path(), *savedRightEyePath);
    EXPECT_TRUE(hub->fromUsb());
    EXPECT_FALSE(hub->fromGallery());
    click(hub->analyzeButton());
    EXPECT_EQ(hub->lastAnalysisRequest()->rightImage, *savedRightEyePath);
    EXPECT_FALSE(hub->lastAnalysisRequest()->isGalleryImport);
}

// The picked file does not exist, so the notice carries its path and the system's error text in
// the error colour. The hub stays on top, and the saved right path is unchanged.
TEST_F(CaptureScreensTest, AFailingReplacementShowsTheErrorAndLeavesTheHub) {
    const QString left = imageFile(QStringLiteral("l.png"), Qt::green);
    const QString right = imageFile(QStringLiteral("r.png"), Qt::blue);
    auto* hub = open(new CaptureHubScreen(left, right, false, true));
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

// The label and grey colour reflect the missing person, but the button still reacts. It reports
// the missing right picture first. Only once the saved slot holds a right picture does it report
// the missing person, without recording a request.
TEST_F(CaptureScreensTest, AnalyseChecksTheRightImageFirstThenThePerson) {
    const QString left = imageFile(QStringLiteral("l.png"), Qt::green);
    auto* hub = open(new CaptureHubScreen(left, std::nullopt, false, true));
    EXPECT_EQ(hub->analyzeButton()->text(), QStringLiteral("Patient Info Missing"));
    EXPECT_EQ(hub->analyzeButton()->color(), theme::inactiveGrey);
    EXPECT_EQ(hub->personCard(), nullptr);
    EXPECT_FALSE(hub->rightThumbnail()->hasImage());
    click(hub->analyzeButton());
    EXPECT_EQ(noticeText(), QStringLiteral("Right eye photo missing!"));
    EXPECT_EQ(noticeColor(), theme::error);
    clearNotices();
    EXPECT_EQ(noticeText(), QString());

    savedRightEyePath = imageFile(QStringLiteral("r.png"), Qt::blue);
    click(hub->analyzeButton());
    EXPECT_EQ(noticeText(), QStringLiteral("Patient info missing. Please restart."));
    EXPECT_FALSE(hub->lastAnalysisRequest().has_value());
    screenshots(QStringLiteral("capture_hub_no_person"));
}

// The camera pictures of an examination are photographs of a named person's eyes: they lie in a
// folder of the run's own in the temporary folder, readable by the owner alone (as each picture is),
// and leaving the examination any way removes them.
TEST_F(CaptureScreensTest, LeavingAnExaminationRemovesItsCameraPicturesFromTheTemporaryFolder) {
    // Each way builds a full examination: a right capture, the review's continue, a left capture,
    // and a gallery replacement of the right, giving three pictures to track. The folder must sit
    // directly in the temporary folder with mode 0700, and each picture must be inside it with
    // mode 0600. After the way out none may exist, and the session is cleared for the next way.
    cameras_.setCameras({camera(QStringLiteral("USB Camera"))});
    const struct {
        const char* name;
        void (*leave)();
    } ways[] = {
        {"finish", &goHomeClearingSession},
        {"new scan", &goHomeForNewScan},
        {"the program ends", &removeExaminationPicturesFolder},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        auto* right = open(new UsbCaptureScreen(true));
        click(right->captureButton());
        auto* review = top<RightEyeReviewScreen>();
        ASSERT_NE(review, nullptr);
        click(review->continueButton());
        click(top<UsbCaptureScreen>()->captureButton());
        auto* hub = top<CaptureHubScreen>();
        ASSERT_NE(hub, nullptr);
        picks_ = {imageFile(QStringLiteral("replacement.png"), Qt::darkBlue)};
        hub->replaceEyeFromGallery(true);
        pump();
        const QString pictures[] = {*hub->rightImagePath(), *hub->leftImagePath(), *savedRightEyePath};
        const QString folder = examinationPicturesFolder();
        EXPECT_EQ(QFileInfo(folder).absolutePath(), QDir(temporaryDirectory()).absolutePath());
        EXPECT_EQ(fileMode(QFile::encodeName(folder).toStdString()), 0700u);
        for (const QString& picture : pictures) {
            ASSERT_TRUE(QFileInfo::exists(picture)) << picture.toStdString();
            EXPECT_EQ(QFileInfo(picture).absolutePath(), folder);
            EXPECT_EQ(fileMode(QFile::encodeName(picture).toStdString()), 0600u) << picture.toStdString();
        }
        way.leave();
        pump();
        for (const QString& picture : pictures)
            EXPECT_FALSE(QFileInfo::exists(picture)) << picture.toStdString();
        goHomeClearingSession();
        pump();
    }
}

// A new scan empties the navigator down to one route and forgets the saved right picture but keeps
// the person. Clearing the session forgets both.
TEST_F(CaptureScreensTest, HomeCallbacksClearTheStackAndTheRightSlots) {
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

using CaptureScreensDeathTest = CaptureScreensTest;

// The threadsafe death-test style runs the test binary again for each EXPECT_EXIT, so each exit
// happens in its own child process. The exit box, the exit button and popping the review must each
// end that process with code 0.
TEST_F(CaptureScreensDeathTest, HeaderBoxAndExitAppEndTheProcessWithCodeZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString left = imageFile(QStringLiteral("l.png"), Qt::green);
    auto* hub = open(new CaptureHubScreen(left, left, false, true));
    EXPECT_EXIT(click(hub->header()->exitBox()), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(click(hub->exitButton()), ::testing::ExitedWithCode(0), "");
    open(new RightEyeReviewScreen(left, false));
    EXPECT_EXIT(navigator().pop(), ::testing::ExitedWithCode(0), "") << "popping the review ends the program";
}

// Everything runs inside the child, so an Esc that ended the program would show up as code 0
// rather than pass unnoticed. Three presses close the dialog over the hub and must then do
// nothing, leaving the hub on top with the review right below it. std::_Exit ends the child at
// once, without destructors or exit handlers, so the exit code carries only the verdict.
TEST_F(CaptureScreensDeathTest, EscOnTheReviewAndTheHubLeavesThemWhereTheyAre) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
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
