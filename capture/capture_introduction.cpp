/*
 * Builds the scrolling introduction that a right-eye review shows before it has a picture: an
 * emblem, a chip, the tips heading, five coloured tip cards, an information box, a closing hint
 * and the start button. Every localized label is created empty and recorded through addText along
 * with the AppLocalizations accessor that gives its text. retranslate walks that list and rebuilds
 * the start button's content, and the constructor calls it once so the texts appear at creation.
 * Clicking the start button runs the callback given to the constructor; an empty callback makes
 * the click do nothing.
 */
#include "capture/capture_introduction.h"

#include "capture/capture_widgets.h"
#include "ui/widgets.h"

#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>

namespace oravel {

namespace {

// Used for both the left and right margins of the content column, so the cards and the button line
// up on both sides.
constexpr int kSideMargin = 24;

// Every tip card has the same white fill, radius and padding. Only the border (at 30 %) and the
// glow (at 15 %) take the tip's own colour, so each of the five cards is tinted by its colour.
BoxStyle tipCardStyle(const QColor& color) {
    BoxStyle style;
    style.fill = theme::white;
    style.border = theme::withOpacity(color, 0.3);
    style.borderWidth = 1;
    style.radius = 16;
    style.glow = {theme::withOpacity(color, 0.15), 10, 0};
    style.padding = {14, 14, 14, 14};
    return style;
}

// The emblem's disc: #248479 fading to 60 % from left to right.
class EmblemDisc : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Fills the whole widget with the ellipse, so the disc's size is the geometry the constructor
    // gives it (140 by 140 inside the emblem).
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, theme::captureTeal);
        gradient.setColorAt(1, theme::withOpacity(theme::captureTeal, 0.6));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(rect());
    }
};

} // namespace

// Returns the same label so the call can wrap makeLabel inline. The label keeps an empty text
// until retranslate runs. Nothing prevents duplicates: a label added twice is simply set twice.
QLabel* CaptureIntroduction::addText(QLabel* label, Text text) {
    texts_.emplace_back(label, text);
    return label;
}

