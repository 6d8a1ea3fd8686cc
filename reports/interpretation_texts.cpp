/*
 * Chooses the interface-language text for a decentration pattern, a pupil form, a zone protrusion
 * or flattening, a zone name and the ANW states. Switches map patterns and forms to pointers to
 * message functions, and small tables keyed on a normalised zone name map the zones. tryLocalized
 * calls the chosen message and, if it throws, returns an English fallback from
 * InterpretationFallbacks or a fixed string. The fallback is looked up before the message is
 * tried, so the first call that uses a table decodes it even when the localized text succeeds. The
 * ANW methods call their messages directly, with no fallback.
 */
#include "reports/interpretation_texts.h"

#include "reports/interpretation_fallbacks.h"

#include <array>
#include <string>
#include <string_view>

namespace oravel {

namespace {

using L = l10n::AppLocalizations;

// One zone key with its message for each eye.
struct ZoneMessages {
    // The normalised zone key, compared with the lower-case, hyphenated form that normalizeZoneKey
    // gives.
    std::string_view key;
    LocalizedMessage right;
    LocalizedMessage left;
};

// "frontal" and "basal" are other spellings of "upper-central" and "lower-basal" and share their
// messages. "upper-nasal" uses one message for both eyes.
constexpr std::array<ZoneMessages, 10> kProtrusionMessages{{
    {"upper-central", &L::protrusionUpperCentralHyperarousal, &L::protrusionUpperCentralPsychomotor},
    {"frontal", &L::protrusionUpperCentralHyperarousal, &L::protrusionUpperCentralPsychomotor},
    {"upper-temporal", &L::protrusionUpperTemporalCranialAuditory,
     &L::protrusionUpperTemporalNeurovegetative},
    {"middle-temporal", &L::protrusionMiddleTemporalCardiacRespiratory,
     &L::protrusionMiddleTemporalPulmonaryCardiac},
    {"lower-temporal", &L::protrusionLowerTemporalHepatobiliaryMetabolic,
     &L::protrusionLowerTemporalSplenicCardiac},
    {"lower-basal", &L::protrusionLowerBasalRenalPelvic, &L::protrusionLowerBasalPelvicRenal},
    {"basal", &L::protrusionLowerBasalRenalPelvic, &L::protrusionLowerBasalPelvicRenal},
    {"lower-nasal", &L::protrusionLowerNasalUrogenital, &L::protrusionLowerNasalLumbosacral},
    {"middle-nasal", &L::protrusionMiddleNasalGastricPancreatic, &L::protrusionMiddleNasalAnxietyCardiac},
    {"upper-nasal", &L::protrusionUpperNasalCognitiveVisual, &L::protrusionUpperNasalCognitiveVisual},
}};

// Same keys and aliases as the protrusion table, but here each eye has its own message in every
// row.
constexpr std::array<ZoneMessages, 10> kFlatteningMessages{{
    {"upper-central", &L::zonePatternUpperCentralMoodEnergy, &L::zonePatternUpperCentralMoodNeurological},
    {"frontal", &L::zonePatternUpperCentralMoodEnergy, &L::zonePatternUpperCentralMoodNeurological},
    {"upper-temporal", &L::zonePatternUpperTemporalCranialAuditory,
     &L::zonePatternUpperTemporalNeurovegetativeSpeech},
    {"middle-temporal", &L::zonePatternMiddleTemporalRespiratoryCardiac,
     &L::zonePatternMiddleTemporalPulmonaryCardiac},
    {"lower-temporal", &L::zonePatternLowerTemporalHepaticMetabolic,
     &L::zonePatternLowerTemporalCardiacSplenic},
    {"lower-basal", &L::zonePatternLowerBasalRenalExtremity, &L::zonePatternLowerBasalRenalEliminative},
    {"basal", &L::zonePatternLowerBasalRenalExtremity, &L::zonePatternLowerBasalRenalEliminative},
    {"lower-nasal", &L::zonePatternLowerNasalUrogenitalPelvic,
     &L::zonePatternLowerNasalUrogenitalLumbosacral},
    {"middle-nasal", &L::zonePatternMiddleNasalOxygenRespiratory,
     &L::zonePatternMiddleNasalCardiacRespiratory},
    {"upper-nasal", &L::zonePatternUpperNasalCognitiveCervicalReflexes,
     &L::zonePatternUpperNasalCognitiveCervicalZones},
}};

struct ZoneLabel {
    std::string_view key;
    LocalizedMessage message;
    // The English text returned when the label message throws; it is read as Latin-1.
    const char* english;
};

// The order does not matter: keys are unique and zoneRow returns the first match.
constexpr std::array<ZoneLabel, 10> kZoneLabels{{
    {"upper-central", &L::upperCentralLabel, "Upper-Central"},
    {"frontal", &L::upperCentralLabel, "Upper-Central"},
    {"upper-nasal", &L::upperNasalLabel, "Upper-Nasal"},
    {"middle-nasal", &L::middleNasalLabel, "Middle-Nasal"},
    {"lower-nasal", &L::lowerNasalLabel, "Lower-Nasal"},
    {"lower-basal", &L::lowerBasalLabel, "Lower-Basal"},
    {"basal", &L::lowerBasalLabel, "Lower-Basal"},
    {"lower-temporal", &L::lowerTemporalLabel, "Lower-Temporal"},
    {"middle-temporal", &L::middleTemporalLabel, "Middle-Temporal"},
    {"upper-temporal", &L::upperTemporalLabel, "Upper-Temporal"},
}};

// By pattern, the message of each eye.
struct PatternMessages {
    LocalizedMessage right;
    LocalizedMessage left;
};

// Upwards reads as frontal and downwards as basal. Centered, temporal, lowerNasal and
// upwardsOutwards give one message for both eyes. The return after the switch covers values
// outside the enumeration.
PatternMessages decentrationMessages(DecentrationPattern pattern) {
    switch (pattern) {
    case DecentrationPattern::centered:
        return {&L::normalPupilPositioning, &L::normalPupilPositioning};
    case DecentrationPattern::frontal:
    case DecentrationPattern::upwards:
        return {&L::frontalPatternRight, &L::frontalPatternLeft};
    case DecentrationPattern::basal:
    case DecentrationPattern::downwards:
        return {&L::basalPatternRight, &L::basalPatternLeft};
    case DecentrationPattern::nasal:
        return {&L::nasalPatternRight, &L::nasalPatternLeft};
    case DecentrationPattern::temporal:
        return {&L::temporalPattern, &L::temporalPattern};
    case DecentrationPattern::middleNasal:
        return {&L::middleNasalPatternRight, &L::middleNasalPatternLeft};
    case DecentrationPattern::middleTemporal:
        return {&L::middleTemporalPatternRight, &L::middleTemporalPatternLeft};
    case DecentrationPattern::upperNasal:
        return {&L::upperNasalPatternRightCognitive, &L::upperNasalPatternLeftCognitive};
    case DecentrationPattern::upperTemporal:
        return {&L::upperTemporalPatternRight, &L::upperTemporalPatternLeft};
    case DecentrationPattern::lowerNasal:
        return {&L::lowerNasalPattern, &L::lowerNasalPattern};
    case DecentrationPattern::lowerTemporal:
        return {&L::lowerTemporalPatternRight, &L::lowerTemporalPatternLeft};
    case DecentrationPattern::upwardsInwards:
        return {&L::upperNasalPatternRightHepatobiliary, &L::upperNasalPatternLeftSplenic};
    case DecentrationPattern::upwardsOutwards:
        return {&L::upperTemporalPattern, &L::upperTemporalPattern};
    }
    return {&L::normalPupilPositioning, &L::normalPupilPositioning};
}

// By pattern, its short name.
LocalizedMessage decentrationLabelMessage(DecentrationPattern pattern) {
    // Unlike the descriptions, every pattern here has its own short name, upwards and downwards
    // included.
    switch (pattern) {
    case DecentrationPattern::centered:
        return &L::centeredNormal;
    case DecentrationPattern::frontal:
        return &L::frontalDecentralization;
    case DecentrationPattern::basal:
        return &L::basalDecentralization;
    case DecentrationPattern::nasal:
        return &L::nasalDecentralization;
    case DecentrationPattern::temporal:
        return &L::temporalDecentralization;
    case DecentrationPattern::middleNasal:
        return &L::middleNasalDecentralization;
    case DecentrationPattern::middleTemporal:
        return &L::middleTemporalDecentralization;
    case DecentrationPattern::upperNasal:
        return &L::upperNasalDecentralization;
    case DecentrationPattern::upperTemporal:
        return &L::upperTemporalDecentralization;
    case DecentrationPattern::lowerNasal:
        return &L::lowerNasalDecentralization;
    case DecentrationPattern::lowerTemporal:
        return &L::lowerTemporalDecentralization;
    case DecentrationPattern::upwards:
        return &L::decentrationUpwards;
    case DecentrationPattern::downwards:
        return &L::decentrationDownwards;
    case DecentrationPattern::upwardsInwards:
        return &L::decentrationUpwardsInwards;
    case DecentrationPattern::upwardsOutwards:
        return &L::decentrationUpwardsOutwards;
    }
    return &L::centeredNormal;
}

// The label and description message of each form.
struct FormMessages {
    LocalizedMessage label;
    LocalizedMessage description;
};

// Each form pairs a short label with a description. A value outside the enumeration reads as a
// circle.
FormMessages pupilFormMessages(PupilFormType form) {
    switch (form) {
    case PupilFormType::circle:
        return {&L::circleNormal, &L::normalCircularPupilForm};
    case PupilFormType::oval:
        return {&L::ovalLabel, &L::mildOvalDeformationPattern};
    case PupilFormType::ovalVertical:
        return {&L::ovalVerticalLabel, &L::verticalOvalPattern};
    case PupilFormType::ovalHorizontal:
        return {&L::ovalHorizontalLabel, &L::horizontalOvalPattern};
    case PupilFormType::ovalDiagonal:
        return {&L::ovalDiagonalLabel, &L::diagonalOvalPattern};
    case PupilFormType::ellipse:
        return {&L::ellipseLabel, &L::ellipticalPupilPattern};
    case PupilFormType::leftObliqueEllipse:
        return {&L::leftObliqueEllipseLabel, &L::leftObliqueEllipsePattern};
    case PupilFormType::unilateralEllipse:
        return {&L::unilateralEllipseLabel, &L::unilateralEllipsePattern};
    case PupilFormType::ventralDivergingEllipse:
        return {&L::ventralDivergingEllipseLabel, &L::ventralDivergingEllipsePattern};
    case PupilFormType::frontalDivergingEllipse:
        return {&L::frontalDivergingEllipseLabel, &L::frontalDivergingEllipsePattern};
    case PupilFormType::chord:
        return {&L::chordLabel, &L::chordLikeDeformationPattern};
    case PupilFormType::irregular:
        return {&L::irregularLabel, &L::irregularFormPattern};
    }
    return {&L::circleNormal, &L::normalCircularPupilForm};
}

// The table's text for the key, or nothing when the key has no entry.
const QString* entry(const FallbackTable& table, std::string_view key) {
    // Points into the table itself. The tables passed here are the static ones, which last until
    // the process ends.
    const auto found = table.find(key);
    return found == table.end() ? nullptr : &found->second;
}

template <typename Row, std::size_t N>
const Row* zoneRow(const std::array<Row, N>& rows, const QString& key) {
    for (const Row& row : rows)
        if (key == QLatin1String(row.key.data(), static_cast<qsizetype>(row.key.size())))
            return &row;
    return nullptr;
}

} // namespace

// Lower-cases, then turns underscores and spaces into hyphens. "Upper_Temporal" and "upper
// temporal" both give "upper-temporal", while "Upper  Temporal" with two spaces gives
// "upper--temporal", which no table holds.
QString normalizeZoneKey(const QString& zone) {
    return zone.toLower().replace(u'_', u'-').replace(u' ', u'-');
}

// Calls the chosen message function on the held localisations. An exception of any type gives the
// fallback instead.
QString InterpretationTexts::tryLocalized(LocalizedMessage message, const QString& fallback) const {
    try {
        return (localizations_.*message)();
    } catch (...) {
        return fallback;
    }
}

QString InterpretationTexts::describeDecentration(DecentrationPattern pattern, bool isRightEye) const {
    const FallbackTable& table = isRightEye ? InterpretationFallbacks::rightDecentrationDescriptions()
                                            : InterpretationFallbacks::leftDecentrationDescriptions();
    // Keyed by the pattern's value name. A pattern missing from the table uses the "centered"
    // text, and an empty string if that is missing too.
    const QString* fallback = entry(table, valueName(pattern));
    if (!fallback)
        fallback = entry(table, "centered");
    const PatternMessages messages = decentrationMessages(pattern);
    return tryLocalized(isRightEye ? messages.right : messages.left, fallback ? *fallback : QString());
}

QString InterpretationTexts::decentrationLabel(DecentrationPattern pattern) const {
    const QString* fallback = entry(InterpretationFallbacks::decentrationNames(), valueName(pattern));
    // With no table entry, the fallback is "Unknown".
    return tryLocalized(decentrationLabelMessage(pattern), fallback ? *fallback : QStringLiteral("Unknown"));
}

QString InterpretationTexts::describePupilForm(PupilFormType form) const {
    const FallbackTable& table = InterpretationFallbacks::pupilFormDescriptions();
    const QString* fallback = entry(table, valueName(form));
    if (!fallback)
        fallback = entry(table, "circle");
    // As for decentration, a form missing from the table falls back to the "circle" text.
    return tryLocalized(pupilFormMessages(form).description, fallback ? *fallback : QString());
}

QString InterpretationTexts::pupilFormLabel(PupilFormType form) const {
    const QString* fallback = entry(InterpretationFallbacks::pupilFormNames(), valueName(form));
    // There is no substitute entry here, so a missing name gives an empty fallback.
    return tryLocalized(pupilFormMessages(form).label, fallback ? *fallback : QString());
}

QString InterpretationTexts::describeProtrusion(const QString& zone, bool isRightEye) const {
    const QString key = normalizeZoneKey(zone);
    const FallbackTable& table = isRightEye ? InterpretationFallbacks::rightProtrusionDescriptions()
                                            : InterpretationFallbacks::leftProtrusionDescriptions();
    // The table is keyed by std::string, so the QString key is converted to UTF-8 for the lookup.
    const QString* found = entry(table, key.toStdString());
    // A zone missing from the table gets the general default text, decoded afresh on this call.
    const QString fallback = found ? *found : InterpretationFallbacks::defaultProtrusionDescription();
    const ZoneMessages* row = zoneRow(kProtrusionMessages, key);
    // For example, zone "Lower Basal" on the right eye normalises to "lower-basal" and picks that
    // row's right-eye message. An unknown zone picks the general sympathetic-hyperactivity
    // message.
    const LocalizedMessage message =
        row ? (isRightEye ? row->right : row->left) : &L::sympatheticHyperactivityDetected;
    return tryLocalized(message, fallback);
}

QString InterpretationTexts::describeFlattening(const QString& zone, bool isRightEye) const {
    const QString key = normalizeZoneKey(zone);
    const FallbackTable& table = isRightEye ? InterpretationFallbacks::rightFlatteningDescriptions()
                                            : InterpretationFallbacks::leftFlatteningDescriptions();
    const QString* found = entry(table, key.toStdString());
    const QString fallback = found ? *found : InterpretationFallbacks::defaultFlatteningDescription();
    const ZoneMessages* row = zoneRow(kFlatteningMessages, key);
    // Mirrors describeProtrusion, using the flattening tables, default text and general message.
    const LocalizedMessage message =
        row ? (isRightEye ? row->right : row->left) : &L::autonomicPatternVariationDetected;
    return tryLocalized(message, fallback);
}

QString InterpretationTexts::zoneLabel(const QString& zone) const {
    const ZoneLabel* row = zoneRow(kZoneLabels, normalizeZoneKey(zone));
    // An unknown zone gives the general "unknown" message, with "Unknown" as its fallback.
    if (!row)
        return tryLocalized(&L::unknown, QStringLiteral("Unknown"));
    // A known zone falls back to its row's English label, so "upper-central" and "frontal" both
    // give "Upper-Central".
    return tryLocalized(row->message, QString::fromLatin1(row->english));
}

QString InterpretationTexts::anwRatioStatusLabel(ANWRatioStatus status) const {
    // The labels are read straight from the localisations, with no fallback. A value outside the
    // enumeration reads as normal.
    switch (status) {
    case ANWRatioStatus::spastic:
        return localizations_.spasticLabel();
    case ANWRatioStatus::normal:
        return localizations_.normalLabel();
    case ANWRatioStatus::atonic:
        return localizations_.atonicLabel();
    }
    return localizations_.normalLabel();
}

QString InterpretationTexts::anwFormTypeLabel(ANWFormType formType) const {
    // Works like the status labels; a value outside the enumeration reads as regular.
    switch (formType) {
    case ANWFormType::regular:
        return localizations_.regularLabel();
    case ANWFormType::drawnIn:
        return localizations_.drawnInLabel();
    case ANWFormType::indented:
        return localizations_.indentedLabel();
    case ANWFormType::lacerated:
        return localizations_.laceratedLabel();
    }
    return localizations_.regularLabel();
}

QString InterpretationTexts::tonicStateLabel(const QString& tonicState) const {
    // Matches are exact and case-sensitive. Any other state, including other capitalisation, comes
    // back unchanged.
    if (tonicState == u"Parasympathotonic")
        return localizations_.parasympathotonic();
    if (tonicState == u"Sympathotonic")
        return localizations_.sympathotonic();
    return tonicState;
}

QString InterpretationTexts::tonicStateDescriptionText(ANWRatioStatus status) const {
    // Only the spastic and atonic states have a text; normal gives an empty string.
    switch (status) {
    case ANWRatioStatus::spastic:
        return localizations_.liminalSensitivityIncreased();
    case ANWRatioStatus::atonic:
        return localizations_.liminalSensitivityDecreased();
    case ANWRatioStatus::normal:
        break;
    }
    return {};
}

QString InterpretationTexts::constrictionText(const ANWAssessment& assessment) const {
    // When both flags are set, the combined message is used; it is tested first so that neither
    // single-zone message is chosen.
    if (assessment.frontalConstricted && assessment.basalConstricted)
        return localizations_.frontalBasalZonesConstricted();
    if (assessment.frontalConstricted)
        return localizations_.frontalZoneConstricted();
    if (assessment.basalConstricted)
        return localizations_.basalZoneConstricted();
    return {};
}

QString InterpretationTexts::shiftClinicalText(const ANWShift& shift, bool isRightEye) const {
    // On the left eye only, a zone name that contains "middle-temporal" after lower-casing gives
    // the fixed left-ventricle message. The name is not normalised, so a spelling with a space or
    // underscore keeps the shift's own text, converted from UTF-8.
    if (!isRightEye && QString::fromStdString(shift.zoneName).toLower().contains(u"middle-temporal"))
        return localizations_.overloadsLeftVentricle();
    return QString::fromStdString(shift.clinicalAssociation);
}

} // namespace oravel
