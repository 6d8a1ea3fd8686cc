/*
 * Names the Material Icons code points that screens draw, as 16-bit constants, and turns one into
 * a one-character string to set as a label's text.
 */
#pragma once

#include <QString>

// Glyphs of the Material Icons font (ui/app_fonts.h), by their Material names. Add a glyph here
// before using it, so every screen draws from the same set.
namespace oravel::icons {

using Glyph = char16_t;

// Each constant is inline constexpr, so every translation unit shares one definition and can use
// it at compile time. Glyph is 16 bits and text() builds a single QChar, so only code points up to
// 0xFFFF fit here; a larger literal would be cut to 16 bits on conversion. The entries are kept in
// alphabetical order of name.
inline constexpr Glyph add = 0xe145;
inline constexpr Glyph adjust = 0xe39e;
inline constexpr Glyph arrowBack = 0xe5c4;
inline constexpr Glyph arrowDownward = 0xe5db;
inline constexpr Glyph arrowDropDown = 0xe5c5;
inline constexpr Glyph arrowForward = 0xe5c8;
inline constexpr Glyph arrowUpward = 0xe5d8;
inline constexpr Glyph aspectRatio = 0xe85b;
inline constexpr Glyph assessment = 0xe85c;
inline constexpr Glyph block = 0xe14b;
inline constexpr Glyph blurCircular = 0xe3a2;
inline constexpr Glyph blurOn = 0xe3a5;
inline constexpr Glyph brightnessLow = 0xe1ad;
inline constexpr Glyph brokenImage = 0xe3ad;
inline constexpr Glyph cake = 0xe7e9;
inline constexpr Glyph cameraAlt = 0xe3b0;
inline constexpr Glyph cameraFront = 0xe3b1;
inline constexpr Glyph cameraRear = 0xe3b2;
inline constexpr Glyph cancel = 0xe5c9;
inline constexpr Glyph centerFocusStrong = 0xe3b4;
inline constexpr Glyph check = 0xe5ca;
inline constexpr Glyph checkCircle = 0xe86c;
inline constexpr Glyph chevronRight = 0xe5cc;
inline constexpr Glyph clear = 0xe14c;
inline constexpr Glyph close = 0xe5cd;
inline constexpr Glyph compare = 0xe3b9;
inline constexpr Glyph compareArrows = 0xe915;
inline constexpr Glyph compress = 0xe94d;
inline constexpr Glyph contactSupport = 0xe94c;
inline constexpr Glyph crop = 0xe3be;
inline constexpr Glyph cropSquare = 0xe3c6;
inline constexpr Glyph dateRange = 0xe916;
inline constexpr Glyph deleteForever = 0xe872;
inline constexpr Glyph description = 0xe873;
inline constexpr Glyph donutLarge = 0xe917;
inline constexpr Glyph error = 0xe000;
inline constexpr Glyph exitToApp = 0xe879;
inline constexpr Glyph female = 0xe590;
inline constexpr Glyph flare = 0xe3e4;
inline constexpr Glyph folderOpen = 0xe2c8;
inline constexpr Glyph gridOn = 0xe3ec;
inline constexpr Glyph help = 0xe887;
inline constexpr Glyph helpOutline = 0xe8fd;
inline constexpr Glyph history = 0xe889;
inline constexpr Glyph hourglassEmpty = 0xe88b;
inline constexpr Glyph image = 0xe3f4;
inline constexpr Glyph info = 0xe88e;
inline constexpr Glyph infoOutline = 0xe88f;
inline constexpr Glyph language = 0xe894;
inline constexpr Glyph lens = 0xe3fa;
inline constexpr Glyph lightbulbOutline = 0xe90f;
inline constexpr Glyph listAlt = 0xe0ee;
inline constexpr Glyph localHospital = 0xe548;
inline constexpr Glyph male = 0xe58e;
inline constexpr Glyph medicalServices = 0xf109;
inline constexpr Glyph notes = 0xe26c;
inline constexpr Glyph openInNew = 0xe89e;
inline constexpr Glyph people = 0xe7fb;
inline constexpr Glyph person = 0xe7fd;
inline constexpr Glyph photoLibrary = 0xe413;
inline constexpr Glyph pictureAsPdf = 0xe415;
inline constexpr Glyph playArrow = 0xe037;
inline constexpr Glyph psychology = 0xea4a;
inline constexpr Glyph refresh = 0xe5d5;
inline constexpr Glyph remove = 0xe15b;
inline constexpr Glyph removeRedEye = 0xe417;
inline constexpr Glyph save = 0xe161;
inline constexpr Glyph science = 0xea4b;
inline constexpr Glyph search = 0xe8b6;
inline constexpr Glyph settings = 0xe8b8;
inline constexpr Glyph share = 0xe80d;
inline constexpr Glyph straighten = 0xe41c;
inline constexpr Glyph support = 0xef73;
inline constexpr Glyph supportAgent = 0xf0e2;
inline constexpr Glyph swapHoriz = 0xe8d4;
inline constexpr Glyph switchCamera = 0xe41e;
inline constexpr Glyph timer = 0xe425;
inline constexpr Glyph tonality = 0xe427;
inline constexpr Glyph trackChanges = 0xe8e1;
inline constexpr Glyph unfoldLess = 0xe5d6;
inline constexpr Glyph usb = 0xe1e0;
inline constexpr Glyph videocam = 0xe04b;
inline constexpr Glyph videocamOff = 0xe04c;
// Each state of a pair such as visibility and visibilityOff is a constant of its own, so showing
// the other state means drawing the other glyph.
inline constexpr Glyph visibility = 0xe8f4;
inline constexpr Glyph visibilityOff = 0xe8f5;
inline constexpr Glyph volumeOff = 0xe04f;
inline constexpr Glyph volumeUp = 0xe050;
// warning and warningAmber are separate code points. Like every glyph here, each is drawn in the
// colour of the text that holds it.
inline constexpr Glyph warning = 0xe002;
inline constexpr Glyph warningAmber = 0xf083;
inline constexpr Glyph wbIncandescent = 0xe42e;
inline constexpr Glyph wbSunny = 0xe430;

// The string shows the icon only when it is drawn in the Material Icons font; another font draws
// whatever it maps to that code point. A glyph of 0 gives a one-character string that holds a NUL,
// not an empty string.
inline QString text(Glyph glyph) {
    return QString(QChar(glyph));
}

} // namespace oravel::icons
