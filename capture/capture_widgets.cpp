/*
 * Implements helpers the capture screens share: eye codes, colours and words, accessible shutter
 * names, page backgrounds, screen shortcuts, page notices, and the header bar, rounded action
 * button, chip, two-part progress bar, image view and camera preview widgets. RoundedActionButton
 * keeps its content, colour, radius and border so setContent can recompute the base Button style,
 * but its own paintEvent draws the box and lays out the icons and text. ImageView decodes on a
 * background worker and uses a counter so that only the latest request's picture is kept.
 * CameraPreview asks its controller for the current frame each time it repaints.
 */
#include "capture/capture_widgets.h"

#include "ui/localizations.h"
#include "ui/navigation.h"
#include "ui/navigator.h"
#include "ui/notices.h"
#include "ui/picture_loader.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QStyle>
#include <QTimer>

#include <cmath>

namespace oravel {

QString eyeCode(bool isRightEye) {
    return isRightEye ? QStringLiteral("OD") : QStringLiteral("OS");
}

const QColor& eyeColor(bool isRightEye) {
    return isRightEye ? theme::blue : theme::success;
}

QString eyeWord(bool isRightEye) {
    return isRightEye ? QStringLiteral("right") : QStringLiteral("left");
}

void nameCaptureButton(QAbstractButton* button, bool isRightEye) {
    followInterfaceLanguage(button, [button, isRightEye](const l10n::AppLocalizations& texts) {
        // The kit's icon buttons take their name from a new tooltip, so the tooltip goes first.
        button->setToolTip(texts.captureImage());
        // The accessible name joins the short tooltip text with the eye's label using ", ", so a
        // screen reader hears both the action and the eye.
        button->setAccessibleName(texts.captureImage() + QStringLiteral(", ") +
                                  (isRightEye ? texts.rightEyeOd() : texts.leftEyeOs()));
    });
}

void setPageBackground(QWidget* screen, const QColor& color) {
    screen->setAutoFillBackground(true);
    QPalette palette = screen->palette();
    palette.setColor(QPalette::Window, color);
    screen->setPalette(palette);
}

// Window context makes the key fire wherever the focus is. The handler then runs the action only
// when the screen is its navigator's top route, so a screen under a dialog or another page ignores
// the key, and so does a screen with no navigator.
void addScreenShortcut(QWidget* screen, const QKeySequence& key, std::function<void()> action) {
    auto* shortcut = new QShortcut(key, screen);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, screen, [screen, action = std::move(action)] {
        const Navigator* navigator = Navigator::of(screen);
        if (navigator && navigator->topRoute() == screen)
            action();
    });
}

void showCaptureNotice(const QWidget* screen, const QString& text, const QColor& color, int durationMs,
                       bool staysOverNextPage) {
    PageNotice notice;
    notice.text = text;
    notice.background = color;
    notice.durationMs = durationMs;
    notice.staysOverNextPage = staysOverNextPage;
    showPageNotice(screen, notice);
}

ScreenHeaderBar::ScreenHeaderBar(const QString& title, QWidget* parent) : QWidget(parent) {
    // 56 px is the bar's minimum; a title wrapping onto two lines can make it taller.
    setMinimumHeight(56);
    // Its box ends the program: a screen never opens with the focus on it.
    Navigator::setSkippedByInitialFocus(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 12, 4);
    row->setSpacing(8);
    ButtonStyle style = textButtonStyle();
    style.foreground = theme::captureTeal;
    style.border = theme::captureTeal;
    style.borderWidth = 1.5;
    style.radius = 10;
    style.padding = QMargins(8, 8, 8, 8);
    style.iconPx = 22;
    box_ = new Button(icons::arrowBack, QString(), style, this);
    box_->setObjectName(QStringLiteral("headerExitBox"));
    // The box looks like a back arrow but ends the program, so that is what it is called.
    nameInInterfaceLanguage(box_, &l10n::AppLocalizations::exitButton, true);
    // Between the box and a space as wide as it, so the title stays centred; a title too long for
    // one line goes onto two instead of running under the box.
    title_ = makeLabel(title, {22, theme::bold, theme::captureTeal, 0.0, false, true}, this, true);
    title_->setAlignment(Qt::AlignCenter);
    row->addWidget(box_, 0, Qt::AlignVCenter);
    row->addWidget(title_, 1);
    row->addSpacing(box_->sizeHint().width());
    connect(box_, &QAbstractButton::clicked, this, [] { exitApplication(); });
}

void ScreenHeaderBar::setTitle(const QString& title) {
    title_->setText(title);
}

QString ScreenHeaderBar::title() const {
    return title_->text();
}

