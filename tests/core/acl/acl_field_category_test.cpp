/*
 * Checks that normalizeAclFieldCategory turns type words from several sources into one small set
 * of category names. Matching ignores case and outer blanks, and a word outside the table comes
 * back trimmed but otherwise unchanged, so callers can still tell it apart.
 */
#include <gtest/gtest.h>

#include "core/acl/acl_field_category.h"

namespace fernhollow {
namespace {

struct CategoryCase {
    const char* word;
    const char* expected;
};

TEST(NormalizeAclFieldCategory, MapsKnownWordsAndKeepsOthersTrimmed) {
    const CategoryCase cases[] = {
        {" numeric ", "Numeric"}, {"bigint", "Numeric"},     {"Decimal", "Numeric"},
        {"DateTime", "Datetime"}, {"timestamp", "Datetime"}, {"t", "Datetime"},
        {"date", "Date"},         {"bool", "Logical"},       {"L", "Logical"},
        {"Computed", "Character"}, {"varchar", "Character"}, {"ebcdic", "Character"},
        {"acl", "ACL"},
        // ACL layout words this table does not know stay as given.
        {"N", "N"},               {"PRINT", "PRINT"},        {"packed", "packed"},
        {"varchar(20)", "varchar(20)"}, {"  Ignore ", "Ignore"}, {"D", "D"},
        {"  ", ""},               {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalizeAclFieldCategory(c.word), c.expected) << "word: '" << c.word << "'";
    }
}

// The category names must map to themselves, so a value that is already normalized can pass
// through again. A new category whose own name is missing from the table would come back only as
// typed.
TEST(NormalizeAclFieldCategory, IsIdempotentOnEveryCategory) {
    for (const char* category : {"Character", "Numeric", "Date", "Datetime", "Logical", "ACL"}) {
        EXPECT_EQ(normalizeAclFieldCategory(category), category);
        EXPECT_EQ(normalizeAclFieldCategory(normalizeAclFieldCategory(category)), category);
    }
}

}  // namespace
}  // namespace fernhollow
