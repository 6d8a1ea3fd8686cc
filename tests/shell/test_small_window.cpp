// The shell in a window at its minimum size (400 x 500), where every pixel of width counts: the help
// dialog's tabs, the camera-settings controls inside a dialog that scrolls, the notices, the
// disclaimer's first frame, the person form and the title bar.

#include "tests/shell/gui_harness.h"
#include "tests/support/wait_until.h"

#include "capture/person_form_screen.h"
#include "l10n/app_localizations.h"
#include "platform/console_log.h"
#include "platform/process_runner.h"
#include "reports/report_files.h"
#include "shell/app_window.h"
#include "shell/camera_settings_dialog.h"
#include "shell/disclaimer_dialog.h"
#include "shell/help_dialog.h"
#include "shell/home_screen.h"
#include "shell/language_controller.h"
#include "shell/language_dialog.h"
#include "shell/root_app.h"
#include "shell/title_bar.h"
#include "tests/support/recording_process_runner.h"
#include "ui/navigation.h"
#include "ui/navigator.h"
#include "ui/notices.h"
#include "ui/tab_row.h"
#include "ui/text_field.h"
#include "ui/widgets.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>

#include <gmock/gmock.h>

using namespace oravel;
using namespace oravel::testing;

void PrintTo(const QRect& rect, std::ostream* out) {
    *out << rect.x() << ',' << rect.y() << ' ' << rect.width() << 'x' << rect.height();
}

namespace {

void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    QApplication::processEvents();
}

// A turn of the mouse wheel over the middle of `widget`, by `notches` (positive: away from the user).
// Returns whether the widget took it; one it leaves goes on to its parents (the dialog's scroll
// area) when it comes from the window system.
bool wheelOver(QWidget* widget, int notches) {
    const QPointF local = widget->rect().center();
    QWheelEvent wheel(local, widget->mapToGlobal(local), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
    QApplication::processEvents();
    return wheel.isAccepted();
}

QScrollArea* scrollAreaAround(QWidget* widget) {
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w))
            return area;
    return nullptr;
}

class SmallWindowTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        preferences_->setBool(kDisclaimerShownKey, true);
    }

    // Started, on the home screen, the window at its minimum size.
    void startSmall() {
        start();
        goHome();
        app().window().resize(app().window().minimumSize());
        settle();
        ASSERT_EQ(app().window().size(), QSize(400, 500));
    }

    Navigator& navigator() { return *app().root().navigator(); }
    TitleBar& titleBar() { return *app().root().titleBar(); }

    template <typename T> T* top() {
        settle();
        return navigator().topRouteAs<T>();
    }

    void useLanguage(const l10n::Locale& locale) {
        app().languageController().changeLanguage(locale);
        settle();
    }
};

TEST_F(SmallWindowTest, HelpTabsAreReadableAtTheMinimumSizeInEveryLanguage) {
    startSmall();
    for (const LanguageOption& option : interfaceLanguages()) {
        const std::string code = option.locale.languageCode();
        useLanguage(option.locale);
        click(titleBar().helpButton());
        auto* help = top<HelpDialog>();
        ASSERT_NE(help, nullptr) << code;
        TabRow* tabs = help->tabs();
        ASSERT_EQ(tabs->count(), 4);
        const QFont font = tabs->labelFont();
        EXPECT_GE(font.pixelSize(), 10) << code;
        // The row lies within the dialog, and each tab holds its whole label: no word is cut or
        // runs out of its tab, and no tab runs into the next.
        const QRect dialogInner = help->rect().adjusted(24, 0, -24, 0);
        const QRect row(tabs->mapTo(help, QPoint(0, 0)), tabs->size());
        EXPECT_TRUE(dialogInner.contains(row)) << code;
        for (int i = 0; i < 4; ++i) {
            const QRect label = tabs->labelRect(i);
            const QRect needed =
                QFontMetrics(font).boundingRect(label, Qt::AlignCenter | Qt::TextWordWrap, tabs->tabText(i));
            EXPECT_LE(needed.width(), label.width()) << code << " tab " << i;
            EXPECT_LE(needed.height(), label.height()) << code << " tab " << i;
            EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(i))) << code << " tab " << i;
            if (i > 0) {
                EXPECT_GE(tabs->tabRect(i).left(), tabs->tabRect(i - 1).right() + 1) << code;
            }
        }
        // A tap on the last tab shows its page.
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(3).center());
        EXPECT_EQ(help->pages()->currentIndex(), 3) << code;
        tabs->setCurrentIndex(0);
        saveScreenshot(&app().window(), QStringLiteral("help_400x500_%1").arg(QString::fromStdString(code)));
        closeDialog();
        settle();
    }
}

