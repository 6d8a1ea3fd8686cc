#include "results/history_logic.h"

#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace oravel;

namespace {

const LocalDateTime kNow = makeLocalDateTime(2026, 3, 12, 14, 7, 30);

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
    for (const char* male : {"Male", "male", "MALE", "mAlE"})
        EXPECT_EQ(sexOfStoredText(male), Sex::male) << male;
    for (const char* other : {"Female", "", " male", "males", "Männlich"})
        EXPECT_EQ(sexOfStoredText(other), Sex::female) << other;
}

TEST(HistoryTextsTest, DatesAreEnglishWhateverTheLanguageAndTheEyeRowFollowsThePaths) {
    ScanRecord scan = row("Anna", makeLocalDateTime(2026, 3, 5, 14, 7));
    for (const char* code : {"en", "de", "ja"}) {
        const auto texts = catalogue(code);
        EXPECT_EQ(historyCardSubtitle(scan, *texts), QString::number(45) + QLatin1Char(' ') + texts->years() +
                                                         QStringLiteral(" • Mar 05, 2026 14:07"))
            << code;
    }
    EXPECT_EQ(formatHistoryDate(scan.scan_date, kHistorySheetDatePattern),
              QStringLiteral("March 05, 2026 14:07"));
    EXPECT_EQ(formatHistoryDate(scan.scan_date, kDeleteQuestionDatePattern), QStringLiteral("Mar 05, 2026"));

    const auto en = catalogue("en");
    EXPECT_EQ(historyEyeText(scan, *en), QString());
    scan.left_eye_path = "/images/left.jpg";
    EXPECT_EQ(historyEyeText(scan, *en), QStringLiteral("OS"));
    scan.right_eye_path = "/images/right.jpg";
    EXPECT_EQ(historyEyeText(scan, *en), QStringLiteral("OD + OS"));
    scan.left_eye_path.reset();
    EXPECT_EQ(historyEyeText(scan, *en), QStringLiteral("OD"));
}

TEST(LatestLoadTest, OnlyTheNewestLoadIsWantedAndWorkersSeeItChange) {
    LatestLoad loads;
    const int first = loads.begin();
    const auto firstWanted = loads.stillWanted(first);
    EXPECT_TRUE(loads.isLatest(first));
    EXPECT_TRUE(firstWanted());
    const int second = loads.begin();
    EXPECT_FALSE(loads.isLatest(first));
    EXPECT_FALSE(firstWanted());
    EXPECT_TRUE(loads.isLatest(second));
}
