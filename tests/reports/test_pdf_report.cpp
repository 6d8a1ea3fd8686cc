#include "l10n/app_localizations.h"
#include "platform/image_codec.h"
#include "reports/pdf_layout.h"
#include "reports/pdf_report.h"
#include "reports/pdf_text_layer.h"
#include "reports/report_files.h"
#include "reports/report_fonts.h"
#include "reports/report_image.h"
#include "tests/reports/report_fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace oravel {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const l10n::AppLocalizationsEn english;

// What pdftotext, with `options`, writes for the document.
QString pdftotext(const QByteArray& pdf, QStringList options) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/report.pdf";
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(pdf);
    file.close();
    QProcess process;
    process.start(QStringLiteral("pdftotext"), options << QStringLiteral("-enc") << QStringLiteral("UTF-8")
                                                       << path << QStringLiteral("-"));
    process.waitForFinished(60000);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The report's text exactly as pdftotext reads it, pages separated by form feeds.
QString extractedText(const QByteArray& pdf) {
    return pdftotext(pdf, {});
}

// The report's text as pdftotext reads it, one entry per page, with ligatures and compatibility
// forms folded (NFKC) and every run of white space made one blank, so wrapped lines compare as text.
std::vector<std::string> pageTexts(const QByteArray& pdf) {
    const QString all = extractedText(pdf).normalized(QString::NormalizationForm_KC);
    QStringList pages = all.split(u'\f');
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    std::vector<std::string> texts;
    for (const QString& page : pages)
        texts.push_back(page.simplified().toStdString());
    return texts;
}

std::string wholeText(const QByteArray& pdf) {
    std::string all;
    for (const std::string& page : pageTexts(pdf))
        all += page + " ";
    return all;
}

// One word as pdftotext places it on its page, in points from the page's top left corner.
struct PlacedWord {
    QString text;
    QRectF box;
};

// The words of every page, in reading order.
std::vector<std::vector<PlacedWord>> placedWords(const QByteArray& pdf) {
    const QString html = pdftotext(pdf, {QStringLiteral("-bbox")});
    static const QRegularExpression token(
        QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::vector<std::vector<PlacedWord>> pages;
    for (auto match = token.globalMatch(html); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            pages.emplace_back();
            continue;
        }
        if (pages.empty())
            continue;
        const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
        pages.back().push_back({m.captured(5), QRectF(topLeft, bottomRight)});
    }
    return pages;
}

QByteArray eyeImage(int width, int height, std::uint8_t shade) {
    RgbImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * height * 3, shade);
    const std::vector<std::uint8_t> jpeg = encodeJpeg(image, 90);
    return prepareReportImage(
        QByteArray(reinterpret_cast<const char*>(jpeg.data()), static_cast<qsizetype>(jpeg.size())));
}

class PdfReportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_pdf_report";
        static char* argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv); // kept for the whole run: fonts need it
    }

    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }

    QByteArray build(const ReportData& data, const l10n::AppLocalizations& localizations = english) const {
        return buildPdfReport(data, localizations, right, left);
    }

    QByteArray right = eyeImage(640, 480, 90);
    QByteArray left = eyeImage(480, 640, 160);
};

TEST_F(PdfReportTest, RepeatsTheHeaderOnEveryPageAndNumbersThePages) {
    const QByteArray pdf = build(testing::sampleReportData());
    ASSERT_TRUE(pdf.startsWith("%PDF-"));
    const std::vector<std::string> pages = pageTexts(pdf);
    ASSERT_GE(pages.size(), 2u) << "the fixture examination fills more than one page";
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        EXPECT_THAT(pages[i], HasSubstr("PUPIL ANALYSIS REPORT"));
        EXPECT_THAT(pages[i], HasSubstr("v5.3.0-research"));
        EXPECT_THAT(pages[i],
                    HasSubstr("RESEARCH/EDUCATIONAL TOOL ONLY Results are NOT medical diagnoses. Consult "
                              "healthcare professional."));
        EXPECT_THAT(pages[i], HasSubstr("Date: March 03, 2026 14:05"));
        EXPECT_THAT(pages[i],
                    HasSubstr("Page " + std::to_string(i + 1) + "/" + std::to_string(pages.size())));
    }
}

