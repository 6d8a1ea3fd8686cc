/*
 * Tests the language controller and the tables behind it. They cover which locales count as
 * supported and how the saved choice, or else the device locale, is loaded without any write. They
 * check that a change is saved before the current locale switches and the change signal fires, and
 * what happens when a preference read or write fails. They also check the mapping of any locale to
 * an offered language, the titles and notice texts for each language, and the order of the offered
 * languages. Console messages are captured from stderr to check their wording.
 */
#include "platform/preference_store.h"
#include "shell/language_controller.h"
#include "shell/language_tables.h"
#include "tests/support/in_memory_preference_store.h"

#include <gtest/gtest.h>

using namespace oravel;
using l10n::Locale;

namespace {

// The preference key that holds the chosen locale's code, such as "pt_BR".
const QString kKey = QStringLiteral("selected_language");

// Collects each locale sent by currentLocaleChanged in order, so a test can check both the number
// of announced changes and their values.
struct Recorder {
    explicit Recorder(LanguageController& controller) {
        QObject::connect(&controller, &LanguageController::currentLocaleChanged,
                         [this](const Locale& locale) { changes.push_back(locale); });
    }
    std::vector<Locale> changes;
};

// A locale is supported when its language is offered and its country matches the option's country
// where the option names one. pt needs BR, so pt alone and pt_PT fail. en_US and de_AT pass
// because en and de are offered without a country. zh is not offered, and the empty locale fails
// too.
TEST(LanguageControllerTest, SupportedLocalesNeedTheLanguageAndTheOptionsCountry) {
    InMemoryPreferenceStore preferences;
    LanguageController controller(preferences, {});
    struct Case {
        Locale locale;
        bool supported;
    };
    const Case cases[] = {
        {Locale("en", "US"), true}, {Locale("de", "AT"), true},  {Locale("pt", "BR"), true},
        {Locale("pt"), false},      {Locale("pt", "PT"), false}, {Locale("zh", "CN"), false},
        {Locale("ja"), true},       {Locale("iw"), false},       {Locale(""), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(controller.isSupportedLocale(c.locale), c.supported) << c.locale.toString();
}

TEST(LanguageControllerTest, LoadSavedLanguageTakesTheSavedChoiceElseTheDeviceLanguage) {
    struct Case {
        std::optional<QString> saved;
        Locale device;
        Locale expected;
    };
    // A saved code is split on underscores and only the language and country are kept ("ko_KR_x"
    // gives ko_KR). An unsupported saved code falls to English, not to the device locale: saved
    // "xx" with a French device gives en. The device locale is used only when nothing is saved.
    const Case cases[] = {
        {QStringLiteral("pt_BR"), Locale("fr"), Locale("pt", "BR")},
        {QStringLiteral("de"), Locale("fr"), Locale("de")},
        {QStringLiteral("xx"), Locale("fr"), Locale("en")},            // saved but unsupported: English
        {QStringLiteral("pt"), Locale("fr"), Locale("en")},            // only Brazilian Portuguese is offered
        {QStringLiteral("ko_KR_x"), Locale("fr"), Locale("ko", "KR")}, // further parts are ignored
        {std::nullopt, Locale("de", "AT"), Locale("de", "AT")},
        {std::nullopt, Locale("pt", "PT"), Locale("en")},
        {std::nullopt, Locale("pt"), Locale("en")},
    };
    for (const Case& c : cases) {
        InMemoryPreferenceStore preferences;
        if (c.saved)
            preferences.setString(kKey, *c.saved);
        // Taken after the seeding setString, so the check below counts only writes made by the
        // controller.
        const int writes = preferences.writeCount;
        // The lambda captures the case by reference. The controller is destroyed at the end of
        // each iteration, so it never calls the lambda after that case is gone.
        LanguageController controller(preferences, [&] { return c.device; });
        controller.loadSavedLanguage();
        EXPECT_EQ(controller.currentLocale(), c.expected)
            << c.saved.value_or(QStringLiteral("-")).toStdString();
        EXPECT_EQ(preferences.writeCount, writes) << "loading saves nothing";
    }
}

TEST(LanguageControllerTest, AnUnreadablePreferenceKeepsEnglishAndSaysSo) {
    InMemoryPreferenceStore preferences;
    // An int where a text is expected makes the read fail. The controller then stays on English,
    // even though the device reports de, and logs a line starting with the error prefix.
    preferences.setRaw(kKey, QVariant(42)); // not a text
    LanguageController controller(preferences, [] { return Locale("de"); });
    ::testing::internal::CaptureStderr();
    controller.loadSavedLanguage();
    const std::string console = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(controller.currentLocale(), Locale("en"));
    // rfind with position 0 only matches at the start, so a result of 0 means the captured text
    // begins with the prefix.
    EXPECT_EQ(console.rfind("Error loading saved language: ", 0), 0u) << console;
}

TEST(LanguageControllerTest, ChangeLanguageSavesTheCodeThenSwitches) {
    InMemoryPreferenceStore preferences;
    LanguageController controller(preferences, {});
    Recorder recorder(controller);
    ::testing::internal::CaptureStderr();
    controller.changeLanguage(Locale("pt", "BR"));
    controller.changeLanguage(Locale("de"));
    // One log line per change, with the locale's code, in call order.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Language changed to: pt_BR\nLanguage changed to: de\n");
    // Only the last choice stays saved: "de" replaced "pt_BR".
    EXPECT_EQ(preferences.getString(kKey), std::optional<QString>(QStringLiteral("de")));
    EXPECT_EQ(recorder.changes, (std::vector<Locale>{Locale("pt", "BR"), Locale("de")}));
}

TEST(LanguageControllerTest, ChoosingTheCurrentLanguageSavesNothing) {
    InMemoryPreferenceStore preferences;
    LanguageController controller(preferences, {});
    Recorder recorder(controller);
    // A new controller starts on en, so picking en is no change: nothing is written and no signal
    // fires.
    controller.changeLanguage(Locale("en"));
    EXPECT_EQ(preferences.writeCount, 0);
    EXPECT_TRUE(recorder.changes.empty());

    // The device's en_US is another locale than the offered en: picking English saves "en".
    LanguageController fromDevice(preferences, [] { return Locale("en", "US"); });
    fromDevice.loadSavedLanguage();
    fromDevice.changeLanguage(Locale("en"));
    EXPECT_EQ(preferences.getString(kKey), std::optional<QString>(QStringLiteral("en")));
}

TEST(LanguageControllerTest, AFailedWriteLeavesTheLanguageAsItWas) {
    InMemoryPreferenceStore preferences;
    preferences.failWrites = true;
    LanguageController controller(preferences, {});
    Recorder recorder(controller);
    ::testing::internal::CaptureStderr();
    // The save comes first, and here it fails. The locale stays en, no change is signalled, and an
    // error line is logged instead.
    controller.changeLanguage(Locale("ja"));
    const std::string console = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(controller.currentLocale(), Locale("en"));
    EXPECT_TRUE(recorder.changes.empty());
    EXPECT_EQ(console.rfind("Error changing language: ", 0), 0u) << console;
}

TEST(LanguageControllerTest, TheInterfaceShowsTheOfferedLanguageOfTheLocale) {
    struct Case {
        Locale locale;
        Locale shown;
    };
    // A locale is shown in the offered language with its language code. pt and pt_PT both show
    // Brazilian Portuguese, de_AT shows de, and zh, which is not offered, shows English.
    const Case cases[] = {
        {Locale("en", "US"), Locale("en")}, {Locale("de", "AT"), Locale("de")},
        {Locale("pt"), Locale("pt", "BR")}, {Locale("pt", "PT"), Locale("pt", "BR")},
        {Locale("zh"), Locale("en")},       {Locale("ko"), Locale("ko")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveInterfaceLocale(c.locale), c.shown) << c.locale.toString();
}

TEST(LanguageTablesTest, TitlesAndNoticeTextsByLanguageCode) {
    struct Case {
        const char* code;
        const char* windowTitle;
        const char* appTitle;
        const char* noticeTitle;
        const char* noticeStart;
    };
    // Texts are looked up by the bare language code ("pt" rather than "pt_BR"). An unknown code
    // such as "xx" gets the English texts.
    const Case cases[] = {
        {"en", "Oravel - Research Edition", "Oravel", "Language Changed", "App language set to"},
        {"ja", "Oravel - 研究版", "Oravel (JP)", "言語が変更されました", "アプリの言語が設定されました："},
        {"pt", "Oravel - Edição de Pesquisa", "Oravel (PT)", "Idioma Alterado",
         "Idioma do aplicativo definido para"},
        {"ko", "Oravel - 연구용", "Oravel (KO)", "언어가 변경되었습니다", "앱 언어가 설정되었습니다:"},
        {"de", "Oravel - Forschungsausgabe", "Oravel (DE)", "Sprache Geändert",
         "App-Sprache eingestellt auf"},
        {"xx", "Oravel - Research Edition", "Oravel", "Language Changed", "App language set to"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(windowTitleForLanguage(c.code).toStdString(), c.windowTitle);
        EXPECT_EQ(appTitleForLanguage(c.code).toStdString(), c.appTitle);
        EXPECT_EQ(languageNoticeTitle(c.code).toStdString(), c.noticeTitle);
        EXPECT_EQ(languageNoticeMessageStart(c.code).toStdString(), c.noticeStart);
    }
}

TEST(LanguageControllerTest, OffersTheEightLanguagesInOrder) {
    std::vector<std::string> codes;
    // toString joins language and country with an underscore, which is how "pt_BR" appears in the
    // list.
    for (const LanguageOption& option : interfaceLanguages())
        codes.push_back(option.locale.toString());
    EXPECT_EQ(codes, (std::vector<std::string>{"en", "es", "pt_BR", "fr", "de", "ja", "ko", "it"}));
    // Index 2 is Brazilian Portuguese, whose native name carries the country in brackets.
    EXPECT_EQ(interfaceLanguages()[2].nativeName, QStringLiteral("Português (Brasil)"));
}

} // namespace
