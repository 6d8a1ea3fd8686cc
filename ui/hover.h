#pragma once

#include <QAccessible>
#include <QWidget>

namespace oravel {

// A control that looks different while the mouse is over it (title-bar and window buttons, language
// rows). hoverOn and hoverOff are the two state changes they all share: set isHovered and redraw.
class HoverAwareWidget : public QWidget {
    Q_OBJECT
public:
    explicit HoverAwareWidget(QWidget* parent = nullptr);

    bool isHovered() const { return isHovered_; }

    void hoverOn();
    void hoverOff();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool isHovered_ = false;
};

// A hover-aware control that reports a tap: a left press and release both inside it. A drag that
// started on it (the title bar moving the window) calls cancelPress, so the release is no tap.
// Space or Enter taps it from the keyboard; screen readers see it as a button (or the role given)
// named by its accessible name, else its tooltip.
class TapArea : public HoverAwareWidget {
    Q_OBJECT
public:
    explicit TapArea(QWidget* parent = nullptr);

    void cancelPress();

    // What assistive tools are told it is: a button unless set (a choice tile is a radio button).
    void setAccessibleRole(QAccessible::Role role) { role_ = role; }
    QAccessible::Role accessibleRole() const { return role_; }
    // For a radio button or check box role: whether it is checked.
    void setAccessibleChecked(bool checked);
    bool isAccessibleChecked() const { return checked_; }
    // The name assistive tools read: the accessible name, else the tooltip.
    QString spokenName() const;
    void tap() { emit tapped(); }

signals:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool pressed_ = false;
    QAccessible::Role role_ = QAccessible::Button;
    bool checked_ = false;
};

} // namespace oravel
