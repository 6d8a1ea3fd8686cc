// oravel-synth: writes synthetic eye photographs with a ground-truth JSON file beside each.

#include "platform/image_codec.h"
#include "tools/synth/synth_eye.h"
#include "tools/synth/synth_random.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace oravel;
namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: oravel-synth --out DIR --count N --seed S [--width W] [--height H] [--eye OD|OS|both]\n"
    "                    [--look classic|closeup|heldout] [--format png|jpg|json] [--quality Q]\n"
    "                    [--jobs J]\n"
    "       oravel-synth --out DIR --params FILE [--name NAME] [--format png|jpg] [--quality Q]\n"
    "\n"
    "Renders synthetic eye photographs with known geometry. The first form writes N random eyes\n"
    "synth_<S>_<i>.<format> (i = 0 .. N-1; --eye both alternates OD and OS, starting with OD); the\n"
    "second renders one eye from a JSON parameter object (or from the \"params\" of a ground-truth\n"
    "file) as NAME.<format>, NAME defaulting to the parameter file's name + \"_synth\". Each image gets\n"
    "a JSON file of the same name holding its ground truth and parameters; --format json writes\n"
    "only that file, without rendering the picture. --look picks the kind of picture: classic\n"
    "(colour photographs of the eye region), closeup (iriscope close-ups, colour or grey, lids,\n"
    "lashes and reflections over the eye) or heldout (close-ups with settings closeup never draws).\n"
    "Defaults: --width 640 --height 480 --eye both --look classic --format png --quality 95.\n";

// Thrown for bad command-line options; main prints its message with the usage text and exits with
// 2.
struct UsageError {
    std::string message;
};

// Parsed command line. count and seed stay empty in the --params form; jobs 0 lets run pick the
// number of threads.
struct Options {
    std::string out;
    std::optional<long long> count;
    std::optional<std::uint64_t> seed;
    int width = 640;
    int height = 480;
    std::string eye = "both";
    SynthLook look = SynthLook::classic;
    std::string format = "png";
    int quality = 95;
    int jobs = 0;
    std::string params;
    std::string name;
};

// Parses the whole text as a number in [lo, hi]; trailing characters such as "12x" or a value out
// of range throw a usage error naming the option and the bounds.
template <typename T> T parseNumber(const std::string& option, const std::string& text, T lo, T hi) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi)
        throw UsageError{option + " must be a whole number from " + std::to_string(lo) + " to " +
                         std::to_string(hi) + ", got '" + text + "'"};
    return value;
}