TEST_F(SmallWindowTest, TheLanguageDialogOpensOnTheCurrentLanguageShownWholeInEveryLanguage) {
    startSmall();
    for (const LanguageOption& option : interfaceLanguages()) {
        const std::string code = option.locale.languageCode();
        useLanguage(option.locale);
        click(titleBar().languageButton());
        auto* dialog = top<LanguageDialog>();
        ASSERT_NE(dialog, nullptr) << code;
        LanguageListTile* current = nullptr;
        for (LanguageListTile* tile : dialog->tiles())
            if (tile->isSelected())
                current = tile;
        ASSERT_NE(current, nullptr) << code;
        EXPECT_EQ(QApplication::focusWidget(), current) << code;
        EXPECT_TRUE(isShownWhole(current)) << code;
        if (code == "ja")
            saveScreenshot(&app().window(), QStringLiteral("language_dialog_400x500_ja"));
        closeDialog();
        settle();
    }
}

TEST_F(SmallWindowTest, EscInAnOpenDropDownClosesOnlyTheListAndKeepsTheEdits) {
    startSmall();
    click(titleBar().cameraSettingsButton());
    auto* dialog = top<CameraSettingsDialog>();
    ASSERT_NE(dialog, nullptr);
    click(dialog->includeImagesSwitch());
    QComboBox* camera = dialog->cameraChoice();
    camera->setFocus();
    camera->showPopup();
    QAbstractItemView* list = camera->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    // The current entry and the one under the mouse stand out from the rest.
    const QRect usb = list->visualRect(list->model()->index(1, 0));
    // The pointer may still rest where an earlier test of the program left it, and a move to where
    // it is moves nothing: it comes from the next entry.
    QTest::mouseMove(list->viewport(), list->visualRect(list->model()->index(2, 0)).center());
    QTest::mouseMove(list->viewport(), usb.center());
    QApplication::processEvents();
    saveScreenshot(list->window(), QStringLiteral("camera_dropdown_open_en"));
    const QImage picture = list->viewport()->grab().toImage();
    auto backgroundOfRow = [&](int row) {
        return picture.pixelColor(list->visualRect(list->model()->index(row, 0)).topLeft() + QPoint(3, 3));
    };
    EXPECT_NE(backgroundOfRow(0), backgroundOfRow(2)) << "the current entry";
    EXPECT_NE(backgroundOfRow(1), backgroundOfRow(2)) << "the entry under the mouse";
    EXPECT_NE(backgroundOfRow(0), backgroundOfRow(1));

    QTest::keyClick(list, Qt::Key_Escape);
    ASSERT_EVENTUALLY(!list->window()->isVisible(), 5000);
    EXPECT_EQ(top<CameraSettingsDialog>(), dialog);
    EXPECT_FALSE(dialog->values().includeImages);
    // With the list closed, Esc goes back as everywhere else.
    QTest::keyClick(camera, Qt::Key_Escape);
    EXPECT_NE(top<HomeScreen>(), nullptr);
}

