/*
 * A row of buttons that either share its width or stack at full width, decided anew for each
 * width. shown() filters the kept buttons, stacksAt() picks the arrangement from their minimum
 * widths, and heightForWidth() and place() both follow that choice, so the height the layout is
 * told and the geometry set always agree. The row re-places its buttons after each addition,
 * resize and layout request.
 */
#include "ui/button_row.h"

#include <QEvent>

#include <algorithm>

namespace oravel {

ButtonRow::ButtonRow(QWidget* parent, int spacing) : QWidget(parent), spacing_(spacing) {
    // Height-for-width makes the parent layout ask heightForWidth, since stacking changes the
    // height a given width needs.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ButtonRow::addButton(QAbstractButton* button) {
    // A child added after the row is shown stays hidden until shown, hence the explicit show();
    // updateGeometry and place then take it into account.
    button->setParent(this);
    buttons_.emplace_back(button);
    button->show();
    updateGeometry();
    place();
}

std::vector<QAbstractButton*> ButtonRow::shown() const {
    std::vector<QAbstractButton*> result;
    // QPointer turns null once a button is destroyed; such buttons and hidden ones take no share
    // and no space.
    for (const QPointer<QAbstractButton>& button : buttons_)
        if (button && !button->isHidden())
            result.push_back(button);
    return result;
}

int ButtonRow::heightOf(const QAbstractButton* button) {
    // The sizeHint height, held within the button's own minimum and maximum height.
    return std::clamp(button->sizeHint().height(), button->minimumHeight(), button->maximumHeight());
}

bool ButtonRow::stacksAt(int width) const {
    const std::vector<QAbstractButton*> buttons = shown();
    // A single button, or none, always stands alone at the full width.
    if (buttons.size() < 2)
        return false;
    // E.g. 300 px, spacing 12, three buttons: (300 − 24) / 3 = 92, so any button whose minimum
    // width exceeds 92 stacks them all.
    const int share = (width - spacing_ * int(buttons.size() - 1)) / int(buttons.size());
    return std::any_of(buttons.begin(), buttons.end(),
                       [share](const QAbstractButton* b) { return b->minimumSizeHint().width() > share; });
}

QSize ButtonRow::sizeHint() const {
    int width = 0;
    int widest = 0;
    for (const QAbstractButton* button : shown()) {
        widest = std::max(widest, button->sizeHint().width());
        width += button->sizeHint().width();
    }
    const std::vector<QAbstractButton*> buttons = shown();
    // The larger of the natural widths plus spacing and the widest button times the count, so
    // equal shares come near the widest: hints 80 and 140 with spacing 12 give max(232, 280) =
    // 280.
    width = std::max(width + spacing_ * std::max(0, int(buttons.size()) - 1), widest * int(buttons.size()));
    return {width, heightForWidth(width)};
}

QSize ButtonRow::minimumSizeHint() const {
    int widest = 0;
    for (const QAbstractButton* button : shown())
        widest = std::max(widest, button->minimumSizeHint().width());
    // With two or more buttons the share at this width is below the widest, so the row stacks
    // here; one button simply fits.
    return {widest, heightForWidth(widest)};
}

int ButtonRow::heightForWidth(int width) const {
    const std::vector<QAbstractButton*> buttons = shown();
    int height = 0;
    if (stacksAt(width)) {
        for (const QAbstractButton* button : buttons)
            height += heightOf(button);
        height += spacing_ * std::max(0, int(buttons.size()) - 1);
    } else {
        for (const QAbstractButton* button : buttons)
            height = std::max(height, heightOf(button));
    }
    return height;
}

bool ButtonRow::event(QEvent* event) {
    // A button's label changed (a new language): the row may now stack or stand side by side.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void ButtonRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void ButtonRow::place() {
    const std::vector<QAbstractButton*> buttons = shown();
    if (buttons.empty())
        return;
    if (stacksAt(width())) {
        int y = 0;
        for (QAbstractButton* button : buttons) {
            const int h = heightOf(button);
            button->setGeometry(0, y, width(), h);
            y += h + spacing_;
        }
        return;
    }
    const int n = int(buttons.size());
    // E.g. 301 px, spacing 12, two buttons: share 144, the first spans 0–144 and the last starts
    // at 156 with 145.
    const int share = (width() - spacing_ * (n - 1)) / n;
    int x = 0;
    for (int i = 0; i < n; ++i) {
        // The last one takes what rounding left over.
        const int w = i == n - 1 ? width() - x : share;
        buttons[std::size_t(i)]->setGeometry(x, 0, w, height());
        x += w + spacing_;
    }
}

} // namespace oravel
