/*
 * Captures one eye's picture through a USB camera. UsbCaptureSession holds the camera list, the
 * selection, whether the camera is open or capturing, which preview area to show and the error.
 * The screen only renders that state and forwards presses to the session's slots. The session's
 * changed signal triggers a full redraw, and releasingController drops the preview view. A failed
 * capture shows a notice, and a finished one replaces the page with the right-eye review or the
 * capture hub. The constructor must connect the signals before loadCameras starts detection. The
 * destructor calls the session's dispose.
 */
#include "capture/usb_capture_screen.h"

#include "capture/camera_naming.h"
#include "capture/capture_hub_screen.h"
#include "capture/capture_slots.h"
#include "capture/capture_widgets.h"
#include "capture/right_eye_review_screen.h"
#include "ui/app_bar.h"
#include "ui/navigation.h"
#include "ui/navigator.h"
#include "ui/notices.h"
#include "ui/progress_spinner.h"
#include "ui/widgets.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>

namespace oravel {

namespace {

// The round capture button: grey until the camera is open, then the eye's colour with a soft glow of
// it; a white camera icon, or a white progress circle while a picture is taken.
class ShutterButton : public Button {
public:
    // The 72-pixel circle gets a 14-pixel margin on every side for its glow, giving 100 x 100. The
    // spinner is centred at (100 - 28) / 2 = 36.
    ShutterButton(const QColor& color, QWidget* parent)
        : Button(icons::cameraAlt, QString(), style(color), parent) {
        setFixedSize(72 + 2 * 14, 72 + 2 * 14);
        progress_ = new ProgressSpinner(28, this, theme::white);
        progress_->move((width() - 28) / 2, (height() - 28) / 2);
        progress_->hide();
    }

    // The button can be pressed only while the camera is open and no picture is being taken. The
    // spinner shows exactly while capturing.
    void setState(bool open, bool capturing) {
        open_ = open;
        progress_->setVisible(capturing);
        setEnabled(open && !capturing);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The eye colour comes from the style given at construction; a closed camera shows grey
        // instead.
        const QColor fill = open_ ? buttonStyle().fill : theme::inactiveGrey;
        BoxStyle box;
        box.circle = true;
        box.fill = fill;
        box.border = theme::white;
        box.borderWidth = 4;
        box.glow = {theme::withOpacity(fill, 0.4), 12, 2};
        const QRectF shape(14, 14, 72, 72);
        // The glow image is moved up and left by its extent, so it surrounds the circle drawn at
        // 14, 14.
        painter.drawImage(QPointF(14 - box.glow.extent(), 14 - box.glow.extent()),
                          glowImage(shape.size(), box));
        // The circle is inset by 2 on each side, half its 4-pixel border.
        paintBox(painter, shape.adjusted(2, 2, -2, -2), box);
        // The camera icon and the spinner never show together.
        if (!progress_->isVisible())
            paintIcon(painter, shape, icons::cameraAlt, 32, theme::white);
    }

private:
    // Only the fill is set; every other part of the style keeps ButtonStyle's defaults.
    static ButtonStyle style(const QColor& color) {
        ButtonStyle s;
        s.fill = color;
        return s;
    }

