/*
 * Checks the small helpers behind import and export on plain values, without opening a project:
 * quoting identifiers, choosing which tables to offer, reading integers from cells, finding free
 * names and wording the summary. Most tests walk a table of inputs and expected results, so a new
 * edge case is usually one more row. The last test follows one selection object through a series
 * of toggles, where each expectation depends on the steps before it.
 */
#include "core/interchange/interchange_selection.h"
#include "core/interchange/interchange_sql.h"

#include <gtest/gtest.h>

#include "core/interchange/interchange_texts.h"

namespace fernhollow {
namespace {

using namespace interchange_sql;

// A name stays bare when it is made of ASCII letters, digits and underscores, does not start with
// a digit and is not a reserved word in any case. Otherwise it is wrapped in double quotes with
// inner ones doubled, so a"b becomes "a""b". An empty name stays empty and gets no quotes.
TEST(InterchangeSql, IdentifiersAreBareOnlyWhenPlain) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Sales", "Sales"},
        {"_x9", "_x9"},
        {"2024 Sales", "\"2024 Sales\""},
        {"2024", "\"2024\""},
        {"order", "\"order\""},
        {"ORDER", "\"ORDER\""},
        {"Select", "\"Select\""},
        {"orders", "orders"},
        {"a\"b", "\"a\"\"b\""},
        {"\"quoted\"", "\"\"\"quoted\"\"\""},
        {"Zürich", "\"Zürich\""},
        {"", ""},
    };
    for (const auto& [name, sql] : cases) EXPECT_EQ(safeSqlIdentifier(name), sql) << name;
}

// Names of "Task" with exactly three digits are dropped in any case, except Task000, and so are
// the joined Task000_Task001 forms and names beginning with qxj_meta. The rest come back sorted by
// character code, which puts Customers first and customers last.
TEST(InterchangeSql, FlowIntermediateAndMetadataTablesAreNotOffered) {
    EXPECT_EQ(exportableTableNames({"Task001", "task045", "Task999", "Task000", "Task1000", "Task01", "QXJ_META_NOTES",
                                    "qxj_meta", "customers", "Customers", "Task001a", "Task000_Task001", "task000_task003",
                                    "Task000_Totals"}),
              (std::vector<std::string>{"Customers", "Task000", "Task000_Totals", "Task001a", "Task01", "Task1000", "customers"}));
}

