/*
 * Builds the live result cards of an analysis from its engine records: the two eye picture tiles,
 * the anisocoria, age-norm and capture-distance cards, one card per eye and the bilateral
 * comparison. Each card builder makes a frame with liveCard, adds a header and rows through the
 * shared card-part helpers, and collects the spoken text into one CardSpeech that is handed to
 * finishCard once the card is complete. The rate functions turn one metric into a MetricLine
 * (label, value text, status word, colour, good flag) with fixed thresholds. buildEyeCard stacks
 * those lines with the optional boxes from the anonymous helpers, which receive the same
 * CardSpeech so the whole eye card reads as one line. InterpretationTexts wraps the localisations
 * for the descriptive sentences.
 */
#include "results/result_cards.h"

#include "engine/numeric.h"
#include "reports/interpretation_texts.h"
#include "reports/result_status.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace oravel {
namespace {

using theme::TextStyle;
using theme::whiteAt;
using theme::withOpacity;

// Engine numbers are formatted by formatWithDecimals and then converted. Both percent and the
// pixel and millimetre values below go through here, so every figure on the cards shares one
// formatting rule.
QString decimals(double value, int count) {
    return QString::fromStdString(formatWithDecimals(value, count));
}

// Values reaching here are already percentages, not fractions. The result has one decimal and a
// trailing '%'. rateConfidence scales its fraction by 100 itself before formatting.
QString percent(double value) {
    return decimals(value, 1) + QLatin1Char('%');
}

// Engine records hold std::string. QString::fromStdString reads the bytes as UTF-8.
QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// The first word of "Age (years)" and the age: "Age 42".
QString ageChipText(std::int64_t age, const l10n::AppLocalizations& texts) {
    // QString::section with start and end 0 keeps the text before the first space. A localised
    // label with no space is used whole, followed by the age.
    return texts.ageYears().section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ') + QString::number(age);
}

// A live card on the surface, its border in its key colour at 50 % (or whole when two pixels wide).
Box* liveCard(const QColor& key, double borderWidth, QWidget* parent, double fillOpacity = -1) {
    // A negative fillOpacity, the default, keeps the plain surface fill. Any other value fills the
    // card with the key colour at that opacity. For example, the anisocoria card passes width 2
    // and 0.15, which gives a full-colour border over a 15 % tint.
    return buildCardFrame(fillOpacity < 0 ? theme::surface : withOpacity(key, fillOpacity),
                          borderWidth >= 2 ? key : withOpacity(key, 0.5), borderWidth, parent);
}

// --- eye card parts -------------------------------------------------------------------------------

QWidget* pupilFormBox(const EllipseAssessment& form, const InterpretationTexts& interpretation,
                      QWidget* parent, CardSpeech& speech) {
    // Only a circular pupil is drawn in the success colour; every other form type is deep orange.
    // The glyph is the lens whatever the form.
    return buildPupilFormBox(
        {interpretation.localizations().pupilForm(), interpretation.pupilFormLabel(form.formType),
         interpretation.describePupilForm(form.formType),
         form.formType == PupilFormType::circle ? theme::success : theme::deepOrange, icons::lens},
        parent, speech);
}

// The value shown is the corrected offset as a percentage. The description depends on the side,
// because the same pattern reads differently for the right and the left eye. buildEyeCard calls
// this only when the pattern is not centred.
QWidget* decentrationBox(const DecentrationAssessment& decentration, bool isRightEye,
                         const InterpretationTexts& interpretation, QWidget* parent, CardSpeech& speech) {
    return buildDecentrationBox(
        {interpretation.localizations().decentrationPattern(), percent(decentration.correctedOffsetPercent),
         interpretation.decentrationLabel(decentration.pattern),
         interpretation.describeDecentration(decentration.pattern, isRightEye), icons::centerFocusStrong},
        parent, speech);
}

// Builds one anomaly list. The description of each entry is chosen by that anomaly's own type, not
// by the list it is in, so a protrusion inside the flattening list would still get the protrusion
// text.
QWidget* anomalyListBox(const QString& title, const std::vector<BorderAnomaly>& anomalies,
                        const QColor& color, bool isRightEye, const InterpretationTexts& interpretation,
                        QWidget* parent, CardSpeech& speech) {
    AnomalyListView view;
    // For example, three anomalies under a title of "Flattenings" give "Flattenings (3 …)", where
    // the last word is the localised zones label.
    view.heading = title + QStringLiteral(" (") + QString::number(anomalies.size()) + QLatin1Char(' ') +
                   interpretation.localizations().zones() + QLatin1Char(')');
    view.colour = color;
    for (const BorderAnomaly& anomaly : anomalies) {
        const QString zone = fromStd(anomaly.zone);
        // The zone's localised label is upper-cased for the entry. The percentage and the clock
        // position are taken as stored.
        view.entries.push_back({interpretation.zoneLabel(zone).toUpper(), percent(anomaly.percentage),
                                fromStd(anomaly.clockPosition),
                                anomaly.anomalyType == AnomalyType::flattening
                                    ? interpretation.describeFlattening(zone, isRightEye)
                                    : interpretation.describeProtrusion(zone, isRightEye)});
    }
    return buildAnomalyListBox(view, parent, speech);
}

// Builds the nerve-wreath box. Its three rows each carry a good flag and a colour: the ratio is
// coloured by its status, while asymmetry and form are green when normal and orange otherwise. The
// side letter marks the notes as D for the right eye and S for the left.
QWidget* nerveWreathCard(const ANWAssessment& anw, bool isRightEye, const InterpretationTexts& interpretation,
                         QWidget* parent, CardSpeech& speech) {
    const auto& texts = interpretation.localizations();
    const QColor status = anwStatusColor(anw.ratioStatus);
    const QString side = isRightEye ? QStringLiteral("D") : QStringLiteral("S");
    NerveWreathView view = nerveWreathHead(anw, texts);
    const bool ratioNormal = anw.ratioStatus == ANWRatioStatus::normal;
    view.rows = {
        {texts.ratioLabel(), percent(anw.ratio), interpretation.anwRatioStatusLabel(anw.ratioStatus), status,
         ratioNormal},
        {texts.asymmetry(), percent(anw.asymmetryPercent),
         anw.isAsymmetryNormal ? texts.normalLabel() : texts.elevated(),
         anw.isAsymmetryNormal ? theme::success : theme::orange, anw.isAsymmetryNormal},
        {texts.formTypeLabel(), interpretation.anwFormTypeLabel(anw.formType),
         anw.isFormNormal ? texts.normalLabel() : texts.abnormal(),
         anw.isFormNormal ? theme::success : theme::orange, anw.isFormNormal},
    };
    // The tonic note exists only when a tonic state is stored. The title shows that state's
    // localised label, and the note takes the colour of the ratio status.
    if (anw.tonicState) {
        NerveWreathView::Note tonic;
        tonic.title = texts.tonicStateTitle() + QStringLiteral(": ") +
                      interpretation.tonicStateLabel(fromStd(*anw.tonicState));
        // The stored description only decides whether the line is shown; its words are the catalogue's.
        if (!anw.tonicStateDescription.empty())
            tonic.detail = interpretation.tonicStateDescriptionText(anw.ratioStatus);
        tonic.colour = status;
        tonic.glyph = icons::psychology;
        view.tonic = tonic;
    }
    // The stored zone name is shown untranslated, both in the chip and in the text. For a right
    // eye the text reads "D: " followed by the zone and " shift.".
    if (anw.primaryShift) {
        const ANWShift& shift = *anw.primaryShift;
        NerveWreathView::Note note;
        note.title = texts.shiftDetected();
        note.chip = fromStd(shift.zoneName);
        note.text = side + QStringLiteral(": ") + fromStd(shift.zoneName) + QStringLiteral(" shift.");
        // The catalogue sentence appears only when a clinical association was stored, mirroring
        // the rule for the tonic description.
        if (!shift.clinicalAssociation.empty())
            note.detail = interpretation.shiftClinicalText(shift, isRightEye);
        note.detailItalic = true;
        note.colour = theme::deepOrange;
        note.glyph = icons::compareArrows;
        view.shift = note;
    }
    // Either constriction alone is enough for the note; constrictionText phrases which of the two
    // applies.
    if (anw.frontalConstricted || anw.basalConstricted) {
        NerveWreathView::Note note;
        note.title = texts.constrictionDetected();
        note.text = side + QStringLiteral(": ") + interpretation.constrictionText(anw);
        note.colour = theme::blue;
        note.glyph = icons::compress;
        view.constriction = note;
    }
    view.findingsTitle = texts.findings();
    // Findings are copied in their stored order and are not translated.
    for (const std::string& finding : anw.kestrinFindings)
        view.findings << fromStd(finding);
    view.glyph = icons::blurCircular;
    return buildNerveWreathCard(view, parent, speech);
}

} // namespace

