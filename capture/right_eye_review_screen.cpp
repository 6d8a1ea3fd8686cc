/*
 * Shows the right-eye picture with a retake and a continue action, or the capture introduction
 * when there is no picture yet. Creating the screen stores its picture in savedRightEyePath and
 * blocks the back key. Popping the page ends the program through afterPopped. Retake opens either
 * a USB capture for the right eye on top of this page or the auto-capture screen. A successful
 * auto capture replaces this page with a new review of the new picture. Continue stores the path
 * again and pushes the left-eye step. resizeEvent sizes both buttons and their spacers from the
 * window.
 */
#include "capture/right_eye_review_screen.h"

#include "capture/auto_capture_screen.h"
#include "capture/capture_hub_screen.h"
#include "capture/capture_introduction.h"
#include "capture/capture_slots.h"
#include "capture/capture_widgets.h"
#include "capture/usb_capture_screen.h"
#include "platform/camera.h"
#include "ui/navigation.h"
#include "ui/navigator.h"
#include "ui/notices.h"

#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace oravel {

RightEyeReviewScreen::RightEyeReviewScreen(std::optional<QString> imagePath, bool fromUsb, QWidget* parent)
    : LocalizedWidget(parent), imagePath_(std::move(imagePath)), fromUsb_(fromUsb) {
    setObjectName(QStringLiteral("rightEyeReviewScreen"));
    setAutoFillBackground(true);
    // Without a picture, an earlier savedRightEyePath is left as it was.
    if (imagePath_)
        savedRightEyePath = imagePath_;
    // There is no way back from here: Esc, the program's back key, must not end the examination.
    Navigator::setIgnoresBack(this);

    auto* page = columnIn(this);
    header_ = new ScreenHeaderBar(QString(), this);
    page->addWidget(header_);

    // The column scrolls when the window is too low for it, so the picture keeps its height.
    auto* scroll = makeVerticalScrollArea(this);
    scroll->setObjectName(QStringLiteral("reviewScroll"));
    auto* body = new QWidget(scroll);
    auto* column = columnIn(body, 12);
    column->setContentsMargins(16, 8, 16, 16);
    if (fromUsb_) {
        // usbChipText_ is set only here and stays null otherwise; retranslate checks it before
        // use.
        usbChip_ = makeChip(icons::usb, QString(), theme::usbTeal, false, body, &usbChipText_);
        column->addWidget(usbChip_, 0, Qt::AlignHCenter);
    }
    column->addWidget(makeChip(0, QString(), theme::blue, true, body, &eyeChipText_), 0, Qt::AlignHCenter);

    BoxStyle frameStyle;
    frameStyle.border = theme::blue;
    frameStyle.borderWidth = 4;
    frameStyle.radius = 12;
    frameStyle.padding = QMargins(4, 4, 4, 4);
    auto* frame = new Box(frameStyle, body);
    // With no path the view gets an empty path; that column is hidden anyway when there is no
    // picture.
    picture_ = new ImageView(imagePath_.value_or(QString()), false, frame);
    picture_->setObjectName(QStringLiteral("reviewPicture"));
    picture_->setFixedHeight(220);
    columnIn(frame)->addWidget(picture_);
    column->addWidget(frame);

    // Both spacers get their height in resizeEvent.
    spaceAbove_ = new QWidget(body);
    column->addWidget(spaceAbove_);
    ActionContent retakeContent;
    retakeContent.style = {16, theme::bold, theme::captureTeal, 0.0, false, true};
    retake_ = new RoundedActionButton(retakeContent, Qt::transparent, 12, theme::captureTeal, body);
    retake_->setObjectName(QStringLiteral("retakeRightEyeButton"));
    retake_->setFixedHeight(56);
    column->addWidget(retake_, 0, Qt::AlignHCenter);
    spaceBelow_ = new QWidget(body);
    column->addWidget(spaceBelow_);

    ActionContent continueContent;
    continueContent.trailingIcon = icons::arrowForward;
    continueContent.iconColor = theme::white;
    continueContent.style = {17, theme::semiBold, theme::white, 0.0, false, true};
    continue_ = new RoundedActionButton(continueContent, theme::success, 12, std::nullopt, body);
    continue_->setObjectName(QStringLiteral("continueToLeftEyeButton"));
    // Keyboard focus starts on continue, the expected next step.
    Navigator::setInitialFocus(this, continue_);
    continue_->setFixedHeight(60);
    column->addWidget(continue_, 0, Qt::AlignHCenter);

    column->addSpacing(12);
    column->addWidget(new TwoPartProgressBar(theme::blue, theme::lightGrey, std::nullopt, body));
    step_ = makeLabel(QString(), {13, theme::regular, theme::inactiveGrey}, body);
    column->addWidget(step_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    scroll->setWidget(body);
    page->addWidget(scroll, 1);
    // Without a picture there is nothing to review yet: the introduction leads to the capture instead.
    if (!imagePath_) {
        // The review widgets still exist while hidden, so retranslate and resizeEvent can use them
        // without checks.
        scroll->hide();
        page->addWidget(new CaptureIntroduction([this] { startRightEyeCapture(); }, this), 1);
    }

    connect(retake_, &QAbstractButton::clicked, this, &RightEyeReviewScreen::startRightEyeCapture);
    connect(continue_, &QAbstractButton::clicked, this, &RightEyeReviewScreen::proceedToLeftEye);
    retranslate();
}

void RightEyeReviewScreen::retranslate() {
    const auto& texts = localizationsOf(this);
    header_->setTitle(imagePath_ ? texts.rightEyePhoto() : texts.takeRightEyePhoto());
    if (usbChipText_)
        usbChipText_->setText(texts.usbIriscopeMode());
    eyeChipText_->setText(texts.rightEyeOd());
    // The content is copied and only its text is changed, so the icon, colours and style set in
    // the constructor are kept.
    ActionContent retake = retake_->content();
    retake.text = texts.retakeRightEye();
    retake_->setContent(retake);
    ActionContent next = continue_->content();
    next.text = texts.continueToLeftEye();
    continue_->setContent(next);
    step_->setText(texts.step1Of2());
}

// The width and height come from the top-level window; a screen without one falls back to its own
// size.
void RightEyeReviewScreen::resizeEvent(QResizeEvent* event) {
    const QWidget* window = this->window();
    const int width = window ? window->width() : this->width();
    const int height = window ? window->height() : this->height();
    // 90 % of the window, but never wider than the column (a scroll bar takes some of it).
    int buttonWidth = int(width * 0.9);
    if (const auto* scroll = findChild<QScrollArea*>(QStringLiteral("reviewScroll")))
        buttonWidth = std::min(
            buttonWidth,
            event->size().width() - 32 -
                (scroll->verticalScrollBar()->isVisible() ? scroll->verticalScrollBar()->width() : 0));
    retake_->setFixedWidth(buttonWidth);
    continue_->setFixedWidth(buttonWidth);
    // The 12 cancels the column spacing, so each gap totals about 2 % of the window height. An
    // 800-pixel window gives 16 - 12 = 4; any window lower than 650 gives 0.
    spaceAbove_->setFixedHeight(std::max(0, int(height * 0.02) - 12));
    spaceBelow_->setFixedHeight(std::max(0, int(height * 0.02) - 12));
    LocalizedWidget::resizeEvent(event);
}

void RightEyeReviewScreen::startRightEyeCapture() {
    if (fromUsb_) {
        // The USB capture is pushed on top, so this review stays below it.
        pushPageFrom(this, new UsbCaptureScreen(true));
        return;
    }
    // The auto-capture screen needs a camera to look through.
    whenFinished(
        this, cameraSystem().availableCameras(),
        [this](const std::vector<CameraDescription>& cameras) {
            // An empty list ends here with a notice, and nothing is opened.
            if (cameras.empty()) {
                showCaptureNotice(this, QStringLiteral("No cameras detected."), theme::noticeError);
                return;
            }
            // The capture result can arrive after this screen is gone. The guarded pointer then
            // becomes null, and the callback does nothing.
            QPointer<RightEyeReviewScreen> self(this);
            openAutoCaptureScreen([self](std::optional<CaptureResult> result) {
                // No result leaves this screen and the stored values unchanged.
                if (!result || !self)
                    return;
                capturedZoomLevel = result->zoomLevel;
                capturedIrisDiameterPx = result->irisDiameterPx;
                // The new screen stores the new path in savedRightEyePath when it is created. It
                // is marked as not from USB, since it came from the auto capture.
                replacePageFrom(self, new RightEyeReviewScreen(result->imagePath, false));
            });
        },
        [this](const QString& error) {
            showCaptureNotice(this, QStringLiteral("Camera error: ") + error, theme::noticeError);
        });
}

void RightEyeReviewScreen::proceedToLeftEye() {
    // The stored path is taken from this screen right before leaving, whatever was put there since
    // it was created.
    savedRightEyePath = imagePath_;
    if (fromUsb_)
        pushPageFrom(this, new UsbCaptureScreen(false));
    else
        pushPageFrom(this, new CaptureHubScreen(std::nullopt, imagePath_, false, false));
}

// Together with the ignored back key, leaving this page any other way ends the program.
void RightEyeReviewScreen::afterPopped() {
    exitApplication();
}

} // namespace oravel
