// The delivered model on synthetic eyes it has never seen: its pupil/iris ratio, decentration and
// ellipseness must be close to the drawn ones. Needs assets/ml/halvek_model.onnx (tools/model/train.py
// makes it).
#include "model/ml_model_service.h"
#include "model/model_platform.h"
#include "platform/image_codec.h"
#include "tools/synth/synth_eye.h"
#include "tools/synth/synth_random.h"

#include <gtest/gtest.h>
#include <onnxruntime_cxx_api.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>
#include <vector>

namespace oravel {
namespace {

// Mean piRatio error on the held-out close-ups below: the delivered model gives 1.8 (the eye's side
// alone accounts for up to 2.5 of it), the model trained on whole-eye photographs only 14.8.
constexpr double kHeldOutRatioTolerance = 3.0;

std::filesystem::path deliveredModel() {
    return std::filesystem::path(ORAVEL_SOURCE_DIR) / "assets/ml/halvek_model.onnx";
}

TEST(DeliveredModelFile, IsCheckedAgainstTheBuiltInDigest) {
    if (!std::filesystem::exists(deliveredModel()))
        GTEST_SKIP() << "no trained model at " << deliveredModel();
    ASSERT_EQ(MLModelService::deliveredModelSha256().size(), 64u);
    std::vector<std::string> lines;
    const auto load = [&lines](const std::filesystem::path& model, const std::string& digest) {
        MLModelService service(MLModelService::Options{
            model, {}, {}, [&lines](const std::string& line) { lines.push_back(line); }, 1, digest});
        return service.initialize();
    };
    EXPECT_TRUE(load(deliveredModel(), MLModelService::deliveredModelSha256()));

    // Four bytes overwritten in the middle of the weights: the runtime would load and run it.
    const std::filesystem::path damaged = std::filesystem::temp_directory_path() /
                                          ("oravel_damaged_model_" + std::to_string(::getpid()) + ".onnx");
    std::filesystem::copy_file(deliveredModel(), damaged, std::filesystem::copy_options::overwrite_existing);
    {
        std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(std::filesystem::file_size(damaged) / 2));
        file.write("\xff\xff\xff\x7f", 4);
    }
    lines.clear();
    EXPECT_FALSE(load(damaged, MLModelService::deliveredModelSha256()));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "✗ Failed to initialize ML model: The model file " + damaged.string() +
                            " is damaged: its content is not that of the delivered model");
    // A model someone names on purpose is theirs to vouch for.
    EXPECT_TRUE(load(damaged, ""));
    std::filesystem::remove(damaged);
}

class DeliveredModel : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(deliveredModel()))
            GTEST_SKIP() << "no trained model at " << deliveredModel()
                         << " (build it with tools/model/train.py all)";
        service_ = std::make_unique<MLModelService>(MLModelService::Options{
            deliveredModel(), {}, {}, [](const std::string&) {}, MLModelService::defaultIntraOpThreads()});
        service_->setImageCodec(imageDecoder(), modelImageResizer());
        ASSERT_TRUE(service_->initialize());
    }
    std::unique_ptr<MLModelService> service_;
};

TEST_F(DeliveredModel, EstimatesTheGeometryOfSyntheticEyes) {
    MLModelService& service = *service_;

    // Eyes that show their nasal corner, the cue that tells a right eye from a left one.
    int checked = 0, smooth = 0;
    for (std::uint64_t seed = 4242; checked < 6; ++seed) {
        const SynthEyeSide side = checked % 2 == 0 ? SynthEyeSide::OD : SynthEyeSide::OS;
        const SynthEyeParams params = randomParams(seed, side, 800, 600);
        if (!params.nasalCorner)
            continue;
        const SynthEyeTruth truth = truthOf(params);
        const std::vector<std::uint8_t> jpeg = encodeJpeg(renderSynthEye(params), 92);
        const MLAnalysisResult result = service.analyzeImage(jpeg, eyeSideName(side));
        SCOPED_TRACE("seed " + std::to_string(seed) + " " + eyeSideName(side));
        EXPECT_EQ(result.isLeftEye, side == SynthEyeSide::OS);
        EXPECT_NEAR(result.piRatio, std::clamp(truth.pupilIrisRatio, 10.0, 50.0), 3.0);
        // A flattened or bulging border is no ellipse any more; the shape figures are checked on
        // smooth pupils, where the model's errors stay well below these bounds.
        if (truth.flattenings.empty() && truth.protrusions.empty()) {
            EXPECT_NEAR(result.decentration, std::clamp(truth.decentration, 0.0, 30.0), 2.0);
            EXPECT_NEAR(result.ellipseness, std::clamp(truth.ellipseness, 80.0, 100.0), 3.0);
            ++smooth;
        }
        ++checked;
    }
    EXPECT_GE(smooth, 3);
}

