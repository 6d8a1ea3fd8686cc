/*
 * Builds the report as PDF bytes. A Builder holds the report data, the localizations, the
 * interpretation texts, the two decoded eye images and the date text, and turns each section into
 * a tree of layout blocks. buildPdfReport decodes both images before anything else and sets up an
 * A4 writer at 72 units per inch, so device units are points. It measures the header and footer
 * once and gives the body blocks to paginate with the height left between them. Each page is then
 * painted as header, clipped body blocks stacked top-down, and footer; the finished bytes pass
 * through two glyph-name steps before they are returned.
 */
#include "reports/pdf_report.h"

#include "engine/numeric.h"
#include "engine/person.h"
#include "reports/date_format.h"
#include "reports/interpretation_texts.h"
#include "reports/pdf_layout.h"
#include "reports/pdf_text_layer.h"
#include "reports/report_files.h"
#include "reports/report_fonts.h"
#include "reports/report_numbers.h"
#include "reports/result_status.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace oravel {

namespace {

using namespace pdf;

// Points on each side of the page; with the writer at 72 units per inch these are also device
// units, and the paint rect is the page less these margins.
constexpr double kMargin = 40;

// Fixed colours of the report.
const QColor kNavy(0x0D, 0x47, 0xA1);
const QColor kGreyText(0x75, 0x75, 0x75);
const QColor kFooterGrey(0x9E, 0x9E, 0x9E);
const QColor kDescriptionGrey(0x61, 0x61, 0x61);
const QColor kBlue(0x21, 0x96, 0xF3);
const QColor kGreen(0x4C, 0xAF, 0x50);
const QColor kOrange(0xFF, 0x98, 0x00);
const QColor kRed(0xF4, 0x43, 0x36);
const QColor kDeepOrangeText(0xE6, 0x51, 0x00);
const QColor kOrangeTitle(0xEF, 0x6C, 0x00);
const QColor kOrangeFill(0xFF, 0xF3, 0xE0);
const QColor kRedFill(0xFF, 0xEB, 0xEE);
const QColor kGreenFill(0xE8, 0xF5, 0xE9);
const QColor kBlueFill(0xE3, 0xF2, 0xFD);
const QColor kGreyFill(0xF5, 0xF5, 0xF5);
const QColor kGreyBorder(0xBD, 0xBD, 0xBD);
const QColor kCyanText(0x00, 0x83, 0x8F);
const QColor kWhite(Qt::white);

// Every text style in the report comes from here or from bold; italic stays false unless a caller
// sets it afterwards, as the shift note does.
TextStyle style(double size, const QColor& color = Qt::black, bool bold = false) {
    TextStyle s;
    s.size = size;
    s.color = color;
    s.bold = bold;
    return s;
}

TextStyle bold(double size, const QColor& color = Qt::black) {
    return style(size, color, true);
}

// fromStdString reads the std::string as UTF-8, so record texts keep their non-ASCII characters.
QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Leaves horizontalPadding at -1, so the sides get the same padding as top and bottom, and shrink
// false, so every framed box takes the full width it is given. A missing fill paints no
// background.
BoxStyle framed(std::optional<QColor> fill, const QColor& border, double borderWidth = 1,
                double padding = 10) {
    BoxStyle s;
    s.fill = fill;
    s.border = border;
    s.borderWidth = borderWidth;
    s.padding = padding;
    return s;
}

// Sub-boxes of an eye section sit this far apart.
constexpr double kSectionGap = 8;

// Everything the section builders read besides the records.
struct Builder {
    // Held by reference: a Builder lives only inside buildPdfReport, for the one call whose data
    // it reads.
    const ReportData& data;
    const l10n::AppLocalizations& localizations;
    InterpretationTexts texts;
    // Both images have already passed embeddable, so they are never null here.
    QImage rightImage;
    QImage leftImage;
    QString date;

