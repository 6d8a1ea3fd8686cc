// The model runner: the service's work happens on a thread of the runner's own, one call at a time in
// the order made, and the service's answers and errors come back through the futures.
#include "model/ml_model_service.h"
#include "model/model_platform.h"
#include "model/model_runner.h"
#include "platform/image_codec.h"
#include "tests/support/gui_application.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFutureWatcher>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace oravel {
namespace {

const std::filesystem::path deliveredModel =
    std::filesystem::path(ORAVEL_SOURCE_DIR) / "assets/ml/halvek_model.onnx";

QByteArray solidJpeg(std::uint8_t grey) {
    RgbImage image{32, 24, std::vector<std::uint8_t>(32 * 24 * 3, grey)};
    const std::vector<std::uint8_t> jpeg = encodeJpeg(image, 90);
    return QByteArray(reinterpret_cast<const char*>(jpeg.data()), static_cast<qsizetype>(jpeg.size()));
}

// Records, for each decoded picture, the thread it was decoded on and when its decoding began and
// ended; a short sleep makes overlapping runs visible.
struct DecodeLog {
    struct Entry {
        std::uint8_t grey;
        std::thread::id thread;
        std::chrono::steady_clock::time_point begin, end;
    };
    std::mutex mutex;
    std::vector<Entry> entries;

    ImageDecoder decoder() {
        return [this](std::span<const std::uint8_t> bytes) {
            const auto begin = std::chrono::steady_clock::now();
            std::optional<RgbImage> image = imageDecoder()(bytes);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const std::lock_guard lock(mutex);
            entries.push_back({image ? image->pixels.front() : std::uint8_t{0}, std::this_thread::get_id(),
                               begin, std::chrono::steady_clock::now()});
            return image;
        };
    }
};

std::unique_ptr<MLModelService> makeService(const std::filesystem::path& model, ImageDecoder decode) {
    return std::make_unique<MLModelService>(
        MLModelService::Options{model, std::move(decode), modelImageResizer(), [](const std::string&) {}, 1});
}

std::string errorOf(QFuture<MLAnalysisResult> future) {
    try {
        future.result();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(ModelRunner, RunsEachCallAwayFromTheCallerOneAtATimeInOrder) {
    DecodeLog decodes;
    auto service = makeService(deliveredModel, decodes.decoder());
    ModelRunner runner(*service);
    ASSERT_TRUE(runner.initialize().result());

    const std::vector<std::uint8_t> greys{40, 90, 140, 190};
    std::vector<QFuture<MLAnalysisResult>> results;
    for (std::size_t i = 0; i < greys.size(); ++i)
        results.push_back(runner.analyzeImage(solidJpeg(greys[i]), i % 2 == 0 ? "OD" : "OS"));
    for (std::size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i].result().isLeftEye, i % 2 == 1);

    ASSERT_EQ(decodes.entries.size(), greys.size());
    for (std::size_t i = 0; i < greys.size(); ++i) {
        const DecodeLog::Entry& entry = decodes.entries[i];
        SCOPED_TRACE("call " + std::to_string(i));
        EXPECT_NEAR(entry.grey, greys[i], 3); // JPEG moves a flat grey a little at most
        EXPECT_NE(entry.thread, std::this_thread::get_id());
        if (i > 0) {
            EXPECT_GE(entry.begin, decodes.entries[i - 1].end) << "two runs overlapped";
        }
    }
}

TEST(ModelRunner, PassesTheServicesOwnErrorsOn) {
    auto service = makeService(deliveredModel, imageDecoder());
    ModelRunner runner(*service);

    // Before a successful initialize, then with bytes that are no picture.
    EXPECT_EQ(errorOf(runner.analyzeImage(solidJpeg(100), "OD")),
              "ML Model not initialized. Call initialize() first.");
    ASSERT_TRUE(runner.initialize().result());
    EXPECT_EQ(errorOf(runner.analyzeImage(QByteArray("not a picture"), "OS")), "Failed to decode image");
    EXPECT_EQ(errorOf(runner.analyzeImage(QByteArray(), "OS")), "Failed to decode image");
    // The runner still works after errors.
    EXPECT_TRUE(runner.analyzeImage(solidJpeg(100), "OS").result().isLeftEye);
}

TEST(ModelRunner, AMissingModelEndsInitializeWithFalse) {
    auto service =
        makeService(std::filesystem::path(ORAVEL_SOURCE_DIR) / "no/such/model.onnx", imageDecoder());
    ModelRunner runner(*service);
    EXPECT_FALSE(runner.initialize().result());
    EXPECT_EQ(errorOf(runner.analyzeImage(solidJpeg(100), "OD")),
              "ML Model not initialized. Call initialize() first.");
}

TEST(ModelRunner, AWatcherGetsTheAnswerOnTheCallersThread) {
    // The program's one application object: a second one, or one destroyed while the runner's
    // futures still refer to it, breaks every later test of the program.
    testing::ensureGuiApplication();
    QEventLoop loop;

    auto service = makeService(deliveredModel, imageDecoder());
    ModelRunner runner(*service);
    ASSERT_TRUE(runner.initialize().result());

    QFutureWatcher<MLAnalysisResult> watcher;
    std::thread::id answeredOn;
    bool isLeftEye = false;
    QObject::connect(&watcher, &QFutureWatcher<MLAnalysisResult>::finished, [&] {
        answeredOn = std::this_thread::get_id();
        isLeftEye = watcher.result().isLeftEye;
        loop.quit();
    });
    watcher.setFuture(runner.analyzeImage(solidJpeg(120), "OS"));
    loop.exec();
    EXPECT_EQ(answeredOn, std::this_thread::get_id());
    EXPECT_TRUE(isLeftEye);
}

TEST(ModelRunner, WaitsForQueuedCallsWhenDestroyed) {
    auto service = makeService(deliveredModel, imageDecoder());
    std::vector<QFuture<MLAnalysisResult>> results;
    {
        ModelRunner runner(*service);
        runner.initialize();
        for (int i = 0; i < 3; ++i)
            results.push_back(runner.analyzeImage(solidJpeg(80), "OD"));
    }
    for (const auto& result : results)
        EXPECT_TRUE(result.isFinished());
    EXPECT_FALSE(results.back().result().isLeftEye);
}

} // namespace
} // namespace oravel
