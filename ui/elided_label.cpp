/*
 * Draws a label's text cut to its current width, ending in an ellipsis. paintEvent draws exactly
 * the string that shownText returns.
 */
#include "ui/elided_label.h"

#include <QPainter>
#include <QStyle>

namespace oravel {

QString ElidedLabel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}

} // namespace oravel
