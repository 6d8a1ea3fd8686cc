/*
 * Checks the message catalogue of every language class, both through per-language parameterised
 * tests and through tables that pin exact texts. Each Language pairs a code with a factory, and
 * the order of kLanguages must match the column order of kGivenTranslations. The tests read raw
 * templates through text(k), formatted output through format(k, args) or the named methods, and
 * walk every key from allMessageKeys. awaitsTranslation reads the first line of a language's
 * source file so that checks which only hold for finished translations can be skipped.
 */
#include "l10n/app_localizations.h"
#include "l10n/outside_addresses.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <utility>

namespace oravel::l10n {
namespace {

// code names the test instance and also selects the file texts_<code>.cpp. make builds a new
// catalogue on every call, so tests never share an instance.
struct Language {
    std::string code;
    std::function<std::unique_ptr<AppLocalizations>()> make;
};

// Lets gtest print a parameter by its code instead of dumping the bytes of the std::function.
void PrintTo(const Language& language, std::ostream* out) {
    *out << language.code;
}

// The captureless lambda creates a fresh T each time it is called.
template <typename T> Language language(std::string code) {
    return {std::move(code), [] { return std::make_unique<T>(); }};
}

// In the column order of the translation table below.
const std::array<Language, 8> kLanguages = {
    language<AppLocalizationsDe>("de"), language<AppLocalizationsEn>("en"),
    language<AppLocalizationsEs>("es"), language<AppLocalizationsFr>("fr"),
    language<AppLocalizationsIt>("it"), language<AppLocalizationsJa>("ja"),
    language<AppLocalizationsKo>("ko"), language<AppLocalizationsPt>("pt"),
};

// Converts to std::string so that EXPECT_EQ compares against UTF-8 literals and prints readable
// text on failure.
std::string str(const QString& text) {
    return text.toStdString();
}

// Table names are strings. A name that does not parse records a test failure and returns
// MessageKey::Count, so the caller can go on checking the other rows.
MessageKey key(std::string_view name) {
    const auto parsed = parseMessageKey(name);
    EXPECT_TRUE(parsed.has_value()) << name;
    return parsed.value_or(MessageKey::Count);
}

// The search restarts one character past the last match, so overlapping matches count: "aa" in
// "aaa" gives 2. An empty part matches at every position from 0 to size, giving size + 1, and the
// loop still ends.
std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A language file that still starts with this line holds English stand-ins awaiting translation.
bool awaitsTranslation(const std::string& code) {
    // The path comes from the ORAVEL_SOURCE_DIR definition. If the file is missing, getline leaves
    // firstLine empty and the language is treated as finished, so the checks still run.
    std::ifstream file(std::string(ORAVEL_SOURCE_DIR) + "/l10n/texts_" + code + ".cpp");
    std::string firstLine;
    std::getline(file, firstLine);
    // The match must be exact, so a trailing space or carriage return on that line counts as no
    // marker.
    return firstLine == "// TRANSLATE";
}

class EveryLanguage : public testing::TestWithParam<Language> {};

// Instance names come from the code, so each language shows as its own test, for example .../de.
INSTANTIATE_TEST_SUITE_P(Catalogue, EveryLanguage, testing::ValuesIn(kLanguages),
                         [](const auto& info) { return info.param.code; });

// Every key must give non-empty raw text. Formatting with two arguments must also give non-empty
// text, even for keys that use fewer arguments.
TEST_P(EveryLanguage, AnswersEveryMessageWithText) {
    const auto localizations = GetParam().make();
    for (const MessageKey k : allMessageKeys()) {
        EXPECT_FALSE(localizations->text(k).empty()) << messageKeyName(k);
        EXPECT_FALSE(localizations->format(k, {"a", "b"}).isEmpty()) << messageKeyName(k);
    }
}

// {0} and {1} each appear exactly once when argumentCount covers them and never otherwise. {email}
// appears only in contactForAssistance and {domain} only in forClinicalUse, and no template may
// contain a backslash.
TEST_P(EveryLanguage, TemplatesCarryExactlyTheirPlaceholders) {
    const auto localizations = GetParam().make();
    for (const MessageKey k : allMessageKeys()) {
        const std::string_view text = localizations->text(k);
        const int arguments = argumentCount(k);
        EXPECT_EQ(occurrences(text, "{0}"), arguments >= 1 ? 1u : 0u) << messageKeyName(k) << ": " << text;
        EXPECT_EQ(occurrences(text, "{1}"), arguments >= 2 ? 1u : 0u) << messageKeyName(k) << ": " << text;
        EXPECT_EQ(occurrences(text, "{email}"), k == MessageKey::contactForAssistance ? 1u : 0u)
            << messageKeyName(k);
        EXPECT_EQ(occurrences(text, "{domain}"), k == MessageKey::forClinicalUse ? 1u : 0u)
            << messageKeyName(k);
        EXPECT_EQ(text.find('\\'), std::string_view::npos) << messageKeyName(k) << ": " << text;
    }
}

// Only noExternalCameraDetected holds a newline, and exactly one. Splitting gives two parts, and
// the text neither starts nor ends with the break, so neither line is empty.
TEST_P(EveryLanguage, OnlyTheCameraHintHasALineBreak) {
    const auto localizations = GetParam().make();
    for (const MessageKey k : allMessageKeys()) {
        const std::size_t breaks = occurrences(localizations->text(k), "\n");
        EXPECT_EQ(breaks, k == MessageKey::noExternalCameraDetected ? 1u : 0u) << messageKeyName(k);
    }
    const QString hint = localizations->noExternalCameraDetected();
    EXPECT_EQ(hint.split('\n').size(), 2);
    EXPECT_FALSE(hint.startsWith('\n') || hint.endsWith('\n'));
}

// Compared as QString so the multi-byte check mark is matched as one character at the end.
TEST_P(EveryLanguage, CaptureConfirmationsEndWithACheckMark) {
    const auto localizations = GetParam().make();
    EXPECT_TRUE(localizations->captured().endsWith(QString::fromUtf8("✓")));
    EXPECT_TRUE(localizations->bothEyesCaptured().endsWith(QString::fromUtf8("✓")));
}

// Assumes every key from normalCircularPupilForm to anwSymmetryNormal, inclusive, is a finding
// with contiguous enum values, because indices are cast back to MessageKey. Either an ASCII period
// or an ideographic full stop ends the sentence.
TEST_P(EveryLanguage, FindingsAreFullSentences) {
    const auto localizations = GetParam().make();
    for (std::size_t i = messageIndex(MessageKey::normalCircularPupilForm);
         i <= messageIndex(MessageKey::anwSymmetryNormal); ++i) {
        const std::string_view text = localizations->text(static_cast<MessageKey>(i));
        EXPECT_TRUE(text.ends_with(".") || text.ends_with("。")) << text;
    }
}

// Each pair is two different messages for the same zone, and a translation must not collapse them
// into one text.
TEST_P(EveryLanguage, TwoTextsOfOneZoneStayDistinct) {
    const auto localizations = GetParam().make();
    const std::pair<MessageKey, MessageKey> pairs[] = {
        {MessageKey::zonePatternUpperCentralMoodEnergy, MessageKey::zonePatternUpperCentralMoodNeurological},
        {MessageKey::protrusionLowerBasalRenalPelvic, MessageKey::protrusionLowerBasalPelvicRenal},
        {MessageKey::zonePatternUpperNasalCognitiveCervicalReflexes,
         MessageKey::zonePatternUpperNasalCognitiveCervicalZones},
        {MessageKey::upperNasalPatternRightHepatobiliary, MessageKey::upperNasalPatternRightCognitive},
    };
    // Languages whose file still starts with the marker are skipped, because their texts may match
    // each other.
    if (awaitsTranslation(GetParam().code))
        GTEST_SKIP() << "texts_" << GetParam().code << ".cpp still holds English stand-ins";
    for (const auto& [a, b] : pairs)
        EXPECT_NE(localizations->text(a), localizations->text(b)) << messageKeyName(a);
}

// Texts that may read exactly as in English: codes, brand names, the legal line, and words that
// really are the same in that language. Every entry here was checked by a speaker's eye; anything
// else identical to English is a text that was forgotten.
const std::set<std::string_view> kSameInEveryLanguage = {"os",  "od",       "json",           "txt",
                                                         "usb", "dinoLite", "legalNoticeLine"};
// Exemptions per (language code, key name). Each one is also checked to still equal English by
// AllowedEnglishTextsAreStillEnglish, so a stale entry fails there.
const std::set<std::pair<std::string_view, std::string_view>> kSameAsEnglish = {
    // Fixed by the product for these languages.
    {"de", "personLabel"},
    {"de", "versionNumber"},
    {"fr", "versionNumber"},
    {"es", "regularLabel"},
    {"pt", "regularLabel"},
    // The same word in German.
    {"de", "parameter"},
    {"de", "statusLabel"},
    {"de", "normalLabel"},
    {"de", "miosis"},
    {"de", "mydriasis"},
    {"de", "ovalLabel"},
    {"de", "ovalHorizontalLabel"},
    {"de", "ovalDiagonalLabel"},
    {"de", "ellipseLabel"},
    {"de", "website"},
    // The same word in Spanish.
    {"es", "anisocoriaLabel"},
    {"es", "normalLabel"},
    {"es", "miosis"},
    {"es", "circular"},
    {"es", "ovalLabel"},
    {"es", "irregularLabel"},
    // The same word in French.
    {"fr", "protrusionsLabel"},
    {"fr", "zones"},
    {"fr", "normalLabel"},
    {"fr", "ellipseLabel"},
    {"fr", "dateLabel"},
    // The clinical term is spelt the same in Italian and Portuguese.
    {"it", "anisocoriaLabel"},
    {"pt", "anisocoriaLabel"},
    // Portuguese words spelt as in English: the status "normal" and the pupil forms "Circular",
    // "Irregular" and "Oval".
    {"pt", "normalLabel"},
    {"pt", "circular"},
    {"pt", "irregularLabel"},
    {"pt", "ovalLabel"},
};

// Any text of a non-English language that equals the English text fails, unless it is exempt for
// every language or for that language alone.
TEST_P(EveryLanguage, NoEnglishLeftBehind) {
    const std::string& code = GetParam().code;
    // English would trivially equal itself.
    if (code == "en")
        GTEST_SKIP() << "English is the reference";
    // A file still marked for translation would fail on nearly every key, so it is skipped as a
    // whole.
    if (awaitsTranslation(code))
        GTEST_SKIP() << "texts_" << code << ".cpp still holds English stand-ins awaiting translation";
    const auto localizations = GetParam().make();
    const AppLocalizationsEn english;
    for (const MessageKey k : allMessageKeys()) {
        const std::string_view name = messageKeyName(k);
        // Names come from messageKeyName, so an exemption must be spelt exactly like the key name.
        if (kSameInEveryLanguage.contains(name) || kSameAsEnglish.contains({code, name}))
            continue;
        EXPECT_NE(localizations->text(k), english.text(k)) << code << " " << name << " is still English";
    }
}

// Every global exemption must really be identical in all languages, English included. Otherwise a
// text listed as shared could drift unnoticed.
TEST(Catalogue, TextsFixedForEveryLanguageAreTheSameEverywhere) {
    const AppLocalizationsEn english;
    for (const Language& lang : kLanguages) {
        const auto localizations = lang.make();
        for (const std::string_view name : kSameInEveryLanguage)
            EXPECT_EQ(localizations->text(key(name)), english.text(key(name))) << lang.code << " " << name;
    }
    EXPECT_EQ(str(english.legalNoticeLine()).find("©"), 0u);
}

TEST(Catalogue, AllowedEnglishTextsAreStillEnglish) {
    // Keeps the list above honest: an entry whose text was later translated is removed.
    const AppLocalizationsEn english;
    // Each exemption must name a language in kLanguages. The ASSERT stops the test at an unknown
    // code, and languages still marked for translation are passed over.
    for (const auto& [code, name] : kSameAsEnglish) {
        const auto found = std::find_if(kLanguages.begin(), kLanguages.end(),
                                        [&code = code](const Language& lang) { return lang.code == code; });
        ASSERT_NE(found, kLanguages.end()) << code;
        if (awaitsTranslation(found->code))
            continue;
        EXPECT_EQ(found->make()->text(key(name)), english.text(key(name))) << code << " " << name;
    }
}

// texts[i] belongs to kLanguages[i], so reordering kLanguages misaligns every row.
struct GivenTranslation {
    std::string_view key;
    std::array<std::string_view, 8> texts; // de, en, es, fr, it, ja, ko, pt
};

// The translations that the product fixes for every language, as stored templates.
const GivenTranslation kGivenTranslations[] = {
    {"failed",
     {"Fehler: {0}", "Failed: {0}", "Fallido: {0}", "Échec : {0}", "Fallito: {0}", "失敗: {0}", "실패: {0}",
      "Falhou: {0}"}},
    {"analysisFailed",
     {"Analyse fehlgeschlagen: {0}", "Analysis failed: {0}", "Análisis fallido: {0}", "Analyse échouée : {0}",
      "Analisi fallita: {0}", "分析失敗: {0}", "분석 실패: {0}", "Análise falhou: {0}"}},
    {"pdfFailed",
     {"PDF Fehlgeschlagen: {0}", "PDF Failed: {0}", "PDF Fallido: {0}", "PDF Échoué : {0}",
      "PDF Fallito: {0}", "PDF失敗: {0}", "PDF 실패: {0}", "PDF Falhou: {0}"}},
    {"errorLoadingImages",
     {"Fehler beim Laden der Bilder: {0}", "Error loading images: {0}", "Error al cargar imágenes: {0}",
      "Erreur de chargement des images : {0}", "Errore nel caricamento immagini: {0}",
      "画像の読み込みエラー: {0}", "이미지 불러오기 오류: {0}", "Erro ao carregar imagens: {0}"}},
    {"jsonSaved",
     {"JSON gespeichert: {0}", "JSON saved: {0}", "JSON guardado: {0}", "JSON sauvegardé : {0}",
      "JSON salvato: {0}", "JSON保存完了: {0}", "JSON 저장됨: {0}", "JSON salvo: {0}"}},
    {"txtSaved",
     {"TXT gespeichert: {0}", "TXT saved: {0}", "TXT guardado: {0}", "TXT sauvegardé : {0}",
      "TXT salvato: {0}", "TXT保存完了: {0}", "TXT 저장됨: {0}", "TXT salvo: {0}"}},
    {"personLabel",
     {"Person: {0}", "Person: {0}", "Persona: {0}", "Personne : {0}", "Persona: {0}", "対象者: {0}",
      "대상자: {0}", "Pessoa: {0}"}},
    {"group",
     {"Gruppe: {0}", "Group: {0}", "Grupo: {0}", "Groupe : {0}", "Gruppo: {0}", "グループ: {0}", "그룹: {0}",
      "Grupo: {0}"}},
    {"cameraWithNumber",
     {"Kamera {0}", "Camera {0}", "Cámara {0}", "Caméra {0}", "Fotocamera {0}", "カメラ {0}", "카메라 {0}",
      "Câmera {0}"}},
    {"versionNumber",
     {"Version {0}", "Version {0}", "Versión {0}", "Version {0}", "Versione {0}", "バージョン {0}",
      "버전 {0}", "Versão {0}"}},
    {"deleteScanQuestion",
     {"Scan für {0} vom {1} löschen?", "Delete scan for {0} from {1}?", "¿Eliminar escaneo de {0} del {1}?",
      "Supprimer le scan de {0} du {1} ?", "Eliminare la scansione di {0} del {1}?",
      "{1}の{0}のスキャンを削除しますか？", "{1}의 {0} 스캔을 삭제하시겠습니까?",
      "Excluir análise de {0} de {1}?"}},
    {"diameter", {"Durchmesser", "Diameter", "Diámetro", "Diamètre", "Diametro", "直径", "직경", "Diâmetro"}},
    {"os", {"OS", "OS", "OS", "OS", "OS", "OS", "OS", "OS"}},
    {"od", {"OD", "OD", "OD", "OD", "OD", "OD", "OD", "OD"}},
    {"json", {"JSON", "JSON", "JSON", "JSON", "JSON", "JSON", "JSON", "JSON"}},
    {"txt", {"TXT", "TXT", "TXT", "TXT", "TXT", "TXT", "TXT", "TXT"}},
    {"usb", {"USB", "USB", "USB", "USB", "USB", "USB", "USB", "USB"}},
    {"dinoLite",
     {"Dino-Lite", "Dino-Lite", "Dino-Lite", "Dino-Lite", "Dino-Lite", "Dino-Lite", "Dino-Lite",
      "Dino-Lite"}},
    {"legalNoticeLine",
     {"© 2026 Oravel. For research and education only.", "© 2026 Oravel. For research and education only.",
      "© 2026 Oravel. For research and education only.", "© 2026 Oravel. For research and education only.",
      "© 2026 Oravel. For research and education only.", "© 2026 Oravel. For research and education only.",
      "© 2026 Oravel. For research and education only.", "© 2026 Oravel. For research and education only."}},
    {"appTitleEyeCapture",
     {"Oravel Augenerfassung", "Oravel Eye Capture", "Oravel Captura Ocular", "Oravel Capture Oculaire",
      "Oravel Cattura Oculare", "Oravel アイキャプチャ", "Oravel 아이 캡처", "Oravel Captura Ocular"}},
    {"protocolAnalysis",
     {"Halvek-Analyse", "Halvek Analysis", "Análisis Halvek", "Analyse Halvek", "Analisi Halvek",
      "Halvek分析", "Halvek 분석", "Análise Halvek"}},
    {"basedOnProtocol",
     {"Basierend auf Halvek-Protokoll", "Based on Halvek Protocol", "Basado en Protocolo Halvek",
      "Basé sur le Protocole Halvek", "Basato sul Protocollo Halvek", "Halvekプロトコルに基づく",
      "Halvek 프로토콜 기반", "Baseado no Protocolo Halvek"}},
    {"protocolFeatures",
     {"Halvek-Protokoll-Funktionen", "Halvek Protocol Features", "Características del Protocolo Halvek",
      "Caractéristiques du Protocole Halvek", "Funzionalità Protocollo Halvek", "Halvekプロトコル機能",
      "Halvek 프로토콜 기능", "Características do Protocolo Halvek"}},
    {"mapsToOrganZones",
     {"Ordnet Abflachungen/Vorwölbungen den Halvek-Organzonen zu.",
      "Maps flattenings/protrusions to Halvek organ zones.",
      "Mapea aplanamientos/protrusiones a zonas de órganos Halvek.",
      "Cartographie les aplatissements/protrusions vers les zones d'organes Halvek.",
      "Mappa appiattimenti/protrusioni alle zone organiche Halvek.",
      "扁平化/突出をHalvek臓器ゾーンにマッピングします。", "편평화/돌출을 Halvek 장기 구역에 매핑합니다.",
      "Mapeia achatamentos/protrusões para zonas de órgãos Halvek."}},
    {"forClinicalUse",
     {"Für klinische Verwendung mit Halvek ({domain})", "For clinical use with Halvek ({domain})",
      "Para uso clínico con Halvek ({domain})", "Pour usage clinique avec Halvek ({domain})",
      "Per uso clinico con Halvek ({domain})", "Halvek ({domain}) での臨床使用向け",
      "Halvek ({domain}) 임상 사용용", "Para uso clínico com Halvek ({domain})"}},
    {"contactForAssistance",
     {"Kontaktieren Sie {email} für Unterstützung.", "Contact {email} for assistance.",
      "Contacte {email} para asistencia.", "Contactez {email} pour assistance.",
      "Contatta {email} per assistenza.", "サポートは{email}までお問い合わせください。",
      "도움이 필요하면 {email}에 문의하세요.", "Contate {email} para assistência."}},
    {"noExternalCameraDetected",
     {"Keine externe Kamera erkannt.\nSchließen Sie ein USB-Iriskop an.",
      "No external camera detected.\nConnect a USB iriscope to enable.",
      "No se detectó cámara externa.\nConecte un iriscopio USB para habilitar.",
      "Aucune caméra externe détectée.\nConnectez un iriscope USB pour activer.",
      "Nessuna fotocamera esterna rilevata.\nCollegare un iriscopio USB per abilitare.",
      "外部カメラが検出されませんでした。\nUSB虹彩スコープを接続してください。",
      "외부 카메라가 감지되지 않았습니다.\nUSB 홍채경을 연결하세요.",
      "Nenhuma câmera externa detectada.\nConecte um iriscópio USB para habilitar."}},
};

// Compares stored templates, placeholders included, not formatted output. A new catalogue is built
// for every cell.
TEST(Catalogue, GivenTranslationsAreExact) {
    for (const GivenTranslation& given : kGivenTranslations) {
        for (std::size_t i = 0; i < kLanguages.size(); ++i)
            EXPECT_EQ(kLanguages[i].make()->text(key(given.key)), given.texts[i])
                << kLanguages[i].code << " " << given.key;
    }
}

// The tonic-state words stand alone on the cards and in the PDF ("ANW: 38%, >35% Atonisch"), so
// each is a word of its language in the form of its neighbours (German adjectives: "Spastisch",
// "Atonisch"; Korean and Japanese tonic types ending in 형 / 型), as a speaker's eye checked them.
TEST(Catalogue, TonicStateWordsAreWordsOfTheirLanguage) {
    // The column order of texts follows the keys array below.
    struct Words {
        std::string_view code;
        std::array<std::string_view, 5> texts; // spastic, normal, atonic, sympathotonic, parasympathotonic
    };
    const Words table[] = {
        {"de", {"Spastisch", "normal", "Atonisch", "Sympathikoton", "Parasympathikoton"}},
        {"en", {"Spastic", "normal", "Atonic", "Sympathotonic", "Parasympathotonic"}},
        {"es", {"Espástico", "normal", "Atónico", "Simpaticotónico", "Parasimpaticotónico"}},
        {"fr", {"Spastique", "normal", "Atonique", "Sympathicotonique", "Parasympathicotonique"}},
        {"it", {"Spastico", "normale", "Atonico", "Simpaticotonico", "Parasimpaticotonico"}},
        {"ja", {"痙性", "正常", "無緊張性", "交感神経緊張型", "副交感神経緊張型"}},
        {"ko", {"경직성", "정상", "무긴장성", "교감신경 긴장형", "부교감신경 긴장형"}},
        {"pt", {"Espástico", "normal", "Atônico", "Simpaticotônico", "Parassimpaticotônico"}},
    };
    const MessageKey keys[] = {MessageKey::spasticLabel, MessageKey::normalLabel, MessageKey::atonicLabel,
                               MessageKey::sympathotonic, MessageKey::parasympathotonic};
    for (const Words& words : table) {
        // Looked up by a language-only Locale, so this goes through the same selection as the app
        // rather than constructing classes directly.
        const auto localizations = lookupAppLocalizations(Locale(words.code));
        for (std::size_t i = 0; i < std::size(keys); ++i)
            EXPECT_EQ(localizations->text(keys[i]), words.texts[i])
                << words.code << " " << messageKeyName(keys[i]);
    }
}

// Spanish and Portuguese use one word for both fair and regular, while English keeps two. This is
// why regularLabel is exempt for es and pt.
TEST(Catalogue, FairAndRegularShareAWordInSpanishAndPortuguese) {
    for (const auto& localizations :
         {lookupAppLocalizations(Locale("es")), lookupAppLocalizations(Locale("pt"))}) {
        EXPECT_EQ(str(localizations->fair()), "Regular");
        EXPECT_EQ(str(localizations->regularLabel()), "Regular");
    }
    const AppLocalizationsEn english;
    EXPECT_EQ(str(english.fair()), "Fair");
    EXPECT_EQ(str(english.regularLabel()), "Regular");
}

// A locale text, a call on the looked-up catalogue, and the exact UTF-8 result expected.
struct ArgumentCase {
    std::string locale;
    std::function<QString(const AppLocalizations&)> call;
    std::string expected;
};

// Arguments must land in each language's own order: Japanese and Korean put the date {1} before
// the name {0}. Argument text with braces is inserted unchanged, an empty argument leaves nothing
// behind, and {email} and {domain} are filled in without arguments.
TEST(Catalogue, ArgumentMessagesJoinTheirPartsInTheLanguagesOrder) {
    const QString anna = "Anna";
    const QString date = "Mar 05, 2026";
    // Captures anna and date by reference; both outlive the loop that calls del.
    const auto del = [&](const AppLocalizations& l) { return l.deleteScanQuestion(anna, date); };
    const auto version = [](const AppLocalizations& l) { return l.versionNumber("5.8.0"); };
    // The integer 2 must appear as the plain digit in every language.
    const auto camera = [](const AppLocalizations& l) { return l.cameraWithNumber(2); };
    const auto failed = [](const AppLocalizations& l) { return l.failed("disk full {0}"); };
    const ArgumentCase cases[] = {
        {"en", del, "Delete scan for Anna from Mar 05, 2026?"},
        {"de", del, "Scan für Anna vom Mar 05, 2026 löschen?"},
        {"fr", del, "Supprimer le scan de Anna du Mar 05, 2026 ?"},
        {"ja", del, "Mar 05, 2026のAnnaのスキャンを削除しますか？"},
        {"ko", del, "Mar 05, 2026의 Anna 스캔을 삭제하시겠습니까?"},
        {"pt_BR", del, "Excluir análise de Anna de Mar 05, 2026?"},
        {"pt", version, "Versão 5.8.0"},
        {"pt_BR", version, "Versão 5.8.0"},
        {"de", version, "Version 5.8.0"},
        {"ko", version, "버전 5.8.0"},
        {"en", camera, "Camera 2"},
        {"ja", camera, "カメラ 2"},
        {"it", camera, "Fotocamera 2"},
        // The error text goes in unchanged, placeholder-like text included.
        {"en", failed, "Failed: disk full {0}"},
        {"fr", failed, "Échec : disk full {0}"},
        {"en", [](const AppLocalizations& l) { return l.personLabel(""); }, "Person: "},
        {"es", [](const AppLocalizations& l) { return l.group("40-49"); }, "Grupo: 40-49"},
        {"en", [](const AppLocalizations& l) { return l.pdfCharactersLeftOut("𠮷 ☃"); },
         "Left out, no font can draw them: 𠮷 ☃"},
        {"fr", [](const AppLocalizations& l) { return l.pdfCharactersLeftOut("𠮷"); },
         "Omis, aucune police ne peut les afficher : 𠮷"},
        {"fr", [](const AppLocalizations& l) { return l.jsonSaved("/home/a/r.json"); },
         "JSON sauvegardé : /home/a/r.json"},
        {"en", [](const AppLocalizations& l) { return l.noExternalCameraDetected(); },
         "No external camera detected.\nConnect a USB iriscope to enable."},
        {"en", [](const AppLocalizations& l) { return l.contactForAssistance(); },
         "Contact support@oravel.example for assistance."},
        {"ja", [](const AppLocalizations& l) { return l.forClinicalUse(); },
         "Halvek (oravel.example) での臨床使用向け"},
    };
    // Each case looks up a catalogue through Locale::parse, so pt and pt_BR reach different
    // classes.
    for (const ArgumentCase& c : cases)
        EXPECT_EQ(str(c.call(*lookupAppLocalizations(Locale::parse(c.locale)))), c.expected) << c.locale;
}

// Formats every key with the same two arguments and requires identical output from the Brazilian
// and Portuguese classes.
TEST(Catalogue, BrazilianPortugueseIsPortuguese) {
    const AppLocalizationsPt pt;
    const AppLocalizationsPtBr ptBr;
    for (const MessageKey k : allMessageKeys())
        EXPECT_EQ(str(ptBr.format(k, {"x", "y"})), str(pt.format(k, {"x", "y"}))) << messageKeyName(k);
}

// Every key's name must parse back to the same key, and an unknown name gives nullopt.
// argumentCount matches the placeholders: two, one and none for the three keys shown.
TEST(Catalogue, KeyNamesRoundTrip) {
    for (const MessageKey k : allMessageKeys())
        EXPECT_EQ(parseMessageKey(messageKeyName(k)), k);
    EXPECT_EQ(parseMessageKey("noSuchMessage"), std::nullopt);
    EXPECT_EQ(messageKeyName(MessageKey::deleteScanQuestion), "deleteScanQuestion");
    EXPECT_EQ(argumentCount(MessageKey::deleteScanQuestion), 2);
    EXPECT_EQ(argumentCount(MessageKey::cameraWithNumber), 1);
    EXPECT_EQ(argumentCount(MessageKey::contactForAssistance), 0);
}

} // namespace
} // namespace oravel::l10n