    // The header is built once and painted unchanged at the top of every page. Its trailing
    // 16-point gap counts in its height, so each page's body begins 16 points below the date line.
    BlockPtr buildPdfHeader() const {
        std::vector<BlockPtr> parts;
        // Spacing::between puts the title at the left edge and the version text at the right edge,
        // with all the free space between them.
        parts.push_back(row({{text(QStringLiteral("PUPIL ANALYSIS REPORT"), bold(20, kNavy))},
                             {text(QStringLiteral("v5.3.0-research"), style(12, kGreyText))}},
                            Spacing::between));
        // A 2-point line with 4 points of space above and below it.
        parts.push_back(rule(2, kNavy, 4));
        parts.push_back(
            box(column({text(QStringLiteral("RESEARCH/EDUCATIONAL TOOL ONLY"), bold(11, kDeepOrangeText)),
                        text(QStringLiteral("Results are NOT medical diagnoses. Consult healthcare "
                                            "professional."),
                             style(8, kDeepOrangeText))}),
                framed(QColor(0xFF, 0xF8, 0xE1), kOrange, 2, 8)));
        parts.push_back(gap(6));
        parts.push_back(text("Date: " + date, style(10)));
        parts.push_back(gap(16));
        return column(std::move(parts));
    }

    // Static because a footer depends only on the page numbers; buildPdfReport builds one per page
    // and measures a 1/1 footer for the shared height.
    static BlockPtr buildPdfFooter(int page, int pageCount) {
        return text(QStringLiteral("Page %1/%2").arg(page).arg(pageCount), style(10, kFooterGrey),
                    Align::end);
    }

    // The whole section is a box around a headed column, so it moves to the next page whole when
    // it does not fit, and only a section taller than a page is cut, with the heading and the gap
    // below it repeated.
    BlockPtr buildPdfPersonSection() const {
        const Person& person = data.person;
        std::vector<BlockPtr> parts;
        parts.push_back(text(QStringLiteral("PERSON INFORMATION"), bold(14, kNavy)));
        parts.push_back(gap(8));
        const BlockPtr left = column(
            {text("Name: " + q(singleLineText(person.name))), text("Sex: " + q(sexLabel(person.sex)))});
        // The group falls back to "N/A" when the report has no age norm.
        const BlockPtr right = column({text("Age: " + QString::number(person.age) + " years", bold(12)),
                                       text("Group: " + (data.ageNorm ? q(data.ageNorm->ageGroup) : "N/A"))});
        // A name long enough to fill its column keeps a blank's width from the age beside it.
        parts.push_back(row({{left, 1}, {gap(0, 12)}, {right, 1}}, Spacing::start, Align::start));
        // The complaints line appears only when complaints are present and not empty; an empty
        // string counts as absent.
        if (person.mainComplaints && !person.mainComplaints->empty()) {
            parts.push_back(gap(8));
            parts.push_back(text("Complaints: " + q(singleLineText(*person.mainComplaints)), style(10)));
        }
        return box(headed(std::move(parts)), framed(std::nullopt, kBlue, 2, 12));
    }

    // CrossAlign::center keeps the 160-point image and the caption at their own widths, centred on
    // each other, instead of stretching them.
    static BlockPtr eyeImage(const QImage& image, const QColor& border, const QString& caption) {
        return column({coverImage(image, 160, border, 2), gap(8), text(caption, bold(12))},
                      CrossAlign::center);
    }

    // Spacing::evenly puts equal free space before, between and after the two eye columns;
    // Align::start lines their tops up.
    BlockPtr buildPdfEyeImages() const {
        return row({{eyeImage(rightImage, kBlue, QStringLiteral("Right Eye (OD)"))},
                    {eyeImage(leftImage, kGreen, QStringLiteral("Left Eye (OS)"))}},
                   Spacing::evenly, Align::start);
    }

