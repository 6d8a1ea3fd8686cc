/*
 * Tests MLModelService against small fixture models and pictures built in memory. parseModelOutput
 * is checked on its own: it scales the first four numbers of the first row, offsets them by eye
 * side and clamps them, and it throws on output it cannot read or that is not finite. initialize
 * is checked on broken paths, which log one line and leave analyzeImage refusing to run. It is
 * also checked for loading only once, trying again after a failure, and running the bytes it
 * checked even when the file is swapped afterwards. preprocessImage is checked to turn a picture
 * into three normalised 224 by 224 planes through the injected decoder and scaler, and
 * analyzeImage is checked end to end, including logged errors and concurrent calls.
 */
#include "model/ml_model_service.h"
#include "model/model_platform.h"
#include "model/sha256.h"
#include "platform/image_codec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace oravel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The fixtures are found under ORAVEL_SOURCE_DIR, so the tests do not depend on the directory they
// run from.
const std::filesystem::path fixtures = std::filesystem::path(ORAVEL_SOURCE_DIR) / "tests/fixtures";

// Collects the service's console lines.
struct LogLines {
    // The sink goes to a service that analyzeImage may drive from several threads, so appends to
    // lines are serialised.
    std::mutex mutex;
    std::vector<std::string> lines;
    ModelLogSink sink() {
        // The sink captures this, so a LogLines must outlive every service holding its sink; the
        // tests declare it before the service, so it is destroyed after.
        return [this](const std::string& line) {
            const std::lock_guard lock(mutex);
            lines.push_back(line);
        };
    }
};

std::unique_ptr<MLModelService> makeService(const std::filesystem::path& model, LogLines& log) {
    // The two empty members are the decoder and scaler, set just below, and 1 sits where the
    // delivered-model tests pass defaultIntraOpThreads(); the digest is left out, and the fixture
    // models load that way.
    auto service = std::make_unique<MLModelService>(MLModelService::Options{model, {}, {}, log.sink(), 1});
    service->setImageCodec(imageDecoder(), modelImageResizer());
    return service;
}

// Pixels are stored row by row as interleaved R, G, B bytes, so a width by height image holds 3 *
// width * height bytes, 48 for 4 by 4.
RgbImage solidImage(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    RgbImage image{width, height, {}};
    for (int i = 0; i < width * height; ++i)
        image.pixels.insert(image.pixels.end(), {r, g, b});
    return image;
}

// The value preprocessImage is expected to write for one channel: scaled to 0..1, minus the
// channel mean, divided by its deviation; 255 with 0.485 and 0.229 gives (1 - 0.485) / 0.229,
// about 2.249.
float normalised(std::uint8_t value, double mean, double deviation) {
    return static_cast<float>((value / 255.0 - mean) / deviation);
}

// Only std::exception and its subclasses are caught; a call that returns normally yields "(no
// error)", so comparing with an expected message fails with a readable difference instead of
// passing.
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

// Lets gtest name a failing case by its name rather than print its fields.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseModelOutput : public ::testing::TestWithParam<ParseCase> {};

// The side is passed straight through to isLeftEye, and each of the four figures must match within
// 1e-9.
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
// anisoScore is 20 times the logistic of the fourth number, so 0 gives 10 and 0.4 gives 20 / (1 +
// e^-0.4), about 11.97.
const double sigmoid04 = 20.0 / (1.0 + std::exp(-0.4));

// Row {0.5, 1.0, 0, 0} for a right eye gives piRatio 0.5 * 18.87 + 30 = 39.435, decentration 1.0 *
// 2 = 2, ellipseness 0 * 1.09 + 96.86 and anisoScore 10; a left eye adds 25 instead of 30, giving
// 34.435. Missing numbers count as 0, numbers past four and later rows are ignored, a flat list is
// read as the row itself, and the results are held within 10..50, 0..30, 80..100 and 0..20.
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

// A value that is not a list throws with the name of its type: a bare double names double, and an
// Other names the text it carries, even inside the row.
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

// Any NaN or infinity among the first four numbers throws for either side, even a lone NaN in a
// short row.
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
    // Keys come out in the order isLeftEye, piRatio, decentration, ellipseness, anisoScore, and
    // whole doubles are written with a decimal point, 2.0 rather than 2.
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

// Each broken path must make initialize fail with exactly one log line that carries a reason after
// the fixed prefix.
TEST_P(BrokenModel, LogsTheFailureAndRefusesToAnalyse) {
    LogLines log;
    auto service = makeService(GetParam().path, log);
    EXPECT_FALSE(service->initialize());
    EXPECT_FALSE(service->isInitialized());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_THAT(log.lines[0], StartsWith("✗ Failed to initialize ML model: "));
    EXPECT_GT(log.lines[0].size(), std::string("✗ Failed to initialize ML model: ").size());

    const std::vector<std::uint8_t> png = encodePng(solidImage(4, 4, 1, 2, 3));
    // analyzeImage then throws the not-initialized message without logging it, which the unchanged
    // line count checks.
    EXPECT_EQ(errorOf([&] { service->analyzeImage(png, "OD"); }),
              "ML Model not initialized. Call initialize() first.");
    EXPECT_EQ(log.lines.size(), 1u) << "the refusal is not logged by the service";
}

