#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace oravel {

// Buttons side by side that share the row's width equally. When a label would not fit its share
// (a long language, a narrow window) they stand one above the other at the full width instead, so
// no label is cut and no text gets smaller than the theme's size.
class ButtonRow : public QWidget {
    Q_OBJECT
public:
    explicit ButtonRow(QWidget* parent = nullptr, int spacing = 12);

    // Takes the button into the row (it becomes a child of the row).
    void addButton(QAbstractButton* button);
    // The buttons stand one above the other at `width`.
    bool stacksAt(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<QAbstractButton*> shown() const;
    static int heightOf(const QAbstractButton* button);
    void place();

    std::vector<QPointer<QAbstractButton>> buttons_;
    int spacing_;
};

} // namespace oravel
