/*
 * Checks the ISO local date-time text. Writing always shows milliseconds, and uses six fraction
 * digits only when the microseconds are not whole milliseconds. Years below 1000 are zero-padded
 * to four digits, and years above 9999 get a plus sign and six digits. Reading accepts basic and
 * extended forms, a space or T, a comma, shortened times and zone offsets that equal the same
 * instant, and rejects impossible calendar values and stray text.
 */
#include "engine/local_date_time.h"

#include <gtest/gtest.h>

namespace oravel {
namespace {

TEST(IsoLocalText, WritesMillisecondsAlwaysAndMicrosecondsWhenNotZero) {
    EXPECT_EQ(toIsoLocalText(makeLocalDateTime(2024, 5, 1, 14, 3, 7, 125000)), "2024-05-01T14:03:07.125");
    EXPECT_EQ(toIsoLocalText(makeLocalDateTime(2024, 5, 1, 14, 3, 7, 125250)), "2024-05-01T14:03:07.125250");
    EXPECT_EQ(toIsoLocalText(makeLocalDateTime(2024, 12, 31, 0, 0, 0, 1)), "2024-12-31T00:00:00.000001");
    EXPECT_EQ(toIsoLocalText(makeLocalDateTime(999, 1, 2)), "0999-01-02T00:00:00.000");
    EXPECT_EQ(toIsoLocalText(makeLocalDateTime(12345, 1, 2)), "+012345-01-02T00:00:00.000");
}

TEST(IsoLocalText, ReadsTheFormsOtherWritersUse) {
    struct Case {
        const char* text;
        LocalDateTime expected;
    };
    const LocalDateTime full = makeLocalDateTime(2024, 5, 1, 14, 3, 7, 125000);
    // Digits past the sixth are cut, not rounded: .1250009 reads as 125000 microseconds.
    for (const Case& c : {
             Case{"2024-05-01T14:03:07.125", full},
             Case{"2024-05-01 14:03:07.125", full},
             Case{"2024-05-01T14:03:07,125", full},
             Case{"20240501T140307.125", full},
             Case{"2024-05-01T14:03:07.125000", full},
             Case{"2024-05-01T14:03:07.1250009", full},
             Case{"2024-05-01T14:03:07.125250", makeLocalDateTime(2024, 5, 1, 14, 3, 7, 125250)},
             Case{"2024-05-01T14:03:07.5", makeLocalDateTime(2024, 5, 1, 14, 3, 7, 500000)},
             Case{"2024-05-01 14:03:07", makeLocalDateTime(2024, 5, 1, 14, 3, 7)},
             Case{"2024-05-01T14:03", makeLocalDateTime(2024, 5, 1, 14, 3)},
             Case{"2024-05-01T14", makeLocalDateTime(2024, 5, 1, 14)},
             Case{"2024-05-01", makeLocalDateTime(2024, 5, 1)},
             Case{"2024-02-29T23:59:59.999999", makeLocalDateTime(2024, 2, 29, 23, 59, 59, 999999)},
             Case{"+012345-01-02T00:00:00.000", makeLocalDateTime(12345, 1, 2)},
         }) {
        EXPECT_EQ(parseIsoLocalText(c.text), c.expected) << c.text;
    }
}

TEST(IsoLocalText, RejectsWhatIsNotAnIsoDate) {
    // Rejects a trailing T or dot, unpadded fields, 29 February 2023 and 31 April, hour 24, minute
    // 60, second 61, a six-digit year without its sign, surrounding spaces, an offset of +25:00
    // and bare epoch numbers.
    for (const char* text : {"", "yesterday", "2024-05-01T", "2024-5-1", "2024-05-01T14:03:07.", "2023-02-29",
                             "2024-13-01", "2024-00-10", "2024-04-31", "2024-05-01T24:00:00",
                             "2024-05-01T12:60", "2024-05-01T12:00:61", "012345-01-02", " 2024-05-01",
                             "2024-05-01T14:03:07.125 ", "2024-05-01T14:03:07+25:00", "1714572187125"}) {
        EXPECT_EQ(parseIsoLocalText(text), std::nullopt) << text;
    }
}

TEST(IsoLocalText, ZonedTextsNameTheSameInstantInLocalTime) {
    // The offsets +02:30, -0500 and a bare +01 all shift to the same 12:00 UTC instant, so compact
    // and hour-only offsets are read.
    const auto utc = parseIsoLocalText("2024-05-01T12:00:00.250Z");
    ASSERT_TRUE(utc.has_value());
    EXPECT_EQ(parseIsoLocalText("2024-05-01T14:30:00.250+02:30"), utc);
    EXPECT_EQ(parseIsoLocalText("2024-05-01 07:00:00.250 -0500"), utc);
    EXPECT_EQ(parseIsoLocalText("2024-05-01T13:00:00.250+01"), utc);
}

TEST(IsoLocalText, NowRoundTripsThroughItsText) {
    const LocalDateTime now = localNow();
    // Equality needs the writer to keep every sub-second digit that localNow holds.
    EXPECT_EQ(parseIsoLocalText(toIsoLocalText(now)), now);
}

} // namespace
} // namespace oravel
