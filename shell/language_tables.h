#pragma once

#include <QString>

#include <string_view>

namespace oravel {

// Small per-language texts that live outside the message catalogue, looked up by language code
// ("pt" for Brazilian Portuguese); a code without an entry gets the English one.

// The operating-system window title after a language was chosen: "Oravel - Research Edition".
QString windowTitleForLanguage(std::string_view languageCode);

// The title shown in the application's own title bar: "Oravel", "Oravel (JP)".
QString appTitleForLanguage(std::string_view languageCode);

// The notice after a language change: its title, and the start of its message (the chosen
// language's native name follows after a space).
QString languageNoticeTitle(std::string_view languageCode);
QString languageNoticeMessageStart(std::string_view languageCode);

} // namespace oravel
