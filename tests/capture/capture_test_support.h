#pragma once

// What the auto-capture tests share: an application object, recorded sounds and haptics, a manual
// clock, fake cameras, and camera frames of a synthetic eye that the frame analysis calls ready and
// of a dark picture that it does not.

#include "engine/image.h"
#include "platform/audio_system.h"
#include "platform/camera.h"
#include "platform/fake_camera.h"
#include "platform/haptics.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_audio_system.h"
#include "tests/support/recording_haptics.h"
#include "tools/synth/synth_eye.h"
#include "tools/synth/synth_random.h"

#include <QGuiApplication>
#include <QImage>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace oravel::testing {

// The logic tests' application; the widget tests make theirs through the GUI harness.
inline QGuiApplication& testApplication() {
    static int argc = 1;
    static char name[] = "oravel-capture-test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QStandardPaths::setTestModeEnabled(true);
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

inline QImage toQImage(const RgbImage& image) {
    QImage out(image.width, image.height, QImage::Format_RGB888);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(out.scanLine(y), image.pixel(0, y), std::size_t(image.width) * 3);
    return out;
}

// A sharp, centred synthetic right eye of 1280 x 720 (the sixth of oravel-synth's seed 3): ready for
// the frame analysis, and accepted by the relaxed capture rule.
inline const QImage& readyEyePicture() {
    static const QImage picture =
        toQImage(renderSynthEye(randomParams(mixSeed(3, 5), SynthEyeSide::OD, 1280, 720)));
    return picture;
}

// A dark grey picture: "Need more light", and no eye for the validator.
inline const QImage& darkPicture() {
    static const QImage picture = [] {
        QImage image(1280, 720, QImage::Format_RGB888);
        image.fill(QColor(10, 10, 10));
        return image;
    }();
    return picture;
}

inline const CameraImage& readyFrame() {
    static const CameraImage frame = yuv420FromImage(readyEyePicture());
    return frame;
}

inline const CameraImage& badFrame() {
    static const CameraImage frame = yuv420FromImage(darkPicture());
    return frame;
}

// Recording sounds and haptics, a manual clock and one fake back camera streaming the ready eye;
// install() puts the layers in for one test and uninstall() takes them out again.
struct CaptureLayers {
    void install() {
        setAudioSystem(&audio);
        setHaptics(&haptics);
        setCameraSystem(&cameras);
    }
    void uninstall() {
        setCameraSystem(nullptr);
        setHaptics(nullptr);
        setAudioSystem(nullptr);
    }

    RecordingAudioSystem audio;
    RecordingHaptics haptics;
    ManualClock clock;
    FakeCameraSystem cameras{{FakeCamera{.name = QStringLiteral("Back camera"),
                                         .lensDirection = CameraLensDirection::back,
                                         .frames = {readyEyePicture()},
                                         .minZoom = 1.0,
                                         .maxZoom = 4.0}}};
};

class CaptureLayersTest : public ::testing::Test, public CaptureLayers {
protected:
    void SetUp() override {
        testApplication();
        install();
    }
    void TearDown() override { uninstall(); }
};

} // namespace oravel::testing
