// Every screen and dialog of the shell in each interface language, with the window at its minimum
// size: pictures for a translator's eye in build/screenshots/, and a check that no label or button
// text is cut off.

#include "tests/shell/gui_harness.h"

#include "capture/person_form_screen.h"
#include "shell/app_window.h"
#include "shell/disclaimer_dialog.h"
#include "shell/help_dialog.h"
#include "shell/home_screen.h"
#include "shell/language_controller.h"
#include "shell/root_app.h"
#include "shell/title_bar.h"
#include "ui/navigation.h"
#include "ui/tab_row.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <QTextDocument>
#include <cmath>

using namespace oravel;
using namespace oravel::testing;

namespace {

void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    QApplication::processEvents();
}

// Texts on `root` that do not fit the room their widget has: a one-line label, a button or an empty
// field narrower than its text or placeholder, a wrapping label shorter than its lines.
QStringList cutTexts(QWidget* root) {
    QStringList cut;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(root) || label->text().isEmpty() || label->width() <= 0)
            continue;
        const QString text = label->text();
        const bool rich = Qt::mightBeRichText(text);
        const int room =
            label->contentsRect().width() - 2 * label->margin() - 2 * std::max(label->indent(), 0);
        if (label->wordWrap()) {
            if (label->heightForWidth(label->width()) > label->height() + 1)
                cut << QStringLiteral("%1 (needs %2 px height, has %3)")
                           .arg(text)
                           .arg(label->heightForWidth(label->width()))
                           .arg(label->height());
        } else if (!rich) {
            int widest = 0;
            for (const QString& line : text.split(u'\n'))
                widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
            if (widest > room + 1)
                cut << QStringLiteral("%1 (needs %2 px, has %3)").arg(text).arg(widest).arg(room);
        }
    }
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(root) || button->text().isEmpty())
            continue;
        int needed = button->fontMetrics().horizontalAdvance(button->text());
        int room = button->width();
        // The theme's buttons paint their text in the style's font inside the padding and the glow,
        // and elide what does not fit.
        if (const auto* themed = qobject_cast<const Button*>(button)) {
            const ButtonStyle& style = themed->buttonStyle();
            const int glow = style.glow.isVisible() ? style.glow.extent() : 0;
            needed =
                int(std::ceil(QFontMetricsF(theme::font(style.text)).horizontalAdvance(button->text()))) + 1 +
                (themed->hasIcon() ? style.iconPx + 8 : 0);
            room = button->width() - 2 * glow - style.padding.left() - style.padding.right();
        }
        if (needed > room)
            cut << QStringLiteral("%1 (button needs %2 px, has %3)")
                       .arg(button->text())
                       .arg(needed)
                       .arg(room);
    }
    // An empty field shows its placeholder inside the editor's two-pixel side margins.
    for (QLineEdit* field : root->findChildren<QLineEdit*>()) {
        if (!field->isVisibleTo(root) || !field->text().isEmpty() || field->placeholderText().isEmpty())
            continue;
        const QMargins margins = field->textMargins();
        const int room = field->width() - 4 - margins.left() - margins.right();
        const int needed = field->fontMetrics().horizontalAdvance(field->placeholderText());
        if (needed > room)
            cut << QStringLiteral("%1 (placeholder needs %2 px, has %3)")
                       .arg(field->placeholderText())
                       .arg(needed)
                       .arg(room);
    }
    return cut;
}

class ScreensInEveryLanguage : public GuiTest, public ::testing::WithParamInterface<const char*> {
protected:
    Navigator& navigator() { return *app().root().navigator(); }
    TitleBar& titleBar() { return *app().root().titleBar(); }

    template <typename T> T* top() {
        settle();
        return navigator().topRouteAs<T>();
    }

    // Saves the window as <screen>_<language>_min and reports what is cut on it.
    void look(const QString& screen) {
        settle();
        saveScreenshot(&app().window(), QStringLiteral("%1_%2_min").arg(screen, GetParam()));
        const QStringList cut = cutTexts(&app().window());
        EXPECT_TRUE(cut.isEmpty()) << screen.toStdString() << " in " << GetParam() << ":\n  "
                                   << cut.join(QStringLiteral("\n  ")).toStdString();
    }
};

TEST_P(ScreensInEveryLanguage, NoTextIsCutAtTheWindowsMinimumSize) {
    preferences_->setBool(kDisclaimerShownKey, true);
    preferences_->setString(QStringLiteral("selected_language"), QString::fromLatin1(GetParam()));
    start();
    ASSERT_EQ(app().languageController().currentLocale(), l10n::Locale::parse(GetParam()));
    QWidget& window = app().window();
    window.resize(window.minimumSize());
    goHome();
    settle();
    ASSERT_EQ(window.size(), window.minimumSize());
    look(QStringLiteral("home"));

    top<HomeScreen>()->viewDisclaimer();
    look(QStringLiteral("disclaimer"));
    closeDialog();

    top<HomeScreen>()->beginNewScan();
    look(QStringLiteral("person_form"));
    click(top<PersonFormScreen>()->submitButton());
    look(QStringLiteral("person_form_errors"));
    popRoute(navigator().topRoute());

    click(titleBar().languageButton());
    look(QStringLiteral("language_dialog"));
    closeDialog();
    click(titleBar().cameraSettingsButton());
    look(QStringLiteral("camera_settings"));
    closeDialog();
    click(titleBar().aboutButton());
    look(QStringLiteral("about"));
    closeDialog();
    click(titleBar().helpButton());
    auto* help = top<HelpDialog>();
    ASSERT_NE(help, nullptr);
    for (int tab = 0; tab < help->tabs()->count(); ++tab) {
        help->tabs()->setCurrentIndex(tab);
        look(QStringLiteral("help_tab%1").arg(tab + 1));
    }
    closeDialog();
}

INSTANTIATE_TEST_SUITE_P(Languages, ScreensInEveryLanguage,
                         ::testing::Values("de", "en", "es", "fr", "it", "ja", "ko", "pt_BR"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
