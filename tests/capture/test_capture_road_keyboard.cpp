// The whole capture road from the keyboard and for screen readers: every control named and
// reachable, and at the window's minimum size the focused action in view and no control under a
// notice.

#include "tests/capture/capture_screens_fixture.h"

using namespace oravel;
using namespace oravel::testing;

namespace {

// Every control a person can press or type into, on the window as it stands: reachable with Tab,
// named for screen readers by its visible text or tooltip, with a fitting role.
void expectAccessibleControls(QWidget* window, const char* where) {
    SCOPED_TRACE(where);
    int controls = 0;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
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
        ASSERT_NE(accessible, nullptr) << id;
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << id;
        const QAccessible::Role role = accessible->role();
        EXPECT_TRUE(role == QAccessible::Button || role == QAccessible::RadioButton ||
                    role == QAccessible::CheckBox || role == QAccessible::EditableText)
            << id << " role " << int(role);
    }
    EXPECT_GT(controls, 0);
}

TEST_F(CaptureScreensTest, EveryControlOnTheRoadIsNamedAndReachable) {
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
        saved.durationMs = 0;
        saved.action = NoticeAction{QStringLiteral("OPEN"), [this] { ++opened_; }};
        showPageNotice(page, saved);
        NoticeWidget* notice = navigator().notices().pageNoticeWidget();
        EXPECT_NE(notice, nullptr);
        if (!notice)
            return nullptr;
        // Slid in and at rest.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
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
        QWidget* page = c.page ? open(c.page()) : navigator().topRoute();
        ASSERT_NE(page, nullptr) << c.name;
        NoticeWidget* notice = showSavedNotice(page, c.oneLine);
        ASSERT_NE(notice, nullptr) << c.name;
        const QList<QWidget*> controls = Navigator::focusableControls(page);
        ASSERT_FALSE(controls.isEmpty()) << c.name;
        for (QWidget* control : controls)
            EXPECT_TRUE(liesClearOfNotices(control)) << c.name;

        // Round the whole window with Tab: every stop can be seen whole.
        QWidget* main = QApplication::focusWidget();
        ASSERT_NE(main, nullptr) << c.name;
        for (int press = 0; press < int(controls.size()) + 12; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QApplication::processEvents();
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr) << c.name << " after " << press + 1 << " presses of Tab";
            if (!notice->isAncestorOf(focus)) {
                EXPECT_TRUE(isShownWhole(focus)) << c.name << " after " << press + 1 << " presses of Tab";
            }
        }
        saveScreenshot(&app().window(), QStringLiteral("saved_notice_400x500_%1").arg(QLatin1String(c.name)));

        // Esc on the notice's action sends it away and gives the focus back to where it was.
        main->setFocus(Qt::TabFocusReason);
        auto* action = notice->findChild<Button*>(QStringLiteral("noticeAction"));
        ASSERT_NE(action, nullptr);
        action->setFocus(Qt::TabFocusReason);
        QTest::keyClick(action, Qt::Key_Escape);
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
        QTest::keyClick(action, Qt::Key_Return);
        EXPECT_EQ(opened_, openedBefore + 1) << c.name;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return navigator().notices().pageNoticeWidget() == nullptr; }, 5000));
        EXPECT_EQ(QApplication::focusWidget(), main) << c.name;
        // With the notice gone, the page has its whole height again.
        EXPECT_EQ(page->height(), navigator().height()) << c.name;
    }
}

} // namespace
