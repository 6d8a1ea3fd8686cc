#include "engine/file_reading.h"
#include "model/ml_model_service.h"
#include "model/model_platform.h"
#include "platform/atomic_file.h"
#include "tools/inspect/command.h"

#include <iostream>
#include <sstream>
#include <system_error>

namespace oravel::inspect {
namespace {

// The image's bytes, or nothing with the reason (naming the file) on standard error.
std::optional<std::vector<std::uint8_t>> readImageFile(const std::string& path) {
    try {
        return readFileBytes(path, kMaxImageFileBytes);
    } catch (const std::system_error& e) {
        std::cerr << e.what() << '\n';
        return std::nullopt;
    }
}

MLModelService& service(const std::string& modelPath) {
    MLModelService& s = MLModelService::instance();
    if (!modelPath.empty()) {
        static MLModelService custom(
            MLModelService::Options{modelPath, {}, {}, {}, MLModelService::defaultIntraOpThreads()});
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
    // A file that fails is named and skipped; the others still give their lines.
    int status = 0;
    for (const std::string& file : files) {
        const auto bytes = readImageFile(file);
        if (!bytes) {
            status = 1;
            continue;
        }
        try {
            std::cout << s.analyzeImage(*bytes, eye).toJson().dump() << std::endl;
        } catch (const std::exception& e) {
            std::cerr << file << ": " << e.what() << '\n'; // the service has also logged it
            status = 1;
        }
    }
    return status;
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
        std::istringstream in;
        try {
            in.str(readFileText(list, kMaxTextFileBytes));
        } catch (const std::system_error& e) {
            std::cerr << e.what() << '\n';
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
    // The old file stays as it was until every input has been turned into its bytes.
    try {
        AtomicFileWriter sink(out);
        for (const std::string& file : files) {
            const auto bytes = readImageFile(file);
            if (!bytes)
                return 1;
            try {
                if (floats) {
                    const std::vector<float> data = s.preprocessImage(*bytes);
                    sink.write(std::span(reinterpret_cast<const std::uint8_t*>(data.data()),
                                         data.size() * sizeof(float)));
                } else {
                    sink.write(s.modelInputImage(*bytes).pixels);
                }
            } catch (const std::system_error&) {
                throw;
            } catch (const std::exception& e) {
                std::cerr << file << ": " << e.what() << '\n';
                return 1;
            }
        }
        sink.commit();
    } catch (const std::system_error& e) {
        std::cerr << e.what() << '\n';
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
