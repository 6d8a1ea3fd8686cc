#pragma once

#include "engine/grayscale.h"
#include "engine/image.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace oravel {

// Check results by key, in the order they were first set. Few entries, so a flat list beats a map.
class ValidationChecks {
public:
    using Entry = std::pair<std::string, bool>;

    ValidationChecks() = default;
    ValidationChecks(std::initializer_list<Entry> entries);

    // Replaces the value of an existing key in its place, or appends the key.
    void set(std::string_view key, bool value);
    std::optional<bool> find(std::string_view key) const;

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

    bool operator==(const ValidationChecks&) const = default;

private:
    std::vector<Entry> entries_;
};

struct EyeValidationResult {
    bool isValid = false;
    std::optional<std::string> message; // absent when valid
    double confidence = 0.0;            // share of passed checks, 0 to 1
    ValidationChecks checks;
};

// Channel means over a whole image and over a small central disc.
struct ColorStatistics {
    double avgR = 0.0;
    double avgG = 0.0;
    double avgB = 0.0;
    double saturation = 0.0;
    double centerSaturation = 0.0;
};

// Check keys, in the order the validator runs them and lists failures.
inline constexpr std::string_view kCheckAspectRatio = "aspectRatio";
inline constexpr std::string_view kCheckCircle = "hasCircle";
inline constexpr std::string_view kCheckDarkCenter = "hasDarkCenter";
inline constexpr std::string_view kCheckTexture = "hasTexture";
inline constexpr std::string_view kCheckConcentricCircles = "hasConcentricCircles";
inline constexpr std::string_view kCheckColorDistribution = "colorDistribution";
inline constexpr std::string_view kCheckEdgeDensity = "edgeDensity";

// Seven quick heuristics on the whole picture that tell whether it plausibly shows a close-up of an
// eye. Stateless; one instance can serve any number of calls.
class EyeImageValidator {
public:
    // Reads the whole file and validates its bytes. Throws std::runtime_error with the read error when
    // the file cannot be read.
    EyeValidationResult validateEyeImageFile(const std::string& path) const;
    // Undecodable bytes give the invalid result "Could not decode image" with no checks.
    EyeValidationResult validateEyeImageBytes(std::span<const std::uint8_t> bytes) const;
    EyeValidationResult validateEyeImage(const RgbImage& image) const;

    ColorStatistics colorStatistics(const RgbImage& image) const;

    bool checkAspectRatio(int width, int height) const;
    bool checkCircularBoundary(const GrayImage& grey) const;
    bool checkDarkCenter(const GrayImage& grey) const;
    bool checkIrisTexture(const GrayImage& grey) const;
    bool checkConcentricCircles(const GrayImage& grey) const;
    bool checkColorDistribution(const ColorStatistics& statistics) const;
    bool checkEdgeDensity(const GrayImage& grey) const;

    // The words a failure message uses for a check; any other key is returned as it is.
    static std::string checkDescription(std::string_view key);
};

} // namespace oravel
