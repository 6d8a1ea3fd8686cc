#include "results/result_cards.h"

#include "engine/numeric.h"
#include "platform/image_codec.h"
#include "platform/worker_queue.h"
#include "reports/interpretation_texts.h"
#include "reports/result_status.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QThreadPool>

#include <cmath>

namespace oravel {
namespace {

using theme::TextStyle;
using theme::whiteAt;
using theme::withOpacity;

QString decimals(double value, int count) {
    return QString::fromStdString(formatWithDecimals(value, count));
}

QString percent(double value) {
    return decimals(value, 1) + QLatin1Char('%');
}

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// The first word of "Age (years)" and the age: "Age 42".
QString ageChipText(std::int64_t age, const l10n::AppLocalizations& texts) {
    return texts.ageYears().section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ') + QString::number(age);
}

// A card on the surface with a border in its key colour.
Box* cardBox(const QColor& border, double borderWidth, QWidget* parent, double fillOpacity = -1) {
    BoxStyle style;
    style.fill = fillOpacity < 0 ? theme::surface : withOpacity(border, fillOpacity);
    style.border = borderWidth >= 2 ? border : withOpacity(border, 0.5);
    style.borderWidth = borderWidth;
    style.radius = theme::cardRadius;
    style.padding = QMargins(16, 16, 16, 16);
    auto* box = new Box(style, parent);
    columnIn(box, 12);
    return box;
}

// A tinted box: the colour at 15 % inside a border of the colour at 50 %.
Box* tinted(const QColor& color, QWidget* parent, double fill = 0.15, double border = 0.5, int spacing = 8) {
    auto* box = new Box(tintedBox(color, fill, border, 12, QMargins(12, 12, 12, 12)), parent);
    columnIn(box, spacing);
    return box;
}

Box* darkBox(QWidget* parent) {
    BoxStyle style;
    style.fill = withOpacity(theme::black, 0.25);
    style.radius = 8;
    style.padding = QMargins(12, 10, 12, 10);
    auto* box = new Box(style, parent);
    columnIn(box, 4);
    return box;
}

// A small filled label with rounded corners, painted rather than styled (style sheets on the many
// small labels of the results list made building it slow).
class Chip : public QLabel {
public:
    Chip(const QString& text, const QColor& fill, const TextStyle& style, const QColor& border,
         QWidget* parent)
        : QLabel(text, parent) {
        box_.fill = fill;
        box_.border = border;
        box_.borderWidth = border.alpha() > 0 ? 1 : 0;
        box_.radius = 8;
        setTextFormat(Qt::PlainText);
        setFont(theme::font(style));
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, style.color);
        setPalette(palette);
        setContentsMargins(10, 3, 10, 3);
        setAlignment(Qt::AlignCenter);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            paintBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), box_);
        }
        QLabel::paintEvent(event);
    }

private:
    BoxStyle box_;
};

QLabel* chip(const QString& text, const QColor& fill, const TextStyle& style, QWidget* parent,
             const QColor& border = Qt::transparent) {
    return new Chip(text, fill, style, border, parent);
}

QVBoxLayout* column(QWidget* box) {
    return static_cast<QVBoxLayout*>(box->layout());
}

// A header row: an icon, the title (taking the room) and an optional widget at the end.
QHBoxLayout* headerRow(QWidget* box, icons::Glyph glyph, const QColor& iconColor, const QString& title,
                       const TextStyle& style, int iconPx = 24) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new IconLabel(glyph, iconPx, iconColor, box), 0, Qt::AlignVCenter);
    row->addWidget(cardLabel(title, style, box, true), 1, Qt::AlignVCenter);
    column(box)->addLayout(row);
    return row;
}

