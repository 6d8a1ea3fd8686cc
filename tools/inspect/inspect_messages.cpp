/*
 * Registers the messages subcommand, which prints every message of one locale as an indented JSON
 * object keyed by message name, in the order allMessageKeys gives.
 */
#include "l10n/app_localizations.h"
#include "tools/inspect/command.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace oravel::inspect {
namespace {

int messages(const std::vector<std::string>& raw) {
    Arguments arguments(raw);
    const std::string code = arguments.option("--locale");
    // This is checked before the locale, so a stray argument or unknown option is reported even
    // when --locale is missing.
    if (!arguments.positional().empty())
        throw UsageError{"takes no positional arguments"};
    if (code.empty())
        throw UsageError{"--locale is required"};

    std::unique_ptr<l10n::AppLocalizations> localizations;
    try {
        // Only an unsupported locale is caught here, and it exits with 1.
        localizations = l10n::lookupAppLocalizations(l10n::Locale::parse(code));
    } catch (const l10n::UnsupportedLocaleError& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    // Argument messages keep their placeholders, so every language's word order shows.
    const QStringList placeholders{"{0}", "{1}"};
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const l10n::MessageKey key : l10n::allMessageKeys())
        out[std::string(l10n::messageKeyName(key))] = localizations->format(key, placeholders).toStdString();
    std::cout << out.dump(2) << '\n';
    return 0;
}

const Registration reg{{"messages", "--locale CODE",
                        "prints every message of a locale (en, de, es, fr, it, ja, ko, pt, pt_BR) as JSON",
                        messages}};

} // namespace
} // namespace oravel::inspect
