/*
 * Formats a local time by walking the pattern in runs of one repeated character. Each run of a
 * known letter becomes a date or time field, and any other run is copied as it is. The calendar
 * date and the time of day are split off with std::chrono calendar types.
 */
#include "reports/date_format.h"

#include <array>
#include <chrono>

namespace oravel {

namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December",
};

// The sign goes before the zeros: padded(-5, 3) gives "-005". A value wider than `width` is never
// cut.
std::string padded(long long value, int width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

} // namespace

std::string formatDatePattern(LocalDateTime time, std::string_view pattern) {
    using namespace std::chrono;
    // Flooring to whole days keeps times before the epoch on the right day. The clock part is the
    // time since that midnight.
    const local_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss<microseconds> clock{time - day};
    const int month = static_cast<int>(static_cast<unsigned>(date.month()));

    std::string out;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        switch (c) {
        case 'y':
            // The run length only pads, so "yy" still gives a four-digit year such as 2026.
            out += padded(static_cast<int>(date.year()), static_cast<int>(run));
            break;
        case 'M':
            // Five or more Ms also give the full name. One or two Ms give the month number padded
            // to that width.
            if (run >= 4)
                out += kMonthNames[static_cast<std::size_t>(month - 1)];
            else if (run == 3)
                out += kMonthNames[static_cast<std::size_t>(month - 1)].substr(0, 3);
            else
                out += padded(month, static_cast<int>(run));
            break;
        case 'd':
            out += padded(static_cast<unsigned>(date.day()), static_cast<int>(run));
            break;
        case 'H':
            out += padded(clock.hours().count(), static_cast<int>(run));
            break;
        case 'm':
            out += padded(clock.minutes().count(), static_cast<int>(run));
            break;
        case 's':
            out += padded(clock.seconds().count(), static_cast<int>(run));
            break;
        default:
            out.append(run, c);
            break;
        }
        i += run;
    }
    return out;
}

std::string reportDateText(LocalDateTime time) {
    return formatDatePattern(time, "MMMM dd, yyyy HH:mm");
}

} // namespace oravel
