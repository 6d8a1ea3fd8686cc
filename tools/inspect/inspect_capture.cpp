/*
 * Registers four subcommands that run capture checks on their own: eye validation and frame
 * quality of an image file, and the parsing and ranking of camera names. Each prints one JSON line
 * on standard output, and the two image commands exit with 1 after printing why they failed.
 */
#include "capture/camera_naming.h"
#include "capture/eye_image_validator.h"
#include "capture/frame_quality_analyzer.h"
#include "engine/file_reading.h"
#include "engine/grayscale.h"
#include "platform/image_codec.h"
#include "tools/inspect/command.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <iostream>

namespace oravel::inspect {
namespace {

using Json = nlohmann::ordered_json;

void print(const Json& json) {
    // Prints compact JSON on one line; invalid UTF-8 in any string, such as a camera name, is
    // replaced instead of making dump throw.
    std::cout << json.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
}

Json optionalText(const std::optional<std::string>& text) {
    // Absent text becomes null, so each key is always present in the output.
    return text ? Json(*text) : Json(nullptr);
}

// Options are not taken out first, so any "--x" argument ends as a UsageError.
std::string singleFile(const std::vector<std::string>& raw) {
    const std::vector<std::string> files = Arguments(raw).positional();
    if (files.size() != 1)
        throw UsageError{"expects one image file"};
    return files[0];
}

int validate(const std::vector<std::string>& raw) {
    const std::string file = singleFile(raw);
    EyeValidationResult result;
    try {
        // Any standard exception from reading or validating ends the command with 1.
        result = EyeImageValidator().validateEyeImageFile(file);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    Json checks = Json::object();
    for (const auto& [key, passed] : result.checks)
        checks[key] = passed;
    print(Json{{"isValid", result.isValid},
               {"message", optionalText(result.message)},
               {"confidence", result.confidence},
               {"checks", checks}});
    return 0;
}

int cameraName(const std::vector<std::string>& raw) {
    const std::vector<std::string> names = Arguments(raw).positional();
    // An empty name still counts as one argument and is parsed like any other.
    if (names.size() != 1)
        throw UsageError{"expects one camera name (quote it; it may be empty)"};
    const CameraDeviceInfo info = parseCameraInfo(names[0]);
    print(Json{{"displayName", info.name},
               {"vid", optionalText(info.vid)},
               {"pid", optionalText(info.pid)},
               {"text", toString(info)}});
    return 0;
}

int preferredCamera(const std::vector<std::string>& raw) {
    const std::vector<std::string> names = Arguments(raw).positional();
    // Any number of names is accepted, none included, and the index is printed as a bare JSON
    // number.
    print(Json(preferredCameraIndex(names)));
    return 0;
}

int frameQuality(const std::vector<std::string>& raw) {
    const std::string file = singleFile(raw);
    std::optional<RgbImage> image;
    try {
        // The file is read with the image size limit; a read failure throws, while bytes that are
        // no picture give nothing.
        image = decodeImage(readFileBytes(file, kMaxImageFileBytes));
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    if (!image) {
        std::cerr << "Could not decode image: " << file << '\n';
        return 1;
    }
    const GrayImage grey = toGrayscale(*image);
    // The frame's plane views grey.values, so grey must stay alive until the analysis has run.
    CameraFrame frame{grey.width, grey.height, {std::span<const std::uint8_t>(grey.values)}};
    const FrameQualityResult result = FrameQualityAnalyzer().analyzeFrame(frame);
    Json center = nullptr;
    // When there is no pupil centre, it is printed as null.
    if (result.pupilCenter)
        center = Json{{"x", result.pupilCenter->x}, {"y", result.pupilCenter->y}};
    print(Json{{"isReady", result.isReady},
               {"issue", qualityIssueName(result.issue)},
               {"message", result.message},
               {"sharpness", result.sharpness},
               {"brightness", result.brightness},
               {"contrast", result.contrast},
               {"pupilScore", result.pupilScore},
               {"pupilCenter", center}});
    return 0;
}

const Registration validateReg{{"validate", "FILE",
                                "checks whether an image file shows an eye and prints each check's result",
                                validate}};
const Registration cameraNameReg{
    {"camera-name", "NAME", "prints the display name, USB ids and text form of a camera name", cameraName}};
const Registration preferredReg{{"preferred-camera", "NAME...",
                                 "prints the index of the camera that opens first (-1: none preferred)",
                                 preferredCamera}};
const Registration frameQualityReg{
    {"frame-quality", "FILE", "judges the image's grey plane as a live camera frame", frameQuality}};

} // namespace
} // namespace oravel::inspect
