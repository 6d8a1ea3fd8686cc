/*
 * Builds the pieces the result cards are made of: labels styled through the palette, chips, framed
 * and tinted boxes, metric rows, comparison tables, the composite boxes for pupil form,
 * decentration, anomalies and the nerve wreath, and the eye tile with its picture and coloured
 * bar. Each builder that shows text also adds a matching phrase to the CardSpeech it is given. A
 * caller creates one CardSpeech per card, passes it through the builders, then calls finishCard to
 * set the card's spoken text. Rows are added through columnOf, so every box must first get its
 * column from columnIn, as the build*Box and buildCardFrame functions do.
 */
#include "results/card_parts.h"

#include "ui/accessibility.h"
#include "ui/picture_loader.h"
#include "ui/progress_spinner.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace oravel {

namespace {

using theme::TextStyle;
using theme::whiteAt;
using theme::withOpacity;

// A label in the kit's palette-only styling (see cardLabel).
void styleLabel(QLabel* label, const TextStyle& style) {
    // Plain text, so markup-like characters in translated strings show literally instead of being
    // parsed as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(theme::font(style));
    QPalette palette = label->palette();
    // The colour goes on the WindowText role, which a QLabel uses for its text.
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
}

// A small filled label with rounded corners and an optional icon before its text.
class Chip : public QLabel {
public:
    Chip(const QString& text, const QColor& fill, const TextStyle& style, const QColor& border,
         icons::Glyph glyph, QWidget* parent)
        : QLabel(text, parent), glyph_(glyph), iconPx_(std::max(10, style.px + 2)), color_(style.color) {
        box_.fill = fill;
        box_.border = border;
        // A fully transparent border colour is not stroked at all, since its width becomes 0.
        box_.borderWidth = border.alpha() > 0 ? 1 : 0;
        box_.radius = 8;
        styleLabel(this, style);
        // With an icon, the left margin holds 6 px, then the icon, then a 4 px gap, so a 13 px
        // icon gives 23. Without one, both sides are 10.
        setContentsMargins(glyph ? 6 + iconPx_ + 4 : 10, 3, 10, 3);
        setAlignment(Qt::AlignCenter);
        // Maximum horizontally: the chip takes its text's width and never stretches to fill a row.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            // The half-pixel inset puts a 1 px border on pixel centres, so it is neither blurred
            // nor clipped at the widget edge.
            paintBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), box_);
            // The icon rectangle spans the full height from x = 6, which keeps it vertically
            // centred and inside the margin reserved in the constructor.
            if (glyph_)
                paintIcon(painter, QRectF(6, 0, iconPx_, height()), glyph_, iconPx_, color_);
        }
        QLabel::paintEvent(event);
    }

private:
    BoxStyle box_;
    icons::Glyph glyph_;
    int iconPx_;
    QColor color_;
};

// A title with its icon painted before it: one widget where an icon widget and a label were two.
class IconTitle : public QLabel {
public:
    IconTitle(icons::Glyph glyph, const QColor& iconColor, int iconPx, const QString& text,
              const TextStyle& style, QWidget* parent)
        : QLabel(text, parent), glyph_(glyph), iconColor_(iconColor), iconPx_(iconPx) {
        styleLabel(this, style);
        setWordWrap(true);
        setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Text starts after the icon plus an 8 px gap, leaving room that paintEvent draws the icon
        // into.
        if (glyph)
            setContentsMargins(iconPx + 8, 0, 0, 0);
        // A one-line title smaller than its icon is still tall enough to show the whole icon.
        setMinimumHeight(glyph ? iconPx : 0);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QLabel::paintEvent(event);
        if (!glyph_)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Beside the first line of the title, as an icon widget centred on a one-line title was.
        const int firstLine = std::max(iconPx_, fontMetrics().height());
        // Only when the title is more than two first-lines tall is the icon aligned to the first
        // line. For example, with an 18 px icon, 20 px lines and height 60, top = (20 − 18) / 2 =
        // 1. At height 40 the second branch gives (40 − 18) / 2 = 11, centred on both lines.
        const int top = height() > firstLine * 2 ? (firstLine - iconPx_) / 2 : (height() - iconPx_) / 2;
        paintIcon(painter, QRectF(0, top, iconPx_, iconPx_), glyph_, iconPx_, iconColor_);
    }

private:
    icons::Glyph glyph_;
    QColor iconColor_;
    int iconPx_;
};

