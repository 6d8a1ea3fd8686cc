#include "results/scan_results_screen.h"
#include "reports/report_data.h"

#include "platform/image_codec.h"
#include "reports/date_format.h"
#include "reports/interpretation_texts.h"
#include "reports/report_numbers.h"
#include "reports/result_status.h"
#include "results/history_logic.h"
#include "results/result_cards.h"
#include "results/stored_text.h"
#include "ui/app_bar.h"
#include "ui/progress_spinner.h"
#include "ui/widgets.h"

#include <QGridLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace oravel {

namespace {

// The picture area of a tile; the pictures are decoded at about twice its size.
constexpr QSize kTilePictureBox(450, ScanResultsScreen::kImageHeight);

QLabel* text(const QString& value, const theme::TextStyle& style, QWidget* parent, bool wrap = false) {
    return makeLabel(value, style, parent, wrap);
}

// A small filled label.
QWidget* chip(const QString& value, const QColor& fill, const QColor& color, QWidget* parent, int px = 12) {
    BoxStyle style;
    style.fill = fill;
    style.radius = 8;
    style.padding = QMargins(10, 4, 10, 4);
    auto* box = new Box(style, parent);
    columnIn(box)->addWidget(text(value, {px, theme::bold, color}, box));
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    return box;
}

Box* tinted(const QColor& color, QWidget* parent, double fill = 0.15, int border = 1) {
    BoxStyle style = tintedBox(color, fill, 0.5, 12, QMargins(12, 12, 12, 12));
    style.borderWidth = border;
    return new Box(style, parent);
}

Box* darkInset(QWidget* parent) {
    BoxStyle style;
    style.fill = theme::withOpacity(theme::black, 0.25);
    style.radius = 8;
    style.padding = QMargins(10, 10, 10, 10);
    return new Box(style, parent);
}

Box* panel(const QColor& border, QWidget* parent, double borderWidth = 1) {
    BoxStyle style;
    style.fill = theme::surface;
    style.radius = theme::cardRadius;
    style.border = border;
    style.borderWidth = borderWidth;
    style.padding = QMargins(16, 16, 16, 16);
    return new Box(style, parent);
}

// An icon and a title, and optionally a widget at the far end.
QHBoxLayout* headerRow(icons::Glyph glyph, const QString& title, const theme::TextStyle& style,
                       QWidget* parent, QWidget* end = nullptr) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new IconLabel(glyph, style.px + 6, style.color, parent), 0, Qt::AlignVCenter);
    QLabel* label = text(title, style, parent, true);
    row->addWidget(label, 1, Qt::AlignVCenter);
    if (end)
        row->addWidget(end, 0, Qt::AlignVCenter);
    return row;
}

// A row of the nerve-wreath panel: label, value and a status chip whose icon says good or not.
QWidget* buildMetricRow(const NerveWreathRow& row, QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* layout = rowIn(widget, 8);
    layout->setContentsMargins(0, 3, 0, 3);
    // A label longer than its slot (some languages) goes onto a second line rather than smaller.
    QLabel* label = text(row.label, {12, theme::regular, theme::whiteAt(0.54)}, widget, true);
    label->setFixedWidth(80);
    layout->addWidget(label);
    layout->addWidget(text(row.value, {13, theme::medium, theme::white}, widget), 1);
    auto* status = new Box(tintedBox(row.colour, 0.2, 0.5, 8, QMargins(8, 3, 8, 3)), widget);
    auto* statusRow = rowIn(status, 4);
    statusRow->addWidget(
        new IconLabel(row.good ? icons::checkCircle : icons::warning, 12, row.colour, status));
    statusRow->addWidget(text(row.statusWord, {10, theme::bold, row.colour}, status));
    layout->addWidget(status);
    return widget;
}

QWidget* buildLabeledValue(const QString& caption, const QString& value, QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* column = columnIn(widget, 2);
    QLabel* top = text(caption, {10, theme::regular, theme::whiteAt(0.54)}, widget);
    QLabel* bottom = text(value, {14, theme::bold, theme::white}, widget);
    top->setAlignment(Qt::AlignCenter);
    bottom->setAlignment(Qt::AlignCenter);
    column->addWidget(top);
    column->addWidget(bottom);
    return widget;
}

