#include "results/stored_text.h"

namespace oravel {

namespace {

// A word longer than this gets a place to break (a zero-width space) after every so many of its
// characters: a wrapped label is as wide as its longest word, and one unbroken name stretched the
// stored results far past the window.
constexpr std::size_t kLongestUnbrokenRun = 24;
constexpr std::string_view kBreakOpportunity = "\u200B";

bool continuesCharacter(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

bool isBlank(char byte) {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

bool isBreakOpportunityAt(std::string_view text, std::size_t i) {
    return text.substr(i, kBreakOpportunity.size()) == kBreakOpportunity;
}

// The byte where the character after the first `characters` ones starts, or npos when the text has
// no more characters than that. The places to break are not counted, so that a shortened text is
// shortened again to itself.
std::size_t cutAfter(std::string_view text, std::size_t characters) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (continuesCharacter(text[i]) || isBreakOpportunityAt(text, i))
            continue;
        if (seen == characters)
            return i;
        ++seen;
    }
    return std::string_view::npos;
}

std::string withBreaksInLongWords(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / kLongestUnbrokenRun * kBreakOpportunity.size());
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char byte = text[i];
        if (isBreakOpportunityAt(text, i)) {
            run = 0;
            out += kBreakOpportunity;
            i += kBreakOpportunity.size() - 1;
            continue;
        }
        if (!continuesCharacter(byte)) {
            if (isBlank(byte)) {
                run = 0;
            } else if (++run > kLongestUnbrokenRun) {
                out += kBreakOpportunity;
                run = 1;
            }
        }
        out += byte;
    }
    return out;
}

} // namespace

std::string shortenedStoredText(std::string_view text, std::size_t most) {
    std::string_view kept = text;
    const std::size_t cut = text.size() > most ? cutAfter(text, most) : std::string_view::npos;
    if (cut != std::string_view::npos)
        kept = text.substr(0, cut);
    std::string out = withBreaksInLongWords(kept);
    if (cut != std::string_view::npos)
        out += "…";
    return out;
}

QString shownStoredText(std::string_view text, std::size_t most) {
    return QString::fromStdString(shortenedStoredText(text, most));
}

QString shownStoredName(std::string_view name) {
    return shownStoredText(name, kShownStoredNameLength);
}

QString describedStoredText(std::string_view text, std::size_t most) {
    if (text.size() <= most || cutAfter(text, most) == std::string_view::npos)
        return {};
    const std::size_t cut = cutAfter(text, kDescribedStoredTextLength);
    const std::string_view described = text.substr(0, cut);
    QString out = QString::fromUtf8(described.data(), static_cast<qsizetype>(described.size()));
    if (cut != std::string_view::npos)
        out += QStringLiteral("…");
    return out;
}

} // namespace oravel
