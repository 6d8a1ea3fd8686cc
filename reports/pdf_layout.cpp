/*
 * Lays out report content as a tree of blocks that are measured at a width, painted with a
 * QPainter and cut across pages. Context gives the font for a TextStyle, checks which characters
 * some font can draw, and strips the rest from texts, noting what it left out in an UndrawnLog.
 * Each Block reports preferredWidth, height and paint for a width. Its split cuts it into a part
 * that fits the space left and a part for the next page, and paginate drives this from the top.
 * Texts lose emoji sequences before layout, and TidyText keeps blanks and punctuation readable
 * around whatever was removed.
 */
#include "reports/pdf_layout.h"

#include "platform/console_log.h"
#include "reports/pdf_text_layer.h"

#include <QGlyphRun>
#include <QPainterPath>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <array>
#include <numeric>
#include <span>
#include <string>
#include <string_view>

namespace oravel::pdf {

// Builds the font for a style from the context's families; canDraw and every text layout use it,
// so a character checked here is measured and painted with the same font.
QFont Context::font(const TextStyle& style) const {
    QFont font;
    font.setFamilies(families_);
    font.setPointSizeF(style.size);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    // Outlines measured without hinting, so what is laid out is what the PDF shows at any zoom.
    font.setHintingPreference(QFont::PreferNoHinting);
    // Latin text without shaping: no ligatures, so the PDF's text searches and copies as typed.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferNoShaping));
    return font;
}

namespace {

// Characters that draw no glyph of their own: blanks, line breaks, controls and format characters
// (zero-width space, joiners, selectors).
bool drawsNothing(char32_t c) {
    // Control characters below U+0020, DEL and every space count as drawn, so canDraw never
    // reports them as missing and TidyText never sees them left out.
    if (c < 0x20 || c == 0x7F || QChar::isSpace(c))
        return true;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
        return true;
    // Outside those categories, the variation selectors U+FE00 to U+FE0F also count as drawing
    // nothing.
    default:
        return c >= 0xFE00 && c <= 0xFE0F;
    }
}

// The code point at `i` of `text` and how many UTF-16 units it takes.
std::pair<char32_t, qsizetype> codePointAt(const QString& text, qsizetype i) {
    // A high surrogate followed by a low one gives the combined code point and length 2; a lone or
    // unpaired surrogate is returned as its own unit with length 1, so every loop using this
    // advances by at least one.
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return {QChar::surrogateToUcs4(c, text[i + 1]), 2};
    return {c.unicode(), 1};
}

// A line of a console message: at most `most` characters of `text`, on one line.
std::string excerpt(const QString& text, qsizetype most = 80) {
    // Line separators and line feeds become blanks and zero-width spaces go, so each message stays
    // on one console line. The ellipsis follows the first `most` UTF-16 units: with most 80, a
    // 100-unit text gives 80 units plus the ellipsis.
    QString line = text;
    line.replace(QChar::LineSeparator, u' ').replace(u'\n', u' ').remove(QChar(0x200B));
    if (line.size() > most)
        line = line.left(most) + QStringLiteral("…");
    return line.toStdString();
}

} // namespace

// Keeps only the first note for each distinct text, so a text laid out at several widths or
// painted on several pages is reported once; the search is linear over the entries.
void UndrawnLog::note(const QString& text, const QString& characters) {
    for (const Entry& entry : entries_)
        if (entry.text == text)
            return;
    entries_.push_back({text, characters});
}

// Names the characters of the first five texts one line each; any further texts get one summary
// line with their count and the characters of all texts. For example, 8 entries give 5 lines plus
// one that says 3 more texts.
void UndrawnLog::tellConsole() const {
    constexpr std::size_t kTextsNamed = 5;
    for (std::size_t i = 0; i < std::min(entries_.size(), kTextsNamed); ++i)
        consoleLog("⚠️ PDF: no font can draw " + entries_[i].characters.toStdString() +
                   ", left out of \"" + excerpt(entries_[i].text) + "\"");
    if (entries_.size() > kTextsNamed)
        consoleLog("⚠️ PDF: and out of " + std::to_string(entries_.size() - kTextsNamed) +
                   " more texts; every character left out: " + excerpt(characters(), 200));
}

// Collects each distinct code point of every entry in the order first seen, joined by blanks;
// surrogate pairs stay whole because codePointAt steps over both units.
QString UndrawnLog::characters() const {
    QStringList all;
    for (const Entry& entry : entries_)
        for (qsizetype i = 0; i < entry.characters.size();) {
            const auto [c, length] = codePointAt(entry.characters, i);
            const QString one = entry.characters.mid(i, length);
            if (!all.contains(one))
                all.push_back(one);
            i += length;
        }
    return all.join(u' ');
}

// Answers are kept per style: bold and italic give indexes 0 to 3, since a character that one face
// lacks may exist in another.
bool Context::canDraw(char32_t c, const TextStyle& style) const {
    if (drawsNothing(c))
        return true;
    const int styleIndex = (style.bold ? 2 : 0) + (style.italic ? 1 : 0);
    // ASCII answers live in a small table where 0 means not yet known, 1 drawn and -1 not drawn;
    // other code points go to a map.
    signed char* ascii = c < 128 ? &drawnAscii_[styleIndex][c] : nullptr;
    if (ascii && *ascii != 0)
        return *ascii > 0;
    std::map<char32_t, bool>& known = drawn_[styleIndex];
    // The map is consulted only for non-ASCII characters; an ASCII character whose table slot is
    // still 0 falls through to the layout test below.
    if (const auto found = known.find(c); !ascii && found != known.end())
        return found->second;
    // Laid out alone, as a text of its own: the glyph the font database gives it, its fallbacks
    // included, is the missing glyph (index 0) when no font has one.
    QTextLayout layout(QString::fromUcs4(&c, 1), font(style), device_);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    bool drawn = false;
    // Every glyph run must be non-empty and free of glyph index 0; one failing run makes the
    // answer false, and a layout with no runs at all also leaves it false.
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        drawn = !glyphs.isEmpty() && std::find(glyphs.begin(), glyphs.end(), 0u) == glyphs.end();
        if (!drawn)
            break;
    }
    // The answer is stored where it was looked up, so each character is laid out at most once per
    // style.
    if (ascii)
        *ascii = drawn ? 1 : -1;
    else
        known.emplace(c, drawn);
    return drawn;
}

// Scans first for the earliest character no font draws; when there is none, the text comes back
// unchanged without a copy. Otherwise everything before that position is kept without a second
// check. Each later character is checked, and the missing ones are left out through TidyText and
// collected once each for the log.
QString Context::drawable(const QString& text, const TextStyle& style) const {
    qsizetype first = 0;
    for (; first < text.size();) {
        const auto [c, length] = codePointAt(text, first);
        if (!canDraw(c, style))
            break;
        first += length;
    }
    if (first == text.size())
        return text;
    TidyText out(text.size());
    QString undrawn;
    for (qsizetype i = 0; i < text.size();) {
        const auto [c, length] = codePointAt(text, i);
        if (i < first || canDraw(c, style)) {
            out.keep(c);
        } else {
            out.leaveOut();
            const QString one = text.mid(i, length);
            if (!undrawn.contains(one))
                undrawn += one;
        }
        i += length;
    }
    // The log is optional: without one, characters are still left out, only not reported.
    if (undrawn_)
        undrawn_->note(text, undrawn);
    return out.finish();
}

