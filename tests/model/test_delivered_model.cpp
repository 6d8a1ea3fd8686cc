// The delivered model on synthetic eyes it has never seen: its pupil/iris ratio, decentration and
// ellipseness must be close to the drawn ones. Needs assets/ml/halvek_model.onnx (tools/model/train.py
// makes it).
#include "engine/ml_model_service.h"
#include "platform/image_codec.h"
#include "platform/model_platform.h"
#include "tools/synth/synth_eye.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace oravel {
namespace {

TEST(DeliveredModel, EstimatesTheGeometryOfSyntheticEyes) {
    const std::filesystem::path model =
        std::filesystem::path(ORAVEL_SOURCE_DIR) / "assets/ml/halvek_model.onnx";
    if (!std::filesystem::exists(model))
        GTEST_SKIP() << "no trained model at " << model << " (build it with tools/model/train.py all)";
    MLModelService service(MLModelService::Options{model, {}, {}, [](const std::string&) {}, 0});
    service.setImageCodec(imageDecoder(), modelImageResizer());
    ASSERT_TRUE(service.initialize());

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

} // namespace
} // namespace oravel
