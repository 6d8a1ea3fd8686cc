#pragma once

#include "engine/record_enums.h"
#include "engine/record_json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace oravel {

// The examined person.
struct Person {
    std::string name;
    Sex sex = Sex::male;
    std::int64_t age = 0; // whole years
    std::optional<std::string> mainComplaints;

    // sex as "Male" or "Female"; absent complaints as null.
    Json toJson() const;

    bool operator==(const Person&) const = default;
};

// The stored and reported form of a sex: "Male" for male, otherwise "Female".
std::string sexLabel(Sex sex);

// The UTF-8 text with each control character (U+0000 to U+001F, U+007F, U+0080 to U+009F) and each
// line or paragraph separator (U+2028, U+2029) replaced by one space, so that it cannot start a new
// line or field wherever it is written. A name is one line: the person form keeps it so, and the
// text report writes every person text so, stored rows from before included.
std::string singleLineText(std::string_view utf8);

} // namespace oravel