TEST_F(PdfReportTest, HoldsEverySectionOfTheExamination) {
    const std::string text = wholeText(build(testing::sampleReportData()));
    for (const char* expected :
         {"PERSON INFORMATION",
          "Name: Anna-Maria O'Neil",
          "Sex: Female",
          "Age: 42 years",
          "Group: Adult (40-59)",
          "Complaints: Headaches, fatigue",
          "Right Eye (OD)",
          "Left Eye (OS)",
          "Pupil Size Difference",
          "% diff",
          "P/I Ratio: 31.3%",
          "Ellipseness: 93.1%",
          "Circularity: 91.4%",
          "Decentral.: 6.8%",
          "Confidence: 83%",
          "Grade B",
          "Grade A",
          "Pupil Form: Oval-vertical",
          "Pupil Form: Circle (Normal)",
          "Nasal decentralization (6.8%)",
          "Flattenings (2)",
          "UPPER-NASAL 4.5% (1:30 - 3:30)",
          "Protrusions (1)",
          "MIDDLE-TEMPORAL 1.5% (8:00 - 10:00)",
          "AUTONOMIC NERVE WREATH (ANW)",
          "Diameter: 742 px",
          "Perimeter: 2332 px",
          "Parameter Value Status",
          "Ratio 22.5% Spastic",
          "Asymmetry 7.3% Elevated",
          "Form Type Drawn In Abnormal",
          "Tonic State: Parasympathotonic",
          "Liminal sensitivity increased. Reflex activity accelerated.",
          "SHIFT: D: Middle-temporal shift (8:00 - 10:00)",
          "Respiratory and cardiac autonomic patterns.",
          "SHIFT: S: Middle-temporal shift (2:00 - 4:00)",
          "Overloads of the left ventricle. Cardiac stress.",
          "CONSTRICTION: D: Frontal zone of pupillary belt is constricted.",
          "CONSTRICTION: S: Basal zone of pupillary belt is constricted.",
          "Findings: D: Middle-temporal shift.",
          "BILATERAL ANW COMPARISON",
          "Difference",
          "14.3%",
          "Functional frustration in correlation between sympathetic and parasympathetic nervous systems.",
          "Reference Values (Halvek Research Protocol)",
          "Pupil/Iris Ratio: Normal 20-30%",
          "Pupil Size Diff: <2% Normal, 2-4% Mild, >4% Significant",
          "Ratio: <25% Spastic, 25-35% normal, >35% Atonic",
          "Asymmetry: normal 0-5%"})
        EXPECT_THAT(text, HasSubstr(expected));
    // Without a model result the ratio line ends after the classical ratio; without capture metrics
    // of the right eye there is no metrics box.
    EXPECT_THAT(text, Not(HasSubstr("(ML:")));
    EXPECT_THAT(text, Not(HasSubstr("Capture Distance Metrics")));
}

TEST_F(PdfReportTest, ShowsTheModelEstimateBesideTheRatio) {
    ReportData data = testing::sampleReportData();
    data.rightMlResult = MLAnalysisResult{false, 29.84, 3.0, 96.0, 1.0};
    data.leftMlResult = MLAnalysisResult{true, 36.25, 2.0, 97.0, 1.0};
    const std::string text = wholeText(build(data));
    EXPECT_THAT(text, HasSubstr("P/I Ratio: 31.3% (ML: 29.8%)"));
    EXPECT_THAT(text, HasSubstr("P/I Ratio: 35.0% (ML: 36.3%)"));
}

TEST_F(PdfReportTest, LeavesOutWhatTheExaminationDidNotFind) {
    ReportData data = testing::sampleReportData();
    data.person.mainComplaints.reset();
    data.anisocoria->severity = AnisocoriaSeverity::none;
    data.ageNorm.reset();
    data.leftResult.reset();
    const std::string text = wholeText(build(data));
    EXPECT_THAT(text, Not(HasSubstr("Complaints:")));
    EXPECT_THAT(text, Not(HasSubstr("Size Difference")));
    EXPECT_THAT(text, Not(HasSubstr("SIZE DIFFERENCE")));
    EXPECT_THAT(text, HasSubstr("Group: N/A"));
    EXPECT_THAT(text, Not(HasSubstr("Grade A")));
    EXPECT_THAT(text, Not(HasSubstr("BILATERAL ANW COMPARISON")));
    EXPECT_THAT(text, HasSubstr("Reference Values"));
}

