#include "engine/ml_model_service.h"

#include "engine/model_file.h"
#include "engine/prepared_model.h"
#include "engine/sha256.h"

#include <onnxruntime_cxx_api.h>
#include <onnxruntime_session_options_config_keys.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <future>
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

// Weights smaller than this stay in the graph's bytes (biases, shapes): too small to matter.
constexpr std::size_t kSmallestSplitWeight = 1024;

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

std::runtime_error damagedModel(const std::filesystem::path& path) {
    // A damaged model still loads and runs, and then answers with nonsense.
    return std::runtime_error("The model file " + path.string() +
                              " is damaged: its content is not that of the delivered model");
}

// The file's digest. Where the file can be read again through its descriptor it is taken on another
// thread while the runtime builds its session from the file (the digest took a tenth of a load on
// the thread that waited for it); elsewhere at once, over the bytes read.
std::future<std::string> startDigest(const MappedModelFile& file) {
#ifndef _WIN32
    return std::async(std::launch::async, [&file] { return file.contentSha256(); });
#else
    std::promise<std::string> digest;
    digest.set_value(file.contentSha256());
    return digest.get_future();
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

// The runtime's own telemetry keeps a machine identifier and an event cache in the user's home and
// uploads them; the program must send nothing and write only into its own folders. The variable is
// read once, when the process's first environment is created, so it is set before that (on the
// thread that makes the service, before any worker runs), and set even over a user's own value: a
// variable left in someone's environment must not switch the uploads back on.
void keepRuntimeTelemetryOff() {
    static std::once_flag once;
    std::call_once(once, [] {
        constexpr const char* name = "ORT_DISABLE_TELEMETRY";
#ifdef _WIN32
        _putenv_s(name, "1");
#else
        setenv(name, "1", 1);
#endif
    });
}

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
    keepRuntimeTelemetryOff();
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

std::string ModelOutputValue::typeName() const {
    if (std::holds_alternative<double>(value))
        return "double";
    if (std::holds_alternative<List>(value))
        return "List";
    return std::get<Other>(value).typeName;
}

struct MLModelService::Runtime {
    Ort::Env env{nullptr};
    std::unique_ptr<MappedModelFile> prepared; // the file a prepared session's weights lie in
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
// in being woken and handed their share than they compute. On the 8-core machine measured, the
// runtime's own choice (a thread a core) answered in 23 ms, as one thread did, against 14 ms with
// two to four, and a new process's load and first answer took 20 ms longer. The numbers are the
// same whatever the count.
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

MLModelService::MLModelService(Options options) : options_(std::move(options)) {
    keepRuntimeTelemetryOff();
}

MLModelService::~MLModelService() = default;

void MLModelService::setImageCodec(ImageDecoder decode, ImageResizer resize) {
    const std::lock_guard lock(mutex_);
    options_.decode = std::move(decode);
    options_.resize = std::move(resize);
}

void MLModelService::setPreparedModelFolder(std::filesystem::path folder) {
    const std::lock_guard lock(mutex_);
    options_.preparedModelFolder = std::move(folder);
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
        // The digests are taken on other threads while the runtime starts up and makes its session.
        // The model file's bytes are mapped only where they are read: not beside its prepared form.
        auto file = std::make_unique<MappedModelFile>(options_.modelPath, false);
        // Destroyed before the file, so that a failure on the way waits for the digest to be done
        // with it.
        std::future<std::string> digest;
        if (!options_.modelSha256.empty())
            digest = startDigest(*file);
        // Nothing is run before the digest is known; a session made from a damaged file is thrown
        // away with the runtime, and the damage is what is reported, whatever the runtime made of it.
        bool intact = options_.modelSha256.empty();
        const auto requireIntact = [&] {
            if (intact)
                return;
            if (digest.get() != options_.modelSha256)
                throw damagedModel(options_.modelPath);
            intact = true;
        };

        const std::optional<PreparedModelFolder> prepared = preparedFolder();
        std::optional<PreparedCandidate> candidate;
        if (prepared)
            if (const auto found = prepared->find())
                candidate = openPrepared(*found);

        auto runtime = std::make_unique<Runtime>();
        runtime->env = createEnvironment();
        const bool loaded = candidate && loadPrepared(*runtime, *candidate, requireIntact);
        if (!loaded)
            loadModelFile(*runtime, *file, prepared, requireIntact);
        requireIntact();
        file.reset();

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

std::optional<PreparedModelFolder> MLModelService::preparedFolder() const {
#ifdef __linux__
    if (options_.preparedModelFolder.empty() || options_.modelSha256.empty())
        return std::nullopt;
    const std::string processor = processorSignature();
    if (processor.empty())
        return std::nullopt;
    // The form depends on the model, on what this runtime's optimisations make of it and on the
    // processor they optimise for. The number in the tag goes up whenever the session options this
    // service sets come to change what the runtime writes.
    const std::string identity = "oravel prepared model 1\n" + options_.modelSha256 + "\n" +
                                 Ort::GetVersionString() + "\n" + processor;
    const std::string key =
        sha256Hex({reinterpret_cast<const std::uint8_t*>(identity.data()), identity.size()}).substr(0, 32);
    return PreparedModelFolder(options_.preparedModelFolder, options_.modelPath.stem().string(), key);
#else
    return std::nullopt;
#endif
}

Ort::SessionOptions MLModelService::sessionOptions() const {
    Ort::SessionOptions sessionOptions;
    if (options_.intraOpThreads > 0)
        sessionOptions.SetIntraOpNumThreads(options_.intraOpThreads);
    // Idle workers of the runtime's thread pool otherwise spin for work: while the session is made
    // they burn several cores for nothing and, on a busy machine, take the time slices the loading
    // and the inference need (both took two to four times as long). Blocking costs an idle machine a
    // few milliseconds an inference. The numbers are the same, only the waiting differs.
    sessionOptions.AddConfigEntry(kOrtSessionOptionsConfigAllowIntraOpSpinning, "0");
    return sessionOptions;
}

// A prepared file found in the folder, mapped, with its digest under way on another thread. Nothing
// (and the file removed) where it cannot be read.
std::optional<MLModelService::PreparedCandidate>
MLModelService::openPrepared(const PreparedModelFolder::Found& found) {
    PreparedCandidate candidate{found, nullptr, {}};
    try {
        candidate.file = std::make_unique<MappedModelFile>(found.path);
    } catch (const std::exception&) {
        PreparedModelFolder::discard(found.path);
        return std::nullopt;
    }
    candidate.digest = startDigest(*candidate.file);
    return candidate;
}

// The prepared form, in place of the model file. The runtime takes the graph and the weights from
// the mapped file as they lie, without parsing, copying or optimising them again; the mapping stays
// with the session. The file's content must still match the digest its name gives. False, with the
// file removed, where it does not load or does not match: the model file is loaded then, and
// prepared again.
bool MLModelService::loadPrepared(Runtime& runtime, PreparedCandidate& candidate,
                                  const std::function<void()>& requireIntact) const {
    Ort::SessionOptions options = sessionOptions();
    options.AddConfigEntry(kOrtSessionOptionsConfigLoadModelFormat, "ORT");
    options.AddConfigEntry(kOrtSessionOptionsConfigUseORTModelBytesDirectly, "1");
    options.AddConfigEntry(kOrtSessionOptionsConfigUseORTModelBytesForInitializers, "1");
    const std::span<const std::uint8_t> bytes = candidate.file->bytes();
    Ort::Session session{nullptr};
    try {
        session = Ort::Session(runtime.env, bytes.data(), bytes.size(), options);
    } catch (const std::exception&) {
        // Not loadable: it is removed below, as a file not matching its name is.
    }
    // A damaged model file fails the load even where its prepared form is sound.
    requireIntact();
    bool matches = false;
    try {
        matches = candidate.digest.get() == candidate.found.contentSha256;
    } catch (const std::exception&) {
    }
    if (!session || !matches) {
        PreparedModelFolder::discard(candidate.found.path);
        return false;
    }
    runtime.prepared = std::move(candidate.file);
    runtime.session = std::move(session);
    return true;
}

void MLModelService::loadModelFile(Runtime& runtime, MappedModelFile& file,
                                   const std::optional<PreparedModelFolder>& prepared,
                                   const std::function<void()>& requireIntact) const {
    // Given the whole file, the runtime parses every weight out of it into a copy of its own and
    // then copies it again into its tensors: the process touched some 200 MB of fresh memory for a
    // 45 MB model, and faulting that in cost most of the second a load took. Given the graph's
    // structure alone, with each weight named as lying in this same file, it reads each weight from
    // the file once, straight into the tensor it keeps (about 100 MB less at the peak). The numbers it
    // computes with are the same bytes; the digest is taken over them.
    //
    // The weights are read from the file that was opened and checked, not from whatever the path
    // names by then: a file put in its place meanwhile would otherwise be run unchecked. Linux names
    // an open file /proc/self/fd/N; the runtime only reads external data whose resolved path lies in
    // the model's folder, so the name climbs from the real folder to the root and back down to the
    // descriptor, which resolves to the checked file. Where that file has been replaced it resolves to
    // nothing and the load fails: a later attempt checks the new file.
    file.map();
#ifdef __linux__
    const std::filesystem::path folder = std::filesystem::canonical(options_.modelPath).parent_path();
    std::string location;
    for (const auto& part : folder.relative_path()) {
        static_cast<void>(part);
        location += "../";
    }
    location += "proc/self/fd/" + std::to_string(file.descriptor());
#else
    const std::string location = options_.modelPath.filename().string();
    const std::filesystem::path folder = std::filesystem::absolute(options_.modelPath).parent_path();
#endif
    const SplitModel split = splitModelWeights(file.bytes(), kSmallestSplitWeight, location);
    file.unmap();
    if (options_.afterFileRead)
        options_.afterFileRead();

    // Where the optimised form is kept, the runtime writes it out while it makes the session; it is
    // kept only once the model has proved intact. Writing it may fail (a full disk) where loading
    // would not: the model is then loaded again without it.
    std::optional<std::filesystem::path> temporary = prepared ? prepared->temporaryPath() : std::nullopt;
    const auto makeSession = [&] {
        Ort::SessionOptions options = sessionOptions();
        options.AddConfigEntry(kOrtSessionOptionsModelExternalInitializersFileFolderPath,
                               folder.string().c_str());
        if (temporary) {
            options.SetOptimizedModelFilePath(temporary->c_str());
            options.AddConfigEntry(kOrtSessionOptionsConfigSaveModelFormat, "ORT");
            // It warns that the form suits this processor only, which is what it is kept for.
            options.SetLogSeverityLevel(ORT_LOGGING_LEVEL_ERROR);
        }
        runtime.session = Ort::Session(runtime.env, split.structure.data(), split.structure.size(), options);
    };
    try {
        try {
            makeSession();
        } catch (const std::exception&) {
            requireIntact();
            if (!temporary)
                throw;
            PreparedModelFolder::discard(*temporary);
            temporary.reset();
            makeSession();
        }
        requireIntact();
    } catch (...) {
        if (temporary)
            PreparedModelFolder::discard(*temporary);
        throw;
    }
    if (temporary)
        prepared->commit(*temporary);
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
