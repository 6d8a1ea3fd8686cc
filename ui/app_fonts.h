#pragma once

#include <QFont>
#include <QStringList>

namespace oravel {

// Registers the icon font compiled into the program with the font database. Call after the
// application object exists; later calls do nothing. False when it could not be registered (the
// program still runs, with the system's fallbacks).
bool loadApplicationFonts();

// The same for Manrope, which only the capture screens use; theme::manropeFont loads it on first use
// so the start does not wait for it.
bool loadManropeFonts();

// The families of the interface text, in order of preference: the platform's interface font, then
// Noto Sans CJK for Japanese and Korean.
QStringList interfaceFontFamilies();

// The icon font at a size: an icon of n pixels is the glyph at a pixel size of n.
QFont iconFont(int px);

} // namespace oravel