// Label and status word on the left, the value in its colour on the right.
QWidget* eyeMetricRow(const QString& label, const RatedValue& rated, QWidget* parent) {
    auto* rowWidget = new QWidget(parent);
    auto* row = rowIn(rowWidget, 8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(cardLabel(label, {14, theme::regular, whiteAt(0.7)}, rowWidget));
    texts->addWidget(cardLabel(rated.status, {11, theme::regular, whiteAt(0.38)}, rowWidget));
    row->addLayout(texts, 1);
    auto* value = cardLabel(rated.value, {16, theme::bold, rated.color}, rowWidget);
    value->setObjectName(QStringLiteral("metricValue"));
    row->addWidget(value, 0, Qt::AlignVCenter);
    rowWidget->setAccessibleName(label + QStringLiteral(": ") + rated.value);
    return rowWidget;
}

// Label in a fixed slot, the value, a chip with a check or warning and the status word.
QWidget* metricRow(const QString& label, const QString& value, const QString& status, const QColor& color,
                   bool isGood, QWidget* parent) {
    auto* rowWidget = new QWidget(parent);
    auto* row = rowIn(rowWidget, 8);
    // A label longer than its slot (some languages) goes onto a second line rather than smaller.
    auto* caption = cardLabel(label, {12, theme::regular, whiteAt(0.54)}, rowWidget, true);
    caption->setFixedWidth(80);
    row->addWidget(caption);
    row->addWidget(cardLabel(value, {13, theme::medium, theme::white}, rowWidget, true), 1);
    auto* statusChip = new Box(tintedBox(color, 0.2, 0.5, 8, QMargins(6, 2, 8, 2)), rowWidget);
    auto* chipRow = rowIn(statusChip, 4);
    chipRow->addWidget(new IconLabel(isGood ? icons::checkCircle : icons::warning, 12, color, statusChip));
    chipRow->addWidget(cardLabel(status, {10, theme::bold, color}, statusChip));
    row->addWidget(statusChip, 0, Qt::AlignVCenter);
    return rowWidget;
}

QWidget* labeledValue(const QString& caption, const QString& value, QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* layout = columnIn(widget, 2);
    auto* top = cardLabel(caption, {10, theme::regular, whiteAt(0.54)}, widget);
    auto* bottom = cardLabel(value, {14, theme::bold, theme::white}, widget);
    top->setAlignment(Qt::AlignCenter);
    bottom->setAlignment(Qt::AlignCenter);
    layout->addWidget(top);
    layout->addWidget(bottom);
    return widget;
}

QLabel* wrapped(const QString& text, const TextStyle& style, QWidget* parent) {
    return cardLabel(text, style, parent, true);
}

// --- eye card parts -------------------------------------------------------------------------------

QWidget* pupilFormBox(const EllipseAssessment& form, const InterpretationTexts& interpretation,
                      QWidget* parent) {
    const QColor key = form.formType == PupilFormType::circle ? theme::success : theme::deepOrange;
    const auto& texts = interpretation.localizations();
    Box* box = tinted(key, parent);
    box->setObjectName(QStringLiteral("pupilFormBox"));
    auto* header = headerRow(box, icons::lens, key, texts.pupilForm(), {14, theme::bold, key}, 18);
    header->addWidget(
        chip(interpretation.pupilFormLabel(form.formType), key, {11, theme::bold, theme::white}, box));
    Box* text = darkBox(box);
    column(text)->addWidget(
        wrapped(interpretation.describePupilForm(form.formType), {12, theme::regular, whiteAt(0.7)}, text));
    column(box)->addWidget(text);
    return box;
}

QWidget* decentrationBox(const DecentrationAssessment& decentration, bool isRightEye,
                         const InterpretationTexts& interpretation, QWidget* parent) {
    const QColor key = theme::purple;
    const auto& texts = interpretation.localizations();
    Box* box = tinted(key, parent);
    box->setObjectName(QStringLiteral("decentrationBox"));
    auto* header = headerRow(box, icons::centerFocusStrong, key, texts.decentrationPattern(),
                             {14, theme::bold, key}, 18);
    header->addWidget(chip(percent(decentration.correctedOffsetPercent), withOpacity(key, 0.3),
                           {11, theme::bold, key}, box));
    column(box)->addWidget(wrapped(interpretation.decentrationLabel(decentration.pattern),
                                   {13, theme::bold, theme::white}, box));
    Box* text = darkBox(box);
    column(text)->addWidget(wrapped(interpretation.describeDecentration(decentration.pattern, isRightEye),
                                    {12, theme::regular, whiteAt(0.7)}, text));
    column(box)->addWidget(text);
    return box;
}

QWidget* anomalyListBox(const QString& title, const std::vector<BorderAnomaly>& anomalies,
                        const QColor& color, bool isRightEye, const InterpretationTexts& interpretation,
                        QWidget* parent) {
    const auto& texts = interpretation.localizations();
    auto* box = new Box(tintedBox(color, 0.1, 0.5, 12, QMargins(12, 12, 12, 12)), parent);
    columnIn(box, 8);
    auto* heading = cardLabel(title + QStringLiteral(" (") + QString::number(anomalies.size()) +
                                  QLatin1Char(' ') + texts.zones() + QLatin1Char(')'),
                              {13, theme::bold, color}, box);
    heading->setObjectName(QStringLiteral("anomalyHeading"));
    column(box)->addWidget(heading);
    for (const BorderAnomaly& anomaly : anomalies) {
        const QString zone = fromStd(anomaly.zone);
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(chip(interpretation.zoneLabel(zone).toUpper(), withOpacity(color, 0.2),
                            {10, theme::bold, color}, box));
        row->addWidget(cardLabel(percent(anomaly.percentage), {12, theme::bold, color}, box));
        if (!anomaly.clockPosition.empty())
            row->addWidget(cardLabel(QLatin1Char('(') + fromStd(anomaly.clockPosition) + QLatin1Char(')'),
                                     {10, theme::regular, whiteAt(0.38)}, box));
        row->addStretch(1);
        column(box)->addLayout(row);
        const QString description = anomaly.anomalyType == AnomalyType::flattening
                                        ? interpretation.describeFlattening(zone, isRightEye)
                                        : interpretation.describeProtrusion(zone, isRightEye);
        column(box)->addWidget(wrapped(description, {11, theme::regular, whiteAt(0.54)}, box));
    }
    return box;
}

QWidget* nerveWreathCard(const ANWAssessment& anw, bool isRightEye, const InterpretationTexts& interpretation,
                         QWidget* parent) {
    const auto& texts = interpretation.localizations();
    const QColor status = anwStatusColor(anw.ratioStatus);
    const QString side = isRightEye ? QStringLiteral("D") : QStringLiteral("S");
    const QColor cyan = theme::cyan;
    auto* box = new Box(tintedBox(cyan, 0.1, 0.5, 12, QMargins(12, 12, 12, 12)), parent);
    BoxStyle style = box->style();
    style.borderWidth = 2;
    box->setStyle(style);
    box->setObjectName(QStringLiteral("nerveWreathCard"));
    columnIn(box, 10);

    auto* header =
        headerRow(box, icons::blurCircular, cyan, texts.autonomicNerveWreath(), {14, theme::bold, cyan}, 20);
    const bool normal = anw.isOverallNormal();
    auto* overall = chip(normal ? texts.normalLabel() : texts.abnormal(),
                         normal ? theme::success : theme::orange, {11, theme::bold, theme::white}, box);
    overall->setObjectName(QStringLiteral("anwOverallChip"));
    header->addWidget(overall);

    Box* sizes = darkBox(box);
    auto* sizesRow = new QHBoxLayout;
    sizesRow->addWidget(
        labeledValue(texts.diameter(), decimals(anw.diameterPx, 0) + QStringLiteral(" px"), sizes), 1);
    auto* line = new QWidget(sizes);
    line->setFixedSize(1, 30);
    line->setAutoFillBackground(true);
    QPalette linePalette = line->palette();
    linePalette.setColor(QPalette::Window, whiteAt(0.24));
    line->setPalette(linePalette);
    sizesRow->addWidget(line);
    sizesRow->addWidget(
        labeledValue(texts.perimeter(), decimals(anw.perimeterPx, 0) + QStringLiteral(" px"), sizes), 1);
    column(sizes)->addLayout(sizesRow);
    column(box)->addWidget(sizes);

    const bool ratioNormal = anw.ratioStatus == ANWRatioStatus::normal;
    column(box)->addWidget(metricRow(texts.ratioLabel(), percent(anw.ratio),
                                     interpretation.anwRatioStatusLabel(anw.ratioStatus), status, ratioNormal,
                                     box));
    column(box)->addWidget(metricRow(texts.asymmetry(), percent(anw.asymmetryPercent),
                                     anw.isAsymmetryNormal ? texts.normalLabel() : texts.elevated(),
                                     anw.isAsymmetryNormal ? theme::success : theme::orange,
                                     anw.isAsymmetryNormal, box));
    column(box)->addWidget(metricRow(texts.formTypeLabel(), interpretation.anwFormTypeLabel(anw.formType),
                                     anw.isFormNormal ? texts.normalLabel() : texts.abnormal(),
                                     anw.isFormNormal ? theme::success : theme::orange, anw.isFormNormal,
                                     box));

    if (anw.tonicState) {
        Box* tonic = tinted(status, box, 0.15, 0.5, 4);
        auto* row = headerRow(tonic, icons::psychology, status,
                              texts.tonicStateTitle() + QStringLiteral(": ") +
                                  interpretation.tonicStateLabel(fromStd(*anw.tonicState)),
                              {12, theme::bold, status}, 16);
        (void)row;
        if (!anw.tonicStateDescription.empty())
            column(tonic)->addWidget(wrapped(interpretation.tonicStateDescriptionText(anw.ratioStatus),
                                             {11, theme::regular, whiteAt(0.7)}, tonic));
        column(box)->addWidget(tonic);
    }
    if (anw.primaryShift) {
        const ANWShift& shift = *anw.primaryShift;
        const QColor key = theme::deepOrange;
        Box* shiftBox = tinted(key, box, 0.15, 0.5, 4);
        shiftBox->setObjectName(QStringLiteral("shiftBox"));
        auto* row =
            headerRow(shiftBox, icons::compareArrows, key, texts.shiftDetected(), {12, theme::bold, key}, 16);
        row->addWidget(chip(fromStd(shift.zoneName), key, {10, theme::bold, theme::white}, shiftBox));
        column(shiftBox)->addWidget(
            wrapped(side + QStringLiteral(": ") + fromStd(shift.zoneName) + QStringLiteral(" shift."),
                    {12, theme::medium, theme::white}, shiftBox));
        if (!shift.clinicalAssociation.empty())
            column(shiftBox)->addWidget(wrapped(interpretation.shiftClinicalText(shift, isRightEye),
                                                {11, theme::regular, whiteAt(0.6), 0.0, true}, shiftBox));
        column(box)->addWidget(shiftBox);
    }
    if (anw.frontalConstricted || anw.basalConstricted) {
        Box* constriction = tinted(theme::blue, box, 0.15, 0.5, 4);
        constriction->setObjectName(QStringLiteral("constrictionBox"));
        headerRow(constriction, icons::compress, theme::blue, texts.constrictionDetected(),
                  {12, theme::bold, theme::blue}, 16);
        column(constriction)
            ->addWidget(wrapped(side + QStringLiteral(": ") + interpretation.constrictionText(anw),
                                {12, theme::regular, theme::white}, constriction));
        column(box)->addWidget(constriction);
    }
    if (!anw.kestrinFindings.empty()) {
        BoxStyle findingsStyle;
        findingsStyle.fill = theme::findingsSurface;
        findingsStyle.radius = 8;
        findingsStyle.padding = QMargins(12, 10, 12, 10);
        auto* findings = new Box(findingsStyle, box);
        findings->setObjectName(QStringLiteral("findingsBox"));
        columnIn(findings, 4);
        column(findings)->addWidget(
            cardLabel(texts.findings() + QLatin1Char(':'), {11, theme::bold, cyan}, findings));
        for (const std::string& finding : anw.kestrinFindings)
            column(findings)->addWidget(
                wrapped(fromStd(finding), {11, theme::regular, whiteAt(0.7)}, findings));
        column(box)->addWidget(findings);
    }
    return box;
}

QWidget* comparisonRow(const QString& label, double right, double left, bool isHeading, QWidget* parent,
                       const QStringList& heads = {}) {
    auto* rowWidget = new QWidget(parent);
    auto* grid = new QGridLayout(rowWidget);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnStretch(0, 2);
    for (int i = 1; i <= 3; ++i)
        grid->setColumnStretch(i, 1);
    if (isHeading) {
        grid->addWidget(cardLabel(label, {12, theme::regular, whiteAt(0.54)}, rowWidget), 0, 0);
        for (int i = 0; i < heads.size(); ++i) {
            auto* head = cardLabel(heads[i], {12, theme::bold, whiteAt(0.54)}, rowWidget);
            head->setAlignment(Qt::AlignCenter);
            grid->addWidget(head, 0, i + 1);
        }
        return rowWidget;
    }
    const double difference = std::abs(right - left);
    grid->addWidget(cardLabel(label, {13, theme::regular, whiteAt(0.7)}, rowWidget, true), 0, 0);
    int columnIndex = 1;
    for (double value : {right, left}) {
        auto* cell = cardLabel(percent(value), {13, theme::regular, theme::white}, rowWidget);
        cell->setAlignment(Qt::AlignCenter);
        grid->addWidget(cell, 0, columnIndex++);
    }
    auto* diff = cardLabel(
        percent(difference),
        {13, theme::bold, isComparisonHighlighted(difference) ? theme::error : theme::success}, rowWidget);
    diff->setObjectName(QStringLiteral("comparisonDifference"));
    diff->setAlignment(Qt::AlignCenter);
    grid->addWidget(diff, 0, 3);
    return rowWidget;
}

} // namespace

