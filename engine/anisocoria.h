#pragma once

#include "engine/eye_analysis_result.h"
#include "engine/record_enums.h"
#include "engine/record_json.h"

#include <string>

namespace oravel {

// The both-eye pupil size comparison; ratios and differences in percent.
struct AnisocoriaResult {
    double absoluteDiff = 0;
    double relativeDiff = 0;
    std::string largerPupil = "equal"; // "Left (OS)", "Right (OD)" or "Equal"; "equal" only from old maps
    AnisocoriaSeverity severity = AnisocoriaSeverity::none;
    std::string clinicalNote;
    bool tbi = false;
    double leftRatio = 0;
    double rightRatio = 0;
    double leftPupilDiameterPx = 0;
    double rightPupilDiameterPx = 0;

    // Adds osRatio and odRatio as aliases of leftRatio and rightRatio.
    Json toJson() const;
    // Also reads the older keys absoluteDifference, relativeDifference, isTBIIndicator, osRatio, odRatio.
    static AnisocoriaResult fromJson(const Json& json);

    bool operator==(const AnisocoriaResult&) const = default;
};

// Compares the pupil/iris ratios of both eyes.
AnisocoriaResult computeAnisocoria(const EyeAnalysisResult& left, const EyeAnalysisResult& right);

} // namespace oravel