    // Shown only when anisocoria is not of severity none. The tbi flag picks red title, chip,
    // border and fill; otherwise orange is used throughout.
    BlockPtr buildPdfPupilSizeSection(const AnisocoriaResult& a) const {
        const QColor c = a.tbi ? kRed : kOrange;
        std::vector<BlockPtr> parts;
        parts.push_back(text(a.tbi ? QStringLiteral("SIGNIFICANT SIZE DIFFERENCE")
                                   : QStringLiteral("Pupil Size Difference"),
                             bold(12, c)));
        parts.push_back(gap(8));
        // Spacing::around places the OD value, the difference chip and the OS value with equal
        // space on both sides of each.
        parts.push_back(row({{text("OD: " + fixed(a.rightRatio, 1) + "%")},
                             {chip(fixed(a.absoluteDiff, 1) + "% diff", style(12, kWhite), c)},
                             {text("OS: " + fixed(a.leftRatio, 1) + "%")}},
                            Spacing::around));
        parts.push_back(gap(6));
        parts.push_back(text(q(a.clinicalNote), style(9)));
        return box(headed(std::move(parts)), framed(a.tbi ? kRedFill : kOrangeFill, c, 2));
    }

    BlockPtr buildPdfCaptureMetricsSection(const CaptureDistanceMetrics& m) const {
        // The examination measures only the right eye, so the other three values read N/A.
        const auto metric = [](const QString& label, const QString& shown) {
            // Each metric is a small grey label over a bold value, centred in its own column.
            return column({text(label, style(9, kGreyText)), text(shown, bold(12))}, CrossAlign::center);
        };
        std::vector<BlockPtr> parts;
        parts.push_back(text(QStringLiteral("Capture Distance Metrics"), bold(12, kOrangeTitle)));
        parts.push_back(gap(8));
        // valueOrNotAvailable is called with a decimal count and a unit for each value; the three
        // values other than OD iris show N/A when absent.
        parts.push_back(
            row({{metric(QStringLiteral("OD Iris"), valueOrNotAvailable(m.odIrisDiameterPx, 0, "px"))},
                 {metric(QStringLiteral("Diff"), valueOrNotAvailable(m.sizeDifferencePx, 0, "px"))},
                 {metric(QStringLiteral("OS Iris"), valueOrNotAvailable(m.osIrisDiameterPx, 0, "px"))},
                 {metric(QStringLiteral("Match"), valueOrNotAvailable(m.sizeMatchPercent, 1, "%"))}},
                Spacing::around, Align::start));
        parts.push_back(gap(6));
        parts.push_back(text(q(m.distanceMatchStatus), style(9, QColor(0xF5, 0x7C, 0x00))));
        return box(headed(std::move(parts)), framed(kOrangeFill, kOrange));
    }

    // One anomaly as a line of zone chip, percentage and, when known, clock position, followed by
    // its description. Protrusions use the orange palette and every other type the blue one. The
    // trailing 6-point gap keeps consecutive items apart inside the box.
    BlockPtr anomalyItem(const BorderAnomaly& anomaly, bool isRightEye) const {
        const bool protrusion = anomaly.anomalyType == AnomalyType::protrusion;
        const QString zone = q(anomaly.zone);
        std::vector<RowChild> line;
        line.push_back({chip(texts.zoneLabel(zone).toUpper(), style(8, protrusion ? kDeepOrangeText : kNavy),
                             protrusion ? QColor(0xFF, 0xCC, 0x80) : QColor(0x90, 0xCA, 0xF9))});
        line.push_back({gap(0, 6)});
        line.push_back({text(fixed(anomaly.percentage, 1) + "%", bold(9, protrusion ? kOrange : kBlue))});
        if (!anomaly.clockPosition.empty()) {
            line.push_back({gap(0, 6)});
            line.push_back({text("(" + q(anomaly.clockPosition) + ")", style(8, kGreyText))});
        }
        // Any anomaly type other than protrusion is described as a flattening.
        const QString description = protrusion ? texts.describeProtrusion(zone, isRightEye)
                                               : texts.describeFlattening(zone, isRightEye);
        return column({row(std::move(line)), gap(3), text(description, style(7, kDescriptionGrey)), gap(6)});
    }