TEST_F(SmallWindowTest, TheWheelOverAnUnfocusedControlIsLeftToTheDialog) {
    startSmall();
    click(titleBar().cameraSettingsButton());
    auto* dialog = top<CameraSettingsDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_GT(scrollAreaAround(dialog->zoomSlider())->verticalScrollBar()->maximum(), 0)
        << "in a 500 px window the dialog scrolls";
    dialog->submitButton()->setFocus();

    for (QWidget* control : std::initializer_list<QWidget*>{dialog->zoomSlider(), dialog->cameraChoice()}) {
        EXPECT_FALSE(wheelOver(control, -1)) << control->objectName().toStdString();
        EXPECT_FALSE(wheelOver(control, 1)) << control->objectName().toStdString();
        EXPECT_FALSE(control->hasFocus());
    }
    EXPECT_EQ(dialog->values().magnification, 1.0);
    EXPECT_EQ(dialog->values().cameraType, PreferredCamera::dinoLite);

    // Once a control has the focus it takes the wheel.
    dialog->zoomSlider()->setFocus();
    EXPECT_TRUE(wheelOver(dialog->zoomSlider(), 1));
    EXPECT_EQ(dialog->values().magnification, 1.25);
    dialog->cameraChoice()->setFocus();
    EXPECT_TRUE(wheelOver(dialog->cameraChoice(), -1));
    EXPECT_EQ(dialog->values().cameraType, PreferredCamera::usbCamera);
}

TEST_F(SmallWindowTest, AClickOnTheZoomTrackGoesToTheClickedValue) {
    startSmall();
    click(titleBar().cameraSettingsButton());
    auto* dialog = top<CameraSettingsDialog>();
    ASSERT_NE(dialog, nullptr);
    auto* slider = static_cast<Slider*>(dialog->zoomSlider());
    scrollAreaAround(slider)->ensureWidgetVisible(slider);
    settle();
    // Near the right end, far from the handle at 1.0x.
    const int nearEnd = slider->width() - 6;
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(nearEnd, slider->height() / 2));
    EXPECT_EQ(slider->value(), slider->maximum());
    EXPECT_EQ(dialog->values().magnification, 3.0);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("zoomValue"))->text(), QStringLiteral("3.0x"));
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(5, slider->height() / 2));
    EXPECT_EQ(dialog->values().magnification, 0.5);
}

TEST_F(SmallWindowTest, TheDisclaimerIsLaidOutAtItsFinalSizeForItsFirstFrame) {
    for (const QSize size : {QSize(400, 500), QSize(500, 650)}) {
        startSmall();
        app().window().resize(size);
        settle();
        // What the dialog looks like as it starts to fade in, against how it settles.
        struct Picture {
            QRect dialog;
            QRect box;
            bool scrollBar = false;
        };
        auto picture = [](DisclaimerDialog* dialog) {
            auto* box = dialog->findChildren<QLabel*>().at(1)->parentWidget();
            return Picture{dialog->geometry(), QRect(box->mapTo(dialog, QPoint(0, 0)), box->size()),
                           dialog->findChild<QScrollArea*>()->verticalScrollBar()->isVisible()};
        };
        top<HomeScreen>()->viewDisclaimer();
        auto* dialog = navigator().topRouteAs<DisclaimerDialog>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(navigator().isTransitioning());
        const Picture first = picture(dialog);
        settle();
        const Picture settled = picture(dialog);
        EXPECT_EQ(first.dialog, settled.dialog) << size.width();
        EXPECT_EQ(first.box, settled.box) << size.width();
        EXPECT_EQ(first.scrollBar, settled.scrollBar) << size.width();
        EXPECT_TRUE(QRect(QPoint(0, 0), dialog->size()).contains(settled.box));
        stop();
    }
}

