#pragma once

#include "engine/grayscale.h"
#include "engine/iris_detection.h"

#include <optional>
#include <vector>

namespace oravel {

// One traced point of the pupil border: the ray's angle in degrees (0, 5, ..., 355; counterclockwise
// from 3 o'clock, 90 at the top of the image) and its distance from the pupil centre in pixels.
struct BorderPoint {
    double angleDeg = 0.0;
    double radius = 0.0;
};

// The pupil as an ellipse from the second moments of its dark pixels. Axes are full lengths with
// majorAxis >= minorAxis; angle is the major axis orientation in radians in image coordinates (rows
// growing downwards).
struct PupilEllipse {
    double centerX = 0.0;
    double centerY = 0.0;
    double majorAxis = 0.0;
    double minorAxis = 0.0;
    double angle = 0.0;
    double fitQuality = 0.0;
    std::vector<BorderPoint> borderPoints;
};

// A pixel at or below a threshold, by column and row.
struct DarkPixel {
    double x = 0.0;
    double y = 0.0;
};

// The ellipse fitted at one threshold, with the quantile that gave the threshold and the mean pupil
// radius divided by the iris radius.
struct PupilCandidate {
    PupilEllipse ellipse;
    double thresholdQuantile = 0.0;
    double fitQuality = 0.0;
    double radiusRatio = 0.0;
};

// Fits candidates at five dark quantiles of the pixels within 0.55 iris radii of the iris centre and picks
// one; never fails: without two plausible candidates the fallback ellipse stands in.
PupilEllipse detectPupil(const GrayImage& grey, const IrisCircle& iris, int width, int height);

// The ellipse of the pixels within maxDistance of the iris centre whose grey value is at most threshold,
// or nothing when there are too few, they sit off centre, or the ellipse is implausible.
std::optional<PupilCandidate> fitPupilAtThreshold(const GrayImage& grey, const IrisCircle& iris, int width,
                                                  int height, int threshold, double maxDistance,
                                                  double quantile);

// Walks 72 rays outwards from (cx, cy) up to half the iris radius and records where the first run of three
// samples brighter than threshold + 15 begins. A ray that leaves the image gives no point.
std::vector<BorderPoint> tracePupilBorder(const GrayImage& grey, int threshold, int width, int height,
                                          double cx, double cy, double irisRadius);

// 0 to 1 from the size, roundness, number of border points and centring of a candidate.
double pupilFitQuality(const std::vector<BorderPoint>& borderPoints, double radiusRatio, double axisRatio,
                       double centreOffset);

// Among candidates of similar quality, the one whose quantile is closest to 0.3. The list must not be
// empty (std::invalid_argument).
PupilCandidate selectPupilCandidate(std::vector<PupilCandidate> candidates);

// A centred ellipse of 0.5 by 0.45 iris radii with fit quality 0.2 and no border points.
PupilEllipse fallbackPupilEllipse(const IrisCircle& iris);

// The engine's ordering for stable sorts that put larger values first.
bool compareDescending(double a, double b);

} // namespace oravel
