#include "engine/ml_model_service.h"
#include "engine/sha256.h"
#include "platform/image_codec.h"
#include "platform/model_platform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/resource.h>

namespace oravel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

const std::filesystem::path fixtures = std::filesystem::path(ORAVEL_SOURCE_DIR) / "tests/fixtures";

// Collects the service's console lines.
struct LogLines {
    std::mutex mutex;
    std::vector<std::string> lines;
    ModelLogSink sink() {
        return [this](const std::string& line) {
            const std::lock_guard lock(mutex);
            lines.push_back(line);
        };
    }
};

std::unique_ptr<MLModelService> makeService(const std::filesystem::path& model, LogLines& log) {
    auto service = std::make_unique<MLModelService>(MLModelService::Options{model, {}, {}, log.sink(), 1});
    service->setImageCodec(imageDecoder(), modelImageResizer());
    return service;
}

RgbImage solidImage(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    RgbImage image{width, height, {}};
    for (int i = 0; i < width * height; ++i)
        image.pixels.insert(image.pixels.end(), {r, g, b});
    return image;
}

float normalised(std::uint8_t value, double mean, double deviation) {
    return static_cast<float>((value / 255.0 - mean) / deviation);
}

std::string errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

// --- parseModelOutput ---------------------------------------------------------------------------

struct ParseCase {
    const char* name;
    ModelOutputValue value;
    bool isLeftEye;
    double piRatio, decentration, ellipseness, anisoScore;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseModelOutput : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseModelOutput, ScalesAndClampsTheFirstRow) {
    const ParseCase& c = GetParam();
    const MLAnalysisResult r = MLModelService::parseModelOutput(c.value, c.isLeftEye);
    EXPECT_EQ(r.isLeftEye, c.isLeftEye);
    EXPECT_NEAR(r.piRatio, c.piRatio, 1e-9);
    EXPECT_NEAR(r.decentration, c.decentration, 1e-9);
    EXPECT_NEAR(r.ellipseness, c.ellipseness, 1e-9);
    EXPECT_NEAR(r.anisoScore, c.anisoScore, 1e-9);
}

