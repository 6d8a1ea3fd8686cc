/*
 * Builds the hands-free right-eye capture screen, driven by an AutoCaptureScreenState that the
 * screen creates and parents. Each `changed` signal from that state runs
 * AutoCaptureScreen::refresh, which updates the camera titles, the good-frame progress row, the
 * capture button and the status line, then calls AutoCaptureLiveView::refresh. The live view
 * paints the preview, guide circle, pupil marker, quality panel, countdown and status chip from
 * the same state. Its colours and guide width move between a `from_` and a `to_` Look over 200 ms.
 * openAutoCaptureScreen pushes the screen onto the application navigator and starts the state;
 * when the route pops, it disposes the state and passes the result on.
 */
#include "capture/auto_capture_screen.h"

#include "capture/capture_widgets.h"
#include "capture/validation_failed_dialog.h"
#include "ui/navigation.h"
#include "ui/navigator.h"
#include "ui/notices.h"
#include "ui/progress_spinner.h"
#include "ui/widgets.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace oravel {

namespace {

// Duration shared by the live view's look transition and the capture button's fade.
constexpr int kAnimationMs = 200;
// Diameter in pixels of the guide circle, which is centred in the preview; its glow image is built
// for this size.
constexpr int kGuideSize = 200;
// Corner radius of the preview's clip path, which also bounds the white capture panel.
constexpr int kPreviewRadius = 20;
// The zoom slider runs from 0 to this value and maps linearly onto minZoom..maxZoom; with minZoom
// 1 and maxZoom 5, slider 250 gives 1 + 4 × 250 / 1000 = 2.
constexpr int kSliderSteps = 1000;

// The chip colour and icon shown for one quality verdict.
struct IssueLook {
    QColor color;
    icons::Glyph glyph;
};

// With no verdict yet, the issue counts as `processing`, which breaks out of the switch into the
// grey hourglass at the end.
IssueLook issueLook(std::optional<QualityIssue> issue) {
    switch (issue.value_or(QualityIssue::processing)) {
    case QualityIssue::none:
        return {theme::success, icons::checkCircle};
    case QualityIssue::tooBlurry:
        return {theme::orange, icons::blurOn};
    case QualityIssue::tooDark:
        return {theme::darkAmber, icons::brightnessLow};
    case QualityIssue::tooBright:
        return {theme::amber, icons::wbSunny};
    case QualityIssue::noContrast:
        return {theme::purple, icons::tonality};
    case QualityIssue::noPupil:
        return {theme::error, icons::visibilityOff};
    case QualityIssue::notCentered:
        return {theme::blue, icons::centerFocusStrong};
    case QualityIssue::notAnEye:
        return {theme::darkRed, icons::removeRedEye};
    case QualityIssue::processing:
        break;
    }
    return {theme::inactiveGrey, icons::hourglassEmpty};
}

// Blends each channel, alpha included, linearly and rounds it: t = 0 gives a and t = 1 gives b. A
// channel going from 0 to 255 at t = 0.5 becomes lround(127.5) = 128.
QColor mix(const QColor& a, const QColor& b, double t) {
    const auto channel = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()),
                  channel(a.alpha(), b.alpha()));
}

// The animation is parented to `owner` and runs its value from 0 to 1 over kAnimationMs,
// repainting `owner` at each step; shownLook reads that value as the blend factor.
QVariantAnimation* makeProgressAnimation(QWidget* owner) {
    auto* animation = new QVariantAnimation(owner);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(kAnimationMs);
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner, qOverload<>(&QWidget::update));
    return animation;
}

// Whole numbers with the fraction dropped, as the quality panel shows them.
QString wholeNumber(double value) {
    // trunc drops the fraction toward zero, so a sharpness of 99.9 shows as 99, which matches its
    // failing the ≥ 100 test.
    return QString::number(static_cast<long long>(std::trunc(value)));
}

// A round button: 20 px radius, 8 px padding on every side and an icon of `iconPx`; transparent
// unless a fill is given.
ButtonStyle roundIconStyle(const QColor& foreground, int iconPx, const QColor& fill = Qt::transparent) {
    ButtonStyle style;
    style.fill = fill;
    style.foreground = foreground;
    style.radius = 20;
    style.padding = {8, 8, 8, 8};
    style.iconPx = iconPx;
    return style;
}

} // namespace

