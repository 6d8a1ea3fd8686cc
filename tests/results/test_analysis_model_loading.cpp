// The model's loading at the start of an analysis: a run started while an earlier loading (the one the
// program starts after the splash) is still going waits for that loading and loads nothing itself, and
// a loading that failed is tried again by the run.

#include "tests/results/analysis_fixture.h"
#include "tests/support/gui_application.h"

#include "model/ml_model_service.h"
#include "model/model_platform.h"
#include "model/model_runner.h"
#include "results/analysis_run.h"
#include "storage/scan_database.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace oravel;
using namespace oravel::testing;

namespace {

constexpr int kRunTimeoutMs = 60000;

const std::filesystem::path fixtureModel =
    std::filesystem::path(ORAVEL_SOURCE_DIR) / "tests/fixtures/model_channel_means.onnx";

constexpr const char* kLoaded = "✓ ML Model loaded successfully";
constexpr const char* kFailed = "✗ Failed to initialize ML model";

// The model service's console: keeps every line, and holds the model's thread at the first line that
// starts with `holdAt` (the service is still inside that loading) until the test lets it go.
class HeldConsole {
public:
    explicit HeldConsole(std::string holdAt) : holdAt_(std::move(holdAt)) {}
    ~HeldConsole() { release(); }

    ModelLogSink sink() {
        return [this](const std::string& line) {
            std::unique_lock lock(mutex_);
            lines_.push_back(line);
            if (held_ || !line.starts_with(holdAt_))
                return;
            held_ = true;
            heldOn_ = std::this_thread::get_id();
            changed_.notify_all();
            changed_.wait(lock, [this] { return released_; });
        };
    }
    bool waitUntilHeld() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(kRunTimeoutMs), [this] { return held_; });
    }
    void release() {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    int count(const std::string& prefix) {
        const std::lock_guard lock(mutex_);
        return int(std::count_if(lines_.begin(), lines_.end(),
                                 [&](const std::string& line) { return line.starts_with(prefix); }));
    }
    std::thread::id heldOn() {
        const std::lock_guard lock(mutex_);
        return heldOn_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string holdAt_;
    std::vector<std::string> lines_;
    bool held_ = false;
    bool released_ = false;
    std::thread::id heldOn_;
};

class AnalysisModelLoadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureGuiApplication();
        right_ = writeSynthEye(folder_.path(), QStringLiteral("right.jpg"), 320, 240, SynthEyeSide::OD);
        left_ = writeSynthEye(folder_.path(), QStringLiteral("left.jpg"), 320, 240, SynthEyeSide::OS, 1.0, 2);
        database_ = std::make_unique<ScanDatabase>(
            [path = folder_.filePath(QStringLiteral("scans.db")).toStdString()] { return path; });
    }

    // A run over imported pictures (no eye check) on `model`, the process's own runner when null.
    std::unique_ptr<AnalysisRun> startRun(ModelRunner* model) {
        AnalysisRequest request;
        request.leftImage = left_;
        request.rightImage = right_;
        request.person = testPerson();
        request.isGalleryImport = true;
        AnalysisServices services;
        services.model = model;
        services.database = database_.get();
        services.log = [](std::string_view) {};
        auto run = std::make_unique<AnalysisRun>(request, services);
        run->start();
        return run;
    }

    // While the loading is held, the run shows nothing: it has not begun. A run that did not wait for
    // the loading shows its first status as soon as the events its start posted have run, and with
    // the loading held nothing else can end meanwhile.
    static void expectWaiting(const AnalysisRun& run) {
        QCoreApplication::processEvents();
        analysisWorker().waitForDone();
        QCoreApplication::processEvents();
        EXPECT_TRUE(run.state().isAnalyzing);
        EXPECT_EQ(run.state().progress, 0.0);
        EXPECT_TRUE(run.state().statusText.isEmpty()) << run.state().statusText.toStdString();
    }

    static void expectResults(const AnalysisRun& run) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !run.state().isAnalyzing; }, kRunTimeoutMs));
        EXPECT_FALSE(run.state().errorMessage.has_value()) << run.state().errorMessage->toStdString();
        EXPECT_TRUE(run.state().rightMlResult.has_value());
        EXPECT_TRUE(run.state().leftMlResult.has_value());
    }

    QTemporaryDir folder_;
    QString right_;
    QString left_;
    std::unique_ptr<ScanDatabase> database_;
};