using L = ModelOutputValue::List;
const double sigmoid04 = 20.0 / (1.0 + std::exp(-0.4));

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseModelOutput,
    ::testing::Values(
        ParseCase{"RightEye", L{L{0.5, 1.0, 0.0, 0.0}}, false, 39.435, 2.0, 96.86, 10.0},
        ParseCase{"LeftEyeHasItsOwnOffset", L{L{0.5, 1.0, 0.0, 0.0}}, true, 34.435, 2.0, 96.86, 10.0},
        ParseCase{"ShortRowFillsZeros", L{L{0.5, 1.0}}, false, 39.435, 2.0, 96.86, 10.0},
        ParseCase{"EmptyRowIsAllZeros", L{L{}}, true, 25.0, 0.0, 96.86, 10.0},
        ParseCase{"FlatList", L{0.1, 0.2, 0.3, 0.4}, false, 31.887, 0.4, 97.187, sigmoid04},
        ParseCase{"ThreeLevelsReadThroughFirstElements", L{L{L{0.1, 0.2, 0.3, 0.4}}, L{L{9.0, 9.0}}}, false,
                  31.887, 0.4, 97.187, sigmoid04},
        ParseCase{"ExtraNumbersIgnored", L{L{0.0, 0.0, 0.0, 0.0, 7.0}}, false, 30.0, 0.0, 96.86, 10.0},
        ParseCase{"LowClamps", L{L{-100.0, -5.0, -100.0, -1000.0}}, false, 10.0, 0.0, 80.0, 0.0},
        ParseCase{"HighClamps", L{L{100.0, 100.0, 100.0, 1000.0}}, true, 50.0, 30.0, 100.0, 20.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseModelOutputErrors, NamesTheTypeThatIsNotAList) {
    EXPECT_EQ(errorOf([] { MLModelService::parseModelOutput(0.5, false); }),
              "Unexpected output format: double");
    EXPECT_EQ(errorOf([] { MLModelService::parseModelOutput(ModelOutputValue::Other{"Map"}, false); }),
              "Unexpected output format: Map");
    // A row holding something other than numbers cannot be read as numbers either.
    EXPECT_EQ(errorOf([] {
                  MLModelService::parseModelOutput(L{L{0.5, ModelOutputValue::Other{"StringTensor"}}}, false);
              }),
              "Unexpected output format: StringTensor");
}

TEST(ParseModelOutputErrors, ANonFiniteNumberIsNoEstimate) {
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    for (const L& row : {L{nan, 0.0, 0.0, 0.0}, L{0.0, inf, 0.0, 0.0}, L{0.0, 0.0, -inf, 0.0},
                         L{0.0, 0.0, 0.0, nan}, L{nan}}) {
        for (const bool left : {false, true})
            EXPECT_EQ(errorOf([&] { MLModelService::parseModelOutput(L{row}, left); }),
                      "Model returned a non-finite output");
    }
    // Numbers past the four the estimate uses are not read.
    EXPECT_EQ(MLModelService::parseModelOutput(L{L{0.0, 0.0, 0.0, 0.0, nan}}, false).piRatio, 30.0);
}

TEST(MLAnalysisResultJson, WritesKeysInOrder) {
    const MLAnalysisResult r{true, 34.5, 2.0, 96.86, 10.0};
    EXPECT_EQ(
        r.toJson().dump(),
        R"({"isLeftEye":true,"piRatio":34.5,"decentration":2.0,"ellipseness":96.86,"anisoScore":10.0})");
}

// --- initialize -------------------------------------------------------------------------------

struct BrokenModelCase {
    const char* name;
    std::filesystem::path path;
};

void PrintTo(const BrokenModelCase& c, std::ostream* os) {
    *os << c.name;
}

class BrokenModel : public ::testing::TestWithParam<BrokenModelCase> {};

TEST_P(BrokenModel, LogsTheFailureAndRefusesToAnalyse) {
    LogLines log;
    auto service = makeService(GetParam().path, log);
    EXPECT_FALSE(service->initialize());
    EXPECT_FALSE(service->isInitialized());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_THAT(log.lines[0], StartsWith("✗ Failed to initialize ML model: "));
    EXPECT_GT(log.lines[0].size(), std::string("✗ Failed to initialize ML model: ").size());

    const std::vector<std::uint8_t> png = encodePng(solidImage(4, 4, 1, 2, 3));
    EXPECT_EQ(errorOf([&] { service->analyzeImage(png, "OD"); }),
              "ML Model not initialized. Call initialize() first.");
    EXPECT_EQ(log.lines.size(), 1u) << "the refusal is not logged by the service";
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenModel,
                         ::testing::Values(BrokenModelCase{"Missing", fixtures / "no_such_model.onnx"},
                                           BrokenModelCase{"NotAModel", fixtures / "not_a_model.onnx"},
                                           BrokenModelCase{"Folder", fixtures}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Initialize, LoadsOnceAndReportsTheNames) {
    LogLines log;
    auto service = makeService(fixtures / "model_channel_means.onnx", log);
    EXPECT_TRUE(service->initialize());
    EXPECT_TRUE(service->initialize());
    EXPECT_TRUE(service->isInitialized());
    EXPECT_THAT(log.lines, ElementsAre("✓ ML Model loaded successfully", "  Input names: [input]",
                                       "  Output names: [output]"));
}

TEST(Initialize, ALaterCallTriesAgain) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "oravel_model_retry";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::filesystem::path model = dir / "halvek_model.onnx";
    LogLines log;
    auto service = makeService(model, log);
    EXPECT_FALSE(service->initialize());
    std::filesystem::copy_file(fixtures / "model_channel_means.onnx", model);
    EXPECT_TRUE(service->initialize());
    EXPECT_THAT(log.lines[0], StartsWith("✗ Failed to initialize ML model: "));
    EXPECT_EQ(log.lines.at(1), "✓ ML Model loaded successfully");
    std::filesystem::remove_all(dir);
}

// A model computing the mean of each input plane times a 3 x 128 weight, the weight's numbers all
// `weight`: large enough to be read by the runtime from the file rather than parsed out of it.
std::vector<std::uint8_t> planeMeansTimesWeight(float weight) {
    using Bytes = std::vector<std::uint8_t>;
    const auto varint = [](Bytes& out, std::uint64_t value) {
        for (; value >= 0x80; value >>= 7)
            out.push_back(static_cast<std::uint8_t>(value | 0x80));
        out.push_back(static_cast<std::uint8_t>(value));
    };
    const auto number = [&](Bytes& out, std::uint32_t field, std::uint64_t value) {
        varint(out, std::uint64_t{field} << 3);
        varint(out, value);
    };
    const auto message = [&](Bytes& out, std::uint32_t field, const Bytes& payload) {
        varint(out, (std::uint64_t{field} << 3) | 2);
        varint(out, payload.size());
        out.insert(out.end(), payload.begin(), payload.end());
    };
    const auto text = [&](Bytes& out, std::uint32_t field, const std::string& value) {
        message(out, field, Bytes(value.begin(), value.end()));
    };
    const auto node = [&](const std::string& op, std::vector<std::string> inputs, const std::string& output) {
        Bytes out;
        for (const std::string& input : inputs)
            text(out, 1, input);
        text(out, 2, output);
        text(out, 4, op);
        return out;
    };
    const auto floatTensor = [&](const std::string& name, std::vector<std::uint64_t> dims) {
        Bytes shape;
        for (std::uint64_t dim : dims) {
            Bytes dimension;
            number(dimension, 1, dim);
            message(shape, 1, dimension);
        }
        Bytes tensorType;
        number(tensorType, 1, 1); // FLOAT
        message(tensorType, 2, shape);
        Bytes type;
        message(type, 1, tensorType);
        Bytes info;
        text(info, 1, name);
        message(info, 2, type);
        return info;
    };
    constexpr std::uint64_t columns = 128;
    Bytes weights;
    number(weights, 1, 3);
    number(weights, 1, columns);
    number(weights, 2, 1); // FLOAT
    text(weights, 8, "weight");
    Bytes raw(3 * columns * sizeof(float));
    for (std::size_t i = 0; i < raw.size(); i += sizeof(float))
        std::memcpy(raw.data() + i, &weight, sizeof(float));
    message(weights, 9, raw);

    Bytes graph;
    message(graph, 1, node("GlobalAveragePool", {"input"}, "pooled"));
    message(graph, 1, node("Flatten", {"pooled"}, "means"));
    message(graph, 1, node("MatMul", {"means", "weight"}, "output"));
    text(graph, 2, "plane means times weight");
    message(graph, 5, weights);
    message(graph, 11, floatTensor("input", {1, 3, 224, 224}));
    message(graph, 12, floatTensor("output", {1, columns}));
    Bytes opset;
    number(opset, 2, 13);
    Bytes model;
    number(model, 1, 7); // ir_version
    message(model, 8, opset);
    message(model, 7, graph);
    return model;
}

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Another file put in the model's place after it was opened and read is never run: the runtime reads
// the weights of the file that was checked, or, where that file is gone, refuses to load.
TEST(Initialize, NeverRunsAFilePutInTheModelsPlaceAfterTheCheck) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "oravel_model_swap";
    const std::filesystem::path model = dir / "halvek_model.onnx";
    const std::filesystem::path other = dir / "other.onnx";
    const std::vector<std::uint8_t> checked = planeMeansTimesWeight(0.0f);
    const struct {
        const char* name;
        std::function<void()> swap;
        bool loads; // with the checked file's weights
    } cases[] = {
        {"checked file moved aside",
         [&] {
             std::filesystem::rename(model, dir / "aside.onnx");
             std::filesystem::rename(other, model);
         },
         true},
        {"checked file replaced", [&] { std::filesystem::rename(other, model); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        writeFile(model, checked);
        writeFile(other, planeMeansTimesWeight(1.0f)); // the same layout, other numbers
        LogLines log;
        MLModelService service(
            MLModelService::Options{model, {}, {}, log.sink(), 1, sha256Hex(checked), c.swap});
        service.setImageCodec(imageDecoder(), modelImageResizer());
        const bool loaded = service.initialize();
        ASSERT_FALSE(std::filesystem::exists(other)) << "the other file was put in the model's place";
        ASSERT_EQ(loaded, c.loads) << ::testing::PrintToString(log.lines);
        if (loaded) {
            // All weights 0: every output 0 whatever the picture; the other file's follow the picture.
            const MLAnalysisResult result =
                service.analyzeImage(encodePng(solidImage(64, 64, 250, 240, 230)), "OD");
            EXPECT_EQ(result.piRatio, 30.0);
            EXPECT_EQ(result.anisoScore, 10.0);
        }
    }
    std::filesystem::remove_all(dir);
}

// --- the prepared model -------------------------------------------------------------------------

namespace fs = std::filesystem;

std::string fileSha256(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    return sha256Hex(bytes);
}

std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        files.push_back(it->path());
    std::sort(files.begin(), files.end());
    return files;
}

// A checked model (all weights 0: every estimate of the right eye 30 whatever the picture) and a
// folder for its prepared form, fresh for each test.
class PreparedModel : public ::testing::Test {
protected:
    void SetUp() override {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        writeFile(model_, checked_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::unique_ptr<MLModelService> service(const fs::path& folder, const std::string& digest) {
        auto s = std::make_unique<MLModelService>(
            MLModelService::Options{model_, {}, {}, log_.sink(), 1, digest, {}, folder});
        s->setImageCodec(imageDecoder(), modelImageResizer());
        return s;
    }
    std::unique_ptr<MLModelService> service() { return service(prepared_, sha256Hex(checked_)); }

    static double rightEyeRatio(MLModelService& s) {
        return s.analyzeImage(encodePng(solidImage(64, 64, 250, 240, 230)), "OD").piRatio;
    }

    // The one prepared file, named "halvek_model-<key>-<its own digest>.ort".
    fs::path onlyPreparedFile() {
        const std::vector<fs::path> files = filesIn(prepared_);
        EXPECT_EQ(files.size(), 1u) << ::testing::PrintToString(files);
        if (files.empty())
            return {};
        const std::string name = files.front().filename().string();
        EXPECT_THAT(name, ::testing::MatchesRegex("halvek_model-[0-9a-f]{32}-[0-9a-f]{64}\\.ort"));
        EXPECT_EQ(name.substr(46, 64), fileSha256(files.front())) << "the name gives the content's digest";
        return files.front();
    }

    const fs::path dir_ = fs::temp_directory_path() / "oravel_prepared_model";
    const fs::path model_ = dir_ / "halvek_model.onnx";
    const fs::path prepared_ = dir_ / "prepared";
    const std::vector<std::uint8_t> checked_ = planeMeansTimesWeight(0.0f);
    LogLines log_;
};

// The first load writes the prepared form; the next loads it in place of the model file. Shown with
// the prepared form of another model put under the checked model's name: the next service answers as
// that other model does.
TEST_F(PreparedModel, IsWrittenAtTheFirstLoadAndTakenByTheNext) {
    auto first = service();
    ASSERT_TRUE(first->initialize()) << ::testing::PrintToString(log_.lines);
    EXPECT_EQ(rightEyeRatio(*first), 30.0);
    const fs::path written = onlyPreparedFile();
    ASSERT_FALSE(written.empty());

    const fs::path otherDir = dir_ / "other";
    fs::create_directories(otherDir);
    const std::vector<std::uint8_t> other = planeMeansTimesWeight(1.0f);
    writeFile(otherDir / "halvek_model.onnx", other);
    MLModelService preparing(MLModelService::Options{
        otherDir / "halvek_model.onnx", {}, {}, log_.sink(), 1, sha256Hex(other), {}, otherDir / "prepared"});
    ASSERT_TRUE(preparing.initialize());
    const fs::path otherPrepared = filesIn(otherDir / "prepared").at(0);
    fs::remove(written);
    const std::string key = written.filename().string().substr(0, 46);
    fs::copy_file(otherPrepared, prepared_ / (key + fileSha256(otherPrepared) + ".ort"));

    auto next = service();
    ASSERT_TRUE(next->initialize());
    EXPECT_NE(rightEyeRatio(*next), 30.0) << "the model file was loaded instead";
    EXPECT_THAT(log_.lines, ::testing::Each(::testing::Not(StartsWith("✗"))));
}

// Damaged since it was written (its content no longer that of its name), cut short, or not a
// prepared model at all: the model file is loaded, and its prepared form written anew.
TEST_F(PreparedModel, ADamagedPreparedFileIsNeverRunAndIsReplaced) {
    const struct {
        const char* name;
        std::function<void(const fs::path&)> damage;
    } cases[] = {
        {"a byte changed",
         [](const fs::path& file) {
             std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
             out.seekp(static_cast<std::streamoff>(fs::file_size(file) / 2));
             out.put('\x5a');
         }},
        {"cut short", [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); }},
        {"not a prepared model",
         [this](const fs::path& file) {
             const fs::path renamed =
                 file.parent_path() / (file.filename().string().substr(0, 46) + sha256Hex(checked_) + ".ort");
             fs::remove(file);
             writeFile(renamed, checked_);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(prepared_);
        ASSERT_TRUE(service()->initialize());
        const fs::path written = onlyPreparedFile();
        ASSERT_FALSE(written.empty());
        c.damage(written);

        auto next = service();
        ASSERT_TRUE(next->initialize()) << ::testing::PrintToString(log_.lines);
        EXPECT_EQ(rightEyeRatio(*next), 30.0);
        onlyPreparedFile(); // the damaged file gone, a sound one in its place
    }
}

// The model file is checked whichever form is loaded: a damaged one is refused beside a sound
// prepared form.
TEST_F(PreparedModel, ADamagedModelFileIsRefusedBesideItsPreparedForm) {
    ASSERT_TRUE(service()->initialize());
    ASSERT_FALSE(onlyPreparedFile().empty());
    writeFile(model_, planeMeansTimesWeight(1.0f));
    log_.lines.clear();
    auto next = service();
    EXPECT_FALSE(next->initialize());
    ASSERT_EQ(log_.lines.size(), 1u);
    EXPECT_THAT(log_.lines[0], HasSubstr("is damaged"));
}

// Nothing prepared where the folder cannot be made, where the model comes without a digest, or
// where the prepared form cannot be written whole (a file size limit stands for a full disk): the
// model loads all the same, and no file is left behind.
TEST_F(PreparedModel, TheModelLoadsWhereNothingIsPrepared) {
    writeFile(dir_ / "a file", {1, 2, 3});
    auto blocked = service(dir_ / "a file" / "prepared", sha256Hex(checked_));
    EXPECT_TRUE(blocked->initialize());
    EXPECT_EQ(rightEyeRatio(*blocked), 30.0);

    auto unchecked = service(prepared_, "");
    EXPECT_TRUE(unchecked->initialize());
    EXPECT_FALSE(fs::exists(prepared_));

    {
        struct sigaction ignore {
        }, previous{};
        ignore.sa_handler = SIG_IGN;
        ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
        rlimit limit{}, was{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
        limit = was;
        limit.rlim_cur = 512;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        auto full = service();
        const bool loaded = full->initialize();
        ::setrlimit(RLIMIT_FSIZE, &was);
        ::sigaction(SIGXFSZ, &previous, nullptr);
        EXPECT_TRUE(loaded) << ::testing::PrintToString(log_.lines);
        EXPECT_EQ(rightEyeRatio(*full), 30.0);
        EXPECT_THAT(filesIn(prepared_), IsEmpty());
    }
    EXPECT_THAT(filesIn(dir_), ElementsAre(dir_ / "a file", model_, prepared_));
}

// Writing a new prepared form clears what is left of the model's earlier ones: those of another
// runtime or processor, and temporary files of a process that ended before it had finished one.
// Other files of the folder, and a temporary file still being written, stay.
TEST_F(PreparedModel, ANewPreparedFormClearsTheModelsEarlierOnes) {
    fs::create_directories(prepared_);
    const std::string digest(64, 'a');
    const fs::path otherKey = prepared_ / ("halvek_model-" + std::string(32, '0') + "-" + digest + ".ort");
    const fs::path abandoned = prepared_ / (".halvek_model-" + std::string(32, '0') + ".tmp-1-0");
    const fs::path underWay = prepared_ / (".halvek_model-" + std::string(32, '0') + ".tmp-2-0");
    const fs::path otherModel = prepared_ / ("other_model-" + std::string(32, '0') + "-" + digest + ".ort");
    for (const fs::path& file : {otherKey, abandoned, underWay, otherModel})
        writeFile(file, {1});
    fs::last_write_time(abandoned, fs::file_time_type::clock::now() - std::chrono::hours(1));

    ASSERT_TRUE(service()->initialize());
    const std::vector<fs::path> left = filesIn(prepared_);
    EXPECT_FALSE(fs::exists(otherKey));
    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_TRUE(fs::exists(underWay));
    EXPECT_TRUE(fs::exists(otherModel));
    EXPECT_EQ(left.size(), 3u) << ::testing::PrintToString(left);
}

// --- preprocessImage ----------------------------------------------------------------------------

TEST(PreprocessImage, PlanarRgbNormalisedAfterScalingTo224) {
    // Left half one colour, right half another, at twice the model's width: the scaled picture keeps
    // pure colours at its left and right edges.
    RgbImage image = solidImage(448, 100, 10, 120, 250);
    for (int y = 0; y < image.height; ++y)
        for (int x = 224; x < 448; ++x) {
            std::uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(y) * 448 + x) * 3;
            p[0] = 200;
            p[1] = 50;
            p[2] = 0;
        }
    LogLines log;
    auto service = makeService({}, log);
    const std::vector<float> data = service->preprocessImage(encodePng(image));
    ASSERT_EQ(data.size(), 150528u);
    for (const int y : {0, 117, 223}) {
        const std::size_t left = static_cast<std::size_t>(y) * 224;
        const std::size_t right = left + 223;
        EXPECT_EQ(data[left], normalised(10, 0.485, 0.229));
        EXPECT_EQ(data[50176 + left], normalised(120, 0.456, 0.224));
        EXPECT_EQ(data[100352 + left], normalised(250, 0.406, 0.225));
        EXPECT_EQ(data[right], normalised(200, 0.485, 0.229));
        EXPECT_EQ(data[50176 + right], normalised(50, 0.456, 0.224));
        EXPECT_EQ(data[100352 + right], normalised(0, 0.406, 0.225));
    }
}

TEST(PreprocessImage, UsesTheInjectedScaler) {
    int calls = 0;
    MLModelService service(MLModelService::Options{
        {},
        [](std::span<const std::uint8_t>) { return std::optional<RgbImage>(solidImage(3, 5, 0, 0, 0)); },
        [&calls](const RgbImage& image, int width, int height) {
            ++calls;
            EXPECT_EQ(image.width, 3);
            EXPECT_EQ(width, 224);
            EXPECT_EQ(height, 224);
            return solidImage(width, height, 255, 255, 255);
        },
        {},
        0});
    const std::vector<std::uint8_t> anything{1, 2, 3};
    const std::vector<float> data = service.preprocessImage(anything);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(data.front(), normalised(255, 0.485, 0.229));
    EXPECT_EQ(data.back(), normalised(255, 0.406, 0.225));
}

// --- runInference ----------------------------------------------------------------------------

TEST(RunInference, FeedsTheNormalisedPlanesToTheModel) {
    LogLines log;
    auto service = makeService(fixtures / "model_channel_means.onnx", log);
    ASSERT_TRUE(service->initialize());
    // The fixture model answers the mean of each input plane, then 1.
    const std::vector<std::uint8_t> jpegFree = encodePng(solidImage(640, 480, 128, 140, 90));
    const double o0 = normalised(128, 0.485, 0.229);
    const double o1 = normalised(140, 0.456, 0.224);
    const double o2 = normalised(90, 0.406, 0.225);

    const MLAnalysisResult right = service->analyzeImage(jpegFree, "OD");
    EXPECT_FALSE(right.isLeftEye);
    EXPECT_NEAR(right.piRatio, o0 * 18.87 + 30, 1e-4);
    EXPECT_NEAR(right.decentration, o1 * 2, 1e-4);
    EXPECT_NEAR(right.ellipseness, o2 * 1.09 + 96.86, 1e-4);
    EXPECT_NEAR(right.anisoScore, 20 / (1 + std::exp(-1.0)), 1e-6);

    const MLAnalysisResult left = service->analyzeImage(jpegFree, "OS");
    EXPECT_TRUE(left.isLeftEye);
    EXPECT_NEAR(left.piRatio, o0 * 18.87 + 25, 1e-4);
    EXPECT_EQ(log.lines.size(), 3u) << "nothing logged besides loading";
}

TEST(RunInference, ErrorsAreLoggedAndPassedOn) {
    const std::vector<std::uint8_t> garbage{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    const std::vector<std::uint8_t> png = encodePng(solidImage(64, 64, 10, 20, 30));
    struct Case {
        const char* name;
        std::filesystem::path model;
        const std::vector<std::uint8_t>* bytes;
        std::string error; // empty: whatever the runtime says
    };
    const std::vector<Case> cases{
        {"undecodable bytes", fixtures / "model_channel_means.onnx", &garbage, "Failed to decode image"},
        {"no bytes", fixtures / "model_channel_means.onnx", nullptr, "Failed to decode image"},
        {"model wants another input shape", fixtures / "model_small_input.onnx", &png, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogLines log;
        auto service = makeService(c.model, log);
        ASSERT_TRUE(service->initialize());
        const std::vector<std::uint8_t> none;
        const std::string error = errorOf([&] { service->analyzeImage(c.bytes ? *c.bytes : none, "OD"); });
        if (c.error.empty())
            EXPECT_THAT(error, HasSubstr("dimensions"));
        else
            EXPECT_EQ(error, c.error);
        ASSERT_EQ(log.lines.size(), 4u);
        EXPECT_EQ(log.lines[3], "Analysis error: " + error);
        // The service stays usable after a failed run.
        EXPECT_TRUE(service->isInitialized());
    }
}

TEST(RunInference, CallsFromSeveralThreadsRunOneAtATime) {
    LogLines log;
    auto service = makeService(fixtures / "model_channel_means.onnx", log);
    ASSERT_TRUE(service->initialize());
    const std::vector<std::uint8_t> png = encodePng(solidImage(32, 32, 128, 140, 90));
    const double expected = service->analyzeImage(png, "OD").piRatio;
    std::vector<std::thread> threads;
    std::vector<double> results(4);
    for (std::size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 3; ++i)
                results[t] = service->analyzeImage(png, "OD").piRatio;
        });
    for (std::thread& t : threads)
        t.join();
    for (const double r : results)
        EXPECT_EQ(r, expected);
}

} // namespace
} // namespace oravel
