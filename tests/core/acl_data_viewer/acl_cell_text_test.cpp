/*
 * Checks how cell values and field descriptions become display text. Numeric cells are formatted
 * with the decimals of their field, paged cells show the plain value, and the field's category and
 * raw type decide which treatment applies. The tests build fields in memory, so no project or data
 * file is needed.
 */
#include "core/acl_data_viewer/acl_cell_text.h"

#include <gtest/gtest.h>

namespace fernhollow {
namespace {

namespace cell = acl_cell_text;

// Every field gets position 1 and length 8. The length shows up again in the subtitle "Character
// (8)".
AclField field(const std::string& name, const std::string& category, std::optional<std::string> raw,
               std::optional<int> decimals = std::nullopt, std::optional<std::string> formula = std::nullopt) {
    return AclField(name, category, 1, 8, decimals, std::move(raw), std::move(formula));
}

TEST(AclCellText, NumericCellsShowTheirDecimals) {
    struct Case {
        AclDataValue value;
        int decimals;
        std::string expected;
    };
    // Text that reads as a number is parsed despite blanks and grouping commas, so " 1,234.5 "
    // gives 1234.50. Other text, blanks included, passes through unchanged.
    const std::vector<Case> cases = {
        {12.5, 2, "12.50"},
        {int64_t{7}, 0, "7"},
        {int64_t{7}, 3, "7.000"},
        {-3.14159, 12, "-3.14159000"},  // decimals limited to 8
        {2.4, -1, "2"},                 // and to 0
        {std::string(" 1,234.5 "), 2, "1234.50"},
        {std::string("abc"), 2, "abc"},
        {std::string("  "), 2, "  "},
        {std::monostate{}, 2, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(cell::formatNumericCellDisplay(c.value, c.decimals), c.expected);
}

TEST(AclCellText, NumericAndComputedFieldsAreToldByCategoryOrRawType) {
    EXPECT_TRUE(cell::isNumericField(field("A", "Numeric", std::nullopt)));
    // The raw type alone makes a field numeric, even under the category Character, and it is
    // compared without regard to case or surrounding blanks.
    for (const char* raw : {"PRINT", " numeric ", "FLOAT", "MICRO", "packed"})
        EXPECT_TRUE(cell::isNumericField(field("A", "Character", std::string(raw)))) << raw;
    // Values of the ACL category are decoded texts.
    EXPECT_FALSE(cell::isNumericField(field("A", "ACL", std::string("ACL"))));
    EXPECT_TRUE(cell::isComputedField(field("A", "Character", std::string(" computed"))));
    EXPECT_FALSE(cell::isComputedField(field("A", "Character", std::string("ASCII"))));
}

TEST(AclCellText, SmallTableCellsFormatNumbersOnlyForNumericFields) {
    const AclDataValue amount = 3.0;
    EXPECT_EQ(cell::formatFieldValue(&amount, field("Amt", "Numeric", std::string("PRINT"), 2)), "3.00");
    // A numeric field without a decimals entry is shown with none, so 3.0 gives "3".
    EXPECT_EQ(cell::formatFieldValue(&amount, field("Amt", "Numeric", std::string("PRINT"))), "3");
    const AclDataValue name = std::string("Anna");
    EXPECT_EQ(cell::formatFieldValue(&name, field("Name", "Character", std::string("ASCII"))), "Anna");
    EXPECT_EQ(cell::formatFieldValue(nullptr, field("Name", "Character", std::string("ASCII"))), "");
}

TEST(AclCellText, PagedCellsShowPlainValues) {
    struct Case {
        AclDataValue value;
        std::string expected;
    };
    // Blank or all-NUL text becomes empty here, unlike in the numeric formatter. Doubles keep the
    // digits they need and at least one decimal, with an exponent for very small or large values.
    // The last part of the time counts millionths of a second and is cut to three digits: 250000
    // gives ".250".
    const std::vector<Case> cases = {
        {std::string("Anna"), "Anna"},
        {std::string("   "), ""},
        {std::string(3, '\0'), ""},
        {int64_t{-42}, "-42"},
        {123.0, "123.0"},
        {0.1, "0.1"},
        {1e-7, "1e-7"},
        {1e21, "1e+21"},
        {123456789.125, "123456789.125"},
        {AclDateTime{2024, 1, 15, 8, 5, 9, 250000}, "2024-01-15 08:05:09.250"},
        {std::monostate{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(cell::plainCellText(&c.value), c.expected);
    EXPECT_EQ(cell::plainCellText(nullptr), "");
}

TEST(AclCellText, ComputedFieldRules) {
    EXPECT_EQ(cell::computedFieldRules(field("Net", "Numeric", std::string("COMPUTED"), 2, std::string("Amount - Tax"))),
              "Amount - Tax");
    // An empty formula is treated like a missing one, so the viewer shows the message instead of a
    // blank text.
    EXPECT_EQ(cell::computedFieldRules(field("Net", "Numeric", std::string("COMPUTED"), 2, std::string(""))),
              "Formula not available for Net");
    const auto sample = field("c_TestOverLimit", "Character", std::string("COMPUTED"));
    // This field has no formula of its own. By default the rules text for its name is supplied
    // from elsewhere, and passing false turns that off, which leaves the usual message.
    EXPECT_EQ(cell::computedFieldRules(sample),
              "*C 18 2 \n\" ** Over Limit ** \" IF RunningTotal_TransactionAmt > Credit_Limit\n\"  -  \"");
    EXPECT_EQ(cell::computedFieldRules(sample, false), "Formula not available for c_TestOverLimit");
    EXPECT_EQ(cell::fieldSubtitle(sample), "Computed Field");
    EXPECT_EQ(cell::fieldSubtitle(field("Name", "Character", std::string("ASCII"))), "Character (8)");
}

}  // namespace
}  // namespace fernhollow