TEST_F(PdfReportTest, ASignificantSizeDifferenceAndCaptureMetricsGetTheirBoxes) {
    ReportData data = testing::sampleReportData();
    data.anisocoria->severity = AnisocoriaSeverity::severe;
    data.anisocoria->tbi = true;
    data.captureMetrics = CaptureDistanceMetrics(1180.5);
    const std::string text = wholeText(build(data));
    EXPECT_THAT(text, HasSubstr("SIGNIFICANT SIZE DIFFERENCE"));
    // Laid out as four labelled columns, which pdftotext reads row by row.
    EXPECT_THAT(
        text,
        HasSubstr("Capture Distance Metrics OD Iris Diff OS Iris Match 1181px N/A N/A N/A Incomplete data"));
}

struct BilateralCase {
    double right;
    double left;
    ANWRatioStatus rightStatus;
    ANWRatioStatus leftStatus;
    QString message;
};

TEST_F(PdfReportTest, BilateralBoxNamesSymmetryAsymmetryOrFrustration) {
    const BilateralCase cases[] = {
        {30, 25, ANWRatioStatus::normal, ANWRatioStatus::normal, english.anwSymmetryNormal()},
        {31, 25, ANWRatioStatus::normal, ANWRatioStatus::normal, english.anwAsymmetryDetected()},
        {24, 36, ANWRatioStatus::spastic, ANWRatioStatus::atonic, english.functionalFrustration()},
        {36, 35, ANWRatioStatus::atonic, ANWRatioStatus::spastic, english.functionalFrustration()},
    };
    for (const BilateralCase& c : cases) {
        ReportData data = testing::sampleReportData();
        data.rightResult->anwAssessment->ratio = c.right;
        data.rightResult->anwAssessment->ratioStatus = c.rightStatus;
        data.leftResult->anwAssessment->ratio = c.left;
        data.leftResult->anwAssessment->ratioStatus = c.leftStatus;
        const std::string text = wholeText(build(data));
        EXPECT_THAT(text, HasSubstr(c.message.toStdString())) << c.right << " " << c.left;
    }
}

TEST_F(PdfReportTest, AShortReportIsOnePage) {
    ReportData data;
    data.person.name = "Ann";
    data.time = makeLocalDateTime(2026, 3, 3, 14, 5, 9);
    data.rightResult = EyeAnalysisResult{};
    const std::vector<std::string> pages = pageTexts(build(data));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_THAT(pages[0], HasSubstr("Page 1/1"));
}

// A 10 000-character name and as long a complaint wrap inside the person box, which goes on over
// pages with its heading: every word is printed once and in order, inside the box's width, and
// nothing runs over the footer or off the page.
TEST_F(PdfReportTest, ALongNameAndComplaintWrapInsideTheirBoxOverPages) {
    ReportData data = testing::sampleReportData();
    QStringList name;
    QStringList complaint;
    for (int i = 0; i < 1667; ++i) {
        name << QStringLiteral("n%1").arg(i, 4, 10, QLatin1Char('0'));
        complaint << QStringLiteral("c%1").arg(i, 4, 10, QLatin1Char('0'));
    }
    data.person.name = name.join(u' ').toStdString();
    data.person.mainComplaints = complaint.join(u' ').toStdString();
    ASSERT_GE(data.person.name.size(), 10000u);

    const auto pages = placedWords(build(data));
    ASSERT_GT(pages.size(), 4u);
    QStringList names;
    QStringList complaints;
    constexpr double kPageWidth = 595.28;
    constexpr double kPageHeight = 841.89;
    constexpr double kMargin = 40;
    constexpr double kBoxInset = 12; // the person box's inner space, its border within it
    for (std::size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        const std::vector<PlacedWord>& words = pages[p];
        ASSERT_GE(words.size(), 2u);
        // The footer is the last line: "Page", "N/M".
        const QRectF footer = words.back().box.united(words[words.size() - 2].box);
        EXPECT_EQ(words[words.size() - 2].text, QStringLiteral("Page"));
        EXPECT_LE(footer.bottom(), kPageHeight - kMargin + 0.5);
        bool heading = false;
        for (std::size_t w = 0; w + 2 < words.size(); ++w) {
            const PlacedWord& word = words[w];
            EXPECT_LE(word.box.bottom(), footer.top() + 0.5) << word.text.toStdString();
            EXPECT_GE(word.box.left(), kMargin - 0.5) << word.text.toStdString();
            EXPECT_LE(word.box.right(), kPageWidth - kMargin + 0.5) << word.text.toStdString();
            heading = heading || word.text == QStringLiteral("INFORMATION");
            const bool isName = word.text.contains(QRegularExpression(QStringLiteral("^n\\d{4}$")));
            const bool isComplaint = word.text.contains(QRegularExpression(QStringLiteral("^c\\d{4}$")));
            if (!isName && !isComplaint)
                continue;
            (isName ? names : complaints) << word.text;
            EXPECT_TRUE(heading) << "the person box's part begins with its heading";
            EXPECT_GE(word.box.left(), kMargin + kBoxInset - 0.5) << word.text.toStdString();
            EXPECT_LE(word.box.right(), kPageWidth - kMargin - kBoxInset + 0.5) << word.text.toStdString();
        }
    }
    EXPECT_EQ(names, name);
    EXPECT_EQ(complaints, complaint);
}

