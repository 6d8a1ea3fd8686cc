#include "capture/usb_capture_screen.h"

#include "capture/camera_naming.h"
#include "capture/capture_files.h"
#include "capture/capture_hub_screen.h"
#include "capture/capture_slots.h"
#include "capture/capture_widgets.h"
#include "capture/right_eye_review_screen.h"
#include "platform/console_log.h"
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

QString displayNameOf(const CameraDescription& camera) {
    return QString::fromStdString(cameraDisplayName(camera.name.toStdString()));
}

// The round capture button: grey until the camera is open, then the eye's colour with a soft glow of
// it; a white camera icon, or a white progress circle while a picture is taken.
class ShutterButton : public Button {
public:
    ShutterButton(const QColor& color, QWidget* parent)
        : Button(icons::cameraAlt, QString(), style(color), parent) {
        setFixedSize(72 + 2 * 14, 72 + 2 * 14);
        progress_ = new ProgressSpinner(28, this, theme::white);
        progress_->move((width() - 28) / 2, (height() - 28) / 2);
        progress_->hide();
    }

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
        const QColor fill = open_ ? buttonStyle().fill : theme::inactiveGrey;
        BoxStyle box;
        box.circle = true;
        box.fill = fill;
        box.border = theme::white;
        box.borderWidth = 4;
        box.glow = {theme::withOpacity(fill, 0.4), 12, 2};
        const QRectF shape(14, 14, 72, 72);
        painter.drawImage(QPointF(14 - box.glow.extent(), 14 - box.glow.extent()),
                          glowImage(shape.size(), box));
        paintBox(painter, shape.adjusted(2, 2, -2, -2), box);
        if (!progress_->isVisible())
            paintIcon(painter, shape, icons::cameraAlt, 32, theme::white);
    }

private:
    static ButtonStyle style(const QColor& color) {
        ButtonStyle s;
        s.fill = color;
        return s;
    }

    ProgressSpinner* progress_;
    bool open_ = false;
};

QWidget* hintRow(const QString& text, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = rowIn(row, 10);
    layout->addWidget(new IconLabel(icons::checkCircle, 18, theme::usbTeal, row));
    layout->addWidget(makeLabel(text, {13, theme::regular, theme::whiteAt(0.7)}, row), 1);
    return row;
}

} // namespace

UsbCaptureScreen::UsbCaptureScreen(bool isRightEye, QWidget* parent)
    : LocalizedWidget(parent), isRightEye_(isRightEye) {
    setObjectName(QStringLiteral("usbCaptureScreen"));
    setPageBackground(this, theme::black);

    auto* page = columnIn(this);
    appBar_ = new AppBar(QString(), this);
    switchAction_ = appBar_->addAction(icons::switchCamera, QString());
    switchAction_->setObjectName(QStringLiteral("switchCameraAction"));
    refreshAction_ = appBar_->addAction(icons::refresh, QStringLiteral("Refresh Cameras"),
                                        &l10n::AppLocalizations::refresh);
    refreshAction_->setObjectName(QStringLiteral("refreshCamerasAction"));
    connect(switchAction_, &QAbstractButton::clicked, this, &UsbCaptureScreen::switchUsbCamera);
    connect(refreshAction_, &QAbstractButton::clicked, this, &UsbCaptureScreen::loadCameras);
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
    chipStyle.fill = theme::withOpacity(eyeColor(isRightEye_), 0.3);
    chipStyle.radius = 12;
    chipStyle.padding = QMargins(10, 4, 10, 4);
    auto* chip = new Box(chipStyle, banner);
    rowIn(chip)->addWidget(makeLabel(eyeCode(isRightEye_), {13, theme::bold, eyeColor(isRightEye_)}, chip));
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
        connect(retry_, &QAbstractButton::clicked, this, &UsbCaptureScreen::loadCameras);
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
    errorScroll->setWidget(errorPage_);
    for (QWidget* areaPage : {detectingPage_, static_cast<QWidget*>(errorScroll), openingPage_, previewPage_})
        area_->addWidget(areaPage);
    page->addWidget(area_, 1);

    // The control bar.
    auto* controls = new QWidget(this);
    controls->setFixedHeight(120);
    auto* controlRow = rowIn(controls);
    ButtonStyle sideStyle = textButtonStyle();
    sideStyle.foreground = theme::whiteAt(0.7);
    sideStyle.text = {14, theme::semiBold, theme::whiteAt(0.7)};
    sideStyle.padding = QMargins(12, 12, 12, 12);
    sideStyle.iconPx = 24;
    otherEye_ = new Button(icons::removeRedEye, eyeCode(!isRightEye_), sideStyle, controls);
    otherEye_->setObjectName(QStringLiteral("otherEyeButton"));
    connect(otherEye_, &QAbstractButton::clicked, this, &UsbCaptureScreen::switchEye);
    capture_ = new ShutterButton(eyeColor(isRightEye_), controls);
    capture_->setObjectName(QStringLiteral("captureButton"));
    nameInInterfaceLanguage(capture_, &l10n::AppLocalizations::captureImage, true);
    Navigator::setInitialFocus(this, capture_);
    connect(capture_, &QAbstractButton::clicked, this, &UsbCaptureScreen::captureUsbImage);
    ButtonStyle countStyle = sideStyle;
    countStyle.disabledForeground = theme::whiteAt(0.3);
    count_ = new Button(icons::switchCamera, QStringLiteral("0"), countStyle, controls);
    count_->setObjectName(QStringLiteral("cameraCountButton"));
    connect(count_, &QAbstractButton::clicked, this, &UsbCaptureScreen::switchUsbCamera);
    controlRow->addStretch(1);
    controlRow->addWidget(otherEye_, 0, Qt::AlignVCenter);
    controlRow->addStretch(1);
    controlRow->addWidget(capture_, 0, Qt::AlignVCenter);
    controlRow->addStretch(1);
    controlRow->addWidget(count_, 0, Qt::AlignVCenter);
    controlRow->addStretch(1);
    page->addWidget(controls);

    addScreenShortcut(this, QKeySequence(Qt::Key_Space), [this] { captureUsbImage(); });

    retranslate();
    redraw();
    loadCameras();
}

