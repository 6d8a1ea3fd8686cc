#pragma once

#include <QString>

#include <map>
#include <string>
#include <string_view>

namespace oravel {

// base64 (RFC 4648, standard alphabet, padded) of UTF-8 text back to the text. Anything that is not
// exactly that - a stray character, a wrong length, misplaced padding, malformed UTF-8 - gives "".
QString decodeBase64Text(std::string_view base64);

// Key (enumeration value name or zone key) to English text.
using FallbackTable = std::map<std::string, QString, std::less<>>;

// The English texts that the interpretation lookups fall back to when a message cannot be read.
// The program stores them only in encoded form; each table is decoded on its first use and kept
// until the process ends. Interface thread only (the first use builds the table).
class InterpretationFallbacks {
public:
    static const FallbackTable& leftDecentrationDescriptions();
    static const FallbackTable& rightDecentrationDescriptions();
    static const FallbackTable& decentrationNames();
    static const FallbackTable& pupilFormDescriptions();
    static const FallbackTable& pupilFormNames();
    static const FallbackTable& leftProtrusionDescriptions();
    static const FallbackTable& rightProtrusionDescriptions();
    static const FallbackTable& leftFlatteningDescriptions();
    static const FallbackTable& rightFlatteningDescriptions();

    // Decoded on each use.
    static QString defaultProtrusionDescription();
    static QString defaultFlatteningDescription();
};

} // namespace oravel
