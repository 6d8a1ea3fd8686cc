#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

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

// A record's own map, or the value itself, for a present optional; JSON null for an absent one.
template <typename T> Json jsonOrNull(const std::optional<T>& value) {
    if (!value)
        return nullptr;
    if constexpr (requires { value->toJson(); })
        return value->toJson();
    else
        return Json(*value);
}

// Compact JSON text: no spaces or line breaks, keys in map order, doubles in their shortest round-trip
// form with ".0" kept for integral values. Non-ASCII text is written as UTF-8, not escaped.
std::string encodeJson(const Json& value);

// Parses JSON text. Text that is not JSON, holds a number beyond the range of a double (1e400),
// nests too deeply or holds an object with more than 256 keys throws RecordReadError starting
// "invalid JSON: ". Each of those is found before the text is parsed into values, so any text is read
// in time linear in its length.
Json decodeJson(std::string_view text);

// Parses the text and reads one record with R::fromJson (a result file, a stored scan's result
// column). Every failure on the way, the JSON library's own included, is a RecordReadError, so a
// reader of outside text never ends the program.
template <typename R> R readRecordJson(std::string_view text) {
    const Json json = decodeJson(text);
    try {
        return R::fromJson(json);
    } catch (const nlohmann::json::exception& e) {
        throw RecordReadError(e.what());
    }
}

} // namespace oravel
