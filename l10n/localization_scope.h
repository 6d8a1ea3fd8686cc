#pragma once

#include "l10n/app_localizations.h"
#include "l10n/locale.h"

#include <memory>

namespace oravel::l10n {

// Holds the catalogue of the current interface locale. The program has one, current(), which the
// language controller points at the chosen locale and from which every screen, notice and report
// takes its texts through localizationsOf(). It starts in English, the fallback language, so a
// catalogue is always present. Used from the interface thread only.
class LocalizationScope {
public:
    explicit LocalizationScope(const Locale& locale = Locale("en"));

    static LocalizationScope& current();

    // Loads the locale's catalogue through the delegate when the locale differs from the one held;
    // an unchanged locale keeps its catalogue. On UnsupportedLocaleError nothing changes.
    void setLocale(const Locale& locale);

    const Locale& locale() const { return locale_; }
    // Valid until the next setLocale with another locale: read texts from it within one build or
    // one handler, do not keep it.
    const AppLocalizations& localizations() const { return *localizations_; }

private:
    Locale locale_;
    std::shared_ptr<const AppLocalizations> localizations_;
};

// The catalogue of the current interface language.
const AppLocalizations& localizationsOf();

} // namespace oravel::l10n
