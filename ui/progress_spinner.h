#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace oravel {

// The endless circular progress indicator: an accent arc that grows and shrinks while it turns. It
// only animates while shown.
class ProgressSpinner : public QWidget {
    Q_OBJECT
public:
    explicit ProgressSpinner(int px = 40, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {px_, px_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int px_;
    double turn_ = 0.0;
    QVariantAnimation* animation_;
};

} // namespace oravel