TEST_F(SmallWindowTest, PersonFormButtonSpansTheFormAndAFailedSubmitShowsTheFirstFieldInError) {
    startSmall();
    top<HomeScreen>()->beginNewScan();
    auto* form = top<PersonFormScreen>();
    ASSERT_NE(form, nullptr);
    // The button's shape spans the fields' width; its glow spills round it.
    const QRect field(form->nameField()->mapTo(form, QPoint(0, 0)), form->nameField()->size());
    const QRect button(form->submitButton()->mapTo(form, QPoint(0, 0)), form->submitButton()->size());
    EXPECT_EQ(button.left(), field.left());
    EXPECT_EQ(button.right(), field.right());
    QScrollBar* formScroll = scrollAreaAround(form->submitButton())->verticalScrollBar();
    formScroll->setValue(formScroll->maximum());
    saveScreenshot(&app().window(), QStringLiteral("person_form_button_400x500_en"));

    // Cases: which entries are made, which field is then shown and focused.
    struct Case {
        const char* name;
        const char* age;
        TextField* (PersonFormScreen::*expected)() const;
    };
    for (const Case& c :
         {Case{"", "", &PersonFormScreen::nameField}, Case{"Ada", "200", &PersonFormScreen::ageField},
          Case{"", "40", &PersonFormScreen::nameField}}) {
        form->nameField()->setText(QString::fromUtf8(c.name));
        form->ageField()->setText(QString::fromUtf8(c.age));
        QScrollArea* scroll = scrollAreaAround(form->nameField());
        // Pressed from the bottom of the form, where the button is.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        settle();
        click(form->submitButton());
        settle();
        TextField* expected = (form->*c.expected)();
        const QRect shown(expected->mapTo(scroll->viewport(), QPoint(0, 0)), expected->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << c.name << "/" << c.age;
        EXPECT_TRUE(expected->editor()->hasFocus()) << c.name << "/" << c.age;
    }
    saveScreenshot(&app().window(), QStringLiteral("person_form_error_scrolled_400x500_en"));
}

TEST_F(SmallWindowTest, TheTitleKeepsTheProductNameAtTheMinimumWidthInEveryLanguage) {
    startSmall();
    for (const LanguageOption& option : interfaceLanguages()) {
        useLanguage(option.locale);
        const QString shown = titleBar().shownTitle();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Oravel")))
            << option.locale.languageCode() << ": " << shown.toStdString();
        // The buttons keep their order and stay inside the bar, the close button at its end.
        EXPECT_EQ(titleBar().closeButton()->geometry().right(), titleBar().width() - 1);
        EXPECT_GE(titleBar().languageButton()->width(), 28);
    }
    saveScreenshot(&titleBar(), QStringLiteral("title_bar_400_it"));
    // With room to spare, the whole title and the full-size buttons.
    app().window().resize(600, 500);
    settle();
    EXPECT_EQ(titleBar().shownTitle(), titleBar().title());
    EXPECT_EQ(titleBar().languageButton()->width(), 36);
}

TEST_F(SmallWindowTest, AReportsFolderThatCannotBeShownSaysWhyOnTheConsole) {
    startSmall();
    RecordingProcessRunner noFileManager;
    noFileManager.error = QStringLiteral("execvp: No such file or directory");
    setProcessRunner(&noFileManager);
    ::testing::internal::CaptureStderr();
    click(titleBar().reportsFolderButton());
    const std::string console = ::testing::internal::GetCapturedStderr();
    setProcessRunner(nullptr);
    ASSERT_EQ(noFileManager.calls.size(), 1u);
    EXPECT_THAT(console, ::testing::StartsWith("Error opening reports folder: "));
    EXPECT_THAT(console, ::testing::HasSubstr("No such file or directory"));
    // Nothing shows on the screen.
    EXPECT_EQ(navigator().depth(), 1);
    EXPECT_EQ(navigator().notices().pageNoticeWidget(), nullptr);

    // A file manager that starts is left to itself: nothing on the console.
    RecordingProcessRunner started;
    setProcessRunner(&started);
    ::testing::internal::CaptureStderr();
    click(titleBar().reportsFolderButton());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    setProcessRunner(nullptr);
    EXPECT_EQ(started.calls.size(), 1u);
}

} // namespace
