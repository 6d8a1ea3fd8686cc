#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace oravel {

enum class QualityIssue {
    none,
    tooBlurry,
    tooDark,
    tooBright,
    noContrast,
    noPupil,
    notCentered,
    notAnEye,
    processing,
};

std::string_view qualityIssueName(QualityIssue issue); // "tooDark"
std::optional<QualityIssue> parseQualityIssue(std::string_view name);
std::string toString(QualityIssue issue); // "QualityIssue.tooDark"
// The instruction shown to the user for the issue.
std::string_view qualityIssueMessage(QualityIssue issue);

struct FrameQualityThresholds {
    double minSharpness = 100.0;
    double minBrightness = 30.0;
    double maxBrightness = 230.0;
    double minContrast = 30.0;
    double minPupilScore = 0.3;
    double maxCenterOffset = 0.25; // per axis, in fractions of the frame
};

// A position in fractions of the frame's width and height.
struct FramePoint {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const FramePoint&) const = default;
};

struct FrameQualityResult {
    bool isReady = false;
    QualityIssue issue = QualityIssue::processing;
    std::string message;
    double sharpness = 0.0;
    double brightness = 0.0;
    double contrast = 0.0;
    double pupilScore = 0.0;
    std::optional<FramePoint> pupilCenter;
};

struct PupilEstimate {
    double score = 0.0;
    FramePoint center;
    std::optional<double> pupilDiameterPx;
    std::optional<double> irisDiameterPx;
};

// One frame of the camera's YUV 4:2:0 stream as delivered: size and planes (borrowed, not owned).
// Only the first plane, luma with one byte per pixel, is read; it is indexed as rows of exactly `width`
// bytes and never beyond its length.
struct CameraFrame {
    int width = 0;
    int height = 0;
    std::vector<std::span<const std::uint8_t>> planes;
};

// Judges live frames cheaply (sampling, no image is built) and keeps the last measurements, which
// stand in when a frame cannot be judged.
class FrameQualityAnalyzer {
public:
    FrameQualityThresholds thresholds;
    int frameCount = 0;
    double lastSharpness = 0.0;
    double lastBrightness = 0.0;
    double lastContrast = 0.0;
    double lastPupilScore = 0.0;
    std::optional<FramePoint> lastPupilCenter;
    std::optional<double> lastIrisDiameterPx;
    std::optional<double> lastPupilDiameterPx;

    // Never throws. A frame without a plane or without a positive size gives `processing` with the
    // last measurements.
    FrameQualityResult analyzeFrame(const CameraFrame& frame);

    // The first problem in the order light, contrast, blur, pupil, position; `none` when there is none.
    QualityIssue classifyFrame(FramePoint center, double brightness, double contrast, double pupilScore,
                               double sharpness) const;

    static double measureBrightness(std::span<const std::uint8_t> luma);
    static double measureContrast(std::span<const std::uint8_t> luma, double mean);
    static double measureSharpness(std::span<const std::uint8_t> luma, int width, int height);
    static PupilEstimate estimatePupil(std::span<const std::uint8_t> luma, int width, int height);
    static int estimateIrisRadius(std::span<const std::uint8_t> luma, int width, int height, int px, int py,
                                  int startRadius);
};

} // namespace oravel