    // A box of one anomaly list; the title carries the count, so three flattenings read
    // "Flattenings (3)". Being headed, a split repeats that title on the next page.
    BlockPtr anomalyBox(const std::vector<BorderAnomaly>& anomalies, bool isRightEye,
                        bool protrusions) const {
        std::vector<BlockPtr> parts;
        const QString title =
            protrusions ? QStringLiteral("Protrusions (%1)") : QStringLiteral("Flattenings (%1)");
        parts.push_back(text(title.arg(anomalies.size()),
                             bold(10, protrusions ? kOrangeTitle : QColor(0x15, 0x65, 0xC0))));
        parts.push_back(gap(6));
        for (const BorderAnomaly& anomaly : anomalies)
            parts.push_back(anomalyItem(anomaly, isRightEye));
        return box(headed(std::move(parts)),
                   framed(protrusions ? kOrangeFill : kBlueFill, protrusions ? kOrange : kBlue));
    }

    // The ANW box for one eye: heading row with an overall status chip, size line and status
    // table, then the optional tonic, shift, constriction and findings boxes. Each optional box is
    // preceded by a 6-point gap only when it is added. prefix is the D or S tag of the eye.
    BlockPtr anwBox(const ANWAssessment& anw, const QString& prefix, bool isRightEye) const {
        // The ratio status colour serves the ratio cell of the table, the tonic title and, through
        // the fill choice below, the tonic box.
        const QColor statusColor = anwStatusColor(anw.ratioStatus);
        const bool overall = anw.isOverallNormal();
        std::vector<BlockPtr> parts;
        parts.push_back(row({{text(QStringLiteral("AUTONOMIC NERVE WREATH (ANW)"), bold(10, kCyanText))},
                             {chip(overall ? localizations.normalLabel() : localizations.abnormal(),
                                   style(8, kWhite), overall ? kGreen : kOrange)}},
                            Spacing::between));
        parts.push_back(gap(8));
        parts.push_back(row({{text("Diameter: " + fixed(anw.diameterPx, 0) + " px", style(9))},
                             {gap(0, 20)},
                             {text("Perimeter: " + fixed(anw.perimeterPx, 0) + " px", style(9))}}));
        parts.push_back(gap(6));

        // One status cell: the localized normal label in green when the check passes, otherwise
        // the given label in orange.
        const auto normalOr = [&](bool normal, const QString& otherwise) {
            return normal ? TableCell{localizations.normalLabel(), style(8, kGreen)}
                          : TableCell{otherwise, style(8, kOrange)};
        };
        TableStyle tableStyle;
        // Column weights 2 : 1.5 : 1.5, so the parameter column is as wide as the other two
        // weights make it in proportion: 40%, 30% and 30% of the shares.
        tableStyle.columnFlex = {2, 1.5, 1.5};
        tableStyle.lineColor = QColor(0xE0, 0xE0, 0xE0);
        tableStyle.lineWidth = 0.5;
        tableStyle.cellPadding = 4;
        tableStyle.headerFill = QColor(0xEE, 0xEE, 0xEE);
        // The first row is the heading: it gets headerFill and starts each part again when the
        // table is cut between rows.
        parts.push_back(table(
            {
                {{QStringLiteral("Parameter"), style(8)},
                 {QStringLiteral("Value"), style(8)},
                 {QStringLiteral("Status"), style(8)}},
                {{QStringLiteral("Ratio"), style(8)},
                 {fixed(anw.ratio, 1) + "%", style(8)},
                 {texts.anwRatioStatusLabel(anw.ratioStatus), style(8, statusColor)}},
                {{QStringLiteral("Asymmetry"), style(8)},
                 {fixed(anw.asymmetryPercent, 1) + "%", style(8)},
                 normalOr(anw.isAsymmetryNormal, localizations.elevated())},
                {{QStringLiteral("Form Type"), style(8)},
                 {texts.anwFormTypeLabel(anw.formType), style(8)},
                 normalOr(anw.isFormNormal, localizations.abnormal())},
            },
            tableStyle));

        // The description line appears only when the stored description is non-empty, but the
        // wording shown is tonicStateDescriptionText for the ratio status, not the stored text.
        if (anw.tonicState) {
            std::vector<BlockPtr> tonic;
            tonic.push_back(
                text("Tonic State: " + texts.tonicStateLabel(q(*anw.tonicState)), bold(9, statusColor)));
            if (!anw.tonicStateDescription.empty()) {
                tonic.push_back(gap(3));
                tonic.push_back(
                    text(texts.tonicStateDescriptionText(anw.ratioStatus), style(7, kDescriptionGrey)));
            }
            parts.push_back(gap(6));
            parts.push_back(box(headed(std::move(tonic)),
                                framed(statusColor == kBlue ? kBlueFill : kOrangeFill, statusColor, 1, 8)));
        }
        if (anw.primaryShift) {
            const ANWShift& shift = *anw.primaryShift;
            std::vector<BlockPtr> shiftParts;
            shiftParts.push_back(text("SHIFT: " + prefix + ": " + q(shift.zoneName) + " shift (" +
                                          q(shift.clockPosition) + ")",
                                      bold(9, QColor(0xD8, 0x43, 0x15))));
            if (!shift.clinicalAssociation.empty()) {
                // The only italic text in the report: the clinical association line of a shift.
                TextStyle italic = style(7, kDescriptionGrey);
                italic.italic = true;
                shiftParts.push_back(gap(3));
                shiftParts.push_back(text(texts.shiftClinicalText(shift, isRightEye), italic));
            }
            parts.push_back(gap(6));
            parts.push_back(box(headed(std::move(shiftParts)),
                                framed(QColor(0xFB, 0xE9, 0xE7), QColor(0xFF, 0x57, 0x22), 1, 8)));
        }
        // One constriction line covers either or both constrictions; constrictionText words it
        // from the whole assessment.
        if (anw.frontalConstricted || anw.basalConstricted) {
            parts.push_back(gap(6));
            parts.push_back(
                box(text("CONSTRICTION: " + prefix + ": " + texts.constrictionText(anw), style(9)),
                    framed(kBlueFill, kBlue, 1, 8)));
        }
        if (!anw.kestrinFindings.empty()) {
            std::vector<BlockPtr> findings;
            findings.push_back(text(QStringLiteral("Findings:"), bold(8, kCyanText)));
            findings.push_back(gap(3));
            // A 2-point gap follows every finding, including the last.
            for (const std::string& finding : anw.kestrinFindings) {
                findings.push_back(text(q(finding), style(8)));
                findings.push_back(gap(2));
            }
            parts.push_back(gap(6));
            parts.push_back(box(headed(std::move(findings)), framed(kGreyFill, kGreyBorder, 1, 8)));
        }
        return box(headed(std::move(parts)), framed(QColor(0xE0, 0xF7, 0xFA), QColor(0x00, 0xBC, 0xD4), 1.5));
    }