// The thin bar of counted good frames.
class FrameCountBar : public QWidget {
public:
    using QWidget::QWidget;
    // Clamping keeps the filled width inside the bar: 1.4 draws full and −0.2 draws empty.
    void set(double fraction, const QColor& color) {
        fraction_ = std::clamp(fraction, 0.0, 1.0);
        color_ = color;
        update();
    }
    double fraction() const { return fraction_; }
    // Matches the 200 × 4 fixed size the screen gives the bar.
    QSize sizeHint() const override { return {200, 4}; }

protected:
    // Draws a 24 % white track, then the fill from the left edge across `width() * fraction_`; the
    // fill is skipped at zero.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::whiteAt(0.24));
        painter.drawRoundedRect(rect(), 2, 2);
        if (fraction_ > 0) {
            painter.setBrush(color_);
            painter.drawRoundedRect(QRectF(0, 0, width() * fraction_, height()), 2, 2);
        }
    }

private:
    double fraction_ = 0;
    // The colour used until the first `set`.
    QColor color_ = theme::whiteAt(0.38);
};

// ---------------------------------------------------------------------------------------------------
// Live view

AutoCaptureLiveView::AutoCaptureLiveView(AutoCaptureScreenState& state, QWidget* parent)
    : QWidget(parent), state_(state), spinner_(new ProgressSpinner(36, this, theme::white)),
      animation_(makeProgressAnimation(this)) {
    setObjectName(QStringLiteral("autoCaptureLiveView"));
    // paintEvent fills the whole rect black before anything else, so Qt does not need to erase the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The sound button sits over the preview, so it gets a translucent black fill to stay readable
    // on any picture.
    sound_ = new Button(icons::volumeUp, QString(),
                        roundIconStyle(theme::white, 24, theme::withOpacity(theme::black, 0.54)), this);
    sound_->setObjectName(QStringLiteral("soundButton"));
    // Icons only; the tooltips name them for screen readers too.
    nameInInterfaceLanguage(sound_, &l10n::AppLocalizations::soundButton, true);
    // Tab reaches every control; a click leaves the focus on the screen, so Space keeps capturing.
    sound_->setFocusPolicy(Qt::TabFocus);
    zoom_ = new QSlider(Qt::Vertical, this);
    zoom_->setObjectName(QStringLiteral("zoomSlider"));
    zoom_->setRange(0, kSliderSteps);
    nameInInterfaceLanguage(zoom_, &l10n::AppLocalizations::zoomLevel);
    zoom_->setFocusPolicy(Qt::TabFocus);
    connect(sound_, &QAbstractButton::clicked, this, [this] { state_.toggleSound(); });
    connect(zoom_, &QSlider::valueChanged, this, [this](int value) {
        // Only a drag or a user action (which sets `userMove`) moves the zoom. Other value
        // changes, such as refresh placing the thumb, are ignored.
        if (!zoom_->isSliderDown() && !zoom_->property("userMove").toBool())
            return;
        // Linear map from slider steps to the zoom range; see kSliderSteps for a worked value.
        state_.setZoom(state_.minZoom + (state_.maxZoom - state_.minZoom) * value / kSliderSteps);
    });
    // actionTriggered comes before the value change for keys, clicks on the track and the wheel,
    // so marking here lets the following valueChanged through.
    connect(zoom_, &QSlider::actionTriggered, this, [this] { zoom_->setProperty("userMove", true); });
    // Tells the state the drag has ended.
    connect(zoom_, &QSlider::sliderReleased, this, [this] { state_.zoomSliderReleased(); });
    // Starting both ends at the target means the first paint shows the final look with no
    // transition.
    from_ = to_ = targetLook();
    refresh();
}

// Picks the look the state calls for. A hint wins (red guide and glow), then readiness (green, 4
// px guide, glow in the guide colour). Otherwise the guide is 60 % white, 2 px wide, with a
// transparent glow, which paintLive skips.
AutoCaptureLiveView::Look AutoCaptureLiveView::targetLook() const {
    Look look;
    const bool ready = state_.isReady();
    if (state_.currentHint)
        look.guide = theme::error;
    else if (ready)
        look.guide = theme::success;
    else
        look.guide = theme::whiteAt(0.6);
    look.guideWidth = ready ? 4 : 2;
    look.glow = state_.currentHint ? theme::withOpacity(theme::error, 0.4)
                : ready            ? theme::withOpacity(look.guide, 0.4)
                                   : QColor(Qt::transparent);
    // The chip follows the same order: a hint gives hint red; a countdown or readiness gives
    // green; otherwise it takes the colour of the last quality issue.
    if (state_.currentHint)
        look.chip = theme::hintRed;
    else if (state_.countdown || ready)
        look.chip = theme::success;
    else
        look.chip =
            issueLook(state_.lastQuality ? std::optional(state_.lastQuality->issue) : std::nullopt).color;
    return look;
}

