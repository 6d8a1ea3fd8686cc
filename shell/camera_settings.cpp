/*
 * Reads, writes and labels the camera-settings values kept in the preference store under seven
 * keys. readCameraSettings starts from the CameraSettings defaults and overwrites a field only
 * when its key reads successfully. writeCameraSettings stores every field and lets a
 * PreferenceError escape to the caller. The camera type is stored by the fixed names in
 * kCameraNames, and the magnification is snapped to a slider step both when read and when written.
 */
#include "shell/camera_settings.h"

#include "engine/numeric.h"
#include "platform/preference_store.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace oravel {

namespace {

const QString kAutoSavePdf = QStringLiteral("camera_auto_save_pdf");
const QString kIncludeImages = QStringLiteral("camera_include_images");
const QString kShowMlComparison = QStringLiteral("camera_show_ml_comparison");
const QString kShowZoneOverlay = QStringLiteral("camera_show_zone_overlay");
const QString kAutoDetectPupil = QStringLiteral("camera_auto_detect_pupil");
const QString kCameraType = QStringLiteral("camera_type");
const QString kMagnification = QStringLiteral("camera_magnification");

// Both reading and writing search this table, so a camera without an entry would be neither stored
// nor restored.
constexpr std::array<std::pair<PreferredCamera, std::string_view>, 3> kCameraNames{{
    {PreferredCamera::dinoLite, "dinoLite"},
    {PreferredCamera::usbCamera, "usbCamera"},
    {PreferredCamera::autoDetect, "autoDetect"},
}};

// An unreadable value is the same as a missing one here: the dialog then simply shows the default.
template <typename Read> auto readOr(Read read, decltype(read()) fallback) {
    // The fallback has the type of read()'s result, so the std::nullopt the callers pass becomes
    // an empty optional.
    try {
        return read();
    } catch (const PreferenceError&) {
        return fallback;
    }
}

void readBool(const PreferenceStore& preferences, const QString& key, bool& value) {
    // A missing or unreadable key leaves `value` at the default it already holds.
    if (const auto stored = readOr([&] { return preferences.getBool(key); }, std::nullopt))
        value = *stored;
}

} // namespace

// For 1.4: it is already in range, (1.4 - 0.5) / 0.25 = 3.6 rounds to 4, giving 0.5 + 1.0 = 1.5. A
// value of 5.0 clamps to 3.0, and NaN or infinity gives the default 1.0.
double snapMagnification(double value) {
    if (!std::isfinite(value))
        return 1.0;
    const double clamped = std::clamp(value, kMinMagnification, kMaxMagnification);
    return kMinMagnification +
           std::round((clamped - kMinMagnification) / kMagnificationStep) * kMagnificationStep;
}

CameraSettings readCameraSettings(const PreferenceStore& preferences) {
    CameraSettings settings;
    readBool(preferences, kAutoSavePdf, settings.autoSavePdf);
    readBool(preferences, kIncludeImages, settings.includeImages);
    readBool(preferences, kShowMlComparison, settings.showMlComparison);
    readBool(preferences, kShowZoneOverlay, settings.showZoneOverlay);
    readBool(preferences, kAutoDetectPupil, settings.autoDetectPupil);
    // A stored name that matches no entry keeps the default, dinoLite.
    if (const auto name = readOr([&] { return preferences.getString(kCameraType); }, std::nullopt)) {
        for (const auto& [camera, cameraName] : kCameraNames)
            if (name->toStdString() == cameraName)
                settings.cameraType = camera;
    }
    if (const auto zoom = readOr([&] { return preferences.getDouble(kMagnification); }, std::nullopt))
        settings.magnification = snapMagnification(*zoom);
    return settings;
}

void writeCameraSettings(PreferenceStore& preferences, const CameraSettings& settings) {
    preferences.setBool(kAutoSavePdf, settings.autoSavePdf);
    preferences.setBool(kIncludeImages, settings.includeImages);
    preferences.setBool(kShowMlComparison, settings.showMlComparison);
    preferences.setBool(kShowZoneOverlay, settings.showZoneOverlay);
    preferences.setBool(kAutoDetectPupil, settings.autoDetectPupil);
    for (const auto& [camera, cameraName] : kCameraNames)
        if (camera == settings.cameraType)
            preferences.setString(kCameraType,
                                  QString::fromLatin1(cameraName.data(), qsizetype(cameraName.size())));
    // Snapping before storing means the stored value is always one of the slider's positions.
    preferences.setDouble(kMagnification, snapMagnification(settings.magnification));
}

QString magnificationLabel(double value) {
    // 1.25 and 2.75 sit exactly on a tie; the program's rule rounds them up to 1.3x and 2.8x.
    return QString::fromStdString(formatWithDecimals(value, 1)) + QLatin1Char('x');
}

} // namespace oravel