// The base block cannot be cut; paginate then moves it to the next page, or gives it a page of its
// own when it would already start one.
std::optional<std::pair<BlockPtr, BlockPtr>> Block::split(const Context&, double, double, double) const {
    return std::nullopt;
}

namespace {

// ---------------------------------------------------------------------------------------------
// Qt's line breaker measures the rest of a word for every line it breaks out of it, so a word that
// fills many lines takes time growing with its square. Such a word gets a break opportunity (a
// zero-width space) every kChunk characters; ordinary words are left alone.
QString withBreaksInLongWords(QString text) {
    // For example, a run of 100 letters gets a zero-width space before its 65th, 81st and 97th
    // characters: these run counts exceed 64 and leave remainder 1 when divided by 16.
    constexpr int kLongWord = 64;
    constexpr int kChunk = 16;
    QString out;
    int run = 0;
    bool changed = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        run = (c.isSpace() || c == QChar::LineSeparator) ? 0 : run + 1;
        // No break goes before a low surrogate, so a surrogate pair is never split; that position
        // simply gets no break, and the next one comes 16 units later.
        if (run > kLongWord && run % kChunk == 1 && !c.isLowSurrogate()) {
            // The copy begins only at the first break, so a text with no long word is returned as
            // it came, without a new allocation.
            if (!changed) {
                out = text.left(i);
                out.reserve(text.size() + text.size() / kChunk);
                changed = true;
            }
            out += QChar(0x200B);
        }
        if (changed)
            out += c;
    }
    return changed ? out : text;
}

class TextBlock : public Block {
public:
    // Emoji are stripped first and the break opportunities are counted on what remains. Line feeds
    // become line separators, so QTextLayout breaks lines there within one paragraph.
    TextBlock(QString text, TextStyle style, Align align)
        : text_(withBreaksInLongWords(withoutPictographs(text).replace(u'\n', QChar::LineSeparator))),
          style_(std::move(style)), align_(align) {}

    // Lays the text out at maxWidth and takes the widest line; a text that wraps there reports at
    // most maxWidth.
    double preferredWidth(const Context& context, double maxWidth) const override {
        const View lines = view(context, maxWidth);
        double widest = 0;
        for (int i = lines.first; i < lines.last; ++i)
            widest = std::max(widest, lines.layout->lineAt(i).naturalTextWidth());
        return std::min(maxWidth, widest);
    }

    double height(const Context& context, double width) const override { return view(context, width).height; }

    void paint(const Context& context, QPainter& painter, QPointF origin, double width) const override {
        const View lines = view(context, width);
        painter.setPen(style_.color);
        for (int i = lines.first; i < lines.last; ++i) {
            const QTextLine line = lines.layout->lineAt(i);
            double dx = 0;
            // End and center alignment shift each line by the room it leaves; a line wider than
            // the box has negative room and starts at the left edge because of the max below.
            if (align_ == Align::end)
                dx = width - line.naturalTextWidth();
            else if (align_ == Align::center)
                dx = (width - line.naturalTextWidth()) / 2;
            // Glyph by glyph as laid out, so that the log holds exactly what the PDF writer is given.
            const QPointF at = origin + QPointF(std::max(0.0, dx), -lines.top);
            const QStringView shown =
                QStringView(lines.layout->text()).mid(line.textStart(), line.textLength());
            for (const QGlyphRun& run : line.glyphRuns()) {
                painter.drawGlyphRun(at, run);
                // The optional log receives each glyph run together with the text of its line.
                if (context.log())
                    context.log()->note(run, shown);
            }
        }
    }

    // Both parts keep the lines already laid out (a long text is laid out once, not once a page);
    // their own texts serve only if they are measured at another width.
    std::optional<std::pair<BlockPtr, BlockPtr>> split(const Context& context, double width, double available,
                                                       double) const override {
        // Counts how many lines fit in `available`, measured from the view's top.
        const View lines = view(context, width);
        int fitting = lines.first;
        for (int i = lines.first; i < lines.last; ++i) {
            const QTextLine line = lines.layout->lineAt(i);
            if (line.y() - lines.top + line.height() > available)
                break;
            fitting = i + 1;
        }
        // With no line fitting, or all of them, there is nothing to cut: the block either moves on
        // whole or stays whole.
        if (fitting == lines.first || fitting >= lines.last)
            return std::nullopt;
        const QString& all = lines.layout->text();
        const QTextLine first = lines.layout->lineAt(lines.first);
        const QTextLine lastHead = lines.layout->lineAt(fitting - 1);
        const QTextLine firstTail = lines.layout->lineAt(fitting);
        const QTextLine last = lines.layout->lineAt(lines.last - 1);
        const auto part = [&](const QTextLine& from, const QTextLine& to, int firstLine, int endLine) {
            // Each part's text runs from its first line's start to its last line's end, with
            // blanks and line separators trimmed at both ends. It is laid out only when the part
            // is asked for another width.
            QString text = all.mid(from.textStart(), to.textStart() + to.textLength() - from.textStart());
            while (!text.isEmpty() && (text.back().isSpace() || text.back() == QChar::LineSeparator))
                text.chop(1);
            while (!text.isEmpty() && (text.front().isSpace() || text.front() == QChar::LineSeparator))
                text.remove(0, 1);
            // The Raw constructor takes the text as it is, because this text has already been
            // stripped of emoji and given its break opportunities.
            auto block = std::make_shared<TextBlock>(Raw{}, std::move(text), style_, align_);
            // Both parts share the one layout object; each part shows its lines [firstLine,
            // endLine) whenever it is asked for the same width.
            block->slice_ = Slice{width, lines.shared, firstLine, endLine};
            return block;
        };
        return std::make_pair(part(first, lastHead, lines.first, fitting),
                              part(firstTail, last, fitting, lines.last));
    }

    // A tag that selects the constructor which leaves the text unprocessed; it is public so that
    // make_shared can reach it.
    struct Raw {};
    TextBlock(Raw, QString text, TextStyle style, Align align)
        : text_(std::move(text)), style_(std::move(style)), align_(align) {}

private:
    // One layout at one width, with the summed height of its lines.
    struct Lines {
        std::shared_ptr<QTextLayout> layout;
        double height = 0;
    };
    // Lines [first, last) of a layout at `width`, taken over from the block this one was split from.
    struct Slice {
        double width;
        std::shared_ptr<QTextLayout> layout;
        int first, last;
    };
    // `shared` keeps the layout alive while `layout` points into it; top and height describe lines
    // [first, last) only.
    struct View {
        std::shared_ptr<QTextLayout> shared;
        const QTextLayout* layout;
        int first, last;
        double top, height;
    };

    View view(const Context& context, double width) const {
        if (slice_ && slice_->width == width) {
            const QTextLayout* layout = slice_->layout.get();
            const double top = layout->lineAt(slice_->first).y();
            const QTextLine end = layout->lineAt(slice_->last - 1);
            return {slice_->layout, layout, slice_->first, slice_->last, top, end.y() + end.height() - top};
        }
        const Lines& lines = layout(context, width);
        return {lines.layout, lines.layout.get(), 0, lines.layout->lineCount(), 0, lines.height};
    }