// An empty part is dropped without leaving a stray space, and two empty parts give an empty
// string.
QString joinedPhrase(const QString& first, const QString& second) {
    if (first.isEmpty())
        return second;
    if (second.isEmpty())
        return first;
    return first + QLatin1Char(' ') + second;
}

bool endsSentence(const QString& phrase) {
    // Full-width punctuation counts too, so phrases in those scripts get no extra full stop.
    static const QString marks = QStringLiteral(".!?:。！？：");
    // An empty phrase never counts as ending a sentence.
    return !phrase.isEmpty() && marks.contains(phrase.back());
}

} // namespace

// --- speech -------------------------------------------------------------------------------------------

void CardSpeech::add(const QString& phrase) {
    // Zero-width spaces are removed and whitespace is collapsed, so a phrase that is blank or
    // whitespace-only adds nothing rather than an empty sentence.
    const QString clean = withoutZeroWidthSpaces(phrase).simplified();
    if (!clean.isEmpty())
        phrases_ << clean;
}

// Phrases are joined by spaces, and each gets a full stop unless it already ends with a sentence
// mark. For example, "Left eye" and "Findings:" give "Left eye. Findings:".
QString CardSpeech::text() const {
    QString text;
    for (const QString& phrase : phrases_) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += phrase;
        if (!endsSentence(phrase))
            text += QLatin1Char('.');
    }
    return text;
}

void finishCard(QWidget* card, const CardSpeech& speech) {
    // This should be called after every builder has added its phrases, because the text is read
    // once, here.
    setSpokenText(card, speech.text());
}

// --- labels, chips, boxes -----------------------------------------------------------------------------

QLabel* cardLabel(const QString& text, const TextStyle& style, QWidget* parent, bool wrap) {
    auto* label = new QLabel(text, parent);
    styleLabel(label, style);
    label->setWordWrap(wrap);
    return label;
}

QLabel* buildChip(const QString& text, const QColor& fill, const TextStyle& style, QWidget* parent,
                  const QColor& border, icons::Glyph glyph) {
    return new Chip(text, fill, style, border, glyph, parent);
}

Box* buildCardFrame(const QColor& fill, const QColor& border, double borderWidth, QWidget* parent,
                    int spacing) {
    BoxStyle style;
    style.fill = fill;
    style.border = border;
    style.borderWidth = borderWidth;
    // The radius comes from the theme, the padding is a fixed 16 px on every side, and columnIn
    // gives the box its column with the requested spacing.
    style.radius = theme::cardRadius;
    style.padding = QMargins(16, 16, 16, 16);
    auto* box = new Box(style, parent);
    columnIn(box, spacing);
    return box;
}

Box* buildTintedBox(const QColor& color, QWidget* parent, double fill, double border, int spacing,
                    double borderWidth) {
    // The colour and the fill and border amounts go to tintedBox with a 12 px radius and 12 px
    // padding, and only the border width is overridden afterwards.
    BoxStyle style = tintedBox(color, fill, border, 12, QMargins(12, 12, 12, 12));
    style.borderWidth = borderWidth;
    auto* box = new Box(style, parent);
    columnIn(box, spacing);
    return box;
}

Box* buildDarkBox(QWidget* parent, int spacing) {
    BoxStyle style;
    // The inset is black at 25% opacity, which darkens whatever box it sits in rather than
    // covering it.
    style.fill = withOpacity(theme::black, 0.25);
    style.radius = 8;
    style.padding = QMargins(12, 10, 12, 10);
    auto* box = new Box(style, parent);
    columnIn(box, spacing);
    return box;
}

QVBoxLayout* columnOf(QWidget* box) {
    // Unchecked cast: valid only for widgets whose layout is the QVBoxLayout set by columnIn, and
    // it returns null for a widget with no layout.
    return static_cast<QVBoxLayout*>(box->layout());
}

