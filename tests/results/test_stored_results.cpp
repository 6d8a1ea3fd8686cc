/*
 * Tests the layer that reads saved scan results back and turns them into what the results screens
 * show: metric rows, nerve-wreath rows, comparison rows, severity colours and warnings. Each test
 * builds results in code, calls one function and checks the rows, colours and English or German
 * words it returns. The loading tests feed hand-made JSON texts to `loadStoredResults` and check
 * which parts come back, whether an error is kept and what is printed to stderr. The helpers below
 * build JSON of an exact byte size or list length, so the read limits can be probed one unit on
 * either side.
 */
#include "reports/report_data.h"
#include "results/stored_results.h"
#include "results/stored_text.h"

#include "ui/theme.h"

#include <gtest/gtest.h>

using namespace oravel;

namespace {

// English texts, so the expected labels and status words in most tests can be written out in
// English.
std::unique_ptr<l10n::AppLocalizations> english() {
    return l10n::lookupAppLocalizations(l10n::Locale("en"));
}

// The metric row with this label, or an empty row.
StoredMetricRow rowLabelled(const std::vector<StoredMetricRow>& rows, const QString& label) {
    // The first row whose label matches wins. A missing label gives a default row, so the
    // comparison against the expected row fails with a readable message.
    for (const StoredMetricRow& row : rows)
        if (row.label == label)
            return row;
    return {};
}

// The JSON `text` with spaces before its closing brace up to `bytes` bytes.
std::string padded(std::string text, std::size_t bytes) {
    // Spaces go in just before the last character, which the callers always make `}`, so the JSON
    // stays valid. The text must not be empty and `bytes` must be at least its size. Example: "{}"
    // padded to 5 bytes gives "{   }", with 5 - 2 = 3 spaces inserted.
    text.insert(text.size() - 1, bytes - text.size(), ' ');
    return text;
}

// Joins `count` copies of `item` with commas and adds no brackets, so the caller wraps it in
// `[...]`. A count of 0 gives an empty string, and listOf("\"x\"", 3) gives "x", "x" and "x" each
// in quotes, separated by commas.
std::string listOf(const std::string& item, std::size_t count) {
    std::string list;
    for (std::size_t i = 0; i < count; ++i)
        list += (i ? "," : "") + item;
    return list;
}

// JSON of a default eye result holding `count` default flattenings, used to reach the stored
// list-length limit exactly.
std::string withFlattenings(std::size_t count) {
    EyeAnalysisResult eye;
    eye.flattenings.resize(count);
    return encodeJson(eye.toJson());
}

// Shorthands for the two colours that most of the expected rows use.
const QColor green = theme::success;
const QColor orange = theme::orange;

} // namespace

