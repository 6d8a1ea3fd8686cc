/*
 * Tests the history screen's helpers: counting scans, reading stored sex text, building card
 * subtitles, dates and eye labels, cutting long stored text for display, building a Person from a
 * scan, and tracking the newest load. The fixed clock kNow and the row helper build ScanRecord
 * values, so each test sets only the fields it checks. catalogue fetches a localization by
 * language code for the texts that depend on language.
 */
#include "results/history_logic.h"

#include "l10n/app_localizations.h"
#include "results/stored_text.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace oravel;

namespace {

// Passed to countHistory as the current time, so the week boundary comes from this constant rather
// than the real clock.
const LocalDateTime kNow = makeLocalDateTime(2026, 3, 12, 14, 7, 30);

// Leaves complaints and both eye paths at ScanRecord's defaults. The eye-label and person tests
// rely on them starting empty.
ScanRecord row(std::string name, LocalDateTime date, std::string sex = "Female", std::int64_t age = 45) {
    ScanRecord scan;
    scan.patient_name = std::move(name);
    scan.patient_sex = std::move(sex);
    scan.patient_age = age;
    scan.scan_date = date;
    return scan;
}

std::unique_ptr<l10n::AppLocalizations> catalogue(const char* code) {
    return l10n::lookupAppLocalizations(l10n::Locale(code));
}

} // namespace

TEST(HistoryCountsTest, ThisWeekCountsOnlyRowsStrictlyLaterThanSevenTimes24HoursAgo) {
    // Exactly 168 hours back is excluded, one second later is included and one microsecond earlier
    // is excluded. The rows for now and tomorrow both count, so rows in the future are counted: 1
    // + 1 + 1 = 3.
    const LocalDateTime weekAgo = kNow - std::chrono::hours(7 * 24);
    const std::vector<ScanRecord> scans{
        row("exactly a week", weekAgo),
        row("a second later", weekAgo + std::chrono::seconds(1)),
        row("a microsecond earlier", weekAgo - std::chrono::microseconds(1)),
        row("now", kNow),
        row("tomorrow", kNow + std::chrono::hours(24)),
    };
    EXPECT_EQ(countHistory(scans, kNow).thisWeek, 3);
}

