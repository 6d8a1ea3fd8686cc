#include "engine/record_json.h"

namespace oravel {

namespace {

// Each level of nesting costs the parser and every reader after it; no record comes near this.
constexpr int kMaxJsonDepth = 256;

// A first pass over the text that only follows the nesting: it stops at the first level too deep
// and reports the parser's own error for text that is not JSON. A parser callback on the DOM parse
// would do the same, but nlohmann's parser looks back over the parent's values after every closed
// one when a callback is given, which makes a long list quadratic; two linear passes are not.
class DepthCheck final : public nlohmann::json_sax<Json> {
public:
    bool tooDeep = false;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception& e) override {
        throw RecordReadError(std::string("invalid JSON: ") + e.what());
    }

private:
    bool enter() {
        tooDeep = ++depth_ > kMaxJsonDepth;
        return !tooDeep;
    }
    bool leave() {
        --depth_;
        return true;
    }

    int depth_ = 0;
};

} // namespace

std::string encodeJson(const Json& value) {
    // Invalid UTF-8 in a text is replaced rather than thrown: a stored scan must never fail to encode.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json decodeJson(std::string_view text) {
    DepthCheck check;
    try {
        Json::sax_parse(text, &check);
    } catch (const nlohmann::json::exception& e) {
        throw RecordReadError(std::string("invalid JSON: ") + e.what());
    }
    if (check.tooDeep)
        throw RecordReadError("invalid JSON: nested more than " + std::to_string(kMaxJsonDepth) +
                              " levels deep");
    try {
        return Json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw RecordReadError(std::string("invalid JSON: ") + e.what());
    }
}

} // namespace oravel
