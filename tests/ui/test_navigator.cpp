// The navigator, its dialogs and the notices, on a bare window without the rest of the program.

#include "tests/shell/gui_harness.h"
#include "tests/support/manual_clock.h"
#include "tests/support/wait_until.h"

#include "ui/app_fonts.h"
#include "ui/navigation.h"
#include "ui/navigator.h"
#include "ui/notices.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>

#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <vector>

using namespace oravel;
using namespace oravel::testing;

namespace {

class PageA : public QWidget {};
class PageB : public QWidget {};

class FixedDialog : public QWidget {
public:
    QSize sizeHint() const override { return {300, 200}; }
};

class NavigatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        guiApplication();
        window_ = std::make_unique<QWidget>();
        window_->resize(500, 610);
        navigator_ = new Navigator(window_.get());
        navigator_->setGeometry(0, 40, 500, 570);
        Navigator::setApplication(navigator_);
        setHomeScreenRoute([] { return new PageA; });
        navigator_->push(home_ = new PageA);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
    void TearDown() override {
        Navigator::setApplication(nullptr);
        setHomeScreenRoute({});
        window_.reset();
    }

    // Records what each route's callback was given.
    RouteResultCallback record(const QString& name) {
        return [this, name](const QVariant& result) {
            closed_.push_back(name + QLatin1Char('=') + result.toString());
        };
    }

    // The page notice, once it has slid in (its animation has ended), or nullptr.
    NoticeWidget* restingPageNotice() {
        NoticeWidget* notice = navigator_->notices().pageNoticeWidget();
        EXPECT_NE(notice, nullptr);
        if (notice) {
            EXPECT_EVENTUALLY(!animationsRunning(notice), 5000);
        }
        return notice;
    }

    // The notices' durations pass only when a test advances it.
    ManualProgramClock clock_;
    std::unique_ptr<QWidget> window_;
    Navigator* navigator_ = nullptr;
    QPointer<QWidget> home_;
    QStringList closed_;
};

TEST_F(NavigatorTest, PushAndPopHandBackTheResult) {
    auto* page = new PageB;
    navigator_->push(page, record(QStringLiteral("b")));
    EXPECT_EQ(navigator_->depth(), 2);
    EXPECT_EQ(navigator_->topRoute(), page);
    EXPECT_EQ(Navigator::of(page), navigator_);

    popRoute(page, QStringLiteral("done"));
    EXPECT_EQ(navigator_->depth(), 1);
    EXPECT_EQ(closed_, QStringList{QStringLiteral("b=done")});
    // The last route stays.
    EXPECT_FALSE(navigator_->pop());
    EXPECT_EQ(navigator_->topRoute(), home_);
}

TEST_F(NavigatorTest, ContextFreePushOpensOnePageOfAKind) {
    QPointer<QWidget> first = new PageB;
    QPointer<QWidget> second = new PageB;
    EXPECT_TRUE(pushPage(first));
    EXPECT_FALSE(pushPage(second));
    QApplication::processEvents();
    EXPECT_EQ(navigator_->depth(), 2);
    EXPECT_TRUE(second.isNull());
    // With a screen's context there is no such guard.
    pushPageFrom(first, new PageB);
    EXPECT_EQ(navigator_->depth(), 3);
}

TEST_F(NavigatorTest, CoveredPagesAreHiddenButKeptAndDialogsLeaveThemVisible) {
    auto* page = new PageB;
    navigator_->push(page);
    settle();
    EXPECT_FALSE(home_->isVisible());
    navigator_->showDialog(new FixedDialog);
    settle();
    EXPECT_TRUE(page->isVisible());
    closeDialog();
    closeDialog();
    settle();
    EXPECT_TRUE(home_->isVisible());
    EXPECT_EQ(navigator_->depth(), 1);
}