TEST(HistoryCountsTest, PatientsAreDifferentNamesComparedExactly) {
    // All rows share kNow, so the first two expected values equal the row count. The third counts
    // distinct names: "anna" differs from "Anna", same name with a different sex and age is one,
    // and a trailing space or an accent makes a new name.
    const struct {
        std::vector<ScanRecord> scans;
        HistoryCounts expected;
    } cases[] = {
        {{}, {0, 0, 0}},
        {{row("Anna", kNow), row("Anna", kNow), row("anna", kNow)}, {3, 3, 2}},
        {{row("Anna", kNow, "Female", 30), row("Anna", kNow, "Male", 61)}, {2, 2, 1}},
        {{row("Anna", kNow), row("Anna ", kNow), row("Ánna", kNow)}, {3, 3, 3}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(countHistory(c.scans, kNow), c.expected) << c.scans.size();
}

TEST(HistoryTextsTest, StoredSexIsMaleOnlyForMaleInAnyLetterCase) {
    // Only an exact "male" in any letter case maps to male. Empty text, a leading space, a longer
    // word or another language all fall to female.
    for (const char* male : {"Male", "male", "MALE", "mAlE"})
        EXPECT_EQ(sexOfStoredText(male), Sex::male) << male;
    for (const char* other : {"Female", "", " male", "males", "Männlich"})
        EXPECT_EQ(sexOfStoredText(other), Sex::female) << other;
}

TEST(HistoryTextsTest, DatesAreEnglishWhateverTheLanguageAndTheEyeRowFollowsThePaths) {
    ScanRecord scan = row("Anna", makeLocalDateTime(2026, 3, 5, 14, 7));
    for (const char* code : {"en", "de", "ja"}) {
        const auto texts = catalogue(code);
        // The age 45 is row's default and the years word comes from the catalogue, while the date
        // stays in English for every language.
        EXPECT_EQ(historyCardSubtitle(scan, *texts), QString::number(45) + QLatin1Char(' ') + texts->years() +
                                                         QStringLiteral(" • Mar 05, 2026 14:07"))
            << code;
    }
    EXPECT_EQ(formatHistoryDate(scan.scan_date, kHistorySheetDatePattern),
              QStringLiteral("March 05, 2026 14:07"));
    EXPECT_EQ(formatHistoryDate(scan.scan_date, kDeleteQuestionDatePattern), QStringLiteral("Mar 05, 2026"));

    const auto en = catalogue("en");
    // A left path alone gives OS and a right path alone gives OD; with both, OD comes first.
    EXPECT_EQ(historyEyeText(scan, *en), QString());
    scan.left_eye_path = "/images/left.jpg";
    EXPECT_EQ(historyEyeText(scan, *en), QStringLiteral("OS"));
    scan.right_eye_path = "/images/right.jpg";
    EXPECT_EQ(historyEyeText(scan, *en), QStringLiteral("OD + OS"));
    scan.left_eye_path.reset();
    EXPECT_EQ(historyEyeText(scan, *en), QStringLiteral("OD"));
}

TEST(StoredTextTest, ALongTextIsCutBetweenCharactersWithAnEllipsisAndDescribedAtLength) {
    // Exactly the shown length, so the text is neither cut nor described.
    const std::string exact(kShownStoredTextLength, 'a');
    // Words of up to 24 characters stay whole; a longer one may break after every 24.
    const std::string words = [] {
        std::string text;
        while (text.size() < 2 * kShownStoredTextLength)
            text += "Anna Maria ";
        return text;
    }();
    // ü takes two bytes in UTF-8 and a space one, so byte and character counts differ here.
    std::string umlauts;
    for (std::size_t i = 0; i < kShownStoredTextLength + 1; ++i)
        umlauts += (i % 10 == 9) ? " " : "ü";

    EXPECT_EQ(shortenedStoredText("Anna"), "Anna");
    EXPECT_EQ(shortenedStoredText(""), "");
    EXPECT_EQ(describedStoredText("Anna"), QString());
    EXPECT_EQ(describedStoredText(exact), QString());
    // 300 characters of two bytes each are 600 bytes, and still not shortened.
    const std::string twoByteExact = umlauts.substr(0, umlauts.size() - 2);
    EXPECT_EQ(QString::fromStdString(twoByteExact).size(), qsizetype(kShownStoredTextLength));
    EXPECT_EQ(shortenedStoredText(twoByteExact), twoByteExact);
    EXPECT_EQ(describedStoredText(twoByteExact), QString());

    // One character over the limit: the first kShownStoredTextLength characters are kept, plus the
    // ellipsis. The full text is still within the described length, so describedStoredText returns
    // it whole.
    const QString cutUmlauts = shownStoredText(umlauts);
    EXPECT_EQ(cutUmlauts, QString::fromStdString(twoByteExact) + QStringLiteral("…"));
    EXPECT_EQ(describedStoredText(umlauts), QString::fromStdString(umlauts));

    EXPECT_EQ(shownStoredText(words),
              QString::fromStdString(words.substr(0, kShownStoredTextLength)) + QStringLiteral("…"));

    // One word of a million characters: 300 of them, a break after every 24, and the ellipsis.
    const std::string million(1'000'000, 'x');
    const QString shown = shownStoredText(million);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("…")));
    EXPECT_EQ(QString(shown).remove(QChar(0x200B)),
              QString(qsizetype(kShownStoredTextLength), QLatin1Char('x')) + QStringLiteral("…"));
    // One zero-width space after every 24 characters, less one when the length divides by 24. For
    // 300: 300 / 24 = 12, remainder 12, so 12 breaks.
    EXPECT_EQ(shown.count(QChar(0x200B)),
              qsizetype(kShownStoredTextLength / 24 - (kShownStoredTextLength % 24 == 0)));
    // chopped(1) drops the ellipsis so that only the broken runs are measured.
    for (const QString& run : QString(shown).chopped(1).split(QChar(0x200B)))
        EXPECT_LE(run.size(), 24);
    // Read whole up to as long a name as the program's form takes; beyond that, cut too.
    EXPECT_EQ(describedStoredText(million),
              QString(qsizetype(kDescribedStoredTextLength), QLatin1Char('x')) + QStringLiteral("…"));
    const std::string longestTyped(kDescribedStoredTextLength, 'y');
    EXPECT_EQ(describedStoredText(longestTyped), QString::fromStdString(longestTyped));
    // Shortened again, a shortened text stays as it is.
    for (const std::string& text : {million, words, umlauts})
        EXPECT_EQ(shortenedStoredText(shortenedStoredText(text)), shortenedStoredText(text));

    // A character of four bytes is never cut apart.
    std::string faces;
    // Each four-byte UTF-8 character is a surrogate pair in QString. toUcs4 counts it once, so the
    // expected size is the kept characters plus the ellipsis.
    for (std::size_t i = 0; i < kShownStoredTextLength + 5; ++i)
        faces += "\xF0\x9F\x98\x80 ";
    const QString shownFaces = shownStoredText(faces);
    EXPECT_FALSE(shownFaces.contains(QChar::ReplacementCharacter));
    EXPECT_EQ(QString(shownFaces).remove(QChar(0x200B)).toUcs4().size(),
              qsizetype(kShownStoredTextLength + 1));
}

TEST(StoredTextTest, ThePersonOfARowHasItsNameAndComplaintsShortened) {
    // The name is cut at kShownStoredNameLength while complaints use the default length, and
    // "Male" maps to Sex::male.
    ScanRecord scan = row(std::string(1'000'000, 'N'), kNow, "Male", 61);
    scan.complaints = std::string(1'000'000, 'c');
    const Person person = personOfScan(scan);
    EXPECT_EQ(person.name, shortenedStoredText(scan.patient_name, kShownStoredNameLength));
    EXPECT_EQ(QString::fromStdString(person.name), shownStoredName(scan.patient_name));
    EXPECT_EQ(QString::fromStdString(person.name).remove(QChar(0x200B)).size(),
              qsizetype(kShownStoredNameLength + 1));
    ASSERT_TRUE(person.mainComplaints);
    EXPECT_EQ(*person.mainComplaints, shortenedStoredText(*scan.complaints));
    EXPECT_EQ(person.sex, Sex::male);
    EXPECT_EQ(person.age, 61);

    scan = row("Anna", kNow);
    const Person anna = personOfScan(scan);
    EXPECT_EQ(anna.name, "Anna");
    // With no complaints set on the row, mainComplaints stays empty.
    EXPECT_FALSE(anna.mainComplaints);
}

TEST(LatestLoadTest, OnlyTheNewestLoadIsWantedAndWorkersSeeItChange) {
    LatestLoad loads;
    // stillWanted returns a callable that reads the current state when called, so a worker holding
    // it sees the later begin turn it false.
    const int first = loads.begin();
    const auto firstWanted = loads.stillWanted(first);
    EXPECT_TRUE(loads.isLatest(first));
    EXPECT_TRUE(firstWanted());
    const int second = loads.begin();
    EXPECT_FALSE(loads.isLatest(first));
    EXPECT_FALSE(firstWanted());
    EXPECT_TRUE(loads.isLatest(second));
}