struct LoadingCase {
    const char* name;
    bool modelThereAtFirst; // else it appears while the first loading is failing
    const char* holdAt;
    int failures;
};

class AnalysisModelLoadingCases : public AnalysisModelLoadingTest,
                                  public ::testing::WithParamInterface<LoadingCase> {};

TEST_P(AnalysisModelLoadingCases, ARunStartedDuringTheLoadingWaitsForItAndLoadsOnlyWhenItFailed) {
    const LoadingCase& c = GetParam();
    const std::filesystem::path model =
        std::filesystem::path(folder_.filePath(QStringLiteral("model.onnx")).toStdString());
    if (c.modelThereAtFirst)
        std::filesystem::copy_file(fixtureModel, model);
    HeldConsole console(c.holdAt);
    MLModelService service(
        MLModelService::Options{model, imageDecoder(), modelImageResizer(), console.sink(), 1});
    ModelRunner runner(service);
    // Released before the runner waits for its thread, whatever way the test ends.
    const std::shared_ptr<void> releaseFirst(nullptr, [&](void*) { console.release(); });

    runner.initialize(); // what the program does once the splash is up
    ASSERT_TRUE(console.waitUntilHeld());
    if (!c.modelThereAtFirst)
        std::filesystem::copy_file(fixtureModel, model);
    const std::unique_ptr<AnalysisRun> run = startRun(&runner);
    expectWaiting(*run);
    console.release();
    expectResults(*run);
    EXPECT_EQ(console.count(kFailed), c.failures);
    EXPECT_EQ(console.count(kLoaded), 1);
    EXPECT_EQ(database_->getAllScans().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Loadings, AnalysisModelLoadingCases,
                         ::testing::Values(LoadingCase{"succeeding", true, kLoaded, 0},
                                           LoadingCase{"failing", false, kFailed, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The program's own: preloadAnalysisModel loads the delivered model on the process's model thread, and
// a run on the process's runner uses that loading.
TEST_F(AnalysisModelLoadingTest, ThePreloadRunsOnTheModelsThreadAndTheRunUsesIt) {
    ModelRunner& shared = sharedModelRunner(); // made first: it hands the service the platform's console
    (void)shared;
    // An earlier test of this process (or an earlier repetition of this one) may have loaded it.
    MLModelService::instance().unload();
    HeldConsole console(kLoaded);
    MLModelService::instance().setLogSink(console.sink());
    const std::shared_ptr<void> restore(nullptr, [&](void*) {
        console.release();
        MLModelService::instance().setLogSink({});
    });

    preloadAnalysisModel();
    ASSERT_TRUE(console.waitUntilHeld());
    EXPECT_NE(console.heldOn(), std::this_thread::get_id());
    const std::unique_ptr<AnalysisRun> run = startRun(nullptr);
    expectWaiting(*run);
    console.release();
    expectResults(*run);
    EXPECT_EQ(console.count(kLoaded), 1);
    EXPECT_EQ(console.count(kFailed), 0);
}

} // namespace

// The process's end waits for a loading still under way: the model runtime's own globals are torn
// down at the end, and a loading that went on beside that took the process down with it.
TEST(AnalysisModelAtTheEnd, TheProcessEndsAfterTheLoadingUnderWay) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Registered before the process's runner is made, so it runs after the runner is gone.
            std::atexit([] {
                std::fputs(MLModelService::instance().isInitialized() ? "loaded at the end\n"
                                                                      : "still loading at the end\n",
                           stderr);
            });
            preloadAnalysisModel();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "loaded at the end");
}
