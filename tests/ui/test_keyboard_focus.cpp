// The keyboard on the kit alone: the focus kept inside dialogs and sheets, given to a route when it
// opens and back to its opener when it closes, Enter on buttons, and the keyboard's focus ring.

#include "tests/shell/gui_harness.h"

#include "ui/app_bar.h"
#include "ui/focus_ring.h"
#include "ui/hover.h"
#include "ui/navigation.h"
#include "ui/navigator.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <QAccessible>
#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace oravel;
using namespace oravel::testing;

namespace {

// A route with a column of buttons named as given; `top` puts an app bar above them.
class ButtonsRoute : public QWidget {
public:
    explicit ButtonsRoute(const QStringList& names, bool top = false) {
        setAutoFillBackground(true);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(24, 24, 24, 24);
        if (top) {
            bar = new AppBar(QStringLiteral("Page"), this);
            column->addWidget(bar);
        }
        for (const QString& name : names) {
            auto* button = new Button(name, filledButtonStyle(), this);
            button->setObjectName(name);
            column->addWidget(button);
            buttons.push_back(button);
        }
    }
    QSize sizeHint() const override { return {300, 80 + 60 * int(buttons.size())}; }

    Button* button(const QString& name) const { return findChild<Button*>(name); }

    AppBar* bar = nullptr;
    std::vector<Button*> buttons;
};

class KeyboardFocusTest : public ::testing::Test {
protected:
    void SetUp() override {
        guiApplication();
        theme::installAppTheme();
        window_ = std::make_unique<QWidget>();
        window_->resize(500, 650);
        auto* column = new QVBoxLayout(window_.get());
        column->setContentsMargins(0, 0, 0, 0);
        // Stands for the title bar: a control outside the navigator.
        titleButton_ = new Button(QStringLiteral("Title"), textButtonStyle(), window_.get());
        column->addWidget(titleButton_);
        navigator_ = new Navigator(window_.get());
        navigator_->setTransitionDurations(0, 0);
        column->addWidget(navigator_, 1);
        Navigator::setApplication(navigator_);
        home_ = new ButtonsRoute({QStringLiteral("Start"), QStringLiteral("History")});
        navigator_->push(home_);
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }
    void TearDown() override {
        Navigator::setApplication(nullptr);
        window_.reset();
    }

    QWidget* focused() const { return QApplication::focusWidget(); }
    void tab(bool forward = true) {
        QTest::keyClick(focused() ? focused() : window_.get(), forward ? Qt::Key_Tab : Qt::Key_Backtab);
        QApplication::processEvents();
    }