    // Lays out once per width and keeps the result in cache_. The drawable text is computed on the
    // first layout only, so each block notes its left-out characters once.
    const Lines& layout(const Context& context, double width) const {
        const auto found = cache_.find(width);
        if (found != cache_.end())
            return found->second;
        if (!drawn_)
            drawn_ = context.drawable(text_, style_);
        Lines lines;
        lines.layout = std::make_shared<QTextLayout>(*drawn_, context.font(style_), context.device());
        QTextOption option;
        // A word too long for the line is broken anywhere, so no line is wider than `width`.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        lines.layout->setTextOption(option);
        lines.layout->beginLayout();
        double y = 0;
        // Lines are stacked with no extra spacing: each starts where the previous one ended, and
        // the running sum becomes the block's height.
        for (QTextLine line = lines.layout->createLine(); line.isValid(); line = lines.layout->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        lines.layout->endLayout();
        lines.height = y;
        // std::map keeps references to its values stable, so the returned reference stays valid as
        // other widths are added.
        return cache_.emplace(width, std::move(lines)).first->second;
    }

    QString text_;
    mutable std::optional<QString> drawn_; // text_ without what no font can draw, once it is known
    TextStyle style_;
    Align align_;
    std::optional<Slice> slice_;
    mutable std::map<double, Lines> cache_; // by width: a block is measured and painted at few widths
};

// ---------------------------------------------------------------------------------------------
class GapBlock : public Block {
public:
    // Blank space of a fixed height. Because isGap is true, paginate drops it at the top of a page
    // and column splits drop it at their cut edges.
    GapBlock(double height, double width) : height_(height), width_(width) {}

    // Width matters only to a container that asks for the preferred width; it never exceeds
    // maxWidth.
    double preferredWidth(const Context&, double maxWidth) const override {
        return std::min(width_, maxWidth);
    }
    double height(const Context&, double) const override { return height_; }
    void paint(const Context&, QPainter&, QPointF, double) const override {}
    bool isGap() const override { return true; }

private:
    double height_;
    double width_;
};

// ---------------------------------------------------------------------------------------------
// The parts left after page breaks share their parent's children and its measured heights, so a
// column of many children is measured once and each page costs what it holds, not what is left.
class ColumnBlock : public Block {
    struct Shared {
        std::vector<BlockPtr> children;
        // The first `heading` children are the heading that every part after a break begins with.
        std::size_t heading = 0;
        // By width: the top of each child from the first one's, and the total after the last.
        std::map<double, std::vector<double>> tops;
    };

public:
    // With isHeaded set, the heading is the first child plus any gaps directly after it; a column
    // of only that child and gaps has all of them as its heading.
    ColumnBlock(std::vector<BlockPtr> children, CrossAlign align, bool isHeaded = false)
        : shared_(std::make_shared<Shared>(Shared{std::move(children), 0, {}})), begin_(0),
          end_(shared_->children.size()), align_(align) {
        if (isHeaded && !shared_->children.empty()) {
            shared_->heading = 1;
            while (shared_->heading < end_ && shared_->children[shared_->heading]->isGap())
                ++shared_->heading;
        }
    }

    // The rest of a column after a page break: the heading again when the column has one, `lead`
    // (the part of a cut child that goes on, or none), then the shared children [begin, end).
    ColumnBlock(BlockPtr lead, std::shared_ptr<Shared> shared, std::size_t begin, std::size_t end,
                CrossAlign align)
        : lead_(std::move(lead)), shared_(std::move(shared)), begin_(begin), end_(end), align_(align),
          repeatsHeading_(shared_->heading > 0) {}

    // The widest of the lead, the repeated heading and the child range of this part; children of
    // other parts do not count.
    double preferredWidth(const Context& context, double maxWidth) const override {
        double widest = lead_ ? lead_->preferredWidth(context, maxWidth) : 0;
        for (const BlockPtr& child : heading())
            widest = std::max(widest, child->preferredWidth(context, maxWidth));
        for (std::size_t i = begin_; i < end_; ++i)
            widest = std::max(widest, shared_->children[i]->preferredWidth(context, maxWidth));
        return widest;
    }

    // Height comes from the shared prefix sums: the span of children [begin, end) plus any
    // repeated heading and the lead. For example, tops {0, 20, 50, 90} with begin 1 and end 3 give
    // 70 for the children.
    double height(const Context& context, double width) const override {
        const std::vector<double>& top = tops(context, width);
        return repeatedHeadingHeight(context, width) + leadHeight(context, width) + top[end_] - top[begin_];
    }

    void paint(const Context& context, QPainter& painter, QPointF origin, double width) const override {
        double y = 0;
        // Each child is painted at its own width, aligned across the column, and placed directly
        // under the previous one.
        const auto place = [&](const Block& child) {
            const double w = childWidth(context, child, width);
            double x = 0;
            if (align_ == CrossAlign::center)
                x = (width - w) / 2;
            else if (align_ == CrossAlign::end)
                x = width - w;
            child.paint(context, painter, origin + QPointF(x, y), w);
            y += child.height(context, w);
        };
        for (const BlockPtr& child : heading())
            place(*child);
        if (lead_)
            place(*lead_);
        for (std::size_t i = begin_; i < end_; ++i)
            place(*shared_->children[i]);
    }

