/*
 * Builds the window's own title bar and turns a press-and-move anywhere on it into a window drag.
 * At the end of construction the bar installs itself as an event filter on each child it has by
 * then, so presses on the icon, the divider or any button reach pressAt, moveTo and release just
 * as presses on the bar do through its own mouse handlers. Once the pointer has moved kPanSlop
 * pixels from the press, the press becomes a drag: a pressed button's tap is cancelled, and drag_
 * follows the pointer until release. Button taps either become signals for the owner or act on the
 * window through WindowManager.
 */
#include "shell/title_bar.h"

#include "ui/localizations.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace oravel {

namespace {

// Far enough to tell a drag from a click with a slightly shaky hand.
constexpr int kPanSlop = 3;

} // namespace

// The product title painted with the cyan-to-green gradient across its own width.
class GradientTitle : public QWidget {
public:
    explicit GradientTitle(QWidget* parent) : QWidget(parent) {
        // Presses on the title never reach this widget or the bar's event filter; they fall
        // through to the bar, whose own mouse handlers start the pan.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        font_ = theme::font({14, theme::bold, theme::white, 0.5});
    }

    // Both size hints depend on the text, so the layout must ask for them again before the next
    // paint.
    void setText(const QString& text) {
        text_ = text;
        updateGeometry();
        update();
    }
    const QString& text() const { return text_; }

    QSize sizeHint() const override {
        const QFontMetrics metrics(font_);
        return {metrics.horizontalAdvance(text_) + 2, metrics.height()};
    }
    // The product name, the title's first word, always stays whole; only what follows it is elided.
    QSize minimumSizeHint() const override {
        const QFontMetrics metrics(font_);
        // With "Abc Def", first is "Abc" and kept is "Abc…", so the layout never squeezes the
        // title below the first word plus an ellipsis; a one-word title is kept whole with no
        // ellipsis.
        const QString first = text_.section(QLatin1Char(' '), 0, 0);
        const QString kept = first.size() < text_.size() ? first + QChar(0x2026) : text_;
        return {metrics.horizontalAdvance(kept) + 2, metrics.height()};
    }

    // Elided to the widget's present width, so the result depends on what the layout granted, not
    // on the size hints; paintEvent draws exactly this string.
    QString shownText() const { return QFontMetrics(font_).elidedText(text_, Qt::ElideRight, width()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QFontMetrics metrics(font_);
        // The gradient spans the drawn text rather than the widget, so both end colours show on a
        // short title; the clamp keeps it within an elided title, and max(1, …) keeps the
        // gradient's length above zero for an empty one.
        const int textWidth = std::min(width(), metrics.horizontalAdvance(text_));
        QLinearGradient gradient(0, 0, std::max(1, textWidth), 0);
        gradient.setColorAt(0.0, theme::accent);
        gradient.setColorAt(1.0, theme::accentEnd);
        painter.setFont(font_);
        painter.setPen(QPen(QBrush(gradient), 1));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
    }

private:
    QString text_;
    QFont font_;
};

TitleBarButton::TitleBarButton(icons::Glyph glyph, QWidget* parent) : TapArea(parent), glyph_(glyph) {
    // 36 wide; in a window too narrow for the title and all buttons, they give up some of their
    // width so the title keeps the product name.
    setMinimumSize(28, 32);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize TitleBarButton::sizeHint() const {
    return {36, 32};
}

void TitleBarButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isHovered()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::hoverSurface);
        painter.drawRoundedRect(rect(), 4, 4);
    }
    paintIcon(painter, rect(), glyph_, 16, isHovered() ? theme::accent : theme::whiteAt(0.7));
}

WindowControlButton::WindowControlButton(icons::Glyph glyph, bool isClose, QWidget* parent)
    : TapArea(parent), glyph_(glyph), isClose_(isClose) {
    // Fixed at 46 x 40, the window controls never give up width; only the title and the five
    // buttons do.
    setFixedSize(46, 40);
}

void WindowControlButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (isHovered())
        painter.fillRect(rect(), isClose_ ? theme::error : theme::hoverSurface);
    paintIcon(painter, rect(), glyph_, 16, isHovered() ? theme::white : theme::whiteAt(0.7));
}