    std::unique_ptr<QWidget> window_;
    Button* titleButton_ = nullptr;
    Navigator* navigator_ = nullptr;
    QPointer<ButtonsRoute> home_;
};

// The part of the window a ring around `control` would take, with the control itself blanked out, so
// that only what is drawn around it counts (not its own hover or press look).
QImage ringBand(QWidget* window, QWidget* control) {
    const int extent = FocusRing::kWidth + FocusRing::kGap;
    const QRect inWindow(control->mapTo(window, QPoint(0, 0)), control->size());
    QImage band = window->grab(inWindow.adjusted(-extent, -extent, extent, extent)).toImage();
    QPainter painter(&band);
    painter.fillRect(QRect(QPoint(extent, extent) * band.devicePixelRatio(), control->size()), Qt::magenta);
    return band;
}

TEST_F(KeyboardFocusTest, TabAndShiftTabGoRoundTheTopModalRouteOnly) {
    struct Case {
        const char* name;
        std::function<void(Navigator*, QWidget*)> show;
    };
    const Case cases[] = {
        {"dialog", [](Navigator* n, QWidget* c) { n->showDialog(c); }},
        {"bottom sheet", [](Navigator* n, QWidget* c) { n->showBottomSheet(c); }},
        {"dialog a tap outside does not close",
         [](Navigator* n, QWidget* c) { n->showDialog(c, ModalOptions{.barrierDismissible = false}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* dialog =
            new ButtonsRoute({QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")});
        c.show(navigator_, dialog);
        QApplication::processEvents();
        // The first control has the focus at once.
        EXPECT_EQ(focused(), dialog->buttons[0]);

        QStringList order;
        for (int i = 0; i < 7; ++i) {
            tab();
            ASSERT_TRUE(focused());
            order << focused()->objectName();
            EXPECT_TRUE(dialog->isAncestorOf(focused()))
                << "Tab left the route for " << order.join(' ').toStdString();
        }
        EXPECT_EQ(order, (QStringList{"Second", "Third", "First", "Second", "Third", "First", "Second"}));
        order.clear();
        for (int i = 0; i < 4; ++i) {
            tab(false);
            order << focused()->objectName();
        }
        EXPECT_EQ(order, (QStringList{"First", "Third", "Second", "First"}));
        navigator_->pop();
        QApplication::processEvents();
    }
}

TEST_F(KeyboardFocusTest, FocusThatStraysBeneathAModalRouteComesBackIntoIt) {
    auto* dialog = new ButtonsRoute({QStringLiteral("Only")});
    navigator_->showDialog(dialog, ModalOptions{.barrierDismissible = false});
    QApplication::processEvents();
    home_->button(QStringLiteral("Start"))->setFocus(Qt::OtherFocusReason);
    // qWaitFor rather than QTRY: a failed QTRY check only returns, which gtest counts as a pass.
    EXPECT_TRUE(QTest::qWaitFor([&] { return focused() == dialog->buttons[0]; }, 5000));
    ASSERT_EQ(focused(), dialog->buttons[0]);
    // Space on the page's button beneath does nothing now.
    QSignalSpy started(home_->button(QStringLiteral("Start")), &QAbstractButton::clicked);
    QTest::keyClick(focused(), Qt::Key_Space);
    EXPECT_EQ(started.count(), 0);
}

TEST_F(KeyboardFocusTest, TheFocusGoesBackToTheControlThatOpenedARoute) {
    Button* history = home_->button(QStringLiteral("History"));
    QObject::connect(history, &QAbstractButton::clicked, navigator_,
                     [this] { navigator_->showDialog(new ButtonsRoute({QStringLiteral("Close")})); });
    history->setFocus(Qt::TabFocusReason);
    QTest::keyClick(history, Qt::Key_Return);
    ASSERT_EQ(navigator_->depth(), 2);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("Close"));
    navigator_->handleBack();
    QApplication::processEvents();
    EXPECT_EQ(focused(), history);

    // A page too, and a route put in place of the one it came from.
    navigator_->push(new ButtonsRoute({QStringLiteral("Next")}));
    navigator_->replace(new ButtonsRoute({QStringLiteral("Instead")}));
    EXPECT_EQ(focused()->objectName(), QStringLiteral("Instead"));
    navigator_->pop();
    QApplication::processEvents();
    EXPECT_EQ(focused(), history);

    // An opener that has gone: the route beneath starts again from its first control.
    auto* sheet = new ButtonsRoute({QStringLiteral("Open dialog")});
    navigator_->showBottomSheet(sheet);
    sheet->buttons[0]->setFocus();
    navigator_->showDialog(new ButtonsRoute({QStringLiteral("Dialog")}));
    navigator_->removeRouteOf(sheet);
    navigator_->pop();
    QApplication::processEvents();
    EXPECT_EQ(focused(), home_->button(QStringLiteral("Start")));
}

TEST_F(KeyboardFocusTest, APageOpensWithTheFocusOnItsChosenOrFirstControlNotOnItsBackArrow) {
    auto* page = new ButtonsRoute({QStringLiteral("Main"), QStringLiteral("Other")}, true);
    navigator_->push(page);
    EXPECT_EQ(focused(), page->button(QStringLiteral("Main")));

    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->addWidget(new AppBar(QStringLiteral("Form"), form));
    auto* name = new TextField(0, 1, form);
    column->addWidget(name);
    auto* submit = new Button(QStringLiteral("Submit"), filledButtonStyle(), form);
    column->addWidget(submit);
    Navigator::setInitialFocus(form, submit);
    navigator_->push(form);
    EXPECT_EQ(focused(), submit);
    navigator_->pop();
    // Without a choice: the field, the first control below the bar.
    auto* again = new QWidget;
    auto* againColumn = new QVBoxLayout(again);
    againColumn->addWidget(new AppBar(QStringLiteral("Form"), again));
    auto* field = new TextField(0, 1, again);
    againColumn->addWidget(field);
    navigator_->push(again);
    EXPECT_EQ(focused(), field->editor());
}

// A screen whose chosen control can be pressed only later (a camera that opens after its screen):
// the control that stood in for it hands the focus over then, unless the user has moved it.
TEST_F(KeyboardFocusTest, AChosenControlThatBecomesPressableTakesTheFocusLeftWhereItWasGiven) {
    for (const bool userMoved : {false, true}) {
        SCOPED_TRACE(userMoved ? "the user moved the focus" : "the focus stayed");
        auto* page = new ButtonsRoute(
            {QStringLiteral("Other eye"), QStringLiteral("Capture"), QStringLiteral("Cameras")});
        Button* capture = page->button(QStringLiteral("Capture"));
        capture->setEnabled(false);
        Navigator::setInitialFocus(page, capture);
        navigator_->push(page);
        ASSERT_EQ(focused(), page->button(QStringLiteral("Other eye")));
        if (userMoved)
            page->button(QStringLiteral("Cameras"))->setFocus(Qt::TabFocusReason);
        capture->setEnabled(true);
        Navigator::initialControlEnabled(page);
        EXPECT_EQ(focused(), userMoved ? page->button(QStringLiteral("Cameras")) : capture);
        // Only the first time: a shutter enabled again after a picture leaves the focus alone.
        page->button(QStringLiteral("Other eye"))->setFocus(Qt::TabFocusReason);
        Navigator::initialControlEnabled(page);
        EXPECT_EQ(focused(), page->button(QStringLiteral("Other eye")));
        navigator_->pop();
    }
}

TEST_F(KeyboardFocusTest, EnterAndSpacePressTheFocusedControl) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* button = new Button(QStringLiteral("Go"), filledButtonStyle(), page);
    auto* toggle = new ToggleSwitch(page);
    auto* tile = new TapArea(page);
    tile->setMinimumSize(100, 40);
    for (QWidget* w :
         {static_cast<QWidget*>(button), static_cast<QWidget*>(toggle), static_cast<QWidget*>(tile)})
        column->addWidget(w);
    navigator_->push(page);

    int pressed = 0;
    QObject::connect(button, &QAbstractButton::clicked, page, [&pressed] { ++pressed; });
    QObject::connect(tile, &TapArea::tapped, page, [&pressed] { ++pressed; });
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(key);
        pressed = 0;
        button->setFocus();
        QTest::keyClick(button, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(pressed, 1);
        tile->setFocus();
        QTest::keyClick(tile, key);
        EXPECT_EQ(pressed, 2);
        const bool before = toggle->isChecked();
        toggle->setFocus();
        QTest::keyClick(toggle, key);
        EXPECT_NE(toggle->isChecked(), before);
    }
    // Ctrl+Enter is somebody else's key.
    pressed = 0;
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(pressed, 0);
}

TEST_F(KeyboardFocusTest, TheFocusRingShowsAroundEachKindOfControlOnlyForTheKeyboard) {
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto* button = new Button(QStringLiteral("Filled"), filledButtonStyle(), page);
    auto* outlined = new Button(QStringLiteral("Outlined"), outlinedButtonStyle(), page);
    auto* toggle = new ToggleSwitch(page);
    auto* slider = new Slider(page);
    auto* combo = new ComboBox(page);
    combo->addItems({QStringLiteral("One"), QStringLiteral("Two")});
    auto* tile = new TapArea(page);
    tile->setMinimumSize(120, 40);
    const std::vector<std::pair<const char*, QWidget*>> controls = {
        {"filled button", button}, {"outlined button", outlined}, {"switch", toggle},
        {"slider", slider},        {"drop-down", combo},          {"tile", tile}};
    for (const auto& [name, control] : controls)
        column->addWidget(control, 0, Qt::AlignLeft);
    navigator_->push(page);
    QApplication::processEvents();

    for (const auto& [name, control] : controls) {
        SCOPED_TRACE(name);
        titleButton_->setFocus();
        QApplication::processEvents();
        const QImage unfocused = ringBand(window_.get(), control);

        // Reached by Tab from the control before it (the first from the title): the ring is drawn.
        QWidget* previous = titleButton_;
        for (const auto& [otherName, other] : controls) {
            if (other == control)
                break;
            previous = other;
        }
        previous->setFocus();
        QTest::keyClick(previous, Qt::Key_Tab);
        QApplication::processEvents();
        ASSERT_EQ(focused(), control);
        EXPECT_EQ(FocusRing::currentTarget(), control);
        // A picture only: screen readers follow the focus itself.
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(FocusRing::of(window_.get()))->state().invisible);
        const QImage byKeyboard = ringBand(window_.get(), control);
        EXPECT_NE(byKeyboard, unfocused);
        saveScreenshot(window_.get(),
                       QStringLiteral("focus_ring_") + QString::fromLatin1(name).replace(' ', '_'));

        // Pressed with the mouse: the focus stays or comes, the ring goes.
        QTest::mousePress(control, Qt::LeftButton, {}, QPoint(4, control->height() / 2));
        QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(4, control->height() / 2));
        combo->hidePopup();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        QApplication::processEvents();
        EXPECT_EQ(FocusRing::currentTarget(), nullptr);
        EXPECT_EQ(ringBand(window_.get(), control), unfocused);
        if (auto* toggled = qobject_cast<QAbstractButton*>(control); toggled && toggled->isCheckable())
            toggled->setChecked(false);
    }
}

} // namespace
