#include "model/ml_model_service.h"

#include "model/model_file.h"
#include "model/sha256.h"

#include <onnxruntime_cxx_api.h>
#include <onnxruntime_session_options_config_keys.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace oravel {

namespace {

constexpr const char* modelRelativePath = "assets/ml/halvek_model.onnx";

std::string joinNames(const std::vector<std::string>& names) {
    std::string out = "[";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += names[i];
    }
    return out + "]";
}

std::filesystem::path executableDirectory() {
    std::error_code error;
#ifdef _WIN32
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    return std::filesystem::path(buffer).parent_path();
#else
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : exe.parent_path();
#endif
}

#ifndef _WIN32
// The length of the process's command line as the kernel gives it to ONNX Runtime.
std::size_t commandLineLength() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::size_t length = 0;
    char chunk[4096];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
        length += static_cast<std::size_t>(in.gcount());
    return length;
}

struct EnvironmentTask {
    Ort::Env env{nullptr};
    std::exception_ptr error;
};

void* createEnvironmentOnThread(void* argument) {
    auto* task = static_cast<EnvironmentTask*>(argument);
    try {
        task->env = Ort::Env{ORT_LOGGING_LEVEL_WARNING, "oravel"};
    } catch (...) {
        task->error = std::current_exception();
    }
    return nullptr;
}
#endif

// ONNX Runtime parses the process's command line while it creates its environment, with stack use
// that grows with the line's length: a line of some 29 KB overflows the main thread's 8 MB stack.
// A long line therefore has the environment made on a thread whose stack is sized for it.
Ort::Env makeEnvironment() {
#ifndef _WIN32
    constexpr std::size_t kShortLine = 8 * 1024;
    const std::size_t length = commandLineLength();
    if (length > kShortLine) {
        // 200 to 400 bytes of stack a byte of command line were measured; a good margin over that.
        constexpr std::size_t kStackPerByte = 1024;
        constexpr std::size_t kBaseStack = std::size_t{16} << 20;
        EnvironmentTask task;
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, kBaseStack + length * kStackPerByte);
        pthread_t thread;
        const int started = pthread_create(&thread, &attributes, &createEnvironmentOnThread, &task);
        pthread_attr_destroy(&attributes);
        if (started != 0)
            throw std::runtime_error("The command line is too long to start ONNX Runtime (" +
                                     std::to_string(length) + " bytes)");
        pthread_join(thread, nullptr);
        if (task.error)
            std::rethrow_exception(task.error);
        return std::move(task.env);
    }
#endif
    return Ort::Env{ORT_LOGGING_LEVEL_WARNING, "oravel"};
}

Ort::Env createEnvironment() {
    Ort::Env env = makeEnvironment();
    env.DisableTelemetryEvents();
    return env;
}

// Turns the numbers of a tensor into nested lists, one level per dimension, the way the output
// parser reads them.
template <typename T>
ModelOutputValue nestTensor(const T* data, const std::vector<std::int64_t>& shape, std::size_t dim,
                            std::size_t& offset) {
    if (dim == shape.size())
        return static_cast<double>(data[offset++]);
    ModelOutputValue::List list;
    const std::int64_t count = std::max<std::int64_t>(shape[dim], 0);
    list.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i)
        list.push_back(nestTensor(data, shape, dim + 1, offset));
    return list;
}

template <typename T>
ModelOutputValue tensorValues(const Ort::Value& value, const std::vector<std::int64_t>& shape) {
    std::size_t offset = 0;
    return nestTensor(value.GetTensorData<T>(), shape, 0, offset);
}