QLabel* cardLabel(const QString& text, const theme::TextStyle& style, QWidget* parent, bool wrap) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    label->setFont(theme::font(style));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

RatedValue ratePupilIrisRatio(double ratio, const l10n::AppLocalizations& texts) {
    const bool outside = ratio < 15 || ratio > 40;
    return {percent(ratio), outside ? theme::orange : theme::success, pupilIrisRatioStatus(ratio, texts)};
}

RatedValue rateEllipseness(double ellipseness, const l10n::AppLocalizations& texts) {
    const bool round = ellipseness >= 90;
    return {percent(ellipseness), round ? theme::success : theme::orange,
            round ? texts.normalLabel() : texts.elliptical()};
}

RatedValue rateCircularity(double circularity, const l10n::AppLocalizations& texts) {
    const bool circular = circularity >= 95;
    return {percent(circularity), circular ? theme::success : theme::orange,
            circular ? texts.circular() : texts.irregularLabel()};
}

RatedValue rateDecentralization(double decentralization, const l10n::AppLocalizations& texts) {
    const bool centred = decentralization < 5;
    return {percent(decentralization), centred ? theme::success : theme::orange,
            centred ? texts.centeredLabel() : texts.offset()};
}

RatedValue rateConfidence(double confidence, const l10n::AppLocalizations& texts) {
    const bool high = confidence > 0.7;
    return {decimals(confidence * 100, 0) + QLatin1Char('%'), high ? theme::success : theme::orange,
            high ? texts.high() : texts.moderateLabel()};
}

