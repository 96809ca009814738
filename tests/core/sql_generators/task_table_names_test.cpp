/*
 * Checks the rules that decide under which table name a task's rows are stored and which name the
 * next task reads. Most tests build a small flow, pick a reader by id and pass its immediate
 * predecessor to the lookup together with the full task list, because the answer may lie several
 * steps upstream. Imports are tested apart from any flow, since their name comes from the task's
 * own settings. Nothing touches a database; the expectations are plain names.
 */
#include "core/sql_generators/task_table_names.h"

#include <gtest/gtest.h>

#include "core/sql_generators/sql_generator.h"
#include "generator_test_support.h"

namespace fernhollow {
namespace {

using testing::makeFlow;
using testing::TaskSpec;

// The reference points into `tasks`, so the vector must outlive its use. An unknown id throws,
// which makes a mistyped case fail with the id in the message.
const AnalyticsTaskModel& byId(const std::vector<AnalyticsTaskModel>& tasks, const std::string& id) {
    for (const AnalyticsTaskModel& task : tasks) {
        if (task.id == id) return task;
    }
    throw std::runtime_error("no task " + id);
}

// The name is returned by value, so a caller may pass a temporary flow. The full list goes along
// because a pass-through predecessor can only be resolved by looking at what feeds it in turn.
std::string readTable(const std::vector<AnalyticsTaskModel>& tasks, const std::string& readerId) {
    const AnalyticsTaskModel& reader = byId(tasks, readerId);
    return getTableNameForTask(reader, immediatePredecessorTask(reader, tasks), &tasks);
}

struct ReadCase {
    const char* label;
    // Specs are positional: id, type, input data, target ids, two numbers, task name, output table
    // name. Trailing parts may be left out, and an unnamed task is then expected to appear under
    // its id, as "D" does in the first case.
    std::vector<TaskSpec> flow;
    std::string readerId;
    std::string expected;
};

// Each flow ends in a Sort that does the reading. In the Count case E stores its rows as "Big", C
// passes them through, and S must therefore get "Big" although its direct predecessor is C. In the
// cycle case S reads from B, B from A and A from B again, so the walk has to notice the repeat and
// settle on "B".
TEST(TaskTableNames, ReadersFindTheTableThatHoldsTheRows) {
    const std::vector<ReadCase> cases = {
        {"a Define Field hands on its own table, not the table it reads",
         {{"O", TaskType::openTable, "Sales", {"D"}}, {"D", TaskType::defineField, "x|1", {"S"}},
          {"S", TaskType::sortData, "x"}},
         "S", "D"},
        {"two Define Fields: the second's table",
         {{"O", TaskType::openTable, "Sales", {"D1"}}, {"D1", TaskType::defineField, "x|1", {"D2"}},
          {"D2", TaskType::defineField, "y|2", {"S"}}, {"S", TaskType::sortData, "x"}},
         "S", "D2"},
        {"a Count hands on the table it reads, not its result table",
         {{"O", TaskType::openTable, "Sales", {"E"}}, {"E", TaskType::extractData, "", {"C"}, 0, 0, "", "Big"},
          {"C", TaskType::count, "", {"S"}}, {"S", TaskType::sortData, "x"}},
         "S", "Big"},
        {"a pass-through task without input hands on its output name",
         {{"V", TaskType::setVariable, "v|1", {"S"}, 0, 0, "", "Given"}, {"S", TaskType::sortData, "x"}}, "S",
         "Given"},
        {"a pass-through task without input or output name hands on its name",
         {{"V", TaskType::setVariable, "v|1", {"S"}, 0, 0, "Task007"}, {"S", TaskType::sortData, "x"}}, "S",
         "Task007"},
        {"a Join Table writes its task name even when an output name is set, and readers read it",
         {{"J", TaskType::joinTable, "", {"S"}, 0, 0, "Task004", "Ignored"}, {"S", TaskType::sortData, "x"}}, "S",
         "Task004"},
        {"Benford writes the trimmed output name",
         {{"B", TaskType::benfordAnalysis, "Amount", {"S"}, 0, 0, "", "  Digits "}, {"S", TaskType::sortData, "x"}},
         "S", "Digits"},
        {"an export creates no table: a reader behind it reads the export's input",
         {{"O", TaskType::openTable, "Sales", {"X"}}, {"X", TaskType::exportToDelimited, "", {"S"}},
          {"S", TaskType::sortData, "x"}},
         "S", "Sales"},
        {"CSV import named after the file when the output name only repeats the task name",
         {{"I", TaskType::importData, "CSV|/data/ledger.2024.csv|;", {"S"}, 0, 0, "Task 001", "Task_001"},
          {"S", TaskType::sortData, "x"}},
         "S", "ledger.2024"},
        {"a file named .env keeps its name",
         {{"I", TaskType::importData, "C:\\data\\.env", {"S"}}, {"S", TaskType::sortData, "x"}}, "S", ".env"},
        {"Parquet import with a user's output name",
         {{"I", TaskType::importData, "PARQUET| /d/s.parquet ", {"S"}, 0, 0, "Task001", " Sales "},
          {"S", TaskType::sortData, "x"}},
         "S", "Sales"},
        {"a cycle of pass-through tasks ends instead of looping",
         {{"A", TaskType::setVariable, "x|1", {"B"}}, {"B", TaskType::setVariable, "y|1", {"A", "S"}},
          {"S", TaskType::sortData, "x"}},
         "S", "B"},
    };
    for (const ReadCase& c : cases) {
        // EXPECT lets the remaining cases run after a mismatch, and the label tells which one
        // failed.
        EXPECT_EQ(readTable(makeFlow(c.flow), c.readerId), c.expected) << c.label;
    }
}

// An ACL script's DEFINE FIELD adds its field to the open table, so there a reader behind a
// Define Field reads the table below it.
TEST(TaskTableNames, AclScriptsReadThroughDefineFields) {
    // The same chain gives "D2" in the case table above. Two Define Fields in a row make sure the
    // ACL lookup goes on past the first one it meets.
    const auto tasks = makeFlow({{"O", TaskType::openTable, "Sales", {"D1"}}, {"D1", TaskType::defineField, "x|1", {"D2"}},
                                 {"D2", TaskType::defineField, "y|2", {"S"}}, {"S", TaskType::sortData, "x"}});
    const AnalyticsTaskModel& reader = byId(tasks, "S");
    EXPECT_EQ(getAclTableNameForTask(reader, immediatePredecessorTask(reader, tasks), &tasks), "Sales");
}

// Pins the order of precedence for import names. A name chosen by the user wins; a blank or
// automatic one gives way to the table in the configuration, and without such a table the task
// name is used. If the configuration can't be decoded, as with "[1", the output name stands.
TEST(TaskTableNames, WizardAndPrintReportImports) {
    struct Case {
        const char* label;
        std::string inputData;
        std::string name;
        std::string outputName;
        // An empty optional means there is no configuration at all, which differs from "{}", a
        // readable configuration that names no table.
        std::optional<std::string> excelJson;
        std::optional<std::string> printReportJson;
        std::string expected;
    };
    // The blanks around the table name are deliberate: the expected "Sales" shows that it is
    // trimmed.
    const std::string report = R"({"import":{"fromFile":"r.txt","toTable":" Sales "}})";
    const std::vector<Case> cases = {
        {"auto output name with blanks: the configuration's table", "EXCEL", "Task 004", "Task 004",
         std::string(R"({"tableName":" Ledger "})"), std::nullopt, "Ledger"},
        {"auto output name with underscores: the configuration's table", "EXCEL", "Task 004", "Task_004",
         std::string(R"({"tableName":"Ledger"})"), std::nullopt, "Ledger"},
        {"the user's output name wins", "EXCEL", "Task 004", "Q3", std::string(R"({"tableName":"Ledger"})"),
         std::nullopt, "Q3"},
        {"configuration without a table: the task name", "EXCEL", "Task004", "", std::string("{}"), std::nullopt,
         "Task004"},
        {"undecodable configuration: the output name", "EXCEL", "Task004", "Out", std::string("[1"), std::nullopt,
         "Out"},
        {"print report: the definition's table over an auto name", "PRINT_REPORT", "Task001", "Task001",
         std::nullopt, report, "Sales"},
        {"print report: the user's name", "PRINT_REPORT", "Task001", "Q3", std::nullopt, report, "Q3"},
        {"print report payload without a table: the automatic name", "PRINT_REPORT", "Task 1 (copy)", "",
         std::nullopt, std::string(R"({"import":{"fromFile":"r.txt"}})"), "Task_1__copy_"},
    };
    for (const Case& c : cases) {
        AnalyticsTaskModel task = testing::makeTask({"I", TaskType::importData, c.inputData, {}, 0, 0, c.name, c.outputName});
        task.excelImportJson = c.excelJson;
        task.printReportJson = c.printReportJson;
        // Both lookups must agree, otherwise a reader could ask for a table under a name the
        // import did not give it.
        EXPECT_EQ(getImportDataOutputTableName(task), c.expected) << c.label;
        EXPECT_EQ(writtenTableName(task), c.expected) << c.label;
    }
}

// A name counts as automatic when it is blank, equals the task name after trimming, or equals it
// with special characters replaced by "_". In "Task 1 (copy)" both blanks and both parentheses are
// replaced, which gives "Task_1__copy_".
TEST(TaskTableNames, AutoGeneratedNames) {
    EXPECT_TRUE(isAutoGeneratedTaskTableName("  ", "Task 1"));
    EXPECT_TRUE(isAutoGeneratedTaskTableName(" Task 1 ", "Task 1"));
    EXPECT_TRUE(isAutoGeneratedTaskTableName("Task_1__copy_", "Task 1 (copy)"));
    // The accented letter takes two bytes in UTF-8, so a replacement byte by byte would give
    // "T__st". The hex escape ends before "s" only because "s" is no hex digit.
    EXPECT_TRUE(isAutoGeneratedTaskTableName("T_st", "T\xC3\xA9st"));  // one "_" per character
    EXPECT_FALSE(isAutoGeneratedTaskTableName("Sales", "Task 1"));
}

TEST(TaskTableNames, ThePredecessorIsTheSourceListedLast) {
    // Both A and B feed J, so position in the task list breaks the tie. A itself has no source and
    // yields a null pointer.
    const auto tasks = makeFlow({{"A", TaskType::openTable, "TA", {"J"}}, {"B", TaskType::openTable, "TB", {"J"}},
                                 {"J", TaskType::joinTable, ""}});
    EXPECT_EQ(immediatePredecessorTask(tasks[2], tasks)->id, "B");
    EXPECT_EQ(immediatePredecessorTask(tasks[0], tasks), nullptr);
}

}  // namespace
}  // namespace fernhollow
