#pragma once

#include "ui/icons.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMargins>
#include <QPainterPath>
#include <QPointer>
#include <QSlider>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

class QKeyEvent;
class QScrollArea;
class QVariantAnimation;

// Small themed building blocks that the screens are made of.
namespace oravel {

// One Material icon at a size and colour, in a square of that size.
class IconLabel : public QWidget {
    Q_OBJECT
public:
    IconLabel(icons::Glyph glyph, int px, const QColor& color, QWidget* parent = nullptr);

    icons::Glyph glyph() const { return glyph_; }
    const QColor& color() const { return color_; }
    void setGlyph(icons::Glyph glyph);
    void setColor(const QColor& color);
    void setPixelSize(int px);

    QSize sizeHint() const override { return {px_, px_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    icons::Glyph glyph_;
    int px_;
    QColor color_;
};

// Paints a glyph centred in `rect` at `px`.
void paintIcon(QPainter& painter, const QRectF& rect, icons::Glyph glyph, int px, const QColor& color);

// A soft glow around a shape, as a blurred copy of it spread outwards.
struct Glow {
    QColor color = Qt::transparent;
    double blur = 0.0;
    double spread = 0.0;

    bool isVisible() const { return color.alpha() > 0 && (blur > 0.0 || spread > 0.0); }
    // How far the glow reaches beyond the shape.
    int extent() const;
};

// The look of a box: a fill (plain or a vertical gradient), a border, rounded corners or a circle,
// a glow, and the inner spacing around its content.
struct BoxStyle {
    QColor fill = Qt::transparent;
    QColor gradientTop; // with gradientBottom: a vertical gradient in place of `fill`
    QColor gradientBottom;
    QColor border = Qt::transparent;
    double borderWidth = 0.0;
    double radius = 0.0;
    bool circle = false;
    Glow glow;
    QMargins padding;
};

// The tinted boxes the screens use for notes and chips: `color` at `fillOpacity` inside a 1 px
// border of `color` at `borderOpacity`.
BoxStyle tintedBox(const QColor& color, double fillOpacity, double borderOpacity, double radius,
                   const QMargins& padding);

// The shape of a box of that style in `rect`.
QPainterPath boxShape(const QRectF& rect, const BoxStyle& style);
// Fills and outlines the box's shape (no glow).
void paintBox(QPainter& painter, const QRectF& rect, const BoxStyle& style);
// A blurred image of the shape grown by the glow's spread; drawn at -extent, -extent of the shape's
// top-left corner.
QImage glowImage(const QSizeF& shapeSize, const BoxStyle& style);

// A container drawn as a box. Its contents margins hold the glow and the padding, so a layout set on
// it places the content inside the shape.
class Box : public QWidget {
    Q_OBJECT
public:
    explicit Box(const BoxStyle& style = {}, QWidget* parent = nullptr);

    const BoxStyle& style() const { return style_; }
    void setStyle(const BoxStyle& style);
    // The area of the shape itself (the widget without the glow's margin).
    QRect shapeRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    BoxStyle style_;
    QImage glow_;
};

// A plain-text label with a theme text style; word-wrapped when `wrap`.
QLabel* makeLabel(const QString& text, const theme::TextStyle& style, QWidget* parent = nullptr,
                  bool wrap = false);

// The look of a button.
struct ButtonStyle {
    QColor fill = Qt::transparent;
    QColor foreground = theme::white; // text and icon
    QColor disabledForeground = theme::whiteAt(0.38);
    QColor border = Qt::transparent;
    double borderWidth = 0.0;
    int radius = theme::buttonRadius;
    QMargins padding{theme::buttonPaddingX, theme::buttonPaddingY, theme::buttonPaddingX,
                     theme::buttonPaddingY};
    theme::TextStyle text{16, theme::semiBold, theme::white};
    int iconPx = 20;
    bool iconAfterText = false;
    bool underline = false;
    Glow glow;
    // The glow is drawn around the button's place, over what surrounds it, as a shadow would be,
    // instead of inside the button's size: the button's shape then fills its place in a layout.
    bool glowOverflows = false;
};

// The theme's three kinds: filled with the accent and black text, outlined in the accent, plain text.
ButtonStyle filledButtonStyle();
ButtonStyle outlinedButtonStyle();
ButtonStyle textButtonStyle();

// Enter (or the keypad's Enter, with no other modifier and not repeated) on a focused button:
// accepted and pressed at once, as a click would; false for any other key.
bool pressedByEnter(QAbstractButton* button, QKeyEvent* event);

// A button painted from a ButtonStyle, with an optional icon before (or after) its text.
class Button : public QAbstractButton {
    Q_OBJECT
public:
    Button(const QString& text, const ButtonStyle& style, QWidget* parent = nullptr);
    Button(icons::Glyph icon, const QString& text, const ButtonStyle& style, QWidget* parent = nullptr);

    const ButtonStyle& buttonStyle() const { return style_; }
    void setButtonStyle(const ButtonStyle& style);
    bool hasIcon() const { return glyph_ != 0; }
    icons::Glyph glyph() const { return glyph_; }
    void setGlyph(icons::Glyph glyph);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // Also names an icon button without text by its tooltip, for screen readers.
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // Enter presses the button as Space does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool hasGlow() const { return style_.glow.isVisible(); }
    // How far the glow takes of the button's own size on each side (none when it overflows).
    int glowExtent() const { return hasGlow() && !style_.glowOverflows ? style_.glow.extent() : 0; }
    // An overflowing glow is painted by the parent, under its children.
    void watchParent();
    void updateOverflowingGlow(const QRect& geometry);

    ButtonStyle style_;
    icons::Glyph glyph_ = 0;
    bool hovered_ = false;
    QImage glow_;
    QPointer<QWidget> watchedParent_;
};

// An on/off switch; `checked` is on. The thumb slides over 150 ms.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    void setActiveColor(const QColor& color);
    QSize sizeHint() const override { return {44, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void animateTo(bool on);

    QColor active_ = theme::accent;
    double position_ = 0.0; // 0 off, 1 on
    QVariantAnimation* animation_;
};

// A drop-down in the theme's look, with the arrow drawn from the icon font. Its list shows the
// current entry in the accent and marks the one under the mouse; Esc while it is open closes only the
// list (no window shortcut sees that Esc). The mouse wheel changes the value only while the
// drop-down has the focus; otherwise the wheel scrolls whatever holds it.
class ComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ComboBox(QWidget* parent = nullptr);

    // The name screen readers give it (its label's words), its entry being its value.
    void setSpokenName(const QString& name);

    void hidePopup() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool closingList_ = false;
};

// A horizontal slider in the theme's look. A press on the track puts the handle at the value
// pressed on (and drags it from there); the mouse wheel as for ComboBox.
class Slider : public QSlider {
    Q_OBJECT
public:
    explicit Slider(QWidget* parent = nullptr);

    // What a step stands for, as a number and as the screen shows it (step 2 is 1.0 and "1.0x"):
    // screen readers get these instead of the step number.
    void setSpokenValue(std::function<double(int)> value, std::function<QString(int)> text);
    bool hasSpokenValue() const { return bool(spokenValue_); }
    double spokenValue(int step) const { return spokenValue_ ? spokenValue_(step) : double(step); }
    QString spokenText(int step) const { return spokenText_ ? spokenText_(step) : QString::number(step); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The value a press at `x` (in the slider's coordinates) goes to.
    int valueAt(int x) const;

    std::function<double(int)> spokenValue_;
    std::function<QString(int)> spokenText_;
};

// A column or row layout on `widget` with no margins, `spacing` apart.
QVBoxLayout* columnIn(QWidget* widget, int spacing = 0);
QHBoxLayout* rowIn(QWidget* widget, int spacing = 0);

// A frameless scroll area that resizes its widget to its width and scrolls only up and down. Tab
// stops on it only while its content is taller than it is and it has an accessible name (an area of
// text to read); set the name before it is shown. A `document` is a stop of Tab whether it scrolls
// or not: a page of text, read there (a dialog does not repeat its text in its description).
enum class ScrollAreaKind { area, document };
QScrollArea* makeVerticalScrollArea(QWidget* parent, ScrollAreaKind kind = ScrollAreaKind::area);

// Lets every layout that waits for the event loop settle now, so what is measured or drawn next is
// what stays on the screen.
void settlePendingLayouts();

// Scrolls the scroll area that holds `widget`, if one does, until the widget is in view with
// `yMargin` pixels to spare above and below where there is room. Layouts still pending are settled
// first, so a widget that has just moved is found where it now is.
void scrollIntoView(QWidget* widget, int yMargin = 0);

// Scrolls every scroll area that holds `widget` the least that brings the whole widget into view,
// with the margins around it where there is room (QScrollArea::ensureWidgetVisible would keep only a
// text field's cursor in view); its top-left first when it does not fit. Nothing is settled first.
// True when anything moved.
bool revealInScrollAreas(QWidget* widget, int xMargin, int yMargin);

// A horizontal line of a colour, `height` tall with the line in its middle (a divider).
QWidget* makeDivider(const QColor& color, int height = 1, QWidget* parent = nullptr);

} // namespace oravel
