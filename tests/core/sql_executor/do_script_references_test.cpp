/*
 * Checks that renaming a stored script rewrites the DO calls of it inside another script's text
 * and leaves the remaining bytes as they were. The table compares whole texts, so changed spacing,
 * letter case or line ends would fail a case as surely as a wrong name. The last test looks at the
 * step underneath, where calls() reports a name together with its place in the text.
 */
#include <gtest/gtest.h>

#include "core/sql_executor/do_script_references.h"

namespace fernhollow {
namespace {

struct RenameCase {
    const char* name;
    std::string script;
    std::string oldName;
    std::string newName;
    std::optional<std::string> expected;  // none: no DO call of oldName, the text stays as it is
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RenameCase; failures then show the case's name instead of its raw bytes.
void PrintTo(const RenameCase& c, std::ostream* os) { *os << c.name; }

class DoScriptReferencesRename : public ::testing::TestWithParam<RenameCase> {};

TEST_P(DoScriptReferencesRename, RewritesOnlyTheCallsTheInterpreterMakes) {
    const RenameCase& c = GetParam();
    // The new name decides the quoting, not the old spelling: Prep O'Neil has a space and gets
    // quotes, while Prep2 loses those that stood around Prep.
    EXPECT_EQ(DoScriptReferences::renamed(c.script, c.oldName, c.newName), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DoScriptReferencesRename,
    ::testing::Values(
        RenameCase{"bareToQuoted", "DO Prep", "Prep", "Prep O'Neil", std::string("DO \"Prep O'Neil\"")},
        RenameCase{"quotedToBare", "DO \"Prep\";", "Prep", "Prep2", std::string("DO Prep2;")},
        RenameCase{"amongStatements", "SELECT 1;\nDO Prep;\nSELECT 2", "Prep", "Load",
                   std::string("SELECT 1;\nDO Load;\nSELECT 2")},
        RenameCase{"afterASemicolonOnOneLine", "SELECT 1; DO Prep", "Prep", "Load", std::string("SELECT 1; DO Load")},
        RenameCase{"spacingAndCaseKept", "-- lead\n  do   Prep  \nSELECT 1", "Prep", "Load",
                   std::string("-- lead\n  do   Load  \nSELECT 1")},
        RenameCase{"windowsLineEnds", "DO Prep\r\nSELECT 1", "Prep", "Load", std::string("DO Load\r\nSELECT 1")},
        RenameCase{"everyCall", "DO Prep;\nDO Other;\nDO Prep", "Prep", "L", std::string("DO L;\nDO Other;\nDO L")},
        RenameCase{"doubledQuotesInTheName", "DO \"My \"\"x\"\" script\"", "My \"x\" script", "Y z",
                   std::string("DO \"Y z\"")},
        RenameCase{"commentLine", "-- DO Prep\nSELECT 1", "Prep", "Load", std::nullopt},
        RenameCase{"insideAString", "SELECT ';\nDO Prep;'", "Prep", "Load", std::nullopt},
        RenameCase{"insideAQuotedIdentifier", "SELECT 1 AS \";\nDO Prep\"", "Prep", "Load", std::nullopt},
        RenameCase{"semicolonInACommentDoesNotSplit", "SELECT 1 -- ;\nDO Prep", "Prep", "Load", std::nullopt},
        RenameCase{"notTheStatementsFirstLine", "SELECT 1\nDO Prep", "Prep", "Load", std::nullopt},
        RenameCase{"trailingTextIsNoCall", "DO Prep -- note", "Prep", "Load", std::nullopt},
        RenameCase{"anotherName", "DO Prepare", "Prep", "Load", std::nullopt},
        RenameCase{"namesCompareExactly", "DO prep", "Prep", "Load", std::nullopt}));

TEST(DoScriptReferences, CallsGiveTheNameAsReadAndWhereItIsWritten) {
    const std::string script = "SELECT 1;\n-- x\nDO \"Two words\";\nDO One\n";
    const auto calls = DoScriptReferences::calls(script);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].scriptName, "Two words");
    // The range is half open and includes the quotes, which scriptName leaves out: here it runs
    // from 18 to 29, the 11 characters of "Two words" with its quotes.
    EXPECT_EQ(script.substr(calls[0].targetBegin, calls[0].targetEnd - calls[0].targetBegin), "\"Two words\"");
    EXPECT_EQ(calls[1].scriptName, "One");
    EXPECT_EQ(script.substr(calls[1].targetBegin, calls[1].targetEnd - calls[1].targetBegin), "One");
    EXPECT_TRUE(DoScriptReferences::calls("").empty());
    // DO without a name is not a call, so there is no entry with an empty name.
    EXPECT_TRUE(DoScriptReferences::calls("DO").empty());
}

}  // namespace
}  // namespace fernhollow
