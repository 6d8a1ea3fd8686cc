#pragma once

#include "l10n/locale.h"
#include "l10n/message_keys.h"
#include "l10n/message_table.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace oravel::l10n {

class AppLocalizationsDelegate;

// The program's texts in one interface language. Each message of l10n/message_keys.h is one
// operation; the implementations differ only in their text table, so the operations are defined
// once here and a language class just names its table. Stateless: copies and lookups are cheap and
// every instance of a language answers alike.
class AppLocalizations {
public:
    virtual ~AppLocalizations() = default;

    // The single delegate that the localization scope loads catalogues through.
    static const AppLocalizationsDelegate delegate;

#define ORAVEL_L10N_DECLARE_0(key) virtual QString key() const;
#define ORAVEL_L10N_DECLARE_1(key)
#define ORAVEL_L10N_DECLARE_2(key)
#define ORAVEL_L10N_DECLARE(key) ORAVEL_L10N_CAT(ORAVEL_L10N_DECLARE_, ORAVEL_L10N_ARGUMENT_COUNT(key))(key)
    ORAVEL_MESSAGES(ORAVEL_L10N_DECLARE)
#undef ORAVEL_L10N_DECLARE
#undef ORAVEL_L10N_DECLARE_2
#undef ORAVEL_L10N_DECLARE_1
#undef ORAVEL_L10N_DECLARE_0

    // The messages with arguments; each argument goes in unchanged.
    virtual QString failed(const QString& error) const;
    virtual QString analysisFailed(const QString& error) const;
    virtual QString pdfFailed(const QString& error) const;
    virtual QString pdfCharactersLeftOut(const QString& characters) const;
    virtual QString errorLoadingImages(const QString& error) const;
    virtual QString unreadableScans(const QString& count) const;
    virtual QString historyNeedsWritableFolder(const QString& folder) const;
    virtual QString jsonSaved(const QString& path) const;
    virtual QString txtSaved(const QString& path) const;
    virtual QString personLabel(const QString& name) const;
    virtual QString group(const QString& groupName) const;
    virtual QString cameraWithNumber(int number) const;
    virtual QString versionNumber(const QString& version) const;
    virtual QString deleteScanQuestion(const QString& name, const QString& date) const;

    // The stored template of a message, placeholders included ("Delete scan for {0} from {1}?");
    // empty for MessageKey::Count.
    std::string_view text(MessageKey key) const {
        return messageIndex(key) < kMessageCount ? texts()[messageIndex(key)] : std::string_view();
    }

    // Any message by key, with its arguments in operation order and the outside addresses filled
    // in; what the named operations return. Tools that walk every key use this.
    QString format(MessageKey key, const QStringList& arguments = {}) const;

protected:
    virtual const MessageTexts& texts() const = 0;
};

#define ORAVEL_L10N_LANGUAGE_CLASS(Name, Base)                                                               \
    class Name : public Base {                                                                               \
    protected:                                                                                               \
        const MessageTexts& texts() const override;                                                          \
    };

ORAVEL_L10N_LANGUAGE_CLASS(AppLocalizationsDe, AppLocalizations)
ORAVEL_L10N_LANGUAGE_CLASS(AppLocalizationsEn, AppLocalizations)
ORAVEL_L10N_LANGUAGE_CLASS(AppLocalizationsEs, AppLocalizations)
ORAVEL_L10N_LANGUAGE_CLASS(AppLocalizationsFr, AppLocalizations)
ORAVEL_L10N_LANGUAGE_CLASS(AppLocalizationsIt, AppLocalizations)
ORAVEL_L10N_LANGUAGE_CLASS(AppLocalizationsJa, AppLocalizations)
ORAVEL_L10N_LANGUAGE_CLASS(AppLocalizationsKo, AppLocalizations)
ORAVEL_L10N_LANGUAGE_CLASS(AppLocalizationsPt, AppLocalizations)
#undef ORAVEL_L10N_LANGUAGE_CLASS

// Brazilian Portuguese shows exactly the Portuguese texts.
class AppLocalizationsPtBr : public AppLocalizationsPt {};

// The language codes with a catalogue, in the delegate's order.
inline constexpr std::array<std::string_view, 8> kSupportedLanguageCodes = {"de", "en", "es", "fr",
                                                                            "it", "ja", "ko", "pt"};

// Raised for a locale whose language has no catalogue.
class UnsupportedLocaleError : public std::runtime_error {
public:
    explicit UnsupportedLocaleError(const Locale& locale);
};

// A new catalogue for the locale: pt_BR gets AppLocalizationsPtBr, any other locale of a supported
// language (with any country or none) that language's class. Throws UnsupportedLocaleError.
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const Locale& locale);

// How the localization scope obtains catalogues. Holds no state.
class AppLocalizationsDelegate {
public:
    // Only the language is looked at: en_US, de_AT and pt_PT are supported, zh, ru and he are not.
    bool isLocaleSupported(const Locale& locale) const;

    // Already finished when returned; holds lookupAppLocalizations(locale), or its
    // UnsupportedLocaleError, which result() rethrows.
    QFuture<std::shared_ptr<const AppLocalizations>> loadLocalizations(const Locale& locale) const;

    // Catalogues never change while the program runs, so a new delegate object never needs a reload.
    bool shouldReloadLocalizations(const AppLocalizationsDelegate& previous) const;
};

} // namespace oravel::l10n
