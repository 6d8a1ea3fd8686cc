#pragma once

#include "engine/eye_analysis_result.h"
#include "engine/record_json.h"
#include "reports/report_data.h"

#include <optional>
#include <string>

namespace oravel {

// The nerve-wreath object of the JSON report; null for an absent assessment.
Json anwAssessmentFullJson(const std::optional<ANWAssessment>& assessment);

// The JSON report: one object, two-space indentation, keys in their fixed order, UTF-8, a line feed
// after the closing brace. Its texts are fixed English; the model results are not part of it.
std::string buildJsonReport(const ReportData& data);

} // namespace oravel
