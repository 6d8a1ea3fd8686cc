/*
 * Draws the theme's own widgets and their helpers. Boxes and buttons share one shape painter and
 * one glow maker, which renders the grown shape into a mask, blurs it with three box-blur passes
 * per axis and tints it. Each box or button keeps its glow image until a style change or resize
 * clears it. A button whose glow spills past its bounds paints it into its parent through an event
 * filter and asks the parent to repaint the glow's area when it moves, resizes, shows or hides.
 * The toggle, combo box and slider add keyboard, wheel and spoken-feedback rules, and the scroll
 * helpers move scroll bars to reveal a widget once pending layouts are sent.
 */
#include "ui/widgets.h"

#include "ui/accessibility.h"

#include "ui/app_fonts.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QStyledItemDelegate>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <vector>

namespace oravel {

namespace {

// The Gaussian's sigma for a blur radius, as the glows are specified (radius * 1/sqrt(3) + 0.5).
double blurSigma(double blur) {
    // A non-positive blur gives sigma 0, so no blurring. Example: blur 6 gives 6 * 0.57735 + 0.5 ≈
    // 3.96.
    return blur > 0.0 ? blur * 0.57735 + 0.5 : 0.0;
}

// One pass of a box blur of radius r along rows (horizontal) or columns of an 8-bit mask.
void boxBlurPass(std::vector<float>& data, int width, int height, int r, bool horizontal) {
    // A zero radius would average each pixel with itself alone, so the pass is skipped.
    if (r <= 0)
        return;
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    std::vector<float> line(static_cast<std::size_t>(length));
    // Each output is the mean of the 2r + 1 samples centred on it; pixels outside the image count
    // as zero, so edges fade out.
    const float scale = 1.0f / float(2 * r + 1);
    for (int l = 0; l < lines; ++l) {
        // Maps an index along the current line to the flat buffer: rows are contiguous, while
        // columns step by the image width.
        auto at = [&](int i) -> float& {
            return horizontal ? data[std::size_t(l) * std::size_t(width) + std::size_t(i)]
                              : data[std::size_t(i) * std::size_t(width) + std::size_t(l)];
        };
        // The line is copied first because the loop below overwrites the samples that later window
        // sums still need.
        for (int i = 0; i < length; ++i)
            line[std::size_t(i)] = at(i);
        float sum = 0.0f;
        // Seeds the window sum for position 0 with samples -r..r, where the negative indices add
        // nothing.
        for (int i = -r; i <= r; ++i)
            sum += (i >= 0 && i < length) ? line[std::size_t(i)] : 0.0f;
        // A sliding window: after writing position i, sample i + r + 1 enters and sample i - r
        // leaves. Example: r = 1 and the line [0, 255, 0] give a sum of 255 at every step, so each
        // output is 85.
        for (int i = 0; i < length; ++i) {
            at(i) = sum * scale;
            const int add = i + r + 1;
            const int drop = i - r;
            sum +=
                (add < length ? line[std::size_t(add)] : 0.0f) - (drop >= 0 ? line[std::size_t(drop)] : 0.0f);
        }
    }
}

} // namespace

// Treats Return and keypad Enter as a click. The keypad modifier is dropped so keypad Enter
// counts, but any other modifier or an auto-repeat does not. A true result tells the caller the
// event is used up.
bool pressedByEnter(QAbstractButton* button, QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (!enter || modifiers != Qt::NoModifier || event->isAutoRepeat())
        return false;
    event->accept();
    button->click();
    return true;
}

// The widget is exactly one icon square, and mouse events pass through it to the widget below.
IconLabel::IconLabel(icons::Glyph glyph, int px, const QColor& color, QWidget* parent)
    : QWidget(parent), glyph_(glyph), px_(px), color_(color) {
    setFixedSize(px, px);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconLabel::setGlyph(icons::Glyph glyph) {
    glyph_ = glyph;
    update();
}

void IconLabel::setPixelSize(int px) {
    px_ = px;
    // The fixed size follows the pixel size so the icon's square never clips or pads the glyph.
    setFixedSize(px, px);
    update();
}

void IconLabel::setColor(const QColor& color) {
    color_ = color;
    update();
}

void IconLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintIcon(painter, rect(), glyph_, px_, color_);
}

// The glyph is drawn as text in the icon font, centred in the rect. The painter's state is saved
// and restored so the caller's font and pen survive.
void paintIcon(QPainter& painter, const QRectF& rect, icons::Glyph glyph, int px, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(iconFont(px));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, icons::text(glyph));
    painter.restore();
}

