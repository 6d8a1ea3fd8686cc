/*
 * Builds the screen that chooses where eye images come from. It shows a gallery card that opens a
 * bottom sheet of three import choices, a USB card that opens the USB capture screen, and an
 * app-bar action that lists the detected cameras. Camera detection runs asynchronously at
 * construction and on refresh, fills cameras_ and externalCameraDetected_, and then redraw shows
 * the action and its badge. The sheet and the dialog close with route values ("right", "left",
 * "both", "refresh" or nothing), which callbacks guarded by a QPointer to the screen handle.
 * Gallery choices go to the GalleryImport, whose imported signal pushes the capture hub with the
 * copies.
 */
#include "capture/image_source_screen.h"

#include "capture/capture_hub_screen.h"
#include "capture/capture_widgets.h"
#include "capture/gallery_import.h"
#include "capture/image_file_picker.h"
#include "capture/usb_capture_screen.h"
#include "platform/console_log.h"
#include "ui/app_bar.h"
#include "ui/dialog_frame.h"
#include "ui/hover.h"
#include "ui/navigation.h"
#include "ui/notices.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

namespace oravel {

namespace {

// Shared background of the gallery sheet and the cameras dialog.
const QColor sheetGrey{0x21, 0x21, 0x21};

// A tappable card or tile: a tinted, rounded box with an icon, a title over a subtitle and a
// chevron. Its title names it for screen readers.
class ChoiceTile : public TapArea {
public:
    // `color` drives the icon, title, chevron, gradient top and border, while `tint` sets only the
    // gradient bottom; the sheet's tiles pass one colour for both.
    ChoiceTile(icons::Glyph glyph, const QColor& color, const QColor& tint, int iconPx, QWidget* parent)
        : TapArea(parent), color_(color), tint_(tint) {
        // A row of icon box, text column and chevron, 14 px apart.
        auto* row = rowIn(this, 14);
        row->setContentsMargins(16, 14, 12, 14);
        BoxStyle iconBox;
        iconBox.fill = theme::withOpacity(color, 0.2);
        iconBox.radius = 12;
        iconBox.padding = QMargins(10, 10, 10, 10);
        auto* icon = new Box(iconBox, this);
        rowIn(icon)->addWidget(new IconLabel(glyph, iconPx, color, icon));
        row->addWidget(icon, 0, Qt::AlignVCenter);
        texts_ = new QVBoxLayout;
        texts_->setSpacing(4);
        titleRow_ = new QHBoxLayout;
        titleRow_->setSpacing(8);
        title_ = new ElidedLabel(this);
        theme::applyTextStyle(title_, {16, theme::bold, color});
        // The Ignored horizontal policy lets the title shrink below its text width, so the title
        // elides instead of widening the tile.
        title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        titleRow_->addWidget(title_, 1);
        texts_->addLayout(titleRow_);
        subtitle_ = makeLabel(QString(), {13, theme::regular, theme::whiteAt(0.6)}, this, true);
        texts_->addWidget(subtitle_);
        row->addLayout(texts_, 1);
        row->addWidget(new IconLabel(icons::chevronRight, 24, color, this), 0, Qt::AlignVCenter);
    }

    // The title and subtitle also become the accessible name and description; retranslate calls
    // this again when the language changes.
    void setTexts(const QString& title, const QString& subtitle) {
        title_->setText(title);
        subtitle_->setText(subtitle);
        setAccessibleName(title);
        setAccessibleDescription(subtitle);
    }
    // Exposes the title's row so a caller can add widgets after the title, as the USB card does
    // with its chip.
    QHBoxLayout* titleRow() const { return titleRow_; }
    QLabel* titleLabel() const { return title_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        BoxStyle box;
        // Hover or keyboard focus raises the gradient top from 18 % to 26 % opacity.
        box.gradientTop = theme::withOpacity(color_, isHovered() || hasFocus() ? 0.26 : 0.18);
        box.gradientBottom = theme::withOpacity(tint_, 0.08);
        box.border = theme::withOpacity(color_, 0.5);
        box.borderWidth = 1;
        box.radius = theme::cardRadius;
        // Inset by half a pixel so the 1 px border lies on whole pixels inside the widget and is
        // not clipped at its edge.
        paintBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), box);
    }

private:
    QColor color_;
    QColor tint_;
    QVBoxLayout* texts_;
    QHBoxLayout* titleRow_;
    QLabel* title_;
    QLabel* subtitle_;
};

// The green dot on the cameras action when an external camera is there.
class Badge : public QWidget {
public:
    explicit Badge(QWidget* parent) : QWidget(parent) {
        setFixedSize(10, 10);
        // Clicks pass through to the cameras action underneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::success);
        painter.drawEllipse(rect());
    }
};