// The blend factor is the animation's current value while it runs, and 1 otherwise, so an idle
// view shows `to_` exactly. A width going from 2 to 4 is 3 at t = 0.5.
AutoCaptureLiveView::Look AutoCaptureLiveView::shownLook() const {
    const double t =
        animation_->state() == QAbstractAnimation::Running ? animation_->currentValue().toDouble() : 1.0;
    Look look;
    look.guide = mix(from_.guide, to_.guide, t);
    look.guideWidth = from_.guideWidth + (to_.guideWidth - from_.guideWidth) * t;
    look.glow = mix(from_.glow, to_.glow, t);
    look.chip = mix(from_.chip, to_.chip, t);
    return look;
}

// The transition restarts only when the target differs from `to_`, so repeated refreshes with the
// same state do not restart it.
void AutoCaptureLiveView::refresh() {
    const Look target = targetLook();
    if (target.guide != to_.guide || target.guideWidth != to_.guideWidth || target.glow != to_.glow ||
        target.chip != to_.chip) {
        // Taking the shown look as the new start makes a transition cut off halfway continue from
        // where it is, instead of jumping back. This must be read before `to_` is replaced.
        from_ = shownLook();
        to_ = target;
        animation_->stop();
        animation_->start();
    }
    // The sound icon and its brightness follow the feedback setting: a white speaker when on, a
    // dim crossed speaker when off.
    sound_->setGlyph(state_.feedback.soundEnabled ? icons::volumeUp : icons::volumeOff);
    ButtonStyle style = sound_->buttonStyle();
    style.foreground = state_.feedback.soundEnabled ? theme::white : theme::whiteAt(0.38);
    sound_->setButtonStyle(style);
    // While the thumb is held, the user's drag is left alone.
    if (!zoom_->isSliderDown()) {
        const double span = state_.maxZoom - state_.minZoom;
        // The blocker keeps this programmatic setValue from reaching the valueChanged handler and
        // calling setZoom back.
        const QSignalBlocker blocker(zoom_);
        zoom_->setValue(
            span > 0 ? int(std::lround((state_.currentZoom - state_.minZoom) / span * kSliderSteps)) : 0);
        // Clears the mark of a user action, so later programmatic moves are ignored again.
        zoom_->setProperty("userMove", false);
    }
    // With no range to zoom across, the slider is disabled.
    zoom_->setEnabled(state_.maxZoom > state_.minZoom);
    // Sound and zoom appear only once the state reports initialized; until then only the spinner
    // shows.
    sound_->setVisible(state_.isInitialized);
    zoom_->setVisible(state_.isInitialized);
    spinner_->setVisible(!state_.isInitialized);
    watchController();
    placeControls();
    update();
}

// Keeps exactly one previewFrameChanged connection to the current controller, so each new frame
// repaints the view. A repeated refresh with the same controller returns early, and a replaced
// controller is disconnected first so it no longer triggers repaints.
void AutoCaptureLiveView::watchController() {
    CameraController* current = state_.controller.get();
    if (watched_ == current)
        return;
    if (watched_)
        disconnect(watched_, nullptr, this, nullptr);
    watched_ = current;
    if (current)
        connect(current, &CameraController::previewFrameChanged, this, qOverload<>(&QWidget::update));
}

// Answers the largest 3:4 (width:height) rectangle that fits inside the view, inset 16 px left and
// right and 8 px top and bottom, centred. A 500 × 650 view gives a 468 × 634 area and a 468 × 624
// preview.
QRectF AutoCaptureLiveView::previewRect() const {
    const QRectF area = QRectF(rect()).adjusted(16, 8, -16, -8);
    QSizeF size(3, 4);
    size.scale(area.size(), Qt::KeepAspectRatio);
    return QRectF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
                  size.height());
}

void AutoCaptureLiveView::resizeEvent(QResizeEvent*) {
    placeControls();
}

// Positions are relative to the preview, so this runs on every resize and refresh. The sound
// button sits 12 px inside the preview's top-right corner. The slider is 28 px wide at the same
// right inset, half the preview's height but at least 80 px, and centred vertically. The spinner
// is centred horizontally, with its bottom at the view's middle.
void AutoCaptureLiveView::placeControls() {
    const QRect preview = previewRect().toAlignedRect();
    const QSize soundSize = sound_->sizeHint();
    sound_->setGeometry(preview.right() - 12 - soundSize.width(), preview.top() + 12, soundSize.width(),
                        soundSize.height());
    spinner_->move(width() / 2 - spinner_->width() / 2, height() / 2 - spinner_->height());
    const int sliderHeight = std::max(80, preview.height() / 2);
    zoom_->setGeometry(preview.right() - 12 - 28, preview.center().y() - sliderHeight / 2, 28, sliderHeight);
}

