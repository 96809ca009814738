// Cleanse Fields: actions in their fixed order, NULL rules, and null columns decided when the
// statements run (the same SQL on other data keeps other columns).
#include "analytic_flow.h"
#include "analytic_test_db.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fernhollow {
namespace {

using json = nlohmann::ordered_json;
using testing::AnalyticTestDb;
using testing::OneStepFlow;
using testing::TextRows;

json field(const std::string& source, const std::string& output, const std::string& type, json actions) {
    return {{"sourceFieldName", source}, {"outputFieldName", output}, {"outputFieldType", type}, {"actions", actions}};
}

// Builds an enabled action. The parameters are copied in after the two standard keys, so a
// parameter with the same key would replace the standard value.
json action(const std::string& type, json params = json::object()) {
    json a = {{"actionType", type}, {"enabled", true}};
    for (auto it = params.begin(); it != params.end(); ++it) a[it.key()] = it.value();
    return a;
}

// The input task carries the column list, and the generator takes the output columns and their
// order from it. The names, and the 12 and 3 given for Amount, have to agree with the table that
// kPeople creates.
OneStepFlow cleanseFlow(const json& config) {
    OneStepFlow flow("people", TaskType::cleanseFields, config.dump());
    flow.tasks[0].availableFields = {AclField("Id", "Numeric", 0, 4), AclField("Name", "Character", 0, 20),
                                     AclField("Code", "Character", 0, 8), AclField("Amount", "Numeric", 0, 12, 3),
                                     AclField("Note", "Character", 0, 20)};
    return flow;
}

// The NULLs are placed for the cases below. Note is NULL in all three rows. Row 2 lacks both Name
// and Amount, so it is the row removed when those two are the candidates; with Code and Amount it
// stays, because Code holds 'x7!', and row 3 stays through its Amount of 2.25.
const char* kPeople =
    "CREATE TABLE people AS SELECT * FROM (VALUES (1, '  Ann  Lee ', ' 42 ', 1.5::DECIMAL(12,3), NULL::VARCHAR), "
    "(2, NULL, 'x7!', NULL, NULL), (3, 'bob o''neil', NULL, 2.25::DECIMAL(12,3), NULL)) v(Id, Name, Code, Amount, Note);";

struct CleanseCase {
    std::string name;
    json config;
    std::string query;
    TextRows expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const CleanseCase& c, std::ostream* os) { *os << c.name; }

class CleanseRows : public ::testing::TestWithParam<CleanseCase> {};

// kPeople is a plain CREATE TABLE and would fail on a second run, so each case constructs its own
// database. The generated SQL is printed on a mismatch, as the wrong rows alone seldom show which
// action went wrong.
TEST_P(CleanseRows, ProduceTheExpectedTable) {
    const CleanseCase& c = GetParam();
    AnalyticTestDb db;
    db.run(kPeople);
    const std::string sql = cleanseFlow(c.config).sql();
    db.run(sql);
    EXPECT_EQ(db.rows(c.query), c.expected) << c.name << "\n" << sql;
}

// Several cases list their actions out of order on purpose. Trim comes before convertType, yet the
// result is VARCHAR: conversion runs first, ' 42 ' becomes 42, 'x7!' becomes NULL, and trimming
// then gives text. Likewise changeCase is listed first, but "bob o'neil" gives "Bob Oneil", so the
// apostrophe goes before the casing; casing first would leave "Bob ONeil". Replacing NULL in
// Amount keeps the column's scale, hence 0.000 and not 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, CleanseRows,
    ::testing::Values(
        CleanseCase{"ConvertThenTrimGivesText",
                    {{"fields", {field("Code", "Code", "INTEGER", {action("trim"), action("convertType")})}}},
                    "SELECT Code, typeof(Code) FROM Task002",
                    {{"42", "VARCHAR"}, {"NULL", "VARCHAR"}, {"NULL", "VARCHAR"}}},
        CleanseCase{"StringCleansesAndTitleCase",
                    {{"fields",
                      {field("Name", "Full Name", "VARCHAR",
                             {action("changeCase", {{"caseMode", " Title "}}), action("normalizeWhitespace"),
                              action("removePunctuation")})}}},
                    "SELECT \"Full Name\" FROM Task002", {{"Ann Lee"}, {"NULL"}, {"Bob Oneil"}}},
        CleanseCase{"TitleCaseAfterAnyNonLetter",
                    {{"fields", {field("Name", "Name", "VARCHAR", {action("changeCase", {{"caseMode", "title"}})})}}},
                    "SELECT Name FROM Task002 WHERE Id = 3", {{"Bob O'Neil"}}},
        CleanseCase{"ReplaceNullDefaults",
                    {{"fields",
                      {field("Name", "Name", "VARCHAR", {action("replaceNull")}),
                       field("Amount", "Amount", "DECIMAL", {action("replaceNull")})}}},
                    "SELECT Name, Amount, typeof(Amount) FROM Task002 WHERE Id = 2", {{"", "0.000", "DECIMAL(12,3)"}}},
        CleanseCase{"ReplaceNullCustomWithQuote",
                    {{"fields", {field("Name", "Name", "VARCHAR",
                                       {action("replaceNull", {{"replacementMode", "custom"},
                                                               {"replacementValue", "n'a"}})})}}},
                    "SELECT Name FROM Task002 WHERE Id = 2", {{"n'a"}}},
        CleanseCase{"MissingSourceIsLeftOut",
                    {{"fields", {{{"sourceFieldName", "Note"}, {"missingSource", true}}}}},
                    "SELECT column_name FROM (DESCRIBE Task002)", {{"Id"}, {"Name"}, {"Code"}, {"Amount"}}},
        CleanseCase{"RemoveNullRowsOverCandidates",
                    {{"fields", {field("Code", "Code", "VARCHAR", {action("trim")}),
                                 field("Amount", "Amount", "DECIMAL", {action("convertType")})}},
                     {"removeNullRows", true}},
                    "SELECT Id FROM Task002 ORDER BY Id", {{"1"}, {"2"}, {"3"}}},
        CleanseCase{"RemoveNullRowsDropsRowsWithAllCandidatesNull",
                    {{"fields", {field("Name", "Name", "VARCHAR", {action("trim")}),
                                 field("Amount", "Amount", "DECIMAL", {action("convertType")})}},
                     {"removeNullRows", true}},
                    "SELECT Id FROM Task002 ORDER BY Id", {{"1"}, {"3"}}}));

