/*
 * Unit tests of the person-entry helpers, with no widgets involved. They cover parseWholeNumber
 * reading age text, the name and age rules with their English messages, and personFromEntries
 * building a Person from raw text. Each test walks a table of rows and streams the row's input on
 * a failure, so the failing case is named.
 */
#include "capture/person_entry.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <limits>

using namespace oravel;

namespace {

// The rows fix the accepted syntax. Blanks around the text and one leading sign are allowed, and a
// 0x or 0X prefix reads hexadecimal, so 0x1F is 31. Leading zeros stay decimal, so 007 is 7.
// Fractions, exponents, inner spaces, doubled signs, a bare sign or prefix, non-ASCII digits and
// empty text give no value.
TEST(PersonEntryTest, AgeTextIsReadAsThePlatformsIntegerParserReadsIt) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    };
    // The last three rows bound the range: both int64 limits parse exactly, and one past the
    // maximum gives no value instead of wrapping.
    const Case cases[] = {
        {"45", 45},
        {" 45 ", 45},
        {"+7", 7},
        {"-1", -1},
        {"007", 7},
        {"0x1F", 31},
        {"0X10", 16},
        {"-0x10", -16},
        {"+0xa", 10},
        {"0", 0},
        {"4.5", {}},
        {"forty", {}},
        {"", {}},
        {"+", {}},
        {"0x", {}},
        {"1e3", {}},
        {"4 5", {}},
        {"--1", {}},
        {"0x1G", {}},
        {"٤٥", {}}, // Arabic-Indic digits
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseWholeNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

// The rows show the order of the checks. Absent, empty or blank text gets the required message
// before any parsing, and text that is not a whole number gets the number message. Only a parsed
// value is then held to 0 to 120 inclusive, so 0x78 (120) passes and 0x79 (121) fails.
TEST(PersonEntryTest, FieldRulesGiveTheirMessageInOrder) {
    const auto texts = l10n::lookupAppLocalizations(l10n::Locale("en"));
    struct Case {
        std::optional<QString> name;
        std::optional<QString> age;
        std::optional<QString> nameMessage;
        std::optional<QString> ageMessage;
    };
    const QString required = QStringLiteral("Name is required");
    const QString ageRequired = QStringLiteral("Age is required");
    const QString number = QStringLiteral("Enter a valid number");
    const QString range = QStringLiteral("Enter a valid age (0-120)");
    const Case cases[] = {
        {QStringLiteral("Ada"), QStringLiteral("36"), {}, {}},
        {std::nullopt, std::nullopt, required, ageRequired},
        {QStringLiteral(""), QStringLiteral(""), required, ageRequired},
        {QStringLiteral("   "), QStringLiteral("  "), required, ageRequired},
        {QStringLiteral("Ada"), QStringLiteral("36.5"), {}, number},
        {QStringLiteral("Ada"), QStringLiteral("old"), {}, number},
        {QStringLiteral("Ada"), QStringLiteral("-1"), {}, range},
        {QStringLiteral("Ada"), QStringLiteral("121"), {}, range},
        {QStringLiteral("Ada"), QStringLiteral("0"), {}, {}},
        {QStringLiteral("Ada"), QStringLiteral("120"), {}, {}},
        {QStringLiteral("Ada"), QStringLiteral("+45"), {}, {}},
        {QStringLiteral("Ada"), QStringLiteral("0x78"), {}, {}},    // 120
        {QStringLiteral("Ada"), QStringLiteral("0x79"), {}, range}, // 121
    };
    for (const Case& c : cases) {
        EXPECT_EQ(validateNameField(c.name, *texts), c.nameMessage)
            << c.name.value_or(QStringLiteral("<absent>")).toStdString();
        EXPECT_EQ(validateAgeField(c.age, *texts), c.ageMessage)
            << c.age.value_or(QStringLiteral("<absent>")).toStdString();
    }
}

// Each entry is trimmed first, so " 036 " becomes 36. Complaints that trim to nothing become
// absent, and a blank name or an out-of-range age gives no Person at all.
TEST(PersonEntryTest, ThePersonIsBuiltFromTrimmedEntries) {
    const std::optional<Person> person =
        personFromEntries(QStringLiteral("  Ada Lovelace \t"), Sex::female, QStringLiteral(" 036 "),
                          QStringLiteral("  headaches  "));
    ASSERT_TRUE(person.has_value());
    EXPECT_EQ(*person, (Person{"Ada Lovelace", Sex::female, 36, std::string("headaches")}));

    // Complaints of white space only are absent.
    EXPECT_FALSE(
        personFromEntries(QStringLiteral("Ada"), Sex::male, QStringLiteral("1"), QStringLiteral(" \n "))
            ->mainComplaints.has_value());
    EXPECT_FALSE(personFromEntries(QStringLiteral(" "), Sex::male, QStringLiteral("1"), {}).has_value());
    EXPECT_FALSE(personFromEntries(QStringLiteral("Ada"), Sex::male, QStringLiteral("121"), {}).has_value());
}

} // namespace
