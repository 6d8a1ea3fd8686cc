#pragma once

#include "engine/local_date_time.h"

#include <string>
#include <string_view>

namespace oravel {

// Formats a local time with a date pattern of the kind reports and lists use: "yyyy" year, "MMMM"
// month name, "MMM" short month name, "MM" month, "dd" day, "HH" hour (00-23), "mm" minutes, "ss"
// seconds; every other character is copied. Month names are English whatever the interface
// language: "MMMM dd, yyyy HH:mm" gives "March 03, 2026 14:05".
std::string formatDatePattern(LocalDateTime time, std::string_view pattern);

// The date line the text and PDF reports share: "March 03, 2026 14:05".
std::string reportDateText(LocalDateTime time);

} // namespace oravel
