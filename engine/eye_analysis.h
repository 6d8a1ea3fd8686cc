#pragma once

#include "engine/eye_analysis_result.h"
#include "engine/image.h"
#include "engine/iris_detection.h"
#include "engine/pupil_detection.h"

#include <string>

namespace oravel {

// The classical per-eye analysis: iris and pupil detection, border deformation, nerve wreath,
// decentration, pupil form, confidence and grade. Holds nothing between calls; each call is a pure
// function of its image (it may use several threads inside, with the single-threaded result).
class EyeImageAnalyzer {
public:
    // Throws ImageDecodeError for an image without pixel data.
    EyeAnalysisResult analyzeEye(const RgbImage& image, bool isRightEye) const;

    // Reads the whole file and decodes it. A file that cannot be read (or is larger than any image
    // file, kMaxImageFileBytes) throws std::system_error with the path and the reason; bytes the
    // decoder turns into no image throw ImageDecodeError; the decoder's own EngineErrors (a picture
    // too large to analyse) pass through.
    EyeAnalysisResult analyzeEyeFile(const std::string& path, bool isRightEye,
                                     const ImageDecoder& decoder) const;
};

// 0 to 1 from the detection confidences, the pupil's roundness and a pupil/iris ratio near 30 %.
double qualityScore(const IrisCircle& iris, const PupilEllipse& pupil, double ellipseness,
                    double pupilIrisRatio);

// "A" (confidence above 0.75 and ellipseness above 90), "B" (above 0.6), "C" (above 0.45) or "D".
std::string qualityGrade(double confidence, double ellipseness);

// circle from ellipseness 95, oval from 90, below that by the major axis orientation (degrees): vertical,
// horizontal or diagonal.
PupilFormType pupilFormTypeFor(double ellipseness, double orientationDeg);

// The pattern of a corrected decentration offset (percent) in the direction `angle` (engine degrees).
DecentrationPattern decentrationPatternFor(bool isRightEye, double correctedOffset, double angle);

// The clock zone of a decentration direction (engine degrees).
std::string clockZoneName(bool isRightEye, double angle);

// The display name of a pattern ("Nasal decentralization") and its research text for the eye.
std::string decentrationPatternName(DecentrationPattern pattern);
std::string decentrationPatternText(DecentrationPattern pattern, bool isRightEye);

// The display name of a pupil form ("Circle (Normal)") and its research text.
std::string pupilFormName(PupilFormType form);
std::string pupilFormText(PupilFormType form);

} // namespace oravel
