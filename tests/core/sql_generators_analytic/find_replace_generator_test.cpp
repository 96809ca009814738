// Find and Replace: every matching and replacing mode run on fixtures, including whole words that
// share a boundary, case-insensitive replacement of every occurrence and replacement texts that
// hold backslashes and dollar signs.
#include "analytic_flow.h"
#include "analytic_test_db.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fernhollow {
namespace {

using testing::AnalyticTestDb;
using testing::generateFor;
using testing::makeTask;
using testing::TextRows;

// Open Table notes -> Comments (pass-through) -> Find and Replace <- Open Table lookup.
TaskModelList findReplaceFlow(const nlohmann::ordered_json& config) {
    // Positions matter to the callers: the Find and Replace step sits at index 3 and the lookup's
    // Open Table directly before it at index 2, so the tests pass 3 and &tasks[2]. Reordering the
    // pushes would hand the generator the wrong step.
    TaskModelList tasks;
    tasks.push_back(makeTask("on", "Task001", TaskType::openTable, "notes", {"cm"}));
    tasks.push_back(makeTask("cm", "Task002", TaskType::comments, "", {"fr"}));
    tasks.push_back(makeTask("ol", "Task003", TaskType::openTable, "lookup", {"fr"}));
    tasks.push_back(makeTask("fr", "Task004", TaskType::findAndReplace, config.dump()));
    // The Comments task has an empty output name, so its field list describes the columns while
    // the rows still come from notes. The fields follow the order of the notes table: Id, Text,
    // Note.
    tasks[1].availableFields = {AclField("Id", "Numeric", 0, 4), AclField("Text", "Character", 0, 40),
                                AclField("Note", "Character", 0, 10)};
    return tasks;
}

// Builds the settings the tests start from and then override key by key. findTaskId names the
// Comments task rather than the Open Table, so resolving the searched table means looking through
// a pass-through. The field names Text, Find and Repl have to match the columns that the fixtures
// create.
nlohmann::ordered_json config(const std::string& mode, bool ci, bool wholeWord, bool multiple = false) {
    return {{"findTaskId", "cm"},       {"replaceTaskId", "ol"},   {"findWithinField", "Text"},
            {"findValueField", "Find"}, {"findMode", mode},        {"caseInsensitive", ci},
            {"matchWholeWord", wholeWord}, {"replaceMode", "replaceText"}, {"replaceWithField", "Repl"},
            {"replaceMultipleFound", multiple}};
}

// One searched text with one expected result; the lookup may hold several rows. The name also goes
// into the failure message.
struct ReplaceCase {
    std::string name;
    nlohmann::ordered_json config;
    std::string lookupRows;  // VALUES rows of (Find, Repl)
    // Spliced between single quotes into the CREATE TABLE statement without escaping, so a single
    // quote in it would end the literal early. Backslashes and dollar signs pass through as they
    // are.
    std::string text;
    std::string expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class FindReplaceRows : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(FindReplaceRows, RewritesTheField) {
    const ReplaceCase& c = GetParam();
    AnalyticTestDb db;
    db.run("CREATE TABLE notes AS SELECT 1 AS Id, '" + c.text + "' AS Text, 'n' AS Note;");
    db.run("CREATE TABLE lookup AS SELECT * FROM (VALUES " + c.lookupRows + ") v(Find, Repl);");
    TaskModelList tasks = findReplaceFlow(c.config);
    // The SQL is kept in a variable because it is both run and printed on failure, where the
    // statement is usually what explains a wrong row.
    const std::string sql = generateFor(tasks, 3, &tasks[2]);
    db.run(sql);
    EXPECT_EQ(db.rows("SELECT Text FROM Task004"), (TextRows{{c.expected}})) << c.name << "\n" << sql;
    // The rewritten field comes out last: the input order is Id, Text, Note, but the output order
    // is Id, Note, Text. A change that keeps Text in its place would fail here even with correct
    // values.
    EXPECT_EQ(db.columns("SELECT * FROM Task004"), (std::vector<std::string>{"Id", "Note", "Text"}));
}

// In "cat cats cat,cat scat cat" a single comma separates two matches, so a pattern that consumes
// the boundary character would miss the second one; "cats" and "scat" must survive. The
// punctuation case shows the dot in 'a.b' is literal, as "axb" stays. Beginning mode changes the
// start alone: "ABcd ab" becomes "$\xcd ab". Entire mode accepts "Hello World" for 'hello world'
// although whole word is set. Empty and NULL search texts leave "abc" untouched.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindReplaceRows,
    ::testing::Values(
        ReplaceCase{"AnyPartCaseInsensitiveReplacesAll", config("anyPart", true, false), "('cat', 'dog')",
                    "Cat concat CAT", "dog condog dog"},
        ReplaceCase{"AnyPartCaseSensitiveReplacesAll", config("anyPart", false, false), "('cat', 'dog')",
                    "Cat concat cat", "Cat condog dog"},
        ReplaceCase{"WholeWordsSharingABoundary", config("anyPart", false, true), "('cat', 'dog')",
                    "cat cats cat,cat scat cat", "dog cats dog,dog scat dog"},
        ReplaceCase{"WholeWordsIgnoringCase", config("anyPart", true, true), "('cat', 'dog')",
                    "Cat,CAT catalog cAt", "dog,dog catalog dog"},
        ReplaceCase{"WholeWordSearchWithPunctuation", config("anyPart", false, true), "('a.b', 'X')",
                    "a.b a.bc axb (a.b)", "X a.bc axb (X)"},
        ReplaceCase{"ReplacementIsLiteralText", config("anyPart", true, false), R"(('cat', 'c\1$0\\&'))",
                    "my Cat", R"(my c\1$0\\&)"},
        ReplaceCase{"WholeWordReplacementIsLiteralText", config("anyPart", false, true), R"(('cat', '\2$1'))",
                    "cat cat", R"(\2$1 \2$1)"},
        ReplaceCase{"BeginningWholeWord", config("beginning", true, true), "('cat', 'dog')", "CAT cat", "dog cat"},
        ReplaceCase{"BeginningWholeWordNotAPrefix", config("beginning", false, true), "('cat', 'dog')", "cats",
                    "cats"},
        ReplaceCase{"BeginningPlain", config("beginning", true, false), R"(('ab', '$\x'))", "ABcd ab", R"($\xcd ab)"},
        ReplaceCase{"EntireIgnoresWholeWord", config("entire", true, true), "('hello world', 'hi')", "Hello World",
                    "hi"},
        ReplaceCase{"FirstLookupRowByRowIdWins", config("entire", false, false), "('x', 'first'), ('x', 'second')",
                    "x", "first"},
        ReplaceCase{"EmptySearchNeverMatches", config("anyPart", false, false), "('', 'zzz'), (NULL, 'n')", "abc",
                    "abc"}));

// Multiple found items in both meanings: each lookup row in turn over what the rows before it left
// (the task's own), and one pass where the first row matching at a place wins (a converted
// workflow's tool).
struct MultipleText {
    // The word NULL is written into the fixture without quotes, so a text consisting of just those
    // four letters cannot be tested here.
    std::string text;  // "NULL" for no value
    // With the company lookup, "Acme ltd" first becomes "Acme Limited" through row one, and row
    // two then turns that into "Acme Ltd.".
    std::string inTurn;
    // Replaced text is not searched again, so "Acme ltd" stops at "Acme Limited" even though a
    // later row would match Limited.
    std::string onePass;
};
// Holds a single lookup and a list of texts, all loaded into one notes table, so one generated
// statement has to get them all right together.
struct MultipleCase {
    std::string name;
    bool ci;
    bool wholeWord;
    std::string lookupRows;  // VALUES rows of (Find, Repl)
    std::vector<MultipleText> texts;
};
void PrintTo(const MultipleCase& c, std::ostream* os) { *os << c.name; }

// A chained pair, a NULL replacement, an empty and a NULL search text and a row nothing matches.
const char* kCompanyLookup =
    "('ltd', 'Limited'), ('Limited', 'Ltd.'), ('inc', NULL), ('', 'EMPTY'), (NULL, 'N'), ('gmbh', 'GmbH')";
// Texts that must come back unchanged from the company lookup in both meanings. The empty text
// guards against the '' row, which would otherwise write EMPTY, and the NULL text must stay NULL
// rather than become an empty string. Expected NULLs are spelled "NULL" because the rows are
// compared as text.
const MultipleText kUntouched[] = {{"Keystone Catering Corp.", "Keystone Catering Corp.", "Keystone Catering Corp."},
                                   {"NULL", "NULL", "NULL"},
                                   {"", "", ""}};

// Puts the three unchanged texts in front of a case's own ones, so they run under each combination
// of flags that uses this helper. The vector is taken by value, which lets the insert work on a
// copy. An empty list gives a case made of the unchanged texts alone.
std::vector<MultipleText> companyTexts(std::vector<MultipleText> texts) {
    texts.insert(texts.begin(), std::begin(kUntouched), std::end(kUntouched));
    return texts;
}

class FindReplaceMultiple : public ::testing::TestWithParam<MultipleCase> {};

TEST_P(FindReplaceMultiple, RewritesEveryTextInEitherMeaning) {
    const MultipleCase& c = GetParam();
    AnalyticTestDb db;
    std::string rows;
    // Builds rows such as (0, 'Keystone Catering Corp.', 'n'), (1, NULL, 'n'). The loop index
    // becomes Id, which is what lets the result be sorted back into the order of the expected
    // texts. The texts must hold no single quote, since nothing escapes them.
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
        const std::string& t = c.texts[i].text;
        rows += (i ? ", (" : "(") + std::to_string(i) + ", " + (t == "NULL" ? t : "'" + t + "'") + ", 'n')";
    }
    db.run("CREATE TABLE notes AS SELECT * FROM (VALUES " + rows + ") v(Id, Text, Note);");
    db.run("CREATE TABLE lookup AS SELECT * FROM (VALUES " + c.lookupRows + ") v(Find, Repl);");
    // Both meanings run in the same database, so the second statement writes Task004 while the
    // table from the first is still there, and it has to replace it. The notes and lookup tables
    // are not rebuilt between the runs.
    for (const bool onePass : {false, true}) {
        nlohmann::ordered_json settings = config("anyPart", c.ci, c.wholeWord, true);
        // The key is added just for the one-pass run; leaving it out must select the in-turn
        // meaning.
        if (onePass) settings["replaceMultipleInOnePass"] = true;
        TaskModelList tasks = findReplaceFlow(settings);
        const std::string sql = generateFor(tasks, 3, &tasks[2]);
        db.run(sql);
        TextRows expected;
        for (const MultipleText& t : c.texts) expected.push_back({onePass ? t.onePass : t.inTurn});
        // The sort by Id makes the comparison independent of the order in which the generated
        // statement stores its rows.
        EXPECT_EQ(db.rows("SELECT Text FROM Task004 ORDER BY Id"), expected)
            << c.name << (onePass ? " in one pass\n" : " in turn\n") << sql;
        EXPECT_EQ(db.columns("SELECT * FROM Task004"), (std::vector<std::string>{"Id", "Note", "Text"}));
    }
}