int Glow::extent() const {
    // How far the glow reaches past the shape: the spread plus 2.5 sigma, rounded up. Example:
    // spread 0 and blur 6 give ceil(2.5 * 3.96) = 10.
    return int(std::ceil(spread + 2.5 * blurSigma(blur)));
}

BoxStyle tintedBox(const QColor& color, double fillOpacity, double borderOpacity, double radius,
                   const QMargins& padding) {
    BoxStyle style;
    style.fill = theme::withOpacity(color, fillOpacity);
    style.border = theme::withOpacity(color, borderOpacity);
    style.borderWidth = 1;
    style.radius = radius;
    style.padding = padding;
    return style;
}

QPainterPath boxShape(const QRectF& rect, const BoxStyle& style) {
    QPainterPath path;
    // A circle takes precedence over the radius, and a radius of 0 gives square corners.
    if (style.circle)
        path.addEllipse(rect);
    else if (style.radius > 0.0)
        path.addRoundedRect(rect, style.radius, style.radius);
    else
        path.addRect(rect);
    return path;
}

void paintBox(QPainter& painter, const QRectF& rect, const BoxStyle& style) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The shape is inset by half the border width so the stroke, centred on the path, stays inside
    // the rect. The radius shrinks by the same amount so the stroke's outer edge keeps the
    // requested curve. Example: width 1 and radius 16 give a 0.5 inset and radius 15.5.
    const double inset = style.borderWidth / 2.0;
    const QRectF shapeRect = rect.adjusted(inset, inset, -inset, -inset);
    BoxStyle inner = style;
    if (!style.circle)
        inner.radius = std::max(0.0, style.radius - inset);
    const QPainterPath path = boxShape(shapeRect, inner);
    // A gradient needs both ends valid and then replaces the flat fill. It runs over the whole
    // rect, not the inset shape.
    if (style.gradientTop.isValid() && style.gradientBottom.isValid()) {
        QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
        gradient.setColorAt(0.0, style.gradientTop);
        gradient.setColorAt(1.0, style.gradientBottom);
        painter.fillPath(path, gradient);
    } else if (style.fill.alpha() > 0) {
        painter.fillPath(path, style.fill);
    }
    // The border is stroked only when it has both width and visible colour, and with no brush so
    // the fill is not painted twice.
    if (style.borderWidth > 0.0 && style.border.alpha() > 0) {
        painter.setPen(QPen(style.border, style.borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    painter.restore();
}

// Returns a null image when the glow is invisible or the shape is empty. The image is the shape's
// size plus the extent on every side, so the shape itself sits at (extent, extent).
QImage glowImage(const QSizeF& shapeSize, const BoxStyle& style) {
    const Glow& glow = style.glow;
    if (!glow.isVisible() || shapeSize.isEmpty())
        return {};
    const int extent = glow.extent();
    const int width = int(std::ceil(shapeSize.width())) + 2 * extent;
    const int height = int(std::ceil(shapeSize.height())) + 2 * extent;

    QImage mask(width, height, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        // The shape grows by the spread on every side, and its radius grows by the same amount so
        // the corners stay concentric with the shape's.
        QRectF grown(extent - glow.spread, extent - glow.spread, shapeSize.width() + 2 * glow.spread,
                     shapeSize.height() + 2 * glow.spread);
        BoxStyle shape = style;
        shape.radius = style.radius + glow.spread;
        painter.fillPath(boxShape(grown, shape), Qt::black);
    }
    // Coverage goes to floats so the six blur passes do not lose precision to 8-bit rounding
    // between passes.
    std::vector<float> alpha(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const uchar* row = mask.constScanLine(y);
        for (int x = 0; x < width; ++x)
            alpha[std::size_t(y) * std::size_t(width) + std::size_t(x)] = row[x];
    }
    // Three box blurs of this width approach a Gaussian of the glow's sigma.
    const double sigma = blurSigma(glow.blur);
    // The box radius whose width best matches sigma. Example: sigma 3.96 gives (sqrt(63.86) - 1) /
    // 2 ≈ 3.50, rounded to 3.
    const int r = int(std::lround((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurPass(alpha, width, height, r, true);
        boxBlurPass(alpha, width, height, r, false);
    }
    QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
    const QColor c = glow.color;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The blurred coverage is scaled by the glow colour's own alpha, and the colour
            // channels are premultiplied by it to match the image format. Example: full coverage
            // at colour alpha 0.4 gives alpha 102 and turns red 255 into 102.
            const double a = alpha[std::size_t(y) * std::size_t(width) + std::size_t(x)] / 255.0 * c.alphaF();
            const int ai = std::clamp(int(std::lround(a * 255.0)), 0, 255);
            row[x] = qRgba(int(c.red() * a), int(c.green() * a), int(c.blue() * a), ai);
        }
    }
    return out;
}

Box::Box(const BoxStyle& style, QWidget* parent) : QWidget(parent) {
    setStyle(style);
}

void Box::setStyle(const BoxStyle& style) {
    style_ = style;
    const int extent = style_.glow.isVisible() ? style_.glow.extent() : 0;
    // Children are laid out inside the padding plus the glow's room, so content lines up with the
    // painted shape rather than the widget's edge.
    setContentsMargins(style_.padding + QMargins(extent, extent, extent, extent));
    // The cached glow is cleared because it depends on the style; the next paint rebuilds it.
    glow_ = {};
    update();
}

QRect Box::shapeRect() const {
    const int extent = style_.glow.isVisible() ? style_.glow.extent() : 0;
    // The widget includes the glow's margin on every side; the box itself is what remains inside
    // it.
    return rect().adjusted(extent, extent, -extent, -extent);
}

void Box::resizeEvent(QResizeEvent* event) {
    // The glow image is tied to the shape's size, so a resize invalidates it.
    glow_ = {};
    QWidget::resizeEvent(event);
}

void Box::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect shape = shapeRect();
    if (style_.glow.isVisible()) {
        if (glow_.isNull())
            glow_ = glowImage(shape.size(), style_);
        // Drawn at the origin because the image is exactly the widget: the shape plus the extent
        // on each side. The glow comes first so the box covers its inner part.
        painter.drawImage(QPoint(0, 0), glow_);
    }
    paintBox(painter, shape, style_);
}

QLabel* makeLabel(const QString& text, const theme::TextStyle& style, QWidget* parent, bool wrap) {
    auto* label = new QLabel(text, parent);
    theme::applyTextStyle(label, style);
    // Plain text, so characters that look like markup are shown as they are.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

// Accent fill with black semi-bold text; other fields keep their defaults.
ButtonStyle filledButtonStyle() {
    ButtonStyle style;
    style.fill = theme::accent;
    style.foreground = theme::onAccent;
    style.text = {16, theme::semiBold, theme::onAccent};
    return style;
}

// No fill set here, and a 1 px accent border with accent text.
ButtonStyle outlinedButtonStyle() {
    ButtonStyle style;
    style.foreground = theme::accent;
    style.border = theme::accent;
    style.borderWidth = 1.0;
    style.text = {16, theme::semiBold, theme::accent};
    return style;
}

// No fill or border set here; smaller padding and a radius of 20 shape only the hover and press
// veil.
ButtonStyle textButtonStyle() {
    ButtonStyle style;
    style.foreground = theme::accent;
    style.padding = QMargins(12, 8, 12, 8);
    style.radius = 20;
    style.text = {14, theme::medium, theme::accent};
    return style;
}

Button::Button(const QString& text, const ButtonStyle& style, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The style is set last so the parent watch, size hint and glow follow it.
    setButtonStyle(style);
}

Button::Button(icons::Glyph icon, const QString& text, const ButtonStyle& style, QWidget* parent)
    : Button(text, style, parent) {
    glyph_ = icon;
}

void Button::setGlyph(icons::Glyph glyph) {
    // Returning early avoids needless relayouts when the same glyph is set again.
    if (glyph == glyph_)
        return;
    glyph_ = glyph;
    // Having or not having an icon changes the size hint.
    updateGeometry();
    update();
}

void Button::setButtonStyle(const ButtonStyle& style) {
    style_ = style;
    // The cached glow belongs to the old style, and the parent watch is re-decided because the
    // glow or its overflow may have been switched.
    glow_ = {};
    watchParent();
    updateGeometry();
    update();
}

void Button::watchParent() {
    // Only a visible glow that overflows needs the parent. Any other case unwatches, and an
    // unchanged target returns early so the filter is never installed twice.
    QWidget* parent = hasGlow() && style_.glowOverflows ? parentWidget() : nullptr;
    if (watchedParent_ == parent)
        return;
    if (watchedParent_)
        watchedParent_->removeEventFilter(this);
    watchedParent_ = parent;
    if (parent)
        parent->installEventFilter(this);
}

bool Button::event(QEvent* event) {
    // Moving to another parent moves the filter to it. Showing or hiding repaints the parent's
    // glow area so the glow appears or goes away. A button with no text takes its accessible name
    // from its tooltip.
    if (event->type() == QEvent::ParentChange)
        watchParent();
    else if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
        updateOverflowingGlow(geometry());
    else if (event->type() == QEvent::ToolTipChange && text().isEmpty())
        setAccessibleName(toolTip());
    return QAbstractButton::event(event);
}

bool Button::eventFilter(QObject* watched, QEvent* event) {
    // On the parent's paint, before its own handler runs, the glow of the enabled, visible button
    // is drawn around the button's geometry. The button's full size is the shape here, and the
    // image is offset back by the extent.
    if (watched == watchedParent_ && event->type() == QEvent::Paint && isVisible() && isEnabled()) {
        const int extent = style_.glow.extent();
        BoxStyle box;
        box.radius = style_.radius;
        box.glow = style_.glow;
        if (glow_.isNull())
            glow_ = glowImage(size(), box);
        QPainter painter(watchedParent_);
        painter.drawImage(geometry().topLeft() - QPoint(extent, extent), glow_);
    }
    // The event is always passed on, so the parent still paints itself.
    return QAbstractButton::eventFilter(watched, event);
}

void Button::updateOverflowingGlow(const QRect& geometry) {
    if (watchedParent_) {
        const int extent = style_.glow.extent();
        // The parent area is grown by the extent because the glow reaches that far beyond the
        // button.
        watchedParent_->update(geometry.adjusted(-extent, -extent, extent, extent));
    }
}

void Button::moveEvent(QMoveEvent* event) {
    // Both the old and the new position are repainted so no glow stays behind at the old place.
    updateOverflowingGlow(QRect(event->oldPos(), size()));
    updateOverflowingGlow(geometry());
    QAbstractButton::moveEvent(event);
}

QSize Button::sizeHint() const {
    const QFontMetricsF metrics(theme::font(style_.text));
    // Rounded up: a text given exactly its rounded-down advance would be elided.
    int width = text().isEmpty() ? 0 : int(std::ceil(metrics.horizontalAdvance(text()))) + 1;
    int height = int(std::ceil(metrics.height()));
    if (hasIcon()) {
        // Example: a 24 px icon next to text adds 24 + 8 gap, so 59 becomes 91 before padding and
        // glow.
        width += style_.iconPx + (text().isEmpty() ? 0 : 8);
        height = std::max(height, style_.iconPx);
    }
    const int glow = glowExtent();
    return {width + style_.padding.left() + style_.padding.right() + 2 * glow,
            height + style_.padding.top() + style_.padding.bottom() + 2 * glow};
}

QSize Button::minimumSizeHint() const {
    // The minimum equals the hint, so a layout never squeezes the button below its content.
    return sizeHint();
}

void Button::resizeEvent(QResizeEvent* event) {
    // The glow depends on the size, and the areas under both the old and the new size are
    // repainted.
    glow_ = {};
    updateOverflowingGlow(QRect(pos(), event->oldSize()));
    updateOverflowingGlow(geometry());
    QAbstractButton::resizeEvent(event);
}

void Button::enterEvent(QEnterEvent* event) {
    // Tracked here because the hover veil in the paint depends on it.
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void Button::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void Button::keyPressEvent(QKeyEvent* event) {
    if (!pressedByEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

void Button::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int extent = glowExtent();
    // The painted shape leaves the glow's margin on every side.
    const QRect shape = rect().adjusted(extent, extent, -extent, -extent);
    BoxStyle box;
    box.fill = style_.fill;
    box.border = style_.border;
    box.borderWidth = style_.borderWidth;
    box.radius = style_.radius;
    // A disabled button shows no glow.
    if (glowExtent() > 0 && isEnabled()) {
        box.glow = style_.glow;
        if (glow_.isNull())
            glow_ = glowImage(shape.size(), box);
        painter.drawImage(QPoint(0, 0), glow_);
    }
    if (!isEnabled()) {
        // Disabled colours replace only what was visible: a transparent fill or border stays
        // transparent.
        box.fill = style_.fill.alpha() > 0 ? theme::whiteAt(0.12) : Qt::transparent;
        box.border = style_.border.alpha() > 0 ? theme::whiteAt(0.12) : Qt::transparent;
    }
    paintBox(painter, shape, box);
    // Hover and press feedback: a veil of the foreground colour over the shape. The keyboard focus
    // has its own ring (FocusRing).
    if (isEnabled() && (hovered_ || isDown())) {
        QColor veil = style_.foreground;
        // A press veils at 16 %, a hover at 8 %.
        veil.setAlphaF(isDown() ? 0.16f : 0.08f);
        painter.fillPath(boxShape(shape, box), veil);
    }

    const QColor foreground = isEnabled() ? style_.foreground : style_.disabledForeground;
    QFont font = theme::font(style_.text);
    font.setUnderline(style_.underline);
    const QFontMetrics metrics(font);
    const QRect content = shape.marginsRemoved(style_.padding);
    // The text width is capped to the content, so a long label elides instead of pushing the icon
    // out.
    const int textWidth =
        text().isEmpty()
            ? 0
            : std::min(int(std::ceil(QFontMetricsF(font).horizontalAdvance(text()))) + 1, content.width());
    const int gap = hasIcon() && !text().isEmpty() ? 8 : 0;
    const int iconWidth = hasIcon() ? style_.iconPx : 0;
    const int total = std::min(textWidth + gap + iconWidth, content.width());
    // The icon, gap and text are centred as one group. Example: content 100 wide with a total of
    // 60 starts 20 px in.
    int x = content.left() + (content.width() - total) / 2;
    auto drawIconAt = [&](int left) {
        paintIcon(
            painter,
            QRectF(left, content.center().y() - style_.iconPx / 2.0 + 0.5, style_.iconPx, style_.iconPx),
            glyph_, style_.iconPx, foreground);
    };
    if (hasIcon() && !style_.iconAfterText) {
        drawIconAt(x);
        x += iconWidth + gap;
    }
    if (!text().isEmpty()) {
        painter.setFont(font);
        painter.setPen(foreground);
        // The room left for the text stops short of a trailing icon and its gap.
        const int available =
            std::max(0, content.right() + 1 - x - (style_.iconAfterText ? iconWidth + gap : 0));
        painter.drawText(QRect(x, content.top(), available, content.height()),
                         Qt::AlignVCenter | Qt::AlignLeft,
                         metrics.elidedText(text(), Qt::ElideRight, available));
        // Advances past the text as drawn, which may be narrower than its full width once elided.
        x += std::min(textWidth, available) + gap;
    }
    if (hasIcon() && style_.iconAfterText)
        drawIconAt(x);
}

ToggleSwitch::ToggleSwitch(QWidget* parent)
    : QAbstractButton(parent), animation_(new QVariantAnimation(this)) {
    // A checkable button whose thumb slides over 150 ms. position_ runs from 0 (off) to 1 (on),
    // and each animation step repaints.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    animation_->setDuration(150);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        position_ = value.toDouble();
        update();
    });
}

void ToggleSwitch::setActiveColor(const QColor& color) {
    active_ = color;
    update();
}

void ToggleSwitch::checkStateSet() {
    // Set from code (the dialog opening with stored values): no slide.
    animation_->stop();
    position_ = isChecked() ? 1.0 : 0.0;
    update();
}

void ToggleSwitch::nextCheckState() {
    // A user toggle: the base flips the state, then the thumb slides to match.
    QAbstractButton::nextCheckState();
    animateTo(isChecked());
}

void ToggleSwitch::keyPressEvent(QKeyEvent* event) {
    if (!pressedByEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

void ToggleSwitch::animateTo(bool on) {
    animation_->stop();
    // Starts from the current position, so toggling again mid-slide reverses smoothly.
    animation_->setStartValue(position_);
    animation_->setEndValue(on ? 1.0 : 0.0);
    animation_->start();
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 34 by 14 track centred in the widget. Its colour blends from 30 % white to the active
    // colour at 50 % alpha as the position goes from 0 to 1.
    const QRectF track(QPointF((width() - 34) / 2.0, (height() - 14) / 2.0), QSizeF(34, 14));
    const QColor trackOff = theme::whiteAt(0.3);
    QColor trackOn = active_;
    trackOn.setAlphaF(0.5f);
    auto mix = [](const QColor& a, const QColor& b, double t) {
        return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                                float(a.greenF() + (b.greenF() - a.greenF()) * t),
                                float(a.blueF() + (b.blueF() - a.blueF()) * t),
                                float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
    };
    painter.setPen(Qt::NoPen);
    painter.setBrush(mix(trackOff, trackOn, position_));
    painter.drawRoundedRect(track, 7, 7);
    const double thumb = 20.0;
    // The 20 px thumb overhangs the track by 3 px at both ends. At 0 its left edge is track.left -
    // 3; at 1 it is track.left + 17, so its right edge is 3 px past the track.
    const double x = track.left() - 3 + (track.width() + 6 - thumb) * position_;
    const QRectF thumbRect(x, (height() - thumb) / 2.0, thumb, thumb);
    // A faint shadow one pixel below the thumb.
    painter.setBrush(QColor(0, 0, 0, 60));
    painter.drawEllipse(thumbRect.translated(0, 1));
    painter.setBrush(mix(QColor(0xBD, 0xBD, 0xBD), active_, position_));
    painter.drawEllipse(thumbRect);
}

QVBoxLayout* columnIn(QWidget* widget, int spacing) {
    auto* layout = new QVBoxLayout(widget);
    // No margins, so the caller's own padding decides the spacing.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* rowIn(QWidget* widget, int spacing) {
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

namespace {

// The entries of a ComboBox's list: the current one in the accent on a tint, the one under the
// mouse (the list's selection follows the mouse) lighter.
class ComboItemDelegate : public QStyledItemDelegate {
public:
    // Parented to the combo box, so it is deleted with it.
    explicit ComboItemDelegate(QComboBox* combo) : QStyledItemDelegate(combo), combo_(combo) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The current entry and the pointed one can coincide, in which case both overlays are
        // drawn.
        const bool current = index.row() == combo_->currentIndex();
        const bool pointed = option.state & (QStyle::State_MouseOver | QStyle::State_Selected);
        painter->save();
        if (current)
            painter->fillRect(option.rect, theme::withOpacity(theme::accent, 0.15));
        if (pointed)
            painter->fillRect(option.rect, theme::whiteAt(0.1));
        QFont font = combo_->font();
        font.setWeight(QFont::Weight(current ? theme::semiBold : theme::regular));
        painter->setFont(font);
        painter->setPen(current ? theme::accent : theme::white);
        // A 12 px inset each side; the text elides to what remains.
        const QRect text = option.rect.adjusted(12, 0, -12, 0);
        painter->drawText(
            text, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(font).elidedText(index.data().toString(), Qt::ElideRight, text.width()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        QFont font = combo_->font();
        // Measured in semi-bold, the current entry's weight, so every entry fits when current. The
        // +24 matches the two 12 px insets, and rows are at least 40 px tall.
        font.setWeight(QFont::Weight(theme::semiBold));
        const QFontMetrics metrics(font);
        return {metrics.horizontalAdvance(index.data().toString()) + 24, std::max(40, metrics.height() + 16)};
    }

private:
    QComboBox* combo_;
};

// The wheel belongs to a control only while it has the focus; otherwise it goes on to the parents,
// so turning it over a dialog scrolls the dialog.
bool wheelGoesOn(const QWidget* control, QWheelEvent* event) {
    // A focused control keeps the wheel; otherwise the event is ignored so it propagates to the
    // parent.
    if (control->hasFocus())
        return false;
    event->ignore();
    return true;
}

} // namespace

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // The delegate draws every entry of the list.
    setItemDelegate(new ComboItemDelegate(this));
    // After the list's own filter, so this one sees the list's events first.
    view()->installEventFilter(this);
    // A value changed by the arrow keys with the list closed is said; in the open list the focus
    // moves on its entries, which are read as it does.
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        // Said only while the focused box changes with its list closed and not in the middle of
        // closing.
        if (hasFocus() && !view()->isVisible() && !closingList_)
            announce(this, currentText());
    });
}

void ComboBox::hidePopup() {
    // An entry chosen in the list is set as it closes; the focus coming back then reads it.
    closingList_ = true;
    QComboBox::hidePopup();
    QMetaObject::invokeMethod(
        this, [this] { closingList_ = false; }, Qt::QueuedConnection);
}

void ComboBox::setSpokenName(const QString& name) {
    // The accessibility interface is refreshed so assistive tools pick up the new name.
    setAccessibleName(name);
    refreshAccessibleInterface(this);
}

bool ComboBox::eventFilter(QObject* watched, QEvent* event) {
    // The list closes itself on the Esc that is offered to the shortcuts first, but leaves that Esc
    // to them, and the window's Esc then goes back (closing the dialog). Taking the Esc here closes
    // the list alone.
    if (watched == view() && event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel) && view()->isVisible()) {
        hidePopup();
        event->accept();
        return true;
    }
    // Every other event goes to the base so the list keeps its normal behaviour.
    return QComboBox::eventFilter(watched, event);
}

void ComboBox::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    QPainter painter(this);
    // The arrow is painted over the base paint in a 24 px column ending 8 px from the right edge.
    paintIcon(painter, QRectF(width() - 32, 0, 24, height()), icons::arrowDropDown, 24, theme::whiteAt(0.7));
}

void ComboBox::wheelEvent(QWheelEvent* event) {
    if (!wheelGoesOn(this, event))
        QComboBox::wheelEvent(event);
}

Slider::Slider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    // Horizontal only, and it takes focus by both Tab and click.
    setFocusPolicy(Qt::StrongFocus);
}

