/*
 * Converts each per-eye record to and from Json. toJson writes every field under its own key, adds
 * alias keys (decentration, circularity, grade) and derived keys (ratioStatusLabel,
 * isOverallNormal, the pattern and form summaries), and turns absent optionals into null. fromJson
 * reads the stored keys back through a FieldReader, with defaults that repeat the member
 * initializers. The derived keys are only written, never read, because they follow from the stored
 * fields. Nested records and lists go through the two local helpers, which call each element's own
 * toJson.
 */
#include "engine/eye_analysis_result.h"

#include "engine/json_fields.h"

namespace oravel {
namespace {

using json_fields::FieldReader;

// An empty optional becomes null. A value with a toJson member (a nested record) is written
// through that member, and any other value (a double, a string) is stored directly. The
// requires-expression is decided at compile time, so this one template serves optional<double>,
// optional<std::string> and the optional records.
template <typename T> Json optionalJson(const std::optional<T>& value) {
    if (!value)
        return nullptr;
    if constexpr (requires { value->toJson(); })
        return value->toJson();
    else
        return *value;
}

// Always returns an array, even for an empty vector, so a result with no anomalies carries []
// rather than null. Each element type must provide toJson.
template <typename T> Json listJson(const std::vector<T>& items) {
    Json list = Json::array();
    for (const T& item : items)
        list.push_back(item.toJson());
    return list;
}

} // namespace

// All three conditions must hold. For example, a normal ratio combined with asymmetry outside the
// norm is not overall normal. The value is not stored: toJson writes it as a derived key and
// fromJson never reads it.
bool ANWAssessment::isOverallNormal() const {
    return ratioStatus == ANWRatioStatus::normal && isAsymmetryNormal && isFormNormal;
}

std::string ratioStatusLabel(ANWRatioStatus status) {
    switch (status) {
    case ANWRatioStatus::spastic:
        return "Spastic";
    case ANWRatioStatus::normal:
        return "Normal";
    case ANWRatioStatus::atonic:
        return "Atonic";
    }
    // Reached only for a value outside the three enumerators, such as one cast from an integer. It
    // falls back to the label of the default status.
    return "Normal";
}

// Enumerations are written by their valueName text, while severity stays free text.
Json BorderAnomaly::toJson() const {
    Json json = Json::object();
    json["zone"] = zone;
    json["severity"] = severity;
    json["percentage"] = percentage;
    json["organAssociation"] = organAssociation;
    json["clockPosition"] = clockPosition;
    json["anomalyType"] = valueName(anomalyType);
    json["significance"] = valueName(significance);
    json["description"] = description;
    return json;
}

BorderAnomaly BorderAnomaly::fromJson(const Json& json) {
    const FieldReader in(json);
    BorderAnomaly anomaly;
    anomaly.zone = in.text({"zone"}, "");
    anomaly.severity = in.text({"severity"}, "mild");
    anomaly.percentage = in.number({"percentage"}, 0);
    anomaly.organAssociation = in.text({"organAssociation"}, "");
    anomaly.clockPosition = in.text({"clockPosition"}, "");
    // Only the exact text "protrusion" gives a protrusion. A missing key, null, or any other text,
    // including a different spelling, reads as a flattening. Unlike significance, this field does
    // not go through enumeration.
    anomaly.anomalyType =
        in.optionalText("anomalyType") == "protrusion" ? AnomalyType::protrusion : AnomalyType::flattening;
    anomaly.significance = in.enumeration("significance", FindingSignificance::mild);
    anomaly.description = in.text({"description"}, "");
    return anomaly;
}

Json ANWShift::toJson() const {
    Json json = Json::object();
    json["zoneName"] = zoneName;
    json["clockPosition"] = clockPosition;
    json["deviationPercent"] = deviationPercent;
    json["clinicalAssociation"] = clinicalAssociation;
    return json;
}

// Missing keys leave empty strings and a zero deviation, the member defaults.
ANWShift ANWShift::fromJson(const Json& json) {
    const FieldReader in(json);
    ANWShift shift;
    shift.zoneName = in.text({"zoneName"}, "");
    shift.clockPosition = in.text({"clockPosition"}, "");
    shift.deviationPercent = in.number({"deviationPercent"}, 0);
    shift.clinicalAssociation = in.text({"clinicalAssociation"}, "");
    return shift;
}

Json ANWConstriction::toJson() const {
    Json json = Json::object();
    json["zoneName"] = zoneName;
    json["clockPosition"] = clockPosition;
    json["deviationPercent"] = deviationPercent;
    return json;
}

ANWConstriction ANWConstriction::fromJson(const Json& json) {
    const FieldReader in(json);
    ANWConstriction constriction;
    constriction.zoneName = in.text({"zoneName"}, "");
    constriction.clockPosition = in.text({"clockPosition"}, "");
    constriction.deviationPercent = in.number({"deviationPercent"}, 0);
    return constriction;
}

// ratioStatus is written twice: once as its enumeration name and once as its display label. An
// absent primaryShift or tonicState becomes null, and the shift and constriction lists are always
// arrays.
Json ANWAssessment::toJson() const {
    Json json = Json::object();
    json["diameterPx"] = diameterPx;
    json["perimeterPx"] = perimeterPx;
    json["ratio"] = ratio;
    json["ratioStatus"] = valueName(ratioStatus);
    json["ratioStatusLabel"] = ratioStatusLabel(ratioStatus);
    json["asymmetryPercent"] = asymmetryPercent;
    json["isAsymmetryNormal"] = isAsymmetryNormal;
    json["formType"] = valueName(formType);
    json["formTypeName"] = formTypeName;
    json["isFormNormal"] = isFormNormal;
    json["primaryShift"] = optionalJson(primaryShift);
    json["allShifts"] = listJson(allShifts);
    json["frontalConstricted"] = frontalConstricted;
    json["basalConstricted"] = basalConstricted;
    json["temporalConstricted"] = temporalConstricted;
    json["nasalConstricted"] = nasalConstricted;
    json["constrictions"] = listJson(constrictions);
    json["tonicState"] = optionalJson(tonicState);
    json["tonicStateDescription"] = tonicStateDescription;
    // A vector of strings converts directly to a Json array of strings.
    json["kestrinFindings"] = kestrinFindings;
    json["isOverallNormal"] = isOverallNormal();
    return json;
}

// Each default matches its member initializer, so a missing key gives the same value as a
// default-constructed record. For example, a map without ratio and ratioStatus reads as 30 percent
// with normal status.
ANWAssessment ANWAssessment::fromJson(const Json& json) {
    const FieldReader in(json);
    ANWAssessment anw;
    anw.diameterPx = in.number({"diameterPx"}, 0);
    anw.perimeterPx = in.number({"perimeterPx"}, 0);
    anw.ratio = in.number({"ratio"}, 30);
    anw.ratioStatus = in.enumeration("ratioStatus", ANWRatioStatus::normal);
    anw.asymmetryPercent = in.number({"asymmetryPercent"}, 0);
    anw.isAsymmetryNormal = in.boolean({"isAsymmetryNormal"}, true);
    anw.formType = in.enumeration("formType", ANWFormType::regular);
    anw.formTypeName = in.text({"formTypeName"}, "Regular");
    anw.isFormNormal = in.boolean({"isFormNormal"}, true);
    // Absent or null gives an empty optional, as for the other nested records read with record.
    anw.primaryShift = in.record<ANWShift>("primaryShift");
    anw.allShifts = in.list<ANWShift>("allShifts");
    anw.frontalConstricted = in.boolean({"frontalConstricted"}, false);
    anw.basalConstricted = in.boolean({"basalConstricted"}, false);
    anw.temporalConstricted = in.boolean({"temporalConstricted"}, false);
    anw.nasalConstricted = in.boolean({"nasalConstricted"}, false);
    anw.constrictions = in.list<ANWConstriction>("constrictions");
    // Read as optional text, so a missing tonic state stays empty and is written back as null.
    anw.tonicState = in.optionalText("tonicState");
    anw.tonicStateDescription = in.text({"tonicStateDescription"}, "");
    anw.kestrinFindings = in.textList("kestrinFindings");
    return anw;
}

Json DecentrationAssessment::toJson() const {
    Json json = Json::object();
    json["rawOffsetPercent"] = rawOffsetPercent;
    json["rawOffsetAngle"] = rawOffsetAngle;
    json["correctedOffsetPercent"] = correctedOffsetPercent;
    json["pattern"] = valueName(pattern);
    json["patternName"] = patternName;
    json["organAssociation"] = organAssociation;
    json["isPathological"] = isPathological;
    json["clinicalNote"] = clinicalNote;
    json["description"] = description;
    return json;
}

// Missing keys give the centered pattern with the name "Centered" and zero offsets, which is the
// same as a default-constructed assessment.
DecentrationAssessment DecentrationAssessment::fromJson(const Json& json) {
    const FieldReader in(json);
    DecentrationAssessment assessment;
    assessment.rawOffsetPercent = in.number({"rawOffsetPercent"}, 0);
    assessment.rawOffsetAngle = in.number({"rawOffsetAngle"}, 0);
    assessment.correctedOffsetPercent = in.number({"correctedOffsetPercent"}, 0);
    assessment.pattern = in.enumeration("pattern", DecentrationPattern::centered);
    assessment.patternName = in.text({"patternName"}, "Centered");
    assessment.organAssociation = in.text({"organAssociation"}, "");
    assessment.isPathological = in.boolean({"isPathological"}, false);
    assessment.clinicalNote = in.text({"clinicalNote"}, "");
    assessment.description = in.text({"description"}, "");
    return assessment;
}

Json EllipseAssessment::toJson() const {
    Json json = Json::object();
    json["ellipseness"] = ellipseness;
    json["orientationAngle"] = orientationAngle;
    json["formType"] = valueName(formType);
    json["formTypeName"] = formTypeName;
    json["organAssociation"] = organAssociation;
    json["isPathological"] = isPathological;
    json["description"] = description;
    return json;
}

EllipseAssessment EllipseAssessment::fromJson(const Json& json) {
    const FieldReader in(json);
    EllipseAssessment assessment;
    assessment.ellipseness = in.number({"ellipseness"}, 100);
    assessment.orientationAngle = in.number({"orientationAngle"}, 0);
    assessment.formType = in.enumeration("formType", PupilFormType::circle);
    assessment.formTypeName = in.text({"formTypeName"}, "Circle");
    assessment.organAssociation = in.text({"organAssociation"}, "");
    assessment.isPathological = in.boolean({"isPathological"}, false);
    assessment.description = in.text({"description"}, "");
    return assessment;
}

// decentralization, circularityScore and qualityGrade are each written twice, under their own key
// and under an alias, with the same value.
Json EyeAnalysisResult::toJson() const {
    Json json = Json::object();
    json["pupilDiameterPx"] = pupilDiameterPx;
    json["irisDiameterPx"] = irisDiameterPx;
    json["pupilIrisRatio"] = pupilIrisRatio;
    json["ellipseness"] = ellipseness;
    json["pupilBorderDeformation"] = pupilBorderDeformation;
    json["decentralization"] = decentralization;
    json["decentration"] = decentralization;
    json["decentralizationAngle"] = decentralizationAngle;
    json["decentralizationZone"] = decentralizationZone;
    json["circularityScore"] = circularityScore;
    json["circularity"] = circularityScore;
    json["pupilFormType"] = valueName(pupilFormType);
    json["pupilFormTypeName"] = pupilFormTypeName;
    // Without a decentration assessment, the name falls back to "Centered" and the flag to false.
    // An assessment whose pattern is centered also gives false.
    json["decentrationPatternName"] =
        decentrationAssessment ? decentrationAssessment->patternName : "Centered";
    json["hasDecentrationPattern"] = decentrationAssessment.has_value() &&
                                     decentrationAssessment->pattern != DecentrationPattern::centered;
    // Uses the assessment's formTypeName, or the text "Circle (Normal)" when there is no
    // assessment. hasPupilFormAnomaly is true for every form except circle, including oval.
    json["pupilFormDescription"] = ellipseAssessment ? ellipseAssessment->formTypeName : "Circle (Normal)";
    json["hasPupilFormAnomaly"] =
        ellipseAssessment.has_value() && ellipseAssessment->formType != PupilFormType::circle;
    json["flattenings"] = listJson(flattenings);
    json["protrusions"] = listJson(protrusions);
    json["decentrationAssessment"] = optionalJson(decentrationAssessment);
    json["ellipseAssessment"] = optionalJson(ellipseAssessment);
    json["anwRatio"] = optionalJson(anwRatio);
    json["anwAssessment"] = optionalJson(anwAssessment);
    json["confidence"] = confidence;
    json["qualityGrade"] = qualityGrade;
    json["grade"] = qualityGrade;
    json["isDeformationSignificant"] = isDeformationSignificant;
    return json;
}

// Only stored fields are read. The derived summary keys written by toJson, such as
// hasDecentrationPattern or pupilFormDescription, are ignored.
EyeAnalysisResult EyeAnalysisResult::fromJson(const Json& json) {
    const FieldReader in(json);
    EyeAnalysisResult result;
    result.pupilDiameterPx = in.number({"pupilDiameterPx"}, 0);
    result.irisDiameterPx = in.number({"irisDiameterPx"}, 0);
    result.pupilIrisRatio = in.number({"pupilIrisRatio"}, 0);
    result.ellipseness = in.number({"ellipseness"}, 100);
    result.pupilBorderDeformation = in.number({"pupilBorderDeformation"}, 0);
    // Two key names are given, so a map carrying either the own key or its alias fills the field.
    // The same applies to circularityScore and qualityGrade below.
    result.decentralization = in.number({"decentralization", "decentration"}, 0);
    result.decentralizationAngle = in.number({"decentralizationAngle"}, 0);
    result.decentralizationZone = in.text({"decentralizationZone"}, "");
    result.anwRatio = in.optionalNumber("anwRatio");
    result.anwAssessment = in.record<ANWAssessment>("anwAssessment");
    // A missing confidence reads as 0.5 and a missing grade as "C", the member defaults.
    result.confidence = in.number({"confidence"}, 0.5);
    result.qualityGrade = in.text({"qualityGrade", "grade"}, "C");
    result.pupilFormType = in.enumeration("pupilFormType", PupilFormType::circle);
    result.pupilFormTypeName = in.text({"pupilFormTypeName"}, "Circle");
    result.isDeformationSignificant = in.boolean({"isDeformationSignificant"}, false);
    // A missing circularity reads as 95, not 0.
    result.circularityScore = in.number({"circularityScore", "circularity"}, 95);
    result.flattenings = in.list<BorderAnomaly>("flattenings");
    result.protrusions = in.list<BorderAnomaly>("protrusions");
    result.decentrationAssessment = in.record<DecentrationAssessment>("decentrationAssessment");
    result.ellipseAssessment = in.record<EllipseAssessment>("ellipseAssessment");
    return result;
}

} // namespace oravel
