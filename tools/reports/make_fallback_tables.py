#!/usr/bin/env python3
"""Writes reports/interpretation_fallback_tables.cpp: the English fallback texts of the
interpretation lookups, each stored as base64 of its UTF-8 text.

The texts are taken from the English catalogue (l10n/texts_en.cpp) by message key, so a fallback
is always word for word the English message its lookup asks for. Run it again after an English
text of these messages changes:

    python3 tools/reports/make_fallback_tables.py
"""

import base64
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parents[2]
CATALOGUE = ROOT / "l10n" / "texts_en.cpp"
OUTPUT = ROOT / "reports" / "interpretation_fallback_tables.cpp"

ZONE_KEYS = ["upper-central", "frontal", "upper-temporal", "middle-temporal", "lower-temporal",
             "lower-basal", "basal", "lower-nasal", "middle-nasal", "upper-nasal"]

# Per eye and pattern: (right-eye message, left-eye message).
DECENTRATION = {
    "centered": ("normalPupilPositioning", "normalPupilPositioning"),
    "frontal": ("frontalPatternRight", "frontalPatternLeft"),
    "basal": ("basalPatternRight", "basalPatternLeft"),
    "nasal": ("nasalPatternRight", "nasalPatternLeft"),
    "temporal": ("temporalPattern", "temporalPattern"),
    "middleNasal": ("middleNasalPatternRight", "middleNasalPatternLeft"),
    "middleTemporal": ("middleTemporalPatternRight", "middleTemporalPatternLeft"),
    "upperNasal": ("upperNasalPatternRightCognitive", "upperNasalPatternLeftCognitive"),
    "upperTemporal": ("upperTemporalPatternRight", "upperTemporalPatternLeft"),
    "lowerNasal": ("lowerNasalPattern", "lowerNasalPattern"),
    "lowerTemporal": ("lowerTemporalPatternRight", "lowerTemporalPatternLeft"),
    "upwards": ("frontalPatternRight", "frontalPatternLeft"),
    "downwards": ("basalPatternRight", "basalPatternLeft"),
    "upwardsInwards": ("upperNasalPatternRightHepatobiliary", "upperNasalPatternLeftSplenic"),
    "upwardsOutwards": ("upperTemporalPattern", "upperTemporalPattern"),
}

DECENTRATION_NAMES = {
    "centered": "centeredNormal",
    "frontal": "frontalDecentralization",
    "basal": "basalDecentralization",
    "nasal": "nasalDecentralization",
    "temporal": "temporalDecentralization",
    "middleNasal": "middleNasalDecentralization",
    "middleTemporal": "middleTemporalDecentralization",
    "upperNasal": "upperNasalDecentralization",
    "upperTemporal": "upperTemporalDecentralization",
    "lowerNasal": "lowerNasalDecentralization",
    "lowerTemporal": "lowerTemporalDecentralization",
    "upwards": "decentrationUpwards",
    "downwards": "decentrationDownwards",
    "upwardsInwards": "decentrationUpwardsInwards",
    "upwardsOutwards": "decentrationUpwardsOutwards",
}

# Per form: (label message, description message).
PUPIL_FORMS = {
    "circle": ("circleNormal", "normalCircularPupilForm"),
    "oval": ("ovalLabel", "mildOvalDeformationPattern"),
    "ovalVertical": ("ovalVerticalLabel", "verticalOvalPattern"),
    "ovalHorizontal": ("ovalHorizontalLabel", "horizontalOvalPattern"),
    "ovalDiagonal": ("ovalDiagonalLabel", "diagonalOvalPattern"),
    "ellipse": ("ellipseLabel", "ellipticalPupilPattern"),
    "leftObliqueEllipse": ("leftObliqueEllipseLabel", "leftObliqueEllipsePattern"),
    "unilateralEllipse": ("unilateralEllipseLabel", "unilateralEllipsePattern"),
    "ventralDivergingEllipse": ("ventralDivergingEllipseLabel", "ventralDivergingEllipsePattern"),
    "frontalDivergingEllipse": ("frontalDivergingEllipseLabel", "frontalDivergingEllipsePattern"),
    "chord": ("chordLabel", "chordLikeDeformationPattern"),
    "irregular": ("irregularLabel", "irregularFormPattern"),
}

