#pragma once

#include "engine/record_json.h"

namespace oravel {

// The model's second estimate for one eye, next to (never merged with) the classical analysis.
struct MLAnalysisResult {
    bool isLeftEye = false;
    double piRatio = 0.0;      // pupil/iris diameter ratio, percent, 10 to 50
    double decentration = 0.0; // percent, 0 to 30
    double ellipseness = 0.0;  // minor/major axis, percent, 80 to 100
    double anisoScore = 0.0;   // 0 to 20

    Json toJson() const;
};

} // namespace oravel
