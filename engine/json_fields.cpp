/*
 * Reads typed values from the keys of a JSON map and turns type mismatches into RecordReadError
 * messages that carry a key path. FieldReader checks when it is built that it wraps a map. Every
 * accessor looks its key up through first, which treats null like a missing key, so both give the
 * fallback or nullopt. Errors from nested record readers go through rethrowWithin, which puts the
 * enclosing key in front of the inner path.
 */
#include "engine/json_fields.h"

namespace oravel::json_fields {
namespace {

// A key "size" holding "big" gives "size: expected a number, found text".
[[noreturn]] void wrongType(std::string_view key, const char* expected, const Json& found) {
    throw RecordReadError(std::string(key) + ": expected " + expected + ", found " + typeDescription(found));
}

} // namespace

std::string typeDescription(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::object:
        return "a map";
    case Json::value_t::array:
        return "a list";
    case Json::value_t::string:
        return "text";
    case Json::value_t::boolean:
        return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return "a number";
    // Values of these kinds fall through to the generic description below.
    case Json::value_t::binary:
    case Json::value_t::discarded:
        break;
    }
    return "an unsupported value";
}

// A prefix "eye" with the inner error "radius: expected a number, found text" gives "eye.radius:
// ...". The inner error "[2].x: ..." gives "eye[2].x: ...". The inner error "expected a map, found
// a list" gives "eye: expected a map, found a list".
void rethrowWithin(const std::string& prefix, const RecordReadError& error) {
    const std::string inner = error.what();
    // A nested reader says only "expected a map, ..." when the value itself is not a map.
    if (inner.starts_with("expected "))
        throw RecordReadError(prefix + ": " + inner);
    throw RecordReadError(prefix + (inner.starts_with('[') ? "" : ".") + inner);
}

// Only a reference is kept, so the Json must outlive the reader.
FieldReader::FieldReader(const Json& json) : json_(json) {
    if (!json.is_object())
        throw RecordReadError("expected a map, found " + typeDescription(json));
}

const Json* FieldReader::first(std::initializer_list<std::string_view> keys,
                               std::string_view* foundKey) const {
    // Keys are tried in the given order. Once one holds a non-null value, later keys are never
    // looked at, even if their values have the wrong type.
    for (std::string_view key : keys) {
        const auto it = json_.find(key);
        if (it != json_.end() && !it->is_null()) {
            if (foundKey != nullptr)
                *foundKey = key;
            return &*it;
        }
    }
    return nullptr;
}

double FieldReader::number(std::initializer_list<std::string_view> keys, double fallback) const {
    std::string_view key;
    const Json* value = first(keys, &key);
    if (value == nullptr)
        return fallback;
    // A value that is present but of the wrong type throws instead of falling back. The error
    // names the key that was actually found.
    if (!value->is_number())
        wrongType(key, "a number", *value);
    return value->get<double>();
}

std::optional<double> FieldReader::optionalNumber(std::string_view key) const {
    const Json* value = first({key});
    if (value == nullptr)
        return std::nullopt;
    if (!value->is_number())
        wrongType(key, "a number", *value);
    return value->get<double>();
}

std::string FieldReader::text(std::initializer_list<std::string_view> keys, std::string fallback) const {
    std::string_view key;
    const Json* value = first(keys, &key);
    if (value == nullptr)
        return fallback;
    if (!value->is_string())
        wrongType(key, "text", *value);
    return value->get<std::string>();
}

std::optional<std::string> FieldReader::optionalText(std::string_view key) const {
    const Json* value = first({key});
    if (value == nullptr)
        return std::nullopt;
    if (!value->is_string())
        wrongType(key, "text", *value);
    return value->get<std::string>();
}

bool FieldReader::boolean(std::initializer_list<std::string_view> keys, bool fallback) const {
    std::string_view key;
    const Json* value = first(keys, &key);
    if (value == nullptr)
        return fallback;
    if (!value->is_boolean())
        wrongType(key, "a boolean", *value);
    return value->get<bool>();
}

std::vector<std::string> FieldReader::textList(std::string_view key) const {
    std::vector<std::string> items;
    const Json* value = first({key});
    if (value == nullptr)
        return items;
    expectArray(key, *value);
    // Each element must be text. A failure names its index, as in "names[3]: expected text, found
    // a number".
    for (std::size_t i = 0; i < value->size(); ++i) {
        const Json& item = (*value)[i];
        if (!item.is_string())
            wrongType(std::string(key) + '[' + std::to_string(i) + ']', "text", item);
        items.push_back(item.get<std::string>());
    }
    return items;
}

// Static and shared with the list template, so both report a non-list value the same way.
void FieldReader::expectArray(std::string_view key, const Json& value) {
    if (!value.is_array())
        wrongType(key, "a list", value);
}

} // namespace oravel::json_fields
