/*
 * Builds the plain-text report as a list of lines that are joined with line feeds. buildTxtReport
 * writes the banner, the person, the pupil comparison and the capture metrics, then one section
 * per eye that is present, right first, and finally the observations. All helpers append to the
 * same QStringList, so the order of calls is the order of the text. Numbers go through fixed, so
 * they round as in the PDF. Labels are fixed English, while zone, form and decentration words come
 * from `texts`.
 */
#include "reports/txt_report.h"

#include "engine/numeric.h"
#include "reports/date_format.h"
#include "reports/report_numbers.h"

namespace oravel {

namespace {

// Sixty "=" characters, used above and below the title and at the end.
const QString kRule = QString(60, u'=');

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// A label padded with blanks to 28 characters (a longer one is kept whole), then the word.
QString statusRow(const QString& label, const QString& word) {
    // For example, "Ratio: 23.4%" is 12 characters, so 16 blanks follow it before the status word.
    return label.leftJustified(28, u' ') + word;
}

QString eyePrefix(bool isRightEye) {
    return isRightEye ? QStringLiteral("D") : QStringLiteral("S");
}

// Each anomaly takes two lines: zone label, clock position and percentage to two decimals, then
// its description. Any type other than protrusion is described as a flattening.
void writeAnomalies(QStringList& lines, const std::vector<BorderAnomaly>& anomalies, bool isRightEye,
                    const InterpretationTexts& texts) {
    for (const BorderAnomaly& anomaly : anomalies) {
        const QString zone = text(anomaly.zone);
        lines << "  - " + texts.zoneLabel(zone) + " (" + text(anomaly.clockPosition) +
                     "): " + fixed(anomaly.percentage, 2) + "%";
        const QString description = anomaly.anomalyType == AnomalyType::protrusion
                                        ? texts.describeProtrusion(zone, isRightEye)
                                        : texts.describeFlattening(zone, isRightEye);
        lines << "    " + description;
    }
}

void writeAnw(QStringList& lines, const ANWAssessment& anw, const QString& prefix) {
    // Under the heading, a line of 42 heavy box-drawing characters.
    lines << ""
          << "PARAMETERS OF THE AUTONOMIC NERVE WREATH (ANW):" << QString(42, QChar(0x2501));
    lines << "Diameter: " + fixed(anw.diameterPx, 0) + " px";
    lines << "Perimeter: " + fixed(anw.perimeterPx, 0) + " px";
    lines << "";
    lines << statusRow("Ratio: " + fixed(anw.ratio, 1) + "%", text(ratioStatusLabel(anw.ratioStatus)));
    lines << statusRow("Asymmetry: " + fixed(anw.asymmetryPercent, 1) + "%",
                       anw.isAsymmetryNormal ? QStringLiteral("Normal") : QStringLiteral("Elevated"));
    lines << statusRow("Form Type: " + text(anw.formTypeName),
                       anw.isFormNormal ? QStringLiteral("Normal") : QStringLiteral("Abnormal"));
    // The description is printed only under a tonic state, and only when it is not empty.
    if (anw.tonicState) {
        lines << ""
              << "Tonic State: " + text(*anw.tonicState);
        if (!anw.tonicStateDescription.empty())
            lines << "  " + text(anw.tonicStateDescription);
    }
    if (!anw.kestrinFindings.empty()) {
        lines << ""
              << "Findings:";
        for (const std::string& finding : anw.kestrinFindings)
            lines << "  " + text(finding);
    }
    if (anw.primaryShift) {
        const ANWShift& shift = *anw.primaryShift;
        lines << ""
              << "SHIFT DETECTED:";
        lines << "  " + prefix + ": " + text(shift.zoneName) + " shift (" + text(shift.clockPosition) + ")";
        if (!shift.clinicalAssociation.empty())
            lines << "  Clinical: " + text(shift.clinicalAssociation);
    }
    // One line covers either constriction or both; the sentence's bytes are read as Latin-1.
    if (anw.frontalConstricted || anw.basalConstricted)
        lines << ""
              << "CONSTRICTION DETECTED:"
              << "  " + prefix + ": " + QString::fromLatin1(constrictionSentence(anw));
}

// The short summary lines of one eye, each starting with "D : " or "S : ". Unlike the full
// section, it lists only flattenings of 3% or more and protrusions of 1% or more, so a flattening
// at 2.99% is left out.
void writeEyeObservations(QStringList& lines, const EyeAnalysisResult& result, bool isRightEye,
                          const InterpretationTexts& texts) {
    const QString p = eyePrefix(isRightEye);
    for (const BorderAnomaly& flattening : result.flattenings)
        if (flattening.percentage >= 3)
            lines << p + " : " + texts.zoneLabel(text(flattening.zone)) + " flattening (" +
                         text(flattening.clockPosition) + ") - " + fixed(flattening.percentage, 2) + "%";
    for (const BorderAnomaly& protrusion : result.protrusions)
        if (protrusion.percentage >= 1)
            lines << p + " : " + texts.zoneLabel(text(protrusion.zone)) + " protrusion (" +
                         text(protrusion.clockPosition) + ") - " + fixed(protrusion.percentage, 2) + "%";
    // A centred pupil gives no line at all.
    if (result.decentrationAssessment &&
        result.decentrationAssessment->pattern != DecentrationPattern::centered)
        lines << p + " : " + texts.decentrationLabel(result.decentrationAssessment->pattern) + ".";
    if (result.ellipseAssessment) {
        const PupilFormType form = result.ellipseAssessment->formType;
        // A circle is written as "Normal pupil form" rather than under its own label.
        const QString formText = form == PupilFormType::circle ? QStringLiteral("Normal pupil form")
                                                               : texts.pupilFormLabel(form) + " pupil form";
        lines << p + " : " + formText + ".";
    }
    if (result.anwAssessment) {
        const ANWAssessment& anw = *result.anwAssessment;
        // The line appears only for a status other than normal; when there is no tonic state,
        // nothing stands between "- " and the final ".".
        if (anw.ratioStatus != ANWRatioStatus::normal)
            lines << p + " : ANW ratio " + text(ratioStatusLabel(anw.ratioStatus)).toLower() + " (" +
                         fixed(anw.ratio, 1) + "%) - " + text(anw.tonicState.value_or("")) + ".";
        // The findings are printed whatever the ratio status, without the eye prefix.
        for (const std::string& finding : anw.kestrinFindings)
            lines << text(finding);
    }
}

} // namespace

void writeTxtEyeSection(QStringList& lines, const EyeAnalysisResult& result, bool isRightEye,
                        const InterpretationTexts& texts) {
    lines << "Grade: " + text(result.qualityGrade);
    lines << "P/I Ratio: " + fixed(result.pupilIrisRatio, 2) + "%";
    lines << "Ellipseness: " + fixed(result.ellipseness, 2) + "%";
    lines << "Circularity: " + fixed(result.circularityScore, 2) + "%";
    lines << "Decentralization: " + fixed(result.decentralization, 2) + "%";
    if (result.ellipseAssessment) {
        const PupilFormType form = result.ellipseAssessment->formType;
        lines << ""
              << "PUPIL FORM: " + texts.pupilFormLabel(form) << "  " + texts.describePupilForm(form);
    }
    if (result.decentrationAssessment &&
        result.decentrationAssessment->pattern != DecentrationPattern::centered) {
        const DecentrationPattern pattern = result.decentrationAssessment->pattern;
        lines << ""
              << "DECENTRATION: " + texts.decentrationLabel(pattern) + " (" +
                     fixed(result.decentralization, 2) + "%)";
        lines << "  " + texts.describeDecentration(pattern, isRightEye);
    }
    // A heading is written only when its list has entries.
    if (!result.flattenings.empty()) {
        lines << ""
              << "FLATTENINGS:";
        writeAnomalies(lines, result.flattenings, isRightEye, texts);
    }
    if (!result.protrusions.empty()) {
        lines << ""
              << "PROTRUSIONS:";
        writeAnomalies(lines, result.protrusions, isRightEye, texts);
    }
    if (result.anwAssessment)
        writeAnw(lines, *result.anwAssessment, eyePrefix(isRightEye));
    lines << ""
          << "Confidence: " + fixed(result.confidence * 100, 0) + "%";
}

void writeTxtObservations(QStringList& lines, const ReportData& data, const InterpretationTexts& texts) {
    if (data.rightResult)
        writeEyeObservations(lines, *data.rightResult, true, texts);
    if (data.leftResult)
        writeEyeObservations(lines, *data.leftResult, false, texts);
    // The order depends on an exact match with "Right (OD)"; any other text prints "S>D". The
    // difference is printed without decimals.
    if (data.anisocoria && data.anisocoria->severity != AnisocoriaSeverity::none) {
        const bool rightLarger = data.anisocoria->largerPupil == "Right (OD)";
        const QString order = rightLarger ? QStringLiteral("D>S") : QStringLiteral("S>D");
        lines << "ANISOCORIA (" + order + ") = " + fixed(data.anisocoria->absoluteDiff, 0) + "%.";
    }
    // Both eyes' nerve-wreath assessments are dereferenced below; this test guards them.
    if (hasBilateralAnw(data)) {
        const ANWAssessment& right = *data.rightResult->anwAssessment;
        const ANWAssessment& left = *data.leftResult->anwAssessment;
        const double difference = anwRatioDifference(right, left);
        // The test is strict: a difference of exactly 5.0 gives no line.
        if (difference > 5)
            lines << "ANW ASYMMETRY: OD=" + fixed(right.ratio, 1) + "% vs OS=" + fixed(left.ratio, 1) +
                         "% (" + fixed(difference, 1) + "% diff).";
        if (isFunctionalFrustration(right.ratioStatus, left.ratioStatus))
            lines << QStringLiteral("BILATERAL PATTERN: Functional frustration in correlation between "
                                    "sympathetic and parasympathetic nervous systems.");
    }
}

QString buildTxtReport(const ReportData& data, const InterpretationTexts& texts) {
    QStringList lines;
    lines << kRule << "  Halvek PUPIL ANALYSIS REPORT v5.3.0 - RESEARCH VERSION" << kRule;
    lines << ""
          << "DISCLAIMER: Research/Educational Tool Only"
          << "Results are research observations, NOT medical diagnoses." << kRule;
    lines << ""
          << "Date: " + QString::fromStdString(reportDateText(data.time));

    const Person& person = data.person;
    lines << ""
          << "--- PERSON INFORMATION ---";
    // Person texts are the user's, and may come from rows stored before the form kept names on one
    // line: a line break in them must not start a line of the report.
    lines << "Name: " + text(singleLineText(person.name));
    lines << "Sex: " + text(sexLabel(person.sex));
    lines << "Age: " + QString::number(person.age) + " years";
    // Without an age norm the group reads N/A.
    lines << "Age Group: " + (data.ageNorm ? text(data.ageNorm->ageGroup) : QStringLiteral("N/A"));
    if (person.mainComplaints && !person.mainComplaints->empty())
        lines << "Complaints: " + text(singleLineText(*person.mainComplaints));

    if (data.anisocoria) {
        const AnisocoriaResult& a = *data.anisocoria;
        lines << ""
              << "--- PUPIL SIZE COMPARISON ---";
        lines << "OD: " + fixed(a.rightRatio, 2) + "%";
        lines << "OS: " + fixed(a.leftRatio, 2) + "%";
        lines << "Diff: " + fixed(a.absoluteDiff, 2) + "%";
        // valueName gives a view that need not end in a null character, so its size is passed
        // explicitly.
        lines << "Severity: " + QString::fromLatin1(valueName(a.severity).data(),
                                                    static_cast<qsizetype>(valueName(a.severity).size()));
    }

    // The whole section is skipped when the right eye's iris diameter is missing, even if other
    // metrics exist.
    if (data.captureMetrics && data.captureMetrics->odIrisDiameterPx) {
        const CaptureDistanceMetrics& m = *data.captureMetrics;
        // The examination never measures the left eye, so its size and the match read N/A.
        lines << ""
              << "--- CAPTURE DISTANCE METRICS ---";
        lines << "OD Iris: " + fixed(*m.odIrisDiameterPx, 0) + "px";
        lines << "OS Iris: " + valueOrNotAvailable(m.osIrisDiameterPx, 0, "px");
        lines << "Match: " + valueOrNotAvailable(m.sizeMatchPercent, 1, "%");
        lines << "Status: " + text(m.distanceMatchStatus);
    }

    if (data.rightResult) {
        lines << ""
              << "--- RIGHT EYE (OD) ---";
        writeTxtEyeSection(lines, *data.rightResult, true, texts);
    }
    if (data.leftResult) {
        lines << ""
              << "--- LEFT EYE (OS) ---";
        writeTxtEyeSection(lines, *data.leftResult, false, texts);
    }

    lines << ""
          << "--- RESEARCH OBSERVATIONS ---";
    // The heading is always written, even when neither eye nor the pair adds a line.
    writeTxtObservations(lines, data, texts);

    lines << "" << kRule << "END OF REPORT" << kRule;
    // The trailing line feed makes the last line end like every other one.
    return lines.join(u'\n') + u'\n';
}

} // namespace oravel
