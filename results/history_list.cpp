/*
 * Shows the stored examinations as a scrolling list of painted cards and exposes each card to
 * assistive technology. HistoryListModel keeps the ScanRecords in one vector: setScans replaces
 * them in a reset, appendScans adds a page at the end, and fetchMore only emits moreWanted while
 * the last call said more exist. HistoryCardDelegate::layoutCard turns a row's rectangle and its
 * record into the rectangles of every part of a card; painting, click handling and the accessible
 * rectangles all use it, so they always agree. HistoryListView installs the accessibility factory
 * once and keeps one registered card and delete-button interface per row in cards_. It drops all
 * of them whenever the model's rows could be renumbered.
 */
#include "results/history_list.h"

#include "l10n/localization_scope.h"
#include "results/history_logic.h"
#include "results/stored_text.h"
#include "ui/focus_ring.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPersistentModelIndex>

#include <algorithm>

namespace oravel {

namespace {

// Space inside the card's edge; the avatar, chip height, gap between the two chips and delete
// button are in pixels.
constexpr int kPadding = 16;
constexpr int kAvatar = 48;
constexpr int kChipHeight = 22;
constexpr int kChipGap = 4;
constexpr int kDeleteButton = 40;

// Each font is built once, on first use, and shared by every card.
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

// The chip is its text's advance plus 8 pixels on each side: text 20 px wide gives a 36 px chip.
int chipWidth(const QString& text) {
    static const QFontMetrics metrics(chipFont());
    return metrics.horizontalAdvance(text) + 16;
}

// Anything not male, including an unknown sex, is drawn in pink.
const QColor& sexColor(Sex sex) {
    return sex == Sex::male ? theme::blue : theme::pink;
}

// The chip is filled at 20 % and bordered at 50 % of its colour, with the text in the full colour,
// centred.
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

// A flat list: no row has children.
int HistoryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(scans_.size());
}

// The same line serves as display and spoken text: name, subtitle, then OD and OS for each eye
// that has a picture. Rows out of range and other roles give an empty value.
QVariant HistoryListModel::data(const QModelIndex& index, int role) const {
    const ScanRecord* scan = scanAt(index.row());
    if (!scan || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    const auto& texts = l10n::localizationsOf();
    QString text =
        shownStoredName(scan->patient_name) + QStringLiteral(", ") + historyCardSubtitle(*scan, texts);
    if (scan->right_eye_path)
        text += QStringLiteral(", ") + texts.od();
    if (scan->left_eye_path)
        text += QStringLiteral(", ") + texts.os();
    return text;
}

// Null for a negative row or one past the end. The pointer is into the vector, so it can dangle
// after setScans or appendScans.
const ScanRecord* HistoryListModel::scanAt(int row) const {
    return row >= 0 && row < int(scans_.size()) ? &scans_[std::size_t(row)] : nullptr;
}

// Linear search; the first row with the id, or nullopt when none has it.
std::optional<int> HistoryListModel::rowOf(std::int64_t id) const {
    const auto found =
        std::find_if(scans_.begin(), scans_.end(), [id](const ScanRecord& scan) { return scan.id == id; });
    if (found == scans_.end())
        return std::nullopt;
    return int(found - scans_.begin());
}

// Only the root can fetch, and only while the last setScans or appendScans passed more = true.
bool HistoryListModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && more_;
}

// The model loads nothing itself; rows arrive only through setScans or appendScans.
void HistoryListModel::fetchMore(const QModelIndex& parent) {
    if (canFetchMore(parent))
        emit moreWanted();
}

// The swap happens between the reset's begin and end, and the previous records come back as the
// return value instead of being destroyed here.
std::vector<ScanRecord> HistoryListModel::setScans(std::vector<ScanRecord> scans, bool more) {
    beginResetModel();
    std::swap(scans_, scans);
    more_ = more;
    endResetModel();
    return scans;
}

void HistoryListModel::appendScans(std::vector<ScanRecord> scans, bool more) {
    // more_ is set before the empty check, so an empty last page with more = false still stops
    // further fetching.
    more_ = more;
    if (scans.empty())
        return;
    // With 20 rows and a page of 5, rows 20 to 24 are announced as inserted.
    const int first = int(scans_.size());
    beginInsertRows({}, first, first + int(scans.size()) - 1);
    scans_.insert(scans_.end(), std::make_move_iterator(scans.begin()), std::make_move_iterator(scans.end()));
    endInsertRows();
}

// A pure function of the row's rectangle and the record, so any caller can recompute it. The card
// is kCardHeight tall whatever the row's height; the row's remainder below it is the gap.
HistoryCardLayout HistoryCardDelegate::layoutCard(const QRect& row, const ScanRecord& scan) {
    const auto& texts = l10n::localizationsOf();
    HistoryCardLayout layout;
    layout.card = QRect(row.left(), row.top(), row.width(), kCardHeight);
    const QRect inner = layout.card.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    layout.avatar = QRect(inner.left(), layout.card.center().y() - kAvatar / 2 + 1, kAvatar, kAvatar);
    // Its right edge falls on the inner area's right edge, because a QRect's right() is left +
    // width − 1.
    layout.deleteButton =
        QRect(inner.right() - kDeleteButton + 1, layout.card.center().y() - kDeleteButton / 2 + 1,
              kDeleteButton, kDeleteButton);

    // Chips are laid out from the delete button leftwards; the gap between them is always kept.
    int right = layout.deleteButton.left() - 8;
    // Both chips are vertically centred on the card.
    const int chipTop = layout.card.center().y() - kChipHeight / 2 + 1;
    // OS is placed first, so it is the rightmost chip. With the delete button's left at 500, right
    // starts at 492, and a 36 px OS chip spans 457 to 492. After the 4 px gap, a 36 px OD chip
    // spans 417 to 452, leaving right at 416.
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

    // The text starts 16 px after the avatar.
    const int textLeft = layout.avatar.right() + 1 + 16;
    // Clamped to zero when the chips leave no room.
    const int textWidth = std::max(0, right - 8 - textLeft);
    const int nameHeight = nameMetrics().height();
    const int subtitleHeight = subtitleMetrics().height();
    layout.subtitleText = historyCardSubtitle(scan, texts);
    // In a narrow window the date goes below the age rather than being cut.
    const bool twoLines = subtitleMetrics().horizontalAdvance(layout.subtitleText) > textWidth;
    // The full subtitle is measured. When it does not fit, it is split into the age with the years
    // word and, on a third line, the date in kHistoryCardDatePattern.
    if (twoLines) {
        layout.subtitleText = QString::number(scan.patient_age) + QLatin1Char(' ') + texts.years();
        layout.dateText = formatHistoryDate(scan.scan_date, kHistoryCardDatePattern);
    }
    // Name, a 2 px gap and one or two subtitle lines, centred as a block on the card's middle.
    const int textHeight = nameHeight + 2 + subtitleHeight * (twoLines ? 2 : 1);
    const int top = layout.card.center().y() - textHeight / 2;
    layout.name = QRect(textLeft, top, textWidth, nameHeight);
    layout.subtitle = QRect(textLeft, top + nameHeight + 2, textWidth, subtitleHeight);
    if (twoLines)
        layout.dateLine = QRect(textLeft, layout.subtitle.bottom() + 1, textWidth, subtitleHeight);
    return layout;
}

// The full width of the view, with the gap below each card counted in the row.
QSize HistoryCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), kCardHeight + kGap};
}