// Priority: a hint, then the countdown, then the last quality message, and "Initializing..."
// before any frame has been judged.
QString AutoCaptureLiveView::chipText() const {
    if (state_.currentHint)
        return *state_.currentHint;
    if (state_.countdown)
        return QStringLiteral("Hold still - capturing...");
    if (state_.lastQuality)
        return QString::fromStdString(state_.lastQuality->message);
    return QStringLiteral("Initializing...");
}

// Answers the target colour, not the mid-transition blend that is painted.
QColor AutoCaptureLiveView::chipColor() const {
    return to_.chip;
}

QColor AutoCaptureLiveView::guideColor() const {
    return to_.guide;
}

// Empty until a first quality result arrives. Each row pairs its text with a pass flag from a
// fixed threshold: sharpness ≥ 100, brightness 30–230, contrast ≥ 30, pupil score ≥ 0.3 (a score
// of 0.25 shows "Pupil: 25%" and fails). The iris row appears only with an average diameter and
// always passes.
std::vector<std::pair<QString, bool>> AutoCaptureLiveView::qualityRows() const {
    std::vector<std::pair<QString, bool>> rows;
    if (!state_.lastQuality)
        return rows;
    const FrameQualityResult& q = *state_.lastQuality;
    rows.emplace_back(QStringLiteral("Eye: ") + (q.issue == QualityIssue::notAnEye ? "No" : "Yes"),
                      q.issue != QualityIssue::notAnEye);
    rows.emplace_back(QStringLiteral("Sharp: ") + wholeNumber(q.sharpness), q.sharpness >= 100);
    rows.emplace_back(QStringLiteral("Light: ") + wholeNumber(q.brightness),
                      q.brightness >= 30 && q.brightness <= 230);
    rows.emplace_back(QStringLiteral("Focus: ") + wholeNumber(q.contrast), q.contrast >= 30);
    rows.emplace_back(QStringLiteral("Pupil: ") + wholeNumber(q.pupilScore * 100) + u'%',
                      q.pupilScore >= 0.3);
    if (state_.averageIrisDiameterPx)
        rows.emplace_back(QStringLiteral("Iris: ") + wholeNumber(*state_.averageIrisDiameterPx) +
                              QStringLiteral("px"),
                          true);
    return rows;
}

// The black fill covers every pixel, as the opaque-paint attribute set in the constructor
// requires.
void AutoCaptureLiveView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setRenderHint(QPainter::Antialiasing);
    if (state_.isInitialized)
        paintLive(painter);
    else
        paintStarting(painter);
}

void AutoCaptureLiveView::paintStarting(QPainter& painter) {
    const QPointF centre = rect().center();
    painter.setPen(theme::whiteAt(0.7));
    painter.setFont(theme::font(16));
    painter.drawText(QRectF(0, centre.y() + 12, width(), 30), Qt::AlignHCenter | Qt::AlignTop,
                     QStringLiteral("Starting camera..."));
}