ModelOutputValue outputValue(const Ort::Value& value) {
    switch (value.GetTypeInfo().GetONNXType()) {
    case ONNX_TYPE_TENSOR:
        break;
    case ONNX_TYPE_SEQUENCE:
        return ModelOutputValue::Other{"Sequence"};
    case ONNX_TYPE_MAP:
        return ModelOutputValue::Other{"Map"};
    case ONNX_TYPE_OPTIONAL:
        return ModelOutputValue::Other{"Optional"};
    case ONNX_TYPE_SPARSETENSOR:
        return ModelOutputValue::Other{"SparseTensor"};
    default:
        return ModelOutputValue::Other{"Unknown"};
    }
    const auto info = value.GetTensorTypeAndShapeInfo();
    const std::vector<std::int64_t> shape = info.GetShape();
    switch (info.GetElementType()) {
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT:
        return tensorValues<float>(value, shape);
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_DOUBLE:
        return tensorValues<double>(value, shape);
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64:
        return tensorValues<std::int64_t>(value, shape);
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT32:
        return tensorValues<std::int32_t>(value, shape);
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT16:
        return tensorValues<std::int16_t>(value, shape);
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT8:
        return tensorValues<std::int8_t>(value, shape);
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT8:
        return tensorValues<std::uint8_t>(value, shape);
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT16:
        return tensorValues<std::uint16_t>(value, shape);
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT32:
        return tensorValues<std::uint32_t>(value, shape);
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT64:
        return tensorValues<std::uint64_t>(value, shape);
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_STRING:
        return ModelOutputValue::Other{"StringTensor"};
    default:
        return ModelOutputValue::Other{"Tensor(element type " + std::to_string(info.GetElementType()) + ")"};
    }
}

} // namespace

void keepModelRuntimeTelemetryOff() {
    // Set even over a user's own value: a variable left in someone's environment must not switch the
    // uploads back on.
    constexpr const char* name = "ORT_DISABLE_TELEMETRY";
#ifdef _WIN32
    _putenv_s(name, "1");
#else
    setenv(name, "1", 1);
#endif
}

std::string ModelOutputValue::typeName() const {
    if (std::holds_alternative<double>(value))
        return "double";
    if (std::holds_alternative<List>(value))
        return "List";
    return std::get<Other>(value).typeName;
}

struct MLModelService::Runtime {
    Ort::Env env{nullptr};
    Ort::Session session{nullptr};
    std::vector<std::string> inputNames;
    std::vector<std::string> outputNames;
};

MLModelService& MLModelService::instance() {
    // Never destroyed: the process's end hands the runtime's memory back faster than tearing its
    // session down would (a few milliseconds of every short command), and a worker still analysing
    // then keeps a service to finish with.
    static auto* service = new MLModelService(
        Options{defaultModelPath(), {}, {}, {}, defaultIntraOpThreads(), deliveredModelSha256()});
    return *service;
}

// The model answers for one 224 x 224 picture; past a few threads the runtime's workers cost more
// in being woken and handed their share than they compute (bench_ml_model_service's
// BM_AnalyzeImage1280x720 by thread count). The numbers are the same whatever the count.
int MLModelService::defaultIntraOpThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 0 : static_cast<int>(std::min(cores, 4u));
}

std::filesystem::path MLModelService::defaultModelPath() {
    std::vector<std::filesystem::path> candidates;
    const std::filesystem::path exeDir = executableDirectory();
    if (!exeDir.empty()) {
        candidates.push_back(exeDir / modelRelativePath);
        candidates.push_back(exeDir.parent_path() / modelRelativePath);
    }
#ifdef ORAVEL_SOURCE_DIR
    candidates.push_back(std::filesystem::path(ORAVEL_SOURCE_DIR) / modelRelativePath);
#endif
    for (const auto& candidate : candidates) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error))
            return candidate;
    }
    return candidates.empty() ? std::filesystem::path(modelRelativePath) : candidates.front();
}

std::string MLModelService::deliveredModelSha256() {
#ifdef ORAVEL_MODEL_SHA256
    return ORAVEL_MODEL_SHA256;
#else
    return {};
#endif
}

MLModelService::MLModelService(Options options) : options_(std::move(options)) {}

MLModelService::~MLModelService() = default;

void MLModelService::setImageCodec(ImageDecoder decode, ImageResizer resize) {
    const std::lock_guard lock(mutex_);
    options_.decode = std::move(decode);
    options_.resize = std::move(resize);
}

void MLModelService::setLogSink(ModelLogSink log) {
    const std::lock_guard lock(mutex_);
    options_.log = std::move(log);
}

void MLModelService::log(const std::string& line) const {
    if (options_.log)
        options_.log(line);
    else
        std::cerr << (line + '\n'); // one write, so lines of different threads stay whole
}