    // Builds the head from the repeated heading, then the lead, then whole children, then possibly
    // one cut child. The tail starts with whatever was cut and goes on with the remaining shared
    // children.
    std::optional<std::pair<BlockPtr, BlockPtr>> split(const Context& context, double width, double available,
                                                       double fresh) const override {
        const std::vector<BlockPtr>& children = shared_->children;
        const std::size_t headingEnd = shared_->heading;
        std::vector<BlockPtr> head(heading().begin(), heading().end());
        // The room the repeated heading takes comes off the space first.
        double used = repeatedHeadingHeight(context, width);
        // A child cut here goes on below the heading on the next page.
        const double childFresh = fresh - headingHeight(context, width);
        BlockPtr tailLead;
        std::size_t next = begin_; // the first shared child of the tail
        bool cut = false;
        // A lead that fits joins the head. One that does not is cut, or moved whole to the tail,
        // and then no shared child goes in this part, which keeps the children in order.
        if (lead_) {
            const double w = childWidth(context, *lead_, width);
            const double h = lead_->height(context, w);
            if (used + h <= available) {
                head.push_back(lead_);
                used += h;
            } else {
                if (auto parts = lead_->split(context, w, available - used, childFresh)) {
                    head.push_back(parts->first);
                    tailLead = parts->second;
                } else {
                    tailLead = lead_;
                }
                cut = true;
            }
        }
        if (!cut) {
            // The children that fit whole, found among the measured tops.
            const std::vector<double>& top = tops(context, width);
            // limit is the last top that still fits, and the 1e-9 lets a child that ends exactly
            // at the limit count as fitting. For example, with tops {0, 20, 50, 90}, begin 0 and
            // 60 available, upper_bound finds 90 at index 3. next becomes 2, and children 0 and 1
            // go into the head.
            const double limit = top[begin_] + (available - used) + 1e-9;
            const auto past = std::upper_bound(top.begin() + static_cast<std::ptrdiff_t>(begin_),
                                               top.begin() + static_cast<std::ptrdiff_t>(end_) + 1, limit);
            next = static_cast<std::size_t>(past - top.begin()) - 1;
            used += top[next] - top[begin_];
            head.insert(head.end(), children.begin() + static_cast<std::ptrdiff_t>(begin_),
                        children.begin() + static_cast<std::ptrdiff_t>(next));
            if (next >= end_)
                return std::nullopt; // everything fits
            if (next < headingEnd)
                return std::nullopt; // the heading itself does not fit: the column goes on whole
            const BlockPtr& child = children[next];
            const double w = childWidth(context, *child, width);
            // The first child that does not fit whole may be cut; when it cannot be cut, it goes
            // to the tail entirely.
            if (auto parts = child->split(context, w, available - used, childFresh)) {
                head.push_back(parts->first);
                tailLead = parts->second;
                ++next;
            }
        }
        // Gaps at the foot of the head, and at the start of a tail that has no lead, are dropped,
        // because the page break already separates the parts.
        while (!head.empty() && head.back()->isGap())
            head.pop_back();
        if (!tailLead)
            while (next < end_ && children[next]->isGap())
                ++next;
        // An empty head, or a tail with nothing left in it, is no real cut.
        if (head.empty() || (!tailLead && next >= end_))
            return std::nullopt;
        if (headingEnd > 0) {
            // The part must hold more than the heading.
            const auto isHeading = [&](const BlockPtr& block) {
                // Compares pointers, so only the heading's own blocks count as heading, not parts
                // cut from them.
                return std::find(children.begin(), children.begin() + static_cast<std::ptrdiff_t>(headingEnd),
                                 block) != children.begin() + static_cast<std::ptrdiff_t>(headingEnd);
            };
            if (std::all_of(head.begin(), head.end(), isHeading))
                return std::nullopt;
        } else {
            // A heading alone at the foot of a page says nothing: the first child stays with the next.
            const BlockPtr& firstChild = lead_ ? lead_ : children[begin_];
            if (head.size() == 1 && head.front() == firstChild)
                return std::nullopt;
        }
        // The head becomes an ordinary column, with any repeated heading now among its own
        // children. The tail shares the children and their measured tops, and begins at `next`.
        return std::make_pair(
            std::make_shared<ColumnBlock>(std::move(head), align_),
            std::make_shared<ColumnBlock>(std::move(tailLead), shared_, next, end_, align_));
    }

private:
    // The heading this part begins with again (none in the first part, which holds it as children).
    std::span<const BlockPtr> heading() const {
        if (!repeatsHeading_)
            return {};
        return {shared_->children.data(), shared_->heading};
    }

    // The height of the full heading: the top of the first child after it.
    double headingHeight(const Context& context, double width) const {
        return tops(context, width)[shared_->heading];
    }

    double repeatedHeadingHeight(const Context& context, double width) const {
        return repeatsHeading_ ? headingHeight(context, width) : 0;
    }

    // Stretch gives every child the full width; other alignments use the child's preferred width,
    // which the shared tops are measured with as well.
    double childWidth(const Context& context, const Block& child, double width) const {
        return align_ == CrossAlign::stretch ? width : child.preferredWidth(context, width);
    }

    double leadHeight(const Context& context, double width) const {
        return lead_ ? lead_->height(context, childWidth(context, *lead_, width)) : 0;
    }

    // Prefix sums of child heights at one width, computed once and shared by all parts of the
    // column. top[i] is where child i starts and top[n] is the total; the map keeps each returned
    // vector in place as other widths are added.
    const std::vector<double>& tops(const Context& context, double width) const {
        auto found = shared_->tops.find(width);
        if (found != shared_->tops.end())
            return found->second;
        std::vector<double> top(shared_->children.size() + 1, 0);
        for (std::size_t i = 0; i < shared_->children.size(); ++i) {
            const Block& child = *shared_->children[i];
            top[i + 1] = top[i] + child.height(context, childWidth(context, child, width));
        }
        return shared_->tops.emplace(width, std::move(top)).first->second;
    }

    BlockPtr lead_;
    std::shared_ptr<Shared> shared_;
    std::size_t begin_;
    std::size_t end_;
    CrossAlign align_;
    bool repeatsHeading_ = false;
};

// ---------------------------------------------------------------------------------------------
// The parts of a row cut at a page break: each child (or its part, or nothing where a child ended
// before the break) keeps the place and width it had in the whole row, and the parts' children
// hang from their top.
class PlacedRowBlock : public Block {
public:
    // One child of a cut row, at the place and width it had in the whole row.
    struct Cell {
        BlockPtr block; // none: the child ended on an earlier page
        double x;
        double width;
    };

    PlacedRowBlock(std::vector<Cell> cells, double width) : cells_(std::move(cells)), width_(width) {}

    // Cuts children placed at `width` where `available` ends; nothing when no child needs cutting or
    // one that needs it cannot be cut.
    static std::optional<std::pair<BlockPtr, BlockPtr>> split(const Context& context,
                                                              const std::vector<Cell>& cells, double width,
                                                              double available, double fresh) {
        // Children that fit in `available` go to the head and leave an empty cell in the tail. A
        // taller child is cut, and any child that cannot be cut keeps the whole row together.
        std::vector<Cell> head;
        std::vector<Cell> tail;
        bool cut = false;
        for (const Cell& cell : cells) {
            if (!cell.block || cell.block->height(context, cell.width) <= available) {
                head.push_back(cell);
                tail.push_back({nullptr, cell.x, cell.width});
                continue;
            }
            auto parts = cell.block->split(context, cell.width, available, fresh);
            if (!parts)
                return std::nullopt;
            head.push_back({parts->first, cell.x, cell.width});
            tail.push_back({parts->second, cell.x, cell.width});
            cut = true;
        }
        // When every child fits, the row is not cut here.
        if (!cut)
            return std::nullopt;
        return std::make_pair(std::make_shared<PlacedRowBlock>(std::move(head), width),
                              std::make_shared<PlacedRowBlock>(std::move(tail), width));
    }

    // A placed row always takes the full width it is given, so its cells keep their places.
    double preferredWidth(const Context&, double maxWidth) const override { return maxWidth; }

    // The tallest cell; empty cells count for nothing.
    double height(const Context& context, double width) const override {
        double tallest = 0;
        for (const Cell& cell : scaled(width))
            if (cell.block)
                tallest = std::max(tallest, cell.block->height(context, cell.width));
        return tallest;
    }

    void paint(const Context& context, QPainter& painter, QPointF origin, double width) const override {
        for (const Cell& cell : scaled(width))
            if (cell.block)
                cell.block->paint(context, painter, origin + QPointF(cell.x, 0), cell.width);
    }