QLabel* addHeader(QWidget* box, icons::Glyph glyph, const QColor& iconColor, const QString& title,
                  const TextStyle& style, int iconPx, QWidget* end) {
    auto* title_ = new IconTitle(glyph, iconColor, iconPx, title, style, box);
    // Without an end widget the title fills the row by itself. With one, the title stretches
    // (factor 1) and the end widget keeps its own width at the right.
    if (!end) {
        columnOf(box)->addWidget(title_);
        return title_;
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(title_, 1, Qt::AlignVCenter);
    row->addWidget(end, 0, Qt::AlignVCenter);
    columnOf(box)->addLayout(row);
    return title_;
}

// --- rows ---------------------------------------------------------------------------------------------

void addEyeMetricRow(QWidget* box, const MetricLine& line, CardSpeech& speech) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    // The label sits above its status on the left, and the value is on the right in the line's
    // colour.
    texts->addWidget(cardLabel(line.label, {14, theme::regular, whiteAt(0.7)}, box));
    texts->addWidget(cardLabel(line.status, {11, theme::regular, whiteAt(0.38)}, box));
    row->addLayout(texts, 1);
    auto* value = cardLabel(line.value, {16, theme::bold, line.colour}, box);
    // The object name lets the value label be found by name.
    value->setObjectName(QStringLiteral("metricValue"));
    row->addWidget(value, 0, Qt::AlignVCenter);
    columnOf(box)->addLayout(row);
    // Spoken as "label value, status", one phrase per row.
    speech.add(line.label + QLatin1Char(' ') + line.value + QStringLiteral(", ") + line.status);
}

void addMetricRow(QWidget* box, const MetricLine& line, CardSpeech& speech) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // A label longer than its slot (some languages) goes onto a second line rather than smaller.
    auto* caption = cardLabel(line.label, {12, theme::regular, whiteAt(0.54)}, box, true);
    // Together with word wrap, the fixed 80 px keeps every caption column the same width, so
    // values line up from row to row.
    caption->setFixedWidth(80);
    row->addWidget(caption);
    row->addWidget(cardLabel(line.value, {13, theme::medium, theme::white}, box, true), 1);
    // The status chip is tinted with the line's colour and shows a check icon when the line is
    // good, otherwise a warning icon.
    row->addWidget(buildChip(line.status, withOpacity(line.colour, 0.2), {10, theme::bold, line.colour}, box,
                             withOpacity(line.colour, 0.5), line.good ? icons::checkCircle : icons::warning),
                   0, Qt::AlignVCenter);
    columnOf(box)->addLayout(row);
    speech.add(line.label + QLatin1Char(' ') + line.value + QStringLiteral(", ") + line.status);
}

QWidget* buildValueColumn(const QString& caption, const QString& value, const TextStyle& valueStyle,
                          QWidget* parent, CardSpeech& speech) {
    auto* widget = new QWidget(parent);
    auto* layout = columnIn(widget, 2);
    // The caption is above the value and both are centred; the column's spacing is 2 px.
    auto* top = cardLabel(caption, {12, theme::regular, whiteAt(0.7)}, widget);
    auto* bottom = cardLabel(value, valueStyle, widget);
    top->setAlignment(Qt::AlignCenter);
    bottom->setAlignment(Qt::AlignCenter);
    layout->addWidget(top);
    layout->addWidget(bottom);
    speech.add(caption + QLatin1Char(' ') + value);
    return widget;
}

