/*
 * Holds the process's interface locale and the fixed list of offered languages. At registration,
 * loadSavedLanguage reads the `selected_language` preference, or asks the device-locale callback
 * when nothing is stored, splits the text into language and country, and adopts the result only if
 * isSupportedLocale accepts it. changeLanguage writes the code before switching, so
 * currentLocaleChanged fires only after setString returns without throwing. A file-scope pointer
 * holds the registered controller, and languageController() creates one on first use when none is
 * registered.
 */
#include "shell/language_controller.h"

#include "platform/console_log.h"
#include "platform/preference_store.h"

#include <QLocale>

#include <exception>

namespace oravel {

namespace {

// The read in loadSavedLanguage and the write in changeLanguage both use this key, so a saved
// choice comes back at the next start.
const QString kSelectedLanguageKey = QStringLiteral("selected_language");

// Not owned; it changes only through registerLanguageController.
LanguageController* registered = nullptr;

} // namespace

const std::vector<LanguageOption>& interfaceLanguages() {
    // Function-local static: it is built on the first call and lives for the process, so the
    // returned reference never dangles. Only Portuguese carries a country, so it is accepted only
    // as pt_BR.
    static const std::vector<LanguageOption> options{
        {l10n::Locale("en"), QStringLiteral("English"), QStringLiteral("English")},
        {l10n::Locale("es"), QStringLiteral("Spanish"), QStringLiteral("Español")},
        {l10n::Locale("pt", "BR"), QStringLiteral("Portuguese (Brazil)"),
         QStringLiteral("Português (Brasil)")},
        {l10n::Locale("fr"), QStringLiteral("French"), QStringLiteral("Français")},
        {l10n::Locale("de"), QStringLiteral("German"), QStringLiteral("Deutsch")},
        {l10n::Locale("ja"), QStringLiteral("Japanese"), QStringLiteral("日本語")},
        {l10n::Locale("ko"), QStringLiteral("Korean"), QStringLiteral("한국어")},
        {l10n::Locale("it"), QStringLiteral("Italian"), QStringLiteral("Italiano")},
    };
    return options;
}

QString languagePreferenceCode(const l10n::Locale& locale) {
    // loadSavedLanguage splits this text on "_", so the two must agree: "pt_BR" comes back as pt +
    // BR.
    return QString::fromStdString(locale.toString());
}

LanguageController::LanguageController(PreferenceStore& preferences,
                                       std::function<l10n::Locale()> deviceLocale)
    : preferences_(preferences), deviceLocale_(std::move(deviceLocale)) {}

bool LanguageController::isSupportedLocale(const l10n::Locale& locale) const {
    for (const LanguageOption& option : languages()) {
        if (option.locale.languageCode() != locale.languageCode())
            continue;
        // An option without a country accepts any country of its language; one with a country
        // needs an exact match. For example, pt_PT matches the language pt, but the country PT
        // differs from BR, so the loop continues and ends with false.
        if (!option.locale.hasCountry() || option.locale.countryCode() == locale.countryCode())
            return true;
    }
    return false;
}

void LanguageController::loadSavedLanguage() {
    try {
        const std::optional<QString> saved = preferences_.getString(kSelectedLanguageKey);
        l10n::Locale wanted;
        if (!saved) {
            // With nothing saved and no callback, the starting English locale stays.
            if (!deviceLocale_)
                return;
            wanted = deviceLocale_();
        } else {
            // "pt_BR" -> pt + BR; anything after a second "_" is ignored.
            const QStringList parts = saved->split(QLatin1Char('_'));
            wanted = parts.size() >= 2 ? l10n::Locale(parts[0].toStdString(), parts[1].toStdString())
                                       : l10n::Locale(parts[0].toStdString());
        }
        // An unsupported saved locale is dropped without falling back to the device locale.
        if (isSupportedLocale(wanted))
            setCurrentLocale(wanted);
    } catch (const std::exception& e) {
        consoleLog(std::string("Error loading saved language: ") + e.what());
    }
}

void LanguageController::changeLanguage(const l10n::Locale& locale) {
    // Returns before the write, so picking the current language again neither touches the store
    // nor logs.
    if (locale == currentLocale_)
        return;
    try {
        const QString code = languagePreferenceCode(locale);
        // If setString throws, setCurrentLocale is skipped and the locale stays as it was.
        preferences_.setString(kSelectedLanguageKey, code);
        setCurrentLocale(locale);
        consoleLog("Language changed to: " + code.toStdString());
    } catch (const std::exception& e) {
        consoleLog(std::string("Error changing language: ") + e.what());
    }
}

void LanguageController::setCurrentLocale(const l10n::Locale& locale) {
    // Emitting only on a real change keeps listeners such as RootApp::applyLocale from redoing
    // their work.
    if (locale == currentLocale_)
        return;
    currentLocale_ = locale;
    emit currentLocaleChanged(currentLocale_);
}

l10n::Locale resolveInterfaceLocale(const l10n::Locale& locale) {
    // Matches on the language code only, unlike isSupportedLocale, and falls back to the first
    // option, English.
    for (const LanguageOption& option : interfaceLanguages())
        if (option.locale.languageCode() == locale.languageCode())
            return option.locale;
    return interfaceLanguages().front().locale;
}

l10n::Locale systemLocale() {
    const QLocale system = QLocale::system();
    // German in Austria gives "de" and "AT".
    return l10n::Locale(QLocale::languageToCode(system.language()).toStdString(),
                        QLocale::territoryToCode(system.territory()).toStdString());
}

void registerLanguageController(LanguageController* controller) {
    registered = controller;
    // The start hook runs at registration, so the registered controller already carries the
    // restored locale.
    if (controller)
        controller->loadSavedLanguage();
}

LanguageController* registeredLanguageController() {
    return registered;
}

LanguageController& languageController() {
    if (!registered) {
        // Lives as long as the process, like the one main creates.
        auto* controller = new LanguageController(preferenceStore(), systemLocale);
        registerLanguageController(controller);
    }
    return *registered;
}

} // namespace oravel