    std::optional<std::pair<BlockPtr, BlockPtr>> split(const Context& context, double width, double available,
                                                       double fresh) const override {
        return split(context, scaled(width), width, available, fresh);
    }

private:
    // The parts are laid out at the width of the row they came from; at another width (which the
    // report never asks for) the places keep their proportions.
    std::vector<Cell> scaled(double width) const {
        // For example, cells laid out at width 400 and asked for at 200 have every x and every
        // width halved.
        if (width == width_ || width_ <= 0)
            return cells_;
        std::vector<Cell> cells = cells_;
        const double f = width / width_;
        for (Cell& cell : cells) {
            cell.x *= f;
            cell.width *= f;
        }
        return cells;
    }

    std::vector<Cell> cells_;
    double width_;
};

// ---------------------------------------------------------------------------------------------
class RowBlock : public Block {
public:
    RowBlock(std::vector<RowChild> children, Spacing spacing, Align vertical)
        : children_(std::move(children)), spacing_(spacing), vertical_(vertical) {}

    // Flex children, or any spacing other than start, spread over the whole width; otherwise the
    // row is as wide as its children side by side, capped at maxWidth.
    double preferredWidth(const Context& context, double maxWidth) const override {
        for (const RowChild& child : children_)
            if (child.flex > 0 || spacing_ != Spacing::start)
                return maxWidth;
        double total = 0;
        for (const RowChild& child : children_)
            total += child.block->preferredWidth(context, maxWidth);
        return std::min(total, maxWidth);
    }

    // The tallest child, each measured at the width placement gives it.
    double height(const Context& context, double width) const override {
        const Placement placement = place(context, width);
        double tallest = 0;
        for (std::size_t i = 0; i < children_.size(); ++i)
            tallest = std::max(tallest, children_[i].block->height(context, placement.widths[i]));
        return tallest;
    }

    // Vertical alignment places each child within the row's height: center splits the spare height
    // equally, and end puts all of it above.
    void paint(const Context& context, QPainter& painter, QPointF origin, double width) const override {
        const Placement placement = place(context, width);
        const double rowHeight = height(context, width);
        for (std::size_t i = 0; i < children_.size(); ++i) {
            const double w = placement.widths[i];
            const double h = children_[i].block->height(context, w);
            double y = 0;
            if (vertical_ == Align::center)
                y = (rowHeight - h) / 2;
            else if (vertical_ == Align::end)
                y = rowHeight - h;
            children_[i].block->paint(context, painter, origin + QPointF(placement.xs[i], y), w);
        }
    }

    // The row is cut as placed cells, so each child's part keeps its horizontal place and width on
    // both pages.
    std::optional<std::pair<BlockPtr, BlockPtr>> split(const Context& context, double width, double available,
                                                       double fresh) const override {
        const Placement placement = place(context, width);
        std::vector<PlacedRowBlock::Cell> cells;
        for (std::size_t i = 0; i < children_.size(); ++i)
            cells.push_back({children_[i].block, placement.xs[i], placement.widths[i]});
        return PlacedRowBlock::split(context, cells, width, available, fresh);
    }

private:
    struct Placement {
        std::vector<double> widths;
        std::vector<double> xs;
    };

    // Fixed children take their preferred widths first. Flex children share what is left in
    // proportion to flex, and spacing spreads the remaining room only when no child flexes.
    Placement place(const Context& context, double width) const {
        const std::size_t n = children_.size();
        Placement placement{std::vector<double>(n, 0), std::vector<double>(n, 0)};
        double fixed = 0;
        double flexTotal = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (children_[i].flex > 0) {
                flexTotal += children_[i].flex;
                continue;
            }
            placement.widths[i] = children_[i].block->preferredWidth(context, width);
            fixed += placement.widths[i];
        }
        // For example, fixed widths 300 and 200 in a row of 400 are scaled by 0.8 to 240 and 160.
        if (fixed > width && fixed > 0) {
            // Too wide together: every fixed child gives up the same share, and its text wraps.
            for (std::size_t i = 0; i < n; ++i)
                if (children_[i].flex <= 0)
                    placement.widths[i] *= width / fixed;
            fixed = width;
        }
        const double left = std::max(0.0, width - fixed);
        double free = left;
        if (flexTotal > 0) {
            // For example, 100 left with flexes 1 and 3 gives widths of 25 and 75.
            for (std::size_t i = 0; i < n; ++i)
                if (children_[i].flex > 0)
                    placement.widths[i] = left * children_[i].flex / flexTotal;
            free = 0;
        }
        double x = 0;
        double between = 0;
        // For example, with 3 children and 60 free: between puts 30 between each pair, around puts
        // 20 between and 10 before the first, and evenly puts 15 before, between and after.
        switch (spacing_) {
        case Spacing::start:
            break;
        case Spacing::end:
            x = free;
            break;
        case Spacing::between:
            between = n > 1 ? free / static_cast<double>(n - 1) : 0;
            break;
        case Spacing::around:
            between = n > 0 ? free / static_cast<double>(n) : 0;
            x = between / 2;
            break;
        case Spacing::evenly:
            between = free / static_cast<double>(n + 1);
            x = between;
            break;
        }
        for (std::size_t i = 0; i < n; ++i) {
            placement.xs[i] = x;
            x += placement.widths[i] + between;
        }
        return placement;
    }

    std::vector<RowChild> children_;
    Spacing spacing_;
    Align vertical_;
};

// ---------------------------------------------------------------------------------------------
class BoxBlock : public Block {
public:
    BoxBlock(BlockPtr child, BoxStyle style) : child_(std::move(child)), style_(style) {}

    // A box that does not shrink fills the width; a shrinking one wraps its child's preferred
    // width plus the horizontal padding on both sides.
    double preferredWidth(const Context& context, double maxWidth) const override {
        if (!style_.shrink)
            return maxWidth;
        return std::min(maxWidth, child_->preferredWidth(context, maxWidth - 2 * hpad()) + 2 * hpad());
    }

    // Vertical padding is style_.padding at top and bottom; horizontal padding comes from hpad and
    // may differ.
    double height(const Context& context, double width) const override {
        return child_->height(context, innerWidth(context, width)) + 2 * style_.padding;
    }

    void paint(const Context& context, QPainter& painter, QPointF origin, double width) const override {
        const double h = height(context, width);
        // The frame is inset by half the border width, so the stroke, which is centred on the
        // path, stays inside the box's bounds.
        const double inset = style_.border ? style_.borderWidth / 2 : 0;
        const QRectF frame(origin.x() + inset, origin.y() + inset, width - 2 * inset, h - 2 * inset);
        QPainterPath path;
        path.addRoundedRect(frame, style_.radius, style_.radius);
        if (style_.fill)
            painter.fillPath(path, *style_.fill);
        if (style_.border) {
            QPen pen(*style_.border, style_.borderWidth);
            pen.setJoinStyle(Qt::MiterJoin);
            painter.strokePath(path, pen);
        }
        child_->paint(context, painter, origin + QPointF(hpad(), style_.padding), innerWidth(context, width));
    }

