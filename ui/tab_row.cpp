#include "ui/tab_row.h"

#include "ui/accessibility.h"
#include "ui/theme.h"

#include <QAccessible>

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace oravel {

namespace {

constexpr int kBasePx = 14;
// Below this the labels would no longer read comfortably; the row never shrinks them further.
constexpr int kSmallestPx = 10;
constexpr int kMaxLines = 2;
// Space left and right of a label: roomy while the tabs keep their natural widths, tight once they
// have to share the row.
constexpr int kNaturalPaddingX = 14;
constexpr int kSharedPaddingX = 4;
constexpr int kUnderline = 2;
// A little room beyond the measured text, so a label never touches the next one and rounding in
// how a font is measured never wraps it.
constexpr int kSlack = 2;

QFont labelFontAt(int px) {
    return theme::font(px, theme::medium);
}

constexpr QChar kWordJoiner(0x2060);

// Qt's line breaking lets a line end between any two characters of Japanese katakana, so inside a
// word such as クイックスタート. A word joiner at each such place keeps the word whole: the label then
// shrinks before it would break there. Between words, and between the characters of kanji and kana
// that the word boundaries keep apart, lines still break.
QString keepWordsWhole(const QString& text) {
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    QString result;
    qsizetype from = 0;
    for (qsizetype at = lines.toNextBoundary(); at > 0 && at < text.size(); at = lines.toNextBoundary()) {
        words.setPosition(at);
        if (words.isAtBoundary())
            continue;
        result += QStringView(text).mid(from, at - from);
        result += kWordJoiner;
        from = at;
    }
    result += QStringView(text).mid(from);
    return result;
}

// A label laid out in lines of `lineWidth`, broken between words (and between the characters of
// scripts written without spaces where a word ends there), never inside a word.
struct Wrapped {
    int lines = 0;
    double widest = 0.0; // the widest line; more than lineWidth when a word does not fit
    double height = 0.0;
};

Wrapped wrap(const QString& text, const QFont& font, double lineWidth, QTextLayout* into = nullptr,
             bool keepWords = true) {
    QTextLayout own;
    QTextLayout& layout = into ? *into : own;
    layout.setText(keepWords ? keepWordsWhole(text) : text);
    layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    Wrapped result;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, result.height));
        result.height += line.height();
        result.widest = std::max(result.widest, line.naturalTextWidth());
        ++result.lines;
    }
    layout.endLayout();
    return result;
}

int textWidth(const QString& text, const QFont& font) {
    return int(std::ceil(wrap(text, font, 1e6).widest));
}

bool fitsIn(const QString& text, const QFont& font, int labelWidth, bool keepWords) {
    const Wrapped w = wrap(text, font, labelWidth, nullptr, keepWords);
    return w.lines <= kMaxLines && w.widest <= labelWidth;
}

