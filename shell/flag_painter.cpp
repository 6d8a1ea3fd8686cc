/*
 * Draws small, simplified flags for language codes and shows one in a fixed-size widget. paintFlag
 * normalises the code, picks a drawing by exact match and places every shape relative to the given
 * area through its `at` helper. The helpers above it rely on the pen that paintFlag clears, and
 * they draw inside the painter state it saves and restores. FlagWidget clips that drawing to a
 * rounded outline, then strokes its border over it.
 */
#include "shell/flag_painter.h"

#include "l10n/locale.h"
#include "ui/theme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace oravel {

namespace {

// The flags' sectors are drawn with this value, not the exact pi.
constexpr double kHalfTurn = 3.14159;

// A sector of a circle in the square `box`, from `start` sweeping `sweep`, both in radians clockwise
// from the positive x axis, joined to the centre.
void paintSector(QPainter& painter, const QRectF& box, double start, double sweep, const QColor& color) {
    // QPainter counts sixteenths of a degree, counter-clockwise.
    auto sixteenths = [](double radians) { return int(std::lround(-radians * 180.0 / M_PI * 16.0)); };
    // The angle is negated so that clockwise radians become Qt's counter-clockwise sixteenths.
    // kHalfTurn gives lround(-2879.998) = -2880, the same as exact pi, so the two halves of the
    // "ko" drawing meet. drawPie uses the current pen, which paintFlag has set to none.
    painter.setBrush(color);
    painter.drawPie(box, sixteenths(start), sixteenths(sweep));
}

void horizontalThirds(QPainter& painter, const QRectF& a, const QColor& top, const QColor& middle,
                      const QColor& bottom) {
    // The last band takes whatever height the first two leave, so the three bands end exactly on
    // the area's bottom edge.
    const double h = a.height() / 3.0;
    painter.fillRect(QRectF(a.left(), a.top(), a.width(), h), top);
    painter.fillRect(QRectF(a.left(), a.top() + h, a.width(), h), middle);
    painter.fillRect(QRectF(a.left(), a.top() + 2 * h, a.width(), a.height() - 2 * h), bottom);
}

void verticalThirds(QPainter& painter, const QRectF& a, const QColor& left, const QColor& middle,
                    const QColor& right) {
    // The right band takes whatever width the first two leave, so the three bands end exactly on
    // the area's right edge.
    const double w = a.width() / 3.0;
    painter.fillRect(QRectF(a.left(), a.top(), w, a.height()), left);
    painter.fillRect(QRectF(a.left() + w, a.top(), w, a.height()), middle);
    painter.fillRect(QRectF(a.left() + 2 * w, a.top(), a.width() - 2 * w, a.height()), right);
}

} // namespace