void Slider::setSpokenValue(std::function<double(int)> value, std::function<QString(int)> text) {
    spokenValue_ = std::move(value);
    spokenText_ = std::move(text);
    // The functions map a slider position to the value and text that are spoken, and the interface
    // is refreshed so they take effect.
    refreshAccessibleInterface(this);
}

int Slider::valueAt(int x) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // At least 1 keeps the conversion from dividing by zero when the groove is no wider than the
    // handle.
    const int span = groove.width() - handle.width();
    // Half the handle is subtracted so the handle's centre lands under x. Example: a groove at 0,
    // 200 wide, a 20 px handle, x = 100 and a range of 0 to 100 give 50.
    return QStyle::sliderValueFromPosition(minimum(), maximum(), x - groove.left() - handle.width() / 2,
                                           std::max(1, span), option.upsideDown);
}

void Slider::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect handle =
            style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
        // Off the handle: the handle jumps under the pointer, and the press goes on as a drag of it.
        if (!handle.contains(event->position().toPoint()))
            setValue(valueAt(event->position().toPoint().x()));
    }
    // The base handler still runs, so after a jump the press continues as a drag of the handle.
    QSlider::mousePressEvent(event);
}

void Slider::wheelEvent(QWheelEvent* event) {
    if (!wheelGoesOn(this, event))
        QSlider::wheelEvent(event);
}