// The narrowest label width, between its longest word and its one-line width `natural`, at which
// `text` fits in kMaxLines lines.
int narrowestFit(const QString& text, const QFont& font, int natural, bool keepWords) {
    int low = int(std::ceil(wrap(text, font, 0.0, nullptr, keepWords).widest)); // the longest word
    int high = natural;
    if (low >= high)
        return high;
    while (low < high) {
        const int mid = (low + high) / 2;
        if (fitsIn(text, font, mid, keepWords))
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

} // namespace

TabRow::TabRow(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // Screen readers see the tabs one by one, as page tabs.
    installKitAccessibility();
}

int TabRow::addTab(const QString& text) {
    texts_.push_back(text);
    if (current_ < 0) {
        current_ = 0;
        setAccessibleName(text);
    }
    textsChanged();
    return count() - 1;
}

void TabRow::setTabText(int index, const QString& text) {
    if (index < 0 || index >= count() || texts_[std::size_t(index)] == text)
        return;
    texts_[std::size_t(index)] = text;
    if (index == current_)
        setAccessibleName(text);
    textsChanged();
}

QString TabRow::tabText(int index) const {
    return index >= 0 && index < count() ? texts_[std::size_t(index)] : QString();
}

void TabRow::setCurrentIndex(int index) {
    if (index < 0 || index >= count() || index == current_)
        return;
    current_ = index;
    setAccessibleName(texts_[std::size_t(index)]);
    update();
    announceCurrentTab();
    emit currentChanged(index);
}

void TabRow::textsChanged() {
    cached_ = {};
    updateGeometry();
    update();
}

TabRow::Arrangement TabRow::arrange(int width) const {
    Arrangement a;
    a.width = width;
    const int n = count();
    if (n == 0)
        return a;

    auto finish = [&](Arrangement& result) {
        const QFont font = labelFontAt(result.fontPx);
        double tallest = 0.0;
        for (int i = 0; i < n; ++i) {
            const int label = std::max(1, result.tabWidths[std::size_t(i)] - 2 * result.paddingX);
            tallest = std::max(tallest,
                               wrap(texts_[std::size_t(i)], font, label, nullptr, result.keepWords).height);
        }
        // One line sits in 12 px above and below; two lines in 8, so the row grows less.
        const int paddingY = tallest > QFontMetricsF(font).height() * 1.5 ? 8 : 12;
        result.height = int(std::ceil(tallest)) + 2 * paddingY;
    };

    // Natural widths, aligned left, while they fit.
    {
        const QFont font = labelFontAt(kBasePx);
        std::vector<int> natural;
        for (const QString& text : texts_)
            natural.push_back(textWidth(text, font) + 2 * kNaturalPaddingX + kSlack);
        if (std::accumulate(natural.begin(), natural.end(), 0) <= width) {
            a.fontPx = kBasePx;
            a.paddingX = kNaturalPaddingX;
            a.tabWidths = natural;
            finish(a);
            return a;
        }
    }

    // Sharing the row: each tab gets at least what its label needs in two lines, and the rest of
    // the row goes to the tabs whose labels would rather have more, so they wrap less. Words stay
    // whole while a smaller text lets them; only where even the smallest text cannot keep them whole
    // do lines break wherever the script allows (between the characters of a katakana word).
    a.paddingX = kSharedPaddingX;
    for (const bool keepWords : {true, false}) {
        bool placed = false;
        for (int px = kBasePx; px >= kSmallestPx; --px) {
            const QFont font = labelFontAt(px);
            std::vector<int> natural;
            std::vector<int> needed;
            for (const QString& text : texts_) {
                const int one = textWidth(text, font);
                natural.push_back(one + 2 * a.paddingX + kSlack);
                needed.push_back(narrowestFit(text, font, one, keepWords) + 2 * a.paddingX + kSlack);
            }
            const int neededSum = std::accumulate(needed.begin(), needed.end(), 0);
            if (neededSum > width && (px > kSmallestPx || keepWords))
                continue;
            a.fontPx = px;
            a.keepWords = keepWords;
            a.tabWidths = needed;
            if (neededSum > width) {
                // Too narrow even for the smallest text: share by need, however little that leaves.
                for (int i = 0; i < n; ++i)
                    a.tabWidths[std::size_t(i)] = needed[std::size_t(i)] * width / std::max(1, neededSum);
            } else {
                const int extra = width - neededSum;
                int room = 0;
                for (int i = 0; i < n; ++i)
                    room += natural[std::size_t(i)] - needed[std::size_t(i)];
                for (int i = 0; i < n; ++i) {
                    const int wants = natural[std::size_t(i)] - needed[std::size_t(i)];
                    a.tabWidths[std::size_t(i)] +=
                        room <= extra ? wants + (extra - room) / n : int(std::int64_t(extra) * wants / room);
                }
            }
            // The row is filled to its end.
            const int used = std::accumulate(a.tabWidths.begin(), a.tabWidths.end(), 0);
            a.tabWidths.back() += std::max(0, width - used);
            placed = true;
            break;
        }
        if (placed)
            break;
    }
    finish(a);
    return a;
}

const TabRow::Arrangement& TabRow::arrangementFor(int width) const {
    if (cached_.width != width)
        cached_ = arrange(width);
    return cached_;
}

QSize TabRow::sizeHint() const {
    const QFont font = labelFontAt(kBasePx);
    int width = 0;
    for (const QString& text : texts_)
        width += textWidth(text, font) + 2 * kNaturalPaddingX + kSlack;
    return {width, arrange(width).height};
}

QSize TabRow::minimumSizeHint() const {
    // The height at a given width comes from heightForWidth; this is the one-line height.
    return {count() * 2 * kSharedPaddingX, sizeHint().height()};
}

int TabRow::heightForWidth(int width) const {
    return width == cached_.width ? cached_.height : arrange(width).height;
}

QRect TabRow::tabRect(int index) const {
    const Arrangement& a = arrangementFor(width());
    if (index < 0 || index >= int(a.tabWidths.size()))
        return {};
    int x = 0;
    for (int i = 0; i < index; ++i)
        x += a.tabWidths[std::size_t(i)];
    return QRect(x, 0, a.tabWidths[std::size_t(index)], height());
}

QRect TabRow::labelRect(int index) const {
    const int padding = arrangementFor(width()).paddingX;
    return tabRect(index).adjusted(padding, 0, -padding, -kUnderline);
}

bool TabRow::keepsWordsWhole() const {
    return arrangementFor(width()).keepWords;
}

QFont TabRow::labelFont() const {
    return labelFontAt(std::max(kSmallestPx, arrangementFor(width()).fontPx));
}

QStringList TabRow::labelLines(int index) const {
    if (index < 0 || index >= count())
        return {};
    QTextLayout layout;
    wrap(texts_[std::size_t(index)], labelFont(), std::max(1, labelRect(index).width()), &layout,
         keepsWordsWhole());
    QStringList lines;
    for (int l = 0; l < layout.lineCount(); ++l) {
        const QTextLine line = layout.lineAt(l);
        lines << layout.text().mid(line.textStart(), line.textLength()).remove(kWordJoiner);
    }
    return lines;
}

int TabRow::indexAt(QPoint pos) const {
    for (int i = 0; i < count(); ++i)
        if (tabRect(i).contains(pos))
            return i;
    return -1;
}

void TabRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = labelFont();
    for (int i = 0; i < count(); ++i) {
        const QRect label = labelRect(i);
        const bool selected = i == current_;
        QTextLayout layout;
        const Wrapped wrapped =
            wrap(texts_[std::size_t(i)], font, std::max(1, label.width()), &layout, keepsWordsWhole());
        const double top = label.top() + (label.height() - wrapped.height) / 2.0;
        for (int l = 0; l < layout.lineCount(); ++l) {
            QTextLine line = layout.lineAt(l);
            line.setPosition(QPointF((label.width() - line.naturalTextWidth()) / 2.0, line.position().y()));
        }
        painter.setPen(selected ? theme::accent : theme::whiteAt(0.54));
        layout.draw(&painter, QPointF(label.left(), top));
        const QRect tab = tabRect(i);
        if (selected)
            painter.fillRect(QRect(tab.left(), tab.bottom() + 1 - kUnderline, tab.width(), kUnderline),
                             theme::accent);
        if (selected && hasFocus()) {
            painter.setPen(QPen(theme::whiteAt(0.3), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(tab).adjusted(1.5, 1.5, -1.5, -1.5 - kUnderline), 4, 4);
        }
    }
}

void TabRow::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()) : -1;
    event->accept();
}

void TabRow::mouseReleaseEvent(QMouseEvent* event) {
    const int index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index >= 0 && index == pressed_)
        setCurrentIndex(index);
    pressed_ = -1;
    event->accept();
}

void TabRow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
        setCurrentIndex(std::max(0, current_ - 1));
        break;
    case Qt::Key_Right:
        setCurrentIndex(std::min(count() - 1, current_ + 1));
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TabRow::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // After the focus event Qt sends for the row itself, so the selected tab is what gets read.
    QTimer::singleShot(0, this, &TabRow::announceCurrentTab);
}

void TabRow::announceCurrentTab() {
    if (!hasFocus() || current_ < 0)
        return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(current_);
    QAccessible::updateAccessibility(&focus);
}

void TabRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    update();
}

} // namespace oravel
