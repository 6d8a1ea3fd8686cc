#include "engine/engine_error.h"

#include <cstdio>

namespace oravel {

namespace {

std::string tooLargeMessage(std::int64_t width, std::int64_t height, std::int64_t maxPixels) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "Image too large: %lld x %lld pixels (%.1f megapixels); at most %lld megapixels can be "
                  "analysed",
                  static_cast<long long>(width), static_cast<long long>(height),
                  static_cast<double>(width) * static_cast<double>(height) / 1e6,
                  static_cast<long long>(maxPixels / 1000000));
    return text;
}

} // namespace

ImageTooLargeError::ImageTooLargeError(std::int64_t width, std::int64_t height, std::int64_t maxPixels)
    : EngineError(tooLargeMessage(width, height, maxPixels)) {}

} // namespace oravel
