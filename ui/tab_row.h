#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

namespace oravel {

// A row of tabs over a set of pages: the selected tab's label and underline in the accent, the
// others' labels white at 54 %. While the row has the room the tabs keep their natural widths,
// aligned left. When it has not, they share its width by what each label needs, their labels wrap
// between words onto at most two lines and, only where that is still too little, the text of all of
// them shrinks a step at a time; a word is broken (where its script allows) only when even the
// smallest text cannot keep it whole. Nothing scrolls and no label is cut, so every tab stays readable in a
// narrow window and in long languages.
class TabRow : public QWidget {
    Q_OBJECT
public:
    explicit TabRow(QWidget* parent = nullptr);

    int addTab(const QString& text);
    void setTabText(int index, const QString& text);
    QString tabText(int index) const;
    int count() const { return int(texts_.size()); }

    int currentIndex() const { return current_; }
    void setCurrentIndex(int index);

    // Where a tab is at the row's present width, the part of it its label is drawn in, and the font
    // of the labels (the same for all tabs).
    QRect tabRect(int index) const;
    QRect labelRect(int index) const;
    QFont labelFont() const;
    // The lines a tab's label is drawn in at the row's present width.
    QStringList labelLines(int index) const;
    // Lines break only between words at the present width (false only where even the smallest
    // text could not keep the words whole).
    bool keepsWordsWhole() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // How the tabs sit in a row of one width.
    struct Arrangement {
        int width = -1;
        int fontPx = 0;
        int paddingX = 0;
        int height = 0;
        bool keepWords = true;
        std::vector<int> tabWidths;
    };

    const Arrangement& arrangementFor(int width) const;
    Arrangement arrange(int width) const;
    int indexAt(QPoint pos) const;
    void textsChanged();
    // Tells screen readers that the focus is on the selected tab.
    void announceCurrentTab();

    std::vector<QString> texts_;
    int current_ = -1;
    int pressed_ = -1;
    mutable Arrangement cached_;
};

} // namespace oravel
