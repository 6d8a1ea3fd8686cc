#pragma once

#include "engine/eye_analysis_result.h"
#include "engine/record_enums.h"
#include "engine/record_json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace oravel {

// A row of the age table: pupil sizes in mm.
struct AgeGroupNorm {
    std::string label;
    double expectedMm = 0;
    double minMm = 0;
    double maxMm = 0;

    bool operator==(const AgeGroupNorm&) const = default;
};

// The estimated pupil size against the person's age group.
struct AgeNormResult {
    std::int64_t age = 0;      // years
    std::string expectedRange; // "3.0-4.2mm"
    double measuredMm = 0;
    PupilSizeStatus status = PupilSizeStatus::normal;
    std::string interpretation;
    std::string ageGroup; // the group's label

    bool operator==(const AgeNormResult&) const = default;
};

// The age groups in lookup order; ageGroupFor takes the first whose condition holds.
struct AgeGroupRow {
    enum class Condition { below, above, otherwise };
    Condition condition;
    std::int64_t years; // the bound of `below` and `above`
    AgeGroupNorm norm;
};
const std::array<AgeGroupRow, 7>& ageGroupTable();

AgeGroupNorm ageGroupFor(std::int64_t ageYears);

// Rates the pupil size, estimated from the mean pupil/iris ratio of the eyes present and a 12 mm iris,
// against the age group. With neither eye the size is 0 mm, below every group.
AgeNormResult evaluateAgeNorm(const std::optional<EyeAnalysisResult>& left,
                              const std::optional<EyeAnalysisResult>& right, std::int64_t ageYears);

// The stored form of the age_norm_json column: ageGroup, expectedRange, measuredMm, status (value name),
// interpretation. The age itself is not written. There is no reader.
Json ageNormJson(const AgeNormResult& ageNorm);

} // namespace oravel
