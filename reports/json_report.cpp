/*
 * Builds the JSON report from ReportData: each optional part becomes an object, or null when it is
 * absent. Each eye uses its result's own JSON with the full nerve-wreath object added. A bilateral
 * object compares the two nerve-wreath assessments when both eyes have one. buildJsonReport fills
 * one object key by key and serializes it with two-space indentation.
 */
#include "reports/json_report.h"

namespace oravel {

namespace {

// Null for an absent eye; otherwise the result's own JSON with the key anwAssessmentFull set on
// top of it.
Json eyeJson(const std::optional<EyeAnalysisResult>& result) {
    if (!result)
        return nullptr;
    Json json = result->toJson();
    json["anwAssessmentFull"] = anwAssessmentFullJson(result->anwAssessment);
    return json;
}

Json ageNormReportJson(const std::optional<AgeNormResult>& ageNorm) {
    if (!ageNorm)
        return nullptr;
    Json json = Json::object();
    json["ageGroup"] = ageNorm->ageGroup;
    json["expectedRange"] = ageNorm->expectedRange;
    json["measuredMm"] = ageNorm->measuredMm;
    json["status"] = valueName(ageNorm->status);
    return json;
}

// The dereferences below need both results and both assessments present; hasBilateralAnw is the
// only check made before them.
Json bilateralAnwJson(const ReportData& data) {
    if (!hasBilateralAnw(data))
        return nullptr;
    const ANWAssessment& right = *data.rightResult->anwAssessment;
    const ANWAssessment& left = *data.leftResult->anwAssessment;
    Json json = Json::object();
    // OD keys take the right eye and OS keys the left, as in the per-eye labels of the report.
    json["odRatio"] = right.ratio;
    json["osRatio"] = left.ratio;
    json["ratioDifference"] = anwRatioDifference(right, left);
    json["odStatus"] = ratioStatusLabel(right.ratioStatus);
    json["osStatus"] = ratioStatusLabel(left.ratioStatus);
    json["hasFunctionalFrustration"] = isFunctionalFrustration(right.ratioStatus, left.ratioStatus);
    return json;
}

} // namespace

// Null for an absent assessment; otherwise a flat object that puts enumeration names beside their
// readable labels and adds the derived flags and texts.
Json anwAssessmentFullJson(const std::optional<ANWAssessment>& assessment) {
    if (!assessment)
        return nullptr;
    const ANWAssessment& a = *assessment;
    Json json = Json::object();
    json["diameterPx"] = a.diameterPx;
    json["perimeterPx"] = a.perimeterPx;
    json["ratio"] = a.ratio;
    json["ratioStatus"] = valueName(a.ratioStatus);
    json["ratioStatusLabel"] = ratioStatusLabel(a.ratioStatus);
    json["asymmetryPercent"] = a.asymmetryPercent;
    json["isAsymmetryNormal"] = a.isAsymmetryNormal;
    json["formType"] = valueName(a.formType);
    json["formTypeName"] = a.formTypeName;
    json["isFormNormal"] = a.isFormNormal;
    // An absent tonic state is written as null rather than left out, so the key is present in
    // every assessment object.
    json["tonicState"] = a.tonicState ? Json(*a.tonicState) : Json(nullptr);
    json["tonicStateDescription"] = a.tonicStateDescription;
    json["hasShift"] = a.primaryShift.has_value();
    json["primaryShift"] = a.primaryShift ? a.primaryShift->toJson() : Json(nullptr);
    // True when either region is constricted; the two flags that follow give the detail.
    json["hasConstrictions"] = a.frontalConstricted || a.basalConstricted;
    json["frontalConstricted"] = a.frontalConstricted;
    json["basalConstricted"] = a.basalConstricted;
    json["constrictionString"] = constrictionSentence(a);
    json["kestrinFindings"] = a.kestrinFindings;
    json["isOverallNormal"] = a.isOverallNormal();
    return json;
}

// Every key is assigned even when its value is null, so each report carries the same set of
// top-level keys.
std::string buildJsonReport(const ReportData& data) {
    Json json = Json::object();
    json["version"] = "5.3.0-research";
    json["disclaimer"] = "Research/educational tool only. Not for clinical use.";
    json["date"] = toIsoLocalText(data.time);
    json["person"] = data.person.toJson();
    json["ageNorm"] = ageNormReportJson(data.ageNorm);
    json["anisocoria"] = data.anisocoria ? data.anisocoria->toJson() : Json(nullptr);
    json["captureMetrics"] = data.captureMetrics ? data.captureMetrics->toJson() : Json(nullptr);
    json["rightEye"] = eyeJson(data.rightResult);
    json["leftEye"] = eyeJson(data.leftResult);
    json["bilateralANW"] = bilateralAnwJson(data);
    // Invalid UTF-8 in a stored text is replaced rather than thrown, as in every record encoding.
    return json.dump(2, ' ', false, Json::error_handler_t::replace) + '\n';
}

} // namespace oravel
