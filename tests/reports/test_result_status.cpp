/*
 * Pins the colours of grades and nerve-wreath ratio statuses, and the word for each pupil-to-iris
 * ratio band, including the boundary values and NaN.
 */
#include "l10n/app_localizations.h"
#include "reports/result_status.h"

#include <gtest/gtest.h>

#include <cmath>

namespace oravel {
namespace {

const l10n::AppLocalizationsEn english;

// Cards and reports agree on A and D but differ for B and C. Any other text, including an empty or
// lowercase grade, gets the same colour as D.
TEST(GradeColor, CardsAndReportColourGradesTheirOwnWay) {
    struct Case {
        const char* grade;
        QColor card;
        QColor report;
    };
    const Case cases[] = {
        {"A", QColor("#4CAF50"), QColor("#4CAF50")}, {"B", QColor("#8BC34A"), QColor("#FF9800")},
        {"C", QColor("#FF9800"), QColor("#F44336")}, {"D", QColor("#F44336"), QColor("#F44336")},
        {"", QColor("#F44336"), QColor("#F44336")},  {"a", QColor("#F44336"), QColor("#F44336")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gradeColor(c.grade), c.card) << c.grade;
        EXPECT_EQ(reportGradeColor(c.grade), c.report) << c.grade;
    }
}

TEST(AnwStatusColor, BlueSpasticGreenNormalOrangeAtonic) {
    EXPECT_EQ(anwStatusColor(ANWRatioStatus::spastic), QColor("#2196F3"));
    EXPECT_EQ(anwStatusColor(ANWRatioStatus::normal), QColor("#4CAF50"));
    EXPECT_EQ(anwStatusColor(ANWRatioStatus::atonic), QColor("#FF9800"));
}

// Each band includes its lower boundary: 15.0 is Constricted and 20.0 is normal, while 30.0 is
// still normal. NaN fails every comparison and falls through to the last band.
TEST(PupilIrisRatioStatus, ByRatioBand) {
    const std::pair<double, const char*> cases[] = {
        {14.9, "Miosis"},  {15.0, "Constricted"}, {19.99, "Constricted"},
        {20.0, "normal"},  {30.0, "normal"},      {30.1, "Dilated"},
        {40.0, "Dilated"}, {40.1, "Mydriasis"},   {std::nan(""), "Mydriasis"},
    };
    for (const auto& [ratio, word] : cases)
        EXPECT_EQ(pupilIrisRatioStatus(ratio, english), word) << ratio;
}

} // namespace
} // namespace oravel
