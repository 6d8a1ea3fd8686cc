#pragma once

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

// Texts read from a stored row, bounded before a screen draws them. A row comes from outside the
// program (another tool may have written the database): a name or a result text of a million
// characters took seconds to lay out on the interface thread, every time it was shown.
namespace oravel {

// The most characters of a stored text a screen shows: more than any text the analysis writes into
// a result. A name gets fewer, far more than a person's name has: it is shown large, and wrapped
// where the stored results show it.
inline constexpr std::size_t kShownStoredTextLength = 300;
inline constexpr std::size_t kShownStoredNameLength = 100;

// The first `most` characters of the UTF-8 `text`, followed by "…" when it goes on;
// the text itself when it is no longer. Cut between two characters, never inside one. A word of
// more than 24 characters gets a zero-width space after every 24, where a wrapped line may break; a
// zero-width space already there counts as such a place, not as a character, so that a shortened
// text shortened again stays as it is.
std::string shortenedStoredText(std::string_view text, std::size_t most = kShownStoredTextLength);
QString shownStoredText(std::string_view text, std::size_t most = kShownStoredTextLength);
// A stored name, shortened to kShownStoredNameLength characters.
QString shownStoredName(std::string_view name);

// The most characters of a stored text that an assistive technology reads in the description of its
// shortened form: as many as the program's own person form takes into a name, so that every name the
// program could have stored is read whole. More would be copied and sent on the interface thread.
inline constexpr std::size_t kDescribedStoredTextLength = 32767;

// What an assistive technology reads as the description of the text shownStoredText(text, most)
// shortens: the text itself, or its first kDescribedStoredTextLength characters and "…" when it goes
// on. Empty when shownStoredText keeps the text whole.
QString describedStoredText(std::string_view text, std::size_t most = kShownStoredTextLength);

} // namespace oravel
