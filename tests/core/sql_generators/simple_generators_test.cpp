/*
 * Compares the SQL written for single tasks of the simpler kinds with the exact text expected.
 * Each case describes a small flow. The flow is built, the filter is set on the chosen task, and
 * the generator is called with that task and its predecessor. Most tests hand a list of cases to
 * one shared helper, and the Excel test at the end calls the section function directly because it
 * checks parts of a longer text. Quoting, line breaks and missing settings get cases of their own,
 * since they decide whether the script stays valid.
 */
#include <gtest/gtest.h>

#include "core/sql_generators/sql_generator.h"
#include "core/sql_generators/task_table_names.h"
#include "generator_test_support.h"

namespace fernhollow {
namespace {

using testing::makeFlow;
using testing::TaskSpec;

// One generated section: a flow fixture, the task to generate and the exact text expected.
struct SectionCase {
    const char* label;
    std::vector<TaskSpec> flow;
    std::string taskId;
    std::string level;
    std::string expected;
    // The default lets a case without a filter leave the field out.
    std::optional<std::string> filter = std::nullopt;
};

// Takes the tasks by value because it changes one of them. The flow description has no filter
// field, so the filter is put on the finished task here, before any code is generated.
std::string section(std::vector<AnalyticsTaskModel> tasks, const std::string& taskId, const std::string& level,
                    const std::optional<std::string>& filter) {
    for (AnalyticsTaskModel& task : tasks) {
        if (task.id == taskId) task.filter = filter;
    }
    for (const AnalyticsTaskModel& task : tasks) {
        if (task.id == taskId) {
            // The predecessor is looked up in the same list that the generator receives, so the
            // filter set above is visible throughout.
            return SqlGenerator::_generateTaskCode(task, immediatePredecessorTask(task, tasks), tasks, level, "");
        }
    }
    // A mistyped task id ends here and shows up as a failed comparison with a readable text.
    return "<no such task>";
}

void expectSections(const std::vector<SectionCase>& cases) {
    for (const SectionCase& c : cases) {
        EXPECT_EQ(section(makeFlow(c.flow), c.taskId, c.level, c.filter), c.expected) << c.label;
    }
}

// An open table that feeds a task with the id T. Cases that use it must give their task that id,
// or the two are not connected.
const TaskSpec kSales{"O", TaskType::openTable, "Sales", {"T"}};

TEST(SimpleGenerators, OpenTableAndPython) {
    // The values of a task are id, kind, input, ids of the tasks after it, x, y, name and output
    // table name. The Python case still ends in a valid statement, one whose condition 1 = 0
    // returns no rows.
    expectSections({
        {"open table", {{"O", TaskType::openTable, "Sales"}}, "O", "medium",
         "-- Opening table: Sales\n-- Table is already in the database and available for use\n"},
        {"open table without a name", {{"O", TaskType::openTable, ""}}, "O", "high",
         "-- Opening table (no table name specified)\n"},
        {"python is skipped", {{"P", TaskType::python, "x", {}, 0, 0, "Task009"}}, "P", "high",
         "-- Task \"Task009\" skipped: this task type is currently unavailable.\nSELECT 1 WHERE 1 = 0;"},
    });
}

TEST(SimpleGenerators, ExtractData) {
    // An empty field list selects everything. The output name replaces the task's id as table name
    // when it is set. A filter splits into WHERE and LIMIT, and LIMIT follows FROM on the same
    // line when no condition is left. A Fetch filter must read the table itself, because rowid
    // belongs to a stored table.
    expectSections({
        {"two fields, no filter", {kSales, {"T", TaskType::extractData, "Amount, Vendor "}}, "T", "medium",
         "CREATE OR REPLACE TABLE \"T\" AS\nSELECT \"Amount\", \"Vendor\"\nFROM \"Sales\";\n"},
        {"all fields with high comments", {kSales, {"T", TaskType::extractData, ""}}, "T", "high",
         "-- Task: T - Extract data\n-- Extracting all fields\nCREATE OR REPLACE TABLE \"T\" AS\nSELECT *\n"
         "FROM \"Sales\";\n"},
        {"first records alone", {kSales, {"T", TaskType::extractData, ""}}, "T", "medium",
         "CREATE OR REPLACE TABLE \"T\" AS\nSELECT *\nFROM \"Sales\" LIMIT 5;\n", std::string("FIRSTX:5")},
        {"condition then first records, output name set",
         {kSales, {"T", TaskType::extractData, "", {}, 0, 0, "", "Big"}}, "T", "medium",
         "CREATE OR REPLACE TABLE \"Big\" AS\nSELECT *\nFROM \"Sales\"\nWHERE Amount > 0 AND Qty!=0 LIMIT 10;\n",
         std::string("Amount > 0 and Qty<>0 FIRSTX:10")},
        {"fetch selects from the table itself, no copy and no DROP", {kSales, {"T", TaskType::extractData, ""}}, "T",
         "medium",
         "CREATE OR REPLACE TABLE \"T\" AS\nSELECT *\nFROM \"Sales\"\n"
         "QUALIFY LEAD(\"Amount\", 1) OVER (ORDER BY rowid) > 100;\n",
         std::string("Fetch(Amount, 1) > 100")},
    });
}

TEST(SimpleGenerators, SortData) {
    // The direction is the last word of an entry, in any letter case, and ascending when missing.
    // Invoice Date DESC therefore gives the field Invoice Date and not a field called Invoice.
    expectSections({
        {"lower-case direction", {kSales, {"T", TaskType::sortData, "amount desc"}}, "T", "medium",
         "CREATE OR REPLACE TABLE \"T\" AS\nSELECT * FROM \"Sales\" AS r\nORDER BY r.\"amount\" DESC;\n"},
        {"field name with a blank keeps its name",
         {kSales, {"T", TaskType::sortData, "Invoice Date DESC, Vendor"}}, "T", "high",
         "-- Task: T - Sort data\n-- Sort fields:\n--   Invoice Date (DESC)\n--   Vendor (ASC)\n"
         "CREATE OR REPLACE TABLE \"T\" AS\nSELECT * FROM \"Sales\" AS r\n"
         "ORDER BY r.\"Invoice Date\" DESC, r.\"Vendor\" ASC;\n"},
        {"output name set", {kSales, {"T", TaskType::sortData, "Id", {}, 0, 0, "", "Sorted"}}, "T", "medium",
         "CREATE OR REPLACE TABLE \"Sorted\" AS\nSELECT * FROM \"Sales\" AS r\nORDER BY r.\"Id\" ASC;\n"},
        {"no sort fields", {kSales, {"T", TaskType::sortData, ""}}, "T", "medium",
         "-- No sort fields specified. Using default sort.\nCREATE OR REPLACE TABLE \"T\" AS\nSELECT * FROM \"Sales\";\n"},
    });
}

TEST(SimpleGenerators, CommentsCannotEndTheirCommentOrForgeAMarker) {
    // Each stored line gets its own comment prefix, so a line break of any kind must not survive
    // inside one. A lone carriage return becomes a blank, while a carriage return with a line feed
    // counts as one break. A leading hyphen turns into an underscore, because after the prefix it
    // would read as a step marker and split the script in the wrong place.
    expectSections({
        {"blank lines dropped, text kept as stored", {kSales, {"T", TaskType::comments, "line one\n\n  line two"}},
         "T", "medium", "-- line one\n--   line two\n"},
        {"source table at high detail", {kSales, {"T", TaskType::comments, "note"}}, "T", "high",
         "-- Task: T - Add comments to script\n-- Original source table: Sales\n-- note\n"},
        {"carriage return cannot end the comment", {kSales, {"T", TaskType::comments, "a\rDROP TABLE Sales\r\nb"}},
         "T", "medium", "-- a DROP TABLE Sales\n-- b\n"},
        {"marker look-alike disarmed", {kSales, {"T", TaskType::comments, "- Step 7 -- Fake -- TaskType.python"}},
         "T", "medium", "-- _ Step 7 -- Fake -- TaskType.python\n"},
        {"no text", {kSales, {"T", TaskType::comments, ""}}, "T", "medium",
         "-- No comment text specified\n-- Please enter the comment text in the task configuration\n"},
    });
}

TEST(SimpleGenerators, DoScript) {
    // A simple name is trimmed and written bare. Any other name is put in double quotes, with
    // inner quotes doubled and a line break turned into a blank. With no script chosen, only a
    // comment is written, so the step does nothing.
    expectSections({
        {"bare name", {{"D", TaskType::doScript, " Monthly_Load "}}, "D", "medium", "DO Monthly_Load\n"},
        {"quoted name", {{"D", TaskType::doScript, "My \"Best\" Script"}}, "D", "high",
         "-- Task: D - Do SCRIPT\nDO \"My \"\"Best\"\" Script\"\n"},
        {"line break cannot start a statement", {{"D", TaskType::doScript, "a\nDROP TABLE t"}}, "D", "medium",
         "DO \"a DROP TABLE t\"\n"},
        {"no script", {{"D", TaskType::doScript, "  "}}, "D", "medium", "-- DO (no script selected)\n"},
    });
}

TEST(SimpleGenerators, Append) {
    // The stored text lists task names in order before the pipe. In the first case Task001 is
    // named there and comes first, although Task003 stands earlier in the flow; Task003 is added
    // because it is connected. The set-variable task makes no table, so the append reads Sales
    // behind it. For SOURCETABLE the name North's is doubled inside the text literal but not
    // inside the identifier.
    expectSections({
        {"stored order first, then the other connected inputs",
         {{"Task003", TaskType::openTable, "C", {"A"}}, {"Task001", TaskType::openTable, "Z", {"A"}},
          {"A", TaskType::append, "Task001|"}},
         "A", "high",
         "-- Task: A - Append tables (DuckDB UNION ALL BY NAME: align by column name, NULL where missing)\n"
         "-- Appending tables: Z, C\nCREATE OR REPLACE TABLE \"A\" AS\nSELECT * FROM \"Z\"\nUNION ALL BY NAME\n"
         "SELECT * FROM \"C\";\n"},
        {"single input, read through a pass-through task",
         {{"O", TaskType::openTable, "Sales", {"F"}}, {"F", TaskType::setVariable, "x|1", {"A"}},
          {"A", TaskType::append, ""}},
         "A", "medium", "CREATE OR REPLACE TABLE \"A\" AS\nSELECT * FROM \"Sales\";\n"},
        {"no inputs", {{"A", TaskType::append, ""}}, "A", "medium", "-- No tables specified for append operation\n"},
        {"SOURCETABLE names each row's input table",
         {{"Task001", TaskType::openTable, "North's", {"A"}}, {"Task002", TaskType::openTable, "South", {"A"}},
          {"A", TaskType::append, "Task001,Task002|SOURCETABLE"}},
         "A", "medium",
         "CREATE OR REPLACE TABLE \"A\" AS\nSELECT *, 'North''s' AS \"SOURCETABLE\" FROM \"North's\"\nUNION ALL BY NAME\n"
         "SELECT *, 'South' AS \"SOURCETABLE\" FROM \"South\";\n"},
    });
}

TEST(SimpleGenerators, ExportToDelimited) {
    // The input holds path, fields, date-time flag, delimiter and quote, split by pipes. Empty
    // parts fall back to all fields, a comma and a double quote, and .csv is added to the path.
    // Chosen fields need a subquery as the source of COPY. With the date-time flag the file name
    // is an expression in parentheses, so it is worked out when COPY runs and not when the script
    // is written.
    expectSections({
        {"defaults", {kSales, {"T", TaskType::exportToDelimited, ""}}, "T", "medium",
         "-- Exporting to: export.csv\nCOPY \"Sales\" TO 'export.csv' (FORMAT CSV, DELIMITER ',', QUOTE '\"');\n"},
        {"selected fields and a semicolon",
         {kSales, {"T", TaskType::exportToDelimited, "C:\\out\\o'brien\\x|Amount, Vendor||;|'"}}, "T", "high",
         "-- Task: T - Export to Delimited\n-- Exporting to: C:/out/o'brien/x.csv\nCOPY (\n"
         "  SELECT \"Amount\", \"Vendor\"\n  FROM \"Sales\"\n)\n"
         "TO 'C:/out/o''brien/x.csv' (FORMAT CSV, DELIMITER ';', QUOTE '''');\n"},
        {"tab delimiter and date-time name", {kSales, {"T", TaskType::exportToDelimited, "out/r||datetime|\t|"}},
         "T", "medium",
         "-- Exporting to: out/r on <date> at <time>.csv (strftime(now(), ...) when COPY runs; same as Export to "
         "Excel SQL)\nCOPY \"Sales\" TO ('out/r' || ' on ' || strftime(now(), '%Y-%m-%d') || ' at ' || "
         "strftime(now(), '%H-%M-%S') || '.csv') (FORMAT CSV, DELIMITER '\t', QUOTE '\"');\n"},
    });
}

}  // namespace
}  // namespace fernhollow

