#pragma once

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

} // namespace oravel