TEST_F(NavigatorTest, ReplaceAndClearToHomeEndTheRoutesTheyRemove) {
    navigator_->push(new PageB, record(QStringLiteral("b")));
    navigator_->replace(new PageB, record(QStringLiteral("b2")));
    EXPECT_EQ(navigator_->depth(), 2);
    EXPECT_EQ(closed_, QStringList{QStringLiteral("b=")});

    navigator_->showDialog(new FixedDialog, {}, record(QStringLiteral("dialog")));
    clearToHome();
    EXPECT_EQ(navigator_->depth(), 1);
    EXPECT_NE(dynamic_cast<PageA*>(navigator_->topRoute()), nullptr);
    EXPECT_NE(navigator_->topRoute(), home_);
    EXPECT_EQ(closed_, (QStringList{QStringLiteral("b="), QStringLiteral("dialog="), QStringLiteral("b2=")}));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(home_.isNull());
}

TEST_F(NavigatorTest, ABarrierTapClosesOnlyADismissibleDialog) {
    auto* dialog = new FixedDialog;
    navigator_->showDialog(dialog, {}, record(QStringLiteral("d")));
    settle();
    // Centred in the area below the title bar.
    EXPECT_EQ(dialog->geometry().center(), navigator_->rect().center());
    QWidget* barrier = dialog->parentWidget();
    QTest::mouseClick(barrier, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_EQ(navigator_->depth(), 1);
    EXPECT_EQ(closed_, QStringList{QStringLiteral("d=")});

    auto* fixed = new FixedDialog;
    navigator_->showDialog(fixed, ModalOptions{.barrierDismissible = false}, record(QStringLiteral("f")));
    settle();
    QTest::mouseClick(fixed->parentWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_FALSE(navigator_->handleBack());
    EXPECT_EQ(navigator_->topRoute(), fixed);
    // A click on the dialog itself is not a click outside.
    QTest::mouseClick(fixed, Qt::LeftButton);
    EXPECT_EQ(navigator_->topRoute(), fixed);
    popRoute(fixed, true);
    EXPECT_EQ(closed_.last(), QStringLiteral("f=true"));
}

TEST_F(NavigatorTest, ABottomSheetRunsAlongTheBottomEdge) {
    auto* sheet = new FixedDialog;
    navigator_->showBottomSheet(sheet);
    settle();
    EXPECT_EQ(sheet->geometry().bottom(), navigator_->height() - 1);
    EXPECT_EQ(sheet->width(), navigator_->width());
}

// A sheet is capped at a share of the window's height, but never squeezed below what its content
// needs, and never taller than the window.
TEST_F(NavigatorTest, ABottomSheetTakesTheHeightItsContentNeedsAboveItsCap) {
    struct Case {
        int needed;
        double cap;
        int expected;
    };
    for (const Case& c :
         {Case{100, 0.5, 100}, Case{400, 0.5, 400}, Case{900, 0.5, 570}, Case{200, 0.9, 200}}) {
        SCOPED_TRACE(c.needed);
        auto* sheet = new QWidget;
        auto* column = new QVBoxLayout(sheet);
        column->setContentsMargins(0, 0, 0, 0);
        auto* body = new QWidget(sheet);
        body->setMinimumHeight(c.needed);
        body->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        column->addWidget(body);
        navigator_->showBottomSheet(sheet, ModalOptions{.sheetMaxHeightFraction = c.cap});
        settle();
        EXPECT_EQ(sheet->height(), c.expected);
        EXPECT_EQ(sheet->geometry().bottom(), navigator_->height() - 1);
        navigator_->pop();
        settle();
    }
}

TEST_F(NavigatorTest, ARouteBelowTheTopCanCloseItself) {
    auto* dialog = new FixedDialog;
    navigator_->showDialog(dialog, {}, record(QStringLiteral("lower")));
    auto* upper = new FixedDialog;
    navigator_->showDialog(upper);
    EXPECT_TRUE(navigator_->removeRouteOf(dialog, 7));
    EXPECT_EQ(navigator_->depth(), 2);
    EXPECT_EQ(navigator_->topRoute(), upper);
    EXPECT_EQ(closed_, QStringList{QStringLiteral("lower=7")});
}

TEST_F(NavigatorTest, ContextFreeNoticesQueueAndCloseDialogClosesTheNoticeFirst) {
    navigator_->showDialog(new FixedDialog);
    NoticeHost& notices = navigator_->notices();
    showContextFreeNotice({QStringLiteral("One"), QStringLiteral("first")});
    showContextFreeNotice({QStringLiteral("Two"), QStringLiteral("second")});
    ASSERT_NE(notices.contextFreeNoticeWidget(), nullptr);
    EXPECT_EQ(notices.contextFreeNoticeWidget()->titleText(), QStringLiteral("One"));

    closeDialog();
    EXPECT_EQ(navigator_->depth(), 2);
    // The second notice follows once the first has gone.
    ASSERT_NE(notices.contextFreeNoticeWidget(), nullptr);
    EXPECT_EQ(notices.contextFreeNoticeWidget()->titleText(), QStringLiteral("Two"));
    closeDialog();
    EXPECT_FALSE(notices.isContextFreeNoticeShowing());
    closeDialog();
    EXPECT_EQ(navigator_->depth(), 1);
}

TEST_F(NavigatorTest, EveryKindOfNoticeRestsTheSameGapAboveTheBottomEdge) {
    // The settings notice (the defaults), the language notice (12 px all round) and page notices
    // with and without an action.
    ContextFreeNotice settings{QStringLiteral("Settings"), QStringLiteral("Settings saved")};
    ContextFreeNotice language{QStringLiteral("Language Changed"), QStringLiteral("App language set to")};
    language.margin = QMargins(12, 12, 12, 12);
    PageNotice plain;
    plain.text = QStringLiteral("Saved");
    PageNotice withAction;
    withAction.text = QStringLiteral("PDF Saved!");
    withAction.action = NoticeAction{QStringLiteral("OPEN"), {}};
    const std::vector<std::pair<const char*, std::function<NoticeWidget*()>>> cases{
        {"settings",
         [&] {
             showContextFreeNotice(settings);
             return navigator_->notices().contextFreeNoticeWidget();
         }},
        {"language",
         [&] {
             showContextFreeNotice(language);
             return navigator_->notices().contextFreeNoticeWidget();
         }},
        {"page",
         [&] {
             showPageNotice(home_, plain);
             return navigator_->notices().pageNoticeWidget();
         }},
        {"page with action",
         [&] {
             showPageNotice(home_, withAction);
             return navigator_->notices().pageNoticeWidget();
         }},
    };
    for (const auto& [name, show] : cases) {
        QPointer<NoticeWidget> notice = show();
        ASSERT_NE(notice, nullptr) << name;
        // Once slid in; the slide takes longer on a busy machine, so the test waits for its end.
        ASSERT_EVENTUALLY_EQ(navigator_->height() - 1 - notice->geometry().bottom(), 12, 5000);
        notice->dismiss(1);
        ASSERT_EVENTUALLY(notice.isNull(), 5000);
    }
}

TEST_F(NavigatorTest, ANoticeGoesAfterItsDurationOrWhenSwipedAway) {
    NoticeHost& notices = navigator_->notices();
    ContextFreeNotice brief{QStringLiteral("Brief"), QStringLiteral("gone soon")};
    brief.durationMs = 50;
    showContextFreeNotice(brief);
    clock_.advance(49);
    EXPECT_TRUE(notices.isContextFreeNoticeShowing());
    clock_.advance(1);
    EXPECT_FALSE(notices.isContextFreeNoticeShowing());
    ASSERT_EVENTUALLY(notices.contextFreeNoticeWidget() == nullptr, 5000);

    ContextFreeNotice lasting{QStringLiteral("Swipe"), QStringLiteral("me")};
    lasting.durationMs = 60000;
    showContextFreeNotice(lasting);
    settle();
    NoticeWidget* notice = notices.contextFreeNoticeWidget();
    ASSERT_NE(notice, nullptr);
    // At the bottom once slid in, 10 px from the sides.
    ASSERT_EVENTUALLY_EQ(notice->geometry().bottom(), navigator_->height() - 1 - theme::noticeBottomMargin,
                         5000);
    EXPECT_EQ(notice->geometry().left(), 10);
    EXPECT_EQ(notice->geometry().right(), navigator_->width() - 11);
    const QPoint press = notice->rect().center();
    QTest::mousePress(notice, Qt::LeftButton, Qt::NoModifier, press);
    QMouseEvent move(QEvent::MouseMove, QPointF(press + QPoint(220, 0)),
                     notice->mapToGlobal(QPointF(press + QPoint(220, 0))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(notice, &move);
    QTest::mouseRelease(notice, Qt::LeftButton, Qt::NoModifier, press + QPoint(220, 0));
    EXPECT_FALSE(notices.isContextFreeNoticeShowing());
}

TEST_F(NavigatorTest, APageNoticeActionRunsAndDismissesIt) {
    int opened = 0;
    PageNotice saved;
    saved.text = QStringLiteral("PDF saved: /tmp/report.pdf");
    saved.background = QColor(0x4C, 0xAF, 0x50);
    saved.durationMs = 0;
    saved.action = NoticeAction{QStringLiteral("OPEN"), [&] { ++opened; }};
    showPageNotice(home_, saved);
    NoticeHost& notices = navigator_->notices();
    ASSERT_NE(notices.pageNoticeWidget(), nullptr);
    EXPECT_EQ(notices.pageNoticeWidget()->messageText(), saved.text);
    // A page notice is not the context-free kind: closeDialog closes the dialog over its page and
    // leaves the notice alone.
    navigator_->showDialog(new FixedDialog);
    closeDialog();
    EXPECT_EQ(navigator_->depth(), 1);
    ASSERT_NE(notices.pageNoticeWidget(), nullptr);
    notices.pageNoticeWidget()->triggerAction();
    EXPECT_EQ(opened, 1);
    ASSERT_EVENTUALLY(notices.pageNoticeWidget() == nullptr, 5000);
}

PageNotice savedNotice(int* opened = nullptr) {
    PageNotice saved;
    saved.text = QStringLiteral("PDF saved: /tmp/report.pdf");
    saved.background = QColor(0x4C, 0xAF, 0x50);
    saved.durationMs = 0;
    saved.action = NoticeAction{QStringLiteral("OPEN"), [opened] {
                                    if (opened)
                                        ++*opened;
                                }};
    return saved;
}

TEST_F(NavigatorTest, APageNoticeGoesWithItsPageAndStaysOnlyWhenTheWholeStackIsReplaced) {
    NoticeHost& notices = navigator_->notices();
    const auto shown = [&] { return notices.isPageNoticeShowing(); };

    // A dialog over its page leaves it.
    showPageNotice(home_, savedNotice());
    navigator_->showDialog(new FixedDialog);
    EXPECT_TRUE(shown());
    navigator_->pop();
    EXPECT_TRUE(shown());
    // A page opened over its page sends it away.
    navigator_->push(new PageB);
    EXPECT_FALSE(shown());
    ASSERT_EVENTUALLY(notices.pageNoticeWidget() == nullptr, 5000);

    // Closing its page too.
    showPageNotice(navigator_->topRoute(), savedNotice());
    ASSERT_TRUE(shown());
    navigator_->pop();
    EXPECT_FALSE(shown());
    ASSERT_EVENTUALLY(notices.pageNoticeWidget() == nullptr, 5000);

    // A new stack (the examination ends on the home screen) keeps it, over the new page, until a
    // page is opened over that one.
    showPageNotice(home_, savedNotice());
    navigator_->clearAndShow(new PageA);
    EXPECT_TRUE(shown());
    navigator_->push(new PageB);
    EXPECT_FALSE(shown());
}

// A notice of a step that goes on on the next page (an import opening the hub) is taken over by a
// page opened over its own, with those waiting behind it that go on too; the others go. Closed, its
// new page takes it along.
TEST_F(NavigatorTest, APageNoticeThatStaysOverTheNextPageIsTakenOverByIt) {
    NoticeHost& notices = navigator_->notices();
    const auto shownText = [&] {
        const NoticeWidget* notice = notices.pageNoticeWidget();
        return notice && !notice->isLeaving() ? notice->messageText() : QString();
    };
    PageNotice goesOn;
    goesOn.text = QStringLiteral("Right eye saved");
    goesOn.durationMs = 60000;
    goesOn.staysOverNextPage = true;
    PageNotice next = goesOn;
    next.text = QStringLiteral("Now the left");
    PageNotice failure;
    failure.text = QStringLiteral("Failed here");
    failure.durationMs = 60000;

    showPageNotice(home_, goesOn);
    showPageNotice(home_, failure);
    showPageNotice(home_, next);
    auto* hub = new PageB;
    navigator_->push(hub);
    navigator_->finishTransition();
    EXPECT_EQ(shownText(), QStringLiteral("Right eye saved"));
    notices.hideCurrentPageNotice();
    ASSERT_EVENTUALLY(shownText() == QStringLiteral("Now the left"), 5000);

    // Its page closed, back to the one below: it goes.
    navigator_->pop();
    navigator_->finishTransition();
    EXPECT_EQ(shownText(), QString());
    ASSERT_EVENTUALLY(notices.pageNoticeWidget() == nullptr, 5000);

    // A notice without the mark still goes when a page is opened over its page.
    showPageNotice(home_, failure);
    showPageNotice(home_, goesOn);
    navigator_->push(new PageB);
    navigator_->finishTransition();
    EXPECT_NE(shownText(), QStringLiteral("Failed here"));
    ASSERT_EVENTUALLY(shownText() == QStringLiteral("Right eye saved"), 5000);
}

TEST_F(NavigatorTest, AClickOnAPageNoticeBesideItsActionDismissesIt) {
    int opened = 0;
    showPageNotice(home_, savedNotice(&opened));
    NoticeHost& notices = navigator_->notices();
    NoticeWidget* notice = restingPageNotice();
    ASSERT_NE(notice, nullptr);
    auto* action = notice->findChild<Button*>(QStringLiteral("noticeAction"));
    ASSERT_NE(action, nullptr);
    // "OPEN" reads in white on the notice's colour.
    EXPECT_EQ(action->buttonStyle().text.color, theme::white);
    EXPECT_EQ(action->buttonStyle().foreground, theme::white);
    const QPoint beside(notice->width() / 4, notice->height() / 2);
    ASSERT_FALSE(action->geometry().contains(beside));
    QTest::mouseClick(notice, Qt::LeftButton, Qt::NoModifier, beside);
    EXPECT_FALSE(notices.isPageNoticeShowing());
    EXPECT_EQ(opened, 0);
    ASSERT_EVENTUALLY(notices.pageNoticeWidget() == nullptr, 5000);

    // A click on the action runs it (and dismisses the notice as well).
    showPageNotice(home_, savedNotice(&opened));
    notice = restingPageNotice();
    ASSERT_NE(notice, nullptr);
    action = notice->findChild<Button*>(QStringLiteral("noticeAction"));
    QTest::mouseClick(action, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(notices.isPageNoticeShowing());
}

// A page whose last button sits at the very end of a scrolling column.
class ScrollingPage : public QWidget {
public:
    ScrollingPage() {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        area = new QScrollArea(this);
        area->setWidgetResizable(true);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        for (int i = 0; i < 12; ++i)
            column->addWidget(new QPushButton(QStringLiteral("Button %1").arg(i), content));
        last = new QPushButton(QStringLiteral("Exit"), content);
        column->addWidget(last);
        area->setWidget(content);
        layout->addWidget(area);
    }
    QScrollArea* area;
    QPushButton* last;
};

TEST_F(NavigatorTest, WhileAPageNoticeIsUpEveryControlCanBeScrolledClearOfIt) {
    auto* page = new ScrollingPage;
    navigator_->push(page);
    navigator_->finishTransition();
    NoticeHost& notices = navigator_->notices();
    const int bottomBefore = page->area->widget()->contentsMargins().bottom();
    showPageNotice(page, savedNotice());
    NoticeWidget* notice = restingPageNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_GE(notices.reservedBottomSpace(), notice->height());
    QApplication::processEvents();
    page->area->verticalScrollBar()->setValue(page->area->verticalScrollBar()->maximum());
    QApplication::processEvents();
    const int lastBottom = page->last->mapTo(navigator_, QPoint(0, page->last->height())).y();
    EXPECT_LE(lastBottom, notice->geometry().top());

    notice->dismiss();
    EXPECT_EQ(page->area->widget()->contentsMargins().bottom(), bottomBefore);
}

TEST_F(NavigatorTest, ANoticeWaitingForTheUserMakesWayForTheNextOne) {
    NoticeHost& notices = navigator_->notices();
    PageNotice saved;
    saved.text = QStringLiteral("PDF saved: /tmp/report.pdf");
    saved.durationMs = 0;
    saved.action = NoticeAction{QStringLiteral("OPEN"), [] {}};
    showPageNotice(home_, saved);
    PageNotice timed;
    timed.text = QStringLiteral("JSON saved: /tmp/report.json");
    showPageNotice(home_, timed);
    ASSERT_EVENTUALLY(notices.pageNoticeWidget() && notices.pageNoticeWidget()->messageText() == timed.text,
                      5000);

    // A timed notice is not cut short: the one after it waits until its time is up.
    PageNotice next;
    next.text = QStringLiteral("Scan deleted");
    showPageNotice(home_, next);
    restingPageNotice();
    clock_.advance(timed.durationMs - 1);
    EXPECT_TRUE(notices.isPageNoticeShowing());
    EXPECT_EQ(notices.pageNoticeWidget()->messageText(), timed.text);
    clock_.advance(1);
    ASSERT_EVENTUALLY(notices.pageNoticeWidget() && notices.pageNoticeWidget()->messageText() == next.text,
                      5000);

    ContextFreeNotice lasting{QStringLiteral("Saved"), QStringLiteral("until dismissed")};
    lasting.durationMs = 0;
    showContextFreeNotice(lasting);
    showContextFreeNotice(ContextFreeNotice{QStringLiteral("Settings"), QStringLiteral("Settings saved")});
    ASSERT_EVENTUALLY(notices.contextFreeNoticeWidget() && notices.contextFreeNoticeWidget()->messageText() ==
                                                               QStringLiteral("Settings saved"),
                      5000);
}

TEST(ExitApplicationTest, EndsTheProcessAtOnceWithCodeZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitApplication(), ::testing::ExitedWithCode(0), "");
}

} // namespace

namespace {

TEST(AppFontsTest, IconAndManropeFontsAreCompiledIn) {
    guiApplication();
    EXPECT_TRUE(loadApplicationFonts());
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf")));
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/fonts/manrope-bold.otf")));
    // Manrope is not installed on the machine: only the compiled-in copy provides it.
    EXPECT_EQ(QFontInfo(theme::manropeFont(14, theme::bold)).family(), QStringLiteral("Manrope"));
    EXPECT_EQ(QFontInfo(iconFont(16)).family(), QStringLiteral("Material Icons"));
}

// The picture of `text` in the interface font on black, trimmed to what was drawn.
QImage drawn(const QString& text) {
    QImage image(120, 60, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setFont(theme::font(32));
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    painter.end();
    return image;
}

TEST(AppFontsTest, TextsWithAnEmojiShowItsColourGlyph) {
    guiApplication();
    installEmojiFallback();
    ASSERT_TRUE(QFontDatabase::families().contains(emojiFontFamily()))
        << emojiFontFamily().toStdString() << " is not installed (scripts/setup installs it)";
    EXPECT_EQ(interfaceFontFamilies().constLast(), emojiFontFamily());
    // Drawn in white, the camera of "📷 Select RIGHT eye (OD) image first" still has colours of its
    // own; a missing glyph would be a white box.
    const QImage camera = drawn(QStringLiteral("📷"));
    int coloured = 0;
    for (int y = 0; y < camera.height(); ++y)
        for (int x = 0; x < camera.width(); ++x) {
            const QColor c = camera.pixelColor(x, y);
            if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 40)
                ++coloured;
        }
    EXPECT_GT(coloured, 20);
    // Letters and digits still come from the text font, not from the emoji font's own digits.
    EXPECT_NE(QFontInfo(theme::font(14)).family(), emojiFontFamily());
}

} // namespace