// Cases come in pairs on either side of a limit. For example, ellipseness 95.0 is green and
// "normal" while 94.9 is orange and "Elliptical", and decentralization 2.9 is green while 3.0 is
// orange. Confidence shows that colour and word can change at different limits: 0.70 and 0.69 both
// read "Good", but only 0.70 is green. Nerve-wreath ratio rows stay cyan whatever their word.
TEST(StoredMetricRowsTest, TheScreensOwnLimitsDecideColourAndStatusWord) {
    const auto texts = english();
    const struct {
        void (*set)(EyeAnalysisResult&);
        QString label;
        QString value;
        QColor colour;
        QString status;
    } cases[] = {
        {[](EyeAnalysisResult& r) { r.ellipseness = 95.0; }, "Ellipseness", "95.0%", green, "normal"},
        {[](EyeAnalysisResult& r) { r.ellipseness = 94.9; }, "Ellipseness", "94.9%", orange, "Elliptical"},
        {[](EyeAnalysisResult& r) { r.circularityScore = 90.0; }, "Circularity", "90.0%", green, "Circular"},
        {[](EyeAnalysisResult& r) { r.circularityScore = 89.9; }, "Circularity", "89.9%", orange,
         "Irregular"},
        {[](EyeAnalysisResult& r) { r.decentralization = 2.9; }, "Decentralization", "2.9%", green,
         "Centered"},
        {[](EyeAnalysisResult& r) { r.decentralization = 3.0; }, "Decentralization", "3.0%", orange,
         "Offset"},
        {[](EyeAnalysisResult& r) { r.decentralization = 4.0; }, "Decentralization", "4.0%", orange,
         "Offset"},
        {[](EyeAnalysisResult& r) { r.pupilIrisRatio = 15.0; }, "P/I Ratio", "15.0%", green, "Constricted"},
        {[](EyeAnalysisResult& r) { r.pupilIrisRatio = 40.0; }, "P/I Ratio", "40.0%", green, "Dilated"},
        {[](EyeAnalysisResult& r) { r.pupilIrisRatio = 14.9; }, "P/I Ratio", "14.9%", orange, "Miosis"},
        {[](EyeAnalysisResult& r) { r.pupilIrisRatio = 40.1; }, "P/I Ratio", "40.1%", orange, "Mydriasis"},
        {[](EyeAnalysisResult& r) { r.confidence = 0.8; }, "Confidence", "80%", green, "High"},
        {[](EyeAnalysisResult& r) { r.confidence = 0.7; }, "Confidence", "70%", green, "Good"},
        {[](EyeAnalysisResult& r) { r.confidence = 0.69; }, "Confidence", "69%", orange, "Good"},
        {[](EyeAnalysisResult& r) { r.confidence = 0.4; }, "Confidence", "40%", orange, "Fair"},
        {[](EyeAnalysisResult& r) { r.confidence = 0.39; }, "Confidence", "39%", orange, "Low"},
        {[](EyeAnalysisResult& r) { r.anwRatio = 25.0; }, "Ratio", "25.0%", theme::cyan, "normal"},
        {[](EyeAnalysisResult& r) { r.anwRatio = 35.0; }, "Ratio", "35.0%", theme::cyan, "normal"},
        {[](EyeAnalysisResult& r) { r.anwRatio = 24.9; }, "Ratio", "24.9%", theme::cyan, "Spastic"},
        {[](EyeAnalysisResult& r) { r.anwRatio = 35.1; }, "Ratio", "35.1%", theme::cyan, "Atonic"},
    };
    // A fresh default result for each case, so a field set by an earlier case cannot change a
    // later row.
    for (const auto& c : cases) {
        EyeAnalysisResult result;
        c.set(result);
        // Only the row for the field the case set is checked. The other rows come from default
        // values.
        const StoredMetricRow row = rowLabelled(storedMetricRows(result, *texts), c.label);
        EXPECT_EQ(row, (StoredMetricRow{c.label, c.value, c.colour, c.status}))
            << c.label.toStdString() << " " << c.value.toStdString();
    }
}

// An empty assessment gives 5 rows. The ratio row appears only once `anwRatio` is set, and it goes
// fifth, before Confidence, which stays last.
TEST(StoredMetricRowsTest, TheNerveWreathRatioRowShowsOnlyWithAStoredRatio) {
    const auto texts = english();
    EyeAnalysisResult result;
    // An assessment on its own, with no stored ratio, must not add the ratio row.
    result.anwAssessment = ANWAssessment{};
    EXPECT_EQ(storedMetricRows(result, *texts).size(), 5u);
    result.anwRatio = 30.0;
    const auto rows = storedMetricRows(result, *texts);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[4].label, QStringLiteral("Ratio"));
    EXPECT_EQ(rows[5].label, QStringLiteral("Confidence"));
}

// German texts. The nerve-wreath ratio row keeps the English word "Spastic" and the blue colour,
// while the asymmetry and form rows take translated words.
TEST(StoredNerveWreathTest, RatioWordsStayEnglishWhileTheOthersAreTranslated) {
    const auto german = l10n::lookupAppLocalizations(l10n::Locale("de"));
    ANWAssessment assessment;
    assessment.ratio = 22.5;
    assessment.ratioStatus = ANWRatioStatus::spastic;
    assessment.isAsymmetryNormal = false;
    assessment.formTypeName = "Drawn-in";
    assessment.isFormNormal = true;
    const auto rows = storedNerveWreathRows(assessment, *german);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (NerveWreathRow{german->ratioLabel(), "22.5%", "Spastic", theme::blue, false}));
    // An asymmetry marked not normal reads as the translated "elevated" word, in orange.
    EXPECT_EQ(rows[1].statusWord, german->elevated());
    EXPECT_EQ(rows[1].colour, orange);
    EXPECT_EQ(rows[2],
              (NerveWreathRow{german->formTypeLabel(), "Drawn-in", german->normalLabel(), green, true}));

    // The eye panel's own ratio row uses the translated words.
    EyeAnalysisResult result;
    // The same ratio, read through the eye panel's metric rows instead, gets the translated word,
    // which differs from the nerve-wreath row above.
    result.anwRatio = 22.5;
    EXPECT_EQ(rowLabelled(storedMetricRows(result, *german), german->ratioLabel()).statusWord,
              german->spasticLabel());
}

