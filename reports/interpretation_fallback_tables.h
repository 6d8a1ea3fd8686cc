#pragma once

#include <array>
#include <string_view>

// The stored form of the interpretation fallbacks (interpretation_fallback_tables.cpp, generated):
// every text is the base64 of its UTF-8 bytes, decoded by InterpretationFallbacks on first use.
namespace oravel::fallback_data {

struct EncodedEntry {
    std::string_view key;
    std::string_view base64;
};

extern const std::array<EncodedEntry, 15> kRightDecentrationDescriptions;
extern const std::array<EncodedEntry, 15> kLeftDecentrationDescriptions;
extern const std::array<EncodedEntry, 15> kDecentrationNames;
extern const std::array<EncodedEntry, 12> kPupilFormDescriptions;
extern const std::array<EncodedEntry, 12> kPupilFormNames;
extern const std::array<EncodedEntry, 10> kRightProtrusionDescriptions;
extern const std::array<EncodedEntry, 10> kLeftProtrusionDescriptions;
extern const std::array<EncodedEntry, 10> kRightFlatteningDescriptions;
extern const std::array<EncodedEntry, 10> kLeftFlatteningDescriptions;
extern const std::string_view kDefaultProtrusionDescription;
extern const std::string_view kDefaultFlatteningDescription;

} // namespace oravel::fallback_data