// The layout is recomputed on every paint; nothing is cached between frames. Rows of any model
// other than HistoryListModel paint nothing.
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
    // The ring is drawn only when focus came from the keyboard. The card's radius shrinks by the
    // inset so its corners stay parallel to the ring's.
    if ((option.state & QStyle::State_HasFocus) && FocusRing::isKeyboardFocusVisible()) {
        // The keyboard's ring, as around every other control: the card draws back a little inside it.
        const int inset = FocusRing::kWidth + FocusRing::kGap;
        BoxStyle ring;
        ring.border = theme::accent;
        ring.borderWidth = FocusRing::kWidth;
        ring.radius = theme::cardRadius;
        paintBox(*painter, layout.card, ring);
        card.radius = theme::cardRadius - inset;
        paintBox(*painter, QRectF(layout.card).adjusted(inset, inset, -inset, -inset), card);
    } else {
        paintBox(*painter, layout.card, card);
    }

    // Both the avatar's colour and its icon come from the stored sex text.
    const QColor& avatarColor = sexColor(sexOfStoredText(scan->patient_sex));
    BoxStyle avatar;
    avatar.circle = true;
    avatar.fill = theme::withOpacity(avatarColor, 0.2);
    paintBox(*painter, layout.avatar, avatar);
    paintIcon(*painter, layout.avatar,
              sexOfStoredText(scan->patient_sex) == Sex::male ? icons::male : icons::female, 26, avatarColor);

    painter->setFont(nameFont());
    painter->setPen(theme::white);
    const QString name = shownStoredName(scan->patient_name);
    // Names too long for the text width end in an ellipsis rather than running under the chips.
    painter->drawText(layout.name, Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics().elidedText(name, Qt::ElideRight, layout.name.width()));
    painter->setFont(subtitleFont());
    painter->setPen(theme::whiteAt(0.6));
    painter->drawText(
        layout.subtitle, Qt::AlignLeft | Qt::AlignVCenter,
        subtitleMetrics().elidedText(layout.subtitleText, Qt::ElideRight, layout.subtitle.width()));
    // dateLine is set only by layoutCard's two-line case.
    if (layout.dateLine)
        painter->drawText(
            *layout.dateLine, Qt::AlignLeft | Qt::AlignVCenter,
            subtitleMetrics().elidedText(layout.dateText, Qt::ElideRight, layout.dateLine->width()));

    // OD in blue and OS in the success colour, matching the order laid out.
    if (layout.odChip)
        paintChip(*painter, *layout.odChip, texts.od(), theme::blue);
    if (layout.osChip)
        paintChip(*painter, *layout.osChip, texts.os(), theme::success);
    paintIcon(*painter, layout.deleteButton, icons::deleteForever, 24, theme::error);
    painter->restore();
}

