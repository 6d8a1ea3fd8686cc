/*
 * Tests how a parsed Locale selects a per-language AppLocalizations class and how an unsupported
 * locale fails. Locale::parse normalises the text, including deprecated codes, and
 * lookupAppLocalizations either returns the language's catalogue or throws UnsupportedLocaleError.
 * The delegate wraps that lookup in a load that is already finished when it returns, and
 * LocalizationScope keeps a current locale together with its catalogue. The last test changes the
 * process-wide scope and puts the old locale back, because other tests read that same scope.
 */
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <gtest/gtest.h>

#include <typeindex>
#include <typeinfo>

namespace oravel::l10n {
namespace {

// One table row: the text given to Locale::parse, and the dynamic type the returned catalogue must
// have.
struct LookupCase {
    const char* locale;
    std::type_index expected; // typeid(void) when the lookup fails
};

// pt_BR has its own class while pt_PT falls back to the plain Portuguese class, and every other
// country maps to its language's class. zh, the deprecated iw and in (which parse to he and id)
// and the empty string have no class, so they must throw.
TEST(LookupAppLocalizations, PicksTheLanguageClassOrFailsWithTheLocale) {
    const LookupCase cases[] = {
        {"pt_BR", typeid(AppLocalizationsPtBr)},
        {"pt", typeid(AppLocalizationsPt)},
        {"pt_PT", typeid(AppLocalizationsPt)},
        {"en_US", typeid(AppLocalizationsEn)},
        {"en_GB", typeid(AppLocalizationsEn)},
        {"de_CH", typeid(AppLocalizationsDe)},
        {"de_AT", typeid(AppLocalizationsDe)},
        {"es", typeid(AppLocalizationsEs)},
        {"fr_CA", typeid(AppLocalizationsFr)},
        {"it", typeid(AppLocalizationsIt)},
        {"ja_JP", typeid(AppLocalizationsJa)},
        {"ko", typeid(AppLocalizationsKo)},
        {"zh_CN", typeid(void)},
        {"zh", typeid(void)},
        {"iw", typeid(void)},
        {"in", typeid(void)},
        {"", typeid(void)},
    };
    for (const LookupCase& c : cases) {
        const Locale locale = Locale::parse(c.locale);
        // typeid(void) marks rows that must throw, since no catalogue can have that type. Failing
        // rows therefore need no real class to compare against.
        if (c.expected == typeid(void)) {
            EXPECT_THROW(lookupAppLocalizations(locale), UnsupportedLocaleError) << c.locale;
            continue;
        }
        const auto localizations = lookupAppLocalizations(locale);
        // typeid is taken of the referenced object, not of the pointer, so the comparison sees the
        // concrete language class behind the AppLocalizations base.
        const AppLocalizations& looked = *localizations;
        EXPECT_EQ(std::type_index(typeid(looked)), c.expected) << c.locale;
    }
}

// The message must begin with that exact text, with the locale quoted in underscore form. Only the
// presence of the two later phrases is checked, so their wording around them may change.
TEST(LookupAppLocalizations, FailureNamesTheLocaleAndAsksForAReport) {
    try {
        lookupAppLocalizations(Locale("zh", "CN"));
        // Reached only when the lookup returned normally, which means zh_CN was wrongly accepted.
        FAIL() << "zh_CN has no catalogue";
    } catch (const UnsupportedLocaleError& e) {
        const std::string message = e.what();
        EXPECT_TRUE(
            message.starts_with("AppLocalizations.delegate failed to load unsupported locale \"zh_CN\". "
                                "This is likely an issue with the localizations generation tool. "))
            << message;
        EXPECT_NE(message.find("reproducible sample app"), std::string::npos) << message;
        EXPECT_NE(message.find("generator configuration"), std::string::npos) << message;
    }
}

// The error quotes the normalised locale, so iw_IL is reported as "he_IL" and not as the text that
// was passed in.
TEST(LookupAppLocalizations, DeprecatedCodesAreReportedInTheirCurrentForm) {
    try {
        lookupAppLocalizations(Locale::parse("iw_IL"));
        FAIL() << "Hebrew has no catalogue";
    } catch (const UnsupportedLocaleError& e) {
        EXPECT_NE(std::string(e.what()).find("\"he_IL\""), std::string::npos) << e.what();
    }
}

// Both language and country codes are replaced (de_DD becomes de_DE). A hyphen is accepted and
// printed back as an underscore, and a language-only locale prints with no separator and reports
// no country.
TEST(Locale, ReplacesDeprecatedCodes) {
    const std::pair<const char*, const char*> cases[] = {
        {"iw", "he"},       {"in", "id"},       {"ji", "yi"},       {"mo", "ro"},       {"de_DD", "de_DE"},
        {"fr_FX", "fr_FR"}, {"my_BU", "my_MM"}, {"pt_TP", "pt_TL"}, {"ar_YD", "ar_YE"}, {"fr_ZR", "fr_CD"},
        {"pt_BR", "pt_BR"}, {"pt-BR", "pt_BR"}, {"en", "en"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Locale::parse(text).toString(), expected) << text;
    EXPECT_FALSE(Locale::parse("de").hasCountry());
}

// Support is decided by language alone, so any country of a supported language counts. he and iw
// are both rejected, so the deprecated code is not accepted either before or after its
// replacement.
TEST(AppLocalizationsDelegate, SupportsALanguageWhateverTheCountry) {
    const std::pair<const char*, bool> cases[] = {
        {"en_US", true}, {"de_AT", true}, {"pt_PT", true}, {"pt_BR", true}, {"ko", true},
        {"zh", false},   {"ru", false},   {"he", false},   {"iw", false},   {"in", false},
    };
    for (const auto& [text, supported] : cases)
        EXPECT_EQ(AppLocalizations::delegate.isLocaleSupported(Locale::parse(text)), supported) << text;
}

// loadLocalizations returns an already finished result instead of a pending one. A failed lookup
// is stored in that result and rethrown by result(), not thrown by loadLocalizations itself.
TEST(AppLocalizationsDelegate, LoadIsCompleteWhenReturned) {
    const auto loaded = AppLocalizations::delegate.loadLocalizations(Locale("pt", "BR"));
    ASSERT_TRUE(loaded.isFinished());
    const AppLocalizations& result = *loaded.result();
    EXPECT_EQ(std::type_index(typeid(result)), std::type_index(typeid(AppLocalizationsPtBr)));

    const auto failed = AppLocalizations::delegate.loadLocalizations(Locale("zh", "CN"));
    ASSERT_TRUE(failed.isFinished());
    EXPECT_THROW(failed.result(), UnsupportedLocaleError);
}

// A reload is refused both for a different delegate instance and for the delegate itself.
TEST(AppLocalizationsDelegate, NeverAsksForAReload) {
    const AppLocalizationsDelegate other;
    EXPECT_FALSE(AppLocalizations::delegate.shouldReloadLocalizations(other));
    EXPECT_FALSE(AppLocalizations::delegate.shouldReloadLocalizations(AppLocalizations::delegate));
}

// A new scope starts in English. Setting the same locale again keeps the same catalogue object,
// checked by pointer equality.
TEST(LocalizationScope, StartsInEnglishAndFollowsTheLocale) {
    LocalizationScope scope;
    EXPECT_EQ(scope.locale(), Locale("en"));
    EXPECT_EQ(scope.localizations().viewHistory().toStdString(), "View History");

    scope.setLocale(Locale("de"));
    const AppLocalizations* german = &scope.localizations();
    EXPECT_EQ(std::type_index(typeid(*german)), std::type_index(typeid(AppLocalizationsDe)));
    scope.setLocale(Locale("de"));
    EXPECT_EQ(&scope.localizations(), german) << "an unchanged locale keeps its catalogue";

    // A rejected locale must leave the scope exactly as it was: same locale and same catalogue
    // object.
    EXPECT_THROW(scope.setLocale(Locale("zh", "CN")), UnsupportedLocaleError);
    EXPECT_EQ(scope.locale(), Locale("de"));
    EXPECT_EQ(&scope.localizations(), german);
}

// Writes to the process-wide scope. EXPECT_EQ does not abort the test, so the saved locale is
// restored even after a failed check, though not if setLocale throws.
TEST(LocalizationScope, LocalizationsOfReadsTheProcessWideScope) {
    LocalizationScope& current = LocalizationScope::current();
    const Locale before = current.locale();
    current.setLocale(Locale("ja"));
    EXPECT_EQ(localizationsOf().appTitleEyeCapture().toStdString(), "Oravel アイキャプチャ");
    current.setLocale(Locale("pt", "BR"));
    // pt_BR resolves to the Brazilian class, which formats this message the same way as
    // Portuguese.
    EXPECT_EQ(localizationsOf().versionNumber("5.8.0").toStdString(), "Versão 5.8.0");
    current.setLocale(before);
}

} // namespace
} // namespace oravel::l10n
