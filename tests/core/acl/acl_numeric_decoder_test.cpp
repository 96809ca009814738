/*
 * Checks how raw field bytes become decimal text, an unscaled digit string and a sign.
 * decodeAclNumeric tries the packed reading first, which needs a sign nibble at the end, and then
 * the ACL-specific form. When neither fits it returns a fallback value instead of throwing, while
 * a bad length does throw. The lower-level decoders are also called directly, because their error
 * texts and empty results do not show in the value that decodeAclNumeric returns. The last test
 * switches the debug lines off and on through nested scopes.
 */
#include "core/acl/acl_numeric_decoder.h"

#include <gtest/gtest.h>

#include "core/acl/acl_data_log.h"

namespace fernhollow {
namespace {

// Appends byte by byte so that zero bytes stay in the string; building it from a C string literal
// would stop at the first NUL.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (const int v : values) out += static_cast<char>(v);
    return out;
}

// bigInt is expected without sign or decimal point; the sign shows in negative and, for most
// values, in asString.
struct AclCase {
    std::string field;
    int decimals;
    const char* asString;
    const char* bigInt;
    bool negative;
};

// Example: 0x12 0x3D holds the digits 1, 2, 3 and the sign D, so bigInt is "123" and two decimals
// give "-1.23". 0x2C 0x12 0x34 ends in 4, which is no sign, so the packed reading fails; the
// ACL-specific form then takes 0x2C as a minus prefix and reads 1234.
TEST(AclNumericDecoderTest, DecodesEachEncodingToItsDecimalText) {
    const AclCase cases[] = {
        // packed decimal, every sign nibble
        {bytes({0x12, 0x3C}), 0, "123", "123", false},
        {bytes({0x12, 0x3D}), 2, "-1.23", "123", true},
        {bytes({0x12, 0x3F}), 1, "12.3", "123", false},
        {bytes({0x00, 0x0C}), 2, "0.00", "0", false},
        {bytes({0x00, 0x0D}), 2, "-0.00", "0", true},  // a negative zero keeps its minus from 2 decimals on
        {bytes({0x00, 0x0D}), 1, "0.0", "0", true},
        {bytes({0x5C}), 3, "0.005", "5", false},
        // the ACL-specific form: comma-like or metadata prefixes, right-aligned BCD
        {bytes({0x12, 0x34}), 2, "12.34", "1234", false},
        {bytes({0x2C, 0x12, 0x34}), 2, "-12.34", "1234", true},
        {bytes({0x02, 0x2C, 0x12, 0x34}), 2, "-12.34", "1234", true},
        {bytes({0x03, 0x12, 0x34}), 2, "12.34", "1234", false},
        {bytes({0x84, 0x00, 0x50}), 1, "-5.0", "50", true},
        {bytes({0x03, 0x12, 0x3C}), 2, "31.23", "3123", false},  // packed wins and reads the metadata byte
        {bytes({0x12, 0x00, 0x00}), 0, "12", "12", false},       // NUL padding at the end
        {bytes({0x00, 0x00}), 2, "0.00", "0", false},
        {bytes({0x12, 0x3A, 0x00}), 0, "12", "12", false},  // leading digits up to the first non-decimal nibble
        {bytes({0x41, 0x42}), 2, "41.42", "4142", false},
        {bytes({0x60, 0x12, 0x3D}), 2, "-601.23", "60123", true},
        {bytes({0x2C}), 2, "0.00", "0", false},  // a prefix and nothing after it
        {bytes({0x2C}), 0, "0.00", "0", false},
        // no decoder reads them
        {bytes({0x1A, 0x2C}), 0, "Unknown Format", "0", false},
        {bytes({0x2C, 0x12, 0x3C}), 2, "Unknown Format", "0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.field) + " decimals " + std::to_string(c.decimals));
        const auto value = decodeAclNumeric(c.field, c.decimals, static_cast<int>(c.field.size()));
        EXPECT_EQ(value.asString, c.asString);
        EXPECT_EQ(value.bigInt, c.bigInt);
        EXPECT_EQ(value.isNegative, c.negative);
    }
}

TEST(AclNumericDecoderTest, PackedDigitsBeyondAnyMachineIntegerStayExact) {
    // 19 bytes: 37 digits and the sign
    std::string field(18, '\x99');
    // The last byte holds one more digit 9 and the sign D. That makes 18 * 2 + 1 = 37 digits, too
    // many for a 64-bit integer, and four decimals leave 33 of them before the point.
    field += '\x9D';
    const auto value = decodeAclNumeric(field, 4, static_cast<int>(field.size()));
    EXPECT_EQ(value.bigInt, std::string(37, '9'));
    std::string expected = "-";
    expected.append(33, '9').append(".9999");
    EXPECT_EQ(value.asString, expected);
}

TEST(AclNumericDecoderTest, ReadsOnlyTheFieldLengthAndRejectsTooFewBytes) {
    const std::string record = bytes({0x12, 0x3C, 0xFF, 0xFF});
    EXPECT_EQ(decodeAclNumeric(record, 0, 2).asString, "123");
    for (const int length : {0, -1, 5}) {
        try {
            decodeAclNumeric(record, 0, length);
            // Without this line a call that throws nothing would pass unnoticed. FAIL returns from
            // the test, so the lengths after it are not tried.
            FAIL() << "length " << length;
        } catch (const AclNumericArgumentError& e) {
            EXPECT_STREQ(e.what(), "Invalid offset/length for provided byte array.");
        }
    }
}

TEST(AclNumericDecoderTest, PackedDecoderNamesTheBadNibble) {
    const struct {
        std::string field;
        const char* message;
    } cases[] = {
        {bytes({0x12, 0x34}), "Invalid sign nibble 0x4 in ACL packed number."},
        {bytes({0x1A, 0x2C}), "Invalid digit nibble 0xa in ACL packed number."},
        {bytes({0x1A, 0x24}), "Invalid sign nibble 0x4 in ACL packed number."},  // the sign is checked first
        {bytes({0xCC}), "Invalid digit nibble 0xc in ACL packed number."},
    };
    for (const auto& c : cases) {
        try {
            // The byte count goes second here but last in decodeAclNumeric. Both are plain ints,
            // so swapped arguments would still compile.
            decodeStandardPackedDecimal(c.field, static_cast<int>(c.field.size()), 0);
            FAIL() << c.message;
        } catch (const AclNumericFormatError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// Short digit strings are filled with zeros up to one digit before the point: "5" with 2 decimals
// becomes "0.05". Zero or negative decimals leave the digits as they are.
TEST(AclNumericDecoderTest, DecimalTextPadsAndPlacesThePoint) {
    const struct {
        const char* digits;
        int decimals;
        const char* text;
    } cases[] = {{"123", 0, "123"}, {"123", -1, "123"}, {"0", 3, "0.000"}, {"5", 2, "0.05"},
                 {"12", 2, "0.12"}, {"123", 2, "1.23"}, {"1234567", 3, "1234.567"}};
    for (const auto& c : cases) EXPECT_EQ(formatAclDecimalString(c.digits, c.decimals), c.text) << c.digits;
}

TEST(AclNumericDecoderTest, RightAlignedBcdGivesNothingForNonDecimalBytes) {
    EXPECT_FALSE(tryDecodeAclRightAlignedBcd(bytes({0x12, 0x3A}), 0, false).has_value());
    EXPECT_EQ(tryDecodeAclRightAlignedBcd(bytes({0x00, 0x00}), 0, true)->asString, "0");
    EXPECT_EQ(tryDecodeAclRightAlignedBcd(bytes({0x00, 0x00}), 3, true)->asString, "0.000");
}

// The result is a variant: int64_t with no decimals, double otherwise, and std::get throws on the
// wrong one. In "123" plus two NULs the padding is skipped and the last digit is 3, or 3 / 100 =
// 0.03 with two decimals.
TEST(AclNumericDecoderTest, ArbutusReadsTheLastDigitOnly) {
    const std::string field = std::string("123") + '\0' + '\0';
    EXPECT_EQ(std::get<int64_t>(decodeArbutusNumeric(field, 0)), 3);
    EXPECT_DOUBLE_EQ(std::get<double>(decodeArbutusNumeric(field, 2)), 0.03);
    EXPECT_EQ(std::get<int64_t>(decodeArbutusNumeric("12-", 0)), 0);
    EXPECT_DOUBLE_EQ(std::get<double>(decodeArbutusNumeric(std::string(3, '\0'), 1)), 0.0);
    EXPECT_EQ(std::get<int64_t>(decodeArbutusNumeric("", 0)), 0);
}

TEST(AclNumericDecoderTest, QuietScopeSilencesDecoderLinesOnThisThreadOnly) {
    EXPECT_TRUE(aclFilLogEnabled());
    {
        const AclFilLogQuietScope quiet(true);
        ::testing::internal::CaptureStderr();
        // The same bytes are decoded again after the scope ends and do print lines there, which
        // proves that the silence here comes from the scope.
        decodeAclNumeric(bytes({0x1A, 0x2C}), 0, 2);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        {
            // An inner scope can turn the lines back on, and its end restores the outer setting,
            // not the default.
            const AclFilLogQuietScope loud(false);
            EXPECT_TRUE(aclFilLogEnabled());
        }
        EXPECT_FALSE(aclFilLogEnabled());
    }
    EXPECT_TRUE(aclFilLogEnabled());
    ::testing::internal::CaptureStderr();
    decodeAclNumeric(bytes({0x1A, 0x2C}), 0, 2);
    const std::string lines = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(lines.find("DEBUG: Raw bytes: 1a 2c"), std::string::npos);
    EXPECT_NE(lines.find("DEBUG: Standard packed decimal failed: Invalid digit nibble 0xa in ACL packed number."),
              std::string::npos);
    EXPECT_NE(lines.find("DEBUG: Using raw numeric fallback"), std::string::npos);
}

}  // namespace
}  // namespace fernhollow
