#pragma once

#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QGridLayout;
class QVBoxLayout;

// The parts the result cards are built from, for the live results of an examination and for the
// stored results of the history alike. Each screen rates its values by its own limits and words;
// these parts draw what it decided, and say it: every part adds its phrase to the card's speech, so
// that the card is read as one line ("Right Eye (OD), Grade B. P/I Ratio 27.4%, normal. ...") by a
// screen reader that meets it in a reading area.
namespace oravel {

class ProgressSpinner;

// What a card says: the phrases of its parts in the order they are shown, made into sentences.
class CardSpeech {
public:
    void add(const QString& phrase);
    // The phrases joined, each one closed by a full stop unless it ends in a sentence's mark already.
    QString text() const;

private:
    QStringList phrases_;
};

// A plain-text label of a card in a theme text style. Its colour goes through the palette, which is
// enough for labels that are built once and never recoloured; a style sheet per label (as
// theme::applyTextStyle sets) made the long results list slow to build.
QLabel* cardLabel(const QString& text, const theme::TextStyle& style, QWidget* parent, bool wrap = false);

// A small filled label with rounded corners, painted rather than styled; with a glyph, a small icon
// in the text's colour before the text (the check or warning of a status).
QLabel* buildChip(const QString& text, const QColor& fill, const theme::TextStyle& style, QWidget* parent,
                  const QColor& border = Qt::transparent, icons::Glyph glyph = 0);

// The frame of a card or panel: `fill` inside a border of `border`, rounded, with a column of its
// parts `spacing` apart.
Box* buildCardFrame(const QColor& fill, const QColor& border, double borderWidth, QWidget* parent,
                    int spacing = 12);
// A box tinted with `color` at `fill` inside a border of the colour at `border`.
Box* buildTintedBox(const QColor& color, QWidget* parent, double fill = 0.15, double border = 0.5,
                    int spacing = 8, double borderWidth = 1);
// The dark inset that holds a description inside a box.
Box* buildDarkBox(QWidget* parent, int spacing = 4);
// The column layout of a box built above.
QVBoxLayout* columnOf(QWidget* box);

// A header line: the icon (painted at the start of the title, not a widget of its own), the title
// taking the room, and `end` (a chip) at the end when given. Added to `box`'s column.
QLabel* addHeader(QWidget* box, icons::Glyph glyph, const QColor& iconColor, const QString& title,
                  const theme::TextStyle& style, int iconPx, QWidget* end = nullptr);

// One rated value: its label, the value, the status word, the colour and whether it is good.
struct MetricLine {
    QString label;
    QString value;
    QString status;
    QColor colour;
    bool good = false;

    bool operator==(const MetricLine&) const = default;
};

// The label (with the status word under it) on the left, the value in its colour on the right.
void addEyeMetricRow(QWidget* box, const MetricLine& line, CardSpeech& speech);
// The label in a fixed slot, the value, a chip with a check or warning and the status word.
void addMetricRow(QWidget* box, const MetricLine& line, CardSpeech& speech);
// Two captions over their values, side by side with a thin line between them, in a dark inset.
void addLabeledValuePair(QWidget* box, const QString& firstCaption, const QString& firstValue,
                         const QString& secondCaption, const QString& secondValue, CardSpeech& speech);
// A caption over a bold value, centred, in a colour of its own (the anisocoria values).
QWidget* buildValueColumn(const QString& caption, const QString& value, const theme::TextStyle& valueStyle,
                          QWidget* parent, CardSpeech& speech);

// One row of a both-eye comparison; the difference in red when highlighted.
struct ComparisonLine {
    QString label;
    QString right;
    QString left;
    QString difference;
    bool highlight = false;