bool HistoryCardDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                      const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Only releases act; presses and other events go to the base delegate.
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const auto* history = qobject_cast<const HistoryListModel*>(model);
    const ScanRecord* scan = history ? history->scanAt(index.row()) : nullptr;
    if (mouse->button() != Qt::LeftButton || !scan)
        return false;
    const HistoryCardLayout layout = layoutCard(option.rect, *scan);
    const QPoint at = mouse->position().toPoint();
    // Returning false leaves the event to the view.
    if (!layout.card.contains(at))
        return false; // the gap below a card
    // The delete button lies inside the card, so it is tested first; a release anywhere else on
    // the card opens the details.
    if (layout.deleteButton.contains(at))
        emit deleteRequested(index.row());
    else
        emit detailsRequested(index.row());
    return true;
}

// --- what assistive technology sees of the cards ---

namespace {

// What the card and its delete button share: the row they stand for, the view they are drawn in,
// and one press action.
class HistoryCardPart : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // view_ is a QPointer, so a deleted view makes the part invalid instead of dangling.
    HistoryCardPart(HistoryListView* view, int row) : view_(view), row_(row) {}

    // A row beyond the model's current count makes the part invalid, so removals are seen.
    bool isValid() const override { return view_ && view_->model() && row_ < view_->model()->rowCount(); }
    // No QObject stands behind a card; it exists only as painting.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    // Cards are read only; a client's text is ignored.
    void setText(QAccessible::Text, const QString&) override {}
    // Only the action interface is offered; every other kind is null.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    // Only the press action has a key, the one each part names.
    QStringList keyBindingsForAction(const QString& name) const override {
        return name == pressAction() ? QStringList{pressKey()} : QStringList{};
    }

    const HistoryListView* view() const { return view_; }
    int row() const { return row_; }

protected:
    virtual QString pressKey() const = 0;
    // Where the part of the card given by `part` is on the screen.
    QRect partRect(QRect HistoryCardLayout::*part) const {
        const std::optional<HistoryCardLayout> layout = view_ ? view_->cardLayout(row_) : std::nullopt;
        if (!layout)
            return {};
        const QRect inViewport = (*layout).*part;
        return QRect(view_->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
    }
    QModelIndex index() const { return view_->model()->index(row_, 0); }

    QPointer<HistoryListView> view_;
    int row_;
};

// One card: a list item named by its whole text; pressing it opens the details.
class HistoryCardAccessible : public HistoryCardPart {
public:
    using HistoryCardPart::HistoryCardPart;

