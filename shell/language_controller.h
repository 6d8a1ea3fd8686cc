#pragma once

#include "l10n/locale.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace oravel {

class PreferenceStore;

// One of the interface languages offered in the language dialog.
struct LanguageOption {
    l10n::Locale locale;
    QString englishName;
    QString nativeName;
};

// The eight interface languages in display order.
const std::vector<LanguageOption>& interfaceLanguages();

// The text stored in `selected_language` for a locale: "de", "pt_BR".
QString languagePreferenceCode(const l10n::Locale& locale);

// The interface locale of the process. It starts in English, restores the saved choice (or the
// device language) once at registration and is changed by the language dialog. Every change is
// announced with currentLocaleChanged; the root application switches the catalogue and the screens'
// texts on it. Interface thread only.
class LanguageController : public QObject {
    Q_OBJECT
public:
    // `preferences` must outlive the controller; `deviceLocale` is read once, when nothing was saved.
    LanguageController(PreferenceStore& preferences, std::function<l10n::Locale()> deviceLocale);

    const l10n::Locale& currentLocale() const { return currentLocale_; }
    const std::vector<LanguageOption>& languages() const { return interfaceLanguages(); }

    // True when an option has the locale's language and either no country or the locale's country:
    // en_US, de_AT and pt_BR are supported, pt and pt_PT are not.
    bool isSupportedLocale(const l10n::Locale& locale) const;

    // The start hook: the saved `selected_language` when it names a supported locale, else the
    // device locale when supported; nothing is saved. A failing read is printed and changes nothing.
    void loadSavedLanguage();

    // Saves the choice, then switches to it; the same locale again does nothing. A failing write is
    // printed and leaves the language as it was.
    void changeLanguage(const l10n::Locale& locale);

signals:
    void currentLocaleChanged(const l10n::Locale& locale);

private:
    void setCurrentLocale(const l10n::Locale& locale);

    PreferenceStore& preferences_;
    std::function<l10n::Locale()> deviceLocale_;
    l10n::Locale currentLocale_{"en"};
};

// The locale whose catalogue the interface shows for the controller's locale: the offered language
// with the same language code (any Portuguese is pt_BR, en_US is en), English when none matches.
l10n::Locale resolveInterfaceLocale(const l10n::Locale& locale);

// The device's interface locale as the platform reports it ("de_AT").
l10n::Locale systemLocale();

// The one controller of the process. registerLanguageController makes `controller` the registered
// one (not owned) and runs its start hook; nullptr unregisters. languageController() returns the
// registered one, creating and registering one on the process-wide preference store when there is
// none.
void registerLanguageController(LanguageController* controller);
LanguageController* registeredLanguageController();
LanguageController& languageController();

} // namespace oravel