// Each step paints over the ones before it, so the white capture panel painted last hides the
// whole preview.
void AutoCaptureLiveView::paintLive(QPainter& painter) {
    const QRectF preview = previewRect();
    QPainterPath clip;
    clip.addRoundedRect(preview, kPreviewRadius, kPreviewRadius);
    const Look look = shownLook();

    // 1. The live picture, scaled to cover the 3:4 area.
    if (state_.controller) {
        const QImage frame = state_.controller->currentPreviewFrame();
        if (!frame.isNull()) {
            painter.save();
            painter.setClipPath(clip);
            // Only the part of the frame that covers the 3:4 area is scaled, not the whole frame.
            QSizeF source = preview.size();
            source.scale(frame.size(), Qt::KeepAspectRatio);
            const QRectF sourceRect((frame.width() - source.width()) / 2,
                                    (frame.height() - source.height()) / 2, source.width(), source.height());
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(preview, frame, sourceRect);
            painter.restore();
        }
    }

    // 2. The guide circle with its glow and cross.
    const QPointF centre = preview.center();
    const QRectF guide(centre.x() - kGuideSize / 2.0, centre.y() - kGuideSize / 2.0, kGuideSize, kGuideSize);
    if (look.glow.alpha() > 0) {
        // The glow image is rebuilt only on first use or when the glow colour changes; during a
        // colour transition that is every frame.
        if (guideGlow_.isNull() || guideGlowColor_ != look.glow) {
            BoxStyle style;
            style.circle = true;
            style.glow = {look.glow, 20, 5};
            guideGlow_ = glowImage(guide.size(), style);
            guideGlowColor_ = look.glow;
        }
        // The glow image extends past the circle by `extent` on each side, so it is drawn that far
        // up and to the left.
        const int extent = Glow{look.glow, 20, 5}.extent();
        painter.drawImage(guide.topLeft() - QPointF(extent, extent), guideGlow_);
    }
    painter.setPen(QPen(look.guide, look.guideWidth));
    painter.setBrush(Qt::NoBrush);
    // Insetting by half the pen width keeps the whole stroke inside the 200 px square.
    painter.drawEllipse(
        guide.adjusted(look.guideWidth / 2, look.guideWidth / 2, -look.guideWidth / 2, -look.guideWidth / 2));
    painter.setPen(Qt::NoPen);
    // The cross arms use the guide colour at half its alpha.
    painter.setBrush(theme::withOpacity(look.guide, look.guide.alphaF() * 0.5));
    painter.drawRect(QRectF(centre.x() - 15, centre.y() - 0.75, 30, 1.5));
    painter.drawRect(QRectF(centre.x() - 0.75, centre.y() - 15, 1.5, 30));

    // 3. The pupil marker.
    if (state_.lastQuality && state_.lastQuality->pupilCenter && state_.lastQuality->pupilScore > 0.2) {
        const FramePoint p = *state_.lastQuality->pupilCenter;
        // Maps the pupil position so that 0.5 lands on the guide's centre and each unit of offset
        // is 160 px; (0.75, 0.5) sits 40 px right of centre.
        const QPointF at(centre.x() + (p.x - 0.5) * 160, centre.y() + (p.y - 0.5) * 160);
        painter.setPen(QPen(theme::cyan, 2));
        // The fill deepens with confidence: a score of 0.5 gives 30 % cyan.
        painter.setBrush(
            theme::withOpacity(theme::cyan, std::clamp(0.6 * state_.lastQuality->pupilScore, 0.0, 1.0)));
        painter.drawEllipse(at, 7, 7);
    }

    // 4. The quality panel.
    paintQualityPanel(painter, preview);

    // 7. The countdown.
    if (state_.countdown) {
        const QRectF circle(centre.x() - 60, centre.y() - 60, 120, 120);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::withOpacity(theme::success, 0.85));
        painter.drawEllipse(circle);
        painter.setPen(theme::white);
        painter.setFont(theme::font(60, theme::bold));
        painter.drawText(circle, Qt::AlignCenter, QString::number(*state_.countdown));
    }

    // 8. The status chip.
    paintChip(painter, preview);

    // 9. The white panel while the picture is taken.
    if (state_.isCapturing) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::white);
        painter.drawPath(clip);
    }
}

// The panel is sized from its widest row. With rows, its height is 18 px per row plus 14 (5 rows
// give 104 px) and its width adds 34 px for the dot and margins. Without rows, it is 30 px high
// and holds only the "Initializing..." text.
void AutoCaptureLiveView::paintQualityPanel(QPainter& painter, const QRectF& preview) {
    const QFont font = theme::monospaceFont(12);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const auto rows = qualityRows();
    const double rowHeight = 18;
    double width = 0;
    for (const auto& row : rows)
        width = std::max(width, metrics.horizontalAdvance(row.first));
    const QString initializing = QStringLiteral("Initializing...");
    if (rows.empty())
        width = metrics.horizontalAdvance(initializing);
    const double panelWidth = width + (rows.empty() ? 20 : 34);
    const double panelHeight = rows.empty() ? 30 : rows.size() * rowHeight + 14;
    const QRectF panel(preview.left() + 12, preview.top() + 12, panelWidth, panelHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::withOpacity(theme::black, 0.54));
    painter.drawRoundedRect(panel, 12, 12);
    if (rows.empty()) {
        painter.setPen(theme::whiteAt(0.7));
        painter.drawText(panel, Qt::AlignCenter, initializing);
        return;
    }
    double y = panel.top() + 7;
    for (const auto& [text, passes] : rows) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(passes ? theme::success : theme::error);
        painter.drawEllipse(QPointF(panel.left() + 14, y + rowHeight / 2), 4, 4);
        painter.setPen(passes ? theme::white : theme::whiteAt(0.6));
        painter.drawText(QRectF(panel.left() + 24, y, width + 4, rowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                         text);
        y += rowHeight;
    }
}

