#pragma once

#include <string>
#include <string_view>

namespace oravel::l10n {

// A language with an optional country, as the language controller and the localization scope pass
// it around. Withdrawn ISO codes are replaced by their current ones on construction ("iw" becomes
// "he", the country "DD" becomes "DE"), so every comparison of locales in the program sees the same
// codes.
class Locale {
public:
    Locale() = default;
    explicit Locale(std::string_view languageCode, std::string_view countryCode = {});

    // "pt_BR", "pt-BR" or "pt"; everything after the first separator is the country.
    static Locale parse(std::string_view text);

    const std::string& languageCode() const { return languageCode_; }
    const std::string& countryCode() const { return countryCode_; }
    bool hasCountry() const { return !countryCode_.empty(); }

    // The language code, then "_" and the country code when there is one: "zh_CN", "de".
    std::string toString() const;

    friend bool operator==(const Locale&, const Locale&) = default;

private:
    std::string languageCode_;
    std::string countryCode_;
};

// The replacements applied by Locale; an unknown or current code comes back unchanged.
std::string_view normalizedLanguageCode(std::string_view code);
std::string_view normalizedCountryCode(std::string_view code);

} // namespace oravel::l10n