    bool operator==(const ComparisonLine&) const = default;
};
// The comparison table: a heading row (`parameter`, then the three column heads) and one row per
// line; said as "P/I Ratio: OD 27.4%, OS 26.1%, diff 1.3%".
void addComparisonTable(QWidget* box, const QString& parameter, const QStringList& heads,
                        const std::vector<ComparisonLine>& lines, CardSpeech& speech);

// The pupil form box: its colour, the form's name on a chip and its description.
struct PupilFormView {
    QString title;
    QString formName;
    QString description;
    QColor colour;
    icons::Glyph glyph = icons::lens;
};
QWidget* buildPupilFormBox(const PupilFormView& view, QWidget* parent, CardSpeech& speech);

// The decentration box: the corrected offset on a chip, the pattern and its description.
struct DecentrationView {
    QString title;
    QString offset;
    QString pattern;
    QString description;
    icons::Glyph glyph = icons::centerFocusStrong;
};
QWidget* buildDecentrationBox(const DecentrationView& view, QWidget* parent, CardSpeech& speech);

// A list of border findings: the heading with its count and one entry per finding.
struct AnomalyView {
    QString zone; // upper case, on a chip
    QString percent;
    QString clockPosition; // empty: not shown
    QString description;
};
struct AnomalyListView {
    QString heading; // "Flattenings (2 zones)"
    QColor colour;
    std::vector<AnomalyView> entries;
    icons::Glyph headerGlyph = 0; // 0: the heading without an icon
    bool entriesInInsets = false; // each entry in a dark inset of its own
};
QWidget* buildAnomalyListBox(const AnomalyListView& view, QWidget* parent, CardSpeech& speech);

// The nerve-wreath panel, with the texts its screen chose.
struct NerveWreathView {
    QString title;
    bool overallNormal = true;
    QString overallWord;
    QString diameterCaption;
    QString diameter;
    QString perimeterCaption;
    QString perimeter;
    std::vector<MetricLine> rows;
    // A box under the rows: a title (with a chip), a line of text and a smaller detail under it.
    struct Note {
        QString title;
        QString chip;   // empty: no chip
        QString text;   // empty: not shown
        QString detail; // empty: not shown
        bool detailItalic = false;
        QColor colour;
        icons::Glyph glyph = 0;
    };
    std::optional<Note> tonic;
    std::optional<Note> shift;
    std::optional<Note> constriction;
    QString findingsTitle;
    QStringList findings;
    icons::Glyph glyph = icons::blurCircular;
};
QWidget* buildNerveWreathCard(const NerveWreathView& view, QWidget* parent, CardSpeech& speech);

// The text of a finding (white at 70 %, small) with a gap below.
QLabel* buildFindingLine(const QString& text, QWidget* parent);

// A card the results are read by: its phrases become its spoken text, so that a reading area reads
// it as one line.
void finishCard(QWidget* card, const CardSpeech& speech);

// One eye's picture: a 2-pixel frame in its colour, the picture scaled to fit on black, and a bar
// tinted with the colour holding the label (and the grade on a chip). A spinner turns until the
// picture is there; a broken-image sign shows when it could not be decoded. It is read as its label;
// a caller with a grade says it as it wants it heard.
class EyeTile : public QWidget {
    Q_OBJECT
public:
    struct Look {
        bool barOnTop = false;
        int barHeight = 36;
        int pictureHeight = 144;
        theme::TextStyle label{13, theme::semiBold, theme::white};
        Qt::Alignment labelAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    };

    EyeTile(const QString& label, const QColor& color, const Look& look, const QString& grade = {},
            QWidget* parent = nullptr);

    // Decodes the picture at `path` off the interface thread and shows it.
    void loadPicture(const QString& path);
    // The decoded picture (null: it could not be decoded); ends the waiting.
    void showPicture(const QImage& image);

    QColor color() const { return color_; }
    QString label() const { return label_; }
    QString gradeText() const { return grade_; }
    bool isImageLoaded() const { return loaded_; }
    bool hasPicture() const { return !image_.isNull(); }
    ProgressSpinner* spinner() const { return spinner_; }
    // The size the picture is decoded for (about twice what is shown).
    QSize pictureBox() const;
    QSize sizeHint() const override;

signals:
    void imageLoaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF barRect() const;
    QRectF pictureRect() const;

    QString label_;
    QColor color_;
    Look look_;
    QString grade_;
    QImage image_;
    bool loaded_ = false;
    ProgressSpinner* spinner_;
};

} // namespace oravel
