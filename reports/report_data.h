#pragma once

#include "engine/age_norm.h"
#include "engine/anisocoria.h"
#include "engine/capture_distance.h"
#include "engine/eye_analysis_result.h"
#include "engine/local_date_time.h"
#include "engine/ml_analysis_result.h"
#include "engine/person.h"

#include <cmath>
#include <optional>

namespace oravel {

// Everything one analysis leaves for its reports: what the analysis screen holds once a run has
// succeeded, and the instant the report is made (read once per export; it also names the file).
struct ReportData {
    Person person;
    std::optional<EyeAnalysisResult> rightResult;
    std::optional<EyeAnalysisResult> leftResult;
    std::optional<MLAnalysisResult> rightMlResult; // only the PDF shows the model's estimates
    std::optional<MLAnalysisResult> leftMlResult;
    std::optional<AnisocoriaResult> anisocoria;
    std::optional<AgeNormResult> ageNorm;
    std::optional<CaptureDistanceMetrics> captureMetrics;
    LocalDateTime time{};
};

// Both eyes analysed and both with a nerve-wreath assessment: the condition of every both-eye
// nerve-wreath part of the reports.
inline bool hasBilateralAnw(const ReportData& data) {
    return data.rightResult && data.leftResult && data.rightResult->anwAssessment &&
           data.leftResult->anwAssessment;
}

// How far apart the two eyes' nerve-wreath ratios lie, in percentage points; every report shows the
// same figure.
inline double anwRatioDifference(const ANWAssessment& right, const ANWAssessment& left) {
    return std::abs(right.ratio - left.ratio);
}

// One eye spastic and the other atonic.
inline bool isFunctionalFrustration(ANWRatioStatus right, ANWRatioStatus left) {
    return (right == ANWRatioStatus::spastic && left == ANWRatioStatus::atonic) ||
           (right == ANWRatioStatus::atonic && left == ANWRatioStatus::spastic);
}

// The fixed English sentence of the two constriction flags that the JSON and text reports write; ""
// when neither sector is constricted.
inline const char* constrictionSentence(const ANWAssessment& assessment) {
    if (assessment.frontalConstricted && assessment.basalConstricted)
        return "Frontal and basal zones of pupillary belt are constricted.";
    if (assessment.frontalConstricted)
        return "Frontal zone of pupillary belt is constricted.";
    if (assessment.basalConstricted)
        return "Basal zone of pupillary belt is constricted.";
    return "";
}

} // namespace oravel