namespace fernhollow {
namespace {

TEST(SimpleGenerators, ExportToExcelWritesTheApplicationCommandForTheTableThatHoldsTheRows) {
    // The define-field task between the table and the export creates a table of its own. The
    // export must therefore read from D and not from Sales.
    const auto tasks = makeFlow({{"O", TaskType::openTable, "Sales", {"D"}}, {"D", TaskType::defineField, "x|1", {"X"}},
                                 {"X", TaskType::exportToExcel, "/out/book.xlsx|Amount, Vendor|datetime||1|1|||1|0"}});
    const std::string text = section(tasks, "X", "high", std::nullopt);
    // Searching backwards from position 0 can match at the very start alone, so this tests how the
    // text begins without fixing the options that follow.
    EXPECT_EQ(text.rfind("-- Task: X - Export to Excel\n"
                         "-- QXJ application command (not database). Interpreter routes EXPORT TO EXCEL to "
                         "ExcelExportService.\nEXPORT TO EXCEL\nFROM D\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("  INCLUDE_FIELDS = Amount, Vendor\n"), std::string::npos) << text;
    // The command has to close with a semicolon and a line break, whatever options come before
    // them.
    EXPECT_EQ(text.substr(text.size() - 2), ";\n");
}

}  // namespace
}  // namespace fernhollow
