/*
 * Turns the three JSON texts of a stored scan row into checked, shortened results, and derives the
 * rows, labels and colours the results screen draws from them. loadStoredResults passes each
 * column through readRecord, which rejects oversized text, parses it, range-checks eye results,
 * caps list lengths and shortens every shown text. Any std::exception stops the reading and is
 * kept as the error. The remaining functions only format an already read result with the localized
 * texts, using thresholds fixed here.
 */
#include "results/stored_results.h"

#include "platform/console_log.h"
#include "reports/report_numbers.h"
#include "reports/result_status.h"
#include "results/stored_text.h"
#include "ui/theme.h"

#include <cmath>
#include <exception>
#include <string>
#include <type_traits>

namespace oravel {

namespace {

// The bounds are printed cast to int, so the message is exact only for whole bounds, as all
// callers pass; a confidence of 1.5 reads "confidence: 1.500000 is outside 0 to 1".
void requireWithin(const char* key, double value, double low, double high) {
    // Written so that a NaN fails too.
    if (!(value >= low && value <= high))
        throw RecordReadError(std::string(key) + ": " + std::to_string(value) + " is outside " +
                              std::to_string(static_cast<int>(low)) + " to " +
                              std::to_string(static_cast<int>(high)));
}

// The analysis only ever stores percentages within 0 to 100, a confidence within 0 to 1 and a grade
// A to D. A row holding anything else was not written by it, and the screen would state a result
// nobody measured, so such an eye is as unreadable as damaged JSON.
void requireShownValuesInRange(const EyeAnalysisResult& result) {
    requireWithin("pupilIrisRatio", result.pupilIrisRatio, 0, 100);
    requireWithin("ellipseness", result.ellipseness, 0, 100);
    requireWithin("circularityScore", result.circularityScore, 0, 100);
    requireWithin("decentralization", result.decentralization, 0, 100);
    // The optional ratios are checked only when present; an absent one stays absent and is not an
    // error.
    if (result.anwRatio)
        requireWithin("anwRatio", *result.anwRatio, 0, 100);
    if (result.anwAssessment)
        requireWithin("anwAssessment.ratio", result.anwAssessment->ratio, 0, 100);
    requireWithin("confidence", result.confidence, 0, 1);
    const std::string& grade = result.qualityGrade;
    // Exactly one character is required, so "" and "AB" fail, and so does a lower-case "a", which
    // sorts after 'D'.
    if (grade.size() != 1 || grade[0] < 'A' || grade[0] > 'D')
        throw RecordReadError("qualityGrade: expected A, B, C or D");
}

// No list longer than any the analysis writes (a flattening or a protrusion per clock zone, a few
// shifts and findings): an item drawn for each of ten thousand would hold the interface thread.
template <typename T> void requireShortList(const char* key, const std::vector<T>& list) {
    // A list of exactly kMaxStoredListLength entries passes; one more throws.
    if (list.size() > kMaxStoredListLength)
        throw RecordReadError(std::string(key) + ": " + std::to_string(list.size()) +
                              " entries, more than the " + std::to_string(kMaxStoredListLength) +
                              " a stored result holds");
}

void shorten(std::string& text) {
    text = shortenedStoredText(text);
}

void shortenTexts(BorderAnomaly& anomaly) {
    for (std::string* text : {&anomaly.zone, &anomaly.severity, &anomaly.organAssociation,
                              &anomaly.clockPosition, &anomaly.description})
        shorten(*text);
}

void shortenTexts(ANWShift& shift) {
    for (std::string* text : {&shift.zoneName, &shift.clockPosition, &shift.clinicalAssociation})
        shorten(*text);
}

// Every text the screen shows of a stored result, shortened as shownStoredText shortens it.
void shortenTexts(EyeAnalysisResult& result) {
    // This overload can throw too: the list checks run before any item of the lists is shortened.
    requireShortList("flattenings", result.flattenings);
    requireShortList("protrusions", result.protrusions);
    shorten(result.decentralizationZone);
    shorten(result.pupilFormTypeName);
    for (BorderAnomaly& anomaly : result.flattenings)
        shortenTexts(anomaly);
    for (BorderAnomaly& anomaly : result.protrusions)
        shortenTexts(anomaly);
    // A pointer into the optional, null when it is absent, so the whole block is skipped for a
    // result without a nerve-wreath assessment.
    if (ANWAssessment* anw = result.anwAssessment ? &*result.anwAssessment : nullptr) {
        requireShortList("anwAssessment.allShifts", anw->allShifts);
        requireShortList("anwAssessment.constrictions", anw->constrictions);
        requireShortList("anwAssessment.kestrinFindings", anw->kestrinFindings);
        shorten(anw->formTypeName);
        if (anw->tonicState)
            shorten(*anw->tonicState);
        shorten(anw->tonicStateDescription);
        for (std::string& finding : anw->kestrinFindings)
            shorten(finding);
        if (anw->primaryShift)
            shortenTexts(*anw->primaryShift);
        for (ANWShift& shift : anw->allShifts)
            shortenTexts(shift);
        // Constrictions carry only these two shown texts.
        for (ANWConstriction& constriction : anw->constrictions)
            for (std::string* text : {&constriction.zoneName, &constriction.clockPosition})
                shorten(*text);
    }
    if (DecentrationAssessment* d = result.decentrationAssessment ? &*result.decentrationAssessment : nullptr)
        for (std::string* text : {&d->patternName, &d->organAssociation, &d->clinicalNote, &d->description})
            shorten(*text);
    if (EllipseAssessment* e = result.ellipseAssessment ? &*result.ellipseAssessment : nullptr)
        for (std::string* text : {&e->formTypeName, &e->organAssociation, &e->description})
            shorten(*text);
}

// Anisocoria results get no range check, only their two shown texts shortened.
void shortenTexts(AnisocoriaResult& result) {
    shorten(result.largerPupil);
    shorten(result.clinicalNote);
}

template <typename R>
std::optional<R> readRecord(const char* column, const std::optional<std::string>& text) {
    // A column with no text is simply absent and sets no error, which is what lets
    // storedResultsWarning tell unsaved results from unreadable ones.
    if (!text)
        return std::nullopt;
    // Read in well under a millisecond; a text many times longer would take the interface thread
    // that much longer, for a result the analysis never wrote.
    if (text->size() > kMaxStoredResultBytes)
        throw RecordReadError(std::string(column) + ": " + std::to_string(text->size()) +
                              " bytes, more than the " + std::to_string(kMaxStoredResultBytes) +
                              " a stored result holds");
    R record = readRecordJson<R>(*text);
    // Only eye results carry the shown values, so the range check is compiled in for them alone.
    if constexpr (std::is_same_v<R, EyeAnalysisResult>)
        requireShownValuesInRange(record);
    shortenTexts(record);
    return record;
}

const QColor& limitColor(bool withinLimit) {
    return withinLimit ? theme::success : theme::orange;
}

} // namespace

StoredResults loadStoredResults(const ScanRecord& scan) {
    StoredResults results;
    // The order matters: if the right eye's text throws, the left eye and anisocoria stay absent
    // even when their texts are valid.
    try {
        results.rightResult = readRecord<EyeAnalysisResult>("right_eye_json", scan.right_eye_json);
        results.leftResult = readRecord<EyeAnalysisResult>("left_eye_json", scan.left_eye_json);
        results.anisocoria = readRecord<AnisocoriaResult>("anisocoria_json", scan.anisocoria_json);
    } catch (const std::exception& e) {
        // The message is copied out of the exception before it goes away at the end of the
        // handler.
        results.error = e.what();
        consoleLog("Error loading results: " + *results.error);
    }
    return results;
}

QString storedResultsWarning(const StoredResults& results, const l10n::AppLocalizations& texts) {
    // A read error wins; otherwise the failure reason passed in is the fixed English text, not a
    // localized one.
    if (results.error)
        return texts.savedResultsCannotBeShown();
    return texts.analysisFailed(QStringLiteral("Results not saved"));
}

QString percentText(double value) {
    return fixed(value, 1) + QLatin1Char('%');
}

std::vector<StoredMetricRow> storedMetricRows(const EyeAnalysisResult& result,
                                              const l10n::AppLocalizations& texts) {
    std::vector<StoredMetricRow> rows;
    const double ratio = result.pupilIrisRatio;
    // The normal range is 15 to 40 inclusive: 40 shows in the success colour, 40.1 in orange.
    rows.push_back({texts.piRatioLabel(), percentText(ratio), limitColor(!(ratio < 15 || ratio > 40)),
                    pupilIrisRatioStatus(ratio, texts)});
    const bool round = result.ellipseness >= 95;
    rows.push_back({texts.ellipsenessLabel(), percentText(result.ellipseness), limitColor(round),
                    round ? texts.normalLabel() : texts.elliptical()});
    const bool circular = result.circularityScore >= 90;
    rows.push_back({texts.circularityLabel(), percentText(result.circularityScore), limitColor(circular),
                    circular ? texts.circular() : texts.irregularLabel()});
    // Strictly below 3 counts as centred, so exactly 3.0 reads as offset.
    const bool centred = result.decentralization < 3;
    rows.push_back({texts.decentralizationLabel(), percentText(result.decentralization), limitColor(centred),
                    centred ? texts.centeredLabel() : texts.offset()});
    if (result.anwRatio) {
        const double anw = *result.anwRatio;
        // Both ends are normal: 25 and 35 read normal, 24.9 spastic, 35.1 atonic. The colour is
        // cyan whatever the status.
        const QString status = anw < 25    ? texts.spasticLabel()
                               : anw <= 35 ? texts.normalLabel()
                                           : texts.atonicLabel();
        rows.push_back({texts.ratioLabel(), percentText(anw), theme::cyan, status});
    }
    // Stored as 0 to 1 and shown times 100 with no decimals. The colour limit of 0.7 differs from
    // the label steps, so 0.65 shows orange yet reads "Good".
    rows.push_back({texts.confidenceTitle(), fixed(100 * result.confidence, 0) + QLatin1Char('%'),
                    limitColor(result.confidence >= 0.7), confidenceLabel(result.confidence, texts)});
    return rows;
}

QString confidenceLabel(double confidence, const l10n::AppLocalizations& texts) {
    // Each step is inclusive: exactly 0.8 is "High", exactly 0.4 "Fair".
    if (confidence >= 0.8)
        return texts.high();
    if (confidence >= 0.6)
        return texts.good();
    if (confidence >= 0.4)
        return texts.fair();
    return texts.low();
}

QString capitalize(const QString& text) {
    if (text.isEmpty())
        return text;
    // The rest is lower-cased as well, so "MILD" becomes "Mild".
    return text.left(1).toUpper() + text.mid(1).toLower();
}

QColor storedSeverityColor(AnisocoriaSeverity severity) {
    // Any name other than the two matched, including one not listed, falls through to the error
    // colour.
    const std::string_view name = valueName(severity);
    if (name == "mild")
        return theme::yellow;
    if (name == "moderate")
        return theme::orange;
    return theme::error;
}

std::vector<NerveWreathRow> storedNerveWreathRows(const ANWAssessment& assessment,
                                                  const l10n::AppLocalizations& texts) {
    // Only the ratio row takes its word untranslated from ratioStatusLabel; it counts as good only
    // for a normal ratio.
    const bool ratioNormal = assessment.ratioStatus == ANWRatioStatus::normal;
    return {
        {texts.ratioLabel(), percentText(assessment.ratio),
         QString::fromStdString(ratioStatusLabel(assessment.ratioStatus)),
         anwStatusColor(assessment.ratioStatus), ratioNormal},
        {texts.asymmetry(), percentText(assessment.asymmetryPercent),
         assessment.isAsymmetryNormal ? texts.normalLabel() : texts.elevated(),
         limitColor(assessment.isAsymmetryNormal), assessment.isAsymmetryNormal},
        {texts.formTypeLabel(), QString::fromStdString(assessment.formTypeName),
         assessment.isFormNormal ? texts.normalLabel() : texts.abnormal(),
         limitColor(assessment.isFormNormal), assessment.isFormNormal},
    };
}

QString sideLetter(bool isRightEye) {
    return isRightEye ? QStringLiteral("D") : QStringLiteral("S");
}

std::vector<ComparisonRow> storedComparisonRows(const EyeAnalysisResult& right, const EyeAnalysisResult& left,
                                                const l10n::AppLocalizations& texts) {
    std::vector<ComparisonRow> rows;
    const auto add = [&rows](const QString& label, double r, double l) {
        // Right and left order does not affect the difference; highlighting is strictly above 5,
        // so a difference of exactly 5 is not marked.
        const double difference = std::abs(r - l);
        rows.push_back({label, r, l, difference, difference > 5});
    };
    add(texts.piRatioLabel(), right.pupilIrisRatio, left.pupilIrisRatio);
    add(texts.ellipsenessLabel(), right.ellipseness, left.ellipseness);
    add(texts.circularityLabel(), right.circularityScore, left.circularityScore);
    // The row uses each assessment's own ratio, not the separate anwRatio field, and is left out
    // when either eye lacks an assessment.
    if (right.anwAssessment && left.anwAssessment)
        add(texts.anwRatioLabel(), right.anwAssessment->ratio, left.anwAssessment->ratio);
    return rows;
}

} // namespace oravel
