/*
 * Shows one stored scan: an app bar with the stored patient name over a scrolling column of panels
 * built from the stored results. The constructor reads the stored results straight away, builds
 * the column over a spinner placeholder, puts keyboard focus on the results, and then starts
 * decoding both eye pictures in the background. Building and decoding meet through the optional
 * images: buildScanImages shows any picture already decoded, and showLoadedImages pushes later
 * ones into tiles found by object name. retranslate rebuilds the whole column in the new language
 * and reuses the images already held, so no picture is decoded again.
 */
#include "results/scan_results_screen.h"
#include "reports/report_data.h"

#include "reports/date_format.h"
#include "reports/interpretation_texts.h"
#include "reports/report_numbers.h"
#include "reports/result_status.h"
#include "results/history_logic.h"
#include "results/result_cards.h"
#include "results/stored_text.h"
#include "ui/accessibility.h"
#include "ui/app_bar.h"
#include "ui/navigator.h"
#include "ui/picture_loader.h"
#include "ui/progress_spinner.h"
#include "ui/reading_area.h"
#include "ui/widgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace oravel {

namespace {

using theme::whiteAt;
using theme::withOpacity;

// A panel of the stored results: the surface inside a border of its own colour.
Box* panel(const QColor& border, QWidget* parent, double borderWidth = 1) {
    // A transparent border with width 0 gives the frameless panel used for the scan header.
    return buildCardFrame(theme::surface, border, borderWidth, parent, 8);
}

// The good flag is false for every stored metric row, whatever its status; the colour and the
// status word carry the verdict. Nerve-wreath rows keep their own flag.
MetricLine lineOf(const StoredMetricRow& row) {
    return {row.label, row.value, row.statusWord, row.colour, false};
}

MetricLine lineOf(const NerveWreathRow& row) {
    return {row.label, row.value, row.statusWord, row.colour, row.good};
}

// The tile of a stored eye: the label bar in the eye's colour above the picture.
EyeTile* storedTile(const QString& label, const QColor& colour, QWidget* parent) {
    EyeTile::Look look;
    look.barOnTop = true;
    look.barHeight = 32;
    look.pictureHeight = ScanResultsScreen::kImageHeight + 4;
    look.label = {14, theme::bold, colour};
    look.labelAlignment = Qt::AlignCenter;
    return new EyeTile(label, colour, look, QString(), parent);
}

} // namespace

// The order matters here. The column is built before any decode starts, so when a picture arrives
// showLoadedImages already has tiles to fill.
ScanResultsScreen::ScanResultsScreen(ScanRecord scan, Person person, bool hasRightImage, bool hasLeftImage,
                                     QWidget* parent)
    : LocalizedWidget(parent), scan_(std::move(scan)), person_(std::move(person)),
      hasRightImage_(hasRightImage), hasLeftImage_(hasLeftImage) {
    setObjectName(QStringLiteral("scanResultsScreen"));
    setAutoFillBackground(true);
    auto* page = columnIn(this);
    appBar_ = new AppBar(shownStoredName(scan_.patient_name), this);
    page->addWidget(appBar_);
    scroll_ = new ReadingArea(this);
    scroll_->setObjectName(QStringLiteral("storedResultsView"));
    nameInInterfaceLanguage(scroll_, &l10n::AppLocalizations::analysisResults);
    page->addWidget(scroll_, 1);

    // Shown only until the stored texts are read, which happens before the first frame.
    auto* waiting = new QWidget(scroll_);
    columnIn(waiting)->addWidget(new ProgressSpinner(40, waiting), 0, Qt::AlignCenter);
    scroll_->setWidget(waiting);

    loadStoredResults();
    // The results are what the screen is opened for: the keyboard starts on them.
    Navigator::setInitialFocus(this, scroll_);
    // Decoded after the screen is built: two large photos take longer than a frame.
    loadImage(scan_.right_eye_path, hasRightImage_, true);
    loadImage(scan_.left_eye_path, hasLeftImage_, false);
}