// NULL gives 0, values beyond 64 bits stop at the nearest limit, and halves round away from zero,
// so -2.5 becomes -3. Text counts only if all of it is a number: "17 rows" gives 0, not 17.
TEST(InterchangeSql, IntegersFromResultCells) {
    const std::vector<std::pair<DbValue, int64_t>> cases = {
        {DbValue{}, 0},
        {DbValue{int64_t{42}}, 42},
        {DbValue{DbBigInteger{"170141183460469231731687303715884105727"}}, INT64_MAX},
        {DbValue{DbBigInteger{"-170141183460469231731687303715884105728"}}, INT64_MIN},
        {DbValue{2.5}, 3},
        {DbValue{-2.5}, -3},
        {DbValue{std::string("17")}, 17},
        {DbValue{std::string("17 rows")}, 0},
        {DbValue{DbDecimal{"12"}}, 12},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(toInt(value), expected) << dbValueText(value);
}

// Numbering starts at _2 and goes up to the first name not taken. Case matters unless the third
// argument is true.
TEST(InterchangeSql, NameConflictsTakeTheFirstFreeSuffix) {
    EXPECT_EQ(resolveNameConflict("Sales", {"Other"}), "Sales");
    EXPECT_EQ(resolveNameConflict("Sales", {"Sales", "Sales_2"}), "Sales_3");
    EXPECT_EQ(resolveNameConflict("Sales", {"sales"}), "Sales");
    // The database treats names differing in case as one table.
    EXPECT_EQ(resolveNameConflict("Sales", {"sales", "SALES_2"}, true), "Sales_3");
}

TEST(InterchangeTexts, SizesAndTheImportSummary) {
    // Bytes are shown whole, KB with one decimal, MB and GB with two, each step being 1024: 1536 /
    // 1024 gives "1.5 KB". Negative sizes read as zero.
    const std::vector<std::pair<int64_t, std::string>> sizes = {
        {-5, "0 B"},          {1023, "1023 B"},     {1536, "1.5 KB"},
        {131072, "128.0 KB"}, {1048576, "1.00 MB"}, {3LL * 1024 * 1024 * 1024 / 2, "1.50 GB"},
    };
    for (const auto& [bytes, textForm] : sizes) EXPECT_EQ(formatExportBytes(bytes), textForm) << bytes;

    // The counts are tables, scripts and flows in that order. A zero count gets no line, and a
    // count of one uses the singular.
    const auto complete = importCompleteText(1, 2, 0);
    EXPECT_EQ(complete.title, "Import Complete");
    EXPECT_EQ(complete.message, "Successfully imported:\n\u2022 1 table\n\u2022 2 scripts");
    EXPECT_EQ(importCompleteText(0, 0, 3).message, "Successfully imported:\n\u2022 3 flows");
    const auto failed = importCompleteText(0, 0, 0);
    EXPECT_EQ(failed.title, "Import Failed");
    EXPECT_FALSE(failed.succeeded);
    // Finding the text at position 0 means the message starts with it; whatever follows is left
    // open.
    EXPECT_EQ(failed.message.rfind("No items were successfully imported.", 0), 0u);

    // Every name that changed is listed under the counts.
    const std::vector<ImportRename> renames = {{ImportRename::Kind::table, "ledger_nightly", "ledger_nightly_2", {}},
                                               {ImportRename::Kind::script, "Report", "Report_2", {}},
                                               {ImportRename::Kind::flow, "Nightly ODBC", "Nightly ODBC_2", {}},
                                               {ImportRename::Kind::flowTable, "big_items", "big_items_2",
                                                "Nightly ODBC_2"}};
    EXPECT_EQ(importCompleteText(1, 1, 1, renames).message,
              "Successfully imported:\n\u2022 1 table\n\u2022 1 script\n\u2022 1 flow\n\n"
              "Renamed, because the project already had these names:\n"
              "\u2022 Table \"ledger_nightly\" is now \"ledger_nightly_2\"\n"
              "\u2022 Script \"Report\" is now \"Report_2\"\n"
              "\u2022 Flow \"Nightly ODBC\" is now \"Nightly ODBC_2\"\n"
              "\u2022 Flow \"Nightly ODBC_2\" writes \"big_items_2\" in place of \"big_items\"");
}

}  // namespace
}  // namespace fernhollow

namespace fernhollow {
namespace {

// Added items start out selected, a repeated name stays as a second entry, and a section with no
// items reports none.
TEST(InterchangeSelectionState, SectionsToggleWholeAndItemsOneByOne) {
    InterchangeSelection selection;
    for (const char* name : {"Sales", "Vendors", "Sales"}) selection.add("table", name);
    selection.add("flow", "Ledger");
    EXPECT_EQ(selection.check("table"), InterchangeSelection::Check::all);
    EXPECT_EQ(selection.check("script"), InterchangeSelection::Check::none);

    // Items are addressed as section, colon, name. This clears Vendors and leaves both Sales
    // entries selected.
    selection.toggleItem("table:Vendors");
    EXPECT_EQ(selection.check("table"), InterchangeSelection::Check::some);
    EXPECT_EQ(selection.selected("table"), (std::vector<std::string>{"Sales", "Sales"}));
    selection.toggleAll("table");  // some selected: all become selected
    EXPECT_EQ(selection.selected("table"), (std::vector<std::string>{"Sales", "Vendors", "Sales"}));
    selection.toggleAll("table");  // all selected: all cleared
    EXPECT_EQ(selection.check("table"), InterchangeSelection::Check::none);
    EXPECT_TRUE(selection.anySelected());  // the flow
    selection.toggleAll("flow");
    EXPECT_FALSE(selection.anySelected());
    // Asking about a key that was never added answers false.
    EXPECT_FALSE(selection.isSelected("script:Never added"));
}

}  // namespace
}  // namespace fernhollow