UsbCaptureScreen::~UsbCaptureScreen() {
    releaseController();
}

void UsbCaptureScreen::retranslate() {
    const auto& texts = localizationsOf(this);
    appBar_->setTitle(isRightEye_ ? texts.rightEyeOd() : texts.leftEyeOs());
    bannerText_->setText(texts.usbIriscopeMode());
    redrawNames();
}

void UsbCaptureScreen::redrawNames() {
    const auto& texts = localizationsOf(this);
    // The tooltip is the fixed English one; a screen reader reads the interface language.
    switchAction_->setToolTip(QStringLiteral("Switch Camera (") + selectedDisplayName() +
                              QStringLiteral(")"));
    switchAction_->setAccessibleName(texts.switchCameraButton() + QStringLiteral(" (") +
                                     selectedDisplayName() + QStringLiteral(")"));
    count_->setAccessibleName(texts.connectedCameras() + QStringLiteral(": ") +
                              QString::number(cameras_.size()));
}

QString UsbCaptureScreen::selectedDisplayName() const {
    if (selectedCameraIndex_ < 0 || selectedCameraIndex_ >= int(cameras_.size()))
        return {};
    return displayNameOf(cameras_[std::size_t(selectedCameraIndex_)]);
}

QString UsbCaptureScreen::previewAreaState() const {
    if (isDetecting_)
        return QStringLiteral("detecting");
    if (errorMessage_)
        return QStringLiteral("error");
    if (!isInitialized_ || !controller_)
        return QStringLiteral("opening");
    return QStringLiteral("preview");
}

void UsbCaptureScreen::redraw() {
    const int count = int(cameras_.size());
    switchAction_->setVisible(count >= 2);

    strip_->setVisible(isInitialized_ && count > 0);
    if (count > 0 && selectedCameraIndex_ < count) {
        const CameraDeviceInfo info =
            parseCameraInfo(cameras_[std::size_t(selectedCameraIndex_)].name.toStdString());
        const QString name = selectedDisplayName();
        stripName_->setText(name);
        stripLabel_->setText(QString::fromStdString(vidPidLabel(info)));
        stripLabel_->setVisible(!stripLabel_->text().isEmpty());
        stripCount_->setText(QStringLiteral("%1/%2").arg(selectedCameraIndex_ + 1).arg(count));
    }

    const QString state = previewAreaState();
    if (state == QLatin1String("detecting")) {
        area_->setCurrentWidget(detectingPage_);
    } else if (state == QLatin1String("error")) {
        errorText_->setText(*errorMessage_);
        area_->setCurrentIndex(area_->indexOf(errorPage_->parentWidget()->parentWidget()));
    } else if (state == QLatin1String("opening")) {
        area_->setCurrentWidget(openingPage_);
    } else {
        if (!preview_) {
            preview_ = createCameraPreview(controller_.get(), previewPage_);
            previewPage_->layout()->addWidget(preview_);
        }
        area_->setCurrentWidget(previewPage_);
    }

    static_cast<ShutterButton*>(capture_)->setState(isInitialized_, isCapturing_);
    count_->setText(QString::number(count));
    count_->setEnabled(count >= 2);
    redrawNames();
}

void UsbCaptureScreen::releaseController() {
    if (preview_) {
        preview_->deleteLater();
        preview_ = nullptr;
    }
    if (!controller_)
        return;
    CameraController* old = controller_.release();
    old->release();
    old->deleteLater();
}

