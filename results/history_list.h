#pragma once

#include "engine/scan_record.h"

#include <QAbstractListModel>
#include <QAccessible>
#include <QListView>
#include <QRect>
#include <QStyledItemDelegate>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace oravel {

// The rows of the history list read so far, in the order the database returned them; the list reads
// the rest a page at a time as it is scrolled to (canFetchMore, fetchMore and moreWanted). The cards
// are painted by HistoryCardDelegate; Qt::DisplayRole and Qt::AccessibleTextRole give a row's whole
// card as one text for assistive technology.
class HistoryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    // Asks for the next page (moreWanted); it arrives later through appendScans.
    void fetchMore(const QModelIndex& parent) override;

    const std::vector<ScanRecord>& scans() const { return scans_; }
    const ScanRecord* scanAt(int row) const;
    // The row of the scan with this id, when it is in the list.
    std::optional<int> rowOf(std::int64_t id) const;
    // Replaces every row; `more` says whether further rows can be read. The previous rows are handed
    // back so the caller can release them elsewhere.
    std::vector<ScanRecord> setScans(std::vector<ScanRecord> scans, bool more = false);
    // Adds the next page after the last row.
    void appendScans(std::vector<ScanRecord> scans, bool more);

signals:
    void moreWanted();

private:
    std::vector<ScanRecord> scans_;
    bool more_ = false;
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

    // What a click on a card or on its delete button asks for; assistive technology asks the same
    // through the cards' actions.
    void requestDetails(int row) { emit detailsRequested(row); }
    void requestDelete(int row) { emit deleteRequested(row); }

signals:
    void detailsRequested(int row);
    void deleteRequested(int row);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

// The list of history cards. Assistive technology sees each card as a list item whose press action
// opens its details, holding its delete button as a push button named "Delete" whose press action
// asks for the deletion, so the cards can be used without pointing at them.
class HistoryListView : public QListView {
    Q_OBJECT
public:
    explicit HistoryListView(QWidget* parent = nullptr);
    ~HistoryListView() override;

    void setModel(QAbstractItemModel* model) override;
    HistoryCardDelegate* cardDelegate() const;
    // Where a row's card and its delete button are, in the viewport's coordinates.
    std::optional<HistoryCardLayout> cardLayout(int row) const;

    // The accessible card of `row` and its delete button, made when first asked for and kept until
    // the rows change.
    QAccessibleInterface* cardAccessible(int row);
    QAccessibleInterface* deleteButtonAccessible(int row);

protected:
    // The focus coming to the list goes to its current card (the first when none is current), and
    // assistive technology is told so: the card is what is read, not only the list.
    void focusInEvent(QFocusEvent* event) override;

private:
    struct CardIds {
        QAccessible::Id card = 0;
        QAccessible::Id deleteButton = 0;
    };
    const CardIds& idsOf(int row);
    void dropCardAccessibles();

    std::map<int, CardIds> cards_;
};

} // namespace oravel
