#pragma once

#include <QByteArray>
#include <QHash>
#include <QRawFont>
#include <QSet>
#include <QStringList>
#include <QStringView>

#include <vector>

class QGlyphRun;

namespace oravel::pdf {

// The PDF writer names each embedded glyph, for copying and searching, by the lowest code point
// that the font maps to it. CJK fonts map many ideographs a second time from the radical blocks
// (自 also from KANGXI RADICAL SELF, U+2F83) and some punctuation from General Punctuation
// (・ also from U+2027), so Japanese and Korean text came out of the PDF as radicals. This rewrites
// those names, in the document's character maps, to the code point of the same glyph that running
// CJK text uses. The fonts are looked up among `families` by the names the PDF gives them; maps of
// fonts it cannot find are left as they are. Every change keeps the length of the document.
QByteArray repairGlyphNames(QByteArray pdf, const QStringList& families);

// The glyphs a document draws, font by font in the order the PDF writer first meets them, which is
// the order it numbers them in.
class GlyphLog {
public:
    // One run of glyphs as drawn, from a text that held `text`.
    void note(const QGlyphRun& run, QStringView text);

    struct Font {
        QRawFont raw;
        std::vector<quint32> glyphs{0}; // in the writer's numbering: the missing glyph first
        QSet<quint32> seen;
        QHash<quint32, char32_t> wide; // glyphs drawn for characters beyond U+FFFF
    };
    // By the PostScript name the PDF gives each font.
    const QHash<QString, Font>& fonts() const { return fonts_; }

private:
    QHash<QString, Font> fonts_;
    std::vector<std::pair<QRawFont, QString>> names_; // the fonts met so far and their names
};

// The writer's character maps name glyphs only by characters up to U+FFFF, so a glyph drawn for one
// beyond (𠮷, 𩸽, 𝔘) is lost to copying and searching. This adds those glyphs to the maps of the
// fonts `log` drew with, as an update appended to the document; a map that does not agree with the
// log is left as it is.
QByteArray nameWideGlyphs(QByteArray pdf, const GlyphLog& log);

} // namespace oravel::pdf