# Per zone key: (right-eye message, left-eye message); "frontal" and "basal" share the texts of
# "upper-central" and "lower-basal".
PROTRUSIONS = {
    "upper-central": ("protrusionUpperCentralHyperarousal", "protrusionUpperCentralPsychomotor"),
    "upper-temporal": ("protrusionUpperTemporalCranialAuditory", "protrusionUpperTemporalNeurovegetative"),
    "middle-temporal": ("protrusionMiddleTemporalCardiacRespiratory", "protrusionMiddleTemporalPulmonaryCardiac"),
    "lower-temporal": ("protrusionLowerTemporalHepatobiliaryMetabolic", "protrusionLowerTemporalSplenicCardiac"),
    "lower-basal": ("protrusionLowerBasalRenalPelvic", "protrusionLowerBasalPelvicRenal"),
    "lower-nasal": ("protrusionLowerNasalUrogenital", "protrusionLowerNasalLumbosacral"),
    "middle-nasal": ("protrusionMiddleNasalGastricPancreatic", "protrusionMiddleNasalAnxietyCardiac"),
    "upper-nasal": ("protrusionUpperNasalCognitiveVisual", "protrusionUpperNasalCognitiveVisual"),
}

FLATTENINGS = {
    "upper-central": ("zonePatternUpperCentralMoodEnergy", "zonePatternUpperCentralMoodNeurological"),
    "upper-temporal": ("zonePatternUpperTemporalCranialAuditory", "zonePatternUpperTemporalNeurovegetativeSpeech"),
    "middle-temporal": ("zonePatternMiddleTemporalRespiratoryCardiac", "zonePatternMiddleTemporalPulmonaryCardiac"),
    "lower-temporal": ("zonePatternLowerTemporalHepaticMetabolic", "zonePatternLowerTemporalCardiacSplenic"),
    "lower-basal": ("zonePatternLowerBasalRenalExtremity", "zonePatternLowerBasalRenalEliminative"),
    "lower-nasal": ("zonePatternLowerNasalUrogenitalPelvic", "zonePatternLowerNasalUrogenitalLumbosacral"),
    "middle-nasal": ("zonePatternMiddleNasalOxygenRespiratory", "zonePatternMiddleNasalCardiacRespiratory"),
    "upper-nasal": ("zonePatternUpperNasalCognitiveCervicalReflexes", "zonePatternUpperNasalCognitiveCervicalZones"),
}

ZONE_ALIASES = {"frontal": "upper-central", "basal": "lower-basal"}


def read_catalogue():
    pattern = re.compile(r'\{MessageKey::(\w+), "((?:[^"\\]|\\.)*)"\}')
    texts = {}
    for key, text in pattern.findall(CATALOGUE.read_text(encoding="utf-8")):
        texts[key] = text.encode("utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8")
    return texts


def zone_table(table, side):
    return [(zone, table[ZONE_ALIASES.get(zone, zone)][side]) for zone in ZONE_KEYS]


def main():
    texts = read_catalogue()
    tables = [
        ("kRightDecentrationDescriptions", [(k, v[0]) for k, v in DECENTRATION.items()]),
        ("kLeftDecentrationDescriptions", [(k, v[1]) for k, v in DECENTRATION.items()]),
        ("kDecentrationNames", list(DECENTRATION_NAMES.items())),
        ("kPupilFormDescriptions", [(k, v[1]) for k, v in PUPIL_FORMS.items()]),
        ("kPupilFormNames", [(k, v[0]) for k, v in PUPIL_FORMS.items()]),
        ("kRightProtrusionDescriptions", zone_table(PROTRUSIONS, 0)),
        ("kLeftProtrusionDescriptions", zone_table(PROTRUSIONS, 1)),
        ("kRightFlatteningDescriptions", zone_table(FLATTENINGS, 0)),
        ("kLeftFlatteningDescriptions", zone_table(FLATTENINGS, 1)),
    ]
    singles = [
        ("kDefaultProtrusionDescription", "sympatheticHyperactivityDetected"),
        ("kDefaultFlatteningDescription", "autonomicPatternVariationDetected"),
    ]

    def encoded(message):
        return base64.b64encode(texts[message].encode("utf-8")).decode("ascii")

    out = [
        "// Generated by tools/reports/make_fallback_tables.py from l10n/texts_en.cpp; do not edit.",
        "// Each text is the base64 of its UTF-8 bytes; the comment names the English message it holds.",
        "",
        '#include "reports/interpretation_fallback_tables.h"',
        "",
        "namespace oravel::fallback_data {",
        "",
        "// clang-format off",
    ]
    for name, entries in tables:
        out.append(f"const std::array<EncodedEntry, {len(entries)}> {name}{{{{")
        for key, message in entries:
            out.append(f'    {{"{key}", "{encoded(message)}"}}, // {message}')
        out.append("}};")
        out.append("")
    for name, message in singles:
        out.append(f'const std::string_view {name} = "{encoded(message)}"; // {message}')
    out.append("// clang-format on")
    out.append("")
    out.append("} // namespace oravel::fallback_data")
    OUTPUT.write_text("\n".join(out) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
