#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace oravel {

// The JSON value type of every record writer and reader: keeps keys in insertion order, so a record's
// map comes out in the order its writer adds them.
using Json = nlohmann::ordered_json;

// Thrown by the record readers (fromJson, fromMap) when a stored value has the wrong type, a required
// column is missing or a date is not ISO-8601 text. what() starts with the key path, for example
// "anwAssessment.allShifts[1].deviationPercent: expected a number, found string".
class RecordReadError : public std::runtime_error {
public:
    explicit RecordReadError(const std::string& message) : std::runtime_error(message) {}
};

// Compact JSON text: no spaces or line breaks, keys in map order, doubles in their shortest round-trip
// form with ".0" kept for integral values. Non-ASCII text is written as UTF-8, not escaped.
std::string encodeJson(const Json& value);

} // namespace oravel
