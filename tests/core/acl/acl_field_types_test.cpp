/*
 * Pins the three AclProjectParser helpers that translate between ACL layout type words and field
 * categories. The two directions are not inverses: many words fold into one category, and each
 * category writes a single word back, so "zoned" reads as Numeric and Numeric writes PRINT.
 */
#include <gtest/gtest.h>

#include "core/acl/acl_project_parser.h"

namespace fernhollow {
namespace {

struct WordCase {
    const char* word;
    const char* category;
};

// Case is ignored but blanks are not trimmed, so " DATE" falls through to Character, the result
// for unknown words. normalizeAclFieldCategory does trim, so the two are not interchangeable.
TEST(AclFieldTypes, LayoutTypeWordsMapToCategories) {
    const WordCase cases[] = {
        {"packed", "Numeric"},  {"PRINT", "Numeric"},     {"N", "Numeric"},      {"zoned", "Numeric"},
        {"Numeric", "Numeric"}, {"ACL", "ACL"},            {"DATE", "Date"},      {"t", "Datetime"},
        {"DATETIME", "Datetime"}, {"L", "Logical"},        {"logical", "Logical"}, {"EBCDIC", "Character"},
        {"COMPUTED", "Character"}, {"D", "Character"},     {" DATE", "Character"}, {"", "Character"},
        // Database names are no ACL type words.
        {"INTEGER", "Character"}, {"BOOLEAN", "Character"}, {"TIMESTAMP", "Character"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AclProjectParser::_convertFieldTypeToCategory(c.word), c.category) << "word: '" << c.word << "'";
    }
}

// DECIMAL is rejected here although normalizeAclFieldCategory accepts it as Numeric.
TEST(AclFieldTypes, NumericTypesAreTheSixteenNumericWords) {
    for (const char* word : {"print", "N", "NUMERIC", "ACCPAC", "ARBUTUS", "BASIC", "BINARY", "FLOAT", "HALFBYTE",
                             "IBMFLOAT", "MICRO", "PACKED", "UNISYS", "UNSIGNED", "VAXFLOAT", "zoned"}) {
        EXPECT_TRUE(AclProjectParser::_isNumericType(word)) << word;
    }
    for (const char* word : {"ACL", "DATE", "DECIMAL", "ASCII", "", " PRINT"}) {
        EXPECT_FALSE(AclProjectParser::_isNumericType(word)) << word;
    }
}

// Date and Datetime share DATETIME, so the written type alone cannot tell them apart. Unknown and
// empty categories become ASCII.
TEST(AclFieldTypes, CategoriesWriteTheirAclType) {
    const WordCase cases[] = {
        {"Numeric", "PRINT"},   {"bigint", "PRINT"},   {"Date", "DATETIME"}, {"DateTime", "DATETIME"},
        {"Logical", "LOGICAL"}, {"bool", "LOGICAL"},   {"ACL", "ACL"},       {"Character", "ASCII"},
        {"", "ASCII"},          {"Ignore", "ASCII"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AclProjectParser::_convertCategoryToAclFieldType(c.word), c.category) << "category: '" << c.word << "'";
    }
}

}  // namespace
}  // namespace fernhollow
