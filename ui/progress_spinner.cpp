/*
 * Draws an endless spinner as an arc whose angle and length follow one looping 1333 ms animation.
 * The animation runs only between show and hide events, and each step stores its value and
 * repaints.
 */
#include "ui/progress_spinner.h"

#include "ui/theme.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace oravel {

ProgressSpinner::ProgressSpinner(int px, QWidget* parent, const QColor& color)
    : QWidget(parent), color_(color), px_(px), animation_(new QVariantAnimation(this)) {
    setFixedSize(px, px);
    animation_->setDuration(1333);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setLoopCount(-1);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        turn_ = v.toDouble();
        update();
    });
}

void ProgressSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    animation_->start();
}

void ProgressSpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    animation_->stop();
}

void ProgressSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is a twelfth of the size but at least 2; a size of 40 gives about 3.33.
    const double pen = std::max(2.0, px_ / 12.0);
    painter.setPen(QPen(color_, pen, Qt::SolidLine, Qt::SquareCap));
    // The sweep is 30° at turn 0 and 1, and 270° at turn 0.5.
    const double sweep = 30.0 + 240.0 * (0.5 - 0.5 * std::cos(turn_ * 2.0 * std::numbers::pi));
    const double start = -turn_ * 720.0;
    const double inset = pen / 2;
    // The start turns two full circles backwards per loop. Qt angles are in sixteenths of a
    // degree, and a negative sweep runs clockwise. The half-pen inset keeps the stroke inside the
    // widget.
    painter.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), int(start * 16), int(-sweep * 16));
}

} // namespace oravel
