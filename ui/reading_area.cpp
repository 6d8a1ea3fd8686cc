/*
 * Presents a column of widgets as a scrolling list of readable items that the keyboard steps
 * through one at a time. refreshItems collects, depth first, the visible widgets that have a
 * spoken text. A current index walks that list. Moving it reveals the item, moves the focus ring
 * while focused, and reports a text cursor at the item's line start to assistive technology.
 * lines, text, lineStart and lineAt present the items as text joined by newlines.
 */
#include "ui/reading_area.h"

#include "ui/accessibility.h"
#include "ui/focus_ring.h"
#include "ui/widgets.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>

namespace oravel {

namespace {

// The widgets under `root` that carry a spoken text, in the order they were built (which is the
// order they are shown in); a marked widget's own parts are not looked into.
void collectItems(QWidget* root, QList<QPointer<QWidget>>& items) {
    // Hidden widgets and windows are skipped. A widget with its own spoken text ends the descent
    // into its children.
    for (QObject* child : root->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->isWindow() || !widget->isVisibleTo(root))
            continue;
        if (!spokenText(widget).isEmpty())
            items.append(widget);
        else
            collectItems(widget, items);
    }
}

} // namespace

ReadingArea::ReadingArea(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    installKitAccessibility();
}

void ReadingArea::setColumn(QWidget* column) {
    // Keeps the scroll position across the column swap.
    const int scrolled = verticalScrollBar()->value();
    setWidget(column);
    refreshItems();
    verticalScrollBar()->setValue(scrolled);
}

void ReadingArea::refreshItems() {
    items_.clear();
    if (widget())
        collectItems(widget(), items_);
    // Keeps the current index in range; with no items it becomes 0.
    current_ = std::clamp(current_, 0, std::max(0, itemCount() - 1));
    // The area takes tab focus only when there is something to read.
    setFocusPolicy(items_.isEmpty() ? Qt::NoFocus : Qt::TabFocus);
    if (hasFocus())
        showRing();
}

QWidget* ReadingArea::item(int index) const {
    return index >= 0 && index < itemCount() ? items_[index].data() : nullptr;
}

QStringList ReadingArea::lines() const {
    QStringList texts;
    for (const QPointer<QWidget>& item : items_)
        texts << (item ? withoutZeroWidthSpaces(spokenText(item)).simplified() : QString());
    return texts;
}

QString ReadingArea::text() const {
    return lines().join(u'\n');
}

int ReadingArea::lineStart(int line) const {
    const QStringList all = lines();
    int offset = 0;
    // Each earlier line counts its length plus one for the newline. With lines "ab" and "cde",
    // lineStart(1) is 3 and lineStart(2) is 7; larger arguments stop at the line count.
    for (int i = 0; i < std::min(line, int(all.size())); ++i)
        offset += int(all[i].size()) + 1;
    return offset;
}

int ReadingArea::lineAt(int offset) const {
    const QStringList all = lines();
    int start = 0;
    for (int i = 0; i < all.size(); ++i) {
        start += int(all[i].size()) + 1;
        if (offset < start)
            return i;
    }
    return std::max(0, int(all.size()) - 1);
}

void ReadingArea::setCurrentItem(int index, Announce announce) {
    if (items_.isEmpty())
        return;
    // Out-of-range indices, such as Up on the first item, stay at the ends.
    index = std::clamp(index, 0, itemCount() - 1);
    const bool changed = index != current_;
    current_ = index;
    if (hasFocus())
        showRing(); // reveals it too
    else
        revealItem(index);
    if (changed)
        emit currentItemChanged(index);
    // The text cursor is reported only while focused, at the item's offset in text().
    if (announce == Announced && hasFocus()) {
        QAccessibleTextCursorEvent moved(this, lineStart(index));
        QAccessible::updateAccessibility(&moved);
    }
}

void ReadingArea::revealItem(int index) {
    if (QWidget* shown = item(index))
        revealInScrollAreas(shown, 0, 0);
}

void ReadingArea::keyPressEvent(QKeyEvent* event) {
    // Any modifier other than the keypad one leaves the key to the scroll area.
    if (items_.isEmpty() || event->modifiers() & ~Qt::KeypadModifier) {
        QScrollArea::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Down:
        setCurrentItem(current_ + 1);
        break;
    case Qt::Key_Up:
        setCurrentItem(current_ - 1);
        break;
    case Qt::Key_Home:
        setCurrentItem(0);
        break;
    case Qt::Key_End:
        setCurrentItem(itemCount() - 1);
        break;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp: {
        // A page further, and on the first item that shows there.
        QScrollArea::keyPressEvent(event);
        const int top = verticalScrollBar()->value();
        int first = itemCount() - 1;
        for (int i = 0; i < itemCount(); ++i)
            if (item(i) && item(i)->mapTo(widget(), QPoint(0, 0)).y() + item(i)->height() > top) {
                first = i;
                break;
            }
        setCurrentItem(first);
        return;
    }
    default:
        QScrollArea::keyPressEvent(event);
        return;
    }
    // Accepted only for the arrow, Home and End keys handled above.
    event->accept();
}

void ReadingArea::focusInEvent(QFocusEvent* event) {
    QScrollArea::focusInEvent(event);
    showRing();
}

void ReadingArea::focusOutEvent(QFocusEvent* event) {
    QScrollArea::focusOutEvent(event);
    // Clears this area's ring when focus leaves.
    FocusRing::setRingTarget(this, nullptr);
}

void ReadingArea::showRing() {
    revealItem(current_);
    FocusRing::setRingTarget(this, item(current_));
}

} // namespace oravel
