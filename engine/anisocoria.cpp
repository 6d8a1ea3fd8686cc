/*
 * Compares the two eyes' pupil/iris ratios into an anisocoria result: the absolute and relative
 * difference, which pupil is larger, a severity band with its note and tbi flag, and the ratios
 * and pixel diameters it came from. toJson and fromJson write and read that result, and fromJson
 * accepts alternative key names for several fields.
 */
#include "engine/anisocoria.h"

#include "engine/json_fields.h"

#include <cmath>

namespace oravel {

Json AnisocoriaResult::toJson() const {
    Json json = Json::object();
    json["absoluteDiff"] = absoluteDiff;
    json["relativeDiff"] = relativeDiff;
    json["largerPupil"] = largerPupil;
    json["severity"] = valueName(severity);
    json["clinicalNote"] = clinicalNote;
    json["tbi"] = tbi;
    json["leftRatio"] = leftRatio;
    json["rightRatio"] = rightRatio;
    // The ratios are written again under osRatio and odRatio, which fromJson also accepts in place
    // of leftRatio and rightRatio.
    json["osRatio"] = leftRatio;
    json["odRatio"] = rightRatio;
    json["leftPupilDiameterPx"] = leftPupilDiameterPx;
    json["rightPupilDiameterPx"] = rightPupilDiameterPx;
    return json;
}

AnisocoriaResult AnisocoriaResult::fromJson(const Json& json) {
    // Each field tries its names in the order given and falls back to the default when none is
    // present.
    const json_fields::FieldReader in(json);
    AnisocoriaResult result;
    result.absoluteDiff = in.number({"absoluteDiff", "absoluteDifference"}, 0);
    result.relativeDiff = in.number({"relativeDiff", "relativeDifference"}, 0);
    result.largerPupil = in.text({"largerPupil"}, "equal");
    result.severity = in.enumeration("severity", AnisocoriaSeverity::none);
    result.clinicalNote = in.text({"clinicalNote"}, "");
    result.tbi = in.boolean({"tbi", "isTBIIndicator"}, false);
    result.leftRatio = in.number({"leftRatio", "osRatio"}, 0);
    result.rightRatio = in.number({"rightRatio", "odRatio"}, 0);
    result.leftPupilDiameterPx = in.number({"leftPupilDiameterPx"}, 0);
    result.rightPupilDiameterPx = in.number({"rightPupilDiameterPx"}, 0);
    return result;
}

AnisocoriaResult computeAnisocoria(const EyeAnalysisResult& left, const EyeAnalysisResult& right) {
    const double l = left.pupilIrisRatio;
    const double r = right.pupilIrisRatio;
    AnisocoriaResult result;
    // Differences are in ratio points. For example, left 30 and right 26 give 4, with a mean of 28
    // and a relative difference of 4 / 28 * 100 ≈ 14.3.
    result.absoluteDiff = std::fabs(l - r);
    const double mean = (l + r) / 2;
    // When both ratios are 0 the mean is 0, and the relative difference is set to 0 instead of
    // dividing by zero.
    result.relativeDiff = mean > 0 ? result.absoluteDiff / mean * 100 : 0;
    // A tie first names the right pupil, but any difference below 0.5 is then reported as "Equal".
    result.largerPupil = l > r ? "Left (OS)" : "Right (OD)";
    if (result.absoluteDiff < 0.5)
        result.largerPupil = "Equal";

    // Bands go by absoluteDiff, each upper bound exclusive: a difference of exactly 4 is moderate,
    // not mild, and sets tbi. A difference between 0.5 and 2 names a larger pupil yet rates as
    // none.
    if (result.absoluteDiff < 2) {
        result.severity = AnisocoriaSeverity::none;
        result.tbi = false;
        result.clinicalNote = "Pupils symmetric.";
    } else if (result.absoluteDiff < 4) {
        result.severity = AnisocoriaSeverity::mild;
        result.tbi = false;
        result.clinicalNote = "Mild size difference. May be physiological variation.";
    } else if (result.absoluteDiff < 6) {
        result.severity = AnisocoriaSeverity::moderate;
        result.tbi = true;
        result.clinicalNote =
            "Moderate size difference noted. Research observation - May be due to differing "
            "light sources. Consult a professional for confirmation.";
    } else {
        result.severity = AnisocoriaSeverity::severe;
        result.tbi = true;
        result.clinicalNote = "SIGNIFICANT size difference. Research observation - May be due to differing "
                              "light sources. Consult a professional for confirmation.";
    }

    result.leftRatio = l;
    result.rightRatio = r;
    result.leftPupilDiameterPx = left.pupilDiameterPx;
    result.rightPupilDiameterPx = right.pupilDiameterPx;
    return result;
}

} // namespace oravel
