/*
 * Tests how InterpretationTexts turns findings into report wording. It reads a localisation
 * catalogue and, when the catalogue cannot be read, falls back to the InterpretationFallbacks
 * tables. The fallback tables are checked against both the English catalogue and the analysis' own
 * text functions, so all three give the same wording. Zone keys are normalised for case,
 * underscores and blanks. The alias zones frontal and basal read as upper-central and lower-basal,
 * and unknown zones get default texts. decodeBase64Text's strict rules and the label helpers are
 * covered at the end.
 */
#include "engine/border_deformation.h"
#include "engine/eye_analysis.h"
#include "l10n/app_localizations.h"
#include "reports/interpretation_fallbacks.h"
#include "reports/interpretation_texts.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>

namespace oravel {
namespace {

// Two concrete catalogues; the Japanese one shows that lookups follow whichever catalogue the
// texts object was given.
const l10n::AppLocalizationsEn english;
const l10n::AppLocalizationsJa japanese;

// A catalogue none of whose messages can be read: every lookup with a fallback must then answer its
// decoded English table text.
class UnreadableCatalogue : public l10n::AppLocalizations {
protected:
    // Throwing here makes every catalogue message lookup fail, so each InterpretationTexts call
    // built on this catalogue has to take its fallback path.
    const l10n::MessageTexts& texts() const override { throw std::runtime_error("catalogue unavailable"); }
};
const UnreadableCatalogue unreadable;

// The first ten entries are the table zones, including the frontal and basal aliases. "center",
// the leading blank, the empty key and the upper-case snake spelling check normalisation and the
// unknown-zone defaults.
constexpr std::array<const char*, 14> kZones = {
    "upper-central",
    "frontal",
    "upper-temporal",
    "middle-temporal",
    "lower-temporal",
    "lower-basal",
    "basal",
    "lower-nasal",
    "middle-nasal",
    "upper-nasal",
    "center",
    " upper-nasal",
    "",
    "UPPER_NASAL",
};

// Relies on the enumerators being 0 to n-1 in the order of EnumNames<E>::values; an enum with
// three names yields the values cast from 0, 1 and 2.
template <typename E> std::vector<E> allValues() {
    std::vector<E> values;
    for (std::size_t i = 0; i < EnumNames<E>::values.size(); ++i)
        values.push_back(static_cast<E>(i));
    return values;
}

// The counts pin down how many keys each table has. The alias keys frontal and basal are entries
// of their own whose text equals that of the zone they stand for.
TEST(InterpretationFallbacks, TablesHoldOneEntryPerKey) {
    EXPECT_EQ(InterpretationFallbacks::leftDecentrationDescriptions().size(), 15u);
    EXPECT_EQ(InterpretationFallbacks::rightDecentrationDescriptions().size(), 15u);
    EXPECT_EQ(InterpretationFallbacks::decentrationNames().size(), 15u);
    EXPECT_EQ(InterpretationFallbacks::pupilFormDescriptions().size(), 12u);
    EXPECT_EQ(InterpretationFallbacks::pupilFormNames().size(), 12u);
    for (const FallbackTable* table : {&InterpretationFallbacks::leftProtrusionDescriptions(),
                                       &InterpretationFallbacks::rightProtrusionDescriptions(),
                                       &InterpretationFallbacks::leftFlatteningDescriptions(),
                                       &InterpretationFallbacks::rightFlatteningDescriptions()}) {
        EXPECT_EQ(table->size(), 10u);
        // A blank text would be taken for a real answer, so every stored entry must say something.
        for (const auto& [key, text] : *table)
            EXPECT_FALSE(text.isEmpty()) << key;
        EXPECT_EQ(table->at("frontal"), table->at("upper-central"));
        EXPECT_EQ(table->at("basal"), table->at("lower-basal"));
    }
}

// The stored tables decode, word for word, to the English catalogue's messages: the fallbacks answer
// exactly what the English catalogue answers, lookup by lookup.
TEST(InterpretationFallbacks, DecodeToTheEnglishCatalogueTexts) {
    // Every answer from fromTables comes from the fallbacks, so each comparison below checks one
    // table entry against the English message for the same lookup, for both eyes.
    const InterpretationTexts fromTables(unreadable);
    const InterpretationTexts fromCatalogue(english);
    for (const bool right : {true, false}) {
        for (const DecentrationPattern pattern : allValues<DecentrationPattern>())
            EXPECT_EQ(fromTables.describeDecentration(pattern, right),
                      fromCatalogue.describeDecentration(pattern, right))
                << valueName(pattern) << right;
        // The unknown spellings in kZones are compared too, so the defaults for unmatched zones
        // must also agree.
        for (const char* zone : kZones) {
            EXPECT_EQ(fromTables.describeProtrusion(zone, right),
                      fromCatalogue.describeProtrusion(zone, right))
                << zone;
            EXPECT_EQ(fromTables.describeFlattening(zone, right),
                      fromCatalogue.describeFlattening(zone, right))
                << zone;
        }
    }
    for (const DecentrationPattern pattern : allValues<DecentrationPattern>())
        EXPECT_EQ(fromTables.decentrationLabel(pattern), fromCatalogue.decentrationLabel(pattern))
            << valueName(pattern);
    for (const PupilFormType form : allValues<PupilFormType>()) {
        EXPECT_EQ(fromTables.pupilFormLabel(form), fromCatalogue.pupilFormLabel(form)) << valueName(form);
        EXPECT_EQ(fromTables.describePupilForm(form), fromCatalogue.describePupilForm(form))
            << valueName(form);
    }
    for (const char* zone : kZones)
        EXPECT_EQ(fromTables.zoneLabel(zone), fromCatalogue.zoneLabel(zone)) << zone;
    // The default texts for unmatched zones are exactly the English catalogue's generic messages.
    EXPECT_EQ(InterpretationFallbacks::defaultProtrusionDescription(),
              english.sympatheticHyperactivityDetected());
    EXPECT_EQ(InterpretationFallbacks::defaultFlatteningDescription(),
              english.autonomicPatternVariationDetected());
}

// The fallbacks are also the texts the analysis itself writes into the records.
TEST(InterpretationFallbacks, AreTheAnalysisTexts) {
    // The analysis functions return std::string, hence the toStdString conversions; the tables
    // must reproduce them exactly.
    const InterpretationTexts fromTables(unreadable);
    for (const bool right : {true, false}) {
        for (const DecentrationPattern pattern : allValues<DecentrationPattern>())
            EXPECT_EQ(fromTables.describeDecentration(pattern, right).toStdString(),
                      decentrationPatternText(pattern, right))
                << valueName(pattern);
        for (const char* zone : kZones)
            EXPECT_EQ(fromTables.describeFlattening(zone, right).toStdString(),
                      flatteningAssociation(zone, right))
                << zone;
    }
    for (const DecentrationPattern pattern : allValues<DecentrationPattern>())
        EXPECT_EQ(fromTables.decentrationLabel(pattern).toStdString(), decentrationPatternName(pattern));
    for (const PupilFormType form : allValues<PupilFormType>()) {
        EXPECT_EQ(fromTables.pupilFormLabel(form).toStdString(), pupilFormName(form)) << valueName(form);
        EXPECT_EQ(fromTables.describePupilForm(form).toStdString(), pupilFormText(form)) << valueName(form);
    }
    // Where the analysis writes its default protrusion text, the lookup has a text of the zone's own.
    for (const char* zone :
         {"upper-central", "frontal", "middle-temporal", "lower-temporal", "lower-basal", "basal"})
        for (const bool right : {true, false})
            EXPECT_EQ(fromTables.describeProtrusion(zone, right).toStdString(),
                      protrusionAssociation(zone, right));
    // For the right-eye lower-nasal zone the lookup and the analysis give the same text, but for
    // the right-eye middle-nasal zone they differ.
    EXPECT_EQ(fromTables.describeProtrusion("lower-nasal", true).toStdString(),
              protrusionAssociation("lower-nasal", true));
    EXPECT_NE(fromTables.describeProtrusion("middle-nasal", true).toStdString(),
              protrusionAssociation("middle-nasal", true));
}

// The not-equal check makes sure the Japanese lookup did not fall back to the English label.
TEST(InterpretationTexts, TakeTheCatalogueOfTheInterfaceLanguage) {
    const InterpretationTexts texts(japanese);
    EXPECT_EQ(texts.describePupilForm(PupilFormType::chord), japanese.chordLikeDeformationPattern());
    EXPECT_EQ(texts.zoneLabel("middle-nasal"), japanese.middleNasalLabel());
    EXPECT_NE(texts.zoneLabel("middle-nasal"), english.middleNasalLabel());
}

// An empty decoded text is both the answer for valid empty input and the answer for every rejected
// input.
struct Base64Case {
    const char* encoded;
    QString decoded;
};

// Any deviation gets an empty answer rather than a partial decode: missing or extra padding,
// padding inside, blanks, the URL-safe alphabet, non-zero fill bits or bytes that are not valid
// UTF-8.
TEST(DecodeBase64Text, AcceptsOnlyPaddedStandardBase64OfUtf8) {
    const Base64Case cases[] = {
        {"", ""},
        {"SGVsbG8=", "Hello"},
        {"SGVsbG8h", "Hello!"},
        {"SGk=", "Hi"},
        {"w6k=", QString::fromUtf8("\xC3\xA9")}, // é
        {"44Kq44Oq", QString::fromUtf8("オリ")}, // three-byte sequences
        {"SGVsbG8", ""},                         // missing padding
        {"SGVsbG8==", ""},                       // too much padding
        {"SGVs=bG8", ""},                        // padding inside
        {"SGVs bG8=", ""},                       // a blank
        {"SGVsbG8-", ""},                        // URL-safe alphabet
        {"SGVsbG9=", ""},                        // fill bits not zero
        {"/w==", ""},                            // byte 0xFF: not UTF-8
        {"wyg=", ""},                            // truncated two-byte sequence
    };
    for (const Base64Case& c : cases)
        EXPECT_EQ(decodeBase64Text(c.encoded), c.decoded) << c.encoded;
}

// Leading and trailing blanks are not trimmed but become hyphens, so " upper-nasal" turns into
// "-upper-nasal", which matches no table key.
TEST(NormalizeZoneKey, LowersAndTurnsUnderscoresAndBlanksIntoHyphens) {
    EXPECT_EQ(normalizeZoneKey("Upper_Nasal"), "upper-nasal");
    EXPECT_EQ(normalizeZoneKey("UPPER NASAL"), "upper-nasal");
    EXPECT_EQ(normalizeZoneKey(" upper-nasal"), "-upper-nasal");
    EXPECT_EQ(normalizeZoneKey("upper-nasal "), "upper-nasal-");
}

// The aliases also go through normalisation ("Basal"), and zoneLabel answers the label of the zone
// the alias stands for.
TEST(InterpretationTexts, FrontalAndBasalAreTheUpperCentralAndLowerBasalZones) {
    const InterpretationTexts texts(english);
    for (const bool right : {true, false}) {
        EXPECT_EQ(texts.describeProtrusion("frontal", right),
                  texts.describeProtrusion("upper-central", right));
        EXPECT_EQ(texts.describeFlattening("frontal", right),
                  texts.describeFlattening("upper-central", right));
        EXPECT_EQ(texts.describeProtrusion("basal", right), texts.describeProtrusion("lower-basal", right));
        EXPECT_EQ(texts.describeFlattening("Basal", right), texts.describeFlattening("lower-basal", right));
    }
    EXPECT_EQ(texts.zoneLabel("frontal"), "Upper-Central");
    EXPECT_EQ(texts.zoneLabel("basal"), "Lower-Basal");
}

TEST(InterpretationTexts, ZoneSpellingsNormaliseButALeadingBlankMatchesNothing) {
    const InterpretationTexts texts(english);
    // Each spelling normalises to "upper-nasal" and so reaches the same catalogue messages and
    // label.
    for (const char* spelling : {"Upper-Nasal", "upper_nasal", "upper nasal", "UPPER_NASAL"}) {
        EXPECT_EQ(texts.describeProtrusion(spelling, true), english.protrusionUpperNasalCognitiveVisual())
            << spelling;
        EXPECT_EQ(texts.describeFlattening(spelling, false),
                  english.zonePatternUpperNasalCognitiveCervicalZones());
        EXPECT_EQ(texts.zoneLabel(spelling), "Upper-Nasal");
    }
    // " upper-nasal" normalises to "-upper-nasal", "center" has no entry and "" matches nothing,
    // so all three get the generic texts for both eyes and the catalogue's unknown label.
    for (const char* unknown : {" upper-nasal", "center", ""}) {
        for (const bool right : {true, false}) {
            EXPECT_EQ(texts.describeProtrusion(unknown, right), english.sympatheticHyperactivityDetected())
                << unknown;
            EXPECT_EQ(texts.describeFlattening(unknown, right), english.autonomicPatternVariationDetected());
        }
        EXPECT_EQ(texts.zoneLabel(unknown), english.unknown());
    }
}

// For every listed zone the protrusion text depends on the eye; upper-nasal is the single zone
// where both eyes read the same.
TEST(InterpretationTexts, OnlyTheUpperNasalProtrusionReadsAlikeForBothEyes) {
    const InterpretationTexts texts(english);
    for (const char* zone : {"upper-central", "upper-temporal", "middle-temporal", "lower-temporal",
                             "lower-basal", "lower-nasal", "middle-nasal"})
        EXPECT_NE(texts.describeProtrusion(zone, true), texts.describeProtrusion(zone, false)) << zone;
    EXPECT_EQ(texts.describeProtrusion("upper-nasal", true), texts.describeProtrusion("upper-nasal", false));
}

// Upwards shares its text with frontal and downwards with basal; the four listed patterns read the
// same for both eyes, while upwardsInwards differs by eye.
TEST(InterpretationTexts, DecentrationTextsShareWhereThePatternsDo) {
    const InterpretationTexts texts(english);
    for (const bool right : {true, false}) {
        EXPECT_EQ(texts.describeDecentration(DecentrationPattern::upwards, right),
                  texts.describeDecentration(DecentrationPattern::frontal, right));
        EXPECT_EQ(texts.describeDecentration(DecentrationPattern::downwards, right),
                  texts.describeDecentration(DecentrationPattern::basal, right));
    }
    for (const DecentrationPattern same :
         {DecentrationPattern::centered, DecentrationPattern::temporal, DecentrationPattern::lowerNasal,
          DecentrationPattern::upwardsOutwards})
        EXPECT_EQ(texts.describeDecentration(same, true), texts.describeDecentration(same, false))
            << valueName(same);
    EXPECT_NE(texts.describeDecentration(DecentrationPattern::upwardsInwards, true),
              texts.describeDecentration(DecentrationPattern::upwardsInwards, false));
    EXPECT_EQ(texts.decentrationLabel(DecentrationPattern::upwardsInwards), "Decentration - Upwards-Inwards");
}

// Labels are matched exactly, including the lower-case "normal"; the normal state has an empty
// tonic description.
TEST(InterpretationTexts, NerveWreathLabels) {
    const InterpretationTexts texts(english);
    EXPECT_EQ(texts.anwRatioStatusLabel(ANWRatioStatus::spastic), "Spastic");
    EXPECT_EQ(texts.anwRatioStatusLabel(ANWRatioStatus::normal), "normal");
    EXPECT_EQ(texts.anwRatioStatusLabel(ANWRatioStatus::atonic), "Atonic");
    EXPECT_EQ(texts.anwFormTypeLabel(ANWFormType::drawnIn), "Drawn In");
    EXPECT_EQ(texts.anwFormTypeLabel(ANWFormType::lacerated), "Lacerated");
    EXPECT_EQ(texts.tonicStateDescriptionText(ANWRatioStatus::spastic),
              english.liminalSensitivityIncreased());
    EXPECT_EQ(texts.tonicStateDescriptionText(ANWRatioStatus::atonic), english.liminalSensitivityDecreased());
    EXPECT_EQ(texts.tonicStateDescriptionText(ANWRatioStatus::normal), "");
}

// Only the two exact capitalised spellings are translated; any other spelling, including a
// lower-case one, comes back unchanged.
TEST(InterpretationTexts, TonicStateLabelTranslatesOnlyTheTwoExactStates) {
    const InterpretationTexts texts(japanese);
    EXPECT_EQ(texts.tonicStateLabel("Parasympathotonic"), japanese.parasympathotonic());
    EXPECT_EQ(texts.tonicStateLabel("Sympathotonic"), japanese.sympathotonic());
    EXPECT_EQ(texts.tonicStateLabel("parasympathotonic"), "parasympathotonic");
    EXPECT_EQ(texts.tonicStateLabel("Balanced"), "Balanced");
}

// With neither flag set the text is empty; each of the three other combinations gives its own
// fixed sentence.
TEST(InterpretationTexts, ConstrictionTextByTheTwoFlags) {
    const InterpretationTexts texts(english);
    ANWAssessment anw;
    EXPECT_EQ(texts.constrictionText(anw), "");
    anw.frontalConstricted = true;
    EXPECT_EQ(texts.constrictionText(anw), "Frontal zone of pupillary belt is constricted.");
    anw.basalConstricted = true;
    EXPECT_EQ(texts.constrictionText(anw), "Frontal and basal zones of pupillary belt are constricted.");
    anw.frontalConstricted = false;
    EXPECT_EQ(texts.constrictionText(anw), "Basal zone of pupillary belt is constricted.");
}

// The stored clinical association is replaced by the Japanese message only when the second
// argument is false and the zone is "Middle-temporal"; with true, or with another zone name, the
// stored English text is returned unchanged.
TEST(InterpretationTexts, ShiftClinicalTextReplacesOnlyTheLeftMiddleTemporalText) {
    const InterpretationTexts texts(japanese);
    ANWShift shift;
    shift.zoneName = "Middle-temporal";
    shift.clinicalAssociation = "Respiratory and cardiac autonomic patterns.";
    EXPECT_EQ(texts.shiftClinicalText(shift, true), "Respiratory and cardiac autonomic patterns.");
    EXPECT_EQ(texts.shiftClinicalText(shift, false), japanese.overloadsLeftVentricle());
    shift.zoneName = "Lower temporal";
    EXPECT_EQ(texts.shiftClinicalText(shift, false), "Respiratory and cardiac autonomic patterns.");
}

// tryLocalized takes a catalogue member to call and returns the given fallback only when that call
// throws; a readable catalogue answers its own message.
TEST(InterpretationTexts, TryLocalizedFallsBackOnlyWhenTheMessageCannotBeRead) {
    EXPECT_EQ(InterpretationTexts(english).tryLocalized(&l10n::AppLocalizations::unknown, "x"), "Unknown");
    EXPECT_EQ(InterpretationTexts(unreadable).tryLocalized(&l10n::AppLocalizations::unknown, "x"), "x");
}

} // namespace
} // namespace oravel