// The sheet of the three imports; it closes with "right", "left", "both" or nothing.
class GallerySheet : public QWidget {
public:
    GallerySheet() {
        setObjectName(QStringLiteral("gallerySheet"));
        const auto& texts = localizationsOf(this);
        auto* column = columnIn(this, 10);
        column->setContentsMargins(20, 10, 20, 24);
        BoxStyle handleStyle;
        handleStyle.fill = theme::whiteAt(0.3);
        handleStyle.radius = 2;
        auto* handle = new Box(handleStyle, this);
        handle->setFixedSize(40, 4);
        column->addWidget(handle, 0, Qt::AlignHCenter);
        column->addSpacing(8);
        column->addWidget(makeLabel(texts.loadFromGallery(), {20, theme::bold, theme::white}, this));
        column->addWidget(
            makeLabel(texts.selectEyeImageFromDevice(), {14, theme::regular, theme::inactiveGrey}, this));
        column->addSpacing(8);
        // Each tile is named "<choice>EyeTile" and closes the sheet with its choice string;
        // `choice` points to a string literal, so the captured pointer stays valid after the
        // constructor returns.
        const auto tile = [&](const QColor& color, const QString& title, const QString& subtitle,
                              const char* choice, icons::Glyph glyph) {
            auto* t = new ChoiceTile(glyph, color, color, 24, this);
            t->setObjectName(QLatin1String(choice) + QStringLiteral("EyeTile"));
            t->setTexts(title, subtitle);
            connect(t, &TapArea::tapped, this,
                    [this, choice] { popRoute(this, QString::fromLatin1(choice)); });
            column->addWidget(t);
        };
        tile(theme::success, texts.rightEyeOd(), texts.loadRightEyeImage(), "right", icons::visibility);
        tile(theme::blue, texts.leftEyeOs(), texts.loadLeftEyeImage(), "left", icons::visibility);
        tile(theme::orange, texts.bothEyes(), texts.loadRightThenLeft(), "both", icons::compare);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        BoxStyle box;
        box.fill = sheetGrey;
        box.radius = theme::bottomSheetRadius;
        paintBox(painter, rect(), box);
    }

    // Dragged down by its handle (or anywhere beside the tiles) the sheet follows the pointer; let go
    // a quarter of its height or more below its place it closes without an import, else it returns.
    void mousePressEvent(QMouseEvent* event) override {
        // Only the left button starts a drag; the press is accepted so the following move and
        // release events reach the sheet.
        if (event->button() != Qt::LeftButton)
            return;
        dragging_ = true;
        pressY_ = event->globalPosition().y();
        restingY_ = y();
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!dragging_)
            return;
        // The sheet moves downward only: with pressY_ at 300 and the pointer at 250, the offset
        // clamps to 0 and the sheet stays at restingY_.
        move(x(), restingY_ + std::max(0, int(event->globalPosition().y() - pressY_)));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!dragging_)
            return;
        dragging_ = false;
        const double dragged = event->globalPosition().y() - pressY_;
        // The sheet goes back to its resting place before the decision, so a close starts from
        // where the sheet belongs.
        move(x(), restingY_);
        // For a 400 px sheet, a release 100 px or more below the press closes it with no value,
        // and a 99 px drag snaps back.
        if (dragged >= height() / 4.0)
            popRoute(this);
    }

private:
    bool dragging_ = false;
    double pressY_ = 0;
    int restingY_ = 0;
};

// Only front and back have their own glyphs; external, and any value the switch does not list,
// falls through to the generic video-camera glyph.
icons::Glyph directionIcon(CameraLensDirection direction) {
    switch (direction) {
    case CameraLensDirection::front:
        return icons::cameraFront;
    case CameraLensDirection::back:
        return icons::cameraRear;
    case CameraLensDirection::external:
        break;
    }
    return icons::videocam;
}