// The chip is 56 px high, sits 16 px inside the preview's lower edge and is painted after the
// countdown, so it stays visible.
void AutoCaptureLiveView::paintChip(QPainter& painter, const QRectF& preview) {
    const Look look = shownLook();
    const QRectF chip(preview.left() + 16, preview.bottom() - 16 - 56, preview.width() - 32, 56);
    // A soft black shadow under the chip.
    for (int i = 3; i >= 1; --i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 30));
        painter.drawRoundedRect(chip.adjusted(-i, -i + 2, i, i + 2), 25 + i, 25 + i);
    }
    painter.setBrush(look.chip);
    painter.drawRoundedRect(chip, 25, 25);
    // The icon follows the same order as the chip text: a hint gives a warning, a countdown a
    // timer, otherwise the last issue's glyph.
    icons::Glyph glyph =
        issueLook(state_.lastQuality ? std::optional(state_.lastQuality->issue) : std::nullopt).glyph;
    if (state_.currentHint)
        glyph = icons::warning;
    else if (state_.countdown)
        glyph = icons::timer;
    paintIcon(painter, QRectF(chip.left() + 14, chip.center().y() - 12, 24, 24), glyph, 24, theme::white);
    painter.setPen(theme::white);
    const QFont font = theme::font(14, theme::semiBold);
    painter.setFont(font);
    const QRectF textRect(chip.left() + 46, chip.top() + 6, chip.width() - 60, chip.height() - 12);
    // Up to two lines; what does not fit ends in an ellipsis.
    const QFontMetricsF metrics(font);
    QString text = chipText();
    const QRectF needed = metrics.boundingRect(textRect, Qt::TextWordWrap, text);
    // Only text taller than the two-line box is shortened. Characters are dropped one at a time
    // until the text plus an ellipsis fits, never going below one character.
    if (needed.height() > textRect.height()) {
        while (text.size() > 1 &&
               metrics.boundingRect(textRect, Qt::TextWordWrap, text + QChar(0x2026)).height() >
                   textRect.height())
            text.chop(1);
        // Trimming removes a space left at the cut, so the ellipsis follows the last word
        // directly.
        text = text.trimmed() + QChar(0x2026);
    }
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, text);
}

// ---------------------------------------------------------------------------------------------------
// Capture button

CaptureButton::CaptureButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("captureButton"));
    nameCaptureButton(this, true); // the hands-free screen photographs the right eye
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(kAnimationMs);
    // `shown_` follows the fade between 0 (dim) and 1 (ready); painting blends the glow, fill,
    // border and icon by it.
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shown_ = value.toDouble();
        update();
    });
}

// The 72 px circle plus the glow extent on each side, so the glow is not clipped by the button's
// edges.
QSize CaptureButton::sizeHint() const {
    const int extent = Glow{theme::withOpacity(theme::success, 0.5), 16, 0}.extent();
    return {72 + 2 * extent, 72 + 2 * extent};
}

// The hint flag applies at once. The fade restarts only when the ability to capture flips, and it
// starts from the current `shown_`, so a reversal in the middle of a fade continues smoothly.
void CaptureButton::setLook(bool canCapture, bool hintShown) {
    hint_ = hintShown;
    if (canCapture != canCapture_) {
        canCapture_ = canCapture;
        animation_->stop();
        animation_->setStartValue(shown_);
        animation_->setEndValue(canCapture ? 1.0 : 0.0);
        animation_->start();
    }
    update();
}

void CaptureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(width() / 2.0 - 36, height() / 2.0 - 36, 72, 72);
    if (shown_ > 0) {
        // The glow colour never changes, so one image is built on first need and reused; its
        // opacity carries the fade.
        if (glow_.isNull()) {
            BoxStyle style;
            style.circle = true;
            style.glow = {theme::withOpacity(theme::success, 0.5), 16, 0};
            glow_ = glowImage(circle.size(), style);
        }
        const int extent = Glow{theme::withOpacity(theme::success, 0.5), 16, 0}.extent();
        painter.setOpacity(shown_);
        painter.drawImage(circle.topLeft() - QPointF(extent, extent), glow_);
        painter.setOpacity(1);
    }
    const QColor fill = mix(theme::whiteAt(0.3), theme::white, shown_);
    // A shown hint turns the border red whatever the fade.
    const QColor border = hint_ ? theme::error : mix(theme::whiteAt(0.3), theme::success, shown_);
    painter.setPen(QPen(border, 4));
    painter.setBrush(fill);
    painter.drawEllipse(circle.adjusted(2, 2, -2, -2));
    paintIcon(painter, circle, icons::cameraAlt, 32, mix(theme::whiteAt(0.38), theme::captureTeal, shown_));
}

// ---------------------------------------------------------------------------------------------------
// Screen

