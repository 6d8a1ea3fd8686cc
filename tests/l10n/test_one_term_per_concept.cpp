#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace oravel::l10n {
namespace {

// The concepts whose names drifted apart between keys once; English, which is fixed, decides which
// keys speak of each concept.
struct Concept {
    const char* name;
    const char* englishPattern;
};

constexpr std::array<Concept, 8> kConcepts = {{
    {"pupil", R"(\bpupil)"},
    {"iris", R"(\biris\b)"},
    {"nerve wreath", R"(nerve wreath)"},
    {"decentration", R"(decentrat|decentraliz)"},
    {"anisocoria", R"(anisocoria)"},
    {"scan", R"(\bscans?\b)"},
    {"report", R"(\breports?\b)"},
    {"person", R"(\bperson|\bpatient)"}, // the examined person is never a patient in these texts
}};

// Each language's one term per concept, in the order of the concepts above. A term is the stem
// that every inflected form shares ("pupill" for pupilla and pupillare); case is not compared.
struct Glossary {
    const char* code;
    std::function<std::unique_ptr<AppLocalizations>()> make;
    std::array<const char*, kConcepts.size()> terms;
};

template <typename T> std::function<std::unique_ptr<AppLocalizations>()> maker() {
    return [] { return std::make_unique<T>(); };
}

const Glossary kGlossaries[] = {
    {"ja",
     maker<AppLocalizationsJa>(),
     {"瞳孔", "虹彩", "自律神経環", "偏位", "瞳孔不同", "スキャン", "レポート", "対象者"}},
    {"ko",
     maker<AppLocalizationsKo>(),
     {"동공", "홍채", "자율신경환", "편위", "동공부동", "스캔", "보고서", "대상자"}},
    {"it",
     maker<AppLocalizationsIt>(),
     {"pupill", "iride", "corona nervosa", "decentramento", "anisocoria", "scansion", "report", "person"}},
    {"pt",
     maker<AppLocalizationsPt>(),
     {"pupil", "íris", "coroa nervosa", "descentração", "anisocoria", "análise", "relatório", "pessoa"}},
    {"de",
     maker<AppLocalizationsDe>(),
     {"pupill", "iris", "nervenkranz", "dezentrierung", "anisokorie", "scan", "bericht", "person"}},
    {"es",
     maker<AppLocalizationsEs>(),
     {"pupil", "iris", "corona nerviosa", "descentración", "anisocoria", "escaneo", "informe", "persona"}},
    {"fr",
     maker<AppLocalizationsFr>(),
     {"pupill", "iris", "couronne nerveuse", "décentration", "anisocorie", "scan", "rapport", "personne"}},
};

class EveryGlossary : public testing::TestWithParam<Glossary> {};

INSTANTIATE_TEST_SUITE_P(Catalogue, EveryGlossary, testing::ValuesIn(kGlossaries),
                         [](const auto& info) { return std::string(info.param.code); });

TEST_P(EveryGlossary, EveryKeyOfAConceptUsesTheLanguagesOneTerm) {
    const AppLocalizationsEn english;
    const auto localizations = GetParam().make();
    for (std::size_t c = 0; c < kConcepts.size(); ++c) {
        const QRegularExpression speaksOf(QString::fromUtf8(kConcepts[c].englishPattern),
                                          QRegularExpression::CaseInsensitiveOption);
        const QString term = QString::fromUtf8(GetParam().terms[c]);
        int keys = 0;
        for (const MessageKey k : allMessageKeys()) {
            if (!speaksOf.match(english.format(k, {})).hasMatch())
                continue;
            ++keys;
            const QString text = localizations->format(k, {});
            EXPECT_TRUE(text.contains(term, Qt::CaseInsensitive))
                << GetParam().code << " " << messageKeyName(k) << " names the " << kConcepts[c].name
                << " without \"" << term.toStdString() << "\": " << text.toStdString();
        }
        EXPECT_GT(keys, 0) << "no English text speaks of the " << kConcepts[c].name;
    }
}

} // namespace
} // namespace oravel::l10n