// Stores one eye's picture. An absent image or a missing path stores a null image rather than
// leaving the optional empty, and then calls showLoadedImages at once, just as a finished decode
// would. Otherwise the picture is decoded at 450 by kImageHeight + 4, and the callback stores it
// and shows it.
void ScanResultsScreen::loadImage(const std::optional<std::string>& path, bool present, bool isRightEye) {
    std::optional<QImage>& image = isRightEye ? rightImage_ : leftImage_;
    if (!present || !path) {
        image = QImage();
        showLoadedImages();
        return;
    }
    loadPictureInBackground(QString::fromStdString(*path), QSize(450, kImageHeight + 4), this,
                            [this, isRightEye](const QImage& decoded) {
                                (isRightEye ? rightImage_ : leftImage_) = decoded;
                                showLoadedImages();
                            });
}

// Before the column exists this does nothing; buildScanImages then picks the images up itself.
// Tiles are found by the object names set in buildScanImages, and only images that are present are
// shown.
void ScanResultsScreen::showLoadedImages() {
    if (!column_)
        return;
    if (auto* tile = column_->findChild<EyeTile*>(QStringLiteral("rightImageTile")); tile && rightImage_)
        tile->showPicture(*rightImage_);
    if (auto* tile = column_->findChild<EyeTile*>(QStringLiteral("leftImageTile")); tile && leftImage_)
        tile->showPicture(*leftImage_);
    if (areImagesLoaded())
        emit imagesLoaded();
}

// The stored results are read synchronously. isLoading_ is cleared before building, so a
// retranslate from then on rebuilds the column.
void ScanResultsScreen::loadStoredResults() {
    results_ = oravel::loadStoredResults(scan_);
    isLoading_ = false;
    buildStoredResults();
}

// A language change rebuilds the whole column rather than relabelling it. This is skipped while
// loading, because there are no results yet.
void ScanResultsScreen::retranslate() {
    if (!isLoading_)
        buildStoredResults();
}

// Rebuilds the column. The anisocoria card appears only when its severity is not none. The right
// panel is blue and the left green. The comparison needs both eyes, and the warning appears only
// when neither eye has a result. The new column becomes column_, so that showLoadedImages searches
// the tiles now on screen.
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

    scroll_->setColumn(column);
    column_ = column;
}

// The avatar is blue only for a male person; any other sex gets pink. The visible line joins age
// and sex with a bullet, while the spoken line uses a comma.
QWidget* ScanResultsScreen::buildScanHeader(QWidget* parent) {
    const auto& texts = localizationsOf(this);
    auto* box = panel(Qt::transparent, parent, 0);
    box->setObjectName(QStringLiteral("scanHeader"));
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    const QColor& colour = person_.sex == Sex::male ? theme::blue : theme::pink;
    BoxStyle avatarStyle;
    avatarStyle.circle = true;
    avatarStyle.fill = withOpacity(colour, 0.2);
    auto* avatar = new Box(avatarStyle, box);
    avatar->setFixedSize(56, 56);
    columnIn(avatar)->addWidget(
        new IconLabel(person_.sex == Sex::male ? icons::male : icons::female, 30, colour, avatar), 0,
        Qt::AlignCenter);
    row->addWidget(avatar);
    auto* details = new QVBoxLayout;
    details->setSpacing(2);
    const QString name = QString::fromStdString(person_.name);
    const QString ageAndSex = QString::number(person_.age) + QLatin1Char(' ') + texts.years() +
                              QStringLiteral(" • ") + QString::fromStdString(sexLabel(person_.sex));
    const QString date = formatHistoryDate(scan_.scan_date, kHistoryCardDatePattern);
    QLabel* nameLabel = cardLabel(name, {18, theme::bold, theme::white}, box, true);
    // The label shows the person's name. Its accessible description is derived from the stored
    // patient name, limited to kShownStoredNameLength.
    nameLabel->setAccessibleDescription(describedStoredText(scan_.patient_name, kShownStoredNameLength));
    details->addWidget(nameLabel);
    details->addWidget(cardLabel(ageAndSex, {13, theme::regular, whiteAt(0.7)}, box));
    details->addWidget(cardLabel(date, {12, theme::regular, whiteAt(0.54)}, box));
    row->addLayout(details, 1);
    columnOf(box)->addLayout(row);
    CardSpeech speech;
    speech.add(name);
    speech.add(QString::number(person_.age) + QLatin1Char(' ') + texts.years() + QStringLiteral(", ") +
               QString::fromStdString(sexLabel(person_.sex)));
    speech.add(date);
    finishCard(box, speech);
    return box;
}