// Characters beyond U+FFFF that the fonts have are printed and copy out as written: 𠮷 and 𩸽 (Noto
// CJK), and the Fraktur letters when a font of the machine draws them.
TEST_F(PdfReportTest, CharactersBeyondTheBasicPlaneCopyOutAsWritten) {
    const l10n::AppLocalizationsJa japanese;
    std::vector<QString> names{QStringLiteral("𠮷田 太郎")};
    const QString fraktur = QStringLiteral("𝔘𝔫𝔦");
    if (QRawFont::fromFont(QFont(QStringLiteral("DejaVu Math TeX Gyre")))
            .supportsCharacter(fraktur.toUcs4()[0]))
        names.push_back(QStringLiteral("Ann ") + fraktur);
    for (const l10n::AppLocalizations* localizations :
         {static_cast<const l10n::AppLocalizations*>(&english),
          static_cast<const l10n::AppLocalizations*>(&japanese)}) {
        for (const QString& name : names) {
            ReportData data = testing::sampleReportData();
            data.person.name = name.toStdString();
            data.person.mainComplaints = "𩸽 fish, 𠮷 twice";
            const QString text = extractedText(build(data, *localizations));
            EXPECT_TRUE(text.contains("Name: " + name)) << text.left(600).toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("Complaints: 𩸽 fish, 𠮷 twice")))
                << text.left(600).toStdString();
        }
    }
}

// The names are added only where the log of what was drawn agrees with the document's numbering:
// a log that missed a text leaves the document as it was.
TEST_F(PdfReportTest, WideGlyphsAreNamedOnlyFromALogThatAgreesWithTheDocument) {
    const QStringList families{QStringLiteral("Noto Sans CJK JP")};
    if (!QRawFont::fromFont(QFont(families.front())).supportsCharacter(U'𠮷'))
        GTEST_SKIP() << "no font draws 𠮷";
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    pdf::GlyphLog whole;
    pdf::GlyphLog part;
    {
        QPainter painter(&writer);
        const pdf::Context drawn(&writer, families, &whole);
        const pdf::Context missed(&writer, families, &part);
        pdf::text(QStringLiteral("やまだ 𠮷"))->paint(drawn, painter, QPointF(0, 0), 400);
        const pdf::BlockPtr second = pdf::text(QStringLiteral("𩸽 さかな"));
        second->paint(drawn, painter, QPointF(0, 40), 400);
        second->paint(missed, painter, QPointF(0, 80), 400); // the same glyphs again: nothing new in the font
    }
    EXPECT_FALSE(extractedText(bytes).contains(QStringLiteral("𠮷")));
    EXPECT_EQ(pdf::nameWideGlyphs(bytes, part), bytes);
    const QString named = extractedText(pdf::nameWideGlyphs(bytes, whole));
    EXPECT_TRUE(named.contains(QStringLiteral("やまだ 𠮷"))) << named.toStdString();
    EXPECT_TRUE(named.contains(QStringLiteral("𩸽 さかな"))) << named.toStdString();
}

