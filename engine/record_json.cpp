#include "engine/record_json.h"

namespace oravel {

std::string encodeJson(const Json& value) {
    // Invalid UTF-8 in a text is replaced rather than thrown: a stored scan must never fail to encode.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json decodeJson(std::string_view text) {
    // Each level of nesting costs the parser and every reader after it; no record comes near this.
    constexpr int kMaxDepth = 256;
    int depth = 0;
    bool tooDeep = false;
    const Json::parser_callback_t limitDepth = [&](int level, Json::parse_event_t event, Json&) {
        if (event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start)
            depth = level + 1;
        if (depth > kMaxDepth)
            tooDeep = true;
        return !tooDeep;
    };
    try {
        Json json = Json::parse(text, limitDepth);
        if (tooDeep)
            throw RecordReadError("invalid JSON: nested more than " + std::to_string(kMaxDepth) +
                                  " levels deep");
        return json;
    } catch (const nlohmann::json::exception& e) {
        throw RecordReadError(std::string("invalid JSON: ") + e.what());
    }
}

} // namespace oravel
