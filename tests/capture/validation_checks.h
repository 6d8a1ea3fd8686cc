#pragma once

#include "capture/eye_image_validator.h"

#include <string>
#include <vector>

namespace oravel::testing {

// The check names of a result, in the order the validator reports them.
inline std::vector<std::string> keysOf(const ValidationChecks& checks) {
    std::vector<std::string> keys;
    for (const auto& entry : checks)
        keys.push_back(entry.first);
    return keys;
}

// The check outcomes, in the same order.
inline std::vector<bool> valuesOf(const ValidationChecks& checks) {
    std::vector<bool> values;
    for (const auto& entry : checks)
        values.push_back(entry.second);
    return values;
}

} // namespace oravel::testing
