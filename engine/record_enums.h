#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace oravel {

// Enumerations of the result records. They are stored and exchanged by value name, never by index, so the
// declaration order below only matters where a caller iterates the values.

enum class Sex { male, female };

enum class AnisocoriaSeverity { none, mild, moderate, severe };

enum class PupilSizeStatus { belowNormal, normal, aboveNormal };

enum class PupilFormType {
    circle,
    oval,
    ovalVertical,
    ovalHorizontal,
    ovalDiagonal,
    ellipse,
    leftObliqueEllipse,
    unilateralEllipse,
    ventralDivergingEllipse,
    frontalDivergingEllipse,
    chord,
    irregular,
};

enum class AnomalyType { flattening, protrusion };

enum class FindingSignificance { withinLimits, mild, moderate, significant };

enum class DecentrationPattern {
    centered,
    frontal,
    basal,
    nasal,
    temporal,
    middleNasal,
    middleTemporal,
    upperNasal,
    upperTemporal,
    lowerNasal,
    lowerTemporal,
    upwards,
    downwards,
    upwardsInwards,
    upwardsOutwards,
};

enum class ANWFormType { regular, drawnIn, indented, lacerated };

enum class ANWRatioStatus { spastic, normal, atonic };

// Type name and value names of each enumeration, indexed by the enumerator's value.
template <typename E> struct EnumNames;

template <> struct EnumNames<Sex> {
    static constexpr std::string_view type = "Sex";
    static constexpr std::array<std::string_view, 2> values{"male", "female"};
};
template <> struct EnumNames<AnisocoriaSeverity> {
    static constexpr std::string_view type = "AnisocoriaSeverity";
    static constexpr std::array<std::string_view, 4> values{"none", "mild", "moderate", "severe"};
};
template <> struct EnumNames<PupilSizeStatus> {
    static constexpr std::string_view type = "PupilSizeStatus";
    static constexpr std::array<std::string_view, 3> values{"belowNormal", "normal", "aboveNormal"};
};
template <> struct EnumNames<PupilFormType> {
    static constexpr std::string_view type = "PupilFormType";
    static constexpr std::array<std::string_view, 12> values{
        "circle",
        "oval",
        "ovalVertical",
        "ovalHorizontal",
        "ovalDiagonal",
        "ellipse",
        "leftObliqueEllipse",
        "unilateralEllipse",
        "ventralDivergingEllipse",
        "frontalDivergingEllipse",
        "chord",
        "irregular",
    };
};
template <> struct EnumNames<AnomalyType> {
    static constexpr std::string_view type = "AnomalyType";
    static constexpr std::array<std::string_view, 2> values{"flattening", "protrusion"};
};
template <> struct EnumNames<FindingSignificance> {
    static constexpr std::string_view type = "FindingSignificance";
    static constexpr std::array<std::string_view, 4> values{"withinLimits", "mild", "moderate",
                                                            "significant"};
};
template <> struct EnumNames<DecentrationPattern> {
    static constexpr std::string_view type = "DecentrationPattern";
    static constexpr std::array<std::string_view, 15> values{
        "centered",      "frontal",        "basal",      "nasal",          "temporal",
        "middleNasal",   "middleTemporal", "upperNasal", "upperTemporal",  "lowerNasal",
        "lowerTemporal", "upwards",        "downwards",  "upwardsInwards", "upwardsOutwards",
    };
};
template <> struct EnumNames<ANWFormType> {
    static constexpr std::string_view type = "ANWFormType";
    static constexpr std::array<std::string_view, 4> values{"regular", "drawnIn", "indented", "lacerated"};
};
template <> struct EnumNames<ANWRatioStatus> {
    static constexpr std::string_view type = "ANWRatioStatus";
    static constexpr std::array<std::string_view, 3> values{"spastic", "normal", "atonic"};
};

// The value name as stored and exchanged: valueName(PupilFormType::ovalVertical) == "ovalVertical".
template <typename E> constexpr std::string_view valueName(E value) {
    return EnumNames<E>::values[static_cast<std::size_t>(value)];
}

// The first value whose name equals `name` exactly (case matters); empty when none does.
template <typename E> constexpr std::optional<E> parseValueName(std::string_view name) {
    for (std::size_t i = 0; i < EnumNames<E>::values.size(); ++i)
        if (EnumNames<E>::values[i] == name)
            return static_cast<E>(i);
    return std::nullopt;
}

// The form used where a value is printed whole: "Sex.male", "PupilFormType.ovalVertical".
template <typename E> std::string enumText(E value) {
    std::string text(EnumNames<E>::type);
    text += '.';
    text += valueName(value);
    return text;
}

// Parses the enumText form back; empty for another type's prefix or an unknown value.
template <typename E> std::optional<E> parseEnumText(std::string_view text) {
    constexpr std::string_view type = EnumNames<E>::type;
    if (text.size() <= type.size() + 1 || text.substr(0, type.size()) != type || text[type.size()] != '.')
        return std::nullopt;
    return parseValueName<E>(text.substr(type.size() + 1));
}

} // namespace oravel
