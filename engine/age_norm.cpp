/*
 * Finds the age group for a person's age in a fixed table and estimates the pupil diameter in mm
 * from the pupil/iris ratio of the eyes present. It then rates that diameter as below, within or
 * above the group's range and produces the text and JSON stored with the result.
 */
#include "engine/age_norm.h"

#include "engine/numeric.h"

namespace oravel {
namespace {

// Pupil size in mm from the pupil/iris ratio, for an iris taken as 12 mm across.
constexpr double assumedIrisDiameterMm = 12;

} // namespace

const std::array<AgeGroupRow, 7>& ageGroupTable() {
    using C = AgeGroupRow::Condition;
    // Row order matters because ageGroupFor takes the first match. The ascending below rows cover
    // ages up to 39, the above row takes 60 and up, and the otherwise row catches 40 to 59.
    static const std::array<AgeGroupRow, 7> table{{
        {C::below, 1, {"Infant", 2.2, 2.0, 2.5}},
        {C::below, 6, {"Child (1-5)", 4.0, 3.5, 4.5}},
        {C::below, 12, {"Child (6-11)", 4.3, 3.8, 4.8}},
        {C::below, 20, {"Teen", 4.2, 3.5, 5.0}},
        {C::below, 40, {"Adult (20-39)", 3.5, 3.0, 4.2}},
        {C::above, 59, {"Senior (60+)", 2.7, 2.3, 3.2}},
        {C::otherwise, 0, {"Adult (40-59)", 3.0, 2.5, 3.5}},
    }};
    return table;
}

AgeGroupNorm ageGroupFor(std::int64_t ageYears) {
    for (const AgeGroupRow& row : ageGroupTable()) {
        switch (row.condition) {
        case AgeGroupRow::Condition::below:
            // The comparisons are strict: age 40 fails "below 40" and age 59 fails "above 59", so
            // both fall to the Adult (40-59) row. A negative age falls into Infant.
            if (ageYears < row.years)
                return row.norm;
            break;
        case AgeGroupRow::Condition::above:
            if (ageYears > row.years)
                return row.norm;
            break;
        case AgeGroupRow::Condition::otherwise:
            return row.norm;
        }
    }
    return ageGroupTable().back().norm;
}

AgeNormResult evaluateAgeNorm(const std::optional<EyeAnalysisResult>& left,
                              const std::optional<EyeAnalysisResult>& right, std::int64_t ageYears) {
    const AgeGroupNorm group = ageGroupFor(ageYears);
    double ratio = 0;
    // Uses the mean of both ratios when both eyes are present, the single ratio when only one is,
    // and 0 when neither is.
    if (left && right)
        ratio = (left->pupilIrisRatio + right->pupilIrisRatio) / 2;
    else if (left)
        ratio = left->pupilIrisRatio;
    else if (right)
        ratio = right->pupilIrisRatio;
    // The ratio is a percentage: a ratio of 30 gives 30 / 100 * 12 = 3.6 mm.
    const double measuredMm = ratio / 100 * assumedIrisDiameterMm;

    AgeNormResult result;
    result.age = ageYears;
    result.measuredMm = measuredMm;
    const std::string forAge =
        " research baseline for age " + std::to_string(ageYears) + " (" + group.label + ")";
    // Both bounds count as within: a size equal to minMm or maxMm is normal. For example, 3.6 mm
    // at age 45 (range 2.5-3.5) is above.
    if (measuredMm < group.minMm) {
        result.status = PupilSizeStatus::belowNormal;
        result.interpretation = "Below" + forAge;
    } else if (measuredMm > group.maxMm) {
        result.status = PupilSizeStatus::aboveNormal;
        result.interpretation = "Above" + forAge;
    } else {
        result.status = PupilSizeStatus::normal;
        result.interpretation = "Within" + forAge;
    }
    // Gives a range such as "2.5-3.5mm" for Adult (40-59).
    result.expectedRange =
        formatWithDecimals(group.minMm, 1) + "-" + formatWithDecimals(group.maxMm, 1) + "mm";
    result.ageGroup = group.label;
    return result;
}

Json ageNormJson(const AgeNormResult& ageNorm) {
    Json json = Json::object();
    json["ageGroup"] = ageNorm.ageGroup;
    json["expectedRange"] = ageNorm.expectedRange;
    json["measuredMm"] = ageNorm.measuredMm;
    json["status"] = valueName(ageNorm.status);
    json["interpretation"] = ageNorm.interpretation;
    return json;
}

} // namespace oravel
