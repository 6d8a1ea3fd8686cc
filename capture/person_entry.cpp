/*
 * Parses and checks the fields of the person form. parseWholeNumber reads a signed decimal or
 * 0x-prefixed hexadecimal integer and detects 64-bit overflow. The two validators return a
 * localized message or nothing, and personFromEntries applies the same name and age rules before
 * it builds a Person.
 */
#include "capture/person_entry.h"

#include "l10n/app_localizations.h"

#include <limits>

namespace oravel {

namespace {

// Returns one hex digit's value, or -1 when the character is no digit or is too large for the
// base: 'a' gives -1 in base 10.
int digitValue(QChar c, int base) {
    const char16_t u = c.unicode();
    int value = -1;
    if (u >= '0' && u <= '9')
        value = u - '0';
    else if (u >= 'a' && u <= 'f')
        value = u - 'a' + 10;
    else if (u >= 'A' && u <= 'F')
        value = u - 'A' + 10;
    return value < base ? value : -1;
}

} // namespace

std::optional<std::int64_t> parseWholeNumber(const QString& text) {
    const QString s = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    // "0x" with nothing after it leaves i at the end and fails below; a lone "0" stays decimal
    // because the prefix needs two characters. " +0x1F " gives 31, while "-" and "12a" give
    // nothing.
    if (i + 1 < s.size() && s[i] == QLatin1Char('0') &&
        (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    if (i >= s.size())
        return std::nullopt;
    // Accumulated as a negative number so that the most negative 64-bit value still fits.
    std::int64_t value = 0;
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    for (; i < s.size(); ++i) {
        const int digit = digitValue(s[i], base);
        if (digit < 0)
            return std::nullopt;
        // Overflow is tested before each step: "-9223372036854775808" ends at exactly the minimum
        // and is kept.
        if (value < (lowest + digit) / base)
            return std::nullopt;
        value = value * base - digit;
    }
    if (!negative) {
        // "9223372036854775808" reaches the same minimum but has no positive counterpart, so it is
        // rejected.
        if (value == lowest)
            return std::nullopt;
        value = -value;
    }
    return value;
}

std::optional<QString> validateNameField(const std::optional<QString>& value,
                                         const l10n::AppLocalizations& texts) {
    if (!value || value->trimmed().isEmpty())
        return texts.nameIsRequired();
    return std::nullopt;
}

std::optional<QString> validateAgeField(const std::optional<QString>& value,
                                        const l10n::AppLocalizations& texts) {
    // The checks run in order: blank, not a number, outside kMinimumAge..kMaximumAge, so "abc"
    // gets the number message, not the range message.
    if (!value || value->trimmed().isEmpty())
        return texts.ageIsRequired();
    const std::optional<std::int64_t> age = parseWholeNumber(*value);
    if (!age)
        return texts.enterValidNumber();
    if (*age < kMinimumAge || *age > kMaximumAge)
        return texts.enterValidAge();
    return std::nullopt;
}

std::optional<Person> personFromEntries(const QString& name, Sex sex, const QString& age,
                                        const QString& complaints) {
    const std::optional<std::int64_t> years = parseWholeNumber(age);
    // The same rules as the validators, so only entries that pass them build a Person.
    if (name.trimmed().isEmpty() || !years || *years < kMinimumAge || *years > kMaximumAge)
        return std::nullopt;
    Person person;
    // Trimmed after the replacement, so that a break pasted at either end leaves no blank behind.
    person.name = QString::fromStdString(singleLineText(name.toStdString())).trimmed().toStdString();
    person.sex = sex;
    person.age = *years;
    const QString trimmedComplaints = complaints.trimmed();
    // Blank complaints leave mainComplaints untouched instead of storing an empty string.
    if (!trimmedComplaints.isEmpty())
        person.mainComplaints = trimmedComplaints.toStdString();
    return person;
}

} // namespace oravel