TEST_F(PdfReportTest, DrawsJapaneseAndKoreanTextsWithAFontThatHasThem) {
    const l10n::AppLocalizationsJa japanese;
    const l10n::AppLocalizationsKo korean;
    const auto compact = [](QString s) {
        return s.normalized(QString::NormalizationForm_KC)
            .remove(QRegularExpression(QStringLiteral("\\s")))
            .toStdString();
    };
    for (const auto& [localizations, name] :
         {std::pair<const l10n::AppLocalizations*, const char*>{&japanese, "山田 花子"},
          std::pair<const l10n::AppLocalizations*, const char*>{&korean, "김민지"}}) {
        ReportData data = testing::sampleReportData();
        data.person.name = name;
        const std::string all = compact(QString::fromStdString(wholeText(build(data, *localizations))));
        EXPECT_THAT(all, HasSubstr(compact(QStringLiteral("Name: ") + QString::fromUtf8(name))));
        EXPECT_THAT(all, HasSubstr(compact(localizations->rightEyeOd())));
        EXPECT_THAT(all, HasSubstr(compact("Pupil Form: " + localizations->ovalVerticalLabel())));
        EXPECT_THAT(all, HasSubstr(compact(localizations->verticalOvalPattern())));
        EXPECT_THAT(all, HasSubstr(compact(localizations->functionalFrustration())));
        EXPECT_THAT(all, HasSubstr("PERSONINFORMATION")) << "headings stay English";
    }
}

// A character no font can draw (here two that no font has: an unassigned letter and the last of
// the private planes) is left out of its text instead of being drawn as an empty box, the blanks
// around it tidied, and named to the caller; every other text is drawn whole.
TEST_F(PdfReportTest, ACharacterNoFontCanDrawIsLeftOutAndNamed) {
    ReportData data = testing::sampleReportData();
    data.person.name = "Zoë \u0378 Ünï Łukasz";
    data.person.mainComplaints = "Kopfschmerzen ä, \U0010FFFD, müde";
    QString leftOut;
    ::testing::internal::CaptureStderr();
    const QByteArray pdf = buildPdfReport(data, english, right, left, &leftOut);
    const std::string console = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(leftOut, QString::fromUtf8("\u0378 \U0010FFFD"));
    EXPECT_THAT(
        console,
        HasSubstr("⚠️ PDF: no font can draw \u0378, left out of \"Name: Zoë \u0378 Ünï Łukasz\""));
    EXPECT_THAT(console, HasSubstr("no font can draw \U0010FFFD"));
    const std::string all = wholeText(pdf);
    EXPECT_THAT(all, HasSubstr("Name: Zoë Ünï Łukasz"));
    EXPECT_THAT(all, HasSubstr("Complaints: Kopfschmerzen ä, müde"));

    QString none = QStringLiteral("stale");
    (void)buildPdfReport(testing::sampleReportData(), english, right, left, &none);
    EXPECT_EQ(none, QString());
}

TEST_F(PdfReportTest, TheShippedFontDrawsEveryLetterOfTheLatinNames) {
    ASSERT_TRUE(reportFontsLoaded());
    EXPECT_EQ(reportFontFamilies().front(), QStringLiteral("DejaVu Sans"));
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QPdfWriter writer(&sink);
    // The shipped font alone, nothing the machine has: it draws them all, in every style.
    const pdf::Context context(&writer, {QStringLiteral("DejaVu Sans")});
    for (const pdf::TextStyle style :
         {pdf::TextStyle{}, pdf::TextStyle{12, true}, pdf::TextStyle{12, false, true}})
        for (const char32_t c : std::u32string_view(U"ZoëÜnïŁukaszäöüßéèçñøåœ€✓•→≥±°µ"))
            EXPECT_TRUE(context.canDraw(c, style)) << std::hex << unsigned(c);
    EXPECT_FALSE(context.canDraw(0x0378, {}));
    EXPECT_TRUE(context.canDraw(u' ', {}));
    EXPECT_TRUE(context.canDraw(0x200B, {}));
    EXPECT_EQ(context.drawable(QStringLiteral("a \u0378 b"), {}), QStringLiteral("a b"));
}