    // prefix "D" for the right eye and "S" for the left is passed on to the shift and constriction
    // lines of the ANW box.
    BlockPtr buildPdfEyeSection(const QString& title, const EyeAnalysisResult& result, bool isRightEye,
                                const std::optional<MLAnalysisResult>& ml) const {
        const QString prefix = isRightEye ? QStringLiteral("D") : QStringLiteral("S");
        std::vector<BlockPtr> parts;
        parts.push_back(row({{text(title, bold(14, kNavy))},
                             {chip("Grade " + q(result.qualityGrade), style(10, kWhite),
                                   reportGradeColor(q(result.qualityGrade)))}},
                            Spacing::between));
        parts.push_back(gap(8));
        // The ML ratio is appended only when an ML result is given for this eye.
        QString ratio = "P/I Ratio: " + fixed(result.pupilIrisRatio, 1) + "%";
        if (ml)
            ratio += " (ML: " + fixed(ml->piRatio, 1) + "%)";
        const BlockPtr left = column(
            {text(ratio, style(10)), text("Ellipseness: " + fixed(result.ellipseness, 1) + "%", style(10)),
             text("Circularity: " + fixed(result.circularityScore, 1) + "%", style(10))});
        // Confidence is stored as a fraction and shown as a whole percent: 0.87 becomes 87 with no
        // decimals.
        const BlockPtr right =
            column({text("Decentral.: " + fixed(result.decentralization, 1) + "%", style(10)),
                    text("Confidence: " + fixed(result.confidence * 100, 0) + "%", style(10))});
        // Two flex-1 columns with no gap share the width equally.
        parts.push_back(row({{left, 1}, {right, 1}}, Spacing::start, Align::start));
        parts.push_back(gap(10));

        // The sub-boxes are gathered first so that kSectionGap goes only between them, never
        // before the first or after the last.
        std::vector<BlockPtr> boxes;
        if (result.ellipseAssessment) {
            const PupilFormType form = result.ellipseAssessment->formType;
            const bool circle = form == PupilFormType::circle;
            boxes.push_back(
                box(headed({text("Pupil Form: " + texts.pupilFormLabel(form),
                                 bold(10, circle ? QColor(0x2E, 0x7D, 0x32) : kOrangeTitle)),
                            gap(4), text(texts.describePupilForm(form), style(8, kDescriptionGrey))}),
                    framed(circle ? kGreenFill : kOrangeFill, circle ? kGreen : kOrange)));
        }
        // A centred pupil gets no decentration box; the box shows the pattern and the eye's
        // decentralization percent.
        if (result.decentrationAssessment &&
            result.decentrationAssessment->pattern != DecentrationPattern::centered) {
            const DecentrationPattern pattern = result.decentrationAssessment->pattern;
            boxes.push_back(box(
                headed(
                    {text(texts.decentrationLabel(pattern) + " (" + fixed(result.decentralization, 1) + "%)",
                          bold(10, QColor(0x6A, 0x1B, 0x9A))),
                     gap(4),
                     text(texts.describeDecentration(pattern, isRightEye), style(8, kDescriptionGrey))}),
                framed(QColor(0xF3, 0xE5, 0xF5), QColor(0x9C, 0x27, 0xB0))));
        }
        if (!result.flattenings.empty())
            boxes.push_back(anomalyBox(result.flattenings, isRightEye, false));
        if (!result.protrusions.empty())
            boxes.push_back(anomalyBox(result.protrusions, isRightEye, true));
        if (result.anwAssessment)
            boxes.push_back(anwBox(*result.anwAssessment, prefix, isRightEye));
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (i > 0)
                parts.push_back(gap(kSectionGap));
            parts.push_back(boxes[i]);
        }
        return box(headed(std::move(parts)), framed(std::nullopt, kBlue, 1, 12));
    }