QLabel* buildFindingLine(const QString& finding, QWidget* parent) {
    QLabel* line = text(finding, {11, theme::regular, theme::whiteAt(0.7)}, parent, true);
    line->setContentsMargins(0, 0, 0, 4);
    return line;
}

QWidget* buildValueColumn(const QString& label, const QString& value, const QColor& colour, QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* column = columnIn(widget, 2);
    QLabel* top = text(label, {12, theme::regular, theme::whiteAt(0.54)}, widget);
    QLabel* bottom = text(value, {18, theme::bold, colour}, widget);
    top->setAlignment(Qt::AlignCenter);
    bottom->setAlignment(Qt::AlignCenter);
    column->addWidget(top);
    column->addWidget(bottom);
    return widget;
}

// Label (with the status word under it) on the left, the value in its colour on the right.
QWidget* buildStoredMetricRow(const StoredMetricRow& row, QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* layout = rowIn(widget, 8);
    layout->setContentsMargins(0, 4, 0, 4);
    auto* left = new QWidget(widget);
    auto* leftColumn = columnIn(left, 1);
    leftColumn->addWidget(text(row.label, {14, theme::regular, theme::whiteAt(0.7)}, left));
    leftColumn->addWidget(text(row.statusWord, {11, theme::regular, theme::whiteAt(0.38)}, left));
    layout->addWidget(left, 1);
    layout->addWidget(text(row.value, {16, theme::bold, row.colour}, widget), 0, Qt::AlignVCenter);
    return widget;
}

void addComparisonRow(QGridLayout* grid, int line, const QString& label, const QString& right,
                      const QString& left, const QString& difference, const QColor& differenceColour,
                      bool heading, QWidget* parent) {
    const theme::TextStyle labelStyle{heading ? 12 : 13, theme::regular,
                                      theme::whiteAt(heading ? 0.54 : 0.7)};
    const theme::TextStyle valueStyle{heading ? 12 : 13, heading ? theme::semiBold : theme::regular,
                                      heading ? theme::whiteAt(0.54) : theme::white};
    grid->addWidget(text(label, labelStyle, parent), line, 0);
    const QString values[] = {right, left};
    for (int i = 0; i < 2; ++i) {
        QLabel* value = text(values[i], valueStyle, parent);
        value->setAlignment(Qt::AlignCenter);
        grid->addWidget(value, line, 1 + i);
    }
    QLabel* diff = text(difference, {13, theme::bold, differenceColour}, parent);
    diff->setAlignment(Qt::AlignCenter);
    grid->addWidget(diff, line, 3);
}

} // namespace

StoredImageTile::StoredImageTile(const QString& label, const QColor& color, QWidget* parent)
    : QWidget(parent), label_(label), color_(color), spinner_(new ProgressSpinner(32, this)) {
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(32 + ScanResultsScreen::kImageHeight + 4);
}

void StoredImageTile::showPicture(const QImage& image) {
    image_ = image;
    loaded_ = true;
    spinner_->hide();
    update();
}

void StoredImageTile::resizeEvent(QResizeEvent*) {
    // In the middle of the picture area, below the label bar.
    const QSize size = spinner_->sizeHint().expandedTo(spinner_->minimumSize());
    spinner_->setGeometry(
        QRect(QPoint((width() - size.width()) / 2, 32 + (height() - 32 - size.height()) / 2), size));
}

QSize StoredImageTile::sizeHint() const {
    return {200, height()};
}

void StoredImageTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(frame, 12, 12);
    painter.save();
    painter.setClipPath(shape);
    painter.fillRect(frame, theme::black);
    const QRectF bar(frame.left(), frame.top(), frame.width(), 32);
    painter.fillRect(bar, theme::withOpacity(color_, 0.2));
    painter.setFont(theme::font(14, theme::bold));
    painter.setPen(color_);
    painter.drawText(bar, Qt::AlignCenter, label_);
    const QRectF picture(frame.left(), bar.bottom(), frame.width(), frame.bottom() - bar.bottom());
    if (!image_.isNull())
        drawImageFitted(painter, picture, image_);
    else if (loaded_)
        paintIcon(painter, picture, icons::brokenImage, 40, theme::whiteAt(0.38));
    painter.restore();
    painter.setPen(QPen(color_, 2));
    painter.drawPath(shape);
}

