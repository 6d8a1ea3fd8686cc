#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace oravel {

// A failure of the analysis engine. Wherever one is shown it reads "Exception: " and the message.
class EngineError : public std::runtime_error {
public:
    explicit EngineError(const std::string& message) : std::runtime_error(message) {}
    std::string text() const { return "Exception: " + std::string(what()); }
};

// The image bytes gave no picture.
class ImageDecodeError : public EngineError {
public:
    ImageDecodeError() : EngineError("Could not decode image") {}
};

// The picture has more pixels than an analysis can hold in memory; refused before any are decoded.
class ImageTooLargeError : public EngineError {
public:
    ImageTooLargeError(std::int64_t width, std::int64_t height, std::int64_t maxPixels);
};

} // namespace oravel
