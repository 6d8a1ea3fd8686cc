#pragma once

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
class TapArea : public HoverAwareWidget {
    Q_OBJECT
public:
    explicit TapArea(QWidget* parent = nullptr);

    bool isPressed() const { return pressed_; }
    void cancelPress();

signals:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

} // namespace oravel
