/*
 * Builds the capture hub, the page between the two eye captures and the analysis. The constructor
 * picks one of two layouts: with no left image, a prompt to take it under a card of the captured
 * right eye; with one, both thumbnails, retake buttons, an analyse button and an exit. Members of
 * the other layout stay null, and retranslate and refreshRightThumbnail test them before use. The
 * right eye is read from the shared savedRightEyePath and refreshed in place, while a new left
 * image replaces the page with a fresh hub. openAnalysis checks the session, and the two home
 * functions end it.
 */
#include "capture/capture_hub_screen.h"

#include "capture/capture_slots.h"
#include "capture/capture_widgets.h"
#include "capture/eye_image_validator.h"
#include "capture/gallery_import.h"
#include "capture/image_file_picker.h"
#include "capture/usb_capture_screen.h"
#include "platform/examination_folder.h"
#include "results/analysis_screen.h"
#include "ui/button_row.h"
#include "ui/dialog_frame.h"
#include "ui/hover.h"
#include "ui/navigation.h"
#include "ui/navigator.h"
#include "ui/notices.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>

namespace oravel {

namespace {

// One outlined row of the capture-method dialog: an icon, a title over a subtitle.
class MethodRow : public TapArea {
public:
    // The whole row is one tap target, named for assistive tools by its title and described by its
    // subtitle.
    MethodRow(icons::Glyph glyph, const QColor& color, const QString& title, const QString& subtitle,
              QWidget* parent)
        : TapArea(parent) {
        setAccessibleName(title);
        setAccessibleDescription(subtitle);
        auto* row = rowIn(this, 14);
        row->setContentsMargins(14, 10, 14, 10);
        row->addWidget(new IconLabel(glyph, 28, color, this), 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(makeLabel(title, {15, theme::semiBold, theme::white}, this));
        texts->addWidget(makeLabel(subtitle, {12, theme::regular, theme::whiteAt(0.6)}, this));
        row->addLayout(texts, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        BoxStyle box;
        // The border brightens while hovered or focused, so a keyboard user sees which row a key
        // would pick.
        box.border = isHovered() || hasFocus() ? theme::whiteAt(0.5) : theme::whiteAt(0.24);
        box.borderWidth = 1;
        box.radius = 8;
        // Inset by half a pixel so the one-pixel antialiased border falls on pixel centres and is
        // not cut by the widget's edge.
        paintBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), box);
    }
};

// The capture-method dialog; it closes with "usb", "gallery" or nothing.
class CaptureMethodDialog : public DialogFrame {
public:
    explicit CaptureMethodDialog(bool isRightEye) {
        setObjectName(QStringLiteral("captureMethodDialog"));
        const auto& texts = localizationsOf(this);
        // The title names the eye being replaced: the right-eye (OD) retake text or the left-eye
        // (OS) one.
        setTitle(0, theme::white, isRightEye ? texts.retakeOd() : texts.retakeOs());
        auto* content = new QWidget(this);
        auto* column = columnIn(content, 12);
        column->addWidget(makeLabel(QStringLiteral("Choose capture method:"),
                                    {14, theme::regular, theme::whiteAt(0.7)}, content));
        // The rows show fixed English titles, and are named by them: what is heard is what is
        // shown.
        auto* usb = new MethodRow(icons::usb, theme::usbTeal, QStringLiteral("USB Camera"),
                                  QStringLiteral("Use connected iriscope"), content);
        usb->setObjectName(QStringLiteral("usbMethodRow"));
        auto* gallery = new MethodRow(icons::photoLibrary, theme::orange, QStringLiteral("Load from Gallery"),
                                      QStringLiteral("Select existing image"), content);
        gallery->setObjectName(QStringLiteral("galleryMethodRow"));
        column->addWidget(usb);
        column->addWidget(gallery);
        setContent(content, 320);
        Button* cancel = addAction(texts.cancel(), dialogTextActionStyle());
        // Each row closes the dialog with its method's name as the result; cancel closes it with
        // none, which showCaptureMethodDialog ignores.
        connect(usb, &TapArea::tapped, this, [this] { popRoute(this, QStringLiteral("usb")); });
        connect(gallery, &TapArea::tapped, this, [this] { popRoute(this, QStringLiteral("gallery")); });
        connect(cancel, &QAbstractButton::clicked, this, [this] { popRoute(this); });
    }
};

// Returns the label it was given, so it can wrap a makeLabel call inline.
QLabel* centred(QLabel* label) {
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// fromUsb and fromGallery only choose which source chips appear.
CaptureHubScreen::CaptureHubScreen(std::optional<QString> leftImagePath,
                                   std::optional<QString> rightImagePath, bool fromUsb, bool fromGallery,
                                   QWidget* parent)
    : LocalizedWidget(parent), leftImagePath_(std::move(leftImagePath)),
      rightImagePath_(std::move(rightImagePath)), fromUsb_(fromUsb), fromGallery_(fromGallery),
      import_(galleryImportFor(this)) {
    setObjectName(QStringLiteral("captureHubScreen"));
    // An import of the right eye only reloads its thumbnail from savedRightEyePath; a new left eye
    // needs the other layout, so the page is replaced by a hub built with the copy as its left
    // image, the gallery chip and no USB chip.
    connect(import_, &GalleryImport::replaced, this, [this](bool isRightEye, const QString& copy) {
        if (isRightEye)
            refreshRightThumbnail();
        else
            replacePageFrom(this, new CaptureHubScreen(copy, savedRightEyePath, false, true));
    });
    setAutoFillBackground(true);
    // A path passed in overwrites the shared savedRightEyePath; with none, the one already saved
    // in this session is shown and analysed.
    if (rightImagePath_)
        savedRightEyePath = rightImagePath_;
    // No way back from here either (the review below would end the program).
    Navigator::setIgnoresBack(this);

    auto* page = columnIn(this);
    header_ = new ScreenHeaderBar(QString(), this);
    page->addWidget(header_);
    auto* scroll = makeVerticalScrollArea(this);
    auto* body = new QWidget(scroll);
    // The left image alone decides the layout; retranslate shows which members each layout sets.
    if (leftImagePath_)
        buildBothImages(body);
    else
        buildLeftMissing(body);
    scroll->setWidget(body);
    page->addWidget(scroll, 1);

    // The Open key imports the left eye from the gallery, in either layout.
    addScreenShortcut(this, QKeySequence::Open, [this] { replaceEyeFromGallery(false); });
    // Run once after building, so every label created empty gets its text.
    retranslate();
}

void CaptureHubScreen::buildLeftMissing(QWidget* body) {
    auto* column = columnIn(body, 16);
    column->setContentsMargins(20, 16, 20, 24);

    BoxStyle emblem;
    emblem.circle = true;
    emblem.fill = theme::success;
    emblem.glow = {theme::withOpacity(theme::success, 0.4), 20, 4};
    emblem.padding = QMargins(22, 22, 22, 22);
    auto* emblemBox = new Box(emblem, body);
    rowIn(emblemBox)->addWidget(new IconLabel(icons::visibility, 44, theme::white, emblemBox));
    column->addWidget(emblemBox, 0, Qt::AlignHCenter);

    if (fromUsb_) {
        // &usbChipText_ is passed so that retranslate can set the chip's text later.
        usbChip_ = makeChip(icons::usb, QString(), theme::usbTeal, false, body, &usbChipText_);
        column->addWidget(usbChip_, 0, Qt::AlignHCenter);
    }
    BoxStyle pillStyle;
    pillStyle.fill = theme::success;
    pillStyle.radius = 20;
    pillStyle.padding = QMargins(18, 8, 18, 8);
    auto* pill = new Box(pillStyle, body);
    pill_ = makeLabel(QString(), {15, theme::bold, theme::white}, pill, true);
    pill_->setAlignment(Qt::AlignCenter);
    rowIn(pill)->addWidget(pill_);
    // Centred by stretches rather than by alignment, so a label that wraps gets its height.
    auto* pillRow = new QHBoxLayout;
    pillRow->addStretch(1);
    pillRow->addWidget(pill);
    pillRow->addStretch(1);
    column->addLayout(pillRow);

    // The right eye, captured.
    BoxStyle cardStyle = tintedBox(theme::blue, 0.12, 0.4, 12, QMargins(12, 12, 16, 12));
    auto* card = new Box(cardStyle, body);
    auto* cardRow = rowIn(card, 14);
    // Starts on the saved path or an empty one; refreshRightThumbnail at the end of the build
    // settles whether the picture or the icon shows.
    rightThumb_ = new ImageView(savedRightEyePath.value_or(QString()), true, card);
    rightThumb_->setObjectName(QStringLiteral("rightThumbnail"));
    rightThumb_->setFixedSize(56, 56);
    // Placeholder shown instead of the picture while no right eye is saved; it exists only in this
    // layout.
    rightCardIcon_ = new IconLabel(icons::visibility, 40, theme::blue, card);
    cardRow->addWidget(rightThumb_);
    cardRow->addWidget(rightCardIcon_);
    auto* cardTexts = new QVBoxLayout;
    cardTexts->setSpacing(2);
    rightLabel_ = makeLabel(QString(), {15, theme::bold, theme::blue}, card);
    capturedLabel_ = makeLabel(QString(), {13, theme::medium, theme::success}, card);
    cardTexts->addWidget(rightLabel_);
    cardTexts->addWidget(capturedLabel_);
    cardRow->addLayout(cardTexts, 1);
    cardRow->addWidget(new IconLabel(icons::checkCircle, 24, theme::success, card));
    column->addWidget(card);

    auto* tipBox = new Box(tintedBox(theme::amber, 0.12, 0.4, 12, QMargins(14, 12, 14, 12)), body);
    auto* tipRow = rowIn(tipBox, 12);
    tipRow->addWidget(new IconLabel(icons::lightbulbOutline, 22, theme::amber, tipBox), 0, Qt::AlignTop);
    tip_ = makeLabel(QString(), {13, theme::medium, theme::darkAmber}, tipBox, true);
    tipRow->addWidget(tip_, 1);
    column->addWidget(tipBox);

    ActionContent take;
    take.leadingIcon = icons::cameraAlt;
    take.iconColor = theme::white;
    take.style = {17, theme::semiBold, theme::white, 0.0, false, true};
    takeLeft_ = new RoundedActionButton(take, theme::success, 12, std::nullopt, body);
    takeLeft_->setObjectName(QStringLiteral("takeLeftEyeButton"));
    takeLeft_->setFixedHeight(60);
    // Asks for the capture method of the left eye (false: not the right eye).
    connect(takeLeft_, &QAbstractButton::clicked, this, [this] { showCaptureMethodDialog(false); });
    column->addWidget(takeLeft_);

    column->addSpacing(8);
    column->addWidget(
        new TwoPartProgressBar(theme::blue, theme::withOpacity(theme::success, 0.3), theme::success, body));
    // step_ exists in both layouts; retranslate sets it from whichever of takeLeft_ or analyze_
    // exists.
    step_ = centred(makeLabel(QString(), {13, theme::regular, theme::inactiveGrey}, body));
    column->addWidget(step_);
    column->addStretch(1);
    refreshRightThumbnail();
}

void CaptureHubScreen::buildBothImages(QWidget* body) {
    auto* column = columnIn(body, 14);
    column->setContentsMargins(16, 12, 16, 24);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addStretch(1);
    if (fromGallery_) {
        galleryChip_ =
            makeChip(icons::photoLibrary, QString(), theme::orange, false, body, &galleryChipText_);
        chips->addWidget(galleryChip_);
    }
    if (fromUsb_) {
        usbChip_ = makeChip(icons::usb, QString(), theme::usbTeal, false, body, &usbChipText_);
        chips->addWidget(usbChip_);
    }
    chips->addStretch(1);
    // The chip row is added only when it holds at least one chip, so no empty row takes space.
    if (fromGallery_ || fromUsb_)
        column->addLayout(chips);

    // The person card appears only when a person is set; without one the analyse button turns grey
    // and names the missing data.
    if (currentPerson) {
        personCard_ = new Box(tintedBox(theme::success, 0.12, 0.4, 12, QMargins(14, 12, 14, 12)), body);
        personCard_->setObjectName(QStringLiteral("personCard"));
        auto* row = rowIn(personCard_, 12);
        row->addWidget(new IconLabel(icons::person, 28, theme::success, personCard_));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(makeLabel(QString::fromStdString(currentPerson->name),
                                   {16, theme::bold, theme::white}, personCard_, true));
        personLine_ = makeLabel(QString(), {13, theme::regular, theme::whiteAt(0.7)}, personCard_);
        texts->addWidget(personLine_);
        row->addLayout(texts, 1);
        row->addWidget(new IconLabel(icons::checkCircle, 24, theme::success, personCard_));
        column->addWidget(personCard_);
    }

    auto* thumbs = new QHBoxLayout;
    thumbs->setSpacing(12);
    // Builds one eye's column and stores its label and view in that eye's members; it captures by
    // reference, so it is used only within this method.
    const auto thumbnail = [&](bool right) {
        auto* holder = new QWidget(body);
        auto* holderColumn = columnIn(holder, 8);
        QLabel* label = centred(makeLabel(QString(), {14, theme::bold, eyeColor(right)}, holder));
        holderColumn->addWidget(label);
        BoxStyle frame;
        frame.fill = theme::black;
        frame.border = eyeColor(right);
        frame.borderWidth = 2;
        frame.radius = 10;
        frame.padding = QMargins(2, 2, 2, 2);
        auto* box = new Box(frame, holder);
        auto* view =
            new ImageView(right ? savedRightEyePath.value_or(QString()) : *leftImagePath_, false, box);
        view->setObjectName(right ? QStringLiteral("rightThumbnail") : QStringLiteral("leftThumbnail"));
        view->setFixedHeight(160);
        columnIn(box)->addWidget(view);
        holderColumn->addWidget(box);
        holderColumn->addWidget(new IconLabel(icons::checkCircle, 24, theme::success, holder), 0,
                                Qt::AlignHCenter);
        thumbs->addWidget(holder, 1);
        (right ? rightLabel_ : leftLabel_) = label;
        (right ? rightThumb_ : leftThumb_) = view;
    };
    // The right eye is added first, so it sits on the left of the row.
    thumbnail(true);
    thumbnail(false);
    column->addLayout(thumbs);

    // Side by side while both labels fit, one above the other in long languages.
    auto* retakes = new ButtonRow(body, 12);
    // Outlined in the eye's colour; each button opens the method dialog for its own eye.
    const auto retakeButton = [&](bool right) {
        ButtonStyle style = outlinedButtonStyle();
        style.foreground = eyeColor(right);
        style.border = eyeColor(right);
        style.text.color = eyeColor(right);
        style.padding = QMargins(12, 12, 12, 12);
        auto* button = new Button(icons::cameraAlt, QString(), style, body);
        button->setObjectName(right ? QStringLiteral("retakeOdButton") : QStringLiteral("retakeOsButton"));
        connect(button, &QAbstractButton::clicked, this, [this, right] { showCaptureMethodDialog(right); });
        retakes->addButton(button);
        return button;
    };
    retakeOd_ = retakeButton(true);
    retakeOs_ = retakeButton(false);
    column->addWidget(retakes);

    ActionContent analyse;
    analyse.leadingIcon = icons::assessment;
    analyse.iconColor = theme::white;
    analyse.style = {17, theme::bold, theme::white};
    // Grey without a person but still clickable: openAnalysis then explains what is missing.
    analyze_ = new RoundedActionButton(analyse, currentPerson ? theme::captureTeal : theme::inactiveGrey, 14,
                                       std::nullopt, body);
    analyze_->setObjectName(QStringLiteral("analyzeButton"));
    // Keyboard focus starts on the analyse button.
    Navigator::setInitialFocus(this, analyze_);
    analyze_->setFixedHeight(65);
    connect(analyze_, &QAbstractButton::clicked, this, &CaptureHubScreen::openAnalysis);
    column->addWidget(analyze_, 0, Qt::AlignHCenter);

    column->addWidget(new TwoPartProgressBar(theme::blue, theme::success, std::nullopt, body));
    step_ = centred(makeLabel(QString(), {13, theme::medium, theme::success}, body));
    column->addWidget(step_);

    ButtonStyle exitStyle = outlinedButtonStyle();
    exitStyle.foreground = theme::error;
    exitStyle.border = theme::error;
    exitStyle.text.color = theme::error;
    exit_ = new Button(icons::exitToApp, QString(), exitStyle, body);
    exit_->setObjectName(QStringLiteral("exitAppButton"));
    // Ends the whole program, not just this page.
    connect(exit_, &QAbstractButton::clicked, this, [] { exitApplication(); });
    column->addWidget(exit_);
    column->addStretch(1);
}

// Each layout leaves the other's members null, so each is tested first: takeLeft_ set means the
// left-missing layout, analyze_ set means the both-images one, and the members used under each
// test exist together.
void CaptureHubScreen::retranslate() {
    const auto& texts = localizationsOf(this);
    header_->setTitle(leftImagePath_ ? texts.leftEyePhoto() : texts.takeLeftEyePhoto());
    if (usbChipText_)
        usbChipText_->setText(texts.usbIriscopeMode());
    if (galleryChipText_)
        galleryChipText_->setText(texts.loadFromGallery());
    if (rightLabel_)
        rightLabel_->setText(texts.rightEyeOd());
    if (leftLabel_)
        leftLabel_->setText(texts.leftEyeOs());
    if (pill_)
        pill_->setText(texts.nowTakingLeftEye());
    if (capturedLabel_)
        capturedLabel_->setText(texts.captured());
    if (tip_)
        tip_->setText(texts.useSameDistanceAndLighting());
    if (takeLeft_) {
        ActionContent take = takeLeft_->content();
        take.text = texts.takeLeftEyePhoto();
        takeLeft_->setContent(take);
        step_->setText(texts.step2Of2());
    }
    if (personLine_ && currentPerson) {
        // The sex is shown in fixed English and only the word for years follows the language; a
        // 34-year-old man reads "Male, 34 " followed by that word.
        personLine_->setText(
            (currentPerson->sex == Sex::male ? QStringLiteral("Male") : QStringLiteral("Female")) +
            QStringLiteral(", ") + QString::number(currentPerson->age) + QLatin1Char(' ') + texts.years());
    }
    if (analyze_) {
        retakeOd_->setText(texts.retakeOd());
        retakeOs_->setText(texts.retakeOs());
        ActionContent analyse = analyze_->content();
        analyse.text = currentPerson ? texts.analyzeBothEyes() : texts.patientInfoMissing();
        analyze_->setContent(analyse);
        step_->setText(texts.bothEyesCaptured());
        exit_->setText(texts.exitApp());
    }
}

void CaptureHubScreen::resizeEvent(QResizeEvent* event) {
    if (analyze_) {
        const QWidget* window = this->window();
        // The analyse button keeps 90% of the window's width: 360 px in a 400 px window.
        analyze_->setFixedWidth(int((window ? window->width() : width()) * 0.9));
    }
    LocalizedWidget::resizeEvent(event);
}

void CaptureHubScreen::refreshRightThumbnail() {
    // Reloads from the shared path each time, so a right eye replaced while the page is open shows
    // at once.
    rightThumb_->setPath(savedRightEyePath.value_or(QString()));
    // Only the left-missing layout has the icon; there the picture and the icon swap with whether
    // a right eye is saved.
    if (rightCardIcon_) {
        rightThumb_->setVisible(savedRightEyePath.has_value());
        rightCardIcon_->setVisible(!savedRightEyePath.has_value());
    }
}

void CaptureHubScreen::showCaptureMethodDialog(bool isRightEye) {
    // The dialog outlives this call; the guard drops the choice if the hub has gone by the time it
    // closes.
    QPointer<CaptureHubScreen> self(this);
    showDialogFrom(this, new CaptureMethodDialog(isRightEye), {}, [self, isRightEye](const QVariant& choice) {
        if (!self)
            return;
        if (choice.toString() == QLatin1String("usb"))
            pushPageFrom(self, new UsbCaptureScreen(isRightEye));
        else if (choice.toString() == QLatin1String("gallery"))
            self->replaceEyeFromGallery(isRightEye);
    });
}

void CaptureHubScreen::replaceEyeFromGallery(bool isRightEye) {
    import_->replaceEye(isRightEye);
}

void CaptureHubScreen::openAnalysis() {
    const auto& texts = localizationsOf(this);
    // The right eye is checked before the person, so with both missing only the right eye's notice
    // shows.
    if (!savedRightEyePath) {
        showCaptureNotice(this, texts.rightEyePhotoMissing(), theme::noticeError);
        return;
    }
    if (!currentPerson) {
        showCaptureNotice(this, texts.patientInfoMissingRestart(), theme::noticeError);
        return;
    }
    // The eye check and the auto-capture screen's iris diameter are handed down from here, since
    // the results screens know nothing of the capture.
    EyeImageCheck checkEyeImage = [](const QString& path) {
        const EyeValidationResult result =
            EyeImageValidator().validateEyeImageFile(QFile::encodeName(path).toStdString());
        return EyeCheck{result.isValid, QString::fromStdString(result.message.value_or(std::string()))};
    };
    AnalysisRequest request{
        leftImagePath_.value_or(QString()), *savedRightEyePath,    *currentPerson, fromGallery_,
        std::move(checkEyeImage),           capturedIrisDiameterPx};
    // A copy of the request is kept on the screen before the analysis opens.
    lastAnalysis_ = request;
    pushAnalysisScreen(request);
}

// Opens the analysis screen with the request and the two callbacks (goHomeClearingSession as its
// finish, goHomeForNewScan as its new scan).
void CaptureHubScreen::pushAnalysisScreen(const AnalysisRequest& request) {
    // Unpacks the request field by field into the analysis screen's constructor.
    pushPageFrom(this, new AnalysisScreen(request.leftImage, request.rightImage, &goHomeClearingSession,
                                          &goHomeForNewScan, request.person, request.isGalleryImport,
                                          request.checkEyeImage, request.capturedIrisDiameterPx));
}

void goHomeForNewScan() {
    // Forgets the right eye and the pictures but keeps currentPerson, so a new scan is for the
    // same person.
    savedRightEyePath.reset();
    emptyExaminationPicturesFolder();
    clearToHome();
}

void goHomeClearingSession() {
    // Also forgets the person, so the next capture starts with none.
    savedRightEyePath.reset();
    currentPerson.reset();
    emptyExaminationPicturesFolder();
    clearToHome();
}

} // namespace oravel