    ProgressSpinner* progress_;
    bool open_ = false;
};

// The text takes the stretch, so long hints wrap or extend beside a fixed-size check icon.
QWidget* hintRow(const QString& text, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = rowIn(row, 10);
    layout->addWidget(new IconLabel(icons::checkCircle, 18, theme::usbTeal, row));
    layout->addWidget(makeLabel(text, {13, theme::regular, theme::whiteAt(0.7)}, row), 1);
    return row;
}

} // namespace

// The session is a child of this screen, so Qt deletes it with the screen.
UsbCaptureScreen::UsbCaptureScreen(bool isRightEye, QWidget* parent)
    : LocalizedWidget(parent),
      session_(new UsbCaptureSession(isRightEye, cameraSystem(), programClock(), this)) {
    setObjectName(QStringLiteral("usbCaptureScreen"));
    connect(session_, &UsbCaptureSession::changed, this, &UsbCaptureScreen::redraw);
    connect(session_, &UsbCaptureSession::releasingController, this, &UsbCaptureScreen::dropPreview);
    connect(session_, &UsbCaptureSession::captureFailed, this,
            [this](const QString& text) { showCaptureNotice(this, text, theme::noticeError); });
    connect(session_, &UsbCaptureSession::captured, this, &UsbCaptureScreen::onUsbImageCaptured);
    setPageBackground(this, theme::black);

    auto* page = columnIn(this);
    appBar_ = new AppBar(QString(), this);
    switchAction_ = appBar_->addAction(icons::switchCamera, QString());
    switchAction_->setObjectName(QStringLiteral("switchCameraAction"));
    refreshAction_ = appBar_->addAction(icons::refresh, QStringLiteral("Refresh Cameras"),
                                        &l10n::AppLocalizations::refresh);
    refreshAction_->setObjectName(QStringLiteral("refreshCamerasAction"));
    // Switch and refresh go straight to the session. The screen learns the outcome only through
    // changed.
    connect(switchAction_, &QAbstractButton::clicked, session_, &UsbCaptureSession::switchUsbCamera);
    connect(refreshAction_, &QAbstractButton::clicked, session_, &UsbCaptureSession::loadCameras);
    page->addWidget(appBar_);

    // The banner: USB mode and the eye's chip.
    BoxStyle bannerStyle;
    bannerStyle.fill = theme::withOpacity(theme::usbTeal, 0.2);
    bannerStyle.padding = QMargins(16, 10, 16, 10);
    auto* banner = new Box(bannerStyle, this);
    auto* bannerRow = rowIn(banner, 8);
    bannerRow->addWidget(new IconLabel(icons::usb, 20, theme::usbTeal, banner));
    bannerText_ = makeLabel(QString(), {14, theme::semiBold, theme::usbTeal}, banner);
    bannerRow->addWidget(bannerText_);
    bannerRow->addStretch(1);
    BoxStyle chipStyle;
    chipStyle.fill = theme::withOpacity(eyeColor(isRightEye), 0.3);
    chipStyle.radius = 12;
    chipStyle.padding = QMargins(10, 4, 10, 4);
    auto* chip = new Box(chipStyle, banner);
    rowIn(chip)->addWidget(makeLabel(eyeCode(isRightEye), {13, theme::bold, eyeColor(isRightEye)}, chip));
    bannerRow->addWidget(chip);
    page->addWidget(banner);

    // The camera strip.
    BoxStyle stripStyle;
    stripStyle.fill = theme::whiteAt(0.05);
    stripStyle.padding = QMargins(16, 8, 16, 8);
    strip_ = new Box(stripStyle, this);
    strip_->setObjectName(QStringLiteral("cameraStrip"));
    auto* stripRow = rowIn(strip_, 12);
    stripRow->addWidget(new IconLabel(icons::videocam, 20, theme::whiteAt(0.7), strip_));
    auto* stripTexts = new QVBoxLayout;
    stripTexts->setSpacing(2);
    stripName_ = new ElidedLabel(strip_);
    theme::applyTextStyle(stripName_, {14, theme::medium, theme::whiteAt(0.9)});
    // Ignored width lets a long camera name be elided instead of widening the strip.
    stripName_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    stripLabel_ = makeLabel(QString(), {11, theme::regular, theme::whiteAt(0.5)}, strip_);
    stripTexts->addWidget(stripName_);
    stripTexts->addWidget(stripLabel_);
    stripRow->addLayout(stripTexts, 1);
    stripCount_ = makeLabel(QString(), {13, theme::regular, theme::whiteAt(0.5)}, strip_);
    stripRow->addWidget(stripCount_);
    page->addWidget(strip_);

    // The preview area.
    area_ = new QStackedWidget(this);
    detectingPage_ = new QWidget(area_);
    {
        auto* column = columnIn(detectingPage_, 16);
        column->addStretch(1);
        column->addWidget(new ProgressSpinner(40, detectingPage_, theme::usbTeal), 0, Qt::AlignHCenter);
        detectingText_ = makeLabel(QStringLiteral("Detecting cameras..."),
                                   {15, theme::regular, theme::whiteAt(0.7)}, detectingPage_);
        column->addWidget(detectingText_, 0, Qt::AlignHCenter);
        column->addStretch(1);
    }
    // The error view scrolls: in a low window its texts and the retry button would not fit.
    QScrollArea* errorScroll = makeVerticalScrollArea(area_);
    errorScroll->setObjectName(QStringLiteral("cameraErrorScroll"));
    errorPage_ = new QWidget(errorScroll);
    {
        auto* column = columnIn(errorPage_, 16);
        column->setContentsMargins(24, 16, 24, 16);
        column->addStretch(1);
        column->addWidget(
            new IconLabel(icons::videocamOff, 64, theme::withOpacity(theme::error, 0.7), errorPage_), 0,
            Qt::AlignHCenter);
        errorText_ = makeLabel(QString(), {15, theme::medium, theme::error}, errorPage_, true);
        errorText_->setObjectName(QStringLiteral("cameraErrorText"));
        errorText_->setAlignment(Qt::AlignCenter);
        column->addWidget(errorText_);
        BoxStyle hintsStyle;
        hintsStyle.fill = theme::whiteAt(0.05);
        hintsStyle.radius = 12;
        hintsStyle.padding = QMargins(16, 12, 16, 12);
        auto* hints = new Box(hintsStyle, errorPage_);
        auto* hintsColumn = columnIn(hints, 8);
        hintsColumn->addWidget(hintRow(QStringLiteral("Connect UVC-compliant camera via USB"), hints));
        hintsColumn->addWidget(hintRow(QStringLiteral("Ensure camera drivers are installed"), hints));
        hintsColumn->addWidget(hintRow(QStringLiteral("Tap refresh to detect cameras"), hints));
        column->addWidget(hints);
        ButtonStyle retryStyle = filledButtonStyle();
        retryStyle.fill = theme::usbTeal;
        retryStyle.foreground = theme::white;
        retryStyle.text.color = theme::white;
        retry_ = new Button(icons::refresh, QStringLiteral("Retry Detection"), retryStyle, errorPage_);
        retry_->setObjectName(QStringLiteral("retryDetectionButton"));
        connect(retry_, &QAbstractButton::clicked, session_, &UsbCaptureSession::loadCameras);
        column->addWidget(retry_, 0, Qt::AlignHCenter);
        column->addStretch(1);
    }
    openingPage_ = new QWidget(area_);
    {
        auto* column = columnIn(openingPage_);
        column->addStretch(1);
        column->addWidget(new ProgressSpinner(40, openingPage_, theme::usbTeal), 0, Qt::AlignHCenter);
        column->addStretch(1);
    }
    previewPage_ = new QWidget(area_);
    columnIn(previewPage_);
    // QScrollArea moves errorPage_ into its viewport. That is why redraw reaches the scroll area
    // through two parentWidget steps.
    errorScroll->setWidget(errorPage_);
    // The stack holds the error page's scroll area, not the page itself.
    for (QWidget* areaPage : {detectingPage_, static_cast<QWidget*>(errorScroll), openingPage_, previewPage_})
        area_->addWidget(areaPage);
    page->addWidget(area_, 1);

    // The control bar.
    auto* controls = new QWidget(this);
    // The fixed 120-pixel bar leaves room for the 100-pixel shutter.
    controls->setFixedHeight(120);
    auto* controlRow = rowIn(controls);
    ButtonStyle sideStyle = textButtonStyle();
    sideStyle.foreground = theme::whiteAt(0.7);
    sideStyle.text = {14, theme::semiBold, theme::whiteAt(0.7)};
    sideStyle.padding = QMargins(12, 12, 12, 12);
    sideStyle.iconPx = 24;
    // The button shows the other eye's code and replaces this screen with that eye's capture.
    otherEye_ = new Button(icons::removeRedEye, eyeCode(!isRightEye), sideStyle, controls);
    otherEye_->setObjectName(QStringLiteral("otherEyeButton"));
    connect(otherEye_, &QAbstractButton::clicked, this, &UsbCaptureScreen::switchEye);
    capture_ = new ShutterButton(eyeColor(isRightEye), controls);
    capture_->setObjectName(QStringLiteral("captureButton"));
    nameCaptureButton(capture_, isRightEye);
    // The shutter stays disabled until a camera opens. redraw reports when it becomes enabled, so
    // the initial focus can reach it.
    Navigator::setInitialFocus(this, capture_);
    connect(capture_, &QAbstractButton::clicked, session_, &UsbCaptureSession::captureUsbImage);
    // The count button keeps the side style but has its own dimmed colour for when it is disabled.
    ButtonStyle countStyle = sideStyle;
    countStyle.disabledForeground = theme::whiteAt(0.3);
    count_ = new Button(icons::switchCamera, QStringLiteral("0"), countStyle, controls);
    count_->setObjectName(QStringLiteral("cameraCountButton"));
    connect(count_, &QAbstractButton::clicked, session_, &UsbCaptureSession::switchUsbCamera);
    controlRow->addStretch(1);
    controlRow->addWidget(otherEye_, 0, Qt::AlignVCenter);
    controlRow->addStretch(1);
    controlRow->addWidget(capture_, 0, Qt::AlignVCenter);
    controlRow->addStretch(1);
    controlRow->addWidget(count_, 0, Qt::AlignVCenter);
    controlRow->addStretch(1);
    page->addWidget(controls);

    addScreenShortcut(this, QKeySequence(Qt::Key_Space), [this] { captureUsbImage(); });

    // The redraw shows the empty state of a session with no cameras yet. loadCameras comes last,
    // after every widget and connection exists.
    retranslate();
    redraw();
    loadCameras();
}

UsbCaptureScreen::~UsbCaptureScreen() {
    // dispose runs while the screen still exists, before Qt deletes the child session.
    session_->dispose();
}

void UsbCaptureScreen::retranslate() {
    const auto& texts = localizationsOf(this);
    // The title names this screen's eye in the current language.
    appBar_->setTitle(isRightEye() ? texts.rightEyeOd() : texts.leftEyeOs());
    bannerText_->setText(texts.usbIriscopeMode());
    redrawNames();
}

// This runs on every redraw too, so the selected camera's name and the count stay current.
void UsbCaptureScreen::redrawNames() {
    const auto& texts = localizationsOf(this);
    // The tooltip is the fixed English one; a screen reader reads the interface language.
    switchAction_->setToolTip(QStringLiteral("Switch Camera (") + session_->selectedDisplayName() +
                              QStringLiteral(")"));
    switchAction_->setAccessibleName(texts.switchCameraButton() + QStringLiteral(" (") +
                                     session_->selectedDisplayName() + QStringLiteral(")"));
    // Example: three cameras give the connectedCameras text followed by ": 3".
    count_->setAccessibleName(texts.connectedCameras() + QStringLiteral(": ") +
                              QString::number(session_->cameras().size()));
}

// Gives a plain word for each of the four preview areas. The preview case leaves the switch and
// reaches the final return.
QString UsbCaptureScreen::previewAreaState() const {
    switch (session_->previewArea()) {
    case UsbCaptureSession::PreviewArea::detecting:
        return QStringLiteral("detecting");
    case UsbCaptureSession::PreviewArea::error:
        return QStringLiteral("error");
    case UsbCaptureSession::PreviewArea::opening:
        return QStringLiteral("opening");
    case UsbCaptureSession::PreviewArea::preview:
        break;
    }
    return QStringLiteral("preview");
}

// Rebuilds the whole view from the session on every changed signal, so the order in which the
// session changes its state does not matter.
void UsbCaptureScreen::redraw() {
    const std::vector<CameraDescription>& cameras = session_->cameras();
    const int count = int(cameras.size());
    const int selected = session_->selectedCameraIndex();
    // Switching is offered only with two or more cameras, like the count button below.
    switchAction_->setVisible(count >= 2);

    strip_->setVisible(session_->isInitialized() && count > 0);
    // The index is checked before it is used. When it is out of range, the strip keeps its earlier
    // texts.
    if (count > 0 && selected < count) {
        const CameraDeviceInfo info = parseCameraInfo(cameras[std::size_t(selected)].name.toStdString());
        const QString name = session_->selectedDisplayName();
        stripName_->setText(name);
        stripLabel_->setText(QString::fromStdString(vidPidLabel(info)));
        // The vendor and product line is hidden when parseCameraInfo finds nothing to show for the
        // name.
        stripLabel_->setVisible(!stripLabel_->text().isEmpty());
        // Example: the first of three cameras shows "1/3".
        stripCount_->setText(QStringLiteral("%1/%2").arg(selected + 1).arg(count));
    }

    switch (session_->previewArea()) {
    case UsbCaptureSession::PreviewArea::detecting:
        area_->setCurrentWidget(detectingPage_);
        break;
    case UsbCaptureSession::PreviewArea::error:
        // In the error state, this dereferences the session's message without a check.
        errorText_->setText(*session_->errorMessage());
        area_->setCurrentIndex(area_->indexOf(errorPage_->parentWidget()->parentWidget()));
        break;
    case UsbCaptureSession::PreviewArea::opening:
        area_->setCurrentWidget(openingPage_);
        break;
    case UsbCaptureSession::PreviewArea::preview:
        // The preview view is made once per controller. dropPreview clears it, so the next preview
        // state makes a new view from the current controller.
        if (!preview_) {
            preview_ = createCameraPreview(session_->controller(), previewPage_);
            previewPage_->layout()->addWidget(preview_);
        }
        area_->setCurrentWidget(previewPage_);
        break;
    }

    // The enabled state before the update is compared with the state after it. Navigator is told
    // only on a change from disabled to enabled.
    const bool couldPress = capture_->isEnabled();
    static_cast<ShutterButton*>(capture_)->setState(session_->isInitialized(), session_->isCapturing());
    if (!couldPress && capture_->isEnabled())
        Navigator::initialControlEnabled(this);
    count_->setText(QString::number(count));
    count_->setEnabled(count >= 2);
    redrawNames();
}

// Deletion waits for the event loop. The pointer is cleared at once, so redraw never uses the old
// view.
void UsbCaptureScreen::dropPreview() {
    if (preview_) {
        preview_->deleteLater();
        preview_ = nullptr;
    }
}

// A right eye leads to its review screen marked as from USB. A left eye goes straight to the
// capture hub with this picture and savedRightEyePath. In both cases this page leaves the stack.
void UsbCaptureScreen::onUsbImageCaptured(const QString& path) {
    if (isRightEye())
        replacePageFrom(this, new RightEyeReviewScreen(path, true));
    else
        replacePageFrom(this, new CaptureHubScreen(path, savedRightEyePath, true, false));
}

// The replacement screen builds its own session. This one's destructor disposes the old session.
void UsbCaptureScreen::switchEye() {
    replacePageFrom(this, new UsbCaptureScreen(!isRightEye()));
}

} // namespace oravel
