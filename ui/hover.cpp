/*
 * Tracks hover for widgets and builds TapArea on top of it. A tap is a left press and release
 * inside the area, Space or Enter, or a press action from assistive tools. A factory, installed
 * when the first TapArea is made, gives each TapArea an accessible interface. That interface reads
 * the role, name and checked state from the area and emits tapped() for its actions.
 */
#include "ui/hover.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>

namespace oravel {

namespace {

// What assistive tools see of a TapArea: its role, its name and the press action.
class TapAreaAccessible : public QAccessibleWidget {
public:
    explicit TapAreaAccessible(TapArea* area) : QAccessibleWidget(area, area->accessibleRole()) {
        addControllingSignal(QStringLiteral("tapped()"));
    }

    QAccessible::Role role() const override { return area()->accessibleRole(); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return area()->spokenName();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const QAccessible::Role r = role();
        if (r == QAccessible::RadioButton || r == QAccessible::CheckBox) {
            state.checkable = true;
            // Only these two roles report checkable and checked; a button reports neither.
            state.checked = area()->isAccessibleChecked();
        }
        return state;
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& name) override {
        // Both the press action and the set-focus action tap it.
        if (name == pressAction() || name == setFocusAction())
            area()->tap();
    }

private:
    TapArea* area() const { return static_cast<TapArea*>(widget()); }
};

QAccessibleInterface* tapAreaAccessible(const QString& className, QObject* object) {
    if (auto* area = qobject_cast<TapArea*>(object); area && className != QLatin1String("QWidget"))
        return new TapAreaAccessible(area);
    return nullptr;
}

} // namespace

HoverAwareWidget::HoverAwareWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_Hover);
}

void HoverAwareWidget::hoverOn() {
    isHovered_ = true;
    update();
}

void HoverAwareWidget::hoverOff() {
    isHovered_ = false;
    update();
}

void HoverAwareWidget::enterEvent(QEnterEvent* event) {
    hoverOn();
    QWidget::enterEvent(event);
}

void HoverAwareWidget::leaveEvent(QEvent* event) {
    hoverOff();
    QWidget::leaveEvent(event);
}

TapArea::TapArea(QWidget* parent) : HoverAwareWidget(parent) {
    // The static initializer runs only on the first TapArea constructed, so the factory is
    // installed once per process.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(tapAreaAccessible);
        return true;
    }();
    (void)factoryInstalled;
    setCursor(Qt::PointingHandCursor);
    // With TabFocus only, a click does not give it the focus.
    setFocusPolicy(Qt::TabFocus);
}

void TapArea::setAccessibleChecked(bool checked) {
    // An unchanged value sends no state-change event.
    if (checked_ == checked)
        return;
    checked_ = checked;
    QAccessible::State changed;
    // The event marks only the checked flag as changed; tools read the new value back through
    // state().
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

QString TapArea::spokenName() const {
    return accessibleName().isEmpty() ? toolTip() : accessibleName();
}

void TapArea::keyPressEvent(QKeyEvent* event) {
    // The tap fires on the key press itself. Other keys go to the base class, which ignores them
    // so that the parent can handle them.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit tapped();
        event->accept();
        return;
    }
    HoverAwareWidget::keyPressEvent(event);
}

void TapArea::cancelPress() {
    pressed_ = false;
    update();
}

void TapArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        update();
    }
    // A press of any button is accepted and so does not reach the parent, but only the left button
    // arms a tap.
    event->accept();
}

void TapArea::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasPressed = pressed_;
    pressed_ = false;
    update();
    // Example: a press followed by a drag outside and a release gives no tap, and neither does a
    // release after cancelPress has disarmed it.
    if (event->button() == Qt::LeftButton && wasPressed && rect().contains(event->position().toPoint()))
        emit tapped();
}

} // namespace oravel