// A NULL replacement deletes the match: "Wince inc" turns into "We " when parts of words count and
// "Wince " when they do not. In turn, "ABC" goes through "BBC" and "CCC" to "AAA"; in one pass it
// is "BCA". For overlapping searches the lookup order decides, not the length: "abc" gives "Xc"
// because 'ab' stands before 'abc'. A repeated search text applies twice in turn, 'a' to 'aa' to
// 'bb', but in one pass its first row wins and gives 'aa'.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindReplaceMultiple,
    ::testing::Values(
        MultipleCase{"Plain", false, false, kCompanyLookup,
                     companyTexts({{"Acme ltd", "Acme Ltd.", "Acme Limited"},
                                   {"Limited ltd", "Ltd. Ltd.", "Ltd. Limited"},
                                   {"Wince inc", "We ", "We "},
                                   {"ACME LTD", "ACME LTD", "ACME LTD"},
                                   {"ltdx ltd", "Ltd.x Ltd.", "Limitedx Limited"}})},
        MultipleCase{"IgnoringCase", true, false, kCompanyLookup,
                     companyTexts({{"ACME LTD", "ACME Ltd.", "ACME Limited"},
                                   {"Limited ltd", "Ltd. Ltd.", "Ltd. Limited"},
                                   {"Wince INC", "We ", "We "}})},
        MultipleCase{"WholeWords", false, true, kCompanyLookup,
                     companyTexts({{"ltdx ltd", "ltdx Ltd.", "ltdx Limited"},
                                   {"Wince inc", "Wince ", "Wince "},
                                   {"ACME LTD", "ACME LTD", "ACME LTD"}})},
        MultipleCase{"WholeWordsIgnoringCase", true, true, kCompanyLookup,
                     companyTexts({{"ltdx LTD", "ltdx Ltd.", "ltdx Limited"}, {"Wince Inc", "Wince ", "Wince "}})},
        MultipleCase{"LettersSubstituted", false, false, "('A', 'B'), ('B', 'C'), ('C', 'A'), ('Z', NULL)",
                     {{"ABC CAB Z!", "AAA AAA !", "BCA ABC !"}, {"xyz", "xyz", "xyz"}}},
        MultipleCase{"OverlappingSearchTexts", false, false, "('ab', 'X'), ('abc', 'Y'), ('b', 'Z')",
                     {{"abc b", "Xc Z", "Xc Z"}}},
        MultipleCase{"RepeatedSearchText", false, false, "('a', 'aa'), ('a', 'b')", {{"a", "bb", "aa"}}},
        MultipleCase{"SwappedWordsIgnoringCase", true, true, "('cat', 'dog'), ('dog', 'cat'), ('a.b', 'X')",
                     {{"Cat DOG cats a.b,cat", "cat cat cats X,cat", "dog cat cats X,dog"}}},
        MultipleCase{"ReplacementsAreLiteral", false, true, R"(('cat', '\1'), ('dog', '$'))",
                     {{"cat dog,dog cats", R"(\1 $,$ cats)", R"(\1 $,$ cats)"}}},
        MultipleCase{"EmptyLookup", false, false, "('', 'x'), (NULL, 'y')", companyTexts({})}));