// The temporal flag never shows in the sentence. Temporal alone gives an empty string, and
// temporal with frontal reads as frontal only.
TEST(StoredNerveWreathTest, ConstrictionSentencesNameOnlyTheFrontalAndBasalZones) {
    const struct {
        bool frontal, basal, temporal;
        QString sentence;
    } cases[] = {
        {true, true, false, "Frontal and basal zones of pupillary belt are constricted."},
        {true, false, true, "Frontal zone of pupillary belt is constricted."},
        {false, true, false, "Basal zone of pupillary belt is constricted."},
        {false, false, true, ""},
    };
    for (const auto& c : cases) {
        ANWAssessment assessment;
        assessment.frontalConstricted = c.frontal;
        assessment.basalConstricted = c.basal;
        assessment.temporalConstricted = c.temporal;
        // The sentence is compared after converting it from Latin-1 to a QString.
        EXPECT_EQ(QString::fromLatin1(constrictionSentence(assessment)), c.sentence);
    }
}

// The difference 30.0 - 25.0 = 5.0 is not highlighted, while 95.1 - 90.0 = 5.1 is, so only
// differences strictly above 5 are highlighted. With an assessment on the right only there are 3
// rows, and adding one on the left gives the fourth, "ANW Ratio", row.
TEST(StoredComparisonTest, DifferencesAboveFiveAreHighlightedAndTheRatioRowNeedsBothAssessments) {
    const auto texts = english();
    EyeAnalysisResult right, left;
    right.pupilIrisRatio = 30.0;
    left.pupilIrisRatio = 25.0;
    right.ellipseness = 90.0;
    left.ellipseness = 95.1;
    right.anwAssessment = ANWAssessment{};
    auto rows = storedComparisonRows(right, left, *texts);
    ASSERT_EQ(rows.size(), 3u);
    // Exact equality holds because 30.0 - 25.0 is exact in floating point. The 5.1 difference is
    // not, so it is checked with EXPECT_NEAR.
    EXPECT_EQ(rows[0].difference, 5.0);
    EXPECT_FALSE(rows[0].highlight);
    EXPECT_NEAR(rows[1].difference, 5.1, 1e-9);
    EXPECT_TRUE(rows[1].highlight);

    left.anwAssessment = ANWAssessment{};
    left.anwAssessment->ratio = 36.0;
    rows = storedComparisonRows(right, left, *texts);
    ASSERT_EQ(rows.size(), 4u);
    // A difference of 6 is above 5, so the ratio row is highlighted.
    EXPECT_EQ(rows[3], (ComparisonRow{"ANW Ratio", 30.0, 36.0, 6.0, true}));
}

// `capitalize` lowercases everything after the first letter ("mODERATE" becomes "Moderate"), and
// an empty input gives a null QString.
TEST(StoredResultsTest, SeverityColoursAndCapitalizedNames) {
    EXPECT_EQ(storedSeverityColor(AnisocoriaSeverity::mild), theme::yellow);
    EXPECT_EQ(storedSeverityColor(AnisocoriaSeverity::moderate), theme::orange);
    EXPECT_EQ(storedSeverityColor(AnisocoriaSeverity::severe), theme::error);
    EXPECT_EQ(capitalize("mild"), QStringLiteral("Mild"));
    EXPECT_EQ(capitalize("mODERATE"), QStringLiteral("Moderate"));
    EXPECT_EQ(capitalize(""), QString());
}

