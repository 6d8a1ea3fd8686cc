#pragma once

#include "engine/scan_record.h"

#include <QAbstractListModel>
#include <QRect>
#include <QStyledItemDelegate>

#include <optional>
#include <vector>

namespace oravel {

// The rows of the history list, in the order the database returned them. The cards are painted by
// HistoryCardDelegate; Qt::DisplayRole and Qt::AccessibleTextRole give a row's whole card as one text
// for assistive technology.
class HistoryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const std::vector<ScanRecord>& scans() const { return scans_; }
    const ScanRecord* scanAt(int row) const;
    // Replaces every row; the previous rows are handed back so the caller can release them elsewhere.
    std::vector<ScanRecord> setScans(std::vector<ScanRecord> scans);

private:
    std::vector<ScanRecord> scans_;
};

// Where the parts of one card go inside its row.
struct HistoryCardLayout {
    QRect card;
    QRect avatar;
    QRect name;
    QRect subtitle;
    // What the subtitle line reads: the age and the date, or the age alone when the date does not
    // fit beside it and goes onto a line of its own below (dateLine).
    QString subtitleText;
    std::optional<QRect> dateLine;
    QString dateText;
    std::optional<QRect> odChip;
    std::optional<QRect> osChip;
    QRect deleteButton;
};

// Paints a row as a card: sex avatar, name, age and date, the OD and OS chips, and a red delete
// button. A click on the delete button asks for the row's deletion, a click anywhere else for its
// details.
class HistoryCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kCardHeight = 80;
    static constexpr int kGap = 12; // between two cards

    using QStyledItemDelegate::QStyledItemDelegate;

    static HistoryCardLayout layoutCard(const QRect& row, const ScanRecord& scan);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

signals:
    void detailsRequested(int row);
    void deleteRequested(int row);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

} // namespace oravel
