#pragma once

#include "engine/image.h"
#include "engine/ml_analysis_result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Ort {
struct SessionOptions;
}

namespace oravel {

// ONNX Runtime's telemetry keeps a machine identifier and an event cache in the user's home and
// uploads them; the program must send nothing and write only into its own folders. The runtime reads
// ORT_DISABLE_TELEMETRY when the process's first environment is made; this sets it. Call it first
// thing in main(), before any thread starts: setting a variable while another thread reads the
// environment is a data race.
void keepModelRuntimeTelemetryOff();

// One output value of a model run as the parser sees it: a number, a list of values (a tensor
// becomes nested lists, one level per dimension) or anything else, known only by its type name.
struct ModelOutputValue {
    using List = std::vector<ModelOutputValue>;
    struct Other {
        std::string typeName;
    };

    std::variant<double, List, Other> value;

    ModelOutputValue(double number) : value(number) {}
    ModelOutputValue(List list) : value(std::move(list)) {}
    ModelOutputValue(Other other) : value(std::move(other)) {}
    ModelOutputValue(std::initializer_list<ModelOutputValue> list) : value(List(list)) {}

    // "double", "List" or the other value's own name.
    std::string typeName() const;
};

// Scales a decoded picture to exactly width x height, the aspect ratio not kept.
using ImageResizer = std::function<RgbImage(const RgbImage& image, int width, int height)>;

// Receives one console line, without its line end.
using ModelLogSink = std::function<void(const std::string& line)>;

// Runs the delivered eye model through ONNX Runtime, one image at a time. The functions are
// synchronous: callers on the interface thread run them on a worker and await the result. A lock
// keeps two inferences (or two loads) from ever running at once.
class MLModelService {
public:
    static constexpr int inputSize = 224;
    static constexpr std::size_t inputLength = 3 * inputSize * inputSize; // 150,528 floats

    struct Options {
        std::filesystem::path modelPath;
        ImageDecoder decode;
        ImageResizer resize;
        ModelLogSink log;       // standard error when empty
        int intraOpThreads = 0; // 0: ONNX Runtime's own choice
        // SHA-256 (lower-case hex) the model file must have to be loaded; empty: not checked.
        std::string modelSha256 = {};
        // Tests: runs once the file has been read and checked, before the runtime is given its bytes.
        std::function<void()> afterFileRead = {};
    };

    // The process-wide service, created on first use with the delivered model file; the
    // application hands it the image codec and the console log once (model/model_platform.h)
    // before the first analysis.
    static MLModelService& instance();

    // "assets/ml/halvek_model.onnx" beside the installed executable (or one folder up), else in
    // the source tree of a development build; the first candidate when none exists.
    static std::filesystem::path defaultModelPath();

    // The SHA-256 of the model file delivered with this build, which the process-wide service
    // insists on; empty in a build made without the model.
    static std::string deliveredModelSha256();

    // The runtime's threads the program's services use: one a core, at most four.
    static int defaultIntraOpThreads();

    explicit MLModelService(Options options);
    ~MLModelService();
    MLModelService(const MLModelService&) = delete;
    MLModelService& operator=(const MLModelService&) = delete;

    void setImageCodec(ImageDecoder decode, ImageResizer resize);
    void setLogSink(ModelLogSink log);

    // Loads the model once; true when ready. A failure is logged and a later call tries again.
    bool initialize();
    bool isInitialized() const;
    // Forgets the loaded model; the next initialize loads it again (a test of the process-wide
    // service starts from a process that has loaded nothing).
    void unload();

    // eyeCode "OS" is the left eye, anything else the right.
    MLAnalysisResult analyzeImage(std::span<const std::uint8_t> imageBytes, std::string_view eyeCode);
    MLAnalysisResult runInference(std::span<const std::uint8_t> imageBytes, bool isLeftEye);
    // analyzeImage for a picture the caller has decoded already with the same decoder (the
    // analysis run decodes each eye once for the classical analysis and the model); same answer.
    MLAnalysisResult analyzeDecodedImage(const RgbImage& image, std::string_view eyeCode);

    // Decoded, scaled to 224 x 224 and normalised: planar R, G, B with ImageNet's means and
    // deviations.
    std::vector<float> preprocessImage(std::span<const std::uint8_t> imageBytes) const;
    // The first two steps of preprocessImage alone: the 224 x 224 picture the model looks at.
    RgbImage modelInputImage(std::span<const std::uint8_t> imageBytes) const;
    // The second step alone, for a decoded picture.
    RgbImage scaleToModelInput(const RgbImage& decoded) const;
    // The last step alone, for a picture of 224 x 224.
    static std::vector<float> normalizeModelInput(const RgbImage& image);

    static MLAnalysisResult parseModelOutput(const ModelOutputValue& value, bool isLeftEye);

private:
    struct Runtime;

    Ort::SessionOptions sessionOptions() const;

    void log(const std::string& line) const;
    // Under the lock: fails at once without a model, else prepares the input and runs the model.
    MLAnalysisResult infer(const std::function<std::vector<float>()>& prepare, bool isLeftEye);

    Options options_;
    mutable std::mutex mutex_;
    std::unique_ptr<Runtime> runtime_; // absent until loaded
    bool isInitialized_ = false;
};

} // namespace oravel
