#include "engine/capture_distance.h"

namespace oravel {

CaptureDistanceMetrics::CaptureDistanceMetrics(std::optional<double> odIrisDiameterPx)
    : odIrisDiameterPx(odIrisDiameterPx), distanceMatchStatus("Incomplete data"), isWellMatched(false) {}

Json CaptureDistanceMetrics::toJson() const {
    Json json = Json::object();
    json["odIrisDiameterPx"] = jsonOrNull(odIrisDiameterPx);
    json["osIrisDiameterPx"] = jsonOrNull(osIrisDiameterPx);
    json["sizeDifferencePx"] = jsonOrNull(sizeDifferencePx);
    json["sizeMatchPercent"] = jsonOrNull(sizeMatchPercent);
    json["distanceMatchStatus"] = distanceMatchStatus;
    json["isWellMatched"] = isWellMatched;
    return json;
}

} // namespace oravel
