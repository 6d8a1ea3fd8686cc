/*
 * Tests buildJsonReport on the sample report data. The report is written as text with its
 * top-level keys in a fixed order, two-space indentation, LF line endings and a closing newline.
 * Its sections are the records' own toJson forms, with a separate age-norm map and an extra
 * nerve-wreath object added to each eye. A bilateral comparison object appears only when both eyes
 * have an assessment, and absent records become null. Non-ASCII text stays as UTF-8.
 */
#include "reports/json_report.h"
#include "tests/reports/report_fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace oravel {
namespace {

using ::testing::ElementsAre;

// Order checks with ElementsAre rely on Json iterating its keys in the order they were written.
std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

// Parsing the text makes comparisons independent of formatting, as long as key order survives.
Json parsed(const ReportData& data) {
    return Json::parse(buildJsonReport(data));
}

// The prefix check fixes the exact first lines, indentation included; on failure only the first
// 300 characters are shown.
TEST(JsonReport, WritesTheTopLevelKeysInOrderWithTwoSpaceIndentation) {
    const std::string text = buildJsonReport(testing::sampleReportData());
    EXPECT_TRUE(
        text.starts_with("{\n  \"version\": \"5.3.0-research\",\n"
                         "  \"disclaimer\": \"Research/educational tool only. Not for clinical use.\",\n"
                         "  \"date\": \"2026-03-03T14:05:09.250\",\n"
                         "  \"person\": {\n    \"name\": \"Anna-Maria O'Neil\",\n"))
        << text.substr(0, 300);
    EXPECT_TRUE(text.ends_with("\n}\n"));
    // No carriage returns anywhere: line endings are LF only.
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_THAT(keysOf(Json::parse(text)),
                ElementsAre("version", "disclaimer", "date", "person", "ageNorm", "anisocoria",
                            "captureMetrics", "rightEye", "leftEye", "bilateralANW"));
}

// Only ageNorm is reshaped into its own four-key map; its status is written as the enum's value
// name.
TEST(JsonReport, EmbedsTheRecordFormsAndItsOwnAgeNormMap) {
    const ReportData data = testing::sampleReportData();
    const Json json = parsed(data);
    EXPECT_EQ(json["person"], data.person.toJson());
    EXPECT_EQ(json["anisocoria"], data.anisocoria->toJson());
    EXPECT_EQ(json["captureMetrics"], data.captureMetrics->toJson());
    EXPECT_THAT(keysOf(json["ageNorm"]), ElementsAre("ageGroup", "expectedRange", "measuredMm", "status"));
    EXPECT_EQ(json["ageNorm"]["status"], valueName(data.ageNorm->status));

    // The eye objects are the record's form with one key added at the end.
    Json right = json["rightEye"];
    // The report adds anwAssessmentFull as the last key; once it is erased, what remains must
    // equal the record's form exactly.
    EXPECT_EQ(keysOf(right).back(), "anwAssessmentFull");
    right.erase("anwAssessmentFull");
    EXPECT_EQ(right, data.rightResult->toJson());
    // The model's estimates are not part of the document.
    EXPECT_EQ(buildJsonReport(data).find("piRatio"), std::string::npos);
}

// ratioStatus holds the enum's value name, while ratioStatusLabel holds the English label; the
// fixture's right eye is frontally constricted only, which gives the single-zone sentence.
TEST(JsonReport, NerveWreathObjectHasItsKeysInOrder) {
    const Json anw = anwAssessmentFullJson(testing::sampleReportData().rightResult->anwAssessment);
    EXPECT_THAT(keysOf(anw),
                ElementsAre("diameterPx", "perimeterPx", "ratio", "ratioStatus", "ratioStatusLabel",
                            "asymmetryPercent", "isAsymmetryNormal", "formType", "formTypeName",
                            "isFormNormal", "tonicState", "tonicStateDescription", "hasShift", "primaryShift",
                            "hasConstrictions", "frontalConstricted", "basalConstricted",
                            "constrictionString", "kestrinFindings", "isOverallNormal"));
    EXPECT_EQ(anw["ratioStatus"], "spastic");
    EXPECT_EQ(anw["ratioStatusLabel"], "Spastic");
    EXPECT_EQ(anw["formType"], "drawnIn");
    EXPECT_EQ(anw["hasShift"], true);
    EXPECT_THAT(keysOf(anw["primaryShift"]),
                ElementsAre("zoneName", "clockPosition", "deviationPercent", "clinicalAssociation"));
    EXPECT_EQ(anw["hasConstrictions"], true);
    EXPECT_EQ(anw["constrictionString"], "Frontal zone of pupillary belt is constricted.");
    EXPECT_EQ(anw["isOverallNormal"], false);
    // Floating-point values keep their decimal point.
    EXPECT_NE(buildJsonReport(testing::sampleReportData()).find("\"irisDiameterPx\": 1320.0,"),
              std::string::npos);
}

// A default assessment has no tonic state and no shift, so both show as null and hasShift is
// false. An absent assessment makes the whole object null.
TEST(JsonReport, NerveWreathObjectWithoutShiftOrTonicState) {
    ANWAssessment anw;
    anw.basalConstricted = true;
    const Json json = anwAssessmentFullJson(anw);
    EXPECT_TRUE(json["tonicState"].is_null());
    EXPECT_EQ(json["hasShift"], false);
    EXPECT_TRUE(json["primaryShift"].is_null());
    EXPECT_EQ(json["constrictionString"], "Basal zone of pupillary belt is constricted.");
    anw.basalConstricted = false;
    EXPECT_EQ(anwAssessmentFullJson(anw)["constrictionString"], "");
    EXPECT_EQ(anwAssessmentFullJson(anw)["hasConstrictions"], false);
    EXPECT_TRUE(anwAssessmentFullJson(std::nullopt).is_null());
}

// od stands for the right eye and os for the left. With these fixtures ratioDifference is osRatio
// minus odRatio, about 14.3.
TEST(JsonReport, BilateralObjectComparesBothNerveWreaths) {
    const Json bilateral = parsed(testing::sampleReportData())["bilateralANW"];
    EXPECT_THAT(keysOf(bilateral), ElementsAre("odRatio", "osRatio", "ratioDifference", "odStatus",
                                               "osStatus", "hasFunctionalFrustration"));
    EXPECT_EQ(bilateral["odRatio"], 22.5);
    EXPECT_EQ(bilateral["osRatio"], 36.8);
    EXPECT_DOUBLE_EQ(bilateral["ratioDifference"].get<double>(), 36.8 - 22.5);
    EXPECT_EQ(bilateral["odStatus"], "Spastic");
    EXPECT_EQ(bilateral["osStatus"], "Atonic");
    EXPECT_EQ(bilateral["hasFunctionalFrustration"], true);
}

TEST(JsonReport, AbsentRecordsAreNull) {
    ReportData data = testing::sampleReportData();
    data.ageNorm.reset();
    data.anisocoria.reset();
    data.captureMetrics.reset();
    // Removing only the left nerve-wreath assessment is enough to null bilateralANW, which needs
    // both eyes' assessments.
    data.leftResult->anwAssessment.reset();
    Json json = parsed(data);
    EXPECT_TRUE(json["ageNorm"].is_null());
    EXPECT_TRUE(json["anisocoria"].is_null());
    EXPECT_TRUE(json["captureMetrics"].is_null());
    EXPECT_TRUE(json["leftEye"]["anwAssessmentFull"].is_null());
    EXPECT_TRUE(json["bilateralANW"].is_null());

    // With the whole left result gone, the left eye object itself is null.
    data.leftResult.reset();
    json = parsed(data);
    EXPECT_TRUE(json["leftEye"].is_null());
    EXPECT_TRUE(json["bilateralANW"].is_null());
}

TEST(JsonReport, KeepsNonAsciiTextAsUtf8) {
    ReportData data = testing::sampleReportData();
    data.person.name = "José 山田";
    EXPECT_NE(buildJsonReport(data).find("\"name\": \"José 山田\""), std::string::npos);
}

} // namespace
} // namespace oravel