TitleBar::TitleBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(theme::titleBarHeight);
    setObjectName(QStringLiteral("titleBar"));

    auto* row = new QHBoxLayout(this);
    // The one-pixel bottom margin keeps the children off the bar's last row, where paintEvent
    // draws the accent line.
    row->setContentsMargins(0, 0, 0, 1);
    row->setSpacing(0);
    row->addSpacing(10);
    row->addWidget(new IconLabel(icons::visibility, 20, theme::accent, this), 0, Qt::AlignVCenter);
    row->addSpacing(10);
    titleLabel_ = new GradientTitle(this);
    row->addWidget(titleLabel_, 0, Qt::AlignVCenter);
    // The stretch takes up the spare width, pushing every button to the bar's right edge.
    row->addStretch(1);

    language_ = new TitleBarButton(icons::language, this);
    reportsFolder_ = new TitleBarButton(icons::folderOpen, this);
    cameraSettings_ = new TitleBarButton(icons::settings, this);
    help_ = new TitleBarButton(icons::helpOutline, this);
    about_ = new TitleBarButton(icons::infoOutline, this);
    for (TitleBarButton* button : {language_, reportsFolder_, cameraSettings_, help_, about_})
        row->addWidget(button, 0, Qt::AlignVCenter);
    language_->setObjectName(QStringLiteral("languageButton"));
    reportsFolder_->setObjectName(QStringLiteral("reportsFolderButton"));
    cameraSettings_->setObjectName(QStringLiteral("cameraSettingsButton"));
    help_->setObjectName(QStringLiteral("helpButton"));
    about_->setObjectName(QStringLiteral("aboutButton"));

    row->addSpacing(8);
    auto* divider = new QWidget(this);
    divider->setFixedSize(1, 20);
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, theme::whiteAt(0.24));
    divider->setPalette(palette);
    row->addWidget(divider, 0, Qt::AlignVCenter);
    row->addSpacing(8);

    minimize_ = new WindowControlButton(icons::remove, false, this);
    maximize_ = new WindowControlButton(icons::cropSquare, false, this);
    close_ = new WindowControlButton(icons::close, true, this);
    minimize_->setObjectName(QStringLiteral("minimizeButton"));
    maximize_->setObjectName(QStringLiteral("maximizeButton"));
    close_->setObjectName(QStringLiteral("closeButton"));
    // Called only after all eight buttons exist, since it sets a name on each of them, the window
    // controls included.
    retranslate();
    for (WindowControlButton* button : {minimize_, maximize_, close_})
        row->addWidget(button, 0, Qt::AlignVCenter);

    // Returning false from eventFilter lets each child still handle its own events, so a button
    // pressed and released without moving remains an ordinary tap.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);

    connect(language_, &TapArea::tapped, this, &TitleBar::languageRequested);
    connect(reportsFolder_, &TapArea::tapped, this, &TitleBar::reportsFolderRequested);
    connect(cameraSettings_, &TapArea::tapped, this, &TitleBar::cameraSettingsRequested);
    connect(help_, &TapArea::tapped, this, &TitleBar::helpRequested);
    connect(about_, &TapArea::tapped, this, &TitleBar::aboutRequested);
    connect(minimize_, &TapArea::tapped, this, &TitleBar::minimizeWindow);
    connect(maximize_, &TapArea::tapped, this, &TitleBar::toggleMaximizeWindow);
    connect(close_, &TapArea::tapped, this, &TitleBar::closeWindow);
}

void TitleBar::retranslate() {
    // The buttons show icons only; screen readers and desktop test tools read these names.
    const auto& texts = localizationsOf(this);
    language_->setAccessibleName(texts.languageButton());
    reportsFolder_->setAccessibleName(texts.reportsFolderButton());
    cameraSettings_->setAccessibleName(texts.cameraSettingsButton());
    help_->setAccessibleName(texts.helpButton());
    about_->setAccessibleName(texts.aboutButton());
    minimize_->setAccessibleName(texts.minimizeWindow());
    maximize_->setAccessibleName(texts.maximizeWindow());
    close_->setAccessibleName(texts.closeButton());
}

void TitleBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    // The event is still passed to the base class after the names are updated.
    QWidget::changeEvent(event);
}

void TitleBar::setTitle(const QString& title) {
    // title_ keeps the full text; what is drawn may be shorter, as shownTitle reports.
    title_ = title;
    titleLabel_->setText(title);
}

QString TitleBar::shownTitle() const {
    return titleLabel_->shownText();
}

void TitleBar::minimizeWindow() {
    WindowManager(window()).minimize();
}

void TitleBar::toggleMaximizeWindow() {
    // Maximised state is read fresh from the window each time, so a maximise done elsewhere is
    // undone by the next tap.
    WindowManager manager(window());
    if (manager.isMaximized())
        manager.unmaximize();
    else
        manager.maximize();
}

void TitleBar::closeWindow() {
    WindowManager(window()).close();
}

void TitleBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0.0, theme::pageBackground);
    gradient.setColorAt(1.0, theme::titleBarBottom);
    painter.fillRect(rect(), gradient);
    // The accent line fills the bottom row left free by the layout's margin.
    painter.fillRect(QRect(0, height() - 1, width(), 1), theme::accent);
}

void TitleBar::pressAt(QPoint global, QWidget* source) {
    // Each press starts from a clean state, and pressSource_ records the widget that was hit so a
    // later drag can cancel that widget's tap.
    pressed_ = true;
    dragging_ = false;
    pressGlobal_ = global;
    pressSource_ = source;
}

void TitleBar::moveTo(QPoint global) {
    if (!pressed_)
        return;
    // The slop is measured as a Manhattan distance: a press at (100, 10) and a move to (101, 12)
    // give 1 + 2 = 3, which starts the drag, while a move to (101, 11) gives 2 and stays a click.
    if (!dragging_ && (global - pressGlobal_).manhattanLength() >= kPanSlop) {
        dragging_ = true;
        // A pan that started on a button is a drag, not a tap of that button.
        if (auto* tap = qobject_cast<TapArea*>(pressSource_))
            tap->cancelPress();
        // The drag is anchored at the press point rather than the current one, so the window moves
        // by the whole distance, including the slop already covered.
        drag_.begin(window(), pressGlobal_);
    }
    if (dragging_)
        drag_.moveTo(global);
}

void TitleBar::release() {
    // Everything is reset whether or not a drag began, so the next press starts fresh.
    pressed_ = false;
    dragging_ = false;
    pressSource_ = nullptr;
    drag_.end();
}

bool TitleBar::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only the left button starts a pan, but a move with any button and a release of any
        // button reach moveTo and release.
        if (mouse->button() == Qt::LeftButton)
            pressAt(mouse->globalPosition().toPoint(), widget);
        break;
    }
    case QEvent::MouseMove:
        moveTo(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        break;
    case QEvent::MouseButtonRelease:
        release();
        break;
    default:
        break;
    }
    return false;
}

void TitleBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        pressAt(event->globalPosition().toPoint(), this);
    // The press is accepted so that it is not propagated to the bar's parent widgets.
    event->accept();
}

void TitleBar::mouseMoveEvent(QMouseEvent* event) {
    moveTo(event->globalPosition().toPoint());
}

void TitleBar::mouseReleaseEvent(QMouseEvent*) {
    release();
}

} // namespace oravel