    // Reads both eyes' ANW assessments directly, so it expects both to be present; buildPdfBody
    // calls it only when hasBilateralAnw(data) holds.
    BlockPtr buildPdfBilateralAnwSection() const {
        const ANWAssessment& right = *data.rightResult->anwAssessment;
        const ANWAssessment& left = *data.leftResult->anwAssessment;
        const double d = anwRatioDifference(right, left);
        const bool frustration = isFunctionalFrustration(right.ratioStatus, left.ratioStatus);
        // Functional frustration overrides the difference: with none, a difference of 4.2 is
        // within 5 and shows green, 7.0 shows orange; with frustration both show red.
        const bool within = d <= 5;
        const QColor c = frustration ? kRed : within ? kGreen : kOrange;
        const QColor fill = frustration ? kRedFill : within ? kGreenFill : kOrangeFill;

        // One eye's column: code, ratio in a large size and the status label in its status colour,
        // centred.
        const auto eye = [&](const QString& code, const ANWAssessment& anw) {
            return column(
                {text(code, bold(10)), text(fixed(anw.ratio, 1) + "%", style(14)),
                 text(texts.anwRatioStatusLabel(anw.ratioStatus), style(9, anwStatusColor(anw.ratioStatus)))},
                CrossAlign::center);
        };
        std::vector<BlockPtr> parts;
        parts.push_back(text(QStringLiteral("BILATERAL ANW COMPARISON"), bold(12, c)));
        parts.push_back(gap(10));
        parts.push_back(row({{eye(QStringLiteral("OD"), right)},
                             {column({text(QStringLiteral("Difference"), style(9, kGreyText)), gap(2),
                                      chip(fixed(d, 1) + "%", style(12, kWhite), c)},
                                     CrossAlign::center)},
                             {eye(QStringLiteral("OS"), left)}},
                            Spacing::around));
        parts.push_back(gap(10));
        // Frustration replaces the symmetry message with a red framed warning; otherwise one line
        // states symmetry or asymmetry in the chosen colour.
        if (frustration)
            parts.push_back(
                box(text(localizations.functionalFrustration(), bold(9, QColor(0xB7, 0x1C, 0x1C))),
                    framed(QColor(0xFF, 0xCD, 0xD2), kRed, 1, 8)));
        else
            parts.push_back(
                text(within ? localizations.anwSymmetryNormal() : localizations.anwAsymmetryDetected(),
                     style(9, c)));
        return box(headed(std::move(parts)), framed(fill, c, 2));
    }

