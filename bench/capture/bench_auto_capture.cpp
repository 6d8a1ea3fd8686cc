// What one live frame costs the interface thread on the auto-capture screen: the frame handler
// (analysis, counters, the redraw request) and the repaint of the live view with the 1280 x 720
// preview scaled into it, at the window size the program opens with. The stream's own conversion of
// a picture into YUV 4:2:0 (what the fake and the Qt camera do when the platform hands RGB frames)
// is measured beside it. "max_ms" is the slowest single frame of the run.

#include "capture/auto_capture_screen.h"
#include "platform/audio_system.h"
#include "platform/fake_camera.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_audio_system.h"
#include "tools/synth/synth_eye.h"
#include "tools/synth/synth_random.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

namespace {

using namespace oravel;

QImage eyePicture() {
    const RgbImage eye = renderSynthEye(randomParams(mixSeed(3, 5), SynthEyeSide::OD, 1280, 720));
    QImage out(eye.width, eye.height, QImage::Format_RGB888);
    for (int y = 0; y < eye.height; ++y)
        std::memcpy(out.scanLine(y), eye.pixel(0, y), std::size_t(eye.width) * 3);
    return out.convertToFormat(QImage::Format_RGB32);
}

struct Fixture {
    Fixture()
        : cameras({FakeCamera{.name = QStringLiteral("Back"),
                              .lensDirection = CameraLensDirection::back,
                              .frames = {eyePicture()}}}) {
        setCameraSystem(&cameras);
        setAudioSystem(&audio);
        screen = std::make_unique<AutoCaptureScreen>(clock);
        screen->resize(1000, 660);
        screen->state().start();
        screen->show();
        QApplication::processEvents();
        frame = yuv420FromImage(eyePicture());
        canvas = QImage(screen->liveView()->size(), QImage::Format_ARGB32_Premultiplied);
    }
    ~Fixture() {
        screen.reset();
        setAudioSystem(nullptr);
        setCameraSystem(nullptr);
    }
    // Keeps the count below the countdown so every frame takes the same path.
    void handle() {
        screen->state().goodFrameCount = 0;
        screen->state().onCameraFrame(frame);
        clock.advance(33);
    }
    void paint() {
        QPainter painter(&canvas);
        screen->liveView()->render(&painter);
    }

    FakeCameraSystem cameras;
    RecordingAudioSystem audio;
    testing::ManualClock clock;
    std::unique_ptr<AutoCaptureScreen> screen;
    CameraImage frame;
    QImage canvas;
};

// Made on first use and gone before the application object.
std::unique_ptr<Fixture> shared;
Fixture& fixture() {
    if (!shared)
        shared = std::make_unique<Fixture>();
    return *shared;
}

template <typename Body> void timed(benchmark::State& state, Body body) {
    double slowest = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        body();
        slowest = std::max(slowest, timer.nsecsElapsed() / 1e6);
    }
    state.counters["max_ms"] = slowest;
}

void frameHandler(benchmark::State& state) {
    Fixture& f = fixture();
    timed(state, [&] { f.handle(); });
}
BENCHMARK(frameHandler)->Unit(benchmark::kMillisecond);

void frameHandlerAndRepaint(benchmark::State& state) {
    Fixture& f = fixture();
    timed(state, [&] {
        f.handle();
        f.paint();
    });
}
BENCHMARK(frameHandlerAndRepaint)->Unit(benchmark::kMillisecond);

void streamConversionFromPicture(benchmark::State& state) {
    const QImage picture = eyePicture();
    timed(state, [&] { benchmark::DoNotOptimize(yuv420FromImage(picture)); });
}
BENCHMARK(streamConversionFromPicture)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shared.reset();
    return 0;
}