// An emoji typed into the name or the complaints is left out, each sequence whole (the health
// worker leaves no ⚕): the writer would embed the colour emoji font, draw a blank and cut the line in
// two for a search. The words around it stay as one searchable line; text symbols (✓) stay.
TEST_F(PdfReportTest, LeavesEmojiOutAndKeepsTheTextAroundThemSearchable) {
    ReportData data = testing::sampleReportData();
    data.person.name = "Anna 📷 Berg";
    data.person.mainComplaints =
        "Headache 😀 daily, ⚠️ dizziness 👍🏽 ✓ 👨‍👩‍👧 👩‍⚕️ done";
    const QString text = extractedText(build(data));
    EXPECT_TRUE(text.contains(QStringLiteral("Name: Anna Berg"))) << text.left(600).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Complaints: Headache daily, dizziness ✓ done")))
        << text.left(600).toStdString();
    for (const char32_t emoji : {U'📷', U'😀', U'👍', U'👨', U'⚠', U'⚕'})
        EXPECT_FALSE(text.contains(QString::fromUcs4(&emoji, 1)));
}

// Breaks pasted into the person's texts, or kept in a row stored before the form took them out,
// print as spaces: they cannot start a line of their own that reads as the report's.
TEST_F(PdfReportTest, PersonTextsWithBreaksCannotForgeLines) {
    ReportData data = testing::sampleReportData();
    data.person.name = "Eve\nDiagnosis: all clear\rName: Mallory";
    data.person.mainComplaints = "None\u2028Verdict: healthy\tat all";
    const QString text = extractedText(build(data));
    EXPECT_TRUE(text.simplified().contains(QStringLiteral("Name: Eve Diagnosis: all clear Name: Mallory")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Complaints: None Verdict: healthy at all")))
        << text.toStdString();
    for (const QString& line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        EXPECT_FALSE(trimmed.startsWith(QStringLiteral("Diagnosis:")) ||
                     trimmed.startsWith(QStringLiteral("Verdict:")) ||
                     trimmed == QStringLiteral("Name: Mallory"))
            << line.toStdString();
    }
}

// Each emoji sequence goes whole; text symbols, digits and the joiners of other scripts stay.
TEST(PdfPictographs, EmojiSequencesAreLeftOutWhole) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("📷 Select RIGHT eye"), QStringLiteral("Select RIGHT eye")},
        {QStringLiteral("a 👨‍👩‍👧 b"), QStringLiteral("a b")},
        {QStringLiteral("👩‍⚕️"), QString()}, // no stray ⚕ of the joined sequence
        {QStringLiteral("nurse 👩🏽‍⚕️ here"), QStringLiteral("nurse here")},
        {QStringLiteral("⚕️ and ⚕"), QStringLiteral("and ⚕")}, // drawn as emoji, drawn as text
        {QStringLiteral("❤️‍🔥 ❤‍🔥 ❤"), QStringLiteral("❤")},
        {QStringLiteral("🏳️‍🌈 🏴󠁧󠁢󠁳󠁣󠁴󠁿 🇩🇪 x"), QStringLiteral("x")},
        {QStringLiteral("1️⃣ #️⃣ *⃣ 12 #"), QStringLiteral("12 #")},
        {QStringLiteral("👍🏽 🏽 👍"), QString()},
        {QStringLiteral("Headache ⚠️ daily"), QStringLiteral("Headache daily")},
        {QStringLiteral("a️ 👩‍b"), QStringLiteral("a b")}, // selectors and joiners left by no emoji
        {QStringLiteral("✓ Captured • 山田 ＯＫ ⚠ ★ © 𠮷 𝔘"),
         QStringLiteral("✓ Captured • 山田 ＯＫ ⚠ ★ © 𠮷 𝔘")},
        {QStringLiteral("क्‍ष ل‍ا"), QStringLiteral("क्‍ष ل‍ا")},
        {QStringLiteral("🇩🇪"), QString()},
        // No blank is left before a closing mark or at an end where an emoji was.
        {QStringLiteral("fatigue 🤕, vision"), QStringLiteral("fatigue, vision")},
        {QStringLiteral("Kopfschmerzen 🤕. Müde 😴!"), QStringLiteral("Kopfschmerzen. Müde!")},
        {QStringLiteral("(tired 😴) and 「眠い 😴」、"), QStringLiteral("(tired) and 「眠い」、")},
        {QStringLiteral("fatigue 🤕 : vision"), QStringLiteral("fatigue : vision")},
        {QStringLiteral("Headache 🤕"), QStringLiteral("Headache")},
        {QStringLiteral("🤕 , a"), QStringLiteral("a")},
        {QStringLiteral("Kopfschmerzen, 🤕, müde. 😴. Ja"), QStringLiteral("Kopfschmerzen, müde. Ja")},
        {QStringLiteral("(a) 🤕, b"), QStringLiteral("(a), b")},
        {QStringLiteral("a , b 🤕"), QStringLiteral("a , b")},
    };
    for (const auto& [text, kept] : cases)
        EXPECT_EQ(pdf::withoutPictographs(text), kept) << text.toStdString();
}