Options parseOptions(const std::vector<std::string>& args) {
    std::map<std::string, std::string> given;
    static const std::vector<std::string> known = {"--out",    "--count",  "--seed",   "--width",
                                                   "--height", "--eye",    "--format", "--quality",
                                                   "--jobs",   "--params", "--name",   "--look"};
    // Arguments are read as key-value pairs, so "--out d --count" fails with "--count needs a
    // value".
    for (std::size_t i = 0; i < args.size(); i += 2) {
        const std::string& key = args[i];
        if (std::find(known.begin(), known.end(), key) == known.end())
            throw UsageError{"unknown argument '" + key + "'"};
        if (i + 1 >= args.size())
            throw UsageError{key + " needs a value"};
        // A repeated option is rejected instead of silently taking one of its values.
        if (!given.emplace(key, args[i + 1]).second)
            throw UsageError{key + " given twice"};
    }
    const auto take = [&](const char* key) -> std::optional<std::string> {
        const auto it = given.find(key);
        if (it == given.end())
            return std::nullopt;
        return it->second;
    };

    Options o;
    if (const auto v = take("--out"))
        o.out = *v;
    if (o.out.empty())
        throw UsageError{"--out is required"};
    if (const auto v = take("--format")) {
        if (*v != "png" && *v != "jpg" && *v != "json")
            throw UsageError{"--format must be png, jpg or json"};
        o.format = *v;
    }
    if (const auto v = take("--quality"))
        o.quality = parseNumber<int>("--quality", *v, 0, 100);

    // The --params form renders one given eye, so the options of the random form are refused with
    // it; --format and --quality still apply.
    if (const auto v = take("--params")) {
        o.params = *v;
        for (const char* other : {"--count", "--seed", "--width", "--height", "--eye", "--jobs", "--look"})
            if (given.count(other))
                throw UsageError{std::string(other) + " cannot be combined with --params"};
        if (const auto n = take("--name")) {
            // The name becomes a file inside --out, so folder separators are refused.
            if (n->empty() || n->find('/') != std::string::npos || n->find('\\') != std::string::npos)
                throw UsageError{"--name must be a plain file name without folders"};
            o.name = *n;
        }
        return o;
    }
    if (given.count("--name"))
        throw UsageError{"--name only goes with --params"};
    if (const auto v = take("--count"))
        o.count = parseNumber<long long>("--count", *v, 1, 100'000'000);
    if (const auto v = take("--seed"))
        o.seed = parseNumber<std::uint64_t>("--seed", *v, 0, UINT64_MAX);
    // Both are needed so that the file names and the random eyes are reproducible.
    if (!o.count || !o.seed)
        throw UsageError{"--count and --seed are required (or --params)"};
    if (const auto v = take("--width"))
        o.width = parseNumber<int>("--width", *v, 16, 20000);
    if (const auto v = take("--height"))
        o.height = parseNumber<int>("--height", *v, 16, 20000);
    // Computed in long long to avoid int overflow: 8000 x 8000 = 64000000 passes, 8001 x 8000 is
    // refused.
    if (static_cast<long long>(o.width) * o.height > 64'000'000)
        throw UsageError{"--width x --height must be at most 64000000 pixels"};
    if (const auto v = take("--eye")) {
        if (*v != "OD" && *v != "OS" && *v != "both")
            throw UsageError{"--eye must be OD, OS or both"};
        o.eye = *v;
    }
    if (const auto v = take("--jobs"))
        o.jobs = parseNumber<int>("--jobs", *v, 1, 256);
    if (const auto v = take("--look")) {
        const std::optional<SynthLook> look = parseLook(*v);
        if (!look)
            throw UsageError{"--look must be classic, closeup or heldout"};
        o.look = *look;
    }
    return o;
}

// Writes through a temporary name and renames, so a reader never sees half a file and the JSON (written
// last) only appears once its image is complete.
void writeFile(const fs::path& path, const void* data, std::size_t size) {
    // The temporary file sits beside the target, so the rename stays within the same folder.
    const fs::path temp = path.string() + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        out.flush();
        // A stream that failed to open also fails its write, so this one check covers opening,
        // writing and flushing.
        if (!out)
            throw std::runtime_error("could not write " + temp.string());
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    // The leftover temporary file is removed before reporting the failure.
    if (ec) {
        fs::remove(temp, ec);
        throw std::runtime_error("could not write " + path.string());
    }
}

// threads is passed to the renderer, where 0 lets it choose.
void writeEye(const SynthEyeParams& params, const fs::path& dir, const std::string& base, const Options& o,
              int threads) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    // With --format json no image is rendered or written, and the JSON has no "image" key.
    if (o.format != "json") {
        const RgbImage image = renderSynthEye(params, threads);
        const std::vector<std::uint8_t> bytes =
            o.format == "png" ? encodePng(image) : encodeJpeg(image, o.quality);
        if (bytes.empty())
            throw std::runtime_error("could not encode " + base + "." + o.format);
        const std::string imageName = base + "." + o.format;
        writeFile(dir / imageName, bytes.data(), bytes.size());
        json["image"] = imageName;
    }
    // The truth fields are merged at the top level after "image", and the parameters follow under
    // "params", which readParamsFile accepts again.
    json.update(toJson(truthOf(params)));
    json["params"] = toJson(params);
    const std::string text = json.dump(2) + "\n";
    writeFile(dir / (base + ".json"), text.data(), text.size());
}

