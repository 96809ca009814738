// Flow fixtures turned into scripts and run in DuckDB as they stand; the rows they write are
// checked against an independent computation.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <sstream>

#include "core/sql_generators/sql_generator.h"
#include "generator_test_support.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

using testing::makeFlow;
using testing::ScriptDb;
using testing::TaskSpec;
using testing::TextRows;

struct SaleRow {
    std::string id;
    std::string region;
    double amount;
};

// Splits at every comma with no regard for quotes and takes the columns by place as Id, Region,
// Amount. Each line after the header needs at least three fields, since parts is indexed
// unchecked, and std::stod throws if the third is not a number.
std::vector<SaleRow> parseSales(const std::string& csv) {
    std::vector<SaleRow> rows;
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::vector<std::string> parts;
        std::stringstream fields(line);
        std::string part;
        while (std::getline(fields, part, ',')) parts.push_back(part);
        rows.push_back({parts[0], parts[1], std::stod(parts[2])});
    }
    return rows;
}

// Two fixed decimals, so 1200 becomes "1200.00", the text of a decimal column with scale 2.
std::string amountText(double value) {
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(2);
    out << value;
    return out.str();
}

// std::to_chars without a format gives the shortest text that reads back as the same double:
// 640.10 becomes "640.1". A whole number such as 1200 comes out as "1200" and gets ".0" added to
// match DuckDB's text for a DOUBLE.
std::string doubleText(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    return text.find('.') == std::string::npos ? text + ".0" : text;
}

TEST(FlowScriptE2e, CsvExtractSortAppendExportWritesTheExpectedRows) {
    testing::TempDir dir;
    const std::string sales = "Id,Region,Amount\n"
                              "S1,EU,500.00\nS2,US,150.50\nS3,Asia and Pacific,99.99\nS4,US,1200.00\n"
                              "S5,Asia and Pacific,310.25\nS6,EU,101.00\nS7,LATAM,100.01\n";
    // Amount stands before Region here, and Note has no counterpart in the sales file, so an
    // append that matched columns by place would put values in the wrong column.
    const std::string archive = "Id,Amount,Region,Note\nA1,75.00,US,old\nA2,640.10,EU,older\n";
    testing::writeFile(dir / "sales.csv", sales);
    testing::writeFile(dir / "archive.csv", archive);
    const std::string exportBase = (dir / "out" / "result").string();
    std::filesystem::create_directories(dir / "out");

    // Two branches meet at t5: t1, t2 and t3 import, filter and sort the sales, while t4 imports
    // the archive. t5 names its inputs by task id, and t6 exports three named columns with ';'
    // between them.
    auto tasks = makeFlow({
        {"t1", TaskType::importData, "CSV|" + (dir / "sales.csv").string() + "|,", {"t2"}, 0, 0, "Task001", "Task001"},
        {"t2", TaskType::extractData, "Id,Region,Amount", {"t3"}, 0, 100, "Task002"},
        {"t3", TaskType::sortData, "Amount DESC", {"t5"}, 0, 200, "Task003", "Sorted"},
        {"t4", TaskType::importData, (dir / "archive.csv").string(), {"t5"}, 300, 0, "Task004", "Archive"},
        {"t5", TaskType::append, "t3,t4|", {"t6"}, 0, 300, "Task005"},
        {"t6", TaskType::exportToDelimited, exportBase + "|Id,Region,Amount||;|", {}, 0, 400, "Task006"},
    });
    // Only the sales import gets typed fields. The archive import has none, so DuckDB detects its
    // types. Each start position follows from the one before: 1 + 5 = 6 and 6 + 20 = 26.
    tasks[0].availableFields = {AclField("Id", "Character", 1, 5), AclField("Region", "Character", 6, 20),
                                AclField("Amount", "Numeric", 26, 12, 2)};
    // S3 and S5 fall out by region. S1, S2, S4, S6 and S7 pass the condition, and FIRSTX:4 then
    // keeps the first four in file order, which drops S7 with its 100.01.
    tasks[1].filter = "Amount > 100 and not Region = 'Asia and Pacific' FIRSTX:4";

    const std::string script = SqlGenerator::generateSqlCode(tasks, "E2E", AppSettings{}, std::nullopt,
                                                             std::string("Flow"), "", 0);
    ScriptDb db;
    ASSERT_NO_THROW(db.run(script)) << script;

    // Independent computation: filter, first four rows, descending amount.
    std::vector<SaleRow> expected;
    for (const SaleRow& row : parseSales(sales)) {
        // The limit counts rows that pass, in file order and before the sort, so S1, S2, S4 and S6
        // are kept. Sorting then gives S4, S1, S2, S6.
        if (row.amount > 100 && row.region != "Asia and Pacific" && expected.size() < 4) expected.push_back(row);
    }
    std::stable_sort(expected.begin(), expected.end(), [](const SaleRow& a, const SaleRow& b) { return a.amount > b.amount; });
    TextRows sorted;
    for (const SaleRow& row : expected) sorted.push_back({row.id, row.region, amountText(row.amount)});
    // The query has no ORDER BY on purpose: the rows must come back in the order in which the sort
    // task stored them.
    EXPECT_EQ(db.rows("SELECT Id, Region, CAST(Amount AS VARCHAR) FROM \"Sorted\""), sorted);

    // The export holds the sorted rows and the archive rows, columns aligned by name. The archive's
    // detected DOUBLE column widens the union's Amount to DOUBLE, written in its shortest form.
    std::vector<std::string> exportedLines = testing::splitLinesForTest(testing::readFile(exportBase + ".csv"));
    ASSERT_FALSE(exportedLines.empty());
    EXPECT_EQ(exportedLines.front(), "Id;Region;Amount");
    std::vector<std::string> expectedLines;
    for (const SaleRow& row : expected) expectedLines.push_back(row.id + ";" + row.region + ";" + doubleText(row.amount));
    // The archive rows are written out again with Region before Amount, because parseSales goes by
    // place. Note is left out, as the export does not list it.
    for (const SaleRow& row : parseSales("Id,Region,Amount\nA1,US,75.00\nA2,EU,640.10\n")) {
        expectedLines.push_back(row.id + ";" + row.region + ";" + doubleText(row.amount));
    }
    // Both sides are sorted as text, so the check covers which rows were written and how each is
    // formatted, but not their order in the file.
    std::vector<std::string> body(exportedLines.begin() + 1, exportedLines.end());
    std::sort(body.begin(), body.end());
    std::sort(expectedLines.begin(), expectedLines.end());
    EXPECT_EQ(body, expectedLines);
}

