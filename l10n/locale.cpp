/*
 * Replaces withdrawn language and country codes through two small tables whenever a Locale is
 * built. It splits "ll_CC" or "ll-CC" text into its parts and joins them back with "_".
 */
#include "l10n/locale.h"

#include <array>
#include <utility>

namespace oravel::l10n {
namespace {

using Replacement = std::pair<std::string_view, std::string_view>;

// Two-letter language codes withdrawn from ISO 639 and the country codes withdrawn from ISO 3166.
// None of them maps onto a language or country this program treats specially.
constexpr std::array<Replacement, 5> kDeprecatedLanguages{{
    {"in", "id"},
    {"iw", "he"},
    {"ji", "yi"},
    {"jw", "jv"},
    {"mo", "ro"},
}};

constexpr std::array<Replacement, 6> kDeprecatedCountries{{
    {"BU", "MM"},
    {"DD", "DE"},
    {"FX", "FR"},
    {"TP", "TL"},
    {"YD", "YE"},
    {"ZR", "CD"},
}};

// Linear search. The result is either the table's literal or, with no match, the caller's own
// text, so it lives only as long as that text.
template <std::size_t N>
std::string_view replaced(std::string_view code, const std::array<Replacement, N>& table) {
    for (const auto& [old, current] : table)
        if (code == old)
            return current;
    return code;
}

} // namespace

std::string_view normalizedLanguageCode(std::string_view code) {
    return replaced(code, kDeprecatedLanguages);
}

std::string_view normalizedCountryCode(std::string_view code) {
    return replaced(code, kDeprecatedCountries);
}

Locale::Locale(std::string_view languageCode, std::string_view countryCode)
    : languageCode_(normalizedLanguageCode(languageCode)), countryCode_(normalizedCountryCode(countryCode)) {}

// Splits at the first "_" or "-" only, and no case is changed. "zh_Hant_TW" gives language "zh"
// with country "Hant_TW", and "pt_" gives an empty country.
Locale Locale::parse(std::string_view text) {
    const std::size_t separator = text.find_first_of("_-");
    if (separator == std::string_view::npos)
        return Locale(text);
    return Locale(text.substr(0, separator), text.substr(separator + 1));
}

std::string Locale::toString() const {
    return countryCode_.empty() ? languageCode_ : languageCode_ + "_" + countryCode_;
}

} // namespace oravel::l10n
