#pragma once

#include <QLabel>

namespace oravel {

// A one-line label that ends a text too long for its width with "…" instead of cutting it off, and
// lets its layout make it as narrow as needed.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    // The text as it is drawn at the present width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace oravel
