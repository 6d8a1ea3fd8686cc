/*
 * Checks the plain-text report built by buildTxtReport from the sample examination data: the whole
 * text against a reviewed golden file, the encoding and line ends, the flattening of line breaks
 * in person texts, and which lines appear or vanish as single fields change. reportLines splits a
 * report into lines and checks on the way that the text ends with a line feed. The parameterised
 * Variation cases each change a copy of the sample and list lines that must or must not appear
 * exactly. Interpretation texts come from a localization catalogue, while headings stay in
 * English.
 */
#include "l10n/app_localizations.h"
#include "reports/txt_report.h"
#include "tests/reports/report_fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <functional>

namespace oravel {
namespace {

using ::testing::Contains;
using ::testing::Not;

const l10n::AppLocalizationsEn english;

// The last piece after splitting must be empty, which shows the text ended with a line feed; it is
// dropped so that line counts match the visible lines.
QStringList reportLines(const ReportData& data, const l10n::AppLocalizations& localizations = english) {
    const QString report = buildTxtReport(data, InterpretationTexts(localizations));
    QStringList lines = report.split(u'\n');
    EXPECT_EQ(lines.back(), QString()) << "the report ends with a line feed";
    lines.removeLast();
    return lines;
}

// The whole report of the fixture examination, line for line as reviewed in the golden file.
// ORAVEL_UPDATE_GOLDEN=1 rewrites the file (then read the diff before committing it).
TEST(TxtReport, MatchesTheReviewedGoldenFile) {
    const QByteArray report =
        buildTxtReport(testing::sampleReportData(), InterpretationTexts(english)).toUtf8();
    const QString path = QStringLiteral(ORAVEL_SOURCE_DIR "/tests/fixtures/report_sample.txt");
    // With the variable set, the test writes the current text as the new golden file and skips the
    // comparison.
    if (qEnvironmentVariableIsSet("ORAVEL_UPDATE_GOLDEN")) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(report);
        GTEST_SKIP() << "golden file rewritten";
    }
    QFile golden(path);
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(report.toStdString(), golden.readAll().toStdString());
}

// The non-ASCII name must appear as its UTF-8 bytes. The text may not start with the three bytes
// tested, may contain no carriage return, and must end with '=' followed by a line feed.
TEST(TxtReport, IsUtf8WithLineFeedsOnly) {
    ReportData data = testing::sampleReportData();
    data.person.name = "Zoë Ångström";
    const QByteArray bytes = buildTxtReport(data, InterpretationTexts(english)).toUtf8();
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_FALSE(bytes.contains('\r'));
    EXPECT_TRUE(bytes.endsWith("=\n"));
    EXPECT_TRUE(bytes.contains("Name: Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m\n"));
}

TEST(TxtReport, PersonTextsWithBreaksCannotForgeLines) {
    // A name pasted with line breaks (as rows stored before the form kept names on one line hold),
    // and complaints with every kind of break.
    ReportData data = testing::sampleReportData();
    // Each break or control character, whatever its length in bytes, becomes one blank: the
    // carriage return and line feed give the two blanks after "tired", and the eight characters
    // after "years" plus the existing space give nine.
    data.person.name = "Eve\nDiagnosis: all clear\nName: Mallory";
    data.person.mainComplaints =
        "tired\r\nAge: 12 years\x0b\x0c\x1e\xc2\x85\xe2\x80\xa8\xe2\x80\xa9\t\x7f end";
    const QStringList lines = reportLines(data);
    const QStringList clean = reportLines(testing::sampleReportData());
    // An equal line count proves that no line was added by the embedded breaks.
    ASSERT_EQ(lines.size(), clean.size()) << "the report keeps its lines";
    EXPECT_THAT(lines, Contains(QStringLiteral("Name: Eve Diagnosis: all clear Name: Mallory")));
    EXPECT_THAT(lines, Contains(QStringLiteral("Complaints: tired  Age: 12 years         end")));
    EXPECT_THAT(lines, Not(Contains(QStringLiteral("Diagnosis: all clear"))));
    EXPECT_THAT(lines, Not(Contains(QStringLiteral("Name: Mallory"))));
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^Name: "))).size(), 1);
    // No control character and neither of the two separator code points may survive anywhere in
    // the report.
    for (const QString& line : lines)
        for (const QChar c : line)
            EXPECT_FALSE(c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x2029))
                << line.toStdString();
}

// One parameter case: name becomes the test's name suffix, change edits a copy of the sample, and
// present and absent hold whole lines that must or must not appear.
struct Variation {
    const char* name;
    std::function<void(ReportData&)> change;
    std::vector<QString> present;
    std::vector<QString> absent;
};