// Only the eyes that have a picture get a tile, so a single tile takes the whole row. A tile shows
// a picture straight away when that decode has already finished; otherwise showLoadedImages fills
// it later.
QWidget* ScanResultsScreen::buildScanImages(QWidget* parent) {
    const auto& texts = localizationsOf(this);
    auto* widget = new QWidget(parent);
    widget->setObjectName(QStringLiteral("scanImages"));
    auto* row = rowIn(widget, 12);
    if (hasRightImage_) {
        EyeTile* tile = storedTile(texts.od(), theme::blue, widget);
        tile->setObjectName(QStringLiteral("rightImageTile"));
        setSpokenText(tile, texts.rightEyeOd()); // the whole name, where the tile shows the code
        if (rightImage_)
            tile->showPicture(*rightImage_);
        row->addWidget(tile, 1);
    }
    if (hasLeftImage_) {
        EyeTile* tile = storedTile(texts.os(), theme::success, widget);
        tile->setObjectName(QStringLiteral("leftImageTile"));
        setSpokenText(tile, texts.leftEyeOs());
        if (leftImage_)
            tile->showPicture(*leftImage_);
        row->addWidget(tile, 1);
    }
    return widget;
}

// The stored card shows the relative difference between the two eyes. Its severity chip is the
// enum's value name, capitalised, drawn on the severity colour.
QWidget* ScanResultsScreen::buildBilateralCard(QWidget* parent) {
    const auto& texts = localizationsOf(this);
    const AnisocoriaResult& result = *results_.anisocoria;
    const QColor colour = storedSeverityColor(result.severity);
    auto* box = panel(withOpacity(colour, 0.5), parent);
    box->setObjectName(QStringLiteral("anisocoriaCard"));
    CardSpeech speech;
    const QString severityName = capitalize(
        QString::fromUtf8(valueName(result.severity).data(), qsizetype(valueName(result.severity).size())));
    QLabel* severity = buildChip(severityName, colour, {12, theme::bold, theme::black}, box);
    severity->setObjectName(QStringLiteral("severityChip"));
    addHeader(box, 0, colour, texts.anisocoriaLabel(), {16, theme::bold, theme::white}, 0, severity);
    speech.add(texts.anisocoriaLabel() + QStringLiteral(", ") + severityName);
    auto* values = new QHBoxLayout;
    values->addWidget(buildValueColumn(texts.od(), percentText(result.rightRatio),
                                       {18, theme::bold, theme::blue}, box, speech),
                      1);
    values->addWidget(buildValueColumn(texts.diff(), percentText(result.relativeDiff),
                                       {18, theme::bold, colour}, box, speech),
                      1);
    values->addWidget(buildValueColumn(texts.os(), percentText(result.leftRatio),
                                       {18, theme::bold, theme::success}, box, speech),
                      1);
    columnOf(box)->addLayout(values);
    finishCard(box, speech);
    return box;
}

// Follows the live eye card's layout: a header with the grade chip, a divider, the stored metric
// rows, then the same optional boxes under the same conditions. This panel has no confidence row.
QWidget* ScanResultsScreen::buildStoredEyePanel(const QString& title, const EyeAnalysisResult& result,
                                                const QColor& colour, bool isRightEye, QWidget* parent) {
    const auto& texts = localizationsOf(this);
    auto* box = panel(withOpacity(colour, 0.3), parent);
    box->setObjectName(isRightEye ? QStringLiteral("rightEyePanel") : QStringLiteral("leftEyePanel"));
    CardSpeech speech;
    const QString grade = QString::fromStdString(result.qualityGrade);
    const QString gradeText = texts.gradeLabel() + QLatin1Char(' ') + grade;
    QLabel* gradeChip = buildChip(gradeText, gradeColor(grade), {12, theme::bold, theme::white}, box);
    gradeChip->setObjectName(QStringLiteral("gradeChip"));
    addHeader(box, icons::visibility, colour, title, {16, theme::bold, colour}, 22, gradeChip);
    speech.add(title + QStringLiteral(", ") + gradeText);
    columnOf(box)->addWidget(makeDivider(whiteAt(0.12), 9, box));
    for (const StoredMetricRow& row : storedMetricRows(result, texts))
        addEyeMetricRow(box, lineOf(row), speech);
    if (result.ellipseAssessment)
        columnOf(box)->addWidget(buildStoredPupilFormCard(*result.ellipseAssessment, box, speech));
    if (result.decentrationAssessment &&
        result.decentrationAssessment->pattern != DecentrationPattern::centered)
        columnOf(box)->addWidget(
            buildStoredDecentrationCard(*result.decentrationAssessment, isRightEye, box, speech));
    if (!result.flattenings.empty())
        columnOf(box)->addWidget(buildStoredAnomalyList(texts.flatteningsLabel(), result.flattenings,
                                                        theme::blue, isRightEye, box, speech));
    if (!result.protrusions.empty())
        columnOf(box)->addWidget(buildStoredAnomalyList(texts.protrusionsLabel(), result.protrusions,
                                                        theme::orange, isRightEye, box, speech));
    if (result.anwAssessment)
        columnOf(box)->addWidget(buildStoredNerveWreathPanel(*result.anwAssessment, isRightEye, box, speech));
    finishCard(box, speech);
    return box;
}

