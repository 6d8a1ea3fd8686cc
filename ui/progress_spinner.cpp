#include "ui/progress_spinner.h"

#include "ui/theme.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

namespace oravel {

ProgressSpinner::ProgressSpinner(int px, QWidget* parent)
    : QWidget(parent), px_(px), animation_(new QVariantAnimation(this)) {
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
    painter.setPen(QPen(theme::accent, 3, Qt::SolidLine, Qt::SquareCap));
    const double sweep = 30.0 + 240.0 * (0.5 - 0.5 * std::cos(turn_ * 2.0 * std::numbers::pi));
    const double start = -turn_ * 720.0;
    painter.drawArc(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), int(start * 16), int(-sweep * 16));
}

} // namespace oravel