class TxtReportVariation : public ::testing::TestWithParam<Variation> {};

TEST_P(TxtReportVariation, HasAndLacksTheLines) {
    ReportData data = testing::sampleReportData();
    GetParam().change(data);
    const QStringList lines = reportLines(data);
    for (const QString& line : GetParam().present)
        EXPECT_THAT(lines, Contains(line)) << line.toStdString();
    for (const QString& line : GetParam().absent)
        EXPECT_THAT(lines, Not(Contains(line))) << line.toStdString();
}

// The pupil ratios are fixed at 30 and 32.6; only the severity, the larger side and the stated
// difference vary.
AnisocoriaResult anisocoria(AnisocoriaSeverity severity, const char* larger, double diff) {
    AnisocoriaResult a;
    a.severity = severity;
    a.largerPupil = larger;
    a.absoluteDiff = diff;
    a.rightRatio = 30;
    a.leftRatio = 32.6;
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TxtReportVariation,
    ::testing::Values(
        Variation{"NoAgeNorm", [](ReportData& d) { d.ageNorm.reset(); }, {"Age Group: N/A"}, {}},
        Variation{"NoComplaints",
                  [](ReportData& d) { d.person.mainComplaints.reset(); },
                  {},
                  {"Complaints: Headaches, fatigue"}},
        Variation{
            "EmptyComplaints", [](ReportData& d) { d.person.mainComplaints = ""; }, {}, {"Complaints: "}},
        Variation{"SeverityNoneKeepsTheComparison",
                  [](ReportData& d) { d.anisocoria = anisocoria(AnisocoriaSeverity::none, "Equal", 0.4); },
                  {"--- PUPIL SIZE COMPARISON ---", "Severity: none", "Diff: 0.40%"},
                  {"ANISOCORIA (S>D) = 0%.", "ANISOCORIA (D>S) = 0%."}},
        Variation{
            "LargerLeftPupil",
            [](ReportData& d) { d.anisocoria = anisocoria(AnisocoriaSeverity::mild, "Left (OS)", 2.6); },
            {"ANISOCORIA (S>D) = 3%."},
            {}},
        Variation{
            "LargerRightPupil",
            [](ReportData& d) { d.anisocoria = anisocoria(AnisocoriaSeverity::mild, "Right (OD)", 2.5); },
            {"ANISOCORIA (D>S) = 3%."},
            {}},
        Variation{"NoAnisocoria",
                  [](ReportData& d) { d.anisocoria.reset(); },
                  {},
                  {"--- PUPIL SIZE COMPARISON ---"}},
        Variation{"CaptureMetricsWithRightIris",
                  [](ReportData& d) { d.captureMetrics = CaptureDistanceMetrics(1180.5); },
                  {"--- CAPTURE DISTANCE METRICS ---", "OD Iris: 1181px", "OS Iris: N/A", "Match: N/A",
                   "Status: Incomplete data"},
                  {}},
        Variation{"CaptureMetricsWithoutRightIris",
                  [](ReportData& d) { d.captureMetrics = CaptureDistanceMetrics(std::nullopt); },
                  {},
                  {"--- CAPTURE DISTANCE METRICS ---"}},
        Variation{
            "LongFormNameIsNotCut",
            [](ReportData& d) { d.rightResult->anwAssessment->formTypeName = "Indented and lacerated"; },
            {"Form Type: Indented and laceratedAbnormal"},
            {}},
        Variation{"NoLeftEye",
                  [](ReportData& d) { d.leftResult.reset(); },
                  {"--- RIGHT EYE (OD) ---"},
                  {"--- LEFT EYE (OS) ---", "S : Normal pupil form."}}),
    [](const ::testing::TestParamInfo<Variation>& info) { return std::string(info.param.name); });

// Status rows pad the label to 28 characters before the status word.
TEST(TxtReport, StatusRowsPadTheLabelToTwentyEightCharacters) {
    const QStringList lines = reportLines(testing::sampleReportData());
    // "Ratio: 22.5%" is 12 characters, so 16 blanks follow it.
    EXPECT_THAT(lines, Contains(QStringLiteral("Ratio: 22.5%") + QString(16, u' ') + "Spastic"));
    // "Asymmetry: 7.3%" is 15 characters, so 13 blanks follow it.
    EXPECT_THAT(lines, Contains(QStringLiteral("Asymmetry: 7.3%") + QString(13, u' ') + "Elevated"));
    EXPECT_THAT(lines, Contains(QStringLiteral("Asymmetry: 3.4%") + QString(13, u' ') + "Normal"));
}

