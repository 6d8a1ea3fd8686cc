// The live preview of the capture screens: it draws whatever frame the controller holds now, covering
// its area, repaints when the controller says the frame changed, and stays black without a frame or
// once the controller has gone.

#include "capture/capture_widgets.h"
#include "platform/fake_camera.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>

#include <gtest/gtest.h>

namespace oravel {
namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "test_camera_preview";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

QImage filled(QColor color) {
    QImage image(QSize(40, 30), QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

class CameraPreviewTest : public ::testing::Test {
protected:
    void SetUp() override { app(); }

    // The colours at the centre and at two corners of the preview as drawn now.
    static std::vector<QRgb> sampled(QWidget* preview) {
        const QImage shown = preview->grab().toImage();
        return {shown.pixel(shown.width() / 2, shown.height() / 2), shown.pixel(0, 0),
                shown.pixel(shown.width() - 1, shown.height() - 1)};
    }

    std::unique_ptr<FakeCameraController> controller =
        std::make_unique<FakeCameraController>(FakeCamera{.name = QStringLiteral("Microscope"),
                                                          .frames = {filled(Qt::red), filled(Qt::blue)},
                                                          .framesByTimer = false});
};

TEST_F(CameraPreviewTest, ShowsTheCurrentFrameCoveringItsAreaAndFollowsEachNewFrame) {
    QWidget page;
    QWidget* preview = createCameraPreview(controller.get(), &page);
    EXPECT_EQ(preview->objectName(), QStringLiteral("cameraPreview"));
    // Much wider than the frames' 4:3: covering leaves no black bars at the sides.
    preview->resize(160, 40);
    const std::vector<QRgb> black(3, qRgb(0, 0, 0));
    EXPECT_EQ(sampled(preview), black) << "before the camera is open";

    controller->initialize().waitForFinished();
    EXPECT_EQ(sampled(preview), std::vector<QRgb>(3, qRgb(255, 0, 0)));

    PaintCounter counter;
    preview->installEventFilter(&counter);
    page.show();
    ASSERT_EVENTUALLY(counter.paints > 0, 5000);
    const int before = counter.paints;
    controller->advanceFrame();
    ASSERT_EVENTUALLY(counter.paints > before, 5000) << "a new frame repaints the preview";
    EXPECT_EQ(sampled(preview), std::vector<QRgb>(3, qRgb(0, 0, 255)));
}

TEST_F(CameraPreviewTest, AReleasedOrDeletedControllerLeavesItBlack) {
    QWidget page;
    QPointer<QWidget> preview = createCameraPreview(controller.get(), &page);
    preview->resize(80, 60);
    controller->initialize().waitForFinished();
    controller->release().waitForFinished();
    const std::vector<QRgb> black(3, qRgb(0, 0, 0));
    EXPECT_EQ(sampled(preview), black) << "released";

    controller.reset();
    ASSERT_TRUE(preview) << "the caller owns the preview";
    EXPECT_EQ(sampled(preview), black) << "deleted";
}

} // namespace
} // namespace oravel