    std::optional<std::pair<BlockPtr, BlockPtr>> split(const Context& context, double width, double available,
                                                       double fresh) const override {
        // A box that the next page holds whole starts there rather than being cut.
        if (height(context, width) <= fresh)
            return std::nullopt;
        // The child is cut to the room left inside the padding; with no room, the box moves on
        // whole. The child's fresh-page height also loses the padding, since each part is a full
        // box.
        const double inner = available - 2 * style_.padding;
        if (inner <= 0)
            return std::nullopt;
        auto parts = child_->split(context, innerWidth(context, width), inner, fresh - 2 * style_.padding);
        if (!parts)
            return std::nullopt;
        return std::make_pair(std::make_shared<BoxBlock>(parts->first, style_),
                              std::make_shared<BoxBlock>(parts->second, style_));
    }

private:
    // A negative horizontalPadding means that the vertical padding is used on the sides too.
    double hpad() const { return style_.horizontalPadding < 0 ? style_.padding : style_.horizontalPadding; }
    double innerWidth(const Context&, double width) const { return std::max(0.0, width - 2 * hpad()); }

    BlockPtr child_;
    BoxStyle style_;
};

// ---------------------------------------------------------------------------------------------
class RuleBlock : public Block {
public:
    // A horizontal bar of `thickness` across the full width, with `space` above and below it.
    RuleBlock(double thickness, QColor color, double space)
        : thickness_(thickness), color_(color), space_(space) {}

    double preferredWidth(const Context&, double maxWidth) const override { return maxWidth; }
    double height(const Context&, double) const override { return thickness_ + 2 * space_; }
    void paint(const Context&, QPainter& painter, QPointF origin, double width) const override {
        painter.fillRect(QRectF(origin.x(), origin.y() + space_, width, thickness_), color_);
    }

private:
    double thickness_;
    QColor color_;
    double space_;
};

// ---------------------------------------------------------------------------------------------
class TableBlock : public Block {
    using Cells = std::vector<std::vector<BlockPtr>>;

public:
    // Each cell becomes a text block once, and all parts of the table share these cells. rows_
    // starts as every row index in order.
    TableBlock(std::vector<std::vector<TableCell>> rows, TableStyle style)
        : style_(std::move(style)),
          flexTotal_(std::accumulate(style_.columnFlex.begin(), style_.columnFlex.end(), 0.0)) {
        auto cells = std::make_shared<Cells>();
        for (auto& row : rows) {
            std::vector<BlockPtr> line;
            for (const TableCell& cell : row)
                line.push_back(text(cell.text, cell.style));
            cells->push_back(std::move(line));
            rows_.push_back(rows_.size());
        }
        cells_ = std::move(cells);
    }

    // A part of a table: its first row, then the rows `shown`.
    TableBlock(const TableBlock& whole, std::vector<std::size_t> shown)
        : style_(whole.style_), flexTotal_(whole.flexTotal_), cells_(whole.cells_), rows_(std::move(shown)) {}

    double preferredWidth(const Context&, double maxWidth) const override { return maxWidth; }

    double height(const Context& context, double width) const override {
        double total = 0;
        for (const std::size_t r : rows_)
            total += rowHeight(context, r, width);
        return total;
    }

    // Cells are painted inset by the padding. Then a line goes above every row and at the bottom,
    // with vertical lines at the left edge and after each column of columnFlex.
    void paint(const Context& context, QPainter& painter, QPointF origin, double width) const override {
        const double pad = style_.cellPadding;
        double y = origin.y();
        std::vector<double> rowTops;
        for (const std::size_t r : rows_) {
            const double h = rowHeight(context, r, width);
            // Only row 0, the header, gets the header fill, and the fill is painted before the
            // cells over it.
            if (r == 0 && style_.headerFill)
                painter.fillRect(QRectF(origin.x(), y, width, h), *style_.headerFill);
            double x = origin.x();
            for (std::size_t c = 0; c < (*cells_)[r].size(); ++c) {
                const double w = columnWidth(c, width);
                (*cells_)[r][c]->paint(context, painter, QPointF(x + pad, y + pad),
                                       std::max(0.0, w - 2 * pad));
                x += w;
            }
            rowTops.push_back(y);
            y += h;
        }
        rowTops.push_back(y);
        QPen pen(style_.lineColor, style_.lineWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        for (const double top : rowTops)
            painter.drawLine(QPointF(origin.x(), top), QPointF(origin.x() + width, top));
        double x = origin.x();
        painter.drawLine(QPointF(x, origin.y()), QPointF(x, y));
        // Vertical lines follow columnFlex, so a cell beyond its size gets width 0 and no line of
        // its own.
        for (std::size_t c = 0; c < style_.columnFlex.size(); ++c) {
            x += columnWidth(c, width);
            painter.drawLine(QPointF(x, origin.y()), QPointF(x, y));
        }
    }

    // Cut between rows, each part under the first row; a table that the next page holds goes there whole.
    std::optional<std::pair<BlockPtr, BlockPtr>> split(const Context& context, double width, double available,
                                                       double fresh) const override {
        // Only a part that begins with the header and has at least two rows after it can be cut.
        if (rows_.size() < 3 || rows_.front() != 0 || height(context, width) <= fresh)
            return std::nullopt;
        // The header always goes in the head, and rows are added while they fit. The head must
        // hold one row after the header and leave at least one row for the tail.
        double used = rowHeight(context, 0, width);
        std::size_t fitting = 1;
        while (fitting < rows_.size() && used + rowHeight(context, rows_[fitting], width) <= available)
            used += rowHeight(context, rows_[fitting++], width);
        if (fitting < 2 || fitting >= rows_.size())
            return std::nullopt;
        // The tail repeats row 0, the header, before the remaining rows.
        std::vector<std::size_t> rest{0};
        rest.insert(rest.end(), rows_.begin() + static_cast<std::ptrdiff_t>(fitting), rows_.end());
        return std::make_pair(
            std::make_shared<TableBlock>(
                *this, std::vector<std::size_t>(rows_.begin(),
                                                rows_.begin() + static_cast<std::ptrdiff_t>(fitting))),
            std::make_shared<TableBlock>(*this, std::move(rest)));
    }

private:
    // A column beyond columnFlex, or any column when all weights are zero, gets width 0.
    double columnWidth(std::size_t column, double width) const {
        return column < style_.columnFlex.size() && flexTotal_ > 0
                   ? width * style_.columnFlex[column] / flexTotal_
                   : 0;
    }

    // A row is as tall as its tallest cell, each laid out at its column width less padding, plus
    // the padding above and below.
    double rowHeight(const Context& context, std::size_t r, double width) const {
        const double pad = style_.cellPadding;
        double tallest = 0;
        for (std::size_t c = 0; c < (*cells_)[r].size(); ++c)
            tallest = std::max(
                tallest, (*cells_)[r][c]->height(context, std::max(0.0, columnWidth(c, width) - 2 * pad)));
        return tallest + 2 * pad;
    }

    TableStyle style_;
    double flexTotal_;
    std::shared_ptr<const Cells> cells_;
    std::vector<std::size_t> rows_; // the rows of this part, by index into cells_
};

// ---------------------------------------------------------------------------------------------
class CoverImageBlock : public Block {
public:
    // A square of side size_ holding the picture cropped to that square, with a border drawn
    // inside the edge.
    CoverImageBlock(QImage image, double size, QColor border, double borderWidth)
        : image_(std::move(image)), size_(size), border_(border), borderWidth_(borderWidth) {}

    double preferredWidth(const Context&, double maxWidth) const override {
        return std::min(size_, maxWidth);
    }
    double height(const Context&, double) const override { return size_; }

