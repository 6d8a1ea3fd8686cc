#pragma once

#include <QFont>
#include <QStringList>

namespace oravel {

// Registers the fonts compiled into the program (Material Icons, Manrope) with the font database.
// Call once after the application object exists; later calls do nothing. False when a font could not
// be registered (the program still runs, with the system's fallbacks).
bool loadApplicationFonts();

// The families of the interface text, in order of preference: the platform's interface font, then
// Noto Sans CJK for Japanese and Korean.
QStringList interfaceFontFamilies();

// The icon font at a size: an icon of n pixels is the glyph at a pixel size of n.
QFont iconFont(int px);

} // namespace oravel
