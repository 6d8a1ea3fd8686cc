/*
 * Implements the per-language catalogues and the delegate that hands them out. Every message
 * accessor funnels into format(): the constant ones come from the ORAVEL_MESSAGES expansion, and
 * the fourteen with arguments are written out by hand. format() fetches the language's template
 * through the virtual texts() and fills it with fillPlaceholders. The language classes differ only
 * in the table texts() returns. lookupAppLocalizations maps a Locale to a new catalogue, and the
 * delegate wraps that in an already finished QFuture.
 */
#include "l10n/app_localizations.h"

#include "l10n/message_format.h"

#include <QPromise>

#include <algorithm>
#include <string>
#include <vector>

namespace oravel::l10n {

// The delegate has no data members, so this one shared object is all that loadLocalizations needs.
const AppLocalizationsDelegate AppLocalizations::delegate{};

// Each argument is converted to UTF-8 and kept alive in utf8. The string_view list is built only
// after the last push_back, so no view points into a string that a reallocation moved. The result
// converts back from UTF-8. With no arguments, a "{0}" in the template stays as written.
QString AppLocalizations::format(MessageKey key, const QStringList& arguments) const {
    std::vector<std::string> utf8;
    utf8.reserve(static_cast<std::size_t>(arguments.size()));
    for (const QString& argument : arguments)
        utf8.push_back(argument.toStdString());
    const std::vector<std::string_view> views(utf8.begin(), utf8.end());
    return QString::fromStdString(fillPlaceholders(text(key), views));
}

// A constant message formats with no arguments, so only "{email}" and "{domain}" can be filled in
// its template.
#define ORAVEL_L10N_DEFINE_0(key)                                                                            \
    QString AppLocalizations::key() const {                                                                  \
        return format(MessageKey::key);                                                                      \
    }
// The _1 and _2 forms expand to nothing because those messages are written out by hand below with
// their parameters.
#define ORAVEL_L10N_DEFINE_1(key)
#define ORAVEL_L10N_DEFINE_2(key)
// Pastes the key's argument count onto ORAVEL_L10N_DEFINE_. For example, viewHistory counts 0 and
// gets a generated body, while deleteScanQuestion counts 2 and gets none.
#define ORAVEL_L10N_DEFINE(key) ORAVEL_L10N_CAT(ORAVEL_L10N_DEFINE_, ORAVEL_L10N_ARGUMENT_COUNT(key))(key)
ORAVEL_MESSAGES(ORAVEL_L10N_DEFINE)
#undef ORAVEL_L10N_DEFINE
#undef ORAVEL_L10N_DEFINE_2
#undef ORAVEL_L10N_DEFINE_1
#undef ORAVEL_L10N_DEFINE_0

QString AppLocalizations::failed(const QString& error) const {
    return format(MessageKey::failed, {error});
}

QString AppLocalizations::analysisFailed(const QString& error) const {
    return format(MessageKey::analysisFailed, {error});
}

QString AppLocalizations::pdfFailed(const QString& error) const {
    return format(MessageKey::pdfFailed, {error});
}

QString AppLocalizations::pdfCharactersLeftOut(const QString& characters) const {
    return format(MessageKey::pdfCharactersLeftOut, {characters});
}

QString AppLocalizations::errorLoadingImages(const QString& error) const {
    return format(MessageKey::errorLoadingImages, {error});
}

QString AppLocalizations::unreadableScans(const QString& count) const {
    return format(MessageKey::unreadableScans, {count});
}

QString AppLocalizations::historyNeedsWritableFolder(const QString& folder) const {
    return format(MessageKey::historyNeedsWritableFolder, {folder});
}

QString AppLocalizations::jsonSaved(const QString& path) const {
    return format(MessageKey::jsonSaved, {path});
}

QString AppLocalizations::txtSaved(const QString& path) const {
    return format(MessageKey::txtSaved, {path});
}

QString AppLocalizations::personLabel(const QString& name) const {
    return format(MessageKey::personLabel, {name});
}

QString AppLocalizations::group(const QString& groupName) const {
    return format(MessageKey::group, {groupName});
}

// QString::number gives plain decimal digits, so camera 3 fills {0} with "3".
QString AppLocalizations::cameraWithNumber(int number) const {
    return format(MessageKey::cameraWithNumber, {QString::number(number)});
}

QString AppLocalizations::versionNumber(const QString& version) const {
    return format(MessageKey::versionNumber, {version});
}

// The name fills {0} and the date {1}, and a template may place them in either order.
QString AppLocalizations::deleteScanQuestion(const QString& name, const QString& date) const {
    return format(MessageKey::deleteScanQuestion, {name, date});
}

// Each language class only chooses the table that text() indexes; AppLocalizationsPtBr overrides
// nothing, so it reads kTextsPt.
const MessageTexts& AppLocalizationsDe::texts() const {
    return kTextsDe;
}
const MessageTexts& AppLocalizationsEn::texts() const {
    return kTextsEn;
}
const MessageTexts& AppLocalizationsEs::texts() const {
    return kTextsEs;
}
const MessageTexts& AppLocalizationsFr::texts() const {
    return kTextsFr;
}
const MessageTexts& AppLocalizationsIt::texts() const {
    return kTextsIt;
}
const MessageTexts& AppLocalizationsJa::texts() const {
    return kTextsJa;
}
const MessageTexts& AppLocalizationsKo::texts() const {
    return kTextsKo;
}
const MessageTexts& AppLocalizationsPt::texts() const {
    return kTextsPt;
}

UnsupportedLocaleError::UnsupportedLocaleError(const Locale& locale)
    : std::runtime_error(
          "AppLocalizations.delegate failed to load unsupported locale \"" + locale.toString() +
          "\". This is likely an issue with the localizations generation tool. Please file an "
          "issue with a reproducible sample app and the generator configuration that was used.") {}

// The pt_BR test must run before the plain "pt" test, which would otherwise catch it. Codes are
// compared exactly as Locale stored them, so a parsed "pt-BR" gives AppLocalizationsPtBr and
// "pt_PT" gives AppLocalizationsPt. An upper-case "DE" or a "zh" reaches the throw.
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const Locale& locale) {
    const std::string& language = locale.languageCode();
    if (language == "pt" && locale.countryCode() == "BR")
        return std::make_unique<AppLocalizationsPtBr>();
    if (language == "de")
        return std::make_unique<AppLocalizationsDe>();
    if (language == "en")
        return std::make_unique<AppLocalizationsEn>();
    if (language == "es")
        return std::make_unique<AppLocalizationsEs>();
    if (language == "fr")
        return std::make_unique<AppLocalizationsFr>();
    if (language == "it")
        return std::make_unique<AppLocalizationsIt>();
    if (language == "ja")
        return std::make_unique<AppLocalizationsJa>();
    if (language == "ko")
        return std::make_unique<AppLocalizationsKo>();
    if (language == "pt")
        return std::make_unique<AppLocalizationsPt>();
    throw UnsupportedLocaleError(locale);
}

// Agrees with lookupAppLocalizations only while kSupportedLanguageCodes and its if-chain name the
// same languages.
bool AppLocalizationsDelegate::isLocaleSupported(const Locale& locale) const {
    return std::find(kSupportedLanguageCodes.begin(), kSupportedLanguageCodes.end(), locale.languageCode()) !=
           kSupportedLanguageCodes.end();
}

// The lookup runs on the calling thread, so the future is finished on return. Only
// UnsupportedLocaleError is stored in it; any other exception propagates out of this call.
QFuture<std::shared_ptr<const AppLocalizations>>
AppLocalizationsDelegate::loadLocalizations(const Locale& locale) const {
    QPromise<std::shared_ptr<const AppLocalizations>> promise;
    QFuture<std::shared_ptr<const AppLocalizations>> future = promise.future();
    promise.start();
    try {
        promise.addResult(std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(locale)));
    } catch (const UnsupportedLocaleError&) {
        promise.setException(std::current_exception());
    }
    promise.finish();
    return future;
}

bool AppLocalizationsDelegate::shouldReloadLocalizations(const AppLocalizationsDelegate&) const {
    return false;
}

} // namespace oravel::l10n
