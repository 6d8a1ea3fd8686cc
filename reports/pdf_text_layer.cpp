#include "reports/pdf_text_layer.h"

#include <QFont>
#include <QHash>
#include <QRawFont>

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace oravel::pdf {

namespace {

// The blocks that Japanese and Korean running text draws from: CJK symbols and kana, Hangul
// compatibility letters, the unified ideographs (with extension A), Hangul syllables, full-width
// forms. A glyph that the font also maps from outside these blocks keeps the name it has here.
constexpr std::array<std::pair<char16_t, char16_t>, 6> kTextBlocks = {{
    {0x3000, 0x30FF},
    {0x3130, 0x318F},
    {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},
    {0xAC00, 0xD7A3},
    {0xFF00, 0xFFEF},
}};

bool inTextBlock(char16_t c) {
    for (const auto& [first, last] : kTextBlocks)
        if (c >= first && c <= last)
            return true;
    return false;
}

quint16 be16(const QByteArray& table, qsizetype at) {
    if (at < 0 || at + 2 > table.size())
        return 0;
    return static_cast<quint16>((static_cast<quint8>(table[at]) << 8) | static_cast<quint8>(table[at + 1]));
}

// The PostScript name (name ID 6) from the font's naming table, which is the name the PDF writer
// gives the embedded font.
QString postScriptName(const QRawFont& font) {
    const QByteArray table = font.fontTable("name");
    const int count = be16(table, 2);
    const int strings = be16(table, 4);
    for (int i = 0; i < count; ++i) {
        const qsizetype record = 6 + 12 * static_cast<qsizetype>(i);
        const quint16 platform = be16(table, record);
        const quint16 nameId = be16(table, record + 6);
        const quint16 length = be16(table, record + 8);
        const qsizetype at = strings + be16(table, record + 10);
        if (nameId != 6 || at + length > table.size())
            continue;
        const QByteArray bytes = table.mid(at, length);
        if (platform == 1)
            return QString::fromLatin1(bytes);
        if (platform == 0 || platform == 3) {
            QString name;
            for (qsizetype k = 0; k + 1 < bytes.size(); k += 2)
                name += QChar(be16(bytes, k));
            return name;
        }
    }
    return {};
}

// For one font: the text-block code point of every glyph that text-block characters map to.
class GlyphNames {
public:
    explicit GlyphNames(QRawFont font) : font_(std::move(font)) {
        QString all;
        for (const auto& [first, last] : kTextBlocks)
            for (char32_t c = first; c <= last; ++c)
                all += QChar(static_cast<char16_t>(c));
        const QList<quint32> glyphs = font_.glyphIndexesForString(all);
        for (qsizetype i = 0; i < glyphs.size() && i < all.size(); ++i)
            if (glyphs[i] != 0 && !textName_.contains(glyphs[i]))
                textName_.insert(glyphs[i], all[i].unicode());
    }

    // The name running text gives the glyph that `name` stands for, when that differs.
    std::optional<char16_t> textName(char16_t name) const {
        if (inTextBlock(name))
            return std::nullopt;
        const QList<quint32> glyph = font_.glyphIndexesForString(QString(QChar(name)));
        if (glyph.size() != 1 || glyph[0] == 0)
            return std::nullopt;
        const auto found = textName_.constFind(glyph[0]);
        if (found == textName_.constEnd())
            return std::nullopt;
        return *found;
    }

private:
    QRawFont font_;
    QHash<quint32, char16_t> textName_;
};

std::optional<int> hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return std::nullopt;
}

// Rewrites the four-digit destinations inside the [...] arrays of one ToUnicode map, in place.
void rewriteMap(char* begin, char* end, const GlyphNames& names) {
    bool inArray = false;
    for (char* p = begin; p < end; ++p) {
        if (*p == '[') {
            inArray = true;
        } else if (*p == ']') {
            inArray = false;
        } else if (inArray && *p == '<' && end - p >= 6 && p[5] == '>') {
            int code = 0;
            bool hex = true;
            for (int k = 1; k <= 4 && hex; ++k) {
                const auto digit = hexDigit(p[k]);
                hex = digit.has_value();
                code = code * 16 + digit.value_or(0);
            }
            if (!hex)
                continue;
            if (const auto better = names.textName(static_cast<char16_t>(code))) {
                static constexpr char kHex[] = "0123456789ABCDEF";
                unsigned digits = *better;
                for (int k = 4; k >= 1; --k, digits >>= 4)
                    p[k] = kHex[digits & 0xF];
            }
            p += 5;
        }
    }
}

qsizetype numberAt(const QByteArray& pdf, qsizetype at, qsizetype* value) {
    *value = 0;
    qsizetype p = at;
    while (p < pdf.size() && pdf[p] >= '0' && pdf[p] <= '9')
        *value = *value * 10 + (pdf[p++] - '0');
    return p - at;
}

} // namespace

QByteArray repairGlyphNames(QByteArray pdf, const QStringList& families) {
    QHash<QString, std::shared_ptr<const GlyphNames>> fonts; // by PostScript name, built on demand
    QHash<QString, QRawFont> candidates;
    for (const QString& family : families) {
        for (const QFont::Weight weight : {QFont::Normal, QFont::Bold}) {
            QFont query(family);
            query.setWeight(weight);
            // Only fonts that draw CJK text carry the second names from the radical blocks.
            const QRawFont raw = QRawFont::fromFont(query);
            if (raw.isValid() &&
                (raw.supportsCharacter(QChar(0x4E00)) || raw.supportsCharacter(QChar(0xAC00))))
                candidates.insert(postScriptName(raw), raw);
        }
    }

    static const QByteArray kToUnicode = "/ToUnicode ";
    static const QByteArray kBaseFont = "/BaseFont /";
    for (qsizetype at = pdf.indexOf(kToUnicode); at >= 0; at = pdf.indexOf(kToUnicode, at + 1)) {
        // The font dictionary that names this map: its /BaseFont comes before the /ToUnicode.
        const qsizetype dictionary = pdf.lastIndexOf("<<", at);
        const qsizetype base = pdf.lastIndexOf(kBaseFont, at);
        if (base < 0 || base < dictionary)
            continue;
        qsizetype nameEnd = base + kBaseFont.size();
        while (nameEnd < pdf.size() &&
               std::string_view(" \n\r/<>[]").find(pdf[nameEnd]) == std::string_view::npos)
            ++nameEnd;
        const QString name =
            QString::fromLatin1(pdf.mid(base + kBaseFont.size(), nameEnd - base - kBaseFont.size()));
        const auto candidate = candidates.constFind(name);
        if (candidate == candidates.constEnd())
            continue;
        qsizetype object = 0;
        if (numberAt(pdf, at + kToUnicode.size(), &object) == 0)
            continue;

        // The map's stream, written uncompressed by the writer; a compressed one is left alone.
        const QByteArray header = "\n" + QByteArray::number(object) + " 0 obj\n";
        const qsizetype start = pdf.indexOf(header);
        const qsizetype stream = start < 0 ? -1 : pdf.indexOf("stream\n", start);
        const qsizetype streamEnd = stream < 0 ? -1 : pdf.indexOf("endstream", stream);
        if (streamEnd < 0 || pdf.mid(start, stream - start).contains("/Filter"))
            continue;
        auto& names = fonts[name];
        if (!names)
            names = std::make_shared<const GlyphNames>(*candidate);
        rewriteMap(pdf.data() + stream, pdf.data() + streamEnd, *names);
    }
    return pdf;
}

} // namespace oravel::pdf