void UsbCaptureScreen::loadCameras() {
    isDetecting_ = true;
    errorMessage_.reset();
    redraw();
    const auto fail = [this](const QString& error) {
        consoleLog("❌ Camera init error: " + error.toStdString());
        errorMessage_ = QStringLiteral("Failed to access cameras:\n") + firstLineOf(error);
        isDetecting_ = false;
        redraw();
    };
    whenFinished(
        cameraSystem().availableCameras(), this,
        [this, fail](std::vector<CameraDescription> cameras) {
            try {
                cameras_ = std::move(cameras);
                consoleLog("📷 Found " + std::to_string(cameras_.size()) + " cameras:");
                std::vector<std::string> names;
                for (std::size_t i = 0; i < cameras_.size(); ++i) {
                    const std::string name = cameras_[i].name.toStdString();
                    const CameraDeviceInfo info = parseCameraInfo(name);
                    consoleLog("  [" + std::to_string(i) + "] " + info.name + " " + vidPidLabel(info) + " (" +
                               lensDirectionName(cameras_[i].lensDirection).toStdString() + ")");
                    names.push_back(name);
                }
                if (cameras_.empty()) {
                    errorMessage_ = QStringLiteral("No cameras detected.\n\nPlease ensure your USB camera is "
                                                   "connected and recognized by your system.");
                    isDetecting_ = false;
                    redraw();
                    return;
                }
                const int index = std::max(0, preferredCameraIndex(names));
                selectedCameraIndex_ = index;
                initUsbCamera(index);
            } catch (const std::exception& e) {
                fail(QString::fromUtf8(e.what()));
            }
        },
        fail);
}

void UsbCaptureScreen::initUsbCamera(int index, std::function<void()> done) {
    if (index < 0 || index >= int(cameras_.size()))
        return;
    releaseController();
    isInitialized_ = false;
    errorMessage_.reset();
    redraw();

    const CameraDescription camera = cameras_[std::size_t(index)];
    const QString name = displayNameOf(camera);
    consoleLog("📷 Initializing camera " + std::to_string(index) + ": " + name.toStdString());
    controller_ =
        cameraSystem().createController(camera, ResolutionPreset::high, false, ImageFormatGroup::jpeg);
    CameraController* opening = controller_.get();
    whenFinished(
        controller_->initialize(), this,
        [this, opening, index, done] {
            // A later open has replaced this controller; its own continuation redraws.
            if (controller_.get() != opening)
                return;
            isInitialized_ = true;
            selectedCameraIndex_ = index;
            isDetecting_ = false;
            redraw();
            consoleLog("✅ Camera initialized successfully");
            if (done)
                done();
        },
        [this, opening, index, name, done](const QString& error) {
            if (controller_.get() != opening)
                return;
            consoleLog("❌ Camera " + std::to_string(index) + " error: " + error.toStdString());
            errorMessage_ =
                QStringLiteral("Camera \"") + name + QStringLiteral("\" failed:\n") + firstLineOf(error);
            isDetecting_ = false;
            redraw();
            if (done)
                done();
        });
}

void UsbCaptureScreen::switchUsbCamera() {
    const int count = int(cameras_.size());
    if (count < 2)
        return;
    initUsbCamera((selectedCameraIndex_ + 1) % count);
}

void UsbCaptureScreen::captureUsbImage() {
    if (!controller_ || !controller_->isOpen() || isCapturing_)
        return;
    isCapturing_ = true;
    redraw();
    const auto fail = [this](const QString& error) {
        consoleLog("❌ Capture error: " + error.toStdString());
        showCaptureNotice(this, QStringLiteral("Capture failed: ") + firstLineOf(error), theme::noticeError);
        isCapturing_ = false;
        redraw();
    };
    whenFinished(
        controller_->takePicture(), this,
        [this, fail](const QString& picture) {
            QString path;
            try {
                path = eyeImagePath(captureTemporaryDirectory(), QStringLiteral("usb"), isRightEye_,
                                    currentTimeStampMs());
                noteExaminationPicture(path);
            } catch (const std::exception& e) {
                discardCameraPicture(picture);
                fail(QString::fromUtf8(e.what()));
                return;
            }
            // A camera picture of many megabytes is copied on a worker, never on the interface thread.
            copyFileBytesInBackground(picture, path, this, [this, fail, picture, path](const QString& error) {
                if (!error.isEmpty()) {
                    discardCameraPicture(picture);
                    fail(error);
                    return;
                }
                // The layer's own file is not needed once copied; kept, two pictures per eye would pile up.
                QString notRemoved;
                if (!discardCameraPicture(picture, &notRemoved))
                    consoleLog("Could not delete temp file: " + notRemoved.toStdString());
                consoleLog("📸 Image saved: " + path.toStdString());
                isCapturing_ = false;
                redraw();
                onUsbImageCaptured(path);
            });
        },
        fail);
}

void UsbCaptureScreen::onUsbImageCaptured(const QString& path) {
    if (isRightEye_)
        replacePageFrom(this, new RightEyeReviewScreen(path, true));
    else
        replacePageFrom(this, new CaptureHubScreen(path, savedRightEyePath, true, false));
}

void UsbCaptureScreen::switchEye() {
    replacePageFrom(this, new UsbCaptureScreen(!isRightEye_));
}

} // namespace oravel
