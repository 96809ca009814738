/*
 * Pins how processFieldValue() turns a field's raw text into a typed value. The field's category
 * chooses between number, date-time and plain text, and unreadable input gives a fallback value
 * instead of an exception. Input counts as ISO 8859-1, loses its outer blanks and comes out as
 * UTF-8.
 */
#include "core/acl/acl_data_field_value.h"

#include <gtest/gtest.h>

namespace fernhollow {
namespace {

// The raw type matters beside the decimals: "PRINT" gives a double even when no decimals are set.
AclField numeric(std::optional<int> decimals = std::nullopt, const char* raw = "NUMERIC") {
    return AclField("N", "Numeric", 1, 10, decimals, std::string(raw));
}

TEST(AclDataFieldValueTest, CleaningDropsControlCharactersAndTrimsLatin1Blanks) {
    // The explicit length 5 keeps the leading NUL in the string, and the split literal keeps the B
    // from being read as part of the \x01 escape.
    EXPECT_EQ(cleanFixedWidthValue(std::string("\0A\x01" "B\x1F", 5)), "AB");
    // 0xA0 and 0x85 are the no-break space and next-line characters of Latin-1, so they are
    // trimmed like ordinary blanks.
    EXPECT_EQ(cleanFixedWidthValue("\xA0 \t Anna \x85\r\n"), "Anna");
    EXPECT_EQ(cleanFixedWidthValue("a\tb"), "a\tb");  // inner tab kept
    EXPECT_EQ(cleanFixedWidthValue(std::string(4, '\0')), "");
    EXPECT_TRUE(isBlankLatin1(" \t\xA0\r"));
    EXPECT_FALSE(isBlankLatin1(" x "));
}

TEST(AclDataFieldValueTest, NumbersDropCommasAndNeverShiftByTheDecimals) {
    // The expected alternative matters as much as the number: int64_t{125} and 125.0 are different
    // values. Two decimals make "125" the double 125.0, not 1.25, and unreadable text becomes a
    // zero of the field's type.
    const struct {
        const char* text;
        AclField field;
        AclDataValue value;
    } cases[] = {
        {"1,5", numeric(), int64_t{15}},  // a comma is never a decimal mark
        {"2.50", numeric(), 2.5},
        {"125", numeric(2, "PRINT"), 125.0},
        {"125", numeric(std::nullopt, "PRINT"), 125.0},
        {"125", numeric(), int64_t{125}},
        {"-42", numeric(), int64_t{-42}},
        {"1e3", numeric(), 1000.0},
        {"abc", numeric(), int64_t{0}},
        {"abc", numeric(2), 0.0},
        {"", numeric(2), 0.0},
        {"", numeric(), int64_t{0}},
        {"99999999999999999999", numeric(), 1e20},  // too big for an integer: a double
    };
    for (const auto& c : cases) {
        EXPECT_EQ(processFieldValue(c.text, c.field), c.value) << c.text;
    }
}

TEST(AclDataFieldValueTest, DateTimesFromIsoTextOrEightDigits) {
    const AclField field("When", "Datetime", 1, 10);
    const AclDateTime midnight{2024, 1, 15, 0, 0, 0, 0, false};
    EXPECT_EQ(processFieldValue("2024-01-15", field), AclDataValue(midnight));
    EXPECT_EQ(processFieldValue("20240115", field), AclDataValue(midnight));
    EXPECT_EQ(processFieldValue("2024/01/15", field), AclDataValue(std::string("2024/01/15")));
    // month 13 rolls into January of the next year, day 0 into the month before
    EXPECT_EQ(processFieldValue("20241305", field), AclDataValue(AclDateTime{2025, 1, 5, 0, 0, 0, 0, false}));
    // Day 0 of March 2024 is 29 February, since 2024 is a leap year.
    EXPECT_EQ(processFieldValue("20240300", field), AclDataValue(AclDateTime{2024, 2, 29, 0, 0, 0, 0, false}));
    // The fraction is kept in microseconds, so .25 becomes 250000.
    EXPECT_EQ(processFieldValue("2024-01-15T13:45:30.25", field),
              AclDataValue(AclDateTime{2024, 1, 15, 13, 45, 30, 250000, false}));
    // a zone gives the UTC time of that instant
    EXPECT_EQ(processFieldValue("2024-01-15 01:30+02:00", field),
              AclDataValue(AclDateTime{2024, 1, 14, 23, 30, 0, 0, true}));
    EXPECT_EQ(processFieldValue("2024-01-15T10:00:00Z", field),
              AclDataValue(AclDateTime{2024, 1, 15, 10, 0, 0, 0, true}));
    EXPECT_EQ(processFieldValue("   ", field), AclDataValue(std::monostate{}));
    // Five digits are neither ISO text nor an eight-digit date, so the text is kept.
    EXPECT_EQ(processFieldValue("12345", field), AclDataValue(std::string("12345")));
    EXPECT_EQ(processFieldValue("2024ab15", field), AclDataValue(std::string("2024ab15")));
}

TEST(AclDataFieldValueTest, UnreadableDashedDateStaysTextAndIsLogged) {
    const AclField field("When", "Datetime", 1, 10);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(processFieldValue("15-Jan-2024", field), AclDataValue(std::string("15-Jan-2024")));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Error parsing date value \"15-Jan-2024\": "),
              std::string::npos);
}

TEST(AclDataFieldValueTest, OtherCategoriesKeepTheirTextAsUtf8) {
    // Eight digits become a date-time only in the Datetime category; a Date field keeps them as
    // text.
    EXPECT_EQ(processFieldValue("20240115", AclField("D", "Date", 1, 8)), AclDataValue(std::string("20240115")));
    EXPECT_EQ(processFieldValue("T ", AclField("L", "Logical", 1, 2)), AclDataValue(std::string("T")));
    // ISO 8859-1: byte 0xE9 is e with an acute accent
    EXPECT_EQ(processFieldValue("Ren\xE9 ", AclField("C", "Character", 1, 5)), AclDataValue(std::string("Ren\xC3\xA9")));
}

}  // namespace
}  // namespace fernhollow