MetricLine ratePupilIrisRatio(double ratio, const l10n::AppLocalizations& texts) {
    const bool outside = ratio < 15 || ratio > 40;
    return {texts.piRatioLabel(), percent(ratio), pupilIrisRatioStatus(ratio, texts),
            outside ? theme::orange : theme::success, !outside};
}

MetricLine rateEllipseness(double ellipseness, const l10n::AppLocalizations& texts) {
    // An ellipseness of 90 or more counts as normal, so 89.9 already reads as elliptical.
    const bool round = ellipseness >= 90;
    return {texts.ellipsenessLabel(), percent(ellipseness), round ? texts.normalLabel() : texts.elliptical(),
            round ? theme::success : theme::orange, round};
}

MetricLine rateCircularity(double circularity, const l10n::AppLocalizations& texts) {
    // The bar for circular is stricter, at 95 or more. At 94.9 the line turns orange and reads
    // irregular.
    const bool circular = circularity >= 95;
    return {texts.circularityLabel(), percent(circularity),
            circular ? texts.circular() : texts.irregularLabel(), circular ? theme::success : theme::orange,
            circular};
}

MetricLine rateDecentralization(double decentralization, const l10n::AppLocalizations& texts) {
    // The comparison is strict: a decentralisation of exactly 5 already counts as offset.
    const bool centred = decentralization < 5;
    return {texts.decentralizationLabel(), percent(decentralization),
            centred ? texts.centeredLabel() : texts.offset(), centred ? theme::success : theme::orange,
            centred};
}