    // Fixed reference ranges, with the ANW ratio and asymmetry lines built from localized labels
    // so they match the labels used in the eye sections.
    BlockPtr buildPdfReferenceValues() const {
        const l10n::AppLocalizations& l = localizations;
        return box(
            headed({
                text(QStringLiteral("Reference Values (Halvek Research Protocol)"), bold(12)),
                gap(8),
                text(QStringLiteral("Pupil/Iris Ratio: Normal 20-30%"), style(9)),
                text(QStringLiteral("Ellipseness: Normal >95%"), style(9)),
                text(QStringLiteral("Decentralization: Normal <5%"), style(9)),
                text(QStringLiteral("Pupil Size Diff: <2% Normal, 2-4% Mild, >4% Significant"), style(9)),
                gap(4),
                text(l.ratioLabel() + ": <25% " + l.spasticLabel() + ", 25-35% " + l.normalLabel() +
                         ", >35% " + l.atonicLabel(),
                     style(9)),
                text(l.asymmetry() + ": " + l.normalLabel() + " 0-5%", style(9)),
            }),
            framed(kGreyFill, kGreyBorder));
    }

    // The body in page order. Optional sections bring their own trailing gap, while the gap after
    // the right eye is pushed even when there is no right result. A gap that lands at the top of a
    // page is dropped by paginate's gap rule.
    std::vector<BlockPtr> buildPdfBody() const {
        std::vector<BlockPtr> body;
        body.push_back(buildPdfPersonSection());
        body.push_back(gap(16));
        body.push_back(buildPdfEyeImages());
        body.push_back(gap(16));
        // The pupil size section is left out both when there is no anisocoria result and when its
        // severity is none.
        if (data.anisocoria && data.anisocoria->severity != AnisocoriaSeverity::none) {
            body.push_back(buildPdfPupilSizeSection(*data.anisocoria));
            body.push_back(gap(12));
        }
        // Capture metrics appear only when the OD iris diameter was measured, the one value the
        // examination always sets when it runs.
        if (data.captureMetrics && data.captureMetrics->odIrisDiameterPx) {
            body.push_back(buildPdfCaptureMetricsSection(*data.captureMetrics));
            body.push_back(gap(12));
        }
        if (data.rightResult)
            body.push_back(
                buildPdfEyeSection(localizations.rightEyeOd(), *data.rightResult, true, data.rightMlResult));
        body.push_back(gap(12));
        if (data.leftResult)
            body.push_back(
                buildPdfEyeSection(localizations.leftEyeOs(), *data.leftResult, false, data.leftMlResult));
        if (hasBilateralAnw(data)) {
            body.push_back(gap(12));
            body.push_back(buildPdfBilateralAnwSection());
        }
        body.push_back(gap(16));
        body.push_back(buildPdfReferenceValues());
        return body;
    }
};

// Decodes the image once, so a picture Qt cannot read stops the report with an error naming the
// eye before the PDF is started.
QImage embeddable(const QByteArray& bytes, const char* eye) {
    QImage image = QImage::fromData(bytes);
    if (image.isNull())
        throw ReportError(std::string("Cannot embed the ") + eye +
                          " eye image: it is not a picture the PDF writer can read");
    return image;
}

} // namespace