    // The list's own interface, which the factory below supplies.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_); }
    QAccessibleInterface* child(int i) const override {
        // The delete button is the only child.
        return i == 0 && isValid() ? view_->deleteButtonAccessible(row_) : nullptr;
    }
    int childCount() const override { return 1; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return isValid() && child == view_->deleteButtonAccessible(row_) ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // x and y are screen coordinates, matching rect().
        QAccessibleInterface* button = child(0);
        return button && button->rect().contains(x, y) ? button : nullptr;
    }
    QString text(QAccessible::Text t) const override {
        // The name is the model's spoken line, which is the same as its display text.
        return t == QAccessible::Name && isValid() ? index().data(Qt::AccessibleTextRole).toString()
                                                   : QString();
    }
    QRect rect() const override { return partRect(&HistoryCardLayout::card); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    // A card scrolled out of the viewport, or in a hidden view, is reported invisible and off
    // screen. A card is focused only while the view has focus and it is current.
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.focusable = true;
        state.selectable = true;
        state.focused = view_->hasFocus() && view_->currentIndex() == index();
        state.selected = view_->selectionModel() && view_->selectionModel()->isSelected(index());
        const std::optional<HistoryCardLayout> layout = view_->cardLayout(row_);
        if (!view_->isVisible() || !layout || !layout->card.intersects(view_->viewport()->rect())) {
            state.invisible = true;
            state.offscreen = true;
        }
        return state;
    }

    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    // Pressing makes the card current and then asks the delegate for its details, as a click does.
    void doAction(const QString& name) override {
        if (!isValid())
            return;
        if (name == setFocusAction()) {
            view_->setFocus(Qt::OtherFocusReason);
            view_->setCurrentIndex(index());
        } else if (name == pressAction()) {
            view_->setCurrentIndex(index());
            if (HistoryCardDelegate* delegate = view_->cardDelegate())
                delegate->requestDetails(row_);
        }
    }

protected:
    // Return presses a card.
    QString pressKey() const override { return QStringLiteral("Return"); }
};

// The red delete button of one card: pressing it asks whether to delete the row.
class HistoryCardDeleteAccessible : public HistoryCardPart {
public:
    using HistoryCardPart::HistoryCardPart;

    QAccessibleInterface* parent() const override {
        // The card of the same row, made or found through the view.
        return isValid() ? view_->cardAccessible(row_) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    // The name is the localised delete word, the same for every card.
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? l10n::localizationsOf().deleteLabel() : QString();
    }
    QRect rect() const override { return partRect(&HistoryCardLayout::deleteButton); }
    QAccessible::Role role() const override { return QAccessible::Button; }
    // The button is hidden exactly when its card is.
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        if (QAccessibleInterface* card = parent())
            state.invisible = state.offscreen = card->state().invisible;
        return state;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        // Makes the row current before asking the delegate to delete it.
        if (name != pressAction() || !isValid())
            return;
        view_->setCurrentIndex(index());
        if (HistoryCardDelegate* delegate = view_->cardDelegate())
            delegate->requestDelete(row_);
    }

protected:
    // Delete presses the button.
    QString pressKey() const override { return QStringLiteral("Delete"); }
};

// The list itself: its children are the cards, in the order of the rows.
class HistoryListAccessible : public QAccessibleWidget {
public:
    // The widget is always the HistoryListView given here, which view() relies on.
    explicit HistoryListAccessible(HistoryListView* view) : QAccessibleWidget(view, QAccessible::List) {}

    // One child per model row; the cards' interfaces are made only when asked for.
    int childCount() const override { return view()->model() ? view()->model()->rowCount() : 0; }
    QAccessibleInterface* child(int index) const override {
        return index >= 0 && index < childCount() ? view()->cardAccessible(index) : nullptr;
    }
    // Asked for every child a client reads: the card knows its row, so no other card is made for it.
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* card = dynamic_cast<const HistoryCardAccessible*>(child);
        if (!card || card->view() != view() || card->row() >= childCount())
            return -1;
        // The row alone is not enough: an interface left from an earlier, dropped set may name the
        // same row, and only the registered one counts.
        return view()->cardAccessible(card->row()) == child ? card->row() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // Screen coordinates are mapped into the viewport before looking up the row.
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? view()->cardAccessible(index.row()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        // No card is the focus while the list itself lacks focus.
        const QModelIndex current = view()->currentIndex();
        return view()->hasFocus() && current.isValid() ? view()->cardAccessible(current.row()) : nullptr;
    }

private:
    HistoryListView* view() const { return static_cast<HistoryListView*>(widget()); }
};

// Other objects get null, so other factories and the defaults still apply.
QAccessibleInterface* historyListAccessible(const QString&, QObject* object) {
    if (auto* view = qobject_cast<HistoryListView*>(object))
        return new HistoryListAccessible(view);
    return nullptr;
}

} // namespace

HistoryListView::HistoryListView(QWidget* parent) : QListView(parent) {
    // The static lambda runs once, at the first view built, so the factory is installed once per
    // process.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(historyListAccessible);
        return true;
    }();
    (void)factoryInstalled;
}

HistoryListView::~HistoryListView() {
    // Deletes the interfaces still registered for this view's cards.
    dropCardAccessibles();
}

