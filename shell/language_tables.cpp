/*
 * Keeps eight fixed sets of short texts keyed by bare language code and serves them through four
 * lookups. Each lookup normalizes the code, scans the table and falls back to the English row. The
 * strings are views into constant UTF-8 storage and are converted to QString on every call.
 */
#include "shell/language_tables.h"

#include "l10n/locale.h"

#include <array>

namespace oravel {

namespace {

// Every view points at a string literal, so the rows are valid for the whole program.
struct LanguageTexts {
    std::string_view code;
    std::string_view windowTitle;
    std::string_view appTitle;
    std::string_view noticeTitle;
    std::string_view noticeMessageStart;
};

// The first entry is the fallback.
constexpr std::array<LanguageTexts, 8> kTexts{{
    {"en", "Oravel - Research Edition", "Oravel", "Language Changed", "App language set to"},
    {"es", "Oravel - Edición de Investigación", "Oravel (ES)", "Idioma Cambiado",
     "Idioma de la aplicación establecido en"},
    {"pt", "Oravel - Edição de Pesquisa", "Oravel (PT)", "Idioma Alterado",
     "Idioma do aplicativo definido para"},
    {"fr", "Oravel - Édition Recherche", "Oravel (FR)", "Langue Modifiée",
     "Langue de l'application définie sur"},
    {"de", "Oravel - Forschungsausgabe", "Oravel (DE)", "Sprache Geändert", "App-Sprache eingestellt auf"},
    {"it", "Oravel - Edizione Ricerca", "Oravel (IT)", "Lingua Cambiata", "Lingua dell'app impostata su"},
    // JP, not JA, in the title bar.
    {"ja", "Oravel - 研究版", "Oravel (JP)", "言語が変更されました", "アプリの言語が設定されました："},
    {"ko", "Oravel - 연구용", "Oravel (KO)", "언어가 변경되었습니다", "앱 언어가 설정되었습니다:"},
}};

// A linear scan that returns the first row whose code equals the normalized code: "ja" yields
// "Oravel (JP)", and a code with no row yields the English texts.
const LanguageTexts& textsFor(std::string_view languageCode) {
    const std::string_view code = l10n::normalizedLanguageCode(languageCode);
    for (const LanguageTexts& texts : kTexts)
        if (texts.code == code)
            return texts;
    return kTexts.front();
}

QString qstring(std::string_view text) {
    // The size is passed explicitly because a string_view need not end in a null; decoding as
    // UTF-8 keeps the accented and CJK titles intact.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

QString windowTitleForLanguage(std::string_view languageCode) {
    return qstring(textsFor(languageCode).windowTitle);
}
QString appTitleForLanguage(std::string_view languageCode) {
    return qstring(textsFor(languageCode).appTitle);
}
QString languageNoticeTitle(std::string_view languageCode) {
    return qstring(textsFor(languageCode).noticeTitle);
}
QString languageNoticeMessageStart(std::string_view languageCode) {
    return qstring(textsFor(languageCode).noticeMessageStart);
}

} // namespace oravel