void addLabeledValuePair(QWidget* box, const QString& firstCaption, const QString& firstValue,
                         const QString& secondCaption, const QString& secondValue, CardSpeech& speech) {
    Box* sizes = buildDarkBox(box);
    auto* row = new QHBoxLayout;
    // Both value columns stretch equally (factor 1), so the divider between them stays in the
    // middle.
    const auto addValue = [&](const QString& caption, const QString& value) {
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        auto* top = cardLabel(caption, {10, theme::regular, whiteAt(0.54)}, sizes);
        auto* bottom = cardLabel(value, {14, theme::bold, theme::white}, sizes);
        top->setAlignment(Qt::AlignCenter);
        bottom->setAlignment(Qt::AlignCenter);
        column->addWidget(top);
        column->addWidget(bottom);
        row->addLayout(column, 1);
    };
    addValue(firstCaption, firstValue);
    // A 1 × 30 px divider. Filling its background makes its palette's Window colour, 24% white,
    // actually paint.
    auto* line = new QWidget(sizes);
    line->setFixedSize(1, 30);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, whiteAt(0.24));
    line->setPalette(palette);
    row->addWidget(line);
    addValue(secondCaption, secondValue);
    columnOf(sizes)->addLayout(row);
    columnOf(box)->addWidget(sizes);
    speech.add(firstCaption + QLatin1Char(' ') + firstValue + QStringLiteral(", ") + secondCaption +
               QLatin1Char(' ') + secondValue);
}

void addComparisonTable(QWidget* box, const QString& parameter, const QStringList& heads,
                        const std::vector<ComparisonLine>& lines, CardSpeech& speech) {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    // Column 0 (labels) gets twice the stretch of each of columns 1–3, so with equal content it is
    // twice as wide.
    grid->setColumnStretch(0, 2);
    for (int i = 1; i <= 3; ++i)
        grid->setColumnStretch(i, 1);
    grid->addWidget(cardLabel(parameter, {12, theme::regular, whiteAt(0.54)}, box), 0, 0);
    // Headings go in row 0 from column 1 onward, one per entry in heads, and the parameter name
    // sits above the label column.
    for (int i = 0; i < heads.size(); ++i) {
        auto* head = cardLabel(heads[i], {12, theme::bold, whiteAt(0.54)}, box);
        head->setAlignment(Qt::AlignCenter);
        grid->addWidget(head, 0, i + 1);
    }
    int row = 1;
    for (const ComparisonLine& line : lines) {
        grid->addWidget(cardLabel(line.label, {13, theme::regular, whiteAt(0.7)}, box, true), row, 0);
        int column = 1;
        // The right value goes in column 1 and the left in column 2, so heads must list the right
        // eye's heading first.
        for (const QString& value : {line.right, line.left}) {
            auto* cell = cardLabel(value, {13, theme::regular, theme::white}, box);
            cell->setAlignment(Qt::AlignCenter);
            grid->addWidget(cell, row, column++);
        }
        auto* diff = cardLabel(line.difference,
                               {13, theme::bold, line.highlight ? theme::error : theme::success}, box);
        diff->setObjectName(QStringLiteral("comparisonDifference"));
        diff->setAlignment(Qt::AlignCenter);
        grid->addWidget(diff, row, 3);
        QStringList said;
        const QString values[] = {line.right, line.left, line.difference};
        // Each value is paired with the heading at the same index. heads.value returns an empty
        // string past the list's end, so a missing heading leaves the bare value. For example,
        // "Diameter" with headings Right, Left, Diff gives "Diameter: Right 4.1, Left 4.0, Diff
        // 0.1."
        for (int i = 0; i < 3; ++i)
            said << joinedPhrase(heads.value(i), values[i]);
        speech.add(line.label + QStringLiteral(": ") + said.join(QStringLiteral(", ")));
        ++row;
    }
    columnOf(box)->addLayout(grid);
}

QLabel* buildFindingLine(const QString& text, QWidget* parent) {
    QLabel* line = cardLabel(text, {11, theme::regular, whiteAt(0.7)}, parent, true);
    // The 4 px bottom margin spaces consecutive findings apart without relying on the column's
    // spacing.
    line->setContentsMargins(0, 0, 0, 4);
    return line;
}

// --- boxes --------------------------------------------------------------------------------------------