// Each case sets the three stored texts, in reading order right, left, anisocoria, and states
// which parts come back and whether an error is kept. After the first unreadable text, later texts
// are not read even when sound: a bad right eye leaves all three empty. Absent texts are not
// errors. Ranges include their edges (ratio 0 to 100, confidence 0 to 1, grade A to D), and length
// limits accept exactly the maximum and refuse one more.
TEST(StoredResultsTest, AnUnreadableTextStopsTheReadingWhereItIs) {
    EyeAnalysisResult eye;
    eye.pupilIrisRatio = 28.5;
    AnisocoriaResult anisocoria;
    anisocoria.severity = AnisocoriaSeverity::mild;
    const std::string sound = encodeJson(eye.toJson());
    const std::string soundAnisocoria = encodeJson(anisocoria.toJson());

    const struct {
        const char* what;
        std::optional<std::string> right, left, aniso;
        bool hasRight, hasLeft, hasAniso, failed;
    } cases[] = {
        {"all sound", sound, sound, soundAnisocoria, true, true, true, false},
        {"all absent", std::nullopt, std::nullopt, std::nullopt, false, false, false, false},
        {"right not JSON", "{not json", sound, soundAnisocoria, false, false, false, true},
        {"left not an object", sound, "[1,2]", soundAnisocoria, true, false, false, true},
        {"left of the wrong type", sound, R"({"pupilIrisRatio":"wide"})", soundAnisocoria, true, false, false,
         true},
        {"anisocoria truncated", sound, sound, soundAnisocoria.substr(0, 10), true, true, false, true},
        {"only the left", std::nullopt, sound, std::nullopt, false, true, false, false},
        {"right ratio below 0", R"({"pupilIrisRatio":-5})", sound, soundAnisocoria, false, false, false,
         true},
        {"left ratio above 100", sound, R"({"pupilIrisRatio":100.5})", soundAnisocoria, true, false, false,
         true},
        {"left confidence 700 %", sound, R"({"confidence":7})", soundAnisocoria, true, false, false, true},
        {"left confidence below 0", sound, R"({"confidence":-0.1})", soundAnisocoria, true, false, false,
         true},
        {"left grade not A to D", sound, R"({"qualityGrade":"Z<b>"})", soundAnisocoria, true, false, false,
         true},
        {"left grade empty", sound, R"({"qualityGrade":""})", soundAnisocoria, true, false, false, true},
        {"left nerve-wreath ratio", sound, R"({"anwRatio":1e300})", soundAnisocoria, true, false, false,
         true},
        {"left circularity", sound, R"({"circularityScore":-1})", soundAnisocoria, true, false, false, true},
        {"edges of the ranges", sound,
         R"({"pupilIrisRatio":100,"ellipseness":0,"confidence":1,"qualityGrade":"D","anwRatio":0})",
         soundAnisocoria, true, true, true, false},
        {"right padded with keys",
         "{" + std::string(R"("pupilIrisRatio":30)") +
             [] {
                 // 100000 extra keys after an in-range ratio. The case expects the right text to
                 // be refused even though the ratio it holds is valid.
                 std::string pad;
                 for (int i = 0; i < 100000; ++i)
                     pad += ",\"pad" + std::to_string(i) + "\":0";
                 return pad;
             }() +
             "}",
         sound, soundAnisocoria, false, false, false, true},
        {"left padded to the longest text read", sound,
         padded(R"({"pupilIrisRatio":30})", kMaxStoredResultBytes), soundAnisocoria, true, true, true, false},
        {"left a byte longer than that", sound, padded(R"({"pupilIrisRatio":30})", kMaxStoredResultBytes + 1),
         soundAnisocoria, true, false, false, true},
        {"right with the most flattenings read", withFlattenings(kMaxStoredListLength), sound,
         soundAnisocoria, true, true, true, false},
        {"right with one more", withFlattenings(kMaxStoredListLength + 1), sound, soundAnisocoria, false,
         false, false, true},
        {"right with as many nerve-wreath findings",
         R"({"anwAssessment":{"kestrinFindings":[)" + listOf("\"x\"", kMaxStoredListLength + 1) + "]}}",
         sound, soundAnisocoria, false, false, false, true},
    };
    // Each case gets a fresh record. stderr is captured around the load so the printed message can
    // be checked against the error flag.
    for (const auto& c : cases) {
        ScanRecord scan;
        scan.right_eye_json = c.right;
        scan.left_eye_json = c.left;
        scan.anisocoria_json = c.aniso;
        ::testing::internal::CaptureStderr();
        const StoredResults results = loadStoredResults(scan);
        const std::string console = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(results.rightResult.has_value(), c.hasRight) << c.what;
        EXPECT_EQ(results.leftResult.has_value(), c.hasLeft) << c.what;
        EXPECT_EQ(results.anisocoria.has_value(), c.hasAniso) << c.what;
        EXPECT_EQ(results.error.has_value(), c.failed) << c.what;
        // A failed read must print a line starting with "Error loading results: ", and a sound or
        // absent one must not.
        EXPECT_EQ(console.rfind("Error loading results: ", 0) == 0, c.failed) << c.what << ": " << console;
    }
}