// The detected-cameras dialog; closes with "refresh" or nothing.
class DetectedCamerasDialog : public DialogFrame {
public:
    DetectedCamerasDialog(const std::vector<CameraDescription>& cameras, bool externalDetected) {
        setObjectName(QStringLiteral("detectedCamerasDialog"));
        const auto& texts = localizationsOf(this);
        BoxStyle box;
        box.fill = sheetGrey;
        box.radius = theme::dialogRadius;
        setBoxStyle(box);
        setTitle(icons::cameraAlt, theme::white, texts.detectedCameras());
        auto* content = new QWidget(this);
        auto* column = columnIn(content, 6);
        for (std::size_t i = 0; i < cameras.size(); ++i) {
            const CameraDescription& camera = cameras[i];
            // A row counts as external by its name alone, so it can differ from the screen's flag,
            // which also counts three or more cameras as external.
            const bool external = looksExternal(camera.name);
            auto* row = new QWidget(content);
            auto* layout = rowIn(row, 12);
            layout->setContentsMargins(0, 4, 0, 4);
            layout->addWidget(new IconLabel(external ? icons::usb : directionIcon(camera.lensDirection), 24,
                                            external ? theme::success : theme::blue, row),
                              0, Qt::AlignTop);
            auto* textColumn = new QVBoxLayout;
            textColumn->setSpacing(2);
            // Non-external cameras are numbered by their zero-based position in the whole list, so
            // external cameras also use up numbers.
            textColumn->addWidget(
                makeLabel(external ? texts.externalCamera() : texts.cameraWithNumber(int(i)),
                          {15, theme::semiBold, theme::white}, row));
            textColumn->addWidget(
                makeLabel(camera.name + QLatin1Char('\n') + lensDirectionName(camera.lensDirection),
                          {12, theme::regular, theme::inactiveGrey}, row, true));
            layout->addLayout(textColumn, 1);
            if (external)
                layout->addWidget(makeChip(0, QStringLiteral("USB"), theme::success, true, row), 0,
                                  Qt::AlignTop);
            column->addWidget(row);
        }
        column->addWidget(makeDivider(theme::whiteAt(0.12), 17, content));
        // The status line follows the screen's flag, so with three or more cameras it reports an
        // external camera even when no row is marked USB.
        QLabel* status = externalDetected
                             ? makeLabel(QStringLiteral("✓ ") + texts.externalCamera() + QLatin1Char(' ') +
                                             texts.detected().toLower(),
                                         {14, theme::semiBold, theme::success}, content, true)
                             : makeLabel(texts.noExternalCameraDetected(),
                                         {13, theme::regular, theme::inactiveGrey}, content, true);
        status->setObjectName(QStringLiteral("cameraStatusLine"));
        status->setAlignment(Qt::AlignCenter);
        column->addWidget(status);
        setContent(content, 340);
        Button* refresh = addAction(texts.refresh(), dialogTextActionStyle());
        Button* close = addAction(texts.close(), dialogTextActionStyle());
        // Refresh closes the dialog with "refresh", which showDetectedCamerasDialog turns into a
        // new detection; close returns nothing.
        connect(refresh, &QAbstractButton::clicked, this,
                [this] { popRoute(this, QStringLiteral("refresh")); });
        connect(close, &QAbstractButton::clicked, this, [this] { popRoute(this); });
    }
};

} // namespace

// A case-insensitive substring test: "HD USB Camera" becomes "hd usb camera" and matches, while
// "Front Camera" does not.
bool looksExternal(const QString& cameraName) {
    const QString lower = cameraName.toLower();
    return lower.contains(QLatin1String("external")) || lower.contains(QLatin1String("usb")) ||
           lower.contains(QLatin1String("uvc"));
}

ImageSourceScreen::ImageSourceScreen(QWidget* parent)
    : LocalizedWidget(parent), import_(galleryImportFor(this)) {
    setObjectName(QStringLiteral("imageSourceScreen"));
    connect(import_, &GalleryImport::imported, this,
            [this](const std::optional<QString>& leftCopy, const std::optional<QString>& rightCopy) {
                // Either copy may be empty when only one eye was imported.
                pushPageFrom(this, new CaptureHubScreen(leftCopy, rightCopy, false, true));
            });
    setPageBackground(this, theme::black);

    auto* page = columnIn(this);
    appBar_ = new AppBar(QString(), this);
    camerasAction_ = appBar_->addAction(icons::cameraAlt, QStringLiteral("Detected Cameras"),
                                        &l10n::AppLocalizations::detectedCameras);
    camerasAction_->setObjectName(QStringLiteral("detectedCamerasAction"));
    // The badge is a child of the action button, so it moves and hides with the button.
    badge_ = new Badge(camerasAction_);
    badge_->move(30, 8);
    connect(camerasAction_, &QAbstractButton::clicked, this, &ImageSourceScreen::showDetectedCamerasDialog);
    page->addWidget(appBar_);

    auto* scroll = makeVerticalScrollArea(this);
    auto* body = new QWidget(scroll);
    auto* column = columnIn(body, 16);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch(1);
    column->addWidget(new IconLabel(icons::cameraAlt, 80, theme::captureTeal, body), 0, Qt::AlignHCenter);
    heading_ = makeLabel(QString(), {24, theme::bold, theme::white}, body);
    heading_->setAlignment(Qt::AlignCenter);
    column->addWidget(heading_);
    column->addSpacing(16);

    auto* gallery = new ChoiceTile(icons::photoLibrary, theme::orange, theme::amber, 32, body);
    gallery->setObjectName(QStringLiteral("galleryCard"));
    galleryCard_ = gallery;
    connect(gallery, &TapArea::tapped, this, &ImageSourceScreen::showGallerySheet);
    column->addWidget(gallery);

    auto* usb = new ChoiceTile(icons::usb, theme::usbTeal, theme::success, 32, body);
    usb->setObjectName(QStringLiteral("usbCard"));
    usbCard_ = usb;
    usb->titleRow()->addWidget(makeChip(0, QStringLiteral("USB"), theme::success, true, usb));
    connect(usb, &TapArea::tapped, this, &ImageSourceScreen::openUsbCapture);
    column->addWidget(usb);
    column->addStretch(2);
    scroll->setWidget(body);
    page->addWidget(scroll, 1);

    // The standard Open key sequence opens the same sheet as the gallery card.
    addScreenShortcut(this, QKeySequence::Open, [this] { showGallerySheet(); });

    // First the texts, then redraw, which hides the action and badge while cameras_ is still
    // empty, then the asynchronous detection.
    retranslate();
    redraw();
    detectCameras();
}

