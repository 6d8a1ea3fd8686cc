/*
 * Holds the capture-distance comparison for a pair of eye pictures and turns it into JSON. The
 * constructor sets only the right-eye iris diameter, plus a fixed "Incomplete data" status and
 * not-matched flag. The other optionals stay empty, and toJson writes them as null.
 */
#include "engine/capture_distance.h"

namespace oravel {
namespace {

// An empty optional becomes JSON null, so every key is always present.
Json orNull(const std::optional<double>& value) {
    return value ? Json(*value) : Json(nullptr);
}

} // namespace

CaptureDistanceMetrics::CaptureDistanceMetrics(std::optional<double> odIrisDiameterPx)
    : odIrisDiameterPx(odIrisDiameterPx), distanceMatchStatus("Incomplete data"), isWellMatched(false) {}

Json CaptureDistanceMetrics::toJson() const {
    Json json = Json::object();
    json["odIrisDiameterPx"] = orNull(odIrisDiameterPx);
    json["osIrisDiameterPx"] = orNull(osIrisDiameterPx);
    json["sizeDifferencePx"] = orNull(sizeDifferencePx);
    json["sizeMatchPercent"] = orNull(sizeMatchPercent);
    json["distanceMatchStatus"] = distanceMatchStatus;
    json["isWellMatched"] = isWellMatched;
    return json;
}

} // namespace oravel
