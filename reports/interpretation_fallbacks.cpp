/*
 * Turns the stored base64 texts into strings. A strict decoder checks the alphabet, length,
 * padding and fill bits, then the bytes are decoded as UTF-8; any failure gives an empty string.
 * Each table becomes a key-to-text map, built by its own function-local static on the first
 * request and reused afterwards. The two default descriptions are decoded anew on every call.
 */
#include "reports/interpretation_fallbacks.h"

#include "reports/interpretation_fallback_tables.h"

#include <QStringDecoder>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace oravel {

namespace {

// Only the standard alphabet has values; '=', '-', '_' and whitespace do not.
std::optional<std::uint8_t> base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return static_cast<std::uint8_t>(c - 'A');
    if (c >= 'a' && c <= 'z')
        return static_cast<std::uint8_t>(c - 'a' + 26);
    if (c >= '0' && c <= '9')
        return static_cast<std::uint8_t>(c - '0' + 52);
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return std::nullopt;
}

std::optional<QByteArray> decodeBase64(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::size_t padding = 0;
    // At most two trailing '=' count as padding. An empty text passes every check and decodes to
    // no bytes.
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
        ++padding;
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(text.size() / 4 * 3));
    std::uint32_t bits = 0;
    int bitCount = 0;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        const std::optional<std::uint8_t> value = base64Value(text[i]);
        if (!value)
            return std::nullopt; // also a third '=' or one in the middle
        // Older bits shift out of the 32-bit word. That does no harm, because only the low
        // bitCount + 8 bits are ever read.
        bits = (bits << 6) | *value;
        bitCount += 6;
        // A final group with one '=' has three symbols, or 18 bits: two bytes come out and the
        // last 2 bits are fill.
        if (bitCount >= 8) {
            bitCount -= 8;
            bytes.append(static_cast<char>((bits >> bitCount) & 0xFF));
        }
    }
    // The bits left over after the last whole byte are fill and must be zero.
    if ((bits & ((1u << bitCount) - 1)) != 0)
        return std::nullopt;
    return bytes;
}

// A bad entry becomes an empty text rather than stopping the build. A repeated key keeps its first
// text, because emplace does not replace.
template <std::size_t N>
FallbackTable decodeTable(const std::array<fallback_data::EncodedEntry, N>& entries) {
    FallbackTable table;
    for (const fallback_data::EncodedEntry& entry : entries)
        table.emplace(std::string(entry.key), decodeBase64Text(entry.base64));
    return table;
}

} // namespace

QString decodeBase64Text(std::string_view base64) {
    const std::optional<QByteArray> bytes = decodeBase64(base64);
    if (!bytes)
        return {};
    // The decoder is stateless, so each call starts fresh. hasError then reports malformed or
    // cut-short UTF-8 in the whole input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(*bytes);
    if (utf8.hasError())
        return {};
    return text;
}

// One function-local static per stored table: each is decoded by the first lookup that needs it.
template <const auto& entries> const FallbackTable& builtTable() {
    // Initialised once, on the first call, under the language's rule for local statics. Later
    // calls return the same map.
    static const FallbackTable table = decodeTable(entries);
    return table;
}

const FallbackTable& InterpretationFallbacks::leftDecentrationDescriptions() {
    return builtTable<fallback_data::kLeftDecentrationDescriptions>();
}

const FallbackTable& InterpretationFallbacks::rightDecentrationDescriptions() {
    return builtTable<fallback_data::kRightDecentrationDescriptions>();
}

const FallbackTable& InterpretationFallbacks::decentrationNames() {
    return builtTable<fallback_data::kDecentrationNames>();
}

const FallbackTable& InterpretationFallbacks::pupilFormDescriptions() {
    return builtTable<fallback_data::kPupilFormDescriptions>();
}

const FallbackTable& InterpretationFallbacks::pupilFormNames() {
    return builtTable<fallback_data::kPupilFormNames>();
}

const FallbackTable& InterpretationFallbacks::leftProtrusionDescriptions() {
    return builtTable<fallback_data::kLeftProtrusionDescriptions>();
}

const FallbackTable& InterpretationFallbacks::rightProtrusionDescriptions() {
    return builtTable<fallback_data::kRightProtrusionDescriptions>();
}

const FallbackTable& InterpretationFallbacks::leftFlatteningDescriptions() {
    return builtTable<fallback_data::kLeftFlatteningDescriptions>();
}

const FallbackTable& InterpretationFallbacks::rightFlatteningDescriptions() {
    return builtTable<fallback_data::kRightFlatteningDescriptions>();
}

// Not cached, so each call decodes the text again.
QString InterpretationFallbacks::defaultProtrusionDescription() {
    return decodeBase64Text(fallback_data::kDefaultProtrusionDescription);
}

QString InterpretationFallbacks::defaultFlatteningDescription() {
    return decodeBase64Text(fallback_data::kDefaultFlatteningDescription);
}

} // namespace oravel