void paintFlag(QPainter& painter, const QRectF& a, std::string_view languageCode) {
    // A code that matches none of the drawings below after normalisation falls through to the grey
    // fill at the end.
    const std::string_view code = l10n::normalizedLanguageCode(languageCode);
    const double W = a.width();
    const double H = a.height();
    // Maps offsets inside the area to painter coordinates. Two such points make a QRectF from its
    // top-left and bottom-right corners.
    auto at = [&](double x, double y) { return QPointF(a.left() + x, a.top() + y); };
    // The brush, pen and antialiasing set here and in the helpers are undone by the restore at the
    // end, so the caller's painter comes back unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor white(0xFF, 0xFF, 0xFF);
    if (code == "en") {
        const QColor red(0xB2, 0x22, 0x34);
        // Seven equal stripes with even indices red gives four red and three white; on a 22 px
        // widget each is about 3.14 px high. The block after the loop covers the top-left 40 % of
        // the width by 57 % of the height.
        for (int i = 0; i < 7; ++i)
            painter.fillRect(QRectF(at(0, i * H / 7.0), QSizeF(W, H / 7.0)), i % 2 == 0 ? red : white);
        painter.fillRect(QRectF(at(0, 0), at(0.4 * W, 0.57 * H)), QColor(0x3C, 0x3B, 0x6E));
    } else if (code == "es") {
        // Bands of a quarter, a half and a quarter of the height.
        painter.fillRect(QRectF(at(0, 0), at(W, 0.25 * H)), QColor(0xAA, 0x15, 0x1B));
        painter.fillRect(QRectF(at(0, 0.25 * H), at(W, 0.75 * H)), QColor(0xF1, 0xBF, 0x00));
        painter.fillRect(QRectF(at(0, 0.75 * H), at(W, H)), QColor(0xAA, 0x15, 0x1B));
    } else if (code == "fr") {
        verticalThirds(painter, a, QColor(0x00, 0x23, 0x95), white, QColor(0xED, 0x29, 0x39));
    } else if (code == "de") {
        horizontalThirds(painter, a, QColor(0x00, 0x00, 0x00), QColor(0xDD, 0x00, 0x00),
                         QColor(0xFF, 0xCC, 0x00));
    } else if (code == "pt") {
        painter.fillRect(a, QColor(0x00, 0x97, 0x39));
        QPainterPath diamond;
        // Each corner of the diamond sits 15 % in from the middle of an edge.
        diamond.moveTo(at(0.5 * W, 0.15 * H));
        diamond.lineTo(at(0.85 * W, 0.5 * H));
        diamond.lineTo(at(0.5 * W, 0.85 * H));
        diamond.lineTo(at(0.15 * W, 0.5 * H));
        diamond.closeSubpath();
        painter.fillPath(diamond, QColor(0xFE, 0xDD, 0x00));
    } else if (code == "ru") {
        horizontalThirds(painter, a, white, QColor(0x00, 0x39, 0xA6), QColor(0xD5, 0x2B, 0x1E));
    } else if (code == "zh") {
        painter.fillRect(a, QColor(0xDE, 0x29, 0x10));
        painter.setBrush(QColor(0xFF, 0xDE, 0x00));
        // The radius follows the height only: 3.3 px on a 22 px widget, centred a quarter across
        // and 35 % down.
        painter.drawEllipse(at(0.25 * W, 0.35 * H), 0.15 * H, 0.15 * H);
    } else if (code == "ja") {
        painter.fillRect(a, white);
        painter.setBrush(QColor(0xBC, 0x00, 0x2D));
        painter.drawEllipse(at(0.5 * W, 0.5 * H), 0.28 * H, 0.28 * H);
    } else if (code == "ko") {
        painter.fillRect(a, white);
        const double side = 0.5 * H;
        const QRectF box(at(0.5 * W - side / 2.0, 0.5 * H - side / 2.0), QSizeF(side, side));
        // The box is a square half the height across, centred. The first sector runs clockwise
        // from the left over the top, and the second from the right over the bottom.
        paintSector(painter, box, kHalfTurn, kHalfTurn, QColor(0xCD, 0x2E, 0x3A));
        paintSector(painter, box, 0.0, kHalfTurn, QColor(0x00, 0x47, 0xA0));
    } else if (code == "it") {
        verticalThirds(painter, a, QColor(0x00, 0x92, 0x46), white, QColor(0xCE, 0x2B, 0x37));
    } else {
        painter.fillRect(a, QColor(0x9E, 0x9E, 0x9E));
    }
    painter.restore();
}

FlagWidget::FlagWidget(std::string languageCode, QWidget* parent)
    : QWidget(parent), code_(std::move(languageCode)) {
    setFixedSize(32, 22);
    // Mouse events pass to the widget underneath, so a press on the flag acts on its parent.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FlagWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), 3, 3);
    painter.save();
    // The clip gives the fills their 3 px rounded corners. Restoring it before the border lets the
    // stroke draw unclipped.
    painter.setClipPath(outline);
    paintFlag(painter, QRectF(rect()), code_);
    painter.restore();
    painter.setPen(QPen(theme::whiteAt(0.24), 1));
    painter.setBrush(Qt::NoBrush);
    // The outline is inset by half a pixel so the 1 px pen falls on whole pixels inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

} // namespace oravel