TEST(CleanseFieldsGenerator, NullColumnsAreDecidedFromTheRowsTheTaskRunsOn) {
    const json config = {{"fields", {field("Note", "Note", "VARCHAR", {action("trim")}),
                                     field("Code", "Code", "VARCHAR", {action("trim")})}},
                         {"removeNullColumns", true}};
    // The statement is generated before the database exists, so the choice of columns cannot
    // depend on data seen at generation time. The same string then runs three times and must
    // replace Task002 on each run.
    const std::string sql = cleanseFlow(config).sql();
    AnalyticTestDb db;
    db.run(kPeople);
    db.run(sql);
    // Note and Code are the candidates. Note is NULL throughout and goes, while Code has two
    // values and stays. Id, Name and Amount have no rule and are not up for removal.
    EXPECT_EQ(db.columns("SELECT * FROM Task002"), (std::vector<std::string>{"Id", "Name", "Code", "Amount"}));
    // Same SQL, new data: Note now holds a value and stays.
    db.run("UPDATE people SET Note = 'seen' WHERE Id = 2;");
    db.run(sql);
    EXPECT_EQ(db.columns("SELECT * FROM Task002"), (std::vector<std::string>{"Id", "Name", "Code", "Amount", "Note"}));
    // Every candidate empty: all columns stay.
    db.run("UPDATE people SET Note = NULL, Code = NULL;");
    db.run(sql);
    // Both candidates are now empty, and taking the rule literally would drop Note and Code. The
    // expected result is the full column list instead.
    EXPECT_EQ(db.columns("SELECT * FROM Task002"), (std::vector<std::string>{"Id", "Name", "Code", "Amount", "Note"}));
}

TEST(CleanseFieldsGenerator, PlainCopyWithoutRulesAndWarningWithoutFields) {
    // No available fields are set on this flow, so there are no names to list and the generator
    // falls back to selecting all columns, with a warning in the SQL.
    OneStepFlow none("people", TaskType::cleanseFields, "");
    EXPECT_NE(none.sql().find("-- Warning: no input field metadata; selecting all columns\n"), std::string::npos);
    // removeNullRows looks only at fields with rules, and there are none here, so no filter is
    // written. At level "low" the whole text is the bare statement, which makes an exact
    // comparison possible.
    const std::string sql = cleanseFlow({{"removeNullRows", true}}).sql("low");
    EXPECT_EQ(sql, "CREATE OR REPLACE TABLE \"Task002\" AS\nSELECT\n    \"Id\",\n    \"Name\",\n    \"Code\",\n"
                   "    \"Amount\",\n    \"Note\"\nFROM \"people\"\n;\n");
}

}  // namespace
}  // namespace fernhollow
