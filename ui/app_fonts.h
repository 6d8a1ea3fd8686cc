#pragma once

#include <QFont>
#include <QStringList>

#include <optional>

namespace oravel {

// Registers the icon font compiled into the program with the font database. Call after the
// application object exists; later calls do nothing. False when it could not be registered (the
// program still runs, with the system's fallbacks).
bool loadApplicationFonts();

// The same for Manrope, which only the capture screens use; theme::manropeFont loads it on first use
// so the start does not wait for it.
bool loadManropeFonts();

// The families of the interface text, in order of preference: the platform's interface font, then
// Noto Sans CJK for Japanese and Korean, and last the colour emoji font for pictographs.
QStringList interfaceFontFamilies();

// Without any of the platform's text fonts (a machine with no fonts installed, or a font set-up that
// finds none), the toolkit falls back to whatever font it has, which is the icon font, and every
// text turns into pictograms. Then Manrope, compiled in, is loaded and stands in as the interface
// text font (it joins interfaceFontFamilies and replaces the platform's default families). Returns
// the line for the start-up log in that case, nothing when a text font is there. Call once the
// application object exists, before any text is drawn.
std::optional<QString> ensureTextFont();

// The platform's colour emoji font (Noto Color Emoji, Segoe UI Emoji on Windows).
QString emojiFontFamily();

// Makes the emoji font the substitute of each interface family, so a font set up without the
// family list still finds the pictographs. Call once the application object exists.
void installEmojiFallback();

// The icon font at a size: an icon of n pixels is the glyph at a pixel size of n.
QFont iconFont(int px);

} // namespace oravel