namespace {

// The live picture of a controller. The controller only hands frames over (it has no widgets), so
// the preview asks for the current one on each change.
class CameraPreview : public QWidget {
public:
    // Opaque painting is allowed because paintEvent always fills the whole rect with black first.
    // qOverload picks the argument-free update so it can connect to the frame signal.
    CameraPreview(CameraController* controller, QWidget* parent) : QWidget(parent), controller_(controller) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        connect(controller, &CameraController::previewFrameChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        // controller_ is a QPointer, so it reads null once the controller is destroyed, and the
        // preview then stays black.
        const QImage frame = controller_ ? controller_->currentPreviewFrame() : QImage();
        if (!frame.isNull())
            drawPicture(painter, rect(), frame, PictureFit::cover);
    }

private:
    QPointer<CameraController> controller_;
};

// The base Button style mirrors the content. Text with no icons gets horizontal padding of half
// the radius (radius 20 gives 10 px on each side); content with an icon gets none. The border is
// 1.5 px wide only when a border colour is given, and transparent otherwise.
ButtonStyle actionStyle(const ActionContent& content, const QColor& color, int radius,
                        const std::optional<QColor>& border) {
    ButtonStyle style;
    style.fill = color;
    style.foreground = content.iconColor;
    style.border = border.value_or(Qt::transparent);
    style.borderWidth = border ? 1.5 : 0.0;
    style.radius = radius;
    const bool plainText = content.leadingIcon == 0 && content.trailingIcon == 0;
    const int inset = plainText ? radius / 2 : 0;
    style.padding = QMargins(inset, 0, inset, 0);
    style.text = content.style;
    style.iconPx = content.iconPx;
    return style;
}

} // namespace

// The colour, radius and border are kept so setContent and paintEvent can rebuild the style from
// them without the caller passing them again.
RoundedActionButton::RoundedActionButton(const ActionContent& content, const QColor& color, int borderRadius,
                                         std::optional<QColor> border, QWidget* parent)
    : Button(content.text, actionStyle(content, color, borderRadius, border), parent), content_(content),
      color_(color), borderRadius_(borderRadius), border_(border) {}

void RoundedActionButton::setContent(const ActionContent& content) {
    content_ = content;
    setText(content.text);
    setButtonStyle(actionStyle(content, color_, borderRadius_, border_));
    update();
}

void RoundedActionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    BoxStyle box;
    box.fill = color_;
    box.border = border_.value_or(Qt::transparent);
    box.borderWidth = border_ ? 1.5 : 0.0;
    box.radius = borderRadius_;
    paintBox(painter, rect(), box);
    // The white overlay is 16 % while pressed and 8 % for focus or hover, drawn in the same
    // rounded shape as the box.
    if (isDown() || hasFocus() || underMouse())
        painter.fillPath(boxShape(rect(), box), theme::whiteAt(isDown() ? 0.16 : 0.08));

    const QFont font = theme::font(content_.style);
    const QFontMetricsF metrics(font);
    // Must match the inset actionStyle computes, so the painted text area agrees with the Button's
    // padding.
    const int inset = content_.leadingIcon == 0 && content_.trailingIcon == 0 ? borderRadius_ / 2 : 0;
    const QRectF area = QRectF(rect()).adjusted(inset, 0, -inset, 0);
    const double gap = 10;
    const double iconWidth = content_.iconPx;
    // The text width is its advance plus one pixel, capped at the area's width; longer text is cut
    // with an ellipsis instead of running past the edges.
    const double textWidth = std::min(metrics.horizontalAdvance(content_.text) + 1, area.width());
    double total = textWidth;
    // The leading icon adds a gap only when there is text; the trailing icon always adds one. For
    // example, iconPx 22, a gap of 10 and 100 px of text with only a leading icon give a total of
    // 132. In a 300 px area, x then starts at left + 84.
    if (content_.leadingIcon)
        total += iconWidth + (content_.text.isEmpty() ? 0 : gap);
    if (content_.trailingIcon)
        total += iconWidth + gap;
    // max keeps content wider than the area starting at the left edge instead of shifting it off
    // to the left.
    double x = area.left() + std::max(0.0, (area.width() - total) / 2);
    const double cy = area.center().y();
    if (content_.leadingIcon) {
        paintIcon(painter, QRectF(x, cy - iconWidth / 2, iconWidth, iconWidth), content_.leadingIcon,
                  content_.iconPx, content_.iconColor);
        x += iconWidth + gap;
    }
    painter.setFont(font);
    painter.setPen(content_.style.color);
    painter.drawText(QRectF(x, area.top(), textWidth, area.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(content_.text, Qt::ElideRight, textWidth));
    x += textWidth + gap;
    if (content_.trailingIcon)
        paintIcon(painter, QRectF(x, cy - iconWidth / 2, iconWidth, iconWidth), content_.trailingIcon,
                  content_.iconPx, content_.iconColor);
}

