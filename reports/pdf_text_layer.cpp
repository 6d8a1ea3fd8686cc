#include "reports/pdf_text_layer.h"

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QRegularExpression>

#include <algorithm>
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

// The stream of the character map that a "/ToUnicode N 0 R" at `at` names: the object's number and
// where its content begins and ends. Nothing when it cannot be found or is compressed (the writer
// leaves these maps uncompressed).
struct MapStream {
    qsizetype object;
    qsizetype begin;
    qsizetype end;
};
std::optional<MapStream> mapStreamAt(const QByteArray& pdf, qsizetype at) {
    qsizetype object = 0;
    if (numberAt(pdf, at + static_cast<qsizetype>(qstrlen("/ToUnicode ")), &object) == 0)
        return std::nullopt;
    const QByteArray header = "\n" + QByteArray::number(object) + " 0 obj\n";
    const qsizetype start = pdf.indexOf(header);
    const qsizetype stream = start < 0 ? -1 : pdf.indexOf("stream\n", start);
    const qsizetype streamEnd = stream < 0 ? -1 : pdf.indexOf("endstream", stream);
    if (streamEnd < 0 || pdf.mid(start, stream - start).contains("/Filter"))
        return std::nullopt;
    return MapStream{object, stream + 7, streamEnd};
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
        const auto stream = mapStreamAt(pdf, at);
        if (!stream)
            continue;
        auto& names = fonts[name];
        if (!names)
            names = std::make_shared<const GlyphNames>(*candidate);
        rewriteMap(pdf.data() + stream->begin, pdf.data() + stream->end, *names);
    }
    return pdf;
}

} // namespace oravel::pdf

namespace oravel::pdf {

namespace {

// The name the PDF writer gives a font: its PostScript name with blanks as underscores.
QString pdfFontName(const QRawFont& font) {
    return postScriptName(font).replace(u' ', u'_');
}

quint32 glyphOf(const QRawFont& font, char32_t c) {
    const QList<quint32> glyphs = font.glyphIndexesForString(QString::fromUcs4(&c, 1));
    return glyphs.size() == 1 ? glyphs[0] : 0;
}

QByteArray hex4(unsigned value) {
    return QByteArray::number(value, 16).toUpper().rightJustified(4, '0');
}

// The code of every glyph a character map (as the writer makes it) names, by the glyph's number;
// nothing when the map holds something this does not read.
std::optional<QHash<unsigned, unsigned>> readMap(const QByteArray& map) {
    QHash<unsigned, unsigned> codes;
    static const QRegularExpression range(QStringLiteral(
        "<([0-9A-Fa-f]{4})> <([0-9A-Fa-f]{4})> (?:<([0-9A-Fa-f]{4})>|\\[((?:<[0-9A-Fa-f]{4}> )*)\\])"));
    static const QRegularExpression code(QStringLiteral("<([0-9A-Fa-f]{4})>"));
    const QString text = QString::fromLatin1(map);
    qsizetype at = text.indexOf(QStringLiteral("beginbfrange"));
    while (at >= 0) {
        const qsizetype end = text.indexOf(QStringLiteral("endbfrange"), at);
        if (end < 0)
            return std::nullopt;
        for (auto m = range.globalMatch(QStringView(text).mid(at, end - at)); m.hasNext();) {
            const QRegularExpressionMatch match = m.next();
            const unsigned first = match.captured(1).toUInt(nullptr, 16);
            const unsigned last = match.captured(2).toUInt(nullptr, 16);
            if (last < first)
                return std::nullopt;
            if (match.hasCaptured(3) && !match.captured(3).isEmpty()) {
                const unsigned start = match.captured(3).toUInt(nullptr, 16);
                for (unsigned g = first; g <= last; ++g)
                    codes.insert(g, start + (g - first));
            } else {
                unsigned g = first;
                for (auto c = code.globalMatch(match.captured(4)); c.hasNext(); ++g)
                    codes.insert(g, c.next().captured(1).toUInt(nullptr, 16));
                if (g != last + 1)
                    return std::nullopt;
            }
        }
        at = text.indexOf(QStringLiteral("beginbfrange"), end);
    }
    return codes;
}

// The entries to add to one font's map: glyph number and its character beyond U+FFFF, for the
// glyphs the map leaves out. Nothing when the map names a glyph differently from the log.
std::vector<std::pair<unsigned, char32_t>> missingNames(const QByteArray& map, const GlyphLog::Font& font) {
    const auto codes = readMap(map);
    if (!codes)
        return {};
    for (auto it = codes->begin(); it != codes->end(); ++it) {
        if (it.key() == 0 || it.value() == 0)
            continue;
        if (it.key() >= font.glyphs.size() || glyphOf(font.raw, it.value()) != font.glyphs[it.key()])
            return {};
    }
    std::vector<std::pair<unsigned, char32_t>> missing;
    for (unsigned g = 1; g < font.glyphs.size(); ++g) {
        const auto wide = font.wide.constFind(font.glyphs[g]);
        if (!codes->contains(g) && wide != font.wide.constEnd())
            missing.emplace_back(g, *wide);
    }
    return missing;
}

// One map with `missing` added, in blocks of at most 100 as the format allows.
QByteArray withNames(const QByteArray& map, const std::vector<std::pair<unsigned, char32_t>>& missing) {
    QByteArray entries;
    for (std::size_t i = 0; i < missing.size(); i += 100) {
        const std::size_t n = std::min<std::size_t>(100, missing.size() - i);
        entries += QByteArray::number(static_cast<qulonglong>(n)) + " beginbfchar\n";
        for (std::size_t k = i; k < i + n; ++k) {
            const char32_t c = missing[k].second - 0x10000;
            entries += "<" + hex4(missing[k].first) + "> <" + hex4(0xD800 + (c >> 10)) +
                       hex4(0xDC00 + (c & 0x3FF)) + ">\n";
        }
        entries += "endbfchar\n";
    }
    QByteArray out = map;
    const qsizetype end = out.lastIndexOf("endcmap");
    out.insert(end < 0 ? out.size() : end, entries);
    return out;
}

QByteArray trailerValue(const QByteArray& trailer, const char* key) {
    static const QRegularExpression value(QStringLiteral("^\\s*(\\d+(?:\\s+\\d+\\s+R)?)"));
    const qsizetype at = trailer.indexOf(key);
    if (at < 0)
        return {};
    const QRegularExpressionMatch m =
        value.match(QString::fromLatin1(trailer.mid(at + static_cast<qsizetype>(qstrlen(key)))));
    return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}

} // namespace

void GlyphLog::note(const QGlyphRun& run, QStringView text) {
    const QRawFont raw = run.rawFont();
    auto named =
        std::find_if(names_.begin(), names_.end(), [&](const auto& entry) { return entry.first == raw; });
    if (named == names_.end())
        named = names_.insert(names_.end(), {raw, pdfFontName(raw)});
    Font& font = fonts_[named->second];
    if (!font.raw.isValid())
        font.raw = raw;
    const QList<quint32> glyphs = run.glyphIndexes();
    for (const quint32 glyph : glyphs) {
        if (!font.seen.contains(glyph) && glyph != 0) {
            font.seen.insert(glyph);
            font.glyphs.push_back(glyph);
        }
    }
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (!text[i].isHighSurrogate() || !text[i + 1].isLowSurrogate())
            continue;
        const char32_t c = QChar::surrogateToUcs4(text[i], text[i + 1]);
        const quint32 glyph = glyphOf(raw, c);
        if (glyph != 0 && glyphs.contains(glyph) && !font.wide.contains(glyph))
            font.wide.insert(glyph, c);
        ++i;
    }
}

