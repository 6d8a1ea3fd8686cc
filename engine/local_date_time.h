#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace oravel {

// A wall-clock date and time in the computer's local time zone, without a zone: scan dates are stored
// and shown as the examiner saw the clock. Microsecond resolution.
using LocalDateTime = std::chrono::local_time<std::chrono::microseconds>;

// The local wall-clock time now.
LocalDateTime localNow();

// Builds a local date and time from its fields (no range checks; out-of-range fields carry over).
LocalDateTime makeLocalDateTime(int year, unsigned month, unsigned day, int hour = 0, int minute = 0,
                                int second = 0, int microsecond = 0);

// ISO-8601 local text without a zone: "2024-05-01T14:03:07.125" - milliseconds always, three more digits
// when the microseconds are not zero ("2024-05-01T14:03:07.125250"). Years outside 0..9999 get a sign
// and six digits.
std::string toIsoLocalText(LocalDateTime time);

// Reads ISO-8601 date-time text: "YYYY-MM-DD", optionally followed by 'T' or ' ' and "HH:MM", ":SS",
// a fraction of any length after '.' or ',' (digits past microseconds are dropped), and a zone ("Z",
// "+HH", "+HHMM", "+HH:MM"); basic forms without separators ("20240501T140307") are read too. A text
// with a zone is converted to local time. Empty for anything else, including impossible dates such as
// 2024-02-30 or 25:00.
std::optional<LocalDateTime> parseIsoLocalText(std::string_view text);

} // namespace oravel
