#pragma once

#include <QStringList>

namespace oravel {

// The font families the PDF report draws its text with, in order of preference: DejaVu Sans,
// compiled into the program in its regular, bold and oblique faces, which draws Latin, Greek and
// Cyrillic letters and most symbols on every machine (one without fonts, or whose font set-up finds
// none, too); then the Japanese and Korean families of the machine, for the texts in those
// languages. The window and the inspect command make their reports with the same list. The first
// call registers the compiled-in faces with the font database; any thread may call it once a
// QGuiApplication exists.
const QStringList& reportFontFamilies();

// Whether the compiled-in faces are registered: false only when the font database refused them (the
// report then draws with what the machine has, and says what it could not draw).
bool reportFontsLoaded();

} // namespace oravel
