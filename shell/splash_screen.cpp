/*
 * Draws the start screen and hands over to the home screen. Two QVariantAnimations drive the
 * repaints: a one-shot progress from 0 to 1 over 1500 ms that feeds fadeAt and scaleAt, and an
 * endless 1333 ms loop for the spinner. A 3000 ms timer calls finishSplash, which swaps in the
 * home route only while the splash is the top route and otherwise waits for routesChanged. The
 * first paint of each instance calls the static observer, then emits firstFramePainted.
 */
#include "shell/splash_screen.h"

#include "platform/clock.h"
#include "ui/navigation.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace oravel {

namespace {

constexpr int kAnimationMs = 1500;
constexpr int kSplashMs = 3000;

std::function<void()>& firstPaintObserver() {
    // One observer shared by every splash instance; setFirstPaintObserver overwrites it.
    static std::function<void()> observer;
    return observer;
}

BoxStyle logoStyle() {
    BoxStyle style;
    style.circle = true;
    style.border = theme::accent;
    style.borderWidth = 3;
    style.glow = {theme::withOpacity(theme::accent, 0.4), 30, 10};
    return style;
}

} // namespace

SplashScreen::SplashScreen(QWidget* parent)
    : QWidget(parent), animation_(new QVariantAnimation(this)), spinner_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("splashScreen"));
    setAutoFillBackground(true);
    animation_->setDuration(kAnimationMs);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        progress_ = v.toDouble();
        update();
    });
    animation_->start();

    // The progress indicator's endless turn.
    spinner_->setDuration(1333);
    spinner_->setStartValue(0.0);
    spinner_->setEndValue(1.0);
    spinner_->setLoopCount(-1);
    connect(spinner_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        spin_ = v.toDouble();
        update();
    });
    spinner_->start();

    programClock().singleShot(this, kSplashMs, [this] { finishSplash(); });
}

void SplashScreen::setFirstPaintObserver(std::function<void()> observer) {
    firstPaintObserver() = std::move(observer);
}

double SplashScreen::fadeAt(double t) {
    QEasingCurve easeIn(QEasingCurve::BezierSpline);
    // Control points (0.42, 0) and (1, 1) give the usual ease-in: fadeAt(0) is 0, fadeAt(1) is 1,
    // and the opacity rises slowly at first.
    easeIn.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(1.0, 1.0), QPointF(1.0, 1.0));
    return easeIn.valueForProgress(std::clamp(t, 0.0, 1.0));
}

double SplashScreen::scaleAt(double t) {
    t = std::clamp(t, 0.0, 1.0);
    const double period = 0.4;
    // At t = 0 the sine is sin(-π/2) = -1, so elastic is 0 and the scale is 0.8. At t = 1 it is
    // 2^-10 · sin(4.5π) + 1 ≈ 1.001, so the scale is about 1.0002.
    const double elastic =
        std::pow(2.0, -10.0 * t) * std::sin((t - period / 4.0) * 2.0 * M_PI / period) + 1.0;
    return 0.8 + 0.2 * elastic;
}

void SplashScreen::finishSplash() {
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return;
    // Replacing while another route is on top would put the home screen under that route.
    if (navigator->topRoute() != this) {
        // A title-bar dialog is open over the splash: go on once it has closed.
        if (!waitingForTop_) {
            waitingForTop_ = true;
            // waitingForTop_ ensures this connection is made only once; the zero timer defers the
            // replace until the navigator's current route change has finished.
            connect(navigator, &Navigator::routesChanged, this, [this] {
                if (Navigator* n = Navigator::of(this); n && n->topRoute() == this)
                    QTimer::singleShot(0, this, &SplashScreen::finishSplash);
            });
        }
        return;
    }
    // Without a home route factory the splash stays.
    if (QWidget* home = homeScreenRoute())
        navigator->replace(home);
}

void SplashScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), theme::pageBackground);

    const QFont nameFont = theme::font({28, theme::bold, theme::white, 1.2});
    const QFontMetrics nameMetrics(nameFont);
    const int circle = 140;
    const int gapToName = 40;
    const int gapToSpinner = 32;
    const int spinner = 40;
    // With a 34 px name line the stack is 140 + 40 + 34 + 32 + 40 = 286 px; in a 600 px window,
    // top = (600 - 286) / 2 = 157, and top never goes above 40.
    const int total = circle + gapToName + nameMetrics.height() + gapToSpinner + spinner;
    const double top = std::max(40.0, (height() - total) / 2.0);
    const double cx = width() / 2.0;
    const double cy = top + total / 2.0;

    painter.setOpacity(fadeAt(progress_));
    const double scale = scaleAt(progress_);
    // Scaling about the centre of the stack keeps it centred while it grows and overshoots.
    painter.translate(cx, cy);
    painter.scale(scale, scale);
    painter.translate(-cx, -cy);

    const BoxStyle logo = logoStyle();
    const QRectF logoRect(cx - circle / 2.0, top, circle, circle);
    // Static: rendered once and shared by all splashes, since the circle size and style are
    // constant.
    static const QImage glow = glowImage(QSizeF(circle, circle), logo);
    // Shifted up and left by the glow's extent so the glow sits centred on the ring.
    painter.drawImage(logoRect.topLeft() - QPointF(logo.glow.extent(), logo.glow.extent()), glow);
    // The glow shows through the ring as well, tinting the inside of the circle.
    paintBox(painter, logoRect, logo);
    paintIcon(painter, logoRect, icons::visibility, 70, theme::accent);

    const QRectF nameRect(0, logoRect.bottom() + gapToName, width(), nameMetrics.height());
    painter.setFont(nameFont);
    painter.setPen(theme::white);
    painter.drawText(nameRect, Qt::AlignCenter, QStringLiteral("Oravel"));

    // Inset by 1.5 px, half the 3 px pen, so the stroke stays inside the 40 px box.
    const QRectF spinnerRect(cx - spinner / 2.0 + 1.5, nameRect.bottom() + gapToSpinner + 1.5, spinner - 3,
                             spinner - 3);
    painter.setPen(QPen(theme::accent, 3, Qt::SolidLine, Qt::SquareCap));
    // The arc grows and shrinks while it turns, like the platform's indeterminate indicator.
    const double sweep = 30.0 + 240.0 * (0.5 - 0.5 * std::cos(spin_ * 2.0 * M_PI));
    // Two full turns per loop. Qt takes angles in sixteenths of a degree, and the negative start
    // and span turn the arc clockwise.
    const double start = -spin_ * 720.0;
    painter.drawArc(spinnerRect, int(start * 16), int(-sweep * 16));

    // painted_ limits the observer and the signal to this instance's first frame.
    if (!painted_) {
        painted_ = true;
        if (firstPaintObserver())
            firstPaintObserver()();
        emit firstFramePainted();
    }
}

} // namespace oravel