QWidget* buildPupilFormBox(const PupilFormView& view, QWidget* parent, CardSpeech& speech) {
    Box* box = buildTintedBox(view.colour, parent);
    box->setObjectName(QStringLiteral("pupilFormBox"));
    // The form name appears as a solid chip in the pupil form's colour at the end of the header,
    // and the description goes below in a dark inset.
    addHeader(box, view.glyph, view.colour, view.title, {14, theme::bold, view.colour}, 18,
              buildChip(view.formName, view.colour, {11, theme::bold, theme::white}, box));
    Box* text = buildDarkBox(box);
    columnOf(text)->addWidget(cardLabel(view.description, {12, theme::regular, whiteAt(0.7)}, text, true));
    columnOf(box)->addWidget(text);
    // Two phrases: "title: form name", then the description.
    speech.add(view.title + QStringLiteral(": ") + view.formName);
    speech.add(view.description);
    return box;
}

QWidget* buildDecentrationBox(const DecentrationView& view, QWidget* parent, CardSpeech& speech) {
    const QColor key = theme::purple;
    Box* box = buildTintedBox(key, parent);
    box->setObjectName(QStringLiteral("decentrationBox"));
    addHeader(box, view.glyph, key, view.title, {14, theme::bold, key}, 18,
              buildChip(view.offset, withOpacity(key, 0.3), {11, theme::bold, key}, box));
    columnOf(box)->addWidget(cardLabel(view.pattern, {13, theme::bold, theme::white}, box, true));
    Box* text = buildDarkBox(box);
    columnOf(text)->addWidget(cardLabel(view.description, {12, theme::regular, whiteAt(0.7)}, text, true));
    columnOf(box)->addWidget(text);
    speech.add(view.title + QLatin1Char(' ') + view.offset + QStringLiteral(": ") + view.pattern);
    speech.add(view.description);
    return box;
}

QWidget* buildAnomalyListBox(const AnomalyListView& view, QWidget* parent, CardSpeech& speech) {
    Box* box = buildTintedBox(view.colour, parent, 0.1);
    QLabel* heading =
        addHeader(box, view.headerGlyph, view.colour, view.heading, {13, theme::bold, view.colour}, 18);
    heading->setObjectName(QStringLiteral("anomalyHeading"));
    speech.add(view.heading);
    for (const AnomalyView& entry : view.entries) {
        // By default entries are added straight into the box. With entriesInInsets, each entry
        // gets its own dark inset, which has its own column.
        QWidget* holder = box;
        if (view.entriesInInsets) {
            holder = buildDarkBox(box);
            columnOf(box)->addWidget(holder);
        }
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(
            buildChip(entry.zone, withOpacity(view.colour, 0.2), {10, theme::bold, view.colour}, holder));
        line->addWidget(cardLabel(entry.percent, {12, theme::bold, view.colour}, holder));
        QString said = entry.zone + QLatin1Char(' ') + entry.percent;
        // The clock position, in parentheses, is shown and spoken only when it is non-empty.
        if (!entry.clockPosition.isEmpty()) {
            const QString clock = QLatin1Char('(') + entry.clockPosition + QLatin1Char(')');
            line->addWidget(cardLabel(clock, {10, theme::regular, whiteAt(0.38)}, holder));
            said += QLatin1Char(' ') + clock;
        }
        // The trailing stretch keeps the chip, percent and clock packed to the left.
        line->addStretch(1);
        columnOf(holder)->addLayout(line);
        columnOf(holder)->addWidget(
            cardLabel(entry.description, {11, theme::regular, whiteAt(0.54)}, holder, true));
        // Spoken as "zone percent (clock): description", one phrase per entry.
        speech.add(said + QStringLiteral(": ") + entry.description);
    }
    return box;
}