// A missing file, a file that is not a model and a directory all go down the same failure path.
INSTANTIATE_TEST_SUITE_P(Cases, BrokenModel,
                         ::testing::Values(BrokenModelCase{"Missing", fixtures / "no_such_model.onnx"},
                                           BrokenModelCase{"NotAModel", fixtures / "not_a_model.onnx"},
                                           BrokenModelCase{"Folder", fixtures}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Initialize, LoadsOnceAndReportsTheNames) {
    LogLines log;
    auto service = makeService(fixtures / "model_channel_means.onnx", log);
    EXPECT_TRUE(service->initialize());
    // A second initialize on a loaded service returns true without loading again, so the three
    // loading lines appear only once.
    EXPECT_TRUE(service->initialize());
    EXPECT_TRUE(service->isInitialized());
    EXPECT_THAT(log.lines, ElementsAre("✓ ML Model loaded successfully", "  Input names: [input]",
                                       "  Output names: [output]"));
}

TEST(Initialize, ALaterCallTriesAgain) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "oravel_model_retry";
    // Removing the directory first keeps a file left by an earlier run from letting the first
    // initialize succeed.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::filesystem::path model = dir / "halvek_model.onnx";
    LogLines log;
    auto service = makeService(model, log);
    EXPECT_FALSE(service->initialize());
    std::filesystem::copy_file(fixtures / "model_channel_means.onnx", model);
    // A failed initialize does not stick: once the file exists, the next call loads it and logs
    // success as the second line.
    EXPECT_TRUE(service->initialize());
    EXPECT_THAT(log.lines[0], StartsWith("✗ Failed to initialize ML model: "));
    EXPECT_EQ(log.lines.at(1), "✓ ML Model loaded successfully");
    std::filesystem::remove_all(dir);
}