QColor anisocoriaColor(AnisocoriaSeverity severity) {
    switch (severity) {
    case AnisocoriaSeverity::severe:
        return theme::error;
    case AnisocoriaSeverity::moderate:
        return theme::orange;
    default:
        return theme::darkYellow;
    }
}

// --- eye images -------------------------------------------------------------------------------------

namespace {
constexpr int kTileHeight = 180;
constexpr int kTileBarHeight = 36;

// Decodes at about the size shown (JPEG decoders scale while decoding, which is many times faster
// than decoding the whole picture and scaling it afterwards).
QImage decodeTileImage(const QString& path, QSize box) {
    return readUprightImage(path, box * 2);
}

TileImageDecoder& installedTileDecoder() {
    static TileImageDecoder decoder;
    return decoder;
}
} // namespace

void loadTileImageInBackground(const QString& path, QSize box, QObject* context,
                               std::function<void(const QImage&)> done) {
    // Read here, on the interface thread, so that a test's decoder is the one of the moment.
    TileImageDecoder decode =
        installedTileDecoder() ? installedTileDecoder() : TileImageDecoder(&decodeTileImage);
    runInBackground(
        *QThreadPool::globalInstance(), context,
        [decode = std::move(decode), path, box] { return decode(path, box); },
        [done = std::move(done)](const WorkOutcome<QImage>& outcome) {
            done(outcome.value.value_or(QImage()));
        });
}

