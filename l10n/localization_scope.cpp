/*
 * Keeps one lazily built scope whose catalogue is swapped on a locale change. Each catalogue is
 * loaded through the shared delegate by waiting on its finished future.
 */
#include "l10n/localization_scope.h"

namespace oravel::l10n {
namespace {

std::shared_ptr<const AppLocalizations> load(const Locale& locale) {
    return AppLocalizations::delegate.loadLocalizations(locale).result();
}

} // namespace

LocalizationScope::LocalizationScope(const Locale& locale) : locale_(locale), localizations_(load(locale)) {}

LocalizationScope& LocalizationScope::current() {
    static LocalizationScope scope;
    return scope;
}

void LocalizationScope::setLocale(const Locale& locale) {
    if (locale == locale_)
        return;
    // Loaded before locale_ changes, so a throwing result() leaves both members as they were.
    localizations_ = load(locale);
    locale_ = locale;
}

const AppLocalizations& localizationsOf() {
    return LocalizationScope::current().localizations();
}

} // namespace oravel::l10n
