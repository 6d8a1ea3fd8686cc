#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QTextLayout;

// A small box layout for the PDF report: text, gaps, columns, rows, framed boxes, chips, a table,
// images and rules, laid out in points, split across pages where a page ends. A block measures
// itself for a given width and paints at a given origin; nothing here knows about reports.
namespace oravel::pdf {

struct TextStyle {
    double size = 12; // points; the writer's default size
    bool bold = false;
    bool italic = false;
    QColor color = Qt::black;
};

class GlyphLog;

// The characters of the texts that no font could draw: each text gives them up (they would be empty
// boxes in the PDF) and is noted here once, with them.
class UndrawnLog {
public:
    struct Entry {
        QString text;       // as it was given, before they were left out
        QString characters; // each one once, in the order of the text
    };
    void note(const QString& text, const QString& characters);
    const std::vector<Entry>& entries() const { return entries_; }
    // Every character left out, once, in the order they were met, separated by spaces.
    QString characters() const;
    // Names them on the console with the texts they were left out of, the first few of them.
    void tellConsole() const;

private:
    std::vector<Entry> entries_;
};

// The paint device the layout measures on, the font families of every text and, when given, the
// log that every glyph drawn is noted in and the log of the characters no font could draw.
class Context {
public:
    Context(QPaintDevice* device, QStringList families, GlyphLog* log = nullptr,
            UndrawnLog* undrawn = nullptr)
        : device_(device), families_(std::move(families)), log_(log), undrawn_(undrawn) {}

    QPaintDevice* device() const { return device_; }
    QFont font(const TextStyle& style) const;
    GlyphLog* log() const { return log_; }

    // Whether a font of the families, or one the font database falls back to, has a glyph for `c` in
    // the style's weight and slant. Blanks, line breaks, controls and format characters (a zero-width
    // space, a joiner) draw nothing and count as drawn.
    bool canDraw(char32_t c, const TextStyle& style) const;
    // `text` without the characters canDraw refuses, its blanks tidied where they were (as TidyText
    // does); such a text goes into the undrawn log. The text itself when every character is drawn.
    QString drawable(const QString& text, const TextStyle& style) const;

private:
    QPaintDevice* device_;
    QStringList families_;
    GlyphLog* log_;
    UndrawnLog* undrawn_;
    // By the style's bold and italic: what canDraw found for each character asked about, the ASCII
    // ones in a table of their own (0 not asked yet, 1 drawn, -1 not).
    mutable std::array<std::map<char32_t, bool>, 4> drawn_;
    mutable std::array<std::array<signed char, 128>, 4> drawnAscii_{};
};

class Block;
using BlockPtr = std::shared_ptr<const Block>;

class Block {
public:
    virtual ~Block() = default;

    // The width the block takes when it is not stretched, at most maxWidth.
    virtual double preferredWidth(const Context& context, double maxWidth) const = 0;
    virtual double height(const Context& context, double width) const = 0;
    virtual void paint(const Context& context, QPainter& painter, QPointF origin, double width) const = 0;

    // A first part no higher than `available` and the rest, or nothing when the block should go on
    // to the next page whole (no useful first part fits, or it fits there). `fresh` is the height the
    // rest gets at the top of the next page, where a cut block's part begins again.
    virtual std::optional<std::pair<BlockPtr, BlockPtr>> split(const Context& context, double width,
                                                               double available, double fresh) const;

    // Blank vertical space, dropped at the top of a page.
    virtual bool isGap() const { return false; }
};

enum class Align { start, center, end };

// Emoji left out of a text, each sequence whole: the writer embeds the colour emoji font as an
// outline font whose glyphs come out blank, and the words around one no longer read as one line to
// a search or a copy. A sequence is a pictograph with its skin tone, presentation selector and tags,
// and the pictographs that ZERO WIDTH JOINER ties to it (👩‍⚕️ goes whole, not leaving ⚕); a keycap
// (1️⃣); a flag (🇩🇪); a symbol followed by U+FE0F, drawn as emoji (⚠️). A symbol that is text
// without U+FE0F (✓, ⚠, ⚕) stays, as does every other character.
QString withoutPictographs(const QString& text);

// A text built character by character, some of them left out: no blank is doubled where one was,
// none starts or ends the text there, and none stays before a closing mark (",", ".", ")") after
// one; a comma or full stop there that would follow another, or start the text, goes too.
class TidyText {
public:
    explicit TidyText(qsizetype capacity = 0) { text_.reserve(capacity); }
    void leaveOut();
    void keep(char32_t c);
    QString finish();

private:
    QString text_;
    bool afterLeftOut_ = false;
};

// Wrapped text of one style, without emoji; line breaks in the text are kept.
BlockPtr text(const QString& text, const TextStyle& style = {}, Align align = Align::start);

// Empty space: `height` points in a column, `width` points in a row.
BlockPtr gap(double height, double width = 0);

// Children one under the other; each child is stretched to the column's width, or keeps its own
// width aligned by `align` when that is not `stretch`.
enum class CrossAlign { stretch, start, center, end };
BlockPtr column(std::vector<BlockPtr> children, CrossAlign align = CrossAlign::stretch);

// A column whose first child is its heading (with the gap below it): a page break never leaves the
// heading without what follows it, and every part after a break begins with the heading again.
BlockPtr headed(std::vector<BlockPtr> children);

// Children side by side. A child with flex 0 keeps its own width; the rest share what is left in
// proportion to their flex. Free space goes where `spacing` says. A row higher than a page is cut
// where its children are, each keeping its place.
enum class Spacing { start, end, between, around, evenly };
struct RowChild {
    BlockPtr block;
    double flex = 0;
};
BlockPtr row(std::vector<RowChild> children, Spacing spacing = Spacing::start,
             Align vertical = Align::center);

struct BoxStyle {
    std::optional<QColor> fill;
    std::optional<QColor> border;
    double borderWidth = 1;
    double padding = 10;
    double horizontalPadding = -1; // negative: the same as padding
    double radius = 4;
    bool shrink = false; // as wide as its content instead of the available width
};
// A framed box around one child. A box that does not fit on the rest of a page goes on to the next
// page whole; only one taller than a page is split between its child's parts, each part framed on
// its own page (with its heading again when the child is `headed`).
BlockPtr box(BlockPtr child, const BoxStyle& style);

// A small filled label.
BlockPtr chip(const QString& label, const TextStyle& style, const QColor& fill);

// A horizontal line `thickness` thick with `space` points above and below.
BlockPtr rule(double thickness, const QColor& color, double space);

struct TableCell {
    QString text;
    TextStyle style;
};
struct TableStyle {
    std::vector<double> columnFlex;
    QColor lineColor;
    double lineWidth = 0.5;
    double cellPadding = 4;
    std::optional<QColor> headerFill; // of the first row
};
// The first row is the table's heading: a table higher than a page is cut between rows, and each
// part begins with the first row again.
BlockPtr table(std::vector<std::vector<TableCell>> rows, TableStyle style);

// A picture scaled to cover a size x size frame (cut at the edges) with a border on top.
BlockPtr coverImage(QImage image, double size, const QColor& border, double borderWidth);

// Blocks laid out over pages: each page holds the blocks (or parts of blocks) that fit its height.
std::vector<std::vector<BlockPtr>> paginate(const Context& context, const std::vector<BlockPtr>& blocks,
                                            double width, double pageHeight);

} // namespace oravel::pdf