namespace {

// A horizontal line one pixel high, at the vertical middle of whatever height the widget has.
// Mouse events pass through it.
class DividerLine : public QWidget {
public:
    DividerLine(const QColor& color, QWidget* parent) : QWidget(parent), color_(color) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(0, height() / 2, width(), 1), color_);
    }

private:
    QColor color_;
};

} // namespace

QScrollArea* makeVerticalScrollArea(QWidget* parent, ScrollAreaKind kind) {
    auto* scroll = new QScrollArea(parent);
    // The content tracks the viewport's width, so only vertical scrolling exists.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (kind == ScrollAreaKind::document) {
        // A document area is always a Tab stop.
        scroll->setFocusPolicy(Qt::TabFocus);
        markAsReadingArea(scroll, ReadingAreaKind::document);
        return scroll;
    }
    // A stop of Tab (for the arrow keys to scroll it) only while there is something to scroll and
    // it has a name to be read by; a click in it leaves the focus where it is. An area of controls
    // needs no stop of its own: the focus moving onto a control scrolls it into view.
    scroll->setFocusPolicy(Qt::NoFocus);
    markAsReadingArea(scroll);
    QObject::connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, scroll,
                     [scroll](int min, int max) {
                         // Re-decided whenever the scroll range changes.
                         scroll->setFocusPolicy(
                             max > min && !scroll->accessibleName().isEmpty() ? Qt::TabFocus : Qt::NoFocus);
                     });
    return scroll;
}

