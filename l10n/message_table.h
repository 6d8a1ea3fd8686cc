#pragma once

// Format of the language tables
// =============================
//
// Each interface language is one file l10n/texts_<code>.cpp (en, de, es, fr, it, ja, ko, pt; pt_BR
// reuses pt), compiled into the program (l10n/CMakeLists.txt globs texts_*.cpp). A file has exactly
// this shape:
//
//     #include "l10n/message_table.h"
//     namespace oravel::l10n {
//     namespace {
//     constexpr auto kEntries = std::to_array<MessageEntry>({
//         {MessageKey::appTitleEyeCapture, "Oravel Augenerfassung"},
//         ...one entry for each of the 411 keys of l10n/message_keys.h...
//     });
//     static_assert(isCompleteTable(kEntries), "German catalogue incomplete");
//     } // namespace
//     const MessageTexts kTextsDe = toTextArray(kEntries);
//     } // namespace oravel::l10n
//
// The exported array is named kTexts + the code with a capital first letter: kTextsEn, kTextsDe,
// kTextsEs, kTextsFr, kTextsIt, kTextsJa, kTextsKo, kTextsPt (declared below). Entries may come in
// any order; the order of message_keys.h is the readable one.
//
// Texts are UTF-8 and are stored exactly as shown, with these placeholders:
//   {0}, {1}   the arguments of the fourteen argument messages, in the order of the operation
//              (deleteScanQuestion: {0} = name, {1} = date; every other one has only {0}).
//              A language may place them anywhere, e.g. ja "{1}の{0}のスキャンを削除しますか？".
//   {email}    the support address, in contactForAssistance.
//   {domain}   the organisation's web domain, in forClinicalUse.
// A line break is "\n" inside the text. Nothing else is special: no escaping, no plural forms.
//
// isCompleteTable is true exactly when every key occurs once and no text is empty (no message has
// an empty text, so an empty one is always a slip). A file that still starts with the line
// "// TRANSLATE" holds English stand-in texts awaiting translation.

#include "l10n/message_keys.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace oravel::l10n {

struct MessageEntry {
    MessageKey key;
    std::string_view text;
};

// One language: the text of each message, indexed by messageIndex(key).
using MessageTexts = std::array<std::string_view, kMessageCount>;

template <std::size_t N> constexpr bool isCompleteTable(const std::array<MessageEntry, N>& entries) {
    if (N != kMessageCount)
        return false;
    std::array<bool, kMessageCount> seen{};
    for (const MessageEntry& entry : entries) {
        const std::size_t index = messageIndex(entry.key);
        if (index >= kMessageCount || seen[index] || entry.text.empty())
            return false;
        seen[index] = true;
    }
    return true;
}

template <std::size_t N> constexpr MessageTexts toTextArray(const std::array<MessageEntry, N>& entries) {
    static_assert(N == kMessageCount, "a language table needs one entry per message key");
    MessageTexts texts{};
    for (const MessageEntry& entry : entries)
        texts[messageIndex(entry.key)] = entry.text;
    return texts;
}

extern const MessageTexts kTextsDe;
extern const MessageTexts kTextsEn;
extern const MessageTexts kTextsEs;
extern const MessageTexts kTextsFr;
extern const MessageTexts kTextsIt;
extern const MessageTexts kTextsJa;
extern const MessageTexts kTextsKo;
extern const MessageTexts kTextsPt;

} // namespace oravel::l10n