AutoCaptureScreen::AutoCaptureScreen(Clock& clock, QWidget* parent)
    : LocalizedWidget(parent), state_(new AutoCaptureScreenState(clock, this)) {
    setObjectName(QStringLiteral("autoCaptureScreen"));
    // Strong focus lets the screen itself take Space presses, which keyPressEvent turns into
    // captures.
    setFocusPolicy(Qt::StrongFocus);
    auto* column = columnIn(this);

    auto* top = new QWidget(this);
    auto* topRow = rowIn(top, 8);
    topRow->setContentsMargins(8, 8, 8, 8);
    close_ = new Button(icons::close, QString(), roundIconStyle(theme::white, 26), top);
    close_->setObjectName(QStringLiteral("closeButton"));
    nameInInterfaceLanguage(close_, &l10n::AppLocalizations::closeButton, true);
    close_->setFocusPolicy(Qt::TabFocus);
    auto* titles = new QWidget(top);
    auto* titleColumn = columnIn(titles, 2);
    title_ = makeLabel(QString(), {18, theme::semiBold, theme::white}, titles);
    title_->setAlignment(Qt::AlignHCenter);
    // The camera line starts with a camera picture; desktops often lack a colour emoji font, so the
    // picture is the icon font's camera rather than the emoji character.
    auto* direction = new QWidget(titles);
    auto* directionRow = rowIn(direction, 4);
    subtitle_ = makeLabel(QString(), {12, theme::regular, theme::whiteAt(0.54)}, direction);
    subtitle_->setObjectName(QStringLiteral("cameraDirection"));
    directionRow->addStretch(1);
    directionRow->addWidget(new IconLabel(icons::cameraAlt, 13, theme::whiteAt(0.54), direction), 0,
                            Qt::AlignVCenter);
    directionRow->addWidget(subtitle_);
    directionRow->addStretch(1);
    titleColumn->addWidget(title_);
    titleColumn->addWidget(direction);
    switch_ = new Button(icons::switchCamera, QString(), roundIconStyle(theme::whiteAt(0.7), 26), top);
    switch_->setObjectName(QStringLiteral("switchCameraButton"));
    nameInInterfaceLanguage(switch_, &l10n::AppLocalizations::switchCameraButton, true);
    switch_->setFocusPolicy(Qt::TabFocus);
    topRow->addWidget(close_);
    topRow->addWidget(titles, 1);
    topRow->addWidget(switch_);
    column->addWidget(top);

    live_ = new AutoCaptureLiveView(*state_, this);
    column->addWidget(live_, 1);

    auto* bottom = new QWidget(this);
    auto* bottomColumn = columnIn(bottom, 8);
    bottomColumn->setContentsMargins(24, 8, 24, 16);
    progressRow_ = new QWidget(bottom);
    auto* progressColumn = columnIn(progressRow_, 6);
    progressBar_ = new FrameCountBar(progressRow_);
    progressBar_->setFixedSize(200, 4);
    progressLabel_ = makeLabel(QString(), {13, theme::medium, theme::whiteAt(0.38)}, progressRow_);
    progressLabel_->setAlignment(Qt::AlignHCenter);
    progressColumn->addWidget(progressBar_, 0, Qt::AlignHCenter);
    progressColumn->addWidget(progressLabel_);
    // The row keeps its height while hidden so the button does not jump.
    QSizePolicy keep = progressRow_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    progressRow_->setSizePolicy(keep);
    bottomColumn->addWidget(progressRow_);
    capture_ = new CaptureButton(bottom);
    bottomColumn->addWidget(capture_, 0, Qt::AlignHCenter);
    statusLine_ = makeLabel(QString(), {14, theme::medium, theme::whiteAt(0.54)}, bottom);
    statusLine_->setAlignment(Qt::AlignHCenter);
    statusLine_->setObjectName(QStringLiteral("statusLine"));
    bottomColumn->addWidget(statusLine_);
    column->addWidget(bottom);

    // The state learns of the close first; openAutoCaptureScreen's handler then pops the route
    // with no value, which reports no result.
    connect(close_, &QAbstractButton::clicked, this, [this] {
        state_->closeButtonPressed();
        emit closeRequested();
    });
    connect(switch_, &QAbstractButton::clicked, this, [this] { state_->switchAutoCaptureCamera(); });
    connect(capture_, &QAbstractButton::clicked, this, [this] { state_->captureButtonTapped(); });
    connect(state_, &AutoCaptureScreenState::changed, this, &AutoCaptureScreen::refresh);
    connect(state_, &AutoCaptureScreenState::cameraFailed, this, [this](const QString& error) {
        showPageNotice(
            this, {QStringLiteral("Camera error: ") + error, theme::noticeError, theme::white, 4000, {}});
    });
    connect(state_, &AutoCaptureScreenState::captureFailed, this, [this](const QString& error) {
        showPageNotice(
            this, {QStringLiteral("Capture failed: ") + error, theme::noticeError, theme::white, 4000, {}});
    });
    connect(state_, &AutoCaptureScreenState::validationFailed, this,
            [this](const EyeValidationResult& result) {
                // The dialog's close callback may run after the state is gone; the QPointer turns
                // that call into nothing.
                QPointer<AutoCaptureScreenState> state(state_);
                showValidationFailedDialog(this, result, state_->failedAttempts, [state] {
                    if (state)
                        state->rejectionDialogClosed();
                });
            });
    // Titles and every dependent widget are filled once before the first state change arrives.
    retranslate();
    refresh();
}