MetricLine rateConfidence(double confidence, const l10n::AppLocalizations& texts) {
    // Confidence arrives as a fraction and is shown as a whole percentage, so 0.85 becomes 85 %.
    // It must be strictly above 0.7 to count as high; 0.7 itself reads as moderate.
    const bool high = confidence > 0.7;
    return {texts.confidenceTitle(), decimals(confidence * 100, 0) + QLatin1Char('%'),
            high ? texts.high() : texts.moderateLabel(), high ? theme::success : theme::orange, high};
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

NerveWreathView nerveWreathHead(const ANWAssessment& anw, const l10n::AppLocalizations& texts) {
    // The live eye card and the stored panel share this head. The overall verdict comes from
    // isOverallNormal, and both sizes are rounded to whole pixels and given a " px" suffix.
    NerveWreathView view;
    view.title = texts.autonomicNerveWreath();
    view.overallNormal = anw.isOverallNormal();
    view.overallWord = view.overallNormal ? texts.normalLabel() : texts.abnormal();
    view.diameterCaption = texts.diameter();
    view.diameter = decimals(anw.diameterPx, 0) + QStringLiteral(" px");
    view.perimeterCaption = texts.perimeter();
    view.perimeter = decimals(anw.perimeterPx, 0) + QStringLiteral(" px");
    return view;
}

// The bar sits under the picture. The 36-pixel bar and the 144-pixel picture add up to a 180-pixel
// tile.
EyeTile* buildEyeImageTile(const QString& path, const QString& label,
                           const std::optional<EyeAnalysisResult>& result,
                           const l10n::AppLocalizations& texts, QWidget* parent) {
    EyeTile::Look look;
    look.barOnTop = false;
    look.barHeight = 36;
    look.pictureHeight = 180 - 36;
    // Without a result, the tile is grey and its grade text is empty.
    auto* tile = new EyeTile(label, result ? gradeColor(fromStd(result->qualityGrade)) : theme::inactiveGrey,
                             look, result ? fromStd(result->qualityGrade) : QString(), parent);
    // Spoken text is attached only when there is a result; a tile without one gets no finishCard
    // call here.
    if (result) {
        // The chip shows the letter alone; it is said as the grade it is.
        CardSpeech speech;
        speech.add(label + QStringLiteral(", ") + texts.gradeLabel() + QLatin1Char(' ') +
                   fromStd(result->qualityGrade));
        finishCard(tile, speech);
    }
    // The picture is loaded last, after the colour and speech are settled, from the path given,
    // whether or not there is a result.
    tile->loadPicture(path);
    return tile;
}

QWidget* buildEyeImagesRow(const QString& rightImage, const QString& leftImage,
                           const std::optional<EyeAnalysisResult>& rightResult,
                           const std::optional<EyeAnalysisResult>& leftResult,
                           const l10n::AppLocalizations& texts, QWidget* parent) {
    // The right eye is added first, so it sits on the left of the row, as when facing the patient.
    // Both tiles have stretch 1 and so share the width equally. Their object names let other code
    // find each tile.
    auto* rowWidget = new QWidget(parent);
    rowWidget->setObjectName(QStringLiteral("eyeImagesRow"));
    auto* row = rowIn(rowWidget, 12);
    auto* right = buildEyeImageTile(rightImage, texts.rightEyeOd(), rightResult, texts, rowWidget);
    right->setObjectName(QStringLiteral("rightEyeTile"));
    auto* left = buildEyeImageTile(leftImage, texts.leftEyeOs(), leftResult, texts, rowWidget);
    left->setObjectName(QStringLiteral("leftEyeTile"));
    row->addWidget(right, 1);
    row->addWidget(left, 1);
    return rowWidget;
}

// --- both-eye cards ---------------------------------------------------------------------------------

QWidget* buildAnisocoriaCard(const AnisocoriaResult& anisocoria, const l10n::AppLocalizations& texts,
                             QWidget* parent) {
    // The key colour follows severity and is used for the border, the tint, the header and the
    // difference chip.
    const QColor key = anisocoriaColor(anisocoria.severity);
    Box* card = liveCard(key, 2, parent, 0.15);
    card->setObjectName(QStringLiteral("anisocoriaCard"));
    // Some languages write the title as one long word; a little less padding keeps it whole at 400 px.
    BoxStyle roomier = card->style();
    roomier.padding = QMargins(12, 16, 12, 16);
    card->setStyle(roomier);
    CardSpeech speech;
    // A tbi result switches both the title and the header glyph to the stronger warning.
    const QString title =
        anisocoria.tbi ? texts.significantPupilSizeDifference() : texts.pupilSizeDifferenceDetected();
    addHeader(card, anisocoria.tbi ? icons::warning : icons::compareArrows, key, title,
              {18, theme::bold, key}, 24);
    speech.add(title);

    auto* values = new QHBoxLayout;
    // The value is orange only for the larger pupil. largerPupil is compared against the exact
    // strings "Right (OD)" and "Left (OS)", so any other stored text leaves both values white.
    const auto eyeValue = [&](const QString& label, double ratio, bool larger) {
        QWidget* column = buildValueColumn(
            label, percent(ratio), {20, theme::bold, larger ? theme::orange : theme::white}, card, speech);
        // The last QLabel found in the column is taken as the value label and named so it can be
        // found later.
        column->findChildren<QLabel*>().last()->setObjectName(QStringLiteral("anisocoriaValue"));
        return column;
    };
    values->addWidget(
        eyeValue(texts.rightEyeOd(), anisocoria.rightRatio, anisocoria.largerPupil == "Right (OD)"), 1);
    // The chip shows the absolute difference. It has stretch 0 and is centred between the two
    // columns. It is spoken between the two eye values so that the speech follows the order on
    // screen.
    const QString difference = percent(anisocoria.absoluteDiff) + QLatin1Char(' ') + texts.diff();
    values->addWidget(buildChip(difference, key, {13, theme::bold, theme::white}, card), 0, Qt::AlignCenter);
    speech.add(difference);
    values->addWidget(
        eyeValue(texts.leftEyeOs(), anisocoria.leftRatio, anisocoria.largerPupil == "Left (OS)"), 1);
    columnOf(card)->addLayout(values);

    // The clinical note from the record is shown and spoken after the values, inside a dark inset.
    Box* note = buildDarkBox(card);
    columnOf(note)->addWidget(
        cardLabel(fromStd(anisocoria.clinicalNote), {13, theme::regular, theme::white}, note, true));
    columnOf(card)->addWidget(note);
    speech.add(fromStd(anisocoria.clinicalNote));
    // The amber research note and its spoken line are added only for a tbi result.
    if (anisocoria.tbi) {
        Box* research = buildTintedBox(theme::amber, card, 0.3, 1.0);
        research->setObjectName(QStringLiteral("anisocoriaResearchNote"));
        addHeader(research, icons::infoOutline, theme::amber, texts.researchObservationConsultProfessional(),
                  {12, theme::bold, theme::white}, 18);
        columnOf(card)->addWidget(research);
        speech.add(texts.researchObservationConsultProfessional());
    }
    finishCard(card, speech);
    return card;
}

QWidget* buildAgeNormCard(const AgeNormResult& ageNorm, const l10n::AppLocalizations& texts,
                          QWidget* parent) {
    // Normal is the default, a green check. Below normal turns blue with a downward arrow and
    // above normal turns orange with an upward arrow. The chosen colour then drives the border,
    // the measured value, its icon and the interpretation box.
    QColor status = theme::success;
    icons::Glyph glyph = icons::checkCircle;
    if (ageNorm.status == PupilSizeStatus::belowNormal) {
        status = theme::blue;
        glyph = icons::arrowDownward;
    } else if (ageNorm.status == PupilSizeStatus::aboveNormal) {
        status = theme::orange;
        glyph = icons::arrowUpward;
    }
    Box* card = liveCard(status, 1, parent);
    card->setObjectName(QStringLiteral("ageNormCard"));
    CardSpeech speech;
    const QString age = ageChipText(ageNorm.age, texts);
    // The age chip always uses purple, whatever the status.
    addHeader(card, icons::cake, theme::purple, texts.ageBasedResearchBaseline(),
              {18, theme::bold, theme::white}, 24,
              buildChip(age, withOpacity(theme::purple, 0.2), {12, theme::bold, theme::purple}, card,
                        theme::purple));
    speech.add(texts.ageBasedResearchBaseline() + QStringLiteral(", ") + age);
    const QString group = texts.group(fromStd(ageNorm.ageGroup));
    columnOf(card)->addWidget(cardLabel(group, {14, theme::regular, whiteAt(0.7)}, card));
    speech.add(group);

    auto* columns = new QHBoxLayout;
    columns->setSpacing(16);
    auto* range = new QVBoxLayout;
    range->addWidget(cardLabel(texts.researchRange(), {12, theme::regular, whiteAt(0.54)}, card));
    range->addWidget(cardLabel(fromStd(ageNorm.expectedRange), {18, theme::bold, theme::white}, card));
    columns->addLayout(range, 1);
    speech.add(texts.researchRange() + QLatin1Char(' ') + fromStd(ageNorm.expectedRange));
    auto* measured = new QVBoxLayout;
    measured->addWidget(cardLabel(texts.measuredEstimated(), {12, theme::regular, whiteAt(0.54)}, card));
    // The tilde marks the size as an estimate. It is one decimal followed by "mm" with no space.
    const QString measuredText = QLatin1Char('~') + decimals(ageNorm.measuredMm, 1) + QStringLiteral("mm");
    auto* measuredValue = cardLabel(measuredText, {18, theme::bold, status}, card);
    measuredValue->setObjectName(QStringLiteral("ageNormMeasured"));
    auto* measuredRow = new QHBoxLayout;
    measuredRow->setSpacing(4);
    measuredRow->addWidget(measuredValue);
    measuredRow->addWidget(new IconLabel(glyph, 18, status, card));
    measuredRow->addStretch(1);
    measured->addLayout(measuredRow);
    columns->addLayout(measured, 1);
    columnOf(card)->addLayout(columns);
    speech.add(texts.measuredEstimated() + QLatin1Char(' ') + measuredText);

    // The interpretation text is a stored sentence, shown and spoken as it came in the record.
    Box* interpretation = buildTintedBox(status, card, 0.15, 0.3);
    addHeader(interpretation, glyph, status, fromStd(ageNorm.interpretation),
              {13, theme::regular, theme::white}, 16);
    columnOf(card)->addWidget(interpretation);
    speech.add(fromStd(ageNorm.interpretation));
    finishCard(card, speech);
    return card;
}

// Whatever the metrics hold, the card always shows the same header and the same unavailable line,
// with orange framing.
QWidget* buildCaptureMetricsCard(const CaptureDistanceMetrics& metrics, const l10n::AppLocalizations& texts,
                                 QWidget* parent) {
    (void)metrics; // the left eye's iris size is never measured, so no figures can be compared
    Box* card = liveCard(theme::orange, 1, parent);
    card->setObjectName(QStringLiteral("captureMetricsCard"));
    CardSpeech speech;
    addHeader(card, icons::straighten, theme::orange, texts.captureDistanceMatch(),
              {16, theme::bold, theme::white}, 24);
    columnOf(card)->addWidget(makeDivider(whiteAt(0.12), 1, card));
    const QString unavailable = QStringLiteral("Iris size data not available");
    columnOf(card)->addWidget(cardLabel(unavailable, {13, theme::regular, whiteAt(0.54)}, card));
    speech.add(texts.captureDistanceMatch());
    speech.add(unavailable);
    finishCard(card, speech);
    return card;
}

QWidget* buildEyeCard(const EyeAnalysisResult& result, const QString& label, bool isRightEye,
                      const l10n::AppLocalizations& texts, QWidget* parent) {
    // Assembles one eye card. The grade colour frames it, then come the four metric lines, then
    // the optional boxes in a fixed order, and the confidence line always comes last. Every part
    // adds to the same speech, so the spoken order matches the visual order.
    const InterpretationTexts interpretation(texts);
    const QColor key = gradeColor(fromStd(result.qualityGrade));
    Box* card = liveCard(key, 1, parent);
    card->setObjectName(isRightEye ? QStringLiteral("rightEyeCard") : QStringLiteral("leftEyeCard"));
    CardSpeech speech;
    const QString gradeText = texts.gradeLabel() + QLatin1Char(' ') + fromStd(result.qualityGrade);
    auto* grade = buildChip(gradeText, key, {12, theme::bold, theme::white}, card);
    grade->setObjectName(QStringLiteral("gradeChip"));
    addHeader(card, icons::visibility, key, label, {18, theme::bold, theme::white}, 24, grade);
    speech.add(label + QStringLiteral(", ") + gradeText);

    // The four lines are built up front in an initializer list; their order there is the order on
    // screen and in speech.
    for (const MetricLine& line :
         {ratePupilIrisRatio(result.pupilIrisRatio, texts), rateEllipseness(result.ellipseness, texts),
          rateCircularity(result.circularityScore, texts),
          rateDecentralization(result.decentralization, texts)})
        addEyeMetricRow(card, line, speech);

    if (result.ellipseAssessment)
        columnOf(card)->addWidget(pupilFormBox(*result.ellipseAssessment, interpretation, card, speech));
    // A centred pattern gets no box, even though its assessment exists.
    if (result.decentrationAssessment &&
        result.decentrationAssessment->pattern != DecentrationPattern::centered)
        columnOf(card)->addWidget(
            decentrationBox(*result.decentrationAssessment, isRightEye, interpretation, card, speech));
    // Flattenings are drawn in blue and protrusions in orange. Each list appears only when it has
    // at least one entry.
    if (!result.flattenings.empty())
        columnOf(card)->addWidget(anomalyListBox(texts.flatteningsLabel(), result.flattenings, theme::blue,
                                                 isRightEye, interpretation, card, speech));
    if (!result.protrusions.empty())
        columnOf(card)->addWidget(anomalyListBox(texts.protrusionsLabel(), result.protrusions, theme::orange,
                                                 isRightEye, interpretation, card, speech));
    if (result.anwAssessment)
        columnOf(card)->addWidget(
            nerveWreathCard(*result.anwAssessment, isRightEye, interpretation, card, speech));
    addEyeMetricRow(card, rateConfidence(result.confidence, texts), speech);
    finishCard(card, speech);
    return card;
}

QWidget* buildComparisonCard(const EyeAnalysisResult& right, const EyeAnalysisResult& left,
                             const l10n::AppLocalizations& texts, QWidget* parent) {
    // Lays out a table with a row per metric: right value, left value and their absolute
    // difference. A difference is highlighted only when above 5 points. For example, 32.0 against
    // 25.5 gives 6.5, which is highlighted, while exactly 5.0 is not.
    Box* card = liveCard(theme::cyan, 1, parent);
    card->setObjectName(QStringLiteral("comparisonCard"));
    CardSpeech speech;
    addHeader(card, icons::compare, theme::cyan, texts.bilateralComparison(), {18, theme::bold, theme::white},
              24);
    speech.add(texts.bilateralComparison());
    const auto line = [](const QString& label, double r, double l) {
        const double difference = std::abs(r - l);
        return ComparisonLine{label, percent(r), percent(l), percent(difference),
                              isComparisonHighlighted(difference)};
    };
    std::vector<ComparisonLine> lines{
        line(texts.piRatioLabel(), right.pupilIrisRatio, left.pupilIrisRatio),
        line(texts.ellipsenessLabel(), right.ellipseness, left.ellipseness),
        line(texts.circularityLabel(), right.circularityScore, left.circularityScore)};
    // The nerve-wreath ratio row is added only when both eyes have an assessment; with one missing
    // there is nothing to compare.
    if (right.anwAssessment && left.anwAssessment)
        lines.push_back(line(texts.anwRatioLabel(), right.anwAssessment->ratio, left.anwAssessment->ratio));
    addComparisonTable(card, texts.parameter(), {texts.od(), texts.os(), texts.diff()}, lines, speech);
    finishCard(card, speech);
    return card;
}

} // namespace oravel
