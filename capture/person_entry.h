#pragma once

#include "engine/person.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace oravel::l10n {
class AppLocalizations;
}

// The rules of the person form, apart from the screen.
namespace oravel {

// The age text read as the platform's integer parser reads it: an optional "+" or "-", then decimal
// digits, or a hexadecimal literal after "0x" or "0X" ("0x1F" is 31, "-0x10" is -16). Surrounding white
// space is allowed; anything else, and a number beyond 64 bits, gives nothing.
std::optional<std::int64_t> parseWholeNumber(const QString& text);

inline constexpr std::int64_t kMinimumAge = 0;
inline constexpr std::int64_t kMaximumAge = 120;

// The message to show under the name field, or nothing when the name is valid: absent, empty or only
// white space gives `nameIsRequired`.
std::optional<QString> validateNameField(const std::optional<QString>& value,
                                         const l10n::AppLocalizations& texts);

// The age field: absent or blank gives `ageIsRequired`, a text that is no whole number
// `enterValidNumber`, a number below 0 or above 120 `enterValidAge`.
std::optional<QString> validateAgeField(const std::optional<QString>& value,
                                        const l10n::AppLocalizations& texts);

// The person of valid entries: the name on one line (singleLineText), name and complaints trimmed (blank
// complaints are absent), the age parsed. Nothing when a rule fails.
std::optional<Person> personFromEntries(const QString& name, Sex sex, const QString& age,
                                        const QString& complaints);

} // namespace oravel
