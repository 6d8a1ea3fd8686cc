/*
 * Gives the stored label of a sex, rewrites person text as a single line, and builds the JSON form
 * of a person.
 */
#include "engine/person.h"

namespace oravel {

std::string sexLabel(Sex sex) {
    return sex == Sex::male ? "Male" : "Female";
}

std::string singleLineText(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        const auto next = [&](std::size_t k) {
            return i + k < utf8.size() ? static_cast<unsigned char>(utf8[i + k]) : 0u;
        };
        if (byte < 0x20 || byte == 0x7F) {
            out += ' ';
        } else if (byte == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) {
            out += ' ';
            i += 1;
        } else if (byte == 0xE2 && next(1) == 0x80 && (next(2) == 0xA8 || next(2) == 0xA9)) {
            out += ' ';
            i += 2;
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

Json Person::toJson() const {
    Json json = Json::object();
    json["name"] = name;
    json["sex"] = sexLabel(sex);
    json["age"] = age;
    json["mainComplaints"] = jsonOrNull(mainComplaints);
    return json;
}

} // namespace oravel