ScanResultsScreen::ScanResultsScreen(ScanRecord scan, Person person, bool hasRightImage, bool hasLeftImage,
                                     QWidget* parent)
    : LocalizedWidget(parent), scan_(std::move(scan)), person_(std::move(person)),
      hasRightImage_(hasRightImage), hasLeftImage_(hasLeftImage) {
    setObjectName(QStringLiteral("scanResultsScreen"));
    setAutoFillBackground(true);
    auto* page = columnIn(this);
    appBar_ = new AppBar(shownStoredName(scan_.patient_name), this);
    page->addWidget(appBar_);
    scroll_ = makeVerticalScrollArea(this);
    nameInInterfaceLanguage(scroll_, &l10n::AppLocalizations::analysisResults);
    page->addWidget(scroll_, 1);

    // Shown only until the stored texts are read, which happens before the first frame.
    auto* waiting = new QWidget(scroll_);
    columnIn(waiting)->addWidget(new ProgressSpinner(40, waiting), 0, Qt::AlignCenter);
    scroll_->setWidget(waiting);

    loadStoredResults();
    // Decoded after the screen is built: two large photos take longer than a frame.
    loadImage(scan_.right_eye_path, hasRightImage_, true);
    loadImage(scan_.left_eye_path, hasLeftImage_, false);
}

void ScanResultsScreen::loadImage(const std::optional<std::string>& path, bool present, bool isRightEye) {
    std::optional<QImage>& image = isRightEye ? rightImage_ : leftImage_;
    if (!present || !path) {
        image = QImage();
        showLoadedImages();
        return;
    }
    loadTileImageInBackground(QString::fromStdString(*path), kTilePictureBox, this,
                              [this, isRightEye](const QImage& decoded) {
                                  (isRightEye ? rightImage_ : leftImage_) = decoded;
                                  showLoadedImages();
                              });
}

void ScanResultsScreen::showLoadedImages() {
    if (!column_)
        return;
    if (auto* tile = column_->findChild<StoredImageTile*>(QStringLiteral("rightImageTile"));
        tile && rightImage_)
        tile->showPicture(*rightImage_);
    if (auto* tile = column_->findChild<StoredImageTile*>(QStringLiteral("leftImageTile"));
        tile && leftImage_)
        tile->showPicture(*leftImage_);
    if (areImagesLoaded())
        emit imagesLoaded();
}

void ScanResultsScreen::loadStoredResults() {
    results_ = oravel::loadStoredResults(scan_);
    isLoading_ = false;
    buildStoredResults();
}

void ScanResultsScreen::retranslate() {
    if (!isLoading_)
        buildStoredResults();
}

