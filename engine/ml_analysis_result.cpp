#include "engine/ml_analysis_result.h"

namespace oravel {

nlohmann::ordered_json MLAnalysisResult::toJson() const {
    nlohmann::ordered_json json;
    json["isLeftEye"] = isLeftEye;
    json["piRatio"] = piRatio;
    json["decentration"] = decentration;
    json["ellipseness"] = ellipseness;
    json["anisoScore"] = anisoScore;
    return json;
}

} // namespace oravel