// A circular pupil gets the lens glyph and green. Any other form gets the blurred-circle glyph and
// deep orange.
QWidget* ScanResultsScreen::buildStoredPupilFormCard(const EllipseAssessment& assessment, QWidget* parent,
                                                     CardSpeech& speech) {
    const InterpretationTexts interpretation(localizationsOf(this));
    const bool circle = assessment.formType == PupilFormType::circle;
    return buildPupilFormBox(
        {localizationsOf(this).pupilForm(), interpretation.pupilFormLabel(assessment.formType),
         interpretation.describePupilForm(assessment.formType), circle ? theme::success : theme::deepOrange,
         circle ? icons::lens : icons::blurCircular},
        parent, speech);
}

QWidget* ScanResultsScreen::buildStoredDecentrationCard(const DecentrationAssessment& assessment,
                                                        bool isRightEye, QWidget* parent,
                                                        CardSpeech& speech) {
    const InterpretationTexts interpretation(localizationsOf(this));
    // The value is the corrected offset as a percentage; the pattern's label and its description
    // come from the interpretation catalogue.
    return buildDecentrationBox(
        {localizationsOf(this).decentrationPattern(), percentText(assessment.correctedOffsetPercent),
         interpretation.decentrationLabel(assessment.pattern),
         interpretation.describeDecentration(assessment.pattern, isRightEye), icons::gridOn},
        parent, speech);
}

QWidget* ScanResultsScreen::buildStoredAnomalyList(const QString& title,
                                                   const std::vector<BorderAnomaly>& anomalies,
                                                   const QColor& colour, bool isRightEye, QWidget* parent,
                                                   CardSpeech& speech) {
    const auto& texts = localizationsOf(this);
    const InterpretationTexts interpretation(texts);
    // Whether the list counts as flattenings is decided by comparing the title with the localised
    // flatteningsLabel. Any other title is treated as protrusions, for the header glyph as well as
    // for the object name.
    const bool flattenings = title == texts.flatteningsLabel();
    AnomalyListView view;
    view.heading = title + QStringLiteral(" (") + QString::number(anomalies.size()) + QLatin1Char(' ') +
                   texts.zones() + QLatin1Char(')');
    view.colour = colour;
    view.headerGlyph = flattenings ? icons::remove : icons::add;
    view.entriesInInsets = true;
    for (const BorderAnomaly& anomaly : anomalies) {
        const QString zone = QString::fromStdString(anomaly.zone);
        view.entries.push_back({interpretation.zoneLabel(zone).toUpper(), percentText(anomaly.percentage),
                                QString::fromStdString(anomaly.clockPosition),
                                anomaly.anomalyType == AnomalyType::flattening
                                    ? interpretation.describeFlattening(zone, isRightEye)
                                    : interpretation.describeProtrusion(zone, isRightEye)});
    }
    QWidget* box = buildAnomalyListBox(view, parent, speech);
    box->setObjectName(flattenings ? QStringLiteral("flatteningsList") : QStringLiteral("protrusionsList"));
    return box;
}