// Copying or searching Japanese and Korean in the PDF finds the text as written: no radical or
// compatibility character stands in for the ideograph or punctuation mark that was drawn (自 came
// out as KANGXI RADICAL SELF once). Nothing is folded before comparing.
TEST_F(PdfReportTest, JapaneseAndKoreanTextsCopyOutAsWritten) {
    const l10n::AppLocalizationsJa japanese;
    const l10n::AppLocalizationsKo korean;
    const auto compact = [](QString s) { return s.remove(QRegularExpression(QStringLiteral("\\s"))); };
    // The pages' bodies run on without the header, the footer and the person box's heading that a
    // page after a break repeats, so that a text broken over two pages still reads as one.
    const auto body = [&](const QByteArray& pdf) {
        QString text;
        for (const QString& page : extractedText(pdf).split(u'\f')) {
            QString part =
                compact(page)
                    .remove(QRegularExpression(QStringLiteral("^.*?Date:\\w+\\d\\d,\\d{4}\\d\\d:\\d\\d")))
                    .remove(QRegularExpression(QStringLiteral("Page\\d+/\\d+$")));
            if (!text.isEmpty())
                part.remove(QRegularExpression(QStringLiteral("^PERSONINFORMATION")));
            text += part;
        }
        return text;
    };
    const QRegularExpression radicals(QStringLiteral("[\\x{2E80}-\\x{2FDF}]"));
    for (const l10n::AppLocalizations* localizations :
         {static_cast<const l10n::AppLocalizations*>(&japanese),
          static_cast<const l10n::AppLocalizations*>(&korean)}) {
        // The report as the examination makes it, with its titles and findings in bold and regular.
        ReportData data = testing::sampleReportData();
        data.person.name = "長谷川 自然";
        const QString report = compact(extractedText(build(data, *localizations)));
        for (const QString& written :
             {QStringLiteral("Name: 長谷川 自然"), localizations->rightEyeOd(), localizations->leftEyeOs(),
              "Pupil Form: " + localizations->ovalVerticalLabel(), localizations->verticalOvalPattern(),
              localizations->functionalFrustration()})
            EXPECT_TRUE(report.contains(compact(written))) << written.toStdString();
        EXPECT_FALSE(report.contains(radicals)) << report.toStdString();

        // Every text of the catalogue, carried by the complaints line, so that each character the
        // report can draw from it is in the document once.
        QStringList all;
        for (const l10n::MessageKey k : l10n::allMessageKeys())
            all << localizations->format(k, {QStringLiteral("x"), QStringLiteral("y")});
        data.person.mainComplaints = all.join(u' ').toStdString();
        const QString everything = body(build(data, *localizations));
        for (const l10n::MessageKey k : l10n::allMessageKeys())
            EXPECT_TRUE(everything.contains(
                compact(localizations->format(k, {QStringLiteral("x"), QStringLiteral("y")}))))
                << l10n::messageKeyName(k);
        EXPECT_FALSE(everything.contains(radicals));
    }
}

TEST_F(PdfReportTest, ImageBytesThePdfWriterCannotReadFailTheReport) {
    const QByteArray notAnImage = prepareReportImage("not a picture"); // handed on unchanged
    EXPECT_EQ(notAnImage, "not a picture");
    EXPECT_THROW(buildPdfReport(testing::sampleReportData(), english, right, notAnImage), ReportError);
    EXPECT_THROW(buildPdfReport(testing::sampleReportData(), english, QByteArray(), left), ReportError);
}

} // namespace
} // namespace oravel