// A model computing the mean of each input plane times a 3 x 128 weight, the weight's numbers all
// `weight`.
std::vector<std::uint8_t> planeMeansTimesWeight(float weight) {
    using Bytes = std::vector<std::uint8_t>;
    // Protobuf base-128 varint: seven bits per byte, low bits first, with the high bit set on
    // every byte but the last; 300 becomes 0xAC 0x02.
    const auto varint = [](Bytes& out, std::uint64_t value) {
        for (; value >= 0x80; value >>= 7)
            out.push_back(static_cast<std::uint8_t>(value | 0x80));
        out.push_back(static_cast<std::uint8_t>(value));
    };
    // A varint field: the key is the field number shifted left by three with wire type 0, followed
    // by the value.
    const auto number = [&](Bytes& out, std::uint32_t field, std::uint64_t value) {
        varint(out, std::uint64_t{field} << 3);
        varint(out, value);
    };
    // A length-delimited field with wire type 2: key, byte count, then the payload; strings and
    // nested messages are both written this way.
    const auto message = [&](Bytes& out, std::uint32_t field, const Bytes& payload) {
        varint(out, (std::uint64_t{field} << 3) | 2);
        varint(out, payload.size());
        out.insert(out.end(), payload.begin(), payload.end());
    };
    const auto text = [&](Bytes& out, std::uint32_t field, const std::string& value) {
        message(out, field, Bytes(value.begin(), value.end()));
    };
    // A graph node written as its repeated input names, its output name and its operator name.
    const auto node = [&](const std::string& op, std::vector<std::string> inputs, const std::string& output) {
        Bytes out;
        for (const std::string& input : inputs)
            text(out, 1, input);
        text(out, 2, output);
        text(out, 4, op);
        return out;
    };
    // A float tensor's description with fixed dimensions, nested as type, tensor type and shape,
    // with each dimension a message of its own.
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
    // The raw data holds the same float 3 * 128 = 384 times, 1536 bytes in all.
    Bytes raw(3 * columns * sizeof(float));
    for (std::size_t i = 0; i < raw.size(); i += sizeof(float))
        std::memcpy(raw.data() + i, &weight, sizeof(float));
    message(weights, 9, raw);

    Bytes graph;
    // GlobalAveragePool turns the 1x3x224x224 input into 1x3x1x1 plane means, Flatten makes that
    // 1x3, and MatMul by the 3x128 weight makes every output column the weight times the sum of
    // the three means, so a weight of 0 gives all zeros.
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

// Another file put in the model's place once the model file has been read and checked is never run:
// the runtime is given the bytes that were checked, whatever the path names by then.
TEST(Initialize, NeverRunsAFilePutInTheModelsPlaceAfterTheCheck) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "oravel_model_swap";
    const std::filesystem::path model = dir / "halvek_model.onnx";
    const std::filesystem::path other = dir / "other.onnx";
    const std::vector<std::uint8_t> checked = planeMeansTimesWeight(0.0f);
    const struct {
        const char* name;
        std::function<void()> swap;
    } cases[] = {
        {"checked file moved aside",
         [&] {
             std::filesystem::rename(model, dir / "aside.onnx");
             std::filesystem::rename(other, model);
         }},
        {"checked file replaced", [&] { std::filesystem::rename(other, model); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir);
        // Each case starts from a fresh directory holding the checked model and the other one.
        std::filesystem::create_directories(dir);
        writeFile(model, checked);
        writeFile(other, planeMeansTimesWeight(1.0f)); // the same layout, other numbers
        LogLines log;
        MLModelService service(
            MLModelService::Options{model, {}, {}, log.sink(), 1, sha256Hex(checked), c.swap});
        service.setImageCodec(imageDecoder(), modelImageResizer());
        ASSERT_TRUE(service.initialize()) << ::testing::PrintToString(log.lines);
        // The other file is gone from its own path, which shows the swap ran before initialize
        // returned.
        ASSERT_FALSE(std::filesystem::exists(other)) << "the other file was put in the model's place";
        // All weights 0: every output 0 whatever the picture; the other file's follow the picture.
        const MLAnalysisResult result =
            service.analyzeImage(encodePng(solidImage(64, 64, 250, 240, 230)), "OD");
        // All-zero outputs give the plain right-eye result of piRatio 30 and anisoScore 10; the
        // weight-1 model would give numbers that follow the picture's plane means.
        EXPECT_EQ(result.piRatio, 30.0);
        EXPECT_EQ(result.anisoScore, 10.0);
    }
    std::filesystem::remove_all(dir);
}

// --- preprocessImage ----------------------------------------------------------------------------

TEST(PreprocessImage, PlanarRgbNormalisedAfterScalingTo224) {
    // Left half one colour, right half another, at twice the model's width: the scaled picture keeps
    // pure colours at its left and right edges.
    RgbImage image = solidImage(448, 100, 10, 120, 250);
    // Columns 224..447 of every row get the second colour; each pixel starts 3 * (y * 448 + x)
    // bytes in.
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
    // Three planes of 224 * 224 = 50176 floats make 150528 in all: red first, then green at 50176
    // and blue at 100352.
    ASSERT_EQ(data.size(), 150528u);
    // Top, middle and bottom rows: index y * 224 is column 0 and y * 224 + 223 is the last column,
    // which must hold exactly the pure left and right colours.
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
    // Only a decoder and a scaler are given, with no model and zero threads, so preprocessImage
    // needs neither a model nor initialize.
    MLModelService service(MLModelService::Options{
        {},
        [](std::span<const std::uint8_t>) { return std::optional<RgbImage>(solidImage(3, 5, 0, 0, 0)); },
        [&calls](const RgbImage& image, int width, int height) {
            ++calls;
            EXPECT_EQ(image.width, 3);
            EXPECT_EQ(width, 224);
            EXPECT_EQ(height, 224);
            // The scaler returns all white, and that picture, not the decoder's black one, must be
            // what gets normalised.
            return solidImage(width, height, 255, 255, 255);
        },
        {},
        0});
    const std::vector<std::uint8_t> anything{1, 2, 3};
    const std::vector<float> data = service.preprocessImage(anything);
    EXPECT_EQ(calls, 1);
    // The first float is the red of the first pixel and the last is the blue of the last pixel,
    // both taken from the scaled white picture.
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
    // The fixture's row is {o0, o1, o2, 1}; o0 = (128 / 255 - 0.485) / 0.229, about 0.0736, gives
    // piRatio about 31.39, and anisoScore is 20 / (1 + e^-1), about 14.62, with no figure reaching
    // its clamp.
    EXPECT_NEAR(right.piRatio, o0 * 18.87 + 30, 1e-4);
    EXPECT_NEAR(right.decentration, o1 * 2, 1e-4);
    EXPECT_NEAR(right.ellipseness, o2 * 1.09 + 96.86, 1e-4);
    EXPECT_NEAR(right.anisoScore, 20 / (1 + std::exp(-1.0)), 1e-6);

    const MLAnalysisResult left = service->analyzeImage(jpegFree, "OS");
    EXPECT_TRUE(left.isLeftEye);
    // On the same picture as a left eye only the offset changes, 25 instead of 30.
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
    // The cases cover bytes the decoder rejects, no bytes at all, and a model that wants another
    // input shape; for the last, only the runtime's wording, which must contain "dimensions", is
    // checked.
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
        // After the three loading lines comes exactly one more, "Analysis error: " followed by the
        // message that was thrown.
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
    // This is the single-threaded answer; four threads then call three times each, and every last
    // result must equal it exactly.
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
