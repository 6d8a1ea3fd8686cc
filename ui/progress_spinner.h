#pragma once

#include "ui/theme.h"

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace oravel {

// The endless circular progress indicator: an arc (accent unless told) that grows and shrinks while
// it turns. It only animates while shown.
class ProgressSpinner : public QWidget {
    Q_OBJECT
public:
    explicit ProgressSpinner(int px = 40, QWidget* parent = nullptr, const QColor& color = theme::accent);

    QSize sizeHint() const override { return {px_, px_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor color_;
    int px_;
    double turn_ = 0.0;
    QVariantAnimation* animation_;
};

} // namespace oravel
