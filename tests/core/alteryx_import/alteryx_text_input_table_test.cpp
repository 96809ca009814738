/*
 * Checks the path of a typed-in table from a tool's configuration XML, or from its stored JSON, to
 * the CREATE TABLE statement that rebuilds it. The table keeps its cells as text; the SQL step
 * looks at the values of a column and casts it when a type holds them all. At flow level the JSON
 * travels inside a task, and the table names are set before the statements are built, because
 * those carry the name.
 */
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include "core/alteryx_import/alteryx_text_input_table.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;
using ::testing::ElementsAre;
using Rows = std::vector<std::vector<std::string>>;

TEST(AlteryxTextInputTableTest, ReadsColumnsAndRowsFromTheConfiguration) {
    struct Case {
        std::string config;
        std::vector<std::string> columns;
        Rows rows;
    };
    // Cells outside a row element count as one row each when there is a single column; with two
    // columns they are ignored. Without field declarations the widest row sets the columns, so two
    // cells give Field and Field_2. Rows without cells are dropped, an empty cell keeps its place
    // as an empty string, and cleaned names may collide: both a_b entries stay.
    const Case cases[] = {
        {R"(<Fields><Field name="A"/><Field name="B"/></Fields><Data></Data>)", {"A", "B"}, {}},
        {R"(<Fields><Field name="A"/></Fields><c>1</c><c>2</c>)", {"A"}, {{"1"}, {"2"}}},
        {R"(<Fields><Field name="A"/><Field name="B"/></Fields><c>1</c><c>2</c>)", {"A", "B"}, {}},
        {R"(<Data><r><c>1</c><c>2</c></r><r><c>3</c></r><r></r></Data>)", {"Field", "Field_2"}, {{"1", "2"}, {"3"}}},
        {R"(<Fields><Field name="a b"/><Field name="a-b"/></Fields><r><c>O&apos;Brien</c><c> <![CDATA[ x<y ]]> </c></r>)",
         {"a_b", "a_b"},
         // A cell is what the character data holds, blanks and all.
         {{"O'Brien", " x<y "}}},
        {R"(<Fields><Field name="Name"/></Fields><r><c>  Mike Trout</c></r><r><c> </c></r>)", {"Name"},
         {{"  Mike Trout"}, {" "}}},
        {R"(<Fields><Field name="A"/><Field name="B"/><Field name="C"/></Fields>)"
         R"(<r><c/><c>2</c><c>3</c></r><r/><r><c>4</c><c /><c>6</c></r>)",
         {"A", "B", "C"},
         {{"", "2", "3"}, {"4", "", "6"}}},
        {"", {}, {}},
    };
    for (const auto& c : cases) {
        const auto table = AlteryxTextInputTable::fromConfigurationXml(c.config, "note");
        EXPECT_EQ(table.columns, c.columns) << c.config;
        EXPECT_EQ(table.rows, c.rows) << c.config;
        EXPECT_EQ(table.annotation, "note");
    }
    EXPECT_TRUE(AlteryxTextInputTable::fromConfigurationXml(std::nullopt, "").isEmpty());
}

TEST(AlteryxTextInputTableTest, CreateStatementQuotesNamesAndValues) {
    AlteryxTextInputTable table;
    table.columns = {"Name", "Code"};
    // The first row is one cell too long and the second one too short: the surplus is cut and the
    // gap becomes NULL. Code holds just 1 and a gap, so it is cast to BIGINT.
    table.rows = {{"O'Brien", "1", "dropped"}, {"x'); DROP TABLE t; --"}};
    EXPECT_EQ(table.buildCreateTableSql("Task003_Q1_Close"),
              "CREATE OR REPLACE TABLE \"Task003_Q1_Close\" AS\n"
              "SELECT \"Name\", CAST(\"Code\" AS BIGINT) AS \"Code\" FROM (VALUES\n"
              "  ('O''Brien', '1'),\n"
              "  ('x''); DROP TABLE t; --', NULL)\n"
              ") AS t(\"Name\", \"Code\");");
    // A VALUES list cannot be empty, so a table without rows gets one row of NULLs that WHERE 1 =
    // 0 filters out again; the columns remain.
    table.rows.clear();
    EXPECT_EQ(table.buildCreateTableSql("t\"x"),
              "CREATE OR REPLACE TABLE \"t\"\"x\" AS\nSELECT * FROM (VALUES (NULL, NULL)) AS t(\"Name\", \"Code\")\n"
              "WHERE 1 = 0;");
    EXPECT_EQ(AlteryxTextInputTable{}.buildCreateTableSql("e"),
              "CREATE OR REPLACE TABLE \"e\" AS\nSELECT * FROM (VALUES (NULL)) AS t(\"Field\")\nWHERE 1 = 0;");
}