    void paint(const Context&, QPainter& painter, QPointF origin, double) const override {
        const QRectF frame(origin, QSizeF(size_, size_));
        const double w = image_.width();
        const double h = image_.height();
        // Cover: the largest centred square (the frame's shape) of the picture fills the frame.
        const double side = std::min(w, h);
        // For example, a 400 by 300 picture gives a 300-pixel square source starting at x 50 and y
        // 0.
        const QRectF source((w - side) / 2, (h - side) / 2, side, side);
        painter.drawImage(frame, image_, source);
        QPen pen(border_, borderWidth_);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The rectangle is inset by half the pen width, so the stroke stays inside the square.
        const double inset = borderWidth_ / 2;
        painter.drawRect(frame.adjusted(inset, inset, -inset, -inset));
    }

private:
    QImage image_;
    double size_;
    QColor border_;
    double borderWidth_;
};

} // namespace

namespace {

// Unicode's Extended_Pictographic characters of the Basic Multilingual Plane: the symbols that can
// be drawn as emoji (with U+FE0F, a skin tone or in a joined sequence) and are text otherwise.
constexpr std::array<std::pair<char16_t, char16_t>, 50> kPictographicSymbols = {{
    {0x00A9, 0x00A9}, {0x00AE, 0x00AE}, {0x203C, 0x203C}, {0x2049, 0x2049}, {0x2122, 0x2122},
    {0x2139, 0x2139}, {0x2194, 0x2199}, {0x21A9, 0x21AA}, {0x231A, 0x231B}, {0x2328, 0x2328},
    {0x2388, 0x2388}, {0x23CF, 0x23CF}, {0x23E9, 0x23F3}, {0x23F8, 0x23FA}, {0x24C2, 0x24C2},
    {0x25AA, 0x25AB}, {0x25B6, 0x25B6}, {0x25C0, 0x25C0}, {0x25FB, 0x25FE}, {0x2600, 0x2605},
    {0x2607, 0x2612}, {0x2614, 0x2685}, {0x2690, 0x2705}, {0x2708, 0x2712}, {0x2714, 0x2714},
    {0x2716, 0x2716}, {0x271D, 0x271D}, {0x2721, 0x2721}, {0x2728, 0x2728}, {0x2733, 0x2734},
    {0x2744, 0x2744}, {0x2747, 0x2747}, {0x274C, 0x274C}, {0x274E, 0x274E}, {0x2753, 0x2755},
    {0x2757, 0x2757}, {0x2763, 0x2767}, {0x2795, 0x2797}, {0x27A1, 0x27A1}, {0x27B0, 0x27B0},
    {0x27BF, 0x27BF}, {0x2934, 0x2935}, {0x2B05, 0x2B07}, {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50},
    {0x2B55, 0x2B55}, {0x3030, 0x3030}, {0x303D, 0x303D}, {0x3297, 0x3297}, {0x3299, 0x3299},
}};

// Pictographs beyond the Basic Multilingual Plane: emoji only, which no text font of the report draws.
bool isEmojiPictograph(char32_t c) {
    // Supplementary pictographs count as emoji on their own, without any selector.
    return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x1FC00 && c <= 0x1FFFD);
}

// A linear search over the ranges of the table.
bool isPictographicSymbol(char32_t c) {
    return std::any_of(kPictographicSymbols.begin(), kPictographicSymbols.end(),
                       [c](const auto& range) { return c >= range.first && c <= range.second; });
}

bool isSkinTone(char32_t c) {
    return c >= 0x1F3FB && c <= 0x1F3FF;
}
bool isRegionalIndicator(char32_t c) {
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}
bool isTag(char32_t c) {
    return c >= 0xE0020 && c <= 0xE007F;
}
// Digits, # and * start an element only when U+20E3 follows, with an optional presentation
// selector between; on their own they stay text.
bool isKeycapBase(char32_t c) {
    return (c >= u'0' && c <= u'9') || c == u'#' || c == u'*';
}

constexpr char32_t kJoiner = 0x200D;
constexpr char32_t kEmojiPresentation = 0xFE0F;
constexpr char32_t kTextPresentation = 0xFE0E;
constexpr char32_t kKeycap = 0x20E3;

// One element of an emoji sequence starting at `i`: its length in code points (0 when none starts
// there) and whether it is drawn as emoji rather than as a text symbol.
struct Element {
    std::size_t length = 0;
    bool emoji = false;
};

// Past the end, at() gives 0, which matches none of the tests below and ends the scan, so the
// lookahead never reads beyond the list.
Element elementAt(const QList<uint>& points, std::size_t i) {
    const auto at = [&](std::size_t k) -> char32_t {
        return k < static_cast<std::size_t>(points.size()) ? points[static_cast<qsizetype>(k)] : 0;
    };
    const char32_t c = at(i);
    // Two regional indicators form one flag; a single one is still removed as emoji.
    if (isRegionalIndicator(c))
        return {isRegionalIndicator(at(i + 1)) ? 2u : 1u, true}; // a flag, or half of one
    if (isKeycapBase(c)) {
        std::size_t j = i + 1;
        if (at(j) == kEmojiPresentation)
            ++j;
        // For example, a digit, U+FE0F and U+20E3 give length 3; the digit alone gives length 0
        // and stays in the text.
        return at(j) == kKeycap ? Element{j + 1 - i, true} : Element{};
    }
    if (!isEmojiPictograph(c) && !isPictographicSymbol(c))
        return {};
    // A Basic Multilingual Plane symbol starts as text and becomes emoji only when a modifier
    // follows; a supplementary pictograph is emoji from the start.
    Element element{1, isEmojiPictograph(c)};
    // Skin tones, presentation selectors, tags and keycap frames join the element and mark it
    // emoji. A text presentation selector joins without changing that, and anything else ends the
    // element.
    for (char32_t d = at(i + 1); d != 0; d = at(i + element.length)) {
        if (isSkinTone(d) || d == kEmojiPresentation || isTag(d) || d == kKeycap)
            element.emoji = true;
        else if (d != kTextPresentation)
            break;
        ++element.length;
    }
    return element;
}

// The length of the emoji sequence starting at `i`: elements joined by ZERO WIDTH JOINER, drawn
// as emoji; 0 when none starts there.
std::size_t emojiSequenceAt(const QList<uint>& points, std::size_t i) {
    // For example, a person pictograph, a joiner and a laptop pictograph give length 3. A text
    // symbol with no joiner or modifier gives 0 and stays in the text.
    const Element first = elementAt(points, i);
    if (first.length == 0)
        return 0;
    std::size_t length = first.length;
    bool emoji = first.emoji;
    // A joiner is followed only when a code point comes after it. Any joined element makes the
    // sequence emoji, so two text symbols joined by U+200D are removed together.
    while (i + length + 1 < static_cast<std::size_t>(points.size()) && points[i + length] == kJoiner) {
        const Element next = elementAt(points, i + length + 1);
        if (next.length == 0)
            break;
        length += 1 + next.length;
        emoji = true;
    }
    return emoji ? length : 0;
}

} // namespace