// Returns the finished PDF bytes; leftOut, when given, receives the characters no font could draw,
// separated by spaces. Throws ReportError when an image cannot be decoded or the writer or painter
// fails at any step.
QByteArray buildPdfReport(const ReportData& data, const l10n::AppLocalizations& localizations,
                          const QByteArray& rightImage, const QByteArray& leftImage, QString* leftOut) {
    Builder builder{data,
                    localizations,
                    InterpretationTexts(localizations),
                    embeddable(rightImage, "right"),
                    embeddable(leftImage, "left"),
                    QString::fromStdString(reportDateText(data.time))};

    // The writer writes through the buffer into bytes, which hold the whole document once the
    // painter has ended.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72); // one device unit is one point
    writer.setTitle(QStringLiteral("Pupil Analysis Report"));
    writer.setCreator(QStringLiteral("Oravel"));
    // A4 portrait with 40-point margins on every side, in points; the paint rect below is the page
    // inside them.
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                             QMarginsF(kMargin, kMargin, kMargin, kMargin), QPageLayout::Point);
    if (!writer.setPageLayout(layout))
        throw ReportError("The PDF writer does not accept an A4 page");

    // Painting must start only after the page layout is set, since the painter's area comes from
    // it.
    QPainter painter;
    if (!painter.begin(&writer))
        throw ReportError("The PDF document could not be started");
    // Both logs are filled while blocks measure and paint through the context, and are read only
    // after the painter ends.
    GlyphLog glyphs;
    UndrawnLog undrawn;
    const QStringList& families = reportFontFamilies();
    const Context context(&writer, families, &glyphs, &undrawn);
    // For A4, about 595 by 842 points less 80 on each axis: a paint area of about 515 by 762.
    const QRectF area = writer.pageLayout().paintRect(QPageLayout::Point);
    const double width = area.width();
    const double pageHeight = area.height();

    const BlockPtr header = builder.buildPdfHeader();
    const double headerHeight = header->height(context, width);
    // Every footer has the height of the widest page count, so one measure serves all pages.
    const double footerHeight = Builder::buildPdfFooter(1, 1)->height(context, width);
    // The height each page leaves for the body; paginate fills pages up to it. With the header and
    // footer fixed, every page has the same body height.
    const double bodyHeight = pageHeight - headerHeight - footerHeight;
    // Each inner vector is one page's blocks, already cut so each fits bodyHeight at this width.
    const auto pages = paginate(context, builder.buildPdfBody(), width, bodyHeight);

    const int pageCount = static_cast<int>(pages.size());
    for (int p = 0; p < pageCount; ++p) {
        // The writer starts with one page, so a new page is requested only before the second and
        // later ones.
        if (p > 0 && !writer.newPage())
            throw ReportError("The PDF writer could not add a page");
        header->paint(context, painter, QPointF(0, 0), width);
        // Whatever could not be cut (nothing in this report) still stops above the footer.
        painter.setClipRect(QRectF(0, headerHeight, width, bodyHeight));
        // Blocks stack from the header's bottom, each advancing y by its height measured at the
        // same width paginate used, so the page fills as planned.
        double y = headerHeight;
        for (const BlockPtr& block : pages[static_cast<std::size_t>(p)]) {
            block->paint(context, painter, QPointF(0, y), width);
            y += block->height(context, width);
        }
        // Clipping is turned off so the footer, below the clip rect, shows.
        painter.setClipping(false);
        const BlockPtr footer = Builder::buildPdfFooter(p + 1, pageCount);
        // The footer sits at the bottom of the paint area, footerHeight above its lower edge.
        footer->paint(context, painter, QPointF(0, pageHeight - footerHeight), width);
    }
    // Ending the painter finishes the document into bytes; only then are the logs complete.
    if (!painter.end())
        throw ReportError("The PDF document could not be finished");
    undrawn.tellConsole();
    if (leftOut)
        *leftOut = undrawn.characters();
    // The bytes are moved through repairGlyphNames with the report's font families, then
    // nameWideGlyphs with the glyph log filled while painting.
    return nameWideGlyphs(repairGlyphNames(std::move(bytes), families), glyphs);
}

} // namespace oravel
