/*
 * Derives the app's look from the theme colours: fonts by pixel size over the interface families,
 * colours as rgba() strings for style sheets, one application style sheet for the stock widgets,
 * and the palette. installAppTheme applies the palette, a 14 px default font and that sheet to the
 * whole application, then installs the focus ring. Labels get their colour through their own
 * sheet, since the application's sheet would override a palette set later.
 */
#include "ui/theme.h"

#include "ui/app_fonts.h"
#include "ui/focus_ring.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace oravel::theme {

namespace {

// Alpha goes in as the 0–255 integer, the scale Qt style sheets read in rgba().
QString css(const QColor& color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

} // namespace

// Replaces the colour's alpha rather than scaling it, so an already translucent colour comes out
// at exactly `opacity`; values outside 0–1 are clamped first. For example, 0.25 gives 63.75, which
// rounds to 64.
QColor withOpacity(const QColor& color, double opacity) {
    QColor c = color;
    c.setAlpha(int(std::lround(std::clamp(opacity, 0.0, 1.0) * 255.0)));
    return c;
}

// Sized in pixels, not points, so the same number gives the same height as the style sheet's px
// values.
QFont font(int px, int weight) {
    QFont f;
    f.setFamilies(interfaceFontFamilies());
    f.setPixelSize(px);
    f.setWeight(QFont::Weight(weight));
    return f;
}

QFont font(const TextStyle& style) {
    QFont f = style.manrope ? manropeFont(style.px, style.weight) : font(style.px, style.weight);
    f.setItalic(style.italic);
    // A zero spacing leaves the font's own spacing untouched instead of setting it explicitly.
    if (style.letterSpacing != 0.0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    return f;
}

QFont manropeFont(int px, int weight) {
    loadManropeFonts();
    QFont f = font(px, weight);
    // Manrope goes first, with the interface families kept behind it as fallbacks for characters
    // it lacks.
    QStringList families = interfaceFontFamilies();
    families.prepend(QStringLiteral("Manrope"));
    f.setFamilies(families);
    return f;
}

QFont monospaceFont(int px) {
    QFont f(QStringLiteral("monospace"));
    f.setStyleHint(QFont::Monospace);
    // This list of families takes the place of the generic name given to the constructor; the
    // Monospace style hint still steers the fallback when none of them is installed.
    f.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Consolas"),
                   QStringLiteral("Noto Sans Mono CJK JP")});
    f.setPixelSize(px);
    return f;
}

void applyTextStyle(QLabel* label, const TextStyle& style) {
    label->setFont(font(style));
    // Through the label's own style sheet: with the application's style sheet in place a palette
    // set after the label was first shown would be ignored.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(css(style.color)));
}

QString appStyleSheet() {
    const QString accentCss = css(accent);
    const QString surfaceCss = css(surface);
    const QString faint = css(whiteAt(0.12));
    QString sheet;
    // Plain text fields (TextField draws its own box): filled with the surface colour, rounded, a
    // faint border at rest and the accent while focused.
    sheet +=
        QStringLiteral("QLineEdit, QPlainTextEdit, QTextEdit {"
                       " background: %1; color: white; border: 1px solid %2; border-radius: %3px;"
                       " padding: 12px 12px; selection-background-color: %4; selection-color: black; }"
                       "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border: 2px solid %4; }")
            .arg(surfaceCss, faint)
            .arg(fieldRadius)
            .arg(accentCss);
    // The drop-down's arrow is sized to nothing, so the box shows no arrow image; %4 is the accent
    // at 0.25 opacity, for the selected entry.
    sheet +=
        QStringLiteral("QComboBox { background: %1; color: white; border: 1px solid %2; border-radius: 8px;"
                       " padding: 8px 12px; }"
                       "QComboBox:focus { border: 1px solid %3; }"
                       "QComboBox::drop-down { border: none; width: 32px; }"
                       "QComboBox::down-arrow { image: none; width: 0; height: 0; }"
                       "QComboBox QAbstractItemView { background: %1; color: white; border: 1px solid %2;"
                       " selection-background-color: %4; selection-color: white; outline: none; }")
            .arg(css(pageBackground), faint, accentCss, css(withOpacity(accent, 0.25)));
    // The negative margin centres the 20 px handle on the 4 px groove: (20 − 4) / 2 = 8 px above
    // and below.
    sheet += QStringLiteral("QSlider::groove:horizontal { height: 4px; background: %1; border-radius: 2px; }"
                            "QSlider::sub-page:horizontal { background: %2; border-radius: 2px; }"
                            "QSlider::handle:horizontal { background: %2; width: 20px; height: 20px;"
                            " margin: -8px 0; border-radius: 10px; }")
                 .arg(css(withOpacity(accent, 0.24)), accentCss);
    sheet += QStringLiteral("QTabBar { qproperty-drawBase: 0; }"
                            "QTabBar::tab { background: transparent; color: %1; padding: 12px 14px;"
                            " border: none; border-bottom: 2px solid transparent; }"
                            "QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; }"
                            "QTabWidget::pane { border: none; border-top: 1px solid %3; }"
                            "QTabBar QToolButton { background: %4; border: none; width: 20px; }"
                            "QTabBar QToolButton:hover { background: %3; }")
                 .arg(css(whiteAt(0.54)), accentCss, faint, surfaceCss);
    // The second selector reaches the scroll area's content widget inside its viewport, so pages
    // show the window background. Zero-sized add-line and sub-line hide the scroll bars' arrow
    // buttons.
    sheet += QStringLiteral(
                 "QScrollArea { background: transparent; border: none; }"
                 "QScrollArea > QWidget > QWidget { background: transparent; }"
                 "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }"
                 "QScrollBar::handle:vertical { background: %1; border-radius: 2px; min-height: 24px; }"
                 "QScrollBar:horizontal { background: transparent; height: 8px; margin: 2px; }"
                 "QScrollBar::handle:horizontal { background: %1; border-radius: 2px; min-width: 24px; }"
                 "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
                 "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
                 .arg(css(whiteAt(0.24)));
    sheet += QStringLiteral("QToolTip { background: %1; color: white; border: 1px solid %2; }")
                 .arg(surfaceCss, faint);
    return sheet;
}

void installAppTheme() {
    QPalette palette;
    palette.setColor(QPalette::Window, pageBackground);
    palette.setColor(QPalette::Base, surface);
    palette.setColor(QPalette::AlternateBase, surface);
    palette.setColor(QPalette::Button, surface);
    palette.setColor(QPalette::WindowText, white);
    palette.setColor(QPalette::Text, white);
    palette.setColor(QPalette::ButtonText, white);
    palette.setColor(QPalette::BrightText, white);
    palette.setColor(QPalette::PlaceholderText, whiteAt(0.38));
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, onAccent);
    palette.setColor(QPalette::Link, accent);
    palette.setColor(QPalette::ToolTipBase, surface);
    palette.setColor(QPalette::ToolTipText, white);
    // The palette goes in before the style sheet; widgets and sheet rules that name no colour of
    // their own take it from here.
    QApplication::setPalette(palette);
    QApplication::setFont(font(14));
    qApp->setStyleSheet(appStyleSheet());
    FocusRing::install();
}

} // namespace oravel::theme
