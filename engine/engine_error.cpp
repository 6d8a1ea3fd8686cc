#include "engine/engine_error.h"

#include <cstdio>
#include <cstdlib>

namespace oravel {

namespace {

std::string tooLargeMessage(std::int64_t width, std::int64_t height, std::int64_t maxPixels) {
    // One decimal, or as many more as it takes for the figure to read as more than the limit
    // (10000 x 10001 is 100.01 megapixels, not 100.0); six always do, pixels being whole.
    const double megapixels = static_cast<double>(width) * static_cast<double>(height) / 1e6;
    const double limit = static_cast<double>(maxPixels) / 1e6;
    char figure[64];
    for (int decimals = 1; decimals <= 6; ++decimals) {
        std::snprintf(figure, sizeof figure, "%.*f", decimals, megapixels);
        if (std::strtod(figure, nullptr) > limit)
            break;
    }
    char text[200];
    std::snprintf(text, sizeof text,
                  "Image too large: %lld x %lld pixels (%s megapixels); at most %lld megapixels can be "
                  "analysed",
                  static_cast<long long>(width), static_cast<long long>(height), figure,
                  static_cast<long long>(maxPixels / 1000000));
    return text;
}

} // namespace

ImageTooLargeError::ImageTooLargeError(std::int64_t width, std::int64_t height, std::int64_t maxPixels)
    : EngineError(tooLargeMessage(width, height, maxPixels)) {}

} // namespace oravel