QWidget* buildNerveWreathCard(const NerveWreathView& view, QWidget* parent, CardSpeech& speech) {
    const QColor cyan = theme::cyan;
    // A cyan box with 10% fill, 50% border, 10 px spacing and a 2 px border, thicker than the
    // other tinted boxes.
    Box* box = buildTintedBox(cyan, parent, 0.1, 0.5, 10, 2);
    box->setObjectName(QStringLiteral("nerveWreathCard"));
    // The overall chip is green (success) when the wreath is normal, otherwise orange.
    auto* overall = buildChip(view.overallWord, view.overallNormal ? theme::success : theme::orange,
                              {11, theme::bold, theme::white}, box);
    overall->setObjectName(QStringLiteral("anwOverallChip"));
    addHeader(box, view.glyph, cyan, view.title, {14, theme::bold, cyan}, 20, overall);
    speech.add(view.title + QStringLiteral(": ") + view.overallWord);
    addLabeledValuePair(box, view.diameterCaption, view.diameter, view.perimeterCaption, view.perimeter,
                        speech);
    for (const MetricLine& row : view.rows)
        addMetricRow(box, row, speech);

    // Each note has a header with a chip only if its chip text is non-empty, then its text and
    // detail lines, each only if non-empty. An italic detail is dimmed to 60% white instead of
    // 70%. Its speech follows the same order: title (with ": chip" when there is one), text,
    // detail.
    const auto addNote = [&](const NerveWreathView::Note& note, const char* name) {
        Box* noteBox = buildTintedBox(note.colour, box, 0.15, 0.5, 4);
        noteBox->setObjectName(QString::fromLatin1(name));
        QLabel* chip = note.chip.isEmpty()
                           ? nullptr
                           : buildChip(note.chip, note.colour, {10, theme::bold, theme::white}, noteBox);
        addHeader(noteBox, note.glyph, note.colour, note.title, {12, theme::bold, note.colour}, 16, chip);
        speech.add(note.chip.isEmpty() ? note.title : note.title + QStringLiteral(": ") + note.chip);
        if (!note.text.isEmpty()) {
            columnOf(noteBox)->addWidget(
                cardLabel(note.text, {12, theme::medium, theme::white}, noteBox, true));
            speech.add(note.text);
        }
        if (!note.detail.isEmpty()) {
            columnOf(noteBox)->addWidget(cardLabel(
                note.detail,
                {11, theme::regular, whiteAt(note.detailItalic ? 0.6 : 0.7), 0.0, note.detailItalic}, noteBox,
                true));
            speech.add(note.detail);
        }
        columnOf(box)->addWidget(noteBox);
    };
    // The notes appear, when present, in the fixed order tonic, shift, constriction.
    if (view.tonic)
        addNote(*view.tonic, "tonicBox");
    if (view.shift)
        addNote(*view.shift, "shiftBox");
    if (view.constriction)
        addNote(*view.constriction, "constrictionBox");
    // The findings box is built only when there are findings.
    if (!view.findings.isEmpty()) {
        BoxStyle findingsStyle;
        findingsStyle.fill = theme::findingsSurface;
        findingsStyle.radius = 8;
        findingsStyle.padding = QMargins(12, 10, 12, 10);
        auto* findings = new Box(findingsStyle, box);
        findings->setObjectName(QStringLiteral("findingsBox"));
        columnIn(findings, 4);
        columnOf(findings)->addWidget(
            cardLabel(view.findingsTitle + QLatin1Char(':'), {11, theme::bold, cyan}, findings));
        for (const QString& finding : view.findings)
            columnOf(findings)->addWidget(buildFindingLine(finding, findings));
        columnOf(box)->addWidget(findings);
        // The title is spoken with its colon, and because ':' ends a sentence, CardSpeech adds no
        // full stop after it.
        speech.add(view.findingsTitle + QLatin1Char(':'));
        for (const QString& finding : view.findings)
            speech.add(finding);
    }
    return box;
}

// --- eye tiles ----------------------------------------------------------------------------------------

