#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// The one dark theme of the program. Every colour, radius and text size a screen draws with comes
// from here, so a screen never spells a colour of its own.
namespace oravel::theme {

// Colours with a fixed meaning across the screens.
inline const QColor pageBackground{0x0A, 0x0E, 0x21};
inline const QColor accent{0x00, 0xD9, 0xFF};    // buttons, icons, highlights, borders
inline const QColor accentEnd{0x00, 0xFF, 0xCC}; // end of the title's cyan-to-green gradient
inline const QColor onAccent{0x00, 0x00, 0x00};  // text and icons on the accent
inline const QColor secondary{0x6C, 0x63, 0xFF};
inline const QColor surface{0x1D, 0x1E, 0x33}; // raised surfaces: cards, dialogs, fields
inline const QColor titleBarBottom{0x1A, 0x1F, 0x38};
inline const QColor hoverSurface{0x2A, 0x2F, 0x4A}; // hovered title-bar and window buttons
inline const QColor error{0xF4, 0x43, 0x36};        // errors, red notices, the close button's hover
inline const QColor success{0x4C, 0xAF, 0x50};      // success, green notices
inline const QColor amber{0xFF, 0xC1, 0x07};        // warnings, research notices
inline const QColor orange{0xFF, 0x98, 0x00};       // orange notices, things that did not happen
inline const QColor blue{0x21, 0x96, 0xF3};         // intermediate prompts; the male tile
inline const QColor purple{0x9C, 0x27, 0xB0};       // chips
inline const QColor pink{0xE9, 0x1E, 0x63};         // the female tile
inline const QColor yellow{0xFF, 0xEB, 0x3B};       // mild findings
inline const QColor cyan{0x00, 0xBC, 0xD4};         // the nerve wreath
inline const QColor deepOrange{0xFF, 0x57, 0x22};   // pupil forms other than a circle, shifts
inline const QColor captureTeal{0x24, 0x84, 0x79};  // titles and outlines of the capture screens
inline const QColor usbTeal{0x00, 0x96, 0x88};      // the USB camera's cards, chips and banners
inline const QColor lightGrey{0xE0, 0xE0, 0xE0};
inline const QColor darkAmber{0xFF, 0x8F, 0x00};
inline const QColor inactiveGrey{0x9E, 0x9E, 0x9E};
// Further status colours of the result cards.
inline const QColor lightGreen{0x8B, 0xC3, 0x4A}; // grade B
inline const QColor darkYellow{0xFB, 0xC0, 0x2D}; // a mild pupil-size difference
inline const QColor findingsSurface{0x21, 0x21, 0x21};
// The auto-capture screen's signal colours: frame issues, the pupil marker, failed checks.
inline const QColor hintRed{0xD3, 0x2F, 0x2F};
inline const QColor darkRed{0xB7, 0x1C, 0x1C};
inline const QColor lightRed{0xE5, 0x73, 0x73};
// Greys of the light boxes on the capture introduction.
inline const QColor lightGreyBox{0xF5, 0xF5, 0xF5};
inline const QColor greyText{0x75, 0x75, 0x75};
inline const QColor darkGreyText{0x42, 0x42, 0x42};
inline const QColor white{0xFF, 0xFF, 0xFF};
inline const QColor black{0x00, 0x00, 0x00};

// A colour at an opacity from 0 to 1; the alpha is the opacity times 255, rounded (0.7 gives 179).
QColor withOpacity(const QColor& color, double opacity);
inline QColor whiteAt(double opacity) {
    return withOpacity(white, opacity);
}

// What modal routes dim the page with.
inline const QColor barrier{0x00, 0x00, 0x00, 138};

// Notice colours chosen by their callers.
inline const QColor noticeError = error;     // 4 s
inline const QColor noticeSuccess = success; // 2 to 5 s
inline const QColor noticeNotDone = orange;  // 4 s
inline const QColor noticePrompt = blue;     // 2 s
inline const QColor noticeLanguage = accent; // 2 s

// Corner radii.
inline constexpr int cardRadius = 16;
inline constexpr int dialogRadius = 16;
inline constexpr int buttonRadius = 12;
inline constexpr int fieldRadius = 12;
inline constexpr int pageNoticeRadius = 8;
inline constexpr int bottomSheetRadius = 20;
inline constexpr int contextFreeNoticeRadius = 15;

// The gap every floating notice keeps to the bottom edge of its area.
inline constexpr int noticeBottomMargin = 12;

// Sizes shared by the frame of the window.
inline constexpr int titleBarHeight = 40;
inline constexpr int pageTransitionMs = 300;
inline constexpr int modalTransitionMs = 150;

// Inner spacing of the filled and outlined buttons.
inline constexpr int buttonPaddingX = 24;
inline constexpr int buttonPaddingY = 16;

// Font weights as the screens name them.
enum Weight : int {
    light = 300,
    regular = 400,
    medium = 500,
    semiBold = 600,
    bold = 700,
    extraBold = 800,
};

// One text look: size in logical pixels, weight, colour, letter spacing in pixels, italic. Line
// heights are the font's own (the interface font's natural spacing is already about 1.45 times
// its size, more than any line height the screens ask for).
struct TextStyle {
    int px = 14;
    int weight = regular;
    QColor color = white;
    double letterSpacing = 0.0;
    bool italic = false;
    bool manrope = false; // "Manrope" in front of the interface families
};

// The interface font at a size and weight; CJK texts fall back to Noto Sans CJK.
QFont font(int px, int weight = regular);
QFont font(const TextStyle& style);
// "Manrope", which some capture screens name for titles and buttons.
QFont manropeFont(int px, int weight = regular);
QFont monospaceFont(int px);

// Gives a label the style's font and colour.
void applyTextStyle(QLabel* label, const TextStyle& style);

// Named text styles of the theme.
inline TextStyle appBarTitle() {
    return {20, bold, white};
}

// Installs the theme on the application: palette, default font and the style sheet for the standard
// controls (fields, drop-downs, sliders, tabs, scroll bars).
void installAppTheme();

// The style sheet installAppTheme applies; exposed so that tests and tools can check it parses.
QString appStyleSheet();

} // namespace oravel::theme