// Close-ups drawn with settings training never used (grey, lids lower over the iris, large reflections,
// low contrast, strong uneven light, picture sizes and seeds of their own): a model that only knows the
// pictures it was trained on fails here. Nothing in a close-up tells the side, so the ratio is off by
// 2.5 points on top of the model's own error.
TEST_F(DeliveredModel, EstimatesThePupilRatioOfCloseUpsWithSettingsTrainingNeverUsed) {
    constexpr std::pair<int, int> kSizes[] = {{176, 132}, {256, 144}, {400, 300}};
    constexpr int kPictures = 12;
    double modelError = 0;
    std::vector<double> truths;
    for (int i = 0; i < kPictures; ++i) {
        const SynthEyeSide side = i % 2 == 0 ? SynthEyeSide::OD : SynthEyeSide::OS;
        const auto [width, height] = kSizes[i % 3];
        const SynthEyeParams params = randomParams(mixSeed(990'001, static_cast<std::uint64_t>(i)), side,
                                                   width, height, SynthLook::closeUpHeldOut);
        const double truth = std::clamp(truthOf(params).pupilIrisRatio, 10.0, 50.0);
        const MLAnalysisResult result =
            service_->analyzeImage(encodeJpeg(renderSynthEye(params), 70), eyeSideName(side));
        modelError += std::fabs(result.piRatio - truth) / kPictures;
        truths.push_back(truth);
    }
    // The best constant answer, the median of the truths.
    std::vector<double> sorted = truths;
    std::sort(sorted.begin(), sorted.end());
    const double median = (sorted[kPictures / 2 - 1] + sorted[kPictures / 2]) / 2;
    double constantError = 0;
    for (const double truth : truths)
        constantError += std::fabs(median - truth) / kPictures;
    EXPECT_LT(modelError, kHeldOutRatioTolerance) << "constant answer " << constantError;
    EXPECT_LT(modelError, constantError);
}

// The service's session settings make loading quicker by changing how the runtime's threads wait,
// never what it computes: every estimate is bit for bit the one of a session with the runtime's
// defaults on the same input.
TEST_F(DeliveredModel, GivesExactlyTheNumbersOfASessionWithTheRuntimesDefaults) {
    // Read in one piece: a character at a time, 45 MB took seconds in the sanitizer build.
    std::vector<char> model(static_cast<std::size_t>(std::filesystem::file_size(deliveredModel())));
    std::ifstream file(deliveredModel(), std::ios::binary);
    ASSERT_TRUE(file.read(model.data(), static_cast<std::streamsize>(model.size())));
    Ort::Env env{ORT_LOGGING_LEVEL_WARNING, "test"};
    Ort::Session plain(env, model.data(), model.size(), Ort::SessionOptions{});
    Ort::AllocatorWithDefaultOptions allocator;
    const Ort::AllocatedStringPtr inputName = plain.GetInputNameAllocated(0, allocator);
    const Ort::AllocatedStringPtr outputName = plain.GetOutputNameAllocated(0, allocator);
    const char* inputs[] = {inputName.get()};
    const char* outputs[] = {outputName.get()};

    constexpr std::pair<int, int> kSizes[] = {{1280, 720}, {640, 480}, {300, 400}};
    for (std::uint64_t i = 0; i < 6; ++i) {
        const SynthEyeSide side = i % 2 == 0 ? SynthEyeSide::OD : SynthEyeSide::OS;
        const auto [width, height] = kSizes[i % 3];
        const SynthLook look = i < 3 ? SynthLook::classic : SynthLook::closeUp;
        const std::vector<std::uint8_t> jpeg =
            encodeJpeg(renderSynthEye(randomParams(mixSeed(77'001, i), side, width, height, look)), 90);
        std::vector<float> input = service_->preprocessImage(jpeg);
        const std::array<std::int64_t, 4> shape{1, 3, MLModelService::inputSize, MLModelService::inputSize};
        const Ort::Value tensor =
            Ort::Value::CreateTensor<float>(Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault),
                                            input.data(), input.size(), shape.data(), shape.size());
        const std::vector<Ort::Value> answer = plain.Run(Ort::RunOptions{}, inputs, &tensor, 1, outputs, 1);
        const float* numbers = answer.front().GetTensorData<float>();
        ModelOutputValue::List row;
        for (std::size_t k = 0; k < answer.front().GetTensorTypeAndShapeInfo().GetElementCount(); ++k)
            row.emplace_back(static_cast<double>(numbers[k]));
        const MLAnalysisResult expected =
            MLModelService::parseModelOutput(ModelOutputValue{row}, side == SynthEyeSide::OS);

        SCOPED_TRACE("picture " + std::to_string(i));
        const MLAnalysisResult actual = service_->analyzeImage(jpeg, eyeSideName(side));
        EXPECT_EQ(actual.piRatio, expected.piRatio);
        EXPECT_EQ(actual.decentration, expected.decentration);
        EXPECT_EQ(actual.ellipseness, expected.ellipseness);
        EXPECT_EQ(actual.anisoScore, expected.anisoScore);
    }
}

} // namespace
} // namespace oravel