void HistoryListView::setModel(QAbstractItemModel* model) {
    // Signals of the previous model would otherwise keep dropping this view's interfaces.
    if (QAbstractItemModel* old = this->model())
        disconnect(old, nullptr, this, nullptr);
    dropCardAccessibles();
    QListView::setModel(model);
    if (!model)
        return;
    // The cards' interfaces name rows by number; other rows make them stale.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &HistoryListView::dropCardAccessibles);
    connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, &HistoryListView::dropCardAccessibles);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &HistoryListView::dropCardAccessibles);
    // A page added after the last row leaves every card where it was.
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex& parent, int first, int) {
                // An insert before the last row shifts row numbers, so every card is dropped. With
                // 20 rows, a page inserted from row 20 keeps them all.
                if (!parent.isValid() && first < this->model()->rowCount())
                    dropCardAccessibles();
            });
}

void HistoryListView::focusInEvent(QFocusEvent* event) {
    QListView::focusInEvent(event);
    // Nothing to focus in an empty list.
    if (!model() || model()->rowCount() == 0)
        return;
    QModelIndex current = currentIndex();
    if (!current.isValid()) {
        // A click makes the card under the pointer current itself.
        if (event->reason() == Qt::MouseFocusReason)
            return;
        // The first card in sight, so that the list does not jump.
        const QModelIndex first = indexAt(QPoint(1, 1));
        // indexAt(1, 1) is the card at the viewport's top left. Row 0 is used only when no card is
        // there.
        setCurrentIndex(first.isValid() ? first : model()->index(0, 0));
        current = currentIndex();
    } else if (selectionModel() && !selectionModel()->isSelected(current)) {
        // The current card is made selected, so focus and selection agree.
        selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
    }
    // The focus is told to assistive technology after this handler, as the list's: the card is
    // told of once that is done, or a screen reader says only "list".
    if (QAccessible::isActive())
        QMetaObject::invokeMethod(
            this,
            [this, row = QPersistentModelIndex(current)] {
                // Checked when it runs: the list may have lost focus, or the row may be gone or no
                // longer current. QPersistentModelIndex follows the row through inserts.
                if (!hasFocus() || !row.isValid() || row != currentIndex())
                    return;
                QAccessibleEvent focused(this, QAccessible::Focus);
                // The child number is the row, as HistoryListAccessible counts its children.
                focused.setChild(row.row());
                QAccessible::updateAccessibility(&focused);
            },
            Qt::QueuedConnection);
}

HistoryCardDelegate* HistoryListView::cardDelegate() const {
    // Null when another delegate is set; the accessible press actions then do nothing beyond
    // making the row current.
    return qobject_cast<HistoryCardDelegate*>(itemDelegate());
}

std::optional<HistoryCardLayout> HistoryListView::cardLayout(int row) const {
    const auto* history = qobject_cast<const HistoryListModel*>(model());
    const ScanRecord* scan = history ? history->scanAt(row) : nullptr;
    if (!scan)
        return std::nullopt;
    // Uses the same layout as painting, built on the row's visual rectangle, so accessible
    // rectangles match what is drawn.
    return HistoryCardDelegate::layoutCard(visualRect(history->index(row, 0)), *scan);
}

const HistoryListView::CardIds& HistoryListView::idsOf(int row) {
    // operator[] makes an empty entry for a new row. Both interfaces are registered together, once
    // per row, and the accessibility registry holds them by id.
    CardIds& ids = cards_[row];
    if (!ids.card) {
        ids.card = QAccessible::registerAccessibleInterface(new HistoryCardAccessible(this, row));
        ids.deleteButton =
            QAccessible::registerAccessibleInterface(new HistoryCardDeleteAccessible(this, row));
    }
    return ids;
}

QAccessibleInterface* HistoryListView::cardAccessible(int row) {
    return QAccessible::accessibleInterface(idsOf(row).card);
}

QAccessibleInterface* HistoryListView::deleteButtonAccessible(int row) {
    return QAccessible::accessibleInterface(idsOf(row).deleteButton);
}

void HistoryListView::dropCardAccessibles() {
    // The map is emptied first, then each id still registered is deleted, so an id the registry
    // has already dropped is skipped.
    for (const auto& [row, ids] : std::exchange(cards_, {})) {
        for (QAccessible::Id id : {ids.card, ids.deleteButton})
            if (id && QAccessible::accessibleInterface(id))
                QAccessible::deleteAccessibleInterface(id);
    }
}

} // namespace oravel