// A table of flows over a seeded table: the script runs as generated and the output table holds
// the rows listed.
struct RunCase {
    const char* label;
    std::vector<TaskSpec> flow;
    // Set on every extractData task of the flow; nullopt leaves those tasks without a filter.
    std::optional<std::string> extractFilter;
    std::string query;
    TextRows expected;
};

TEST(FlowScriptE2e, GeneratedScriptsRunAsTheyStand) {
    const std::string seed =
        "CREATE TABLE \"Sales\" AS SELECT * FROM (VALUES (1, 'Tom and Jerry', 10), (2, 'Tom AND Jerry', 200), "
        "(3, 'Spike', 50), (4, 'Tyke', 300)) t(\"Id\", \"Name\", \"Amount\");";
    // In the first case, row 1 is followed by 200 and row 3 by 300, so Ids 1 and 3 pass; row 4 has
    // no next record and fails. In the second, only Id 1 has the name in that exact case, and Id 4
    // passes by its amount. In the third, the amounts 300, 200, 50, 10 give Ids 4, 2, 3, 1, read
    // without ORDER BY so that the stored order counts.
    const std::vector<RunCase> cases = {
        {"Fetch filter reads the next record, without a copy to drop",
         {{"o", TaskType::openTable, "Sales", {"e"}}, {"e", TaskType::extractData, "Id", {}, 0, 10, "Next"}},
         std::string("Fetch(Amount, 1) > 100"), "SELECT * FROM \"Next\" ORDER BY 1", {{"1"}, {"3"}}},
        {"AND inside a literal is data, not an operator",
         {{"o", TaskType::openTable, "Sales", {"e"}}, {"e", TaskType::extractData, "", {}, 0, 10, "Exact"}},
         std::string("Name = 'Tom and Jerry' or Amount = 300"), "SELECT \"Id\" FROM \"Exact\" ORDER BY 1",
         {{"1"}, {"4"}}},
        {"sort through a comment and an export reads the table that holds the rows",
         {{"o", TaskType::openTable, "Sales", {"c"}}, {"c", TaskType::comments, "note", {"x"}, 0, 10},
          {"x", TaskType::exportToDelimited, "/dev/null|||", {"s"}, 0, 20},
          {"s", TaskType::sortData, "Amount desc", {}, 0, 30, "Ranked"}},
         std::nullopt, "SELECT \"Id\" FROM \"Ranked\"", {{"4"}, {"2"}, {"3"}, {"1"}}},
    };
    for (const RunCase& c : cases) {
        auto tasks = makeFlow(c.flow);
        // TaskSpec has no place for a filter, so it is added once the tasks are built.
        for (AnalyticsTaskModel& task : tasks) {
            if (task.type == TaskType::extractData) task.filter = c.extractFilter;
        }
        const std::string script =
            SqlGenerator::generateSqlCode(tasks, "P", AppSettings{}, std::nullopt, std::nullopt, "", 0);
        // Searches the whole script, comments included, so a task or table name containing DROP in
        // capitals would also trip it.
        EXPECT_EQ(script.find("DROP"), std::string::npos) << c.label;
        // A new database for each case, so a table left by one flow cannot satisfy the query of
        // the next.
        ScriptDb db;
        db.run(seed);
        ASSERT_NO_THROW(db.run(script)) << c.label << "\n" << script;
        EXPECT_EQ(db.rows(c.query), c.expected) << c.label;
    }
}

}  // namespace
}  // namespace fernhollow