namespace {

// The marks that end a phrase or a sentence.
constexpr std::u32string_view kPhraseEnds = U",.;:!?…、。，．：；！？";

// A mark that closes what comes before it: after a character left out, the blank before such a
// mark goes too ("fatigue 🤕, vision" reads "fatigue, vision").
bool closesWhatIsBefore(char32_t c) {
    // Closing brackets and final quotes count as closing marks too.
    if (kPhraseEnds.find(c) != std::u32string_view::npos)
        return true;
    const QChar::Category category = QChar::category(c);
    return category == QChar::Punctuation_Close || category == QChar::Punctuation_FinalQuote;
}

// Only the last UTF-16 unit is checked, which suffices because every mark in kPhraseEnds is a
// single unit.
bool endsPhrase(const QString& text) {
    return !text.isEmpty() && kPhraseEnds.find(text.back().unicode()) != std::u32string_view::npos;
}

} // namespace

// Marks that the next kept character follows something left out; several removals in a row act as
// one.
void TidyText::leaveOut() {
    afterLeftOut_ = true;
}

void TidyText::keep(char32_t c) {
    // Only the first character after a removal is handled here; the characters after it are
    // appended as they come.
    if (afterLeftOut_) {
        afterLeftOut_ = false;
        // "Anna 📷 Berg" reads "Anna Berg", not with two blanks, and a text does not begin with one.
        if (c == u' ' && (text_.isEmpty() || text_.back() == u' ')) {
            // At the start, what follows is still right after what was left out.
            afterLeftOut_ = text_.isEmpty();
            return;
        }
        if (closesWhatIsBefore(c)) {
            if (!text_.isEmpty() && text_.back() == u' ')
                text_.chop(1);
            // "ä, 🤕, müde" reads "ä, müde": no mark doubled, and none starts the text.
            if (text_.isEmpty() || endsPhrase(text_)) {
                // A closing mark that would double a phrase end, or open the text, is dropped too,
                // and the state stays set so that a following blank is also dropped.
                afterLeftOut_ = true;
                return;
            }
        }
    }
    text_ += QString::fromUcs4(&c, 1);
}

QString TidyText::finish() {
    // Nor does it end in the blank before what was left out.
    if (afterLeftOut_ && !text_.isEmpty() && text_.back() == u' ')
        text_.chop(1);
    afterLeftOut_ = false;
    return std::move(text_);
}

// A quick scan comes first: only code points from U+1F000 up, a presentation selector, a keycap
// frame or a joiner can start the work, and otherwise the text is returned unchanged. A symbol
// from the table that no modifier or joiner makes emoji is kept.
QString withoutPictographs(const QString& text) {
    const QList<uint> points = text.toUcs4();
    const auto needsWork = [](uint c) {
        return c >= 0x1F000 || c == kEmojiPresentation || c == kKeycap || c == kJoiner;
    };
    if (std::none_of(points.begin(), points.end(), needsWork))
        return text;
    TidyText out(text.size());
    bool afterEmoji = false;
    for (std::size_t i = 0; i < static_cast<std::size_t>(points.size());) {
        // A whole emoji sequence is skipped at once, and TidyText tidies the blanks and marks
        // around the gap it leaves.
        if (const std::size_t length = emojiSequenceAt(points, i)) {
            i += length;
            afterEmoji = true;
            out.leaveOut();
            continue;
        }
        const char32_t c = points[i++];
        // What is left of a sequence cut short: a selector, a keycap frame, a tag, a joiner after emoji.
        if (c == kEmojiPresentation || c == kKeycap || isTag(c) || (c == kJoiner && afterEmoji))
            continue;
        // Any kept character ends the emoji context, so a later joiner between two text characters
        // is kept.
        afterEmoji = false;
        out.keep(c);
    }
    return out.finish();
}

BlockPtr text(const QString& text, const TextStyle& style, Align align) {
    return std::make_shared<TextBlock>(text, style, align);
}

BlockPtr gap(double height, double width) {
    return std::make_shared<GapBlock>(height, width);
}

BlockPtr column(std::vector<BlockPtr> children, CrossAlign align) {
    return std::make_shared<ColumnBlock>(std::move(children), align);
}

// A stretched column whose first child, with the gaps right after it, is repeated at the top of
// every part after a page break.
BlockPtr headed(std::vector<BlockPtr> children) {
    return std::make_shared<ColumnBlock>(std::move(children), CrossAlign::stretch, true);
}

BlockPtr row(std::vector<RowChild> children, Spacing spacing, Align vertical) {
    return std::make_shared<RowBlock>(std::move(children), spacing, vertical);
}

BlockPtr box(BlockPtr child, const BoxStyle& style) {
    return std::make_shared<BoxBlock>(std::move(child), style);
}

// A small filled, rounded label that shrinks to its text, with 2 points of padding above and below
// and 6 at the sides.
BlockPtr chip(const QString& label, const TextStyle& style, const QColor& fill) {
    BoxStyle boxStyle;
    boxStyle.fill = fill;
    boxStyle.padding = 2;
    boxStyle.horizontalPadding = 6;
    boxStyle.radius = 3;
    boxStyle.shrink = true;
    return box(text(label, style), boxStyle);
}

BlockPtr rule(double thickness, const QColor& color, double space) {
    return std::make_shared<RuleBlock>(thickness, color, space);
}

BlockPtr table(std::vector<std::vector<TableCell>> rows, TableStyle style) {
    return std::make_shared<TableBlock>(std::move(rows), std::move(style));
}

BlockPtr coverImage(QImage image, double size, const QColor& border, double borderWidth) {
    return std::make_shared<CoverImageBlock>(std::move(image), size, border, borderWidth);
}

// Fills pages in order from a stack of blocks. A block that fits is added; one that does not is
// split with the space left, and its rest goes back on the stack. A block that cannot be split
// starts the next page, and a gap at the top of a page is dropped.
std::vector<std::vector<BlockPtr>> paginate(const Context& context, const std::vector<BlockPtr>& blocks,
                                            double width, double pageHeight) {
    std::vector<std::vector<BlockPtr>> pages(1);
    double used = 0;
    std::vector<BlockPtr> queue(blocks.rbegin(), blocks.rend()); // back() is the next block
    while (!queue.empty()) {
        BlockPtr block = queue.back();
        queue.pop_back();
        if (pages.back().empty() && block->isGap())
            continue;
        const double h = block->height(context, width);
        if (used + h <= pageHeight) {
            pages.back().push_back(block);
            used += h;
            continue;
        }
        // pageHeight is passed as the fresh-page height, so a block that would fit whole on the
        // next page can decline to be cut.
        if (auto parts = block->split(context, width, pageHeight - used, pageHeight)) {
            pages.back().push_back(parts->first);
            queue.push_back(parts->second);
        } else if (pages.back().empty()) {
            // Taller than a page and not divisible: it takes a page of its own, cut at the bottom.
            pages.back().push_back(block);
        } else {
            queue.push_back(block);
        }
        pages.emplace_back();
        used = 0;
    }
    // A cut always opens a fresh page, and an empty last page is dropped when nothing followed it;
    // an empty input still yields one empty page.
    if (pages.size() > 1 && pages.back().empty())
        pages.pop_back();
    return pages;
}

} // namespace oravel::pdf
