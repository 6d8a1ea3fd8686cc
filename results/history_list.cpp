#include "results/history_list.h"

#include "l10n/localization_scope.h"
#include "results/history_logic.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace oravel {

namespace {

constexpr int kPadding = 16;
constexpr int kAvatar = 48;
constexpr int kChipHeight = 22;
constexpr int kChipGap = 4;
constexpr int kDeleteButton = 40;

const QFont& nameFont() {
    static const QFont font = theme::font(16, theme::bold);
    return font;
}
const QFont& subtitleFont() {
    static const QFont font = theme::font(13);
    return font;
}
const QFont& chipFont() {
    static const QFont font = theme::font(11, theme::bold);
    return font;
}

// Metrics are looked up for every card of every frame; making them once keeps scrolling smooth.
const QFontMetrics& nameMetrics() {
    static const QFontMetrics metrics(nameFont());
    return metrics;
}
const QFontMetrics& subtitleMetrics() {
    static const QFontMetrics metrics(subtitleFont());
    return metrics;
}

int chipWidth(const QString& text) {
    static const QFontMetrics metrics(chipFont());
    return metrics.horizontalAdvance(text) + 16;
}

const QColor& sexColor(Sex sex) {
    return sex == Sex::male ? theme::blue : theme::pink;
}

void paintChip(QPainter& painter, const QRect& rect, const QString& text, const QColor& color) {
    BoxStyle style;
    style.fill = theme::withOpacity(color, 0.2);
    style.border = theme::withOpacity(color, 0.5);
    style.borderWidth = 1;
    style.radius = 6;
    paintBox(painter, rect, style);
    painter.setFont(chipFont());
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, text);
}

} // namespace

int HistoryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(scans_.size());
}

QVariant HistoryListModel::data(const QModelIndex& index, int role) const {
    const ScanRecord* scan = scanAt(index.row());
    if (!scan || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    const auto& texts = l10n::localizationsOf();
    QString text =
        QString::fromStdString(scan->patient_name) + QStringLiteral(", ") + historyCardSubtitle(*scan, texts);
    if (scan->right_eye_path)
        text += QStringLiteral(", ") + texts.od();
    if (scan->left_eye_path)
        text += QStringLiteral(", ") + texts.os();
    return text;
}

const ScanRecord* HistoryListModel::scanAt(int row) const {
    return row >= 0 && row < int(scans_.size()) ? &scans_[std::size_t(row)] : nullptr;
}

std::vector<ScanRecord> HistoryListModel::setScans(std::vector<ScanRecord> scans) {
    beginResetModel();
    std::swap(scans_, scans);
    endResetModel();
    return scans;
}

HistoryCardLayout HistoryCardDelegate::layoutCard(const QRect& row, const ScanRecord& scan) {
    const auto& texts = l10n::localizationsOf();
    HistoryCardLayout layout;
    layout.card = QRect(row.left(), row.top(), row.width(), kCardHeight);
    const QRect inner = layout.card.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    layout.avatar = QRect(inner.left(), layout.card.center().y() - kAvatar / 2 + 1, kAvatar, kAvatar);
    layout.deleteButton =
        QRect(inner.right() - kDeleteButton + 1, layout.card.center().y() - kDeleteButton / 2 + 1,
              kDeleteButton, kDeleteButton);

    // Chips are laid out from the delete button leftwards; the gap between them is always kept.
    int right = layout.deleteButton.left() - 8;
    const int chipTop = layout.card.center().y() - kChipHeight / 2 + 1;
    if (scan.left_eye_path) {
        const int width = chipWidth(texts.os());
        layout.osChip = QRect(right - width + 1, chipTop, width, kChipHeight);
        right -= width;
    }
    right -= kChipGap;
    if (scan.right_eye_path) {
        const int width = chipWidth(texts.od());
        layout.odChip = QRect(right - width + 1, chipTop, width, kChipHeight);
        right -= width;
    }

    const int textLeft = layout.avatar.right() + 1 + 16;
    const int textWidth = std::max(0, right - 8 - textLeft);
    const int nameHeight = nameMetrics().height();
    const int subtitleHeight = subtitleMetrics().height();
    layout.subtitleText = historyCardSubtitle(scan, texts);
    // In a narrow window the date goes below the age rather than being cut.
    const bool twoLines = subtitleMetrics().horizontalAdvance(layout.subtitleText) > textWidth;
    if (twoLines) {
        layout.subtitleText = QString::number(scan.patient_age) + QLatin1Char(' ') + texts.years();
        layout.dateText = formatHistoryDate(scan.scan_date, kHistoryCardDatePattern);
    }
    const int textHeight = nameHeight + 2 + subtitleHeight * (twoLines ? 2 : 1);
    const int top = layout.card.center().y() - textHeight / 2;
    layout.name = QRect(textLeft, top, textWidth, nameHeight);
    layout.subtitle = QRect(textLeft, top + nameHeight + 2, textWidth, subtitleHeight);
    if (twoLines)
        layout.dateLine = QRect(textLeft, layout.subtitle.bottom() + 1, textWidth, subtitleHeight);
    return layout;
}

QSize HistoryCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), kCardHeight + kGap};
}

void HistoryCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const auto* model = qobject_cast<const HistoryListModel*>(index.model());
    const ScanRecord* scan = model ? model->scanAt(index.row()) : nullptr;
    if (!scan)
        return;
    const auto& texts = l10n::localizationsOf();
    const HistoryCardLayout layout = layoutCard(option.rect, *scan);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    BoxStyle card;
    card.fill = theme::surface;
    card.radius = theme::cardRadius;
    if (option.state & QStyle::State_HasFocus) {
        card.border = theme::withOpacity(theme::accent, 0.5);
        card.borderWidth = 1;
    }
    paintBox(*painter, layout.card, card);

    const QColor& avatarColor = sexColor(sexOfStoredText(scan->patient_sex));
    BoxStyle avatar;
    avatar.circle = true;
    avatar.fill = theme::withOpacity(avatarColor, 0.2);
    paintBox(*painter, layout.avatar, avatar);
    paintIcon(*painter, layout.avatar,
              sexOfStoredText(scan->patient_sex) == Sex::male ? icons::male : icons::female, 26, avatarColor);

    painter->setFont(nameFont());
    painter->setPen(theme::white);
    const QString name = QString::fromStdString(scan->patient_name);
    painter->drawText(layout.name, Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics().elidedText(name, Qt::ElideRight, layout.name.width()));
    painter->setFont(subtitleFont());
    painter->setPen(theme::whiteAt(0.6));
    painter->drawText(
        layout.subtitle, Qt::AlignLeft | Qt::AlignVCenter,
        subtitleMetrics().elidedText(layout.subtitleText, Qt::ElideRight, layout.subtitle.width()));
    if (layout.dateLine)
        painter->drawText(
            *layout.dateLine, Qt::AlignLeft | Qt::AlignVCenter,
            subtitleMetrics().elidedText(layout.dateText, Qt::ElideRight, layout.dateLine->width()));

    if (layout.odChip)
        paintChip(*painter, *layout.odChip, texts.od(), theme::blue);
    if (layout.osChip)
        paintChip(*painter, *layout.osChip, texts.os(), theme::success);
    paintIcon(*painter, layout.deleteButton, icons::deleteForever, 24, theme::error);
    painter->restore();
}

bool HistoryCardDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                      const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const auto* history = qobject_cast<const HistoryListModel*>(model);
    const ScanRecord* scan = history ? history->scanAt(index.row()) : nullptr;
    if (mouse->button() != Qt::LeftButton || !scan)
        return false;
    const HistoryCardLayout layout = layoutCard(option.rect, *scan);
    const QPoint at = mouse->position().toPoint();
    if (!layout.card.contains(at))
        return false; // the gap below a card
    if (layout.deleteButton.contains(at))
        emit deleteRequested(index.row());
    else
        emit detailsRequested(index.row());
    return true;
}

} // namespace oravel
