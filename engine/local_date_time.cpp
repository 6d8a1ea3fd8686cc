/*
 * Converts between local wall-clock times and ISO-8601 text, and reads the current local time. An
 * instant from the system clock goes through the C library's local-time conversion, and the fields
 * it yields are rebuilt with makeLocalDateTime. Parsing returns text without a zone as it stands.
 * Text with a zone is sent through UTC and then through that same conversion.
 */
#include "engine/local_date_time.h"

#include <cstdio>
#include <ctime>
#include <regex>

namespace oravel {
namespace {

using namespace std::chrono;

std::tm localFields(std::time_t seconds) {
    std::tm fields{};
#ifdef _WIN32
    // Both reentrant forms fill the caller's struct rather than a shared static one. Their
    // argument orders differ.
    localtime_s(&fields, &seconds);
#else
    localtime_r(&seconds, &fields);
#endif
    return fields;
}

LocalDateTime localFromSystem(sys_time<microseconds> time) {
    // time_t holds whole seconds, so the fraction is kept aside and added back. Flooring keeps
    // that fraction non-negative for times before 1970: 12.345678 s gives 12 s plus 345678
    // microseconds.
    const sys_seconds whole = floor<seconds>(time);
    const std::tm f = localFields(system_clock::to_time_t(whole));
    // tm_year counts from 1900 and tm_mon from 0.
    return makeLocalDateTime(f.tm_year + 1900, static_cast<unsigned>(f.tm_mon + 1),
                             static_cast<unsigned>(f.tm_mday), f.tm_hour, f.tm_min, f.tm_sec,
                             static_cast<int>((time - whole).count()));
}

int toInt(const std::ssub_match& match) {
    // An optional group that took no part counts as zero, such as the missing seconds of
    // "2024-05-01T14:03".
    return match.matched ? std::stoi(match.str()) : 0;
}

} // namespace

LocalDateTime localNow() {
    return localFromSystem(floor<microseconds>(system_clock::now()));
}

LocalDateTime makeLocalDateTime(int year, unsigned month, unsigned day, int hour, int minute, int second,
                                int microsecond) {
    return local_days{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}} +
           hours{hour} + minutes{minute} + seconds{second} + microseconds{microsecond};
}

std::string toIsoLocalText(LocalDateTime time) {
    // Flooring, not truncation, keeps the time of day between 0 and 24 hours for times before
    // 1970.
    const local_days date = floor<days>(time);
    const year_month_day ymd{date};
    const hh_mm_ss<microseconds> clock{time - date};
    const int year = static_cast<int>(ymd.year());
    const auto micros = static_cast<int>(clock.subseconds().count());

    char text[48];
    // The sign is written by the format and the magnitude by the number: -12345 becomes "-012345".
    const char* yearFormat = year >= 0 && year <= 9999 ? "%04d" : (year < 0 ? "-%06d" : "+%06d");
    int length = std::snprintf(text, sizeof text, yearFormat, year < 0 ? -year : year);
    // 125250 microseconds is written as "125" here and "250" below.
    length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length),
                            "-%02u-%02uT%02d:%02d:%02d.%03d", static_cast<unsigned>(ymd.month()),
                            static_cast<unsigned>(ymd.day()), static_cast<int>(clock.hours().count()),
                            static_cast<int>(clock.minutes().count()),
                            static_cast<int>(clock.seconds().count()), micros / 1000);
    if (micros % 1000 != 0)
        std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), "%03d", micros % 1000);
    return text;
}

std::optional<LocalDateTime> parseIsoLocalText(std::string_view text) {
    // Extended and basic ISO-8601 forms as SQLite, Dart and other writers produce them.
    static const std::regex pattern(R"(([+-]?\d{4,6})-?(\d\d)-?(\d\d))"
                                    R"((?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
                                    R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?)");
    // std::smatch works on std::string iterators, and the sub-matches in m point into input, so
    // input must outlive every use of m.
    const std::string input(text);
    std::smatch m;
    if (!std::regex_match(input, m, pattern))
        return std::nullopt;

    const std::string yearText = m[1].str();
    // Six-digit years need their sign, as in the extended ISO form.
    if (yearText.size() > 4 && yearText[0] != '+' && yearText[0] != '-')
        return std::nullopt;
    const int yearValue = std::stoi(yearText[0] == '+' ? yearText.substr(1) : yearText);
    const year_month_day date{std::chrono::year{yearValue},
                              std::chrono::month{static_cast<unsigned>(toInt(m[2]))},
                              std::chrono::day{static_cast<unsigned>(toInt(m[3]))}};
    const int hour = toInt(m[4]);
    const int minute = toInt(m[5]);
    const int second = toInt(m[6]);
    // ok() checks the day against the month's length, leap years included: 2024-02-29 passes and
    // 2023-02-29 fails.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    int micros = 0;
    if (m[7].matched) {
        // The fraction is cut or padded to six digits: ",5" becomes 500000 and ".1234567" becomes
        // 123456.
        std::string digits = m[7].str().substr(0, 6);
        digits.append(6 - digits.size(), '0');
        micros = std::stoi(digits);
    }

    LocalDateTime time =
        local_days{date} + hours{hour} + minutes{minute} + seconds{second} + microseconds{micros};
    if (!m[8].matched)
        return time;

    // A zoned text names an instant: move it to UTC, then to this computer's wall clock.
    minutes offset{0};
    if (m[9].matched) {
        const int offsetHours = toInt(m[10]);
        const int offsetMinutes = toInt(m[11]);
        if (offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        offset = hours{offsetHours} + minutes{offsetMinutes};
        if (m[9].str() == "-")
            offset = -offset;
    }
    // Subtracting the offset gives UTC, so 14:00+02:00 becomes 12:00. "Z" leaves the offset at
    // zero.
    const sys_time<microseconds> utc{time.time_since_epoch() - offset};
    return localFromSystem(utc);
}

} // namespace oravel