// Append mode leaves Text as it was and in its place, and adds the lookup columns behind the
// input's own. Note exists on both sides, so the lookup's copy becomes Note_R, and asking for it a
// second time gives Note_R_2; Code clashes with nothing and keeps its name. A text without a match
// keeps its row, with NULL in the added columns.
TEST(FindReplaceGenerator, AppendModeAttachesLookupFieldsWithDistinctAliases) {
    AnalyticTestDb db;
    db.run("CREATE TABLE notes AS SELECT * FROM (VALUES (1, 'red apple', 'n1'), (2, 'green pear', 'n2')) v(Id, Text, Note);");
    // 'red apple' contains both search texts. 'red' comes first in the text but second in the
    // lookup, so the expected 'fruit' and 'A' prove that the lookup order decides. There is no
    // Repl column here.
    db.run("CREATE TABLE lookup AS SELECT * FROM (VALUES ('apple', 'fruit', 'A'), ('red', 'colour', 'B')) v(Find, Note, Code);");
    nlohmann::ordered_json c = config("anyPart", false, false);
    // The replaceWithField setting still names Repl, which this lookup lacks, so the statement can
    // run only if append mode does not read that column.
    c["replaceMode"] = "append";
    c["appendFields"] = {"Note", "Code", "Note"};
    TaskModelList tasks = findReplaceFlow(c);
    db.run(generateFor(tasks, 3, &tasks[2]));
    EXPECT_EQ(db.columns("SELECT * FROM Task004"),
              (std::vector<std::string>{"Id", "Text", "Note", "Note_R", "Code", "Note_R_2"}));
    // The first matching lookup row in lookup order: 'apple' before 'red'.
    EXPECT_EQ(db.rows("SELECT * FROM Task004 ORDER BY Id"),
              (TextRows{{"1", "red apple", "n1", "fruit", "A", "fruit"}, {"2", "green pear", "n2", "NULL", "NULL", "NULL"}}));
}