void ImageSourceScreen::retranslate() {
    const auto& texts = localizationsOf(this);
    appBar_->setTitle(texts.selectCameraMode());
    heading_->setText(texts.rightEyePhoto());
    // galleryCard_ and usbCard_ are typed as TapArea but hold the ChoiceTiles made in the
    // constructor, and these casts rely on that.
    static_cast<ChoiceTile*>(galleryCard_)
        ->setTexts(texts.loadFromGallery(), texts.selectEyeImageFromDevice());
    static_cast<ChoiceTile*>(usbCard_)->setTexts(texts.iriscopeExternal(), texts.useConnectedUsbCamera());
}

void ImageSourceScreen::redraw() {
    // With no cameras found the action is hidden altogether; the badge shows only when the
    // external flag is set.
    camerasAction_->setVisible(!cameras_.empty());
    badge_->setVisible(externalCameraDetected_);
}

void ImageSourceScreen::detectCameras() {
    // whenFinished gets this screen as context for both callbacks; an error is only logged, and
    // the previous list and flag stay.
    whenFinished(
        this, cameraSystem().availableCameras(),
        [this](std::vector<CameraDescription> cameras) {
            cameras_ = std::move(cameras);
            // Three or more cameras count as external even when no name matches, so front, back
            // and one more give true. Two cameras give true only if one name contains "external",
            // "usb" or "uvc".
            externalCameraDetected_ =
                cameras_.size() >= 3 ||
                std::any_of(cameras_.begin(), cameras_.end(),
                            [](const CameraDescription& camera) { return looksExternal(camera.name); });
            redraw();
            // Only the count case is logged, with one line per camera.
            if (cameras_.size() >= 3) {
                consoleLog("🔍 Detected " + std::to_string(cameras_.size()) +
                           " cameras (possible external device)");
                for (const CameraDescription& camera : cameras_)
                    consoleLog("   📷 " + camera.name.toStdString() + " - " +
                               lensDirectionName(camera.lensDirection).toStdString());
            }
        },
        [](const QString& error) { consoleLog("Error detecting cameras: " + error.toStdString()); });
}

void ImageSourceScreen::showDetectedCamerasDialog() {
    QPointer<ImageSourceScreen> self(this);
    // The dialog gets the list as it is now; a refresh closes it and starts a new detection, and
    // the user must open the dialog again to see the new list.
    showDialogFrom(this, new DetectedCamerasDialog(cameras_, externalCameraDetected_), {},
                   [self](const QVariant& choice) {
                       // `self` guards against the screen having closed while the dialog was up.
                       if (self && choice.toString() == QLatin1String("refresh"))
                           self->detectCameras();
                   });
}

void ImageSourceScreen::showGallerySheet() {
    QPointer<ImageSourceScreen> self(this);
    ModalOptions options;
    // The sheet may take up to 90 % of the window height.
    options.sheetMaxHeightFraction = 0.9;
    showBottomSheetFrom(this, new GallerySheet, options, [self](const QVariant& choice) {
        if (!self)
            return;
        // Any other value, including the empty result of a drag-close, starts no import.
        const QString which = choice.toString();
        // After the sheet has gone, so the file dialog opens over this screen.
        if (which == QLatin1String("right") || which == QLatin1String("left")) {
            const bool left = which == QLatin1String("left");
            QTimer::singleShot(0, self, [self, left] { self->importEyeFromGallery(left); });
        } else if (which == QLatin1String("both")) {
            QTimer::singleShot(0, self, [self] { self->importBothEyesFromGallery(); });
        }
    });
}

void ImageSourceScreen::openUsbCapture() {
    pushPageFrom(this, new UsbCaptureScreen(true));
}

// Thin entry points called by the sheet's deferred callbacks; the work and its notices live in
// GalleryImport.
void ImageSourceScreen::importEyeFromGallery(bool isLeftEye) {
    import_->importEye(isLeftEye);
}

void ImageSourceScreen::importBothEyesFromGallery() {
    import_->importBothEyes();
}

} // namespace oravel