bool MLModelService::initialize() {
    const std::lock_guard lock(mutex_);
    if (isInitialized_)
        return true;
    try {
        // The file is read once, and the runtime is given the very bytes the digest was taken over:
        // whatever happens to the path meanwhile, nothing else can be run in their place.
        const MappedModelFile file(options_.modelPath);
        const std::span<const std::uint8_t> bytes = file.bytes();
        // A damaged model still loads and runs, and then answers with nonsense.
        if (!options_.modelSha256.empty() && sha256Hex(bytes) != options_.modelSha256)
            throw std::runtime_error("The model file " + options_.modelPath.string() +
                                     " is damaged: its content is not that of the delivered model");
        if (options_.afterFileRead)
            options_.afterFileRead();

        auto runtime = std::make_unique<Runtime>();
        runtime->env = createEnvironment();
        // The runtime keeps copies of its own of what it needs; the bytes can go with the file.
        runtime->session = Ort::Session(runtime->env, bytes.data(), bytes.size(), sessionOptions());

        Ort::AllocatorWithDefaultOptions allocator;
        for (std::size_t i = 0; i < runtime->session.GetInputCount(); ++i)
            runtime->inputNames.emplace_back(runtime->session.GetInputNameAllocated(i, allocator).get());
        for (std::size_t i = 0; i < runtime->session.GetOutputCount(); ++i)
            runtime->outputNames.emplace_back(runtime->session.GetOutputNameAllocated(i, allocator).get());

        runtime_ = std::move(runtime);
        isInitialized_ = true;
        log("✓ ML Model loaded successfully");
        log("  Input names: " + joinNames(runtime_->inputNames));
        log("  Output names: " + joinNames(runtime_->outputNames));
        return true;
    } catch (const std::exception& e) {
        log(std::string("✗ Failed to initialize ML model: ") + e.what());
        runtime_.reset();
        isInitialized_ = false;
        return false;
    }
}

Ort::SessionOptions MLModelService::sessionOptions() const {
    Ort::SessionOptions sessionOptions;
    if (options_.intraOpThreads > 0)
        sessionOptions.SetIntraOpNumThreads(options_.intraOpThreads);
    // Idle workers of the runtime's thread pool otherwise spin for work: while the session is made
    // they burn several cores for nothing and, on a busy machine, take the time slices the loading
    // and the inference need. Blocking costs an idle machine a little time an inference
    // (bench_ml_model_service). The numbers are the same, only the waiting differs.
    sessionOptions.AddConfigEntry(kOrtSessionOptionsConfigAllowIntraOpSpinning, "0");
    return sessionOptions;
}

bool MLModelService::isInitialized() const {
    const std::lock_guard lock(mutex_);
    return isInitialized_;
}

void MLModelService::unload() {
    const std::lock_guard lock(mutex_);
    runtime_.reset();
    isInitialized_ = false;
}

MLAnalysisResult MLModelService::analyzeImage(std::span<const std::uint8_t> imageBytes,
                                              std::string_view eyeCode) {
    return runInference(imageBytes, eyeCode == "OS");
}

MLAnalysisResult MLModelService::runInference(std::span<const std::uint8_t> imageBytes, bool isLeftEye) {
    return infer([&] { return preprocessImage(imageBytes); }, isLeftEye);
}

MLAnalysisResult MLModelService::analyzeDecodedImage(const RgbImage& image, std::string_view eyeCode) {
    return infer([&] { return normalizeModelInput(scaleToModelInput(image)); }, eyeCode == "OS");
}

MLAnalysisResult MLModelService::infer(const std::function<std::vector<float>()>& prepare, bool isLeftEye) {
    const std::lock_guard lock(mutex_);
    if (!isInitialized_ || !runtime_ || !runtime_->session || runtime_->inputNames.empty())
        throw std::runtime_error("ML Model not initialized. Call initialize() first.");
    try {
        std::vector<float> data = prepare();
        const std::array<std::int64_t, 4> shape{1, 3, inputSize, inputSize};
        const Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
        // The tensor, the run options and the outputs are released when they leave this scope,
        // whichever way it is left.
        const Ort::Value tensor =
            Ort::Value::CreateTensor<float>(memory, data.data(), data.size(), shape.data(), shape.size());
        const Ort::RunOptions runOptions;
        const char* inputName = runtime_->inputNames.front().c_str();
        std::vector<const char*> outputNames;
        for (const std::string& name : runtime_->outputNames)
            outputNames.push_back(name.c_str());
        const std::vector<Ort::Value> outputs =
            runtime_->session.Run(runOptions, &inputName, &tensor, 1, outputNames.data(), outputNames.size());
        if (outputs.empty() || !outputs.front())
            throw std::runtime_error("Model returned null output");
        return parseModelOutput(outputValue(outputs.front()), isLeftEye);
    } catch (const std::exception& e) {
        log(std::string("Analysis error: ") + e.what());
        throw;
    }
}

