#pragma once

#include <QString>

namespace oravel {

class PreferenceStore;

// The preferred camera of the camera-settings dialog. Stored by this name, not by the entry's text,
// so that a choice made in one interface language still matches an entry in another.
enum class PreferredCamera { dinoLite, usbCamera, autoDetect };

// The values of the camera-settings dialog, as it opens on a machine where nothing was saved.
struct CameraSettings {
    bool autoSavePdf = true;
    bool includeImages = true;
    bool showMlComparison = true;
    bool showZoneOverlay = true;
    bool autoDetectPupil = true;
    PreferredCamera cameraType = PreferredCamera::dinoLite;
    double magnification = 1.0;

    bool operator==(const CameraSettings&) const = default;
};

// The zoom slider's range and step.
inline constexpr double kMinMagnification = 0.5;
inline constexpr double kMaxMagnification = 3.0;
inline constexpr double kMagnificationStep = 0.25;

// The nearest slider position within the range.
double snapMagnification(double value);

// The saved values; a value that is missing or unreadable keeps its default.
CameraSettings readCameraSettings(const PreferenceStore& preferences);

// Saves all seven values; throws PreferenceError when one could not be stored.
void writeCameraSettings(PreferenceStore& preferences, const CameraSettings& settings);

// The slider's value label: one decimal and "x" ("1.0x", "2.5x").
QString magnificationLabel(double value);

} // namespace oravel
