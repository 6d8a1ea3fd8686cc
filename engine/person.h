#pragma once

#include "engine/record_enums.h"
#include "engine/record_json.h"

#include <cstdint>
#include <optional>
#include <string>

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

} // namespace oravel