void setTileImageDecoderForTesting(TileImageDecoder decoder) {
    installedTileDecoder() = std::move(decoder);
}

EyeImageTile::EyeImageTile(const QString& path, const QString& label,
                           const std::optional<EyeAnalysisResult>& result, QWidget* parent)
    : QWidget(parent), color_(result ? gradeColor(fromStd(result->qualityGrade)) : theme::inactiveGrey) {
    setFixedHeight(kTileHeight);
    setMinimumWidth(120);
    setAccessibleName(label);
    auto* layout = columnIn(this);
    layout->addStretch(1);
    auto* bar = new QWidget(this);
    bar->setFixedHeight(kTileBarHeight);
    auto* row = rowIn(bar, 6);
    row->setContentsMargins(8, 0, 8, 0);
    auto* name = cardLabel(label, {13, theme::semiBold, theme::white}, bar);
    name->setMinimumWidth(10);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name->setObjectName(QStringLiteral("tileLabel"));
    row->addWidget(name, 1);
    if (result) {
        grade_ = chip(fromStd(result->qualityGrade), color_, {12, theme::bold, theme::white}, bar);
        grade_->setObjectName(QStringLiteral("tileGrade"));
        row->addWidget(grade_);
    }
    layout->addWidget(bar);

    loadTileImageInBackground(path, QSize(400, kTileHeight - kTileBarHeight), this,
                              [this](const QImage& image) {
                                  image_ = image;
                                  loaded_ = true;
                                  update();
                                  emit imageLoaded();
                              });
}