SynthEyeParams readParamsFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("could not read " + path);
    // Parsing without exceptions marks invalid input as discarded, which is turned into a readable
    // error.
    nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
    if (json.is_discarded())
        throw std::runtime_error(path + ": not valid JSON");
    // Accepts either a bare parameter object or a whole ground-truth file written by writeEye.
    if (json.is_object() && json.contains("params"))
        json = json["params"];
    try {
        return paramsFromJson(json);
    } catch (const std::invalid_argument& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

int run(const Options& o) {
    // Parameters are checked before anything is created, so a bad file leaves no trace.
    const std::optional<SynthEyeParams> explicitParams =
        o.params.empty() ? std::nullopt : std::optional(readParamsFile(o.params));
    const fs::path dir(o.out);
    std::error_code ec;
    // The error is ignored: whether the folder exists afterwards is what decides.
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir))
        throw std::runtime_error("could not create the folder " + o.out);

    if (explicitParams) {
        const SynthEyeParams& params = *explicitParams;
        // For example, --params eye.json with no --name writes eye_synth.png and eye_synth.json.
        const std::string name = o.name.empty() ? fs::path(o.params).stem().string() + "_synth" : o.name;
        writeEye(params, dir, name, o, 0);
        return 0;
    }

    const long long count = *o.count;
    // 640 x 480 = 307200 pixels is not small and runs one image at a time; 320 x 240 = 76800 is.
    const bool small = static_cast<long long>(o.width) * o.height < 300'000;
    // For instance, 320 x 240 with 3 images and 16 cores gives min(8, 3) = 3 jobs; the job count
    // never exceeds the image count.
    const int hw = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    // Small images render fastest one per thread; large ones use all threads inside one image.
    const int jobs = static_cast<int>(std::min<long long>(o.jobs > 0 ? o.jobs : (small ? hw : 1), count));
    // With several images in parallel each renders on one thread; a single job lets the renderer
    // choose.
    const int renderThreads = jobs > 1 ? 1 : 0;

    // Shared by all workers: next hands out each image index exactly once, and failed stops them
    // from starting new images after the first error.
    std::atomic<long long> next{0};
    std::atomic<bool> failed{false};
    std::mutex errorMutex;
    std::string error;
    auto worker = [&] {
        for (;;) {
            const long long i = next.fetch_add(1);
            // Workers finish the image in hand and then stop once any of them has failed.
            if (i >= count || failed)
                return;
            // With both eyes, even indices are OD and odd ones OS, so index 0 is OD.
            const SynthEyeSide side = o.eye == "OD"   ? SynthEyeSide::OD
                                      : o.eye == "OS" ? SynthEyeSide::OS
                                      : (i % 2 == 0)  ? SynthEyeSide::OD
                                                      : SynthEyeSide::OS;
            try {
                const SynthEyeParams params =
                    randomParams(mixSeed(*o.seed, static_cast<std::uint64_t>(i)), side, o.width, o.height, o.look);
                writeEye(params, dir, "synth_" + std::to_string(*o.seed) + "_" + std::to_string(i), o,
                         renderThreads);
            } catch (const std::exception& e) {
                const std::lock_guard lock(errorMutex);
                // Only the first error is kept; later ones are dropped.
                if (!failed.exchange(true))
                    error = e.what();
            }
        }
    };
    std::vector<std::thread> pool;
    // The calling thread is one of the workers, so jobs - 1 threads are started.
    for (int t = 1; t < jobs; ++t)
        pool.emplace_back(worker);
    worker();
    for (std::thread& t : pool)
        t.join();
    // The error text is read only after every thread has been joined.
    if (failed)
        throw std::runtime_error(error);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv); // Qt's image plugins (JPEG) are found through the application
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Help is given only when it is the sole argument; otherwise it is an unknown argument.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    Options options;
    try {
        options = parseOptions(args);
    } catch (const UsageError& e) {
        std::cerr << "oravel-synth: " << e.message << "\n\n" << kUsage;
        // Usage errors exit with 2 and runtime failures with 1.
        return 2;
    }
    try {
        return run(options);
    } catch (const std::exception& e) {
        std::cerr << "oravel-synth: " << e.what() << '\n';
        return 1;
    }
}
