#include "ui/hover.h"

#include <QMouseEvent>

namespace oravel {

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
    setCursor(Qt::PointingHandCursor);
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
    event->accept();
}

void TapArea::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasPressed = pressed_;
    pressed_ = false;
    update();
    if (event->button() == Qt::LeftButton && wasPressed && rect().contains(event->position().toPoint()))
        emit tapped();
}

} // namespace oravel