EyeTile::EyeTile(const QString& label, const QColor& color, const Look& look, const QString& grade,
                 QWidget* parent)
    : QWidget(parent), label_(label), color_(color), look_(look), grade_(grade),
      spinner_(new ProgressSpinner(32, this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The tile's height is fixed at the bar plus the picture; only its width follows the layout.
    setFixedHeight(look_.barHeight + look_.pictureHeight);
    setMinimumWidth(120);
    // Only the label is spoken; the grade chip drawn in paintEvent is not part of the tile's
    // spoken text.
    CardSpeech speech;
    speech.add(label_);
    finishCard(this, speech);
}

QSize EyeTile::pictureBox() const {
    // The picture is loaded for a 450 px wide box at the picture's height, whatever width the tile
    // ends up with.
    return {450, look_.pictureHeight};
}

QSize EyeTile::sizeHint() const {
    return {200, height()};
}

void EyeTile::loadPicture(const QString& path) {
    // Until the callback calls showPicture, the spinner stays visible and paintEvent draws only
    // the black background.
    loadPictureInBackground(path, pictureBox(), this, [this](const QImage& image) { showPicture(image); });
}

void EyeTile::showPicture(const QImage& image) {
    image_ = image;
    // loaded_ is set even when the image is null, so paintEvent can tell a failed load
    // (broken-image icon) from one still pending.
    loaded_ = true;
    spinner_->hide();
    update();
    emit imageLoaded();
}

QRectF EyeTile::barRect() const {
    // The 1 px inset keeps the 2 px border stroke drawn in paintEvent inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    // The bar is either the top or the bottom barHeight of the frame, depending on the look.
    return look_.barOnTop
               ? QRectF(frame.left(), frame.top(), frame.width(), look_.barHeight)
               : QRectF(frame.left(), frame.bottom() - look_.barHeight, frame.width(), look_.barHeight);
}

QRectF EyeTile::pictureRect() const {
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QRectF bar = barRect();
    // The picture takes whatever part of the frame the bar leaves.
    return look_.barOnTop ? QRectF(frame.left(), bar.bottom(), frame.width(), frame.bottom() - bar.bottom())
                          : QRectF(frame.left(), frame.top(), frame.width(), bar.top() - frame.top());
}

void EyeTile::resizeEvent(QResizeEvent*) {
    // On every resize the spinner is re-centred on the picture area, at its size hint but never
    // below its minimum size.
    const QSize size = spinner_->sizeHint().expandedTo(spinner_->minimumSize());
    spinner_->setGeometry(
        QRect(pictureRect().center().toPoint() - QPoint(size.width() / 2, size.height() / 2), size));
}

void EyeTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF outer = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(outer, 12, 12);
    painter.save();
    // Clipping to the rounded rectangle (radius 12) trims the picture and the bar to the tile's
    // rounded corners.
    painter.setClipPath(shape);
    const QRectF picture = pictureRect();
    painter.fillRect(outer, theme::black);
    if (!image_.isNull())
        drawPicture(painter, picture, image_);
    else if (loaded_)
        paintIcon(painter, picture, icons::brokenImage, 40, whiteAt(0.38));
    const QRectF bar = barRect();
    painter.fillRect(bar, withOpacity(color_, 0.2));

    // The grade's chip at the bar's end, the label in the room before it, shortened to fit.
    QRectF labelArea = bar.adjusted(8, 0, -8, 0);
    if (!grade_.isEmpty()) {
        const QFont chipFont = theme::font(12, theme::bold);
        const QFontMetricsF chipMetrics(chipFont);
        // The chip is 20 px wider and 6 px taller than the grade text; for example, a 30 px wide
        // grade gives a 50 px chip at the bar's right inner edge.
        const QSizeF chip(chipMetrics.horizontalAdvance(grade_) + 20, chipMetrics.height() + 6);
        const QRectF chipRect(labelArea.right() - chip.width(), bar.center().y() - chip.height() / 2,
                              chip.width(), chip.height());
        BoxStyle chipBox;
        chipBox.fill = color_;
        chipBox.radius = 8;
        paintBox(painter, chipRect, chipBox);
        painter.setFont(chipFont);
        painter.setPen(theme::white);
        painter.drawText(chipRect, Qt::AlignCenter, grade_);
        // The label's area ends 6 px before the chip, so with a 50 px chip it loses 56 px at the
        // right.
        labelArea.setRight(chipRect.left() - 6);
    }
    const QFont labelFont = theme::font(look_.label);
    painter.setFont(labelFont);
    painter.setPen(look_.label.color);
    // The label is cut with an ellipsis at the end to the width that remains.
    painter.drawText(labelArea, int(look_.labelAlignment),
                     QFontMetricsF(labelFont).elidedText(label_, Qt::ElideRight, labelArea.width()));
    // Restoring removes the clip before the border is drawn. Otherwise the half of the 2 px stroke
    // lying outside the path would be cut away.
    painter.restore();
    painter.setPen(QPen(color_, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

} // namespace oravel