QString EyeImageTile::gradeText() const {
    return grade_ ? grade_->text() : QString();
}

void drawImageFitted(QPainter& painter, const QRectF& area, const QImage& image) {
    const QSizeF fitted = QSizeF(image.size()).scaled(area.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRectF(area.center().x() - fitted.width() / 2, area.center().y() - fitted.height() / 2,
                             fitted.width(), fitted.height()),
                      image);
}

void EyeImageTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF outer = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(outer, 12, 12);
    painter.save();
    painter.setClipPath(shape);
    const QRectF imageArea(outer.left(), outer.top(), outer.width(), outer.height() - kTileBarHeight);
    painter.fillRect(imageArea, theme::black);
    if (!image_.isNull())
        drawImageFitted(painter, imageArea, image_);
    painter.fillRect(QRectF(outer.left(), imageArea.bottom(), outer.width(), kTileBarHeight),
                     withOpacity(color_, 0.2));
    painter.restore();
    painter.setPen(QPen(color_, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

QWidget* buildEyeImagesRow(const QString& rightImage, const QString& leftImage,
                           const std::optional<EyeAnalysisResult>& rightResult,
                           const std::optional<EyeAnalysisResult>& leftResult,
                           const l10n::AppLocalizations& texts, QWidget* parent) {
    auto* rowWidget = new QWidget(parent);
    rowWidget->setObjectName(QStringLiteral("eyeImagesRow"));
    auto* row = rowIn(rowWidget, 12);
    auto* right = new EyeImageTile(rightImage, texts.rightEyeOd(), rightResult, rowWidget);
    right->setObjectName(QStringLiteral("rightEyeTile"));
    auto* left = new EyeImageTile(leftImage, texts.leftEyeOs(), leftResult, rowWidget);
    left->setObjectName(QStringLiteral("leftEyeTile"));
    row->addWidget(right, 1);
    row->addWidget(left, 1);
    return rowWidget;
}

// --- both-eye cards ---------------------------------------------------------------------------------

QWidget* buildAnisocoriaCard(const AnisocoriaResult& anisocoria, const l10n::AppLocalizations& texts,
                             QWidget* parent) {
    const QColor key = anisocoriaColor(anisocoria.severity);
    Box* card = cardBox(key, 2, parent, 0.15);
    card->setObjectName(QStringLiteral("anisocoriaCard"));
    // Some languages write the title as one long word; a little less padding keeps it whole at 400 px.
    BoxStyle roomier = card->style();
    roomier.padding = QMargins(12, 16, 12, 16);
    card->setStyle(roomier);
    auto* title = headerRow(card, anisocoria.tbi ? icons::warning : icons::compareArrows, key,
                            anisocoria.tbi ? texts.significantPupilSizeDifference()
                                           : texts.pupilSizeDifferenceDetected(),
                            {18, theme::bold, key});
    (void)title;

    auto* values = new QHBoxLayout;
    const auto eyeValue = [&](const QString& label, double ratio, bool larger) {
        auto* widget = new QWidget(card);
        auto* layout = columnIn(widget, 2);
        auto* caption = cardLabel(label, {12, theme::regular, whiteAt(0.7)}, widget);
        auto* value =
            cardLabel(percent(ratio), {20, theme::bold, larger ? theme::orange : theme::white}, widget);
        caption->setAlignment(Qt::AlignCenter);
        value->setAlignment(Qt::AlignCenter);
        value->setObjectName(QStringLiteral("anisocoriaValue"));
        layout->addWidget(caption);
        layout->addWidget(value);
        return widget;
    };
    values->addWidget(
        eyeValue(texts.rightEyeOd(), anisocoria.rightRatio, anisocoria.largerPupil == "Right (OD)"), 1);
    values->addWidget(chip(percent(anisocoria.absoluteDiff) + QLatin1Char(' ') + texts.diff(), key,
                           {13, theme::bold, theme::white}, card),
                      0, Qt::AlignCenter);
    values->addWidget(
        eyeValue(texts.leftEyeOs(), anisocoria.leftRatio, anisocoria.largerPupil == "Left (OS)"), 1);
    column(card)->addLayout(values);

    Box* note = darkBox(card);
    column(note)->addWidget(
        wrapped(fromStd(anisocoria.clinicalNote), {13, theme::regular, theme::white}, note));
    column(card)->addWidget(note);
    if (anisocoria.tbi) {
        Box* research = tinted(theme::amber, card, 0.3, 1.0);
        research->setObjectName(QStringLiteral("anisocoriaResearchNote"));
        headerRow(research, icons::infoOutline, theme::amber, texts.researchObservationConsultProfessional(),
                  {12, theme::bold, theme::white}, 18);
        column(card)->addWidget(research);
    }
    return card;
}

QWidget* buildAgeNormCard(const AgeNormResult& ageNorm, const l10n::AppLocalizations& texts,
                          QWidget* parent) {
    QColor status = theme::success;
    icons::Glyph glyph = icons::checkCircle;
    if (ageNorm.status == PupilSizeStatus::belowNormal) {
        status = theme::blue;
        glyph = icons::arrowDownward;
    } else if (ageNorm.status == PupilSizeStatus::aboveNormal) {
        status = theme::orange;
        glyph = icons::arrowUpward;
    }
    Box* card = cardBox(status, 1, parent);
    card->setObjectName(QStringLiteral("ageNormCard"));
    auto* header = headerRow(card, icons::cake, theme::purple, texts.ageBasedResearchBaseline(),
                             {18, theme::bold, theme::white});
    header->addWidget(chip(ageChipText(ageNorm.age, texts), withOpacity(theme::purple, 0.2),
                           {12, theme::bold, theme::purple}, card, theme::purple));
    column(card)->addWidget(
        cardLabel(texts.group(fromStd(ageNorm.ageGroup)), {14, theme::regular, whiteAt(0.7)}, card));

    auto* columns = new QHBoxLayout;
    columns->setSpacing(16);
    auto* range = new QVBoxLayout;
    range->addWidget(cardLabel(texts.researchRange(), {12, theme::regular, whiteAt(0.54)}, card));
    range->addWidget(cardLabel(fromStd(ageNorm.expectedRange), {18, theme::bold, theme::white}, card));
    columns->addLayout(range, 1);
    auto* measured = new QVBoxLayout;
    measured->addWidget(cardLabel(texts.measuredEstimated(), {12, theme::regular, whiteAt(0.54)}, card));
    auto* measuredRow = new QHBoxLayout;
    measuredRow->setSpacing(4);
    auto* measuredValue = cardLabel(QLatin1Char('~') + decimals(ageNorm.measuredMm, 1) + QStringLiteral("mm"),
                                    {18, theme::bold, status}, card);
    measuredValue->setObjectName(QStringLiteral("ageNormMeasured"));
    measuredRow->addWidget(measuredValue);
    measuredRow->addWidget(new IconLabel(glyph, 18, status, card));
    measuredRow->addStretch(1);
    measured->addLayout(measuredRow);
    columns->addLayout(measured, 1);
    column(card)->addLayout(columns);

    Box* interpretation = tinted(status, card, 0.15, 0.3);
    headerRow(interpretation, glyph, status, fromStd(ageNorm.interpretation),
              {13, theme::regular, theme::white}, 16);
    column(card)->addWidget(interpretation);
    return card;
}

QWidget* buildCaptureMetricsCard(const CaptureDistanceMetrics& metrics, const l10n::AppLocalizations& texts,
                                 QWidget* parent) {
    (void)metrics; // the left eye's iris size is never measured, so no figures can be compared
    Box* card = cardBox(theme::orange, 1, parent);
    card->setObjectName(QStringLiteral("captureMetricsCard"));
    headerRow(card, icons::straighten, theme::orange, texts.captureDistanceMatch(),
              {16, theme::bold, theme::white});
    column(card)->addWidget(makeDivider(whiteAt(0.12), 1, card));
    column(card)->addWidget(
        cardLabel(QStringLiteral("Iris size data not available"), {13, theme::regular, whiteAt(0.54)}, card));
    return card;
}

QWidget* buildEyeCard(const EyeAnalysisResult& result, const QString& label, bool isRightEye,
                      const l10n::AppLocalizations& texts, QWidget* parent) {
    const InterpretationTexts interpretation(texts);
    const QColor key = gradeColor(fromStd(result.qualityGrade));
    Box* card = cardBox(key, 1, parent);
    card->setObjectName(isRightEye ? QStringLiteral("rightEyeCard") : QStringLiteral("leftEyeCard"));
    auto* header = headerRow(card, icons::visibility, key, label, {18, theme::bold, theme::white});
    auto* grade = chip(texts.gradeLabel() + QLatin1Char(' ') + fromStd(result.qualityGrade), key,
                       {12, theme::bold, theme::white}, card);
    grade->setObjectName(QStringLiteral("gradeChip"));
    header->addWidget(grade);

    column(card)->addWidget(
        eyeMetricRow(texts.piRatioLabel(), ratePupilIrisRatio(result.pupilIrisRatio, texts), card));
    column(card)->addWidget(
        eyeMetricRow(texts.ellipsenessLabel(), rateEllipseness(result.ellipseness, texts), card));
    column(card)->addWidget(
        eyeMetricRow(texts.circularityLabel(), rateCircularity(result.circularityScore, texts), card));
    column(card)->addWidget(eyeMetricRow(texts.decentralizationLabel(),
                                         rateDecentralization(result.decentralization, texts), card));

    if (result.ellipseAssessment)
        column(card)->addWidget(pupilFormBox(*result.ellipseAssessment, interpretation, card));
    if (result.decentrationAssessment &&
        result.decentrationAssessment->pattern != DecentrationPattern::centered)
        column(card)->addWidget(
            decentrationBox(*result.decentrationAssessment, isRightEye, interpretation, card));
    if (!result.flattenings.empty())
        column(card)->addWidget(anomalyListBox(texts.flatteningsLabel(), result.flattenings, theme::blue,
                                               isRightEye, interpretation, card));
    if (!result.protrusions.empty())
        column(card)->addWidget(anomalyListBox(texts.protrusionsLabel(), result.protrusions, theme::orange,
                                               isRightEye, interpretation, card));
    if (result.anwAssessment)
        column(card)->addWidget(nerveWreathCard(*result.anwAssessment, isRightEye, interpretation, card));
    column(card)->addWidget(
        eyeMetricRow(texts.confidenceTitle(), rateConfidence(result.confidence, texts), card));
    return card;
}

QWidget* buildComparisonCard(const EyeAnalysisResult& right, const EyeAnalysisResult& left,
                             const l10n::AppLocalizations& texts, QWidget* parent) {
    Box* card = cardBox(theme::cyan, 1, parent);
    card->setObjectName(QStringLiteral("comparisonCard"));
    headerRow(card, icons::compare, theme::cyan, texts.bilateralComparison(),
              {18, theme::bold, theme::white});
    column(card)->addWidget(
        comparisonRow(texts.parameter(), 0, 0, true, card, {texts.od(), texts.os(), texts.diff()}));
    column(card)->addWidget(
        comparisonRow(texts.piRatioLabel(), right.pupilIrisRatio, left.pupilIrisRatio, false, card));
    column(card)->addWidget(
        comparisonRow(texts.ellipsenessLabel(), right.ellipseness, left.ellipseness, false, card));
    column(card)->addWidget(
        comparisonRow(texts.circularityLabel(), right.circularityScore, left.circularityScore, false, card));
    if (right.anwAssessment && left.anwAssessment) {
        auto* row = comparisonRow(texts.anwRatioLabel(), right.anwAssessment->ratio,
                                  left.anwAssessment->ratio, false, card);
        row->setObjectName(QStringLiteral("anwComparisonRow"));
        column(card)->addWidget(row);
    }
    return card;
}

} // namespace oravel