// Covers two different failures: a setting left blank while the tables are known, and complete
// settings whose lookup task cannot be found.
TEST(FindReplaceGenerator, IncompleteOrUnresolvedInputsWriteNoStatement) {
    nlohmann::ordered_json incomplete = config("anyPart", false, false);
    incomplete["replaceWithField"] = "";
    TaskModelList tasks = findReplaceFlow(incomplete);
    EXPECT_EQ(generateFor(tasks, 3, &tasks[2]), "-- Find and Replace not fully configured; no SQL generated.\n");
    // The same incomplete settings give no text at all at the medium level, so the explanatory
    // line depends on the level that is asked for.
    EXPECT_EQ(generateFor(tasks, 3, &tasks[2], "medium"), "");
    // Without connections the configured ids are the candidates.
    TaskModelList unconnected = findReplaceFlow(config("anyPart", false, false));
    // The links are cleared before the erase because the erase moves the Find and Replace step
    // into index 2; done the other way round, the second clear would hit that step instead of the
    // lookup.
    unconnected[1].connections.clear();
    unconnected[2].connections.clear();
    unconnected.erase(unconnected.begin() + 2);
    // After the erase the step is at index 2. The id "cm" can still be found but "ol" cannot, and
    // one unresolved side is enough for the error.
    EXPECT_EQ(generateFor(unconnected, 2, nullptr, "low"), "-- Error: Find (F) or Replace (R) table not resolved\n");
}

}  // namespace
}  // namespace fernhollow