// The head and rows come from the shared helpers. The notes show the stored texts verbatim, unlike
// the live card, which uses catalogue sentences. The tonic detail and the shift detail are set
// even when the stored text is empty.
QWidget* ScanResultsScreen::buildStoredNerveWreathPanel(const ANWAssessment& assessment, bool isRightEye,
                                                        QWidget* parent, CardSpeech& speech) {
    const auto& texts = localizationsOf(this);
    NerveWreathView view = nerveWreathHead(assessment, texts);
    for (const NerveWreathRow& row : storedNerveWreathRows(assessment, texts))
        view.rows.push_back(lineOf(row));
    // The stored texts as they were stored: the tonic state, its description and the shift's association.
    if (assessment.tonicState) {
        NerveWreathView::Note tonic;
        tonic.title =
            texts.tonicStateTitle() + QStringLiteral(": ") + QString::fromStdString(*assessment.tonicState);
        tonic.detail = QString::fromStdString(assessment.tonicStateDescription);
        tonic.colour = anwStatusColor(assessment.ratioStatus);
        tonic.glyph = icons::psychology;
        view.tonic = tonic;
    }
    if (assessment.primaryShift) {
        const ANWShift& shift = *assessment.primaryShift;
        const QString zone = QString::fromStdString(shift.zoneName);
        NerveWreathView::Note note;
        note.title = texts.shiftDetected();
        note.chip = zone;
        note.text = sideLetter(isRightEye) + QStringLiteral(": ") + zone + QStringLiteral(" shift.");
        note.detail = QString::fromStdString(shift.clinicalAssociation);
        note.detailItalic = true;
        note.colour = theme::deepOrange;
        note.glyph = icons::swapHoriz;
        view.shift = note;
    }
    // An empty constriction sentence means no constriction, so no note is added.
    if (const QString sentence = QString::fromLatin1(constrictionSentence(assessment)); !sentence.isEmpty()) {
        NerveWreathView::Note note;
        note.title = texts.constrictionDetected();
        note.text = sideLetter(isRightEye) + QStringLiteral(": ") + sentence;
        note.colour = theme::blue;
        note.glyph = icons::unfoldLess;
        view.constriction = note;
    }
    view.findingsTitle = texts.findings();
    for (const std::string& finding : assessment.kestrinFindings)
        view.findings << QString::fromStdString(finding);
    view.glyph = icons::donutLarge;
    QWidget* box = buildNerveWreathCard(view, parent, speech);
    box->setObjectName(QStringLiteral("nerveWreathPanel"));
    return box;
}

// Only called when both eyes have results, as both are dereferenced. The highlight comes
// precomputed with each stored comparison row.
QWidget* ScanResultsScreen::buildStoredComparison(QWidget* parent) {
    const auto& texts = localizationsOf(this);
    auto* box = panel(withOpacity(theme::cyan, 0.5), parent);
    box->setObjectName(QStringLiteral("comparisonCard"));
    CardSpeech speech;
    addHeader(box, icons::compare, theme::white, texts.bilateralComparison(), {16, theme::bold, theme::white},
              22);
    speech.add(texts.bilateralComparison());
    columnOf(box)->addWidget(makeDivider(whiteAt(0.12), 9, box));
    std::vector<ComparisonLine> lines;
    for (const ComparisonRow& row : storedComparisonRows(*results_.rightResult, *results_.leftResult, texts))
        lines.push_back({row.label, percentText(row.right), percentText(row.left),
                         percentText(row.difference), row.highlight});
    addComparisonTable(box, texts.parameter(), {texts.od(), texts.os(), texts.diff()}, lines, speech);
    finishCard(box, speech);
    return box;
}

// Shown only when neither eye has a result. storedResultsWarning phrases the message from the
// stored results.
QWidget* ScanResultsScreen::buildWarningBox(QWidget* parent) {
    Box* box = buildTintedBox(theme::orange, parent, 0.1);
    box->setObjectName(QStringLiteral("resultsWarning"));
    const QString message = storedResultsWarning(results_, localizationsOf(this));
    addHeader(box, icons::warningAmber, theme::orange, message, {14, theme::semiBold, theme::orange}, 20);
    CardSpeech speech;
    speech.add(message);
    finishCard(box, speech);
    return box;
}

} // namespace oravel