void scrollIntoView(QWidget* widget, int yMargin) {
    QScrollArea* area = nullptr;
    // Finds the nearest enclosing scroll area, and does nothing without one or without content.
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w && !area; w = w->parentWidget())
        area = qobject_cast<QScrollArea*>(w);
    if (!area || !area->widget())
        return;
    // Pending layouts are sent first, so the widget's position is current before scrolling.
    settlePendingLayouts();
    revealInScrollAreas(widget, 0, yMargin);
}

namespace {

// Along one axis: the value of `bar` that brings [from, to) into [start, start + length) with the
// least move, or its start when it does not fit.
bool scrollToShow(QScrollBar* bar, int from, int to, int start, int length) {
    int by = 0;
    // An item that starts above the view or is taller than it aligns its start. One below the view
    // moves just enough to show its end. Example: a view of [0, 300) and an item [350, 400) move
    // by 100.
    if (from < start || to - from > length)
        by = from - start;
    else if (to > start + length)
        by = to - (start + length);
    const int before = bar->value();
    bar->setValue(before + by);
    // setValue clamps to the bar's range, so the result reports whether the bar actually moved.
    return bar->value() != before;
}

} // namespace

bool revealInScrollAreas(QWidget* widget, int xMargin, int yMargin) {
    bool moved = false;
    // Walks every enclosing scroll area, innermost first, so outer areas scroll to the
    // already-moved inner ones.
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(w);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(widget))
            continue;
        // The wanted rect is in the content's coordinates, grown by the margins.
        const QRect wanted = QRect(widget->mapTo(area->widget(), QPoint(0, 0)), widget->size())
                                 .adjusted(-xMargin, -yMargin, xMargin, yMargin);
        // The content's position is negative by the scroll offset, so negating it gives the
        // visible part.
        const QRect shown(-area->widget()->pos(), area->viewport()->size());
        moved |= scrollToShow(area->verticalScrollBar(), wanted.top(), wanted.bottom() + 1, shown.top(),
                              shown.height());
        moved |= scrollToShow(area->horizontalScrollBar(), wanted.left(), wanted.right() + 1, shown.left(),
                              shown.width());
    }
    // True when any bar in any area moved.
    return moved;
}

void settlePendingLayouts() {
    // A layout that changes a widget's size asks the layout above it again (wrapped texts grow
    // taller as they get narrower), so a few rounds are needed to reach the top.
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

QWidget* makeDivider(const QColor& color, int height, QWidget* parent) {
    auto* divider = new DividerLine(color, parent);
    // The line is drawn at the middle of this fixed height.
    divider->setFixedHeight(height);
    return divider;
}

} // namespace oravel
