#pragma once

#include "engine/grayscale.h"

namespace oravel {

// The iris as a circle on the grey matrix: centre column and row, radius in pixels, and how clearly a
// dark disc met a brighter ring there (0 to 1).
struct IrisCircle {
    double centerX = 0.0;
    double centerY = 0.0;
    double radius = 0.0;
    double confidence = 0.0;
};

// Brute-force search for the circle where the iris meets the sclera: a coarse grid over the central half
// of the image, a fine search around the best, then a radial refinement. Never fails: with no contrast
// anywhere the circle stays at the image centre with radius round(0.35 width) and confidence 0.
// width and height must be the matrix's own; an empty matrix gives that start circle without sampling.
IrisCircle detectIris(const GrayImage& grey, int width, int height);

// Mean over 36 directions of the step from r - 8 to r + 8, counting only steps above 10 grey levels.
// Samples outside the image read the nearest edge pixel.
double ringContrastScore(const GrayImage& grey, int cx, int cy, int r, int width, int height);

// The median radius (upper middle) of the strongest outward step on 24 rays within r +- 20, or r when
// fewer than 12 rays show a step above 10.
double refineIrisRadius(const GrayImage& grey, int cx, int cy, int r, int width, int height);

} // namespace oravel
