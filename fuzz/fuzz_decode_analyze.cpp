// Arbitrary bytes through the image codec, the classical analysis of the picture and the result's
// JSON form and back: nothing may crash, leak or hang, and what is read back must be what was written.
#include "engine/engine_error.h"
#include "engine/eye_analysis.h"
#include "engine/record_json.h"
#include "platform/image_codec.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Small pictures keep each run short; the limit itself is part of what is exercised.
    constexpr std::int64_t kMaxPixels = 256 * 256;
    std::optional<oravel::RgbImage> image;
    try {
        image = oravel::decodeImageOrRefuse(std::span(data, size), kMaxPixels);
    } catch (const oravel::ImageTooLargeError&) {
        return 0;
    }
    if (!image)
        return 0;
    if (image->pixels.size() != static_cast<std::size_t>(image->width) * image->height * 3)
        std::abort();
    const oravel::EyeAnalysisResult result = oravel::EyeImageAnalyzer().analyzeEye(*image, size % 2 == 0);
    const std::string text = oravel::encodeJson(result.toJson());
    const auto back = oravel::readRecordJson<oravel::EyeAnalysisResult>(text);
    if (oravel::encodeJson(back.toJson()) != text)
        std::abort();
    return 0;
}
