#pragma once
#include <QString>
#include <optional>
namespace oravel {
// What the auto-capture screen hands to the right-eye review.
struct CaptureResult {
    QString imagePath;
    double zoomLevel = 1.0;
    std::optional<double> irisDiameterPx;
};
} // namespace oravel
