/*
 * A dialog's rounded box laid out as a column: a title row (optional icon and title), the content,
 * and a right-aligned row of actions. Title and actions rows stay hidden until given something,
 * and only visible parts count in sizeHint and heightForWidth. Content either scrolls inside the
 * built-in scroll area or replaces it in the column; either way its width, set with setContent, is
 * the frame's base width.
 */
#include "ui/dialog_frame.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace oravel {

DialogFrame::DialogFrame(QWidget* parent) : LocalizedWidget(parent) {
    box_.fill = theme::surface;
    box_.radius = theme::dialogRadius;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding_);
    // The margins follow padding_, which sizeHint and heightForWidth also add, so setPadding
    // changes both together.
    column->setSpacing(0);

    titleRow_ = new QWidget(this);
    auto* titleLayout = new QHBoxLayout(titleRow_);
    titleLayout->setContentsMargins(0, 0, 0, 16);
    titleLayout->setSpacing(12);
    titleIcon_ = new IconLabel(0, 24, theme::accent, titleRow_);
    titleIcon_->hide();
    title_ = makeLabel(QString(), {20, theme::semiBold, theme::white}, titleRow_, true);
    title_->setObjectName(QStringLiteral("dialogTitle"));
    titleLayout->addWidget(titleIcon_, 0, Qt::AlignVCenter);
    titleLayout->addWidget(title_, 1, Qt::AlignVCenter);
    titleRow_->hide();
    column->addWidget(titleRow_);

    scrollArea_ = makeVerticalScrollArea(this);
    // Without a fill of its own the viewport lets the box painted by paintEvent show behind the
    // content.
    scrollArea_->viewport()->setAutoFillBackground(false);
    column->addWidget(scrollArea_, 1);

    actionsRow_ = new QWidget(this);
    actions_ = new QHBoxLayout(actionsRow_);
    actions_->setContentsMargins(0, 24, 0, 0);
    actions_->setSpacing(8);
    // The leading stretch pushes every action added later to the trailing edge.
    actions_->addStretch(1);
    actionsRow_->hide();
    column->addWidget(actionsRow_);
}

void DialogFrame::setTitle(icons::Glyph glyph, const QColor& iconColor, const QString& text, int iconPx) {
    titleIcon_->setPixelSize(iconPx);
    titleIcon_->setGlyph(glyph);
    titleIcon_->setColor(iconColor);
    // A glyph of 0 hides the icon; it is set before the text because setTitleText shows the row
    // from the icon's visibility as well as the text.
    titleIcon_->setVisible(glyph != 0);
    setTitleText(text);
}

void DialogFrame::setTitleBadge(const QColor& color) {
    BoxStyle style;
    style.fill = color;
    style.radius = 8;
    style.padding = {6, 6, 6, 6};
    auto* badge = new Box(style, titleRow_);
    // The icon's place in the title row goes to the badge and the icon is then laid out inside it,
    // so it is drawn on the coloured square.
    titleRow_->layout()->replaceWidget(titleIcon_, badge);
    rowIn(badge)->addWidget(titleIcon_);
}

void DialogFrame::setTitleText(const QString& text) {
    title_->setText(text);
    // Tab reaches the content when it scrolls; it is then read as the dialog's text.
    scrollArea_->setAccessibleName(text);
    // isVisibleTo checks the icon against the row, so this works before the dialog is shown.
    titleRow_->setVisible(!text.isEmpty() || titleIcon_->isVisibleTo(titleRow_));
    updateGeometry();
}

void DialogFrame::setTitleStyle(const theme::TextStyle& style) {
    theme::applyTextStyle(title_, style);
    updateGeometry();
}

QString DialogFrame::titleText() const {
    return title_->text();
}

void DialogFrame::setContent(QWidget* content, int width, bool scroll) {
    content_ = content;
    contentWidth_ = width;
    scroll_ = scroll;
    if (scroll) {
        scrollArea_->setWidget(content);
        scrollArea_->show();
    } else {
        auto* column = static_cast<QVBoxLayout*>(layout());
        scrollArea_->hide();
        // Without scrolling the content takes the scroll area's place above the actions and gets
        // all spare height.
        column->insertWidget(column->indexOf(actionsRow_), content, 1);
    }
    updateGeometry();
}

Button* DialogFrame::addAction(const QString& text, const ButtonStyle& style) {
    auto* button = new Button(text, style, actionsRow_);
    actions_->addWidget(button);
    actionsRow_->show();
    updateGeometry();
    return button;
}

void DialogFrame::setBoxStyle(const BoxStyle& style) {
    box_ = style;
    update();
}

void DialogFrame::setPadding(const QMargins& padding) {
    padding_ = padding;
    layout()->setContentsMargins(padding);
    updateGeometry();
}

QSize DialogFrame::sizeHint() const {
    int width = contentWidth_;
    if (titleRow_->isVisibleTo(this))
        width = std::max(width, std::min(titleRow_->sizeHint().width(), 560));
    if (actionsRow_->isVisibleTo(this))
        width = std::max(width, actionsRow_->sizeHint().width());
    width += padding_.left() + padding_.right();
    return QSize(width, heightForWidth(width)).boundedTo(maximumSize());
}

int DialogFrame::heightForWidth(int width) const {
    const int inner = std::max(0, width - padding_.left() - padding_.right());
    auto heightOf = [inner](const QWidget* widget) {
        // Widgets with height-for-width, such as a wrapping title or content, report their height
        // at the inner width; others give their hint.
        return widget->hasHeightForWidth() ? widget->heightForWidth(inner) : widget->sizeHint().height();
    };
    int height = padding_.top() + padding_.bottom();
    if (titleRow_->isVisibleTo(this))
        height += heightOf(titleRow_);
    if (content_)
        height += heightOf(content_);
    if (actionsRow_->isVisibleTo(this))
        height += actionsRow_->sizeHint().height();
    // Capped so a frame with a maximum height reports no more than it can take.
    return std::min(height, maximumHeight());
}

QSize DialogFrame::minimumSizeHint() const {
    return {200, 120};
}

void DialogFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The box covers the whole frame; the children are drawn over it.
    paintBox(painter, rect(), box_);
}

ButtonStyle dialogTextActionStyle() {
    // A text action in the accent colour at 14 px medium.
    ButtonStyle style = textButtonStyle();
    style.text = {14, theme::medium, theme::accent};
    return style;
}

ButtonStyle dialogFilledActionStyle() {
    // Filled actions are 40 px tall at most by their padding, with a pill shape from radius 20.
    ButtonStyle style = filledButtonStyle();
    style.padding = QMargins(24, 10, 24, 10);
    style.radius = 20;
    style.text = {14, theme::semiBold, theme::onAccent};
    return style;
}

} // namespace oravel
