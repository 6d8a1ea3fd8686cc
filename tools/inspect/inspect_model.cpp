#include "engine/ml_model_service.h"
#include "platform/model_platform.h"
#include "tools/inspect/command.h"

#include <fstream>
#include <iostream>
#include <iterator>

namespace oravel::inspect {
namespace {

std::optional<std::vector<std::uint8_t>> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

MLModelService& service(const std::string& modelPath) {
    MLModelService& s = MLModelService::instance();
    if (!modelPath.empty()) {
        static MLModelService custom(MLModelService::Options{modelPath, {}, {}, {}, 0});
        usePlatform(custom);
        return custom;
    }
    usePlatform(s);
    return s;
}

// One JSON line per image file, in the order given.
int model(const std::vector<std::string>& raw) {
    Arguments args(raw);
    const std::string eye = args.option("--eye");
    const std::string modelPath = args.option("--model");
    const std::vector<std::string> files = args.positional();
    if (eye != "OD" && eye != "OS")
        throw UsageError{"--eye must be OD or OS"};
    if (files.empty())
        throw UsageError{"expects an image file"};
    MLModelService& s = service(modelPath);
    if (!s.initialize())
        return 1; // the service has logged why
    for (const std::string& file : files) {
        const auto bytes = readFile(file);
        if (!bytes) {
            std::cerr << "Could not read file: " << file << '\n';
            return 1;
        }
        try {
            std::cout << s.analyzeImage(*bytes, eye).toJson().dump() << '\n';
        } catch (const std::exception&) {
            return 1; // logged by the service as "Analysis error: ..."
        }
    }
    return 0;
}

// Writes, for each file in turn, the 224 x 224 RGB bytes the model is given (before
// normalisation), or with --floats the normalised 150,528 floats; training reads these so it sees
// exactly what the application feeds the model.
int modelInput(const std::vector<std::string>& raw) {
    Arguments args(raw);
    const std::string out = args.option("--out");
    const bool floats = args.flag("--floats");
    const std::string list = args.option("--list");
    std::vector<std::string> files = args.positional();
    if (!list.empty()) {
        std::ifstream in(list);
        if (!in) {
            std::cerr << "Could not read list: " << list << '\n';
            return 1;
        }
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                files.push_back(line);
    }
    if (out.empty() || files.empty())
        throw UsageError{"expects --out F.bin and at least one image file"};
    MLModelService s(MLModelService::Options{});
    usePlatform(s);
    std::ofstream sink(out, std::ios::binary);
    if (!sink) {
        std::cerr << "Could not write: " << out << '\n';
        return 1;
    }
    for (const std::string& file : files) {
        const auto bytes = readFile(file);
        try {
            if (!bytes)
                throw std::runtime_error("Could not read file");
            if (floats) {
                const std::vector<float> data = s.preprocessImage(*bytes);
                sink.write(reinterpret_cast<const char*>(data.data()),
                           static_cast<std::streamsize>(data.size() * sizeof(float)));
            } else {
                const RgbImage image = s.modelInputImage(*bytes);
                sink.write(reinterpret_cast<const char*>(image.pixels.data()),
                           static_cast<std::streamsize>(image.pixels.size()));
            }
        } catch (const std::exception& e) {
            std::cerr << file << ": " << e.what() << '\n';
            return 1;
        }
    }
    if (!sink.flush()) {
        std::cerr << "Could not write: " << out << '\n';
        return 1;
    }
    return 0;
}

const Registration modelReg{{"model", "--eye OD|OS [--model F.onnx] FILE...",
                             "runs the eye model on an image and prints its MLAnalysisResult", model}};
const Registration inputReg{{"model-input", "--out F.bin [--floats] [--list FILES.txt] [FILE...]",
                             "writes the 224x224 RGB bytes (or normalised floats) the model is given",
                             modelInput}};

} // namespace
} // namespace oravel::inspect
