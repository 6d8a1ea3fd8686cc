#pragma once

#include "engine/record_enums.h"
#include "engine/record_json.h"

#include <optional>
#include <string>
#include <vector>

namespace oravel {

// toJson writes each record's keys in their fixed order, with the alias and derived keys, and absent
// values as null. fromJson reads a decoded map: missing or null keys take the member defaults below (so an
// empty map gives a default-constructed record), older key names are accepted, an unknown enumeration
// name takes the default, keys it does not know are ignored, and a value of the wrong type throws
// RecordReadError naming the key.

// One flattening or protrusion of the pupil border.
struct BorderAnomaly {
    std::string zone;
    std::string severity = "mild";
    double percentage = 0;
    std::string organAssociation;
    std::string clockPosition;
    AnomalyType anomalyType = AnomalyType::flattening;
    FindingSignificance significance = FindingSignificance::mild;
    std::string description;

    Json toJson() const;
    static BorderAnomaly fromJson(const Json& json);

    bool operator==(const BorderAnomaly&) const = default;
};

// The nerve-wreath sector shifted furthest outwards.
struct ANWShift {
    std::string zoneName;
    std::string clockPosition;
    double deviationPercent = 0;
    std::string clinicalAssociation;

    Json toJson() const;
    static ANWShift fromJson(const Json& json);

    bool operator==(const ANWShift&) const = default;
};

// A constricted nerve-wreath sector.
struct ANWConstriction {
    std::string zoneName;
    std::string clockPosition;
    double deviationPercent = 0;

    Json toJson() const;
    static ANWConstriction fromJson(const Json& json);

    bool operator==(const ANWConstriction&) const = default;
};

// The autonomic nerve wreath (collarette) of one eye.
struct ANWAssessment {
    double diameterPx = 0;
    double perimeterPx = 0;
    double ratio = 30; // percent
    ANWRatioStatus ratioStatus = ANWRatioStatus::normal;
    double asymmetryPercent = 0;
    bool isAsymmetryNormal = true;
    ANWFormType formType = ANWFormType::regular;
    std::string formTypeName = "Regular";
    bool isFormNormal = true;
    std::optional<ANWShift> primaryShift;
    std::vector<ANWShift> allShifts;
    bool frontalConstricted = false;
    bool basalConstricted = false;
    bool temporalConstricted = false;
    bool nasalConstricted = false;
    std::vector<ANWConstriction> constrictions;
    std::optional<std::string> tonicState;
    std::string tonicStateDescription;
    std::vector<std::string> kestrinFindings;

    // Normal ratio, symmetric and of normal form.
    bool isOverallNormal() const;

    Json toJson() const;
    static ANWAssessment fromJson(const Json& json);

    bool operator==(const ANWAssessment&) const = default;
};

struct DecentrationAssessment {
    double rawOffsetPercent = 0;
    double rawOffsetAngle = 0; // degrees
    double correctedOffsetPercent = 0;
    DecentrationPattern pattern = DecentrationPattern::centered;
    std::string patternName = "Centered";
    std::string organAssociation;
    bool isPathological = false;
    std::string clinicalNote;
    std::string description;

    Json toJson() const;
    static DecentrationAssessment fromJson(const Json& json);

    bool operator==(const DecentrationAssessment&) const = default;
};

// The pupil's form.
struct EllipseAssessment {
    double ellipseness = 100;
    double orientationAngle = 0; // degrees
    PupilFormType formType = PupilFormType::circle;
    std::string formTypeName = "Circle";
    std::string organAssociation;
    bool isPathological = false;
    std::string description;

    Json toJson() const;
    static EllipseAssessment fromJson(const Json& json);

    bool operator==(const EllipseAssessment&) const = default;
};

// The result for one eye. Lengths in pixels, ratios and deviations in percent, angles in degrees.
struct EyeAnalysisResult {
    double pupilDiameterPx = 0;
    double irisDiameterPx = 0;
    double pupilIrisRatio = 0;
    double ellipseness = 100;
    double pupilBorderDeformation = 0;
    double decentralization = 0;
    double decentralizationAngle = 0;
    std::string decentralizationZone;
    std::optional<double> anwRatio;
    std::optional<ANWAssessment> anwAssessment;
    double confidence = 0.5;
    std::string qualityGrade = "C";
    PupilFormType pupilFormType = PupilFormType::circle;
    std::string pupilFormTypeName = "Circle";
    bool isDeformationSignificant = false;
    double circularityScore = 95;
    std::vector<BorderAnomaly> flattenings;
    std::vector<BorderAnomaly> protrusions;
    std::optional<DecentrationAssessment> decentrationAssessment;
    std::optional<EllipseAssessment> ellipseAssessment;

    Json toJson() const;
    static EyeAnalysisResult fromJson(const Json& json);

    bool operator==(const EyeAnalysisResult&) const = default;
};

// "Spastic", "Normal" or "Atonic".
std::string ratioStatusLabel(ANWRatioStatus status);

} // namespace oravel