void ScanResultsScreen::buildStoredResults() {
    auto* column = new QWidget(scroll_);
    column->setObjectName(QStringLiteral("storedResults"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 8, 16, 24);
    layout->setSpacing(16);
    const auto& texts = localizationsOf(this);

    layout->addWidget(buildScanHeader(column));
    if (hasRightImage_ || hasLeftImage_)
        layout->addWidget(buildScanImages(column));
    if (results_.anisocoria && results_.anisocoria->severity != AnisocoriaSeverity::none)
        layout->addWidget(buildBilateralCard(column));
    if (results_.rightResult)
        layout->addWidget(
            buildStoredEyePanel(texts.rightEyeOd(), *results_.rightResult, theme::blue, true, column));
    if (results_.leftResult)
        layout->addWidget(
            buildStoredEyePanel(texts.leftEyeOs(), *results_.leftResult, theme::success, false, column));
    if (results_.rightResult && results_.leftResult)
        layout->addWidget(buildStoredComparison(column));
    if (!results_.rightResult && !results_.leftResult)
        layout->addWidget(buildWarningBox(column));
    layout->addStretch(1);

    const int scrolled = column_ ? scroll_->verticalScrollBar()->value() : 0;
    scroll_->setWidget(column);
    column_ = column;
    scroll_->verticalScrollBar()->setValue(scrolled);
}

QWidget* ScanResultsScreen::buildScanHeader(QWidget* parent) {
    const auto& texts = localizationsOf(this);
    auto* box = panel(Qt::transparent, parent, 0);
    box->setObjectName(QStringLiteral("scanHeader"));
    auto* row = rowIn(box, 16);
    const QColor& colour = person_.sex == Sex::male ? theme::blue : theme::pink;
    BoxStyle avatarStyle;
    avatarStyle.circle = true;
    avatarStyle.fill = theme::withOpacity(colour, 0.2);
    auto* avatar = new Box(avatarStyle, box);
    avatar->setFixedSize(56, 56);
    columnIn(avatar)->addWidget(
        new IconLabel(person_.sex == Sex::male ? icons::male : icons::female, 30, colour, avatar), 0,
        Qt::AlignCenter);
    row->addWidget(avatar);
    auto* details = new QWidget(box);
    auto* column = columnIn(details, 2);
    QLabel* name = text(QString::fromStdString(person_.name), {18, theme::bold, theme::white}, details, true);
    name->setAccessibleDescription(describedStoredText(scan_.patient_name, kShownStoredNameLength));
    column->addWidget(name);
    column->addWidget(text(QString::number(person_.age) + QLatin1Char(' ') + texts.years() +
                               QStringLiteral(" • ") + QString::fromStdString(sexLabel(person_.sex)),
                           {13, theme::regular, theme::whiteAt(0.7)}, details));
    column->addWidget(text(formatHistoryDate(scan_.scan_date, kHistoryCardDatePattern),
                           {12, theme::regular, theme::whiteAt(0.54)}, details));
    row->addWidget(details, 1);
    return box;
}

QWidget* ScanResultsScreen::buildScanImages(QWidget* parent) {
    const auto& texts = localizationsOf(this);
    auto* widget = new QWidget(parent);
    widget->setObjectName(QStringLiteral("scanImages"));
    auto* row = rowIn(widget, 12);
    if (hasRightImage_) {
        auto* tile = new StoredImageTile(texts.od(), theme::blue, widget);
        tile->setObjectName(QStringLiteral("rightImageTile"));
        if (rightImage_)
            tile->showPicture(*rightImage_);
        row->addWidget(tile, 1);
    }
    if (hasLeftImage_) {
        auto* tile = new StoredImageTile(texts.os(), theme::success, widget);
        tile->setObjectName(QStringLiteral("leftImageTile"));
        if (leftImage_)
            tile->showPicture(*leftImage_);
        row->addWidget(tile, 1);
    }
    return widget;
}

QWidget* ScanResultsScreen::buildBilateralCard(QWidget* parent) {
    const auto& texts = localizationsOf(this);
    const AnisocoriaResult& result = *results_.anisocoria;
    const QColor colour = storedSeverityColor(result.severity);
    auto* box = panel(theme::withOpacity(colour, 0.5), parent);
    box->setObjectName(QStringLiteral("anisocoriaCard"));
    auto* column = columnIn(box, 12);
    auto* severity = chip(capitalize(QString::fromUtf8(valueName(result.severity).data(),
                                                       qsizetype(valueName(result.severity).size()))),
                          colour, theme::black, box);
    severity->setObjectName(QStringLiteral("severityChip"));
    auto* header = new QHBoxLayout;
    header->addWidget(text(texts.anisocoriaLabel(), {16, theme::bold, theme::white}, box), 1);
    header->addWidget(severity);
    column->addLayout(header);
    auto* values = new QHBoxLayout;
    values->addWidget(buildValueColumn(texts.od(), percentText(result.rightRatio), theme::blue, box), 1);
    values->addWidget(buildValueColumn(texts.diff(), percentText(result.relativeDiff), colour, box), 1);
    values->addWidget(buildValueColumn(texts.os(), percentText(result.leftRatio), theme::success, box), 1);
    column->addLayout(values);
    return box;
}

QWidget* ScanResultsScreen::buildStoredEyePanel(const QString& title, const EyeAnalysisResult& result,
                                                const QColor& colour, bool isRightEye, QWidget* parent) {
    const auto& texts = localizationsOf(this);
    auto* box = panel(theme::withOpacity(colour, 0.3), parent);
    box->setObjectName(isRightEye ? QStringLiteral("rightEyePanel") : QStringLiteral("leftEyePanel"));
    auto* column = columnIn(box, 8);
    const QString grade = QString::fromStdString(result.qualityGrade);
    QWidget* gradeChip =
        chip(texts.gradeLabel() + QLatin1Char(' ') + grade, gradeColor(grade), theme::white, box);
    gradeChip->setObjectName(QStringLiteral("gradeChip"));
    column->addLayout(headerRow(icons::visibility, title, {16, theme::bold, colour}, box, gradeChip));
    column->addWidget(makeDivider(theme::whiteAt(0.12), 9, box));
    for (const StoredMetricRow& row : storedMetricRows(result, texts))
        column->addWidget(buildStoredMetricRow(row, box));
    if (result.ellipseAssessment)
        column->addWidget(buildStoredPupilFormCard(*result.ellipseAssessment, box));
    if (result.decentrationAssessment &&
        result.decentrationAssessment->pattern != DecentrationPattern::centered)
        column->addWidget(buildStoredDecentrationCard(*result.decentrationAssessment, isRightEye, box));
    if (!result.flattenings.empty())
        column->addWidget(buildStoredAnomalyList(texts.flatteningsLabel(), result.flattenings, theme::blue,
                                                 isRightEye, box));
    if (!result.protrusions.empty())
        column->addWidget(buildStoredAnomalyList(texts.protrusionsLabel(), result.protrusions, theme::orange,
                                                 isRightEye, box));
    if (result.anwAssessment)
        column->addWidget(buildStoredNerveWreathPanel(*result.anwAssessment, isRightEye, box));
    return box;
}

QWidget* ScanResultsScreen::buildStoredPupilFormCard(const EllipseAssessment& assessment, QWidget* parent) {
    const InterpretationTexts interpretation(localizationsOf(this));
    const bool circle = assessment.formType == PupilFormType::circle;
    const QColor& colour = circle ? theme::success : theme::deepOrange;
    Box* box = tinted(colour, parent);
    box->setObjectName(QStringLiteral("pupilFormBox"));
    auto* column = columnIn(box, 8);
    column->addLayout(
        headerRow(circle ? icons::lens : icons::blurCircular, localizationsOf(this).pupilForm(),
                  {14, theme::bold, colour}, box,
                  chip(interpretation.pupilFormLabel(assessment.formType), colour, theme::white, box, 11)));
    Box* inset = darkInset(box);
    columnIn(inset)->addWidget(text(interpretation.describePupilForm(assessment.formType),
                                    {12, theme::regular, theme::whiteAt(0.7)}, inset, true));
    column->addWidget(inset);
    return box;
}

QWidget* ScanResultsScreen::buildStoredDecentrationCard(const DecentrationAssessment& assessment,
                                                        bool isRightEye, QWidget* parent) {
    const auto& texts = localizationsOf(this);
    const InterpretationTexts interpretation(texts);
    Box* box = tinted(theme::purple, parent);
    box->setObjectName(QStringLiteral("decentrationBox"));
    auto* column = columnIn(box, 8);
    column->addLayout(headerRow(icons::gridOn, texts.decentrationPattern(), {14, theme::bold, theme::purple},
                                box,
                                chip(percentText(assessment.correctedOffsetPercent),
                                     theme::withOpacity(theme::purple, 0.3), theme::purple, box, 11)));
    column->addWidget(text(interpretation.decentrationLabel(assessment.pattern),
                           {13, theme::bold, theme::white}, box, true));
    Box* inset = darkInset(box);
    columnIn(inset)->addWidget(text(interpretation.describeDecentration(assessment.pattern, isRightEye),
                                    {12, theme::regular, theme::whiteAt(0.7)}, inset, true));
    column->addWidget(inset);
    return box;
}

QWidget* ScanResultsScreen::buildStoredAnomalyList(const QString& title,
                                                   const std::vector<BorderAnomaly>& anomalies,
                                                   const QColor& colour, bool isRightEye, QWidget* parent) {
    const auto& texts = localizationsOf(this);
    const InterpretationTexts interpretation(texts);
    Box* box = tinted(colour, parent, 0.1);
    box->setObjectName(title == texts.flatteningsLabel() ? QStringLiteral("flatteningsList")
                                                         : QStringLiteral("protrusionsList"));
    auto* column = columnIn(box, 8);
    const QString heading = title + QStringLiteral(" (") + QString::number(anomalies.size()) +
                            QLatin1Char(' ') + texts.zones() + QLatin1Char(')');
    column->addLayout(headerRow(title == texts.flatteningsLabel() ? icons::remove : icons::add, heading,
                                {13, theme::bold, colour}, box));
    for (const BorderAnomaly& anomaly : anomalies) {
        Box* item = darkInset(box);
        auto* itemColumn = columnIn(item, 4);
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        const QString zone = QString::fromStdString(anomaly.zone);
        line->addWidget(chip(interpretation.zoneLabel(zone).toUpper(), theme::withOpacity(colour, 0.2),
                             colour, item, 10));
        line->addWidget(text(percentText(anomaly.percentage), {12, theme::bold, colour}, item));
        if (!anomaly.clockPosition.empty())
            line->addWidget(
                text(QLatin1Char('(') + QString::fromStdString(anomaly.clockPosition) + QLatin1Char(')'),
                     {10, theme::regular, theme::whiteAt(0.38)}, item));
        line->addStretch(1);
        itemColumn->addLayout(line);
        const QString description = anomaly.anomalyType == AnomalyType::flattening
                                        ? interpretation.describeFlattening(zone, isRightEye)
                                        : interpretation.describeProtrusion(zone, isRightEye);
        itemColumn->addWidget(text(description, {11, theme::regular, theme::whiteAt(0.54)}, item, true));
        column->addWidget(item);
    }
    return box;
}

QWidget* ScanResultsScreen::buildStoredNerveWreathPanel(const ANWAssessment& assessment, bool isRightEye,
                                                        QWidget* parent) {
    const auto& texts = localizationsOf(this);
    Box* box = tinted(theme::cyan, parent, 0.1, 2);
    box->setObjectName(QStringLiteral("nerveWreathPanel"));
    auto* column = columnIn(box, 8);
    const bool normal = assessment.isOverallNormal();
    QWidget* status = chip(normal ? texts.normalLabel() : texts.abnormal(),
                           normal ? theme::success : theme::orange, theme::white, box, 11);
    column->addLayout(headerRow(icons::donutLarge, texts.autonomicNerveWreath(),
                                {14, theme::bold, theme::cyan}, box, status));

    Box* sizes = darkInset(box);
    auto* sizesRow = rowIn(sizes, 8);
    sizesRow->addWidget(
        buildLabeledValue(texts.diameter(), fixed(assessment.diameterPx, 0) + QStringLiteral(" px"), sizes),
        1);
    auto* separator = new QWidget(sizes);
    separator->setFixedWidth(1);
    separator->setAutoFillBackground(true);
    QPalette palette = separator->palette();
    palette.setColor(QPalette::Window, theme::whiteAt(0.24));
    separator->setPalette(palette);
    sizesRow->addWidget(separator);
    sizesRow->addWidget(
        buildLabeledValue(texts.perimeter(), fixed(assessment.perimeterPx, 0) + QStringLiteral(" px"), sizes),
        1);
    column->addWidget(sizes);

    for (const NerveWreathRow& row : storedNerveWreathRows(assessment, texts))
        column->addWidget(buildMetricRow(row, box));

    if (assessment.tonicState) {
        const QColor colour = anwStatusColor(assessment.ratioStatus);
        Box* tonic = tinted(colour, box);
        auto* tonicColumn = columnIn(tonic, 4);
        tonicColumn->addLayout(headerRow(icons::psychology,
                                         texts.tonicStateTitle() + QStringLiteral(": ") +
                                             QString::fromStdString(*assessment.tonicState),
                                         {12, theme::bold, colour}, tonic));
        if (!assessment.tonicStateDescription.empty())
            tonicColumn->addWidget(text(QString::fromStdString(assessment.tonicStateDescription),
                                        {11, theme::regular, theme::whiteAt(0.7)}, tonic, true));
        column->addWidget(tonic);
    }
    if (assessment.primaryShift) {
        const ANWShift& shift = *assessment.primaryShift;
        const QString zone = QString::fromStdString(shift.zoneName);
        Box* shiftBox = tinted(theme::deepOrange, box);
        auto* shiftColumn = columnIn(shiftBox, 4);
        shiftColumn->addLayout(headerRow(icons::swapHoriz, texts.shiftDetected(),
                                         {12, theme::bold, theme::deepOrange}, shiftBox,
                                         chip(zone, theme::deepOrange, theme::white, shiftBox, 10)));
        shiftColumn->addWidget(
            text(sideLetter(isRightEye) + QStringLiteral(": ") + zone + QStringLiteral(" shift."),
                 {12, theme::medium, theme::white}, shiftBox, true));
        if (!shift.clinicalAssociation.empty())
            shiftColumn->addWidget(text(QString::fromStdString(shift.clinicalAssociation),
                                        {11, theme::regular, theme::whiteAt(0.6), 0.0, true}, shiftBox,
                                        true));
        column->addWidget(shiftBox);
    }
    if (const QString sentence = QString::fromLatin1(constrictionSentence(assessment)); !sentence.isEmpty()) {
        Box* constriction = tinted(theme::blue, box);
        auto* constrictionColumn = columnIn(constriction, 4);
        constrictionColumn->addLayout(headerRow(icons::unfoldLess, texts.constrictionDetected(),
                                                {12, theme::bold, theme::blue}, constriction));
        constrictionColumn->addWidget(text(sideLetter(isRightEye) + QStringLiteral(": ") + sentence,
                                           {12, theme::regular, theme::white}, constriction, true));
        column->addWidget(constriction);
    }
    if (!assessment.kestrinFindings.empty()) {
        Box* findings = darkInset(box);
        auto* findingsColumn = columnIn(findings, 4);
        findingsColumn->addWidget(
            text(texts.findings() + QLatin1Char(':'), {11, theme::bold, theme::cyan}, findings));
        for (const std::string& finding : assessment.kestrinFindings)
            findingsColumn->addWidget(buildFindingLine(QString::fromStdString(finding), findings));
        column->addWidget(findings);
    }
    return box;
}

QWidget* ScanResultsScreen::buildStoredComparison(QWidget* parent) {
    const auto& texts = localizationsOf(this);
    auto* box = panel(theme::withOpacity(theme::cyan, 0.5), parent);
    box->setObjectName(QStringLiteral("comparisonCard"));
    auto* column = columnIn(box, 8);
    column->addLayout(
        headerRow(icons::compare, texts.bilateralComparison(), {16, theme::bold, theme::white}, box));
    column->addWidget(makeDivider(theme::whiteAt(0.12), 9, box));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(0, 2);
    for (int i = 1; i < 4; ++i)
        grid->setColumnStretch(i, 1);
    addComparisonRow(grid, 0, texts.parameter(), texts.od(), texts.os(), texts.diff(), theme::whiteAt(0.54),
                     true, box);
    int line = 1;
    for (const ComparisonRow& row : storedComparisonRows(*results_.rightResult, *results_.leftResult, texts))
        addComparisonRow(grid, line++, row.label, percentText(row.right), percentText(row.left),
                         percentText(row.difference), row.highlight ? theme::error : theme::success, false,
                         box);
    column->addLayout(grid);
    return box;
}

QWidget* ScanResultsScreen::buildWarningBox(QWidget* parent) {
    Box* box = tinted(theme::orange, parent, 0.1);
    box->setObjectName(QStringLiteral("resultsWarning"));
    auto* column = columnIn(box);
    column->addLayout(headerRow(icons::warningAmber, storedResultsWarning(results_, localizationsOf(this)),
                                {14, theme::semiBold, theme::orange}, box));
    return box;
}

} // namespace oravel