QByteArray nameWideGlyphs(QByteArray pdf, const GlyphLog& log) {
    struct Change {
        QString font;
        qsizetype object;
        QByteArray map;
    };
    std::vector<Change> changes;
    static const QByteArray kBaseFont = "/BaseFont /";
    static const QByteArray kToUnicode = "/ToUnicode ";
    QHash<QString, int> uses; // fonts the document names twice are left alone
    for (qsizetype at = pdf.indexOf(kBaseFont); at >= 0; at = pdf.indexOf(kBaseFont, at + 1)) {
        qsizetype end = at + kBaseFont.size();
        while (end < pdf.size() && std::string_view(" \n\r/<>[]").find(pdf[end]) == std::string_view::npos)
            ++end;
        const QString name = QString::fromLatin1(pdf.mid(at + kBaseFont.size(), end - at - kBaseFont.size()));
        const qsizetype dictionaryEnd = pdf.indexOf(">>", end);
        const qsizetype map = pdf.indexOf(kToUnicode, end);
        if (map < 0 || dictionaryEnd < 0 || map > dictionaryEnd)
            continue; // the descendant font, without a map
        ++uses[name];
        const auto font = log.fonts().constFind(name);
        if (font == log.fonts().constEnd() || font->wide.isEmpty())
            continue;
        const auto stream = mapStreamAt(pdf, map);
        if (!stream)
            continue;
        const QByteArray content = pdf.mid(stream->begin, stream->end - stream->begin);
        const auto missing = missingNames(content, *font);
        if (!missing.empty())
            changes.push_back({name, stream->object, withNames(content, missing)});
    }
    std::erase_if(changes, [&](const Change& change) { return uses.value(change.font) != 1; });
    if (changes.empty())
        return pdf;

    // An update at the end: the new maps under their old numbers, and a cross-reference section
    // for them that points back to the writer's.
    const qsizetype lastTrailer = pdf.lastIndexOf("trailer");
    const qsizetype startXref = pdf.lastIndexOf("startxref");
    if (lastTrailer < 0 || startXref < lastTrailer)
        return pdf;
    const QByteArray trailer = pdf.mid(lastTrailer, startXref - lastTrailer);
    qsizetype previous = 0;
    qsizetype p = startXref + 9;
    while (p < pdf.size() && (pdf[p] == ' ' || pdf[p] == '\n' || pdf[p] == '\r'))
        ++p;
    const QByteArray size = trailerValue(trailer, "/Size");
    const QByteArray root = trailerValue(trailer, "/Root");
    if (numberAt(pdf, p, &previous) == 0 || size.isEmpty() || root.isEmpty())
        return pdf;
    const QByteArray info = trailerValue(trailer, "/Info");

    if (!pdf.endsWith('\n'))
        pdf += '\n';
    std::sort(changes.begin(), changes.end(),
              [](const Change& a, const Change& b) { return a.object < b.object; });
    std::vector<qsizetype> offsets;
    for (const Change& change : changes) {
        offsets.push_back(pdf.size());
        pdf += QByteArray::number(change.object) + " 0 obj\n<< /Length " +
               QByteArray::number(change.map.size()) + " >>\nstream\n" + change.map + "\nendstream\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n";
    for (std::size_t i = 0; i < changes.size(); ++i)
        pdf += QByteArray::number(changes[i].object) + " 1\n" +
               QByteArray::number(offsets[i]).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<<\n/Size " + size + "\n/Root " + root + "\n";
    if (!info.isEmpty())
        pdf += "/Info " + info + "\n";
    pdf += "/Prev " + QByteArray::number(previous) + "\n>>\nstartxref\n" + QByteArray::number(xref) +
           "\n%%EOF\n";
    return pdf;
}

} // namespace oravel::pdf