AutoCaptureScreen::~AutoCaptureScreen() {
    state_->dispose();
}

void AutoCaptureScreen::retranslate() {
    title_->setText(localizationsOf(this).takeRightEyePhoto());
}

void AutoCaptureScreen::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Qt::black);
}

// Taking focus on show lets Space capture at once, without a click first.
void AutoCaptureScreen::showEvent(QShowEvent* event) {
    LocalizedWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
}

void AutoCaptureScreen::keyPressEvent(QKeyEvent* event) {
    // Auto-repeat is ignored, so holding Space presses the button only once; click() goes through
    // the same clicked signal as a tap.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        capture_->click();
        return;
    }
    LocalizedWidget::keyPressEvent(event);
}

// The progress row hides during a countdown or a hint, keeping its height as set in the
// constructor.
bool AutoCaptureScreen::progressShown() const {
    return !state_->countdown && !state_->currentHint;
}

double AutoCaptureScreen::progressFraction() const {
    // The bar fills as good frames are counted and stays full once the count reaches the countdown
    // threshold.
    return std::min(1.0, state_->goodFrameCount / double(AutoCaptureScreenState::kGoodFramesForCountdown));
}

QString AutoCaptureScreen::progressText() const {
    return state_->canCapture() ? QStringLiteral("Hold steady...")
                                : QStringLiteral("Auto-capture when ready");
}

QString AutoCaptureScreen::statusLineText() const {
    if (state_->isValidating)
        return QStringLiteral("Validating...");
    if (state_->countdown)
        return QStringLiteral("Capturing...");
    if (state_->canCapture())
        return QStringLiteral("Tap or wait for auto-capture");
    return QStringLiteral("Adjust position");
}

void AutoCaptureScreen::refresh() {
    // With no camera selected, the subtitle reads "Back Camera".
    const bool front =
        state_->selectedCamera && state_->selectedCamera->lensDirection == CameraLensDirection::front;
    subtitle_->setText(front ? QStringLiteral("Front Camera") : QStringLiteral("Back Camera"));
    // Switching is offered only when there are at least two cameras.
    switch_->setEnabled(state_->cameras.size() >= 2);
    const bool can = state_->canCapture();
    progressRow_->setVisible(progressShown());
    progressBar_->set(progressFraction(), can ? theme::success : theme::whiteAt(0.38));
    progressLabel_->setText(progressText());
    theme::applyTextStyle(progressLabel_, {13, theme::medium, can ? theme::success : theme::whiteAt(0.38)});
    capture_->setLook(can, state_->currentHint.has_value());
    statusLine_->setText(statusLineText());
    theme::applyTextStyle(statusLine_, {14, theme::medium, can ? theme::white : theme::whiteAt(0.54)});
    // The live view refreshes last, after the screen's own widgets.
    live_->refresh();
}

void openAutoCaptureScreen(std::function<void(std::optional<CaptureResult>)> onResult) {
    Navigator* navigator = Navigator::application();
    // Without a navigator, the caller is told at once that there is no result, and no screen is
    // made.
    if (!navigator) {
        if (onResult)
            onResult(std::nullopt);
        return;
    }
    auto* screen = new AutoCaptureScreen();
    QPointer<AutoCaptureScreen> guard(screen);
    // Closing pops with no value; the push callback then reports std::nullopt.
    QObject::connect(screen, &AutoCaptureScreen::closeRequested, screen, [screen] { popRoute(screen); });
    QObject::connect(
        &screen->state(), &AutoCaptureScreenState::captured, screen,
        [screen](const CaptureResult& result) { popRoute(screen, QVariant::fromValue(result)); });
    // The guard matters because the screen may already be deleted when the pop callback runs.
    navigator->push(screen, [guard, onResult = std::move(onResult)](const QVariant& result) {
        // The screen stops its camera as soon as it leaves the stack, not when its widget goes.
        if (guard)
            guard->state().dispose();
        if (!onResult)
            return;
        // Only a value holding a CaptureResult counts as a result; anything else reports
        // std::nullopt.
        if (result.canConvert<CaptureResult>())
            onResult(result.value<CaptureResult>());
        else
            onResult(std::nullopt);
    });
    // The state starts only after the connections and the push, so a result or close raised from
    // the start already has its handlers.
    screen->state().start();
}

} // namespace oravel