CaptureIntroduction::CaptureIntroduction(std::function<void()> startRightEyeCapture, QWidget* parent)
    : LocalizedWidget(parent) {
    setObjectName(QStringLiteral("captureIntroduction"));
    // All content sits in a vertical scroll area that fills the widget, so a short window scrolls
    // the tips instead of squeezing them.
    auto* scroll = makeVerticalScrollArea(this);
    columnIn(this)->addWidget(scroll);
    auto* body = new QWidget;
    auto* column = columnIn(body, 0);
    column->setContentsMargins(kSideMargin, 24, kSideMargin, 24);
    scroll->setWidget(body);

    BoxStyle emblemStyle;
    emblemStyle.circle = true;
    emblemStyle.glow = {theme::withOpacity(theme::captureTeal, 0.3), 20, 5};
    auto* emblem = new Box(emblemStyle, body);
    emblem->setObjectName(QStringLiteral("introEmblem"));
    // The emblem box is enlarged by the glow's extent on every side so the glow fits inside its
    // bounds. For example, if extent() gave 25, the box would be 190 by 190 and the disc would sit
    // at 25,25.
    const int glow = emblemStyle.glow.extent();
    emblem->setFixedSize(140 + 2 * glow, 140 + 2 * glow);
    // BoxStyle's gradients run from top to bottom; this one runs from left to right.
    auto* emblemFill = new EmblemDisc(emblem);
    emblemFill->setGeometry(glow, glow, 140, 140);
    auto* emblemIcon = new IconLabel(icons::cameraAlt, 64, theme::white, emblemFill);
    // 38 is (140 − 64) / 2, which centres the 64 px icon in the 140 px disc.
    emblemIcon->setGeometry(38, 38, 64, 64);
    column->addWidget(emblem, 0, Qt::AlignHCenter);
    column->addSpacing(20);

    QLabel* chipLabel = nullptr;
    auto* chip = new Box(tintedBox(theme::blue, 0.1, 1.0, 20, {16, 8, 16, 8}), body);
    chipLabel = addText(makeLabel(QString(), {14, theme::bold, theme::blue}, chip),
                        &l10n::AppLocalizations::startingWithRightEye);
    columnIn(chip)->addWidget(chipLabel);
    column->addWidget(chip, 0, Qt::AlignHCenter);
    column->addSpacing(24);

    auto* tipsTitle = addText(makeLabel(QString(), {18, theme::bold, theme::captureTeal}, body),
                              &l10n::AppLocalizations::tipsForBestResults);
    column->addWidget(tipsTitle, 0, Qt::AlignHCenter);
    column->addSpacing(6);
    auto* tipsSubtitle = addText(makeLabel(QString(), {14, theme::regular, theme::inactiveGrey}, body, true),
                                 &l10n::AppLocalizations::followGuidelinesImageQuality);
    tipsSubtitle->setAlignment(Qt::AlignHCenter);
    column->addWidget(tipsSubtitle);
    column->addSpacing(16);

    struct Tip {
        QColor color;
        icons::Glyph glyph;
        Text title;
        Text text;
    };
    // The order of this array is the order of the cards on screen. Each entry pairs a colour and a
    // glyph with a title accessor and a body accessor.
    const Tip tips[] = {
        {theme::blue, icons::straighten, &l10n::AppLocalizations::cameraDistance,
         &l10n::AppLocalizations::keepCameraDistance},
        {theme::orange, icons::wbIncandescent, &l10n::AppLocalizations::lightingPosition,
         &l10n::AppLocalizations::positionLightSource},
        {theme::purple, icons::flare, &l10n::AppLocalizations::avoidReflections,
         &l10n::AppLocalizations::reduceReflectionsHint},
        {theme::success, icons::centerFocusStrong, &l10n::AppLocalizations::centerYourEye,
         &l10n::AppLocalizations::ensureEntireEyeInFrame},
        {theme::error, icons::crop, &l10n::AppLocalizations::cropProperly,
         &l10n::AppLocalizations::cropImageHint},
    };
    for (const Tip& tip : tips) {
        auto* card = new Box(tipCardStyle(tip.color), body);
        card->setObjectName(QStringLiteral("captureTipCard"));
        // Each card is a row: the tinted icon box pinned to the top, and the text column taking
        // all the stretch. Long texts therefore wrap beside the icon rather than pushing it down.
        auto* row = rowIn(card, 14);
        auto* iconBox = new Box(tintedBox(tip.color, 0.1, 0.0, 12, {10, 10, 10, 10}), card);
        columnIn(iconBox)->addWidget(new IconLabel(tip.glyph, 26, tip.color, iconBox));
        row->addWidget(iconBox, 0, Qt::AlignTop);
        auto* texts = new QWidget(card);
        auto* textColumn = columnIn(texts, 4);
        textColumn->addWidget(addText(makeLabel(QString(), {15, theme::bold, tip.color}, texts), tip.title));
        textColumn->addWidget(
            addText(makeLabel(QString(), {13, theme::regular, theme::greyText}, texts, true), tip.text));
        row->addWidget(texts, 1);
        column->addWidget(card);
        column->addSpacing(12);
    }
    column->addSpacing(8);

    BoxStyle infoStyle;
    infoStyle.fill = theme::lightGreyBox;
    infoStyle.radius = 16;
    infoStyle.padding = {16, 16, 16, 16};
    auto* info = new Box(infoStyle, body);
    info->setObjectName(QStringLiteral("importantInformation"));
    auto* infoColumn = columnIn(info, 10);
    auto* infoHeader = new QWidget(info);
    auto* headerRow = rowIn(infoHeader, 8);
    headerRow->addWidget(new IconLabel(icons::info, 22, theme::darkGreyText, infoHeader));
    headerRow->addWidget(addText(makeLabel(QString(), {15, theme::bold, theme::darkGreyText}, infoHeader),
                                 &l10n::AppLocalizations::importantInformation),
                         1);
    infoColumn->addWidget(infoHeader);
    infoColumn->addWidget(makeDivider(theme::withOpacity(theme::darkGreyText, 0.2), 1, info));
    // The information rows each have a grey icon and one wrapping text. Each row is named
    // captureInfoRow so all rows can be found by that name.
    const std::pair<icons::Glyph, Text> rows[] = {
        {icons::aspectRatio, &l10n::AppLocalizations::imageRatio4To3Standard},
        {icons::localHospital, &l10n::AppLocalizations::forClinicalUse},
        {icons::block, &l10n::AppLocalizations::noMedicalDiagnosis},
    };
    for (const auto& [glyph, text] : rows) {
        auto* line = new QWidget(info);
        auto* lineRow = rowIn(line, 10);
        lineRow->addWidget(new IconLabel(glyph, 18, theme::greyText, line), 0, Qt::AlignTop);
        lineRow->addWidget(
            addText(makeLabel(QString(), {13, theme::regular, theme::darkGreyText}, line, true), text), 1);
        line->setObjectName(QStringLiteral("captureInfoRow"));
        infoColumn->addWidget(line);
    }
    column->addWidget(info);
    column->addSpacing(20);

    auto* wideOpen = addText(makeLabel(QString(), {14, theme::regular, theme::inactiveGrey}, body, true),
                             &l10n::AppLocalizations::eyeWideOpenPictureClear);
    wideOpen->setAlignment(Qt::AlignHCenter);
    column->addWidget(wideOpen);
    column->addSpacing(20);

    // The button is created with empty content. Its icon, text and style come from retranslate,
    // which the constructor calls at its end.
    start_ = new RoundedActionButton({}, theme::captureTeal, 20, std::nullopt, body);
    start_->setObjectName(QStringLiteral("takeRightEyePhotoButton"));
    start_->setFixedHeight(60);
    start_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(start_);
    column->addStretch(1);

    // The callback is moved into the handler, so the handler holds the only copy.
    connect(start_, &QAbstractButton::clicked, this, [run = std::move(startRightEyeCapture)] {
        if (run)
            run();
    });
    // Needed once here because every recorded label starts empty. Any later call sets every text
    // again in the current language.
    retranslate();
}

// localizationsOf(this) gives the current texts. Each recorded accessor is called on them through
// its pointer to member, so adding a label only needs another addText.
void CaptureIntroduction::retranslate() {
    const auto& texts = localizationsOf(this);
    for (const auto& [label, text] : texts_)
        label->setText((texts.*text)());
    // The whole ActionContent is rebuilt each time, because setContent replaces the button's
    // content and recomputes its style from it.
    ActionContent content;
    content.leadingIcon = icons::cameraAlt;
    content.iconColor = theme::white;
    content.text = texts.takeRightEyePhoto();
    content.style = {16, theme::semiBold, theme::white};
    start_->setContent(content);
}

} // namespace oravel
