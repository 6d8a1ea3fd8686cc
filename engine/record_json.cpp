#include "engine/record_json.h"

#include <vector>

namespace oravel {

namespace {

// Each level of nesting costs the parser and every reader after it; no record comes near this.
constexpr int kMaxJsonDepth = 256;

// The JSON type keeps its keys in insertion order and finds one by walking them, so both building an
// object and each lookup in it grow with its size: an object of n keys costs n*n. The largest record
// has a few dozen keys; refusing objects far beyond that keeps every read linear in the text.
constexpr std::size_t kMaxJsonObjectKeys = 256;

// A first pass over the text that only follows the nesting and counts each object's keys: it stops
// at the first level too deep or the first object with too many keys, and reports the parser's own error for
// text that is not JSON. A parser callback on the DOM parse would do the same, but nlohmann's parser looks
// back over the parent's values after every closed one when a callback is given, which makes a long list
// quadratic; two linear passes are not.
class DepthCheck final : public nlohmann::json_sax<Json> {
public:
    bool tooDeep = false;
    bool tooManyKeys = false;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override {
        keyCounts_.push_back(0);
        return enter();
    }
    bool key(string_t&) override {
        tooManyKeys = ++keyCounts_.back() > kMaxJsonObjectKeys;
        return !tooManyKeys;
    }
    bool end_object() override {
        keyCounts_.pop_back();
        return leave();
    }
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
    std::vector<std::size_t> keyCounts_; // of the objects open around the current value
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
    if (check.tooManyKeys)
        throw RecordReadError("invalid JSON: an object holds more than " +
                              std::to_string(kMaxJsonObjectKeys) + " keys, far more than any record has");
    try {
        return Json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw RecordReadError(std::string("invalid JSON: ") + e.what());
    }
}

} // namespace oravel
