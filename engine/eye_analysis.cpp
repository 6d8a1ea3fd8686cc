/*
 * Turns one eye picture into an EyeAnalysisResult. The pixels become greyscale, and the iris
 * circle is found first because pupil detection searches relative to it. Border deformation needs
 * both. From the iris and pupil geometry the code derives the pupil/iris ratio, ellipseness, the
 * decentration offset with its clock zone and pattern, the form type, and a quality score and
 * grade. assessANW adds a wreath assessment. Fixed English names and texts are chosen per pattern
 * and form. analyzeEyeFile reads and decodes a file before handing the pixels to analyzeEye.
 */
#include "engine/eye_analysis.h"

#include "engine/border_deformation.h"
#include "engine/clock_hours.h"
#include "engine/engine_error.h"
#include "engine/file_reading.h"
#include "engine/grayscale.h"
#include "engine/nerve_wreath.h"
#include "engine/numeric.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <system_error>
#include <vector>

namespace oravel {

namespace {

// Requires three bytes per pixel for width x height. A shorter buffer is treated as an undecodable
// image.
bool hasPixels(const RgbImage& image) {
    return !image.empty() && image.pixels.size() >= static_cast<std::size_t>(image.width) *
                                                        static_cast<std::size_t>(image.height) * 3;
}

double radiansToDegrees(double radians) {
    return radians * 180 / std::numbers::pi;
}

} // namespace

// Only five form types come out of this function. From 90 to 95 the form is oval whatever the
// orientation. Below 90 the orientation is folded into [0, 180), since an axis and its reverse are
// the same line. Examples: 100 degrees gives vertical, 170 gives horizontal and 45 gives diagonal.
PupilFormType pupilFormTypeFor(double ellipseness, double orientationDeg) {
    if (ellipseness >= 95)
        return PupilFormType::circle;
    if (ellipseness >= 90)
        return PupilFormType::oval;
    const double e = detail::wrapInto(orientationDeg, 180);
    if (67.5 <= e && e < 112.5)
        return PupilFormType::ovalVertical;
    if (e < 22.5 || e >= 157.5)
        return PupilFormType::ovalHorizontal;
    return PupilFormType::ovalDiagonal;
}

// "A" needs both a confidence above 0.75 and ellipseness above 90. The lower grades look at
// confidence alone. Example: confidence 0.8 with ellipseness 88 gets "B".
std::string qualityGrade(double confidence, double ellipseness) {
    if (confidence > 0.75 && ellipseness > 90)
        return "A";
    if (confidence > 0.6)
        return "B";
    if (confidence > 0.45)
        return "C";
    return "D";
}

// Iris confidence and pupil fit weigh 0.3 each. Ellipseness adds up to 0.2, from 0 at 85 to 0.2 at
// 100. A ratio near 30 adds up to 0.2, falling to 0 at 20 and 40. Example: 0.9, 0.8, ellipseness
// 97 and ratio 28 give 0.27 + 0.24 + 0.16 + 0.16 = 0.83.
double qualityScore(const IrisCircle& iris, const PupilEllipse& pupil, double ellipseness,
                    double pupilIrisRatio) {
    double s = 0.3 * iris.confidence + 0.3 * pupil.fitQuality;
    if (ellipseness >= 85)
        s += (ellipseness - 85) / 15 * 0.2;
    if (20 <= pupilIrisRatio && pupilIrisRatio <= 40)
        s += 0.2 * std::clamp(1 - std::fabs(pupilIrisRatio - 30) / 10, 0.0, 1.0);
    return std::clamp(s, 0.0, 1.0);
}

// Below 5% corrected offset the pupil counts as centred. Otherwise the angle picks one of eight
// 45-degree sectors, with 0 degrees at the image's right side, nasal for the right eye. Only
// centred, the four side patterns, frontal and basal come out of this function. Example: right
// eye, offset 8, angle 200 gives temporal.
DecentrationPattern decentrationPatternFor(bool isRightEye, double correctedOffset, double angle) {
    using P = DecentrationPattern;
    if (correctedOffset < 5)
        return P::centered;
    const double a = detail::wrapInto(angle, 360);
    if (a >= 337.5 || a < 22.5)
        return isRightEye ? P::nasal : P::temporal;
    if (a < 67.5)
        return isRightEye ? P::upperNasal : P::upperTemporal;
    if (a < 112.5)
        return P::frontal;
    if (a < 157.5)
        return isRightEye ? P::upperTemporal : P::upperNasal;
    if (a < 202.5)
        return isRightEye ? P::temporal : P::nasal;
    if (a < 247.5)
        return isRightEye ? P::lowerTemporal : P::lowerNasal;
    if (a < 292.5)
        return P::basal;
    return isRightEye ? P::lowerNasal : P::lowerTemporal;
}

// The fraction rounds to 0..12, and the modulo then maps 12 back to 12 via 0. Unlike
// borderZoneName, hour 1 falls in the upper-nasal/temporal zone here and hour 11 in the default
// branch, not in upper-central.
std::string clockZoneName(bool isRightEye, double angle) {
    int hour = static_cast<int>(roundHalfAwayFromZero(detail::clockHourFraction(angle))) % 12;
    if (hour == 0)
        hour = 12;
    switch (hour) {
    case 12:
        return "upper-central";
    case 1:
    case 2:
        return isRightEye ? "upper-nasal" : "upper-temporal";
    case 3:
        return isRightEye ? "middle-nasal" : "middle-temporal";
    case 4:
    case 5:
        return isRightEye ? "lower-nasal" : "lower-temporal";
    case 6:
        return "lower-basal";
    case 7:
    case 8:
        return isRightEye ? "lower-temporal" : "lower-nasal";
    case 9:
        return isRightEye ? "middle-temporal" : "middle-nasal";
    default: // 10, 11
        return isRightEye ? "upper-temporal" : "upper-nasal";
    }
}

// A fixed display name per pattern. The empty string is reached only for a value outside the
// listed enumerators.
std::string decentrationPatternName(DecentrationPattern pattern) {
    switch (pattern) {
    case DecentrationPattern::centered:
        return "Centered (Normal)";
    case DecentrationPattern::frontal:
        return "Frontal decentralization";
    case DecentrationPattern::basal:
        return "Basal decentralization";
    case DecentrationPattern::nasal:
        return "Nasal decentralization";
    case DecentrationPattern::temporal:
        return "Temporal decentralization";
    case DecentrationPattern::middleNasal:
        return "Middle-nasal decentralization";
    case DecentrationPattern::middleTemporal:
        return "Middle-temporal decentralization";
    case DecentrationPattern::upperNasal:
        return "Upper-nasal decentralization";
    case DecentrationPattern::upperTemporal:
        return "Upper-temporal decentralization";
    case DecentrationPattern::lowerNasal:
        return "Lower-nasal decentralization";
    case DecentrationPattern::lowerTemporal:
        return "Lower-temporal decentralization";
    case DecentrationPattern::upwards:
        return "Decentration - Upwards";
    case DecentrationPattern::downwards:
        return "Decentration - Downwards";
    case DecentrationPattern::upwardsInwards:
        return "Decentration - Upwards-Inwards";
    case DecentrationPattern::upwardsOutwards:
        return "Decentration - Upwards-Outwards";
    }
    return {};
}

// Upwards shares the frontal text and downwards the basal text. Temporal, lower-nasal and
// upwards-outwards give one text for both eyes.
std::string decentrationPatternText(DecentrationPattern pattern, bool isRightEye) {
    const auto byEye = [isRightEye](const char* right, const char* left) {
        return isRightEye ? right : left;
    };
    switch (pattern) {
    case DecentrationPattern::centered:
        return "Normal pupil positioning within physiological limits.";
    case DecentrationPattern::frontal:
    case DecentrationPattern::upwards:
        return byEye(
            "Frontal pattern (Right). Research associated this zone with cognitive and cerebral function "
            "patterns.",
            "Frontal pattern (Left). Historical studies linked this zone to cerebral autonomic patterns.");
    case DecentrationPattern::basal:
    case DecentrationPattern::downwards:
        return byEye(
            "Basal pattern (Right). Research indicated associations with intracranial pressure reflexes.",
            "Basal pattern (Left). Historical observations linked this to cerebral inflammatory zone "
            "patterns.");
    case DecentrationPattern::nasal:
        return byEye(
            "Nasal pattern (Right). Historical research associated this zone with pulmonary autonomic "
            "reflexes.",
            "Nasal pattern (Left). Research literature linked this zone to cardiac autonomic function "
            "patterns.");
    case DecentrationPattern::temporal:
        return "Temporal pattern. Historical observations associated this zone with renal and reproductive "
               "autonomic reflexes.";
    case DecentrationPattern::middleNasal:
        return byEye(
            "Middle-nasal pattern (Right). Historical observations linked this to oxygen utilization and "
            "cardiac zones.",
            "Middle-nasal pattern (Left). Research associated this with neurological and cardiac "
            "autonomic patterns.");
    case DecentrationPattern::middleTemporal:
        return byEye(
            "Middle-temporal pattern (Right). Research linked this to cardiac autonomic regulation zones.",
            "Middle-temporal pattern (Left). Historical studies associated this with pulmonary and "
            "cardiac zones.");
    case DecentrationPattern::upperNasal:
        return byEye(
            "Upper-nasal pattern (Right). Research indicated associations with cognitive zones and "
            "cervical spine reflexes.",
            "Upper-nasal pattern (Left). Historical observations linked this to cognitive patterns and "
            "cervical zones.");
    case DecentrationPattern::upperTemporal:
        return byEye(
            "Upper-temporal pattern (Right). Research associated this zone with cranial nerve and "
            "auditory reflexes.",
            "Upper-temporal pattern (Left). Historical studies linked this to neurovegetative and speech "
            "zones.");
    case DecentrationPattern::lowerNasal:
        return "Lower-nasal pattern. Research indicated associations with urogenital and lumbosacral "
               "autonomic "
               "zones.";
    case DecentrationPattern::lowerTemporal:
        return byEye(
            "Lower-temporal pattern (Right). Historical observations associated this with metabolic and "
            "hepatic zones.",
            "Lower-temporal pattern (Left). Research linked this to cardiac and splenic autonomic "
            "patterns.");
    case DecentrationPattern::upwardsInwards:
        return byEye(
            "Upper-nasal pattern (Right). Research associated this zone with hepatobiliary autonomic "
            "reflexes.",
            "Upper-nasal pattern (Left). Historical studies linked this to splenic and diaphragmatic "
            "zones.");
    case DecentrationPattern::upwardsOutwards:
        return "Upper-temporal pattern. Research indicated associations with renal and reproductive "
               "autonomic "
               "zones.";
    }
    return {};
}

// Display name per form type, with an empty string for values outside the listed enumerators.
std::string pupilFormName(PupilFormType form) {
    switch (form) {
    case PupilFormType::circle:
        return "Circle (Normal)";
    case PupilFormType::oval:
        return "Oval";
    case PupilFormType::ovalVertical:
        return "Oval-vertical";
    case PupilFormType::ovalHorizontal:
        return "Oval-horizontal";
    case PupilFormType::ovalDiagonal:
        return "Oval-diagonal";
    case PupilFormType::ellipse:
        return "Ellipse";
    case PupilFormType::leftObliqueEllipse:
        return "Left Oblique Ellipse";
    case PupilFormType::unilateralEllipse:
        return "Unilateral Ellipse";
    case PupilFormType::ventralDivergingEllipse:
        return "Ventral Diverging Ellipse";
    case PupilFormType::frontalDivergingEllipse:
        return "Frontal Diverging Ellipse";
    case PupilFormType::chord:
        return "Chord";
    case PupilFormType::irregular:
        return "Irregular";
    }
    return {};
}

// Description text per form type; also used as the shape's organ association and description.
std::string pupilFormText(PupilFormType form) {
    switch (form) {
    case PupilFormType::circle:
        return "Normal circular pupil form. No pattern variations detected.";
    case PupilFormType::oval:
        return "Mild oval deformation pattern. Monitor for progression in research observations.";
    case PupilFormType::ovalVertical:
        return "Vertical oval pattern. Historical research linked this pattern to cerebral circulation zones "
               "in "
               "autonomic reflex studies.";
    case PupilFormType::ovalHorizontal:
        return "Horizontal oval pattern. Historical research associated this with autonomic nervous system "
               "patterns affecting respiratory and glandular function zones.";
    case PupilFormType::ovalDiagonal:
        return "Diagonal oval pattern. Research literature associated this with urogenital zone reflexes in "
               "autonomic studies.";
    case PupilFormType::ellipse:
        return "Elliptical pupil pattern indicating autonomic system variations in historical studies.";
    case PupilFormType::leftObliqueEllipse:
        return "Left oblique ellipse pattern. Historical observations linked this to urogenital and lower "
               "extremity autonomic zones.";
    case PupilFormType::unilateralEllipse:
        return "Unilateral ellipse pattern. Research indicated associations with respiratory and bronchial "
               "autonomic zones.";
    case PupilFormType::ventralDivergingEllipse:
        return "Ventral diverging ellipse. Historical studies associated this with lower body autonomic "
               "zones and "
               "motor function patterns.";
    case PupilFormType::frontalDivergingEllipse:
        return "Frontal diverging ellipse. Research literature linked this pattern to cerebral and upper "
               "autonomic "
               "zones.";
    case PupilFormType::chord:
        return "Chord-like deformation pattern indicating localized autonomic influences in research "
               "literature.";
    case PupilFormType::irregular:
        return "Irregular form suggesting multiple autonomic pattern influences based on historical "
               "observations.";
    }
    return {};
}

// Throws ImageDecodeError before any detection when the pixel buffer is missing or short.
EyeAnalysisResult EyeImageAnalyzer::analyzeEye(const RgbImage& image, bool isRightEye) const {
    if (!hasPixels(image))
        throw ImageDecodeError();
    const GrayImage grey = toGrayscale(image);
    const int width = grey.width;
    const int height = grey.height;

    const IrisCircle iris = detectIris(grey, width, height);
    const PupilEllipse pupil = detectPupil(grey, iris, width, height);
    const BorderDeformation border = analyzeBorderDeformation(pupil, iris, isRightEye);

    // The pupil diameter is the mean of the ellipse axes, in pixels.
    const double pupilDiameter = (pupil.majorAxis + pupil.minorAxis) / 2;
    const double irisDiameter = 2 * iris.radius;
    // Example: pupil 60 and iris 200 give 30. A zero iris diameter gives 0, which the clamp lifts
    // to 15.
    const double pupilIrisRatio =
        std::clamp(irisDiameter > 0 ? pupilDiameter / irisDiameter * 100 : 0.0, 15.0, 50.0);
    // Example: axes 54 and 60 give 90, an oval. A zero major axis counts as a perfect 100.
    const double ellipseness =
        std::clamp(pupil.majorAxis > 0 ? pupil.minorAxis / pupil.majorAxis * 100 : 100.0, 75.0, 100.0);

    // Rows grow downwards, so the offset's engine angle takes -dy.
    const double dx = pupil.centerX - iris.centerX;
    const double dy = pupil.centerY - iris.centerY;
    // The offset of the pupil centre from the iris centre as a percent of the iris radius, halved
    // and capped at 25 below. Example: dx 6, dy -8 and radius 100 give raw 10 and corrected 5, at
    // an angle of about 53 degrees. For the right eye that means upper-nasal in both the pattern
    // and the clock zone.
    const double rawOffset = iris.radius > 0 ? std::sqrt(dx * dx + dy * dy) / iris.radius * 100 : 0.0;
    const double corrected = std::clamp(0.5 * rawOffset, 0.0, 25.0);
    const double angle = radiansToDegrees(std::atan2(-dy, dx));
    const std::string zone = clockZoneName(isRightEye, angle);
    const DecentrationPattern pattern = decentrationPatternFor(isRightEye, corrected, angle);

    // pupil.angle is taken as radians and its degrees drive the form type.
    const double orientation = radiansToDegrees(pupil.angle);
    const PupilFormType form = pupilFormTypeFor(ellipseness, orientation);
    const double confidence = qualityScore(iris, pupil, ellipseness, pupilIrisRatio);

    DecentrationAssessment decentration;
    decentration.rawOffsetPercent = rawOffset;
    decentration.rawOffsetAngle = angle;
    decentration.correctedOffsetPercent = corrected;
    decentration.pattern = pattern;
    decentration.patternName = decentrationPatternName(pattern);
    decentration.organAssociation = decentrationPatternText(pattern, isRightEye);
    // Exactly 5 counts as pathological here, but not for isDeformationSignificant below, which
    // uses a strict > 5.
    decentration.isPathological = corrected >= 5;
    // Example: "Upper-nasal decentralization. Offset: 5.00%".
    decentration.clinicalNote =
        corrected >= 5 ? decentration.patternName + ". Offset: " + formatWithDecimals(corrected, 2) + "%"
                       : "Within normal limits.";
    decentration.description = decentration.organAssociation;

    EllipseAssessment shape;
    shape.ellipseness = ellipseness;
    shape.orientationAngle = orientation;
    shape.formType = form;
    shape.formTypeName = pupilFormName(form);
    shape.organAssociation = pupilFormText(form);
    shape.isPathological = ellipseness < 95;
    shape.description = shape.organAssociation;

    // The pupil radius passed is half the mean axis diameter, so it matches pupilDiameterPx.
    const std::optional<ANWAssessment> anw = assessANW(grey, width, height, isRightEye, iris.centerX,
                                                       iris.centerY, iris.radius, pupilDiameter / 2);

    EyeAnalysisResult result;
    result.pupilDiameterPx = pupilDiameter;
    result.irisDiameterPx = irisDiameter;
    result.pupilIrisRatio = pupilIrisRatio;
    result.ellipseness = ellipseness;
    // deformationPercent is already at most 15, so the upper bound of 30 does not bind.
    result.pupilBorderDeformation = std::clamp(border.deformationPercent, 0.0, 30.0);
    result.decentralization = corrected;
    result.decentralizationAngle = angle;
    result.decentralizationZone = zone;
    // When assessANW returns nothing, anwRatio keeps its default and anwAssessment is empty.
    if (anw)
        result.anwRatio = std::clamp(anw->ratio, 15.0, 50.0);
    result.anwAssessment = anw;
    result.confidence = confidence;
    result.qualityGrade = qualityGrade(confidence, ellipseness);
    result.pupilFormType = form;
    result.pupilFormTypeName = shape.formTypeName;
    // Any one of the three tests flags the eye: a non-circular form, more than 5% border
    // deformation, or more than 5% decentration.
    result.isDeformationSignificant = ellipseness < 95 || border.deformationPercent > 5 || corrected > 5;
    result.circularityScore = border.circularity;
    result.flattenings = border.flattenings;
    result.protrusions = border.protrusions;
    result.decentrationAssessment = std::move(decentration);
    result.ellipseAssessment = std::move(shape);
    return result;
}

EyeAnalysisResult EyeImageAnalyzer::analyzeEyeFile(const std::string& path, bool isRightEye,
                                                   const ImageDecoder& decoder) const {
    // The encoded bytes go before the analysis starts: a large photo holds enough memory already.
    const std::optional<RgbImage> image = [&]() -> std::optional<RgbImage> {
        // The file is read with a byte cap of kMaxImageFileBytes. An empty decoder yields no
        // image, which ends in ImageDecodeError below.
        const std::vector<std::uint8_t> bytes = readFileBytes(path, kMaxImageFileBytes);
        return decoder ? decoder(bytes) : std::nullopt;
    }();
    // Both a failed decode and a decoded image with too few pixel bytes raise the same error.
    if (!image || !hasPixels(*image))
        throw ImageDecodeError();
    return analyzeEye(*image, isRightEye);
}

} // namespace oravel
