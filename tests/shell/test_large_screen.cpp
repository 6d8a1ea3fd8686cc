// The window on a screen larger than its maximum size (1920 x 1080 against 1400 x 900): maximised
// and in full screen it fills the screen, back to normal it has its limits again, and the home
// screen's column keeps a readable width in the middle.

#include "tests/shell/gui_harness.h"
#include "tests/support/wait_until.h"

#include "shell/app_window.h"
#include "shell/disclaimer_dialog.h"
#include "shell/home_screen.h"
#include "shell/root_app.h"
#include "shell/title_bar.h"
#include "ui/navigator.h"
#include "ui/widgets.h"

#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTest>
#include <QWindow>

using namespace oravel;
using namespace oravel::testing;

namespace {

// Larger than the window's maximum of 1400 x 900 in both width and height, so filling the screen
// means going past the normal limits.
const QSize kScreen(1920, 1080);

class LargeScreenTest : public GuiTest {
protected:
    // The offscreen platform is given one large screen before the application object exists.
    static void SetUpTestSuite() {
        // Writes a JSON description of one screen of kScreen's size at 96 dpi and pixel ratio 1.
        // The offscreen platform reads it through the configfile option of QT_QPA_PLATFORM. The
        // variable is set just before guiApplication() is called, so the application object is
        // created with it.
        const QString config = QDir::temp().filePath(QStringLiteral("large_screen.json"));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            QStringLiteral(R"({"screens": [{"name": "Large", "x": 0, "y": 0, "width": %1, "height": %2,)"
                           R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                .arg(kScreen.width())
                .arg(kScreen.height())
                .toUtf8());
        file.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toUtf8());
        guiApplication();
    }

    // The disclaimer is marked as accepted, so goHome() ends on the bare home screen. The size
    // assertion confirms that the screen config took effect before any test relies on it.
    void SetUp() override {
        GuiTest::SetUp();
        preferences_->setBool(kDisclaimerShownKey, true);
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), kScreen);
        start();
        goHome();
    }

    AppWindow& window() { return app().window(); }
    TitleBar& titleBar() { return *app().root().titleBar(); }

    // Back in the normal state the window returns to 500 x 650 with its limits. The size is polled
    // for up to 5 s, since the state change does not have to be complete when the click or key
    // returns.
    void expectNormal() {
        ASSERT_EVENTUALLY_EQ(window().size(), QSize(500, 650), 5000);
        EXPECT_EQ(window().maximumSize(), QSize(1400, 900));
        EXPECT_EQ(window().minimumSize(), QSize(400, 500));
    }

    // The area is the screen's available geometry for a maximised window and its whole geometry
    // for full screen. The checks cover the widget's maximum and the native window's maximum.
    void expectFilling(const QRect& area) {
        ASSERT_EVENTUALLY_EQ(window().geometry(), area, 5000);
        // What a window manager sizes the window within.
        EXPECT_GE(window().maximumWidth(), area.width());
        EXPECT_GE(window().maximumHeight(), area.height());
        EXPECT_GE(window().windowHandle()->maximumSize().width(), area.width());
    }
};

TEST_F(LargeScreenTest, MaximisedAndFullScreenFillTheScreenAndTheNormalWindowKeepsItsLimits) {
    QScreen* screen = window().screen();
    QTest::mouseClick(titleBar().maximizeButton(), Qt::LeftButton);
    ASSERT_TRUE(window().isMaximized());
    expectFilling(screen->availableGeometry());
    QTest::mouseClick(titleBar().maximizeButton(), Qt::LeftButton);
    expectNormal();

    QTest::keyClick(&window(), Qt::Key_F11);
    ASSERT_TRUE(window().isFullScreen());
    expectFilling(screen->geometry());
    QTest::keyClick(&window(), Qt::Key_F11);
    expectNormal();
}

TEST_F(LargeScreenTest, HomeColumnKeepsItsWidthInTheMiddleOfAMaximisedWindow) {
    // The start button's width in the normal 500 px wide window is the reference for the maximised
    // one.
    const int normalWidth = app().root().navigator()->topRouteAs<HomeScreen>()->startButton()->width();
    QTest::mouseClick(titleBar().maximizeButton(), Qt::LeftButton);
    // Waits until the window is 1920 wide, then settles so layout and any transition have finished
    // before measuring.
    ASSERT_EVENTUALLY_EQ(window().width(), kScreen.width(), 5000);
    settle();
    Button* start = app().root().navigator()->topRouteAs<HomeScreen>()->startButton();
    EXPECT_EQ(start->width(), normalWidth);
    const QPoint centre = start->mapTo(&window(), start->rect().center());
    // The button's centre, mapped into window coordinates, must be within 2 px of the window's
    // middle. For 1920 that is 958 to 962.
    EXPECT_NEAR(centre.x(), window().width() / 2, 2);
    saveScreenshot(&window(), QStringLiteral("home_maximised_1920x1080_en"));
}

} // namespace
