#pragma once

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QStringList>

namespace oravel {

// A scrolling column that is read rather than used, like the results of an examination. Tab stops on
// it once; the arrow keys go from one of its items to the next (Home and End to the first and the
// last), each scrolled into view with the focus ring around it. Screen readers read it as a document
// whose lines are its items: the item the keys reach, and every item in order with Say All.
//
// Its items are the widgets of the column that carry a spoken text (setSpokenText), in the column's
// order; the parts of an item are not items of their own. Controls in the column (buttons) keep their
// own stops of Tab after it.
class ReadingArea : public QScrollArea {
    Q_OBJECT
public:
    explicit ReadingArea(QWidget* parent = nullptr);

    // Shows `column` (replacing and deleting the one before) and finds its items; the current item
    // stays where it was, as far as the new column has items.
    void setColumn(QWidget* column);

    int itemCount() const { return int(items_.size()); }
    QWidget* item(int index) const;
    int currentItem() const { return current_; }

    // Whether moving to an item is told to screen readers (the keys) or not (a screen reader itself
    // moved there, reading on).
    enum Announce { Announced, Quietly };
    void setCurrentItem(int index, Announce announce = Announced);
    // Scrolls the item into view: all of it when it fits, its top otherwise.
    void revealItem(int index);

    // The items' spoken texts, one line each, and all of them joined by line breaks.
    QStringList lines() const;
    QString text() const;
    // Where a line starts in text(), and the line an offset of text() lies in.
    int lineStart(int line) const;
    int lineAt(int offset) const;

signals:
    void currentItemChanged(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Finds the items of the column shown.
    void refreshItems();
    void showRing();

    QList<QPointer<QWidget>> items_;
    int current_ = 0;
};

} // namespace oravel