RgbImage MLModelService::modelInputImage(std::span<const std::uint8_t> imageBytes) const {
    std::optional<RgbImage> decoded;
    if (options_.decode)
        decoded = options_.decode(imageBytes);
    if (!decoded || decoded->empty())
        throw std::runtime_error("Failed to decode image");
    return scaleToModelInput(*decoded);
}

RgbImage MLModelService::scaleToModelInput(const RgbImage& decoded) const {
    if (decoded.empty())
        throw std::runtime_error("Failed to decode image");
    if (!options_.resize)
        throw std::runtime_error("No image resizer configured for the model service");
    RgbImage resized = options_.resize(decoded, inputSize, inputSize);
    if (resized.width != inputSize || resized.height != inputSize || resized.pixels.size() != inputLength)
        throw std::runtime_error("Failed to resize image to 224 x 224");
    return resized;
}

std::vector<float> MLModelService::normalizeModelInput(const RgbImage& image) {
    if (image.width != inputSize || image.height != inputSize || image.pixels.size() != inputLength)
        throw std::invalid_argument("the model input must be a 224 x 224 picture");
    static constexpr std::array<double, 3> mean{0.485, 0.456, 0.406};
    static constexpr std::array<double, 3> deviation{0.229, 0.224, 0.225};
    constexpr std::size_t plane = static_cast<std::size_t>(inputSize) * inputSize;
    std::vector<float> out(inputLength);
    for (std::size_t j = 0; j < plane; ++j) {
        for (std::size_t c = 0; c < 3; ++c) {
            const double value = image.pixels[3 * j + c] / 255.0;
            out[c * plane + j] = static_cast<float>((value - mean[c]) / deviation[c]);
        }
    }
    return out;
}

std::vector<float> MLModelService::preprocessImage(std::span<const std::uint8_t> imageBytes) const {
    return normalizeModelInput(modelInputImage(imageBytes));
}

MLAnalysisResult MLModelService::parseModelOutput(const ModelOutputValue& value, bool isLeftEye) {
    const auto* list = std::get_if<ModelOutputValue::List>(&value.value);
    if (!list)
        throw std::runtime_error("Unexpected output format: " + value.typeName());
    // Down through first elements to the innermost list: for a tensor, the last dimension at index
    // 0 of every leading one.
    while (!list->empty()) {
        const auto* inner = std::get_if<ModelOutputValue::List>(&list->front().value);
        if (!inner)
            break;
        list = inner;
    }
    std::vector<double> row;
    row.reserve(list->size());
    for (const ModelOutputValue& element : *list) {
        const auto* number = std::get_if<double>(&element.value);
        if (!number)
            throw std::runtime_error("Unexpected output format: " + element.typeName());
        row.push_back(*number);
    }
    auto o = [&row](std::size_t i) { return i < row.size() ? row[i] : 0.0; };
    // A NaN would pass through the clamps below and be shown as a result.
    for (std::size_t i = 0; i < 4; ++i)
        if (!std::isfinite(o(i)))
            throw std::runtime_error("Model returned a non-finite output");

    MLAnalysisResult result;
    result.isLeftEye = isLeftEye;
    result.piRatio = std::clamp(o(0) * 18.87 + (isLeftEye ? 25.0 : 30.0), 10.0, 50.0);
    result.decentration = std::clamp(o(1) * 2.0, 0.0, 30.0);
    result.ellipseness = std::clamp(o(2) * 1.09 + 96.86, 80.0, 100.0);
    result.anisoScore = 20.0 / (1.0 + std::exp(-o(3)));
    return result;
}

} // namespace oravel