Box* makeChip(icons::Glyph glyph, const QString& text, const QColor& color, bool bold, QWidget* parent,
              QLabel** label) {
    // The icon is added only for a non-zero glyph, and the text label is handed back only when the
    // caller passes somewhere to put it. The Maximum width policy keeps the chip no wider than its
    // content.
    auto* chip = new Box(tintedBox(color, 0.2, 0.5, 20, QMargins(12, 6, 12, 6)), parent);
    auto* row = rowIn(chip, 6);
    if (glyph)
        row->addWidget(new IconLabel(glyph, 16, color, chip), 0, Qt::AlignVCenter);
    QLabel* textLabel = makeLabel(text, {13, bold ? theme::bold : theme::semiBold, color}, chip);
    row->addWidget(textLabel, 0, Qt::AlignVCenter);
    if (label)
        *label = textLabel;
    chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return chip;
}

TwoPartProgressBar::TwoPartProgressBar(const QColor& first, const QColor& second,
                                       std::optional<QColor> secondBorder, QWidget* parent)
    : QWidget(parent), first_(first), second_(second), secondBorder_(secondBorder) {
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TwoPartProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double gap = 8;
    // The bar is two equal halves with an 8 px gap between them. For example, a width of 200 gives
    // halves of 96, and the second half starts at 104.
    const double part = (width() - gap) / 2.0;
    BoxStyle firstBox;
    firstBox.fill = first_;
    firstBox.radius = 3;
    paintBox(painter, QRectF(0, 0, part, height()), firstBox);
    BoxStyle secondBox;
    secondBox.fill = second_;
    secondBox.radius = 3;
    if (secondBorder_) {
        secondBox.border = *secondBorder_;
        secondBox.borderWidth = 1;
    }
    paintBox(painter, QRectF(part + gap, 0, part, height()), secondBox);
}

ImageView::ImageView(const QString& path, bool cover, QWidget* parent) : QWidget(parent), cover_(cover) {
    setPath(path);
}

// The previous picture is cleared and the counter bumped at once, so any decoding still running
// for an older path is dropped. An empty path ends loading right away and shows the placeholder
// icon.
void ImageView::setPath(const QString& path) {
    path_ = path;
    image_ = QImage();
    decodedFor_ = QSize();
    ++decoding_;
    loading_ = !path.isEmpty();
    if (loading_)
        decode();
    update();
}

// The picture is decoded on a worker at about the size the view has (the loader keeps up to twice
// it); a view that grows past that asks again, the picture decoded before staying until the sharper
// one comes.
void ImageView::decode() {
    // A view not laid out yet has no size of its own: the size a review shows is guessed.
    const QSize box = size().width() >= 32 && size().height() >= 32 ? size() : QSize(400, 400);
    decodedFor_ = box;
    const int decoding = ++decoding_;
    // The callback compares its captured counter with the current one; only the latest request
    // writes image_. A null picture still ends loading, and paintEvent then shows the
    // broken-picture icon.
    loadPictureInBackground(path_, box, this, [this, decoding](const QImage& picture) {
        if (decoding != decoding_)
            return;
        image_ = picture;
        loading_ = false;
        update();
    });
}

// A new decode starts only when a side exceeds twice the size decoded for. For example, a decode
// for 400 by 400 is redone at 801 px wide but not at 800. The old image stays on screen meanwhile,
// because decode does not clear it.
void ImageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!path_.isEmpty() && decodedFor_.isValid() &&
        (width() > 2 * decodedFor_.width() || height() > 2 * decodedFor_.height()))
        decode();
}

void ImageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (image_.isNull()) {
        if (loading_)
            return; // black until the picture comes
        // The icon is at most 48 px, and smaller when the view's shorter side is under 48.
        paintIcon(painter, rect(), path_.isEmpty() ? icons::image : icons::brokenImage,
                  std::min(48, std::min(width(), height())), theme::inactiveGrey);
        return;
    }
    drawPicture(painter, rect(), image_, cover_ ? PictureFit::cover : PictureFit::whole);
}

QWidget* createCameraPreview(CameraController* controller, QWidget* parent) {
    auto* preview = new CameraPreview(controller, parent);
    preview->setObjectName(QStringLiteral("cameraPreview"));
    return preview;
}

} // namespace oravel
