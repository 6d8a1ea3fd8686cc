/*
 * Writes one eye's model estimate as a JSON object, with one key for each field.
 */
#include "engine/ml_analysis_result.h"

namespace oravel {

Json MLAnalysisResult::toJson() const {
    Json json;
    json["isLeftEye"] = isLeftEye;
    json["piRatio"] = piRatio;
    json["decentration"] = decentration;
    json["ellipseness"] = ellipseness;
    json["anisoScore"] = anisoScore;
    return json;
}

} // namespace oravel