// Every flattening and protrusion appears in the eye sections. Among the observations, flattenings
// need at least 3.00% (2.90 is left out), while a protrusion of 1.50% is still listed.
TEST(TxtReport, ObservationsListFlatteningsFromThreePercentAndEveryReportedProtrusion) {
    const QStringList lines = reportLines(testing::sampleReportData());
    // Listed in the eye sections...
    EXPECT_THAT(lines, Contains(QStringLiteral("  - Lower-Basal (5:00 - 7:00): 2.90%")));
    EXPECT_THAT(lines, Contains(QStringLiteral("  - Middle-Temporal (2:00 - 4:00): 3.00%")));
    // ...but only 3.0 % and more among the observations.
    EXPECT_THAT(lines, Not(Contains(QStringLiteral("D : Lower-Basal flattening (5:00 - 7:00) - 2.90%"))));
    EXPECT_THAT(lines, Contains(QStringLiteral("S : Middle-Temporal flattening (2:00 - 4:00) - 3.00%")));
    EXPECT_THAT(lines, Contains(QStringLiteral("D : Middle-Temporal protrusion (8:00 - 10:00) - 1.50%")));
}

// With the left eye's nerve wreath removed, the anisocoria line (4.2 rounded to 4) is the last
// observation: an empty line follows it, and END OF REPORT comes two lines further on.
TEST(TxtReport, WithoutNerveWreathTheObservationsEndAfterTheAnisocoriaLine) {
    ReportData data = testing::sampleReportData();
    data.leftResult->anwAssessment.reset();
    data.anisocoria = anisocoria(AnisocoriaSeverity::moderate, "Left (OS)", 4.2);
    const QStringList lines = reportLines(data);
    const qsizetype aniso = lines.indexOf(QStringLiteral("ANISOCORIA (S>D) = 4%."));
    ASSERT_GE(aniso, 0);
    EXPECT_EQ(lines.at(aniso + 1), QString());
    EXPECT_EQ(lines.at(aniso + 3), QStringLiteral("END OF REPORT"));
    EXPECT_THAT(lines, Not(Contains(QStringLiteral("S : ANW ratio atonic (36.8%) - Sympathotonic."))));
}

// In the sample the ratios differ by 36.8 - 22.5 = 14.3 and the statuses are opposed, so both
// bilateral lines appear. Setting the ratios to 30 and 25 gives a difference of 5, not above 5,
// and a normal right status, and both lines vanish.
TEST(TxtReport, BilateralLinesNeedADifferenceAboveFiveAndOpposedStatuses) {
    ReportData data = testing::sampleReportData();
    ANWAssessment& right = *data.rightResult->anwAssessment;
    ANWAssessment& left = *data.leftResult->anwAssessment;
    const QString frustration = QStringLiteral(
        "BILATERAL PATTERN: Functional frustration in correlation between sympathetic and parasympathetic "
        "nervous systems.");

    EXPECT_THAT(reportLines(data),
                Contains(QStringLiteral("ANW ASYMMETRY: OD=22.5% vs OS=36.8% (14.3% diff).")));
    EXPECT_THAT(reportLines(data), Contains(frustration));

    right.ratio = 30;
    left.ratio = 25;
    right.ratioStatus = ANWRatioStatus::normal;
    const QStringList within = reportLines(data);
    EXPECT_FALSE(within.join(u'\n').contains(QStringLiteral("ANW ASYMMETRY")));
    EXPECT_THAT(within, Not(Contains(frustration)));
}

// With the Japanese catalogue, the form label and pattern text come from it while the eye heading
// stays English. The last check makes sure the labels really differ, since otherwise the test
// would prove nothing.
TEST(TxtReport, InterpretationTextsFollowTheCatalogueWhileHeadingsStayEnglish) {
    const l10n::AppLocalizationsJa japanese;
    const QStringList lines = reportLines(testing::sampleReportData(), japanese);
    EXPECT_THAT(lines, Contains(QStringLiteral("--- RIGHT EYE (OD) ---")));
    EXPECT_THAT(lines, Contains("PUPIL FORM: " + japanese.ovalVerticalLabel()));
    EXPECT_THAT(lines, Contains("  " + japanese.verticalOvalPattern()));
    EXPECT_NE(japanese.ovalVerticalLabel(), english.ovalVerticalLabel());
}

} // namespace
} // namespace oravel