// Long texts are saved in each kind of field: a plain string, a string inside a list element's
// struct, and a string in a list of strings. Once loaded, each must equal `shortenedStoredText` of
// the saved text, while short texts beside them stay as they were.
TEST(StoredResultsTest, EveryTextOfAStoredResultIsShortenedAsTheScreenShowsIt) {
    EyeAnalysisResult eye;
    eye.pupilFormTypeName = "Round";
    BorderAnomaly flattening;
    flattening.zone = "upper";
    flattening.description = "short words " + std::string(2000, 'w');
    eye.flattenings.push_back(flattening);
    ANWAssessment anw;
    anw.tonicStateDescription = "normal";
    anw.kestrinFindings = {"finding one", "finding two"};
    eye.anwAssessment = anw;
    AnisocoriaResult anisocoria;
    anisocoria.clinicalNote = "note";
    anisocoria.largerPupil = "right";

    // A text of a third of the longest stored result, in fields of each kind.
    const std::string longText(kMaxStoredResultBytes / 3, 'z');
    const std::string longShown = shortenedStoredText(longText);
    // Makes sure shortening really changes this text. Without it, the equality checks below would
    // pass even if nothing were shortened.
    ASSERT_NE(longShown, longText);
    // Each copy carries the long text in a different place, so every kind of field is read back on
    // at least one side.
    EyeAnalysisResult longEye = eye;
    longEye.pupilFormTypeName = longText;
    longEye.flattenings[0].zone = longText;
    EyeAnalysisResult longFindings = eye;
    longFindings.anwAssessment->kestrinFindings[1] = longText;
    AnisocoriaResult longNote = anisocoria;
    longNote.clinicalNote = longText;

    ScanRecord scan;
    scan.right_eye_json = encodeJson(longEye.toJson());
    scan.left_eye_json = encodeJson(longFindings.toJson());
    scan.anisocoria_json = encodeJson(longNote.toJson());
    const StoredResults results = loadStoredResults(scan);
    // Each long text is a third of the byte limit, so every record must still load without an
    // error.
    ASSERT_FALSE(results.error) << *results.error;
    ASSERT_TRUE(results.rightResult && results.leftResult && results.anisocoria);
    EXPECT_EQ(results.rightResult->pupilFormTypeName, longShown);
    EXPECT_EQ(results.rightResult->flattenings[0].zone, longShown);
    // The 2000-character description is expected in whatever form `shortenedStoredText` gives,
    // whether shortened or not.
    EXPECT_EQ(results.rightResult->flattenings[0].description, shortenedStoredText(flattening.description));
    EXPECT_EQ(results.leftResult->anwAssessment->kestrinFindings,
              (std::vector<std::string>{"finding one", longShown}));
    EXPECT_EQ(results.leftResult->anwAssessment->tonicStateDescription, "normal");
    EXPECT_EQ(results.anisocoria->clinicalNote, longShown);
    EXPECT_EQ(results.anisocoria->largerPupil, "right");
}

// Results that are saved but unreadable get their own warning, which differs from the one for a
// scan with nothing saved. The German case checks that the warning is translated.
TEST(StoredResultsTest, ARowWhoseResultsCannotBeReadSaysTheyAreSavedButCannotBeShown) {
    ScanRecord scan;
    scan.right_eye_json = R"({"pupilIrisRatio":100.5})";
    ::testing::internal::CaptureStderr();
    // stderr is captured and thrown away so that the expected error line does not clutter the test
    // output.
    const StoredResults unreadable = loadStoredResults(scan);
    ::testing::internal::GetCapturedStderr();
    // An empty record has no texts, which counts as "not saved" rather than unreadable.
    const StoredResults none = loadStoredResults(ScanRecord{});
    const auto texts = english();
    EXPECT_EQ(storedResultsWarning(unreadable, *texts),
              QStringLiteral("The results of this scan are saved but cannot be shown."));
    EXPECT_EQ(storedResultsWarning(none, *texts), QStringLiteral("Analysis failed: Results not saved"));
    const auto german = l10n::lookupAppLocalizations(l10n::Locale("de"));
    EXPECT_EQ(
        storedResultsWarning(unreadable, *german),
        QStringLiteral("Die Ergebnisse dieses Scans sind gespeichert, können aber nicht angezeigt werden."));
}
