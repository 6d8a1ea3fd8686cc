#pragma once

#include <QByteArray>
#include <QStringList>

namespace oravel::pdf {

// The PDF writer names each embedded glyph, for copying and searching, by the lowest code point
// that the font maps to it. CJK fonts map many ideographs a second time from the radical blocks
// (自 also from KANGXI RADICAL SELF, U+2F83) and some punctuation from General Punctuation
// (・ also from U+2027), so Japanese and Korean text came out of the PDF as radicals. This rewrites
// those names, in the document's character maps, to the code point of the same glyph that running
// CJK text uses. The fonts are looked up among `families` by the names the PDF gives them; maps of
// fonts it cannot find are left as they are. Every change keeps the length of the document.
QByteArray repairGlyphNames(QByteArray pdf, const QStringList& families);

} // namespace oravel::pdf
