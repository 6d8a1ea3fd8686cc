#include "engine/record_json.h"

namespace oravel {

std::string encodeJson(const Json& value) {
    // Invalid UTF-8 in a text is replaced rather than thrown: a stored scan must never fail to encode.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace oravel