TEST(AlteryxTextInputTableTest, ColumnTypesHoldEveryValue) {
    using T = AlteryxTextInputColumnType;
    // Empty cells do not count towards the type, yet a column of nothing but empty cells is text.
    // One misfit turns the whole column to text, such as x beside 12. The number of 19 digits
    // stays text although a BIGINT could hold it.
    const std::pair<std::vector<std::string>, T> cases[] = {
        {{"1", "-20", ""}, T::integer},
        {{"1", "2.50", "-0.5"}, T::decimal},
        {{"007", "8"}, T::text},  // a number would drop the zeros
        {{"1.", "2"}, T::text},
        {{"2024-01-31", "", "1999-12-01"}, T::date},
        {{"2024-13-01"}, T::text},
        {{"12", "x"}, T::text},
        {{"", ""}, T::text},
        {{"1234567890123456789"}, T::text},
    };
    for (const auto& [values, expected] : cases) {
        AlteryxTextInputTable table;
        table.columns = {"A"};
        for (const auto& value : values) table.rows.push_back({value});
        EXPECT_EQ(table.columnType(0), expected) << ::testing::PrintToString(values);
    }
}

TEST(AlteryxTextInputTableTest, JsonRoundTripAndBadJson) {
    AlteryxTextInputTable table;
    table.columns = {"A"};
    table.rows = {{"1"}, {}};
    EXPECT_EQ(table.toJsonString(), R"({"columns":["A"],"rows":[["1"],[]]})");
    // The annotation is left out of the JSON while it is empty, so the round trip needs one to
    // cover it.
    table.annotation = "n";
    EXPECT_EQ(AlteryxTextInputTable::fromJsonString(table.toJsonString()), table);
    // The number 7 becomes the name f_7, scalars in a row become text, and the row that is no
    // array is left out.
    const auto loose = AlteryxTextInputTable::fromJsonString(R"({"columns":["a b",7],"rows":[[1,true],"x"],"annotation":null})");
    EXPECT_THAT(loose.columns, ElementsAre("a_b", "f_7"));
    EXPECT_EQ(loose.rows, (Rows{{"1", "true"}}));
    for (const char* bad : {"", "  ", "{", "[1]", "\"x\""}) {
        EXPECT_TRUE(AlteryxTextInputTable::fromJsonString(std::string(bad)).isEmpty()) << bad;
    }
}

TEST(AlteryxTextInputTableTest, FlowScopedNamesAndStatements) {
    Json flow = Json::parse(R"({"tasks":[
        {"id":"Task003","inputData":"Task003_Flow","outputTableName":"Task003_Flow",
         "alteryxTextInputJson":"{\"columns\":[\"A\"],\"rows\":[[\"1\"]]}"},
        {"id":"Task004","inputData":"x","outputTableName":"x"},
        {"id":"","alteryxTextInputJson":"{}"},
        "not a task"]})");
    applyFlowScopedTextInputTableNames(flow, "Q1 Close");
    EXPECT_EQ(flow["tasks"][0]["inputData"], "Task003_Q1_Close");
    EXPECT_EQ(flow["tasks"][0]["outputTableName"], "Task003_Q1_Close");
    EXPECT_EQ(flow["tasks"][1]["inputData"], "x");
    // Two tasks carry a table text, so two statements come back; the task without one and the
    // string entry are passed over. The third task has an empty id and no output name, which
    // leaves its table name empty.
    const auto statements = textInputCreateStatements(flow);
    ASSERT_EQ(statements.size(), 2u);
    EXPECT_EQ(statements[0].tableName, "Task003_Q1_Close");
    EXPECT_EQ(statements[0].taskId, "Task003");
    EXPECT_EQ(statements[0].sql,
              "CREATE OR REPLACE TABLE \"Task003_Q1_Close\" AS\nSELECT CAST(\"A\" AS BIGINT) AS \"A\" FROM (VALUES\n  ('1')\n) AS t(\"A\");");
    EXPECT_EQ(statements[1].tableName, "");
    EXPECT_EQ(alteryxTextInputTableName("Field", "Task001"), "Task001_Alteryx_Input");
    EXPECT_EQ(alteryxTextInputTableName("%%", "Task001"), "Task001_Alteryx_Input");

    // A flow that is an array, or whose tasks are an object, yields no statements rather than an
    // error.
    Json notAFlow = Json::array();
    applyFlowScopedTextInputTableNames(notAFlow, "x");
    EXPECT_TRUE(textInputCreateStatements(notAFlow).empty());
    EXPECT_TRUE(textInputCreateStatements(Json::parse(R"({"tasks":{}})")).empty());
}

}  // namespace
}  // namespace fernhollow
