// The shell in a window at its minimum size (400 x 500), where every pixel of width counts: the help
// dialog's tabs, the camera-settings controls inside a dialog that scrolls, the notices, the
// disclaimer's first frame, the person form and the title bar.

#include "tests/shell/gui_harness.h"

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
#include "shell/root_app.h"
#include "shell/title_bar.h"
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

namespace {

void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    QApplication::processEvents();
}

// A turn of the mouse wheel over `widget`, one notch away from the user (up).
[[maybe_unused]] void wheelOver(QWidget* widget, int notches) {
    const QPointF local = widget->rect().center();
    QWheelEvent wheel(local, widget->mapToGlobal(local), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
    QApplication::processEvents();
}

[[maybe_unused]] QScrollArea* scrollAreaAround(QWidget* widget) {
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

} // namespace
