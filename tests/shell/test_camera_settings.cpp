/*
 * Checks how camera settings are stored and read through a preference store. Nothing saved gives
 * the defaults. Written values come back from a reopened settings file. A value that cannot be
 * read falls back to its default for that field only. A failed write throws PreferenceError. Zoom
 * values snap to the slider's quarter steps and get a one-decimal label. The in-memory store lets
 * a test set raw values of any type and make reads or writes fail.
 */
#include "platform/preference_store.h"
#include "shell/camera_settings.h"
#include "tests/support/in_memory_preference_store.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <limits>

using namespace oravel;

namespace {

// Sets each field explicitly, with the camera type (autoDetect) and magnification (2.75) away from
// their defaults of dinoLite and 1.0, so a round trip that drops or mixes up a field shows as a
// mismatch.
CameraSettings changed() {
    CameraSettings settings;
    settings.autoSavePdf = false;
    settings.includeImages = false;
    settings.showMlComparison = true;
    settings.showZoneOverlay = false;
    settings.autoDetectPupil = false;
    settings.cameraType = PreferredCamera::autoDetect;
    // 2.75 already lies on a quarter step, so the zoom test's 2.75 case shows that snapping leaves
    // it as it is.
    settings.magnification = 2.75;
    return settings;
}

TEST(CameraSettingsTest, NothingSavedGivesTheDefaults) {
    InMemoryPreferenceStore preferences;
    EXPECT_EQ(readCameraSettings(preferences), CameraSettings{});
    EXPECT_EQ(CameraSettings{}.cameraType, PreferredCamera::dinoLite);
    EXPECT_EQ(CameraSettings{}.magnification, 1.0);
}

TEST(CameraSettingsTest, WrittenValuesReadBackFromTheSettingsFile) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("preferences.ini"));
    {
        // The writing store lives in its own scope and is gone before the file is reopened, so the
        // second store can only get the values from what the first one left in the file.
        SettingsPreferenceStore store(path);
        writeCameraSettings(store, changed());
    }
    SettingsPreferenceStore reopened(path);
    EXPECT_EQ(readCameraSettings(reopened), changed());
}

TEST(CameraSettingsTest, UnreadableValuesKeepTheirDefaults) {
    InMemoryPreferenceStore preferences;
    // Three unparsable texts and one readable value of the right type. Each bad value falls back
    // on its own field only, so the expected record differs from the defaults just by
    // includeImages being false.
    preferences.setRaw(QStringLiteral("camera_auto_save_pdf"), QStringLiteral("perhaps"));
    preferences.setRaw(QStringLiteral("camera_type"), QStringLiteral("webcam"));
    preferences.setRaw(QStringLiteral("camera_magnification"), QStringLiteral("lots"));
    preferences.setRaw(QStringLiteral("camera_include_images"), false);
    CameraSettings expected;
    expected.includeImages = false;
    EXPECT_EQ(readCameraSettings(preferences), expected);

    // With every read failing, the whole default record comes back, even the includeImages false
    // that a working read finds.
    preferences.failReads = true;
    EXPECT_EQ(readCameraSettings(preferences), CameraSettings{});
}

TEST(CameraSettingsTest, AFailedWriteIsReported) {
    InMemoryPreferenceStore preferences;
    preferences.failWrites = true;
    EXPECT_THROW(writeCameraSettings(preferences, changed()), PreferenceError);
}

TEST(CameraSettingsTest, ZoomSnapsToTheSlidersQuarterSteps) {
    struct Case {
        double value;
        double snapped;
        const char* label;
    };
    // Values snap to the nearest quarter within 0.5 to 3.0: 1.1 gives 1.0, 1.2 gives 1.25, 0.1 and
    // 9.0 are clamped to the ends, and NaN gives 1.0. The label has one decimal, so 1.25 shows as
    // 1.3x and 2.75 as 2.8x.
    const Case cases[] = {
        {0.5, 0.5, "0.5x"},   {3.0, 3.0, "3.0x"},
        {1.0, 1.0, "1.0x"},   {2.5, 2.5, "2.5x"},
        {1.1, 1.0, "1.0x"},   {1.2, 1.25, "1.3x"},
        {0.1, 0.5, "0.5x"},   {9.0, 3.0, "3.0x"},
        {2.75, 2.75, "2.8x"}, {std::numeric_limits<double>::quiet_NaN(), 1.0, "1.0x"},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(snapMagnification(c.value), c.snapped) << c.value;
        // The label is made from the snapped value, as it would be shown next to the slider.
        EXPECT_EQ(magnificationLabel(snapMagnification(c.value)).toStdString(), c.label) << c.value;
    }
}

} // namespace
