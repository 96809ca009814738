/*
 * Imports flows from one project file into another that already holds tables of the same names,
 * runs the imported copies, and compares what they write with results computed here from the same
 * rows. The fixture builds both projects and the CSV file whose path is stored inside the flows,
 * so rewriting that file changes the input of the next run. Each test digests the host's own
 * tables before the import and again after each run, where any difference means a copy wrote to
 * the wrong table. The test's manager is closed before the runner opens the host with its own, and
 * reopened afterwards to read the results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "core/cli/qxj_batch_runner.h"
#include "core/cli/qxj_cli_args.h"
#include "core/duckdb/startup_logger.h"
#include "core/interchange/import_from_qxj_helper.h"
#include "core/models/flow_task_entry.h"
#include "core/sql_executor/sql_text.h"
#include "core/sql_utils/flow_task_table_names.h"
#include "interchange_fixture.h"

namespace fernhollow {
namespace {

using namespace fernhollow::testing;

// One row of the ledger, used both to write the CSV and to work out the expected text, so the two
// sides cannot drift apart.
struct NightlyRow {
    int id;
    int amount;
    std::string region;
};

// Builds a task with the ledger's three fields. An empty inputData leaves the task to take its
// rows through a link from another task.
AnalyticsTask flowTask(const std::string& id, const std::string& type, const std::string& name, double y,
                       const std::string& inputData, const std::string& output) {
    AnalyticsTask task(id, type, "", 0, name, Point{100, y});
    task.inputData = inputData;
    task.outputTableName = output;
    // The fields lie end to end: id takes positions 1 to 4, amount 5 to 12 and region 13 to 16, so
    // changing one length moves the starts after it.
    task.setOutputFields(
        {AclField("id", "Numeric", 1, 4, 0), AclField("amount", "Numeric", 5, 8, 0), AclField("region", "Character", 13, 4)});
    return task;
}

// Only the JSON is escaped, because filters in it may hold single quotes. The id and name go in as
// they are and must not contain any.
std::string insertFlow(const std::string& id, const std::string& name, const std::string& json) {
    return "INSERT INTO qxj_meta.flows (flow_id, name, flow_json) VALUES ('" + id + "', '" + name + "', '" +
           sql_text::escapeSingleQuotes(json) + "')";
}

// What a run of the flow leaves: the table's provenance names the flow that made it.
std::string madeByFlow(const std::string& table, const std::string& flowId) {
    // The table name lands inside a string literal and also inside a double-quoted identifier
    // within another literal, so it must hold neither kind of quote.
    return "INSERT INTO qxj_meta.table_metadata (table_name, created_source, creation_sql, created_flow_id) VALUES ('" +
           table + "', 'Visual Flow', 'CREATE OR REPLACE TABLE main.\"" + table + "\" AS SELECT 1', '" + flowId + "')";
}

// Values are written without quoting, so a region must not contain a comma, a quote or a line
// break. The row {1, 50, "n"} becomes "1,50,n".
std::string csvOf(const std::vector<NightlyRow>& rows) {
    std::string text = "id,amount,region\n";
    for (const auto& row : rows) text += std::to_string(row.id) + "," + std::to_string(row.amount) + "," + row.region + "\n";
    return text;
}

// "id|amount|region" lines of the rows kept by `keep`, in the order `before` gives.
template <class Keep, class Before>
std::string expectedRows(std::vector<NightlyRow> rows, Keep keep, Before before) {
    // The rows arrive by value, so sorting leaves the caller's list in file order for the next
    // comparison. Rows that compare equal keep that order too.
    std::stable_sort(rows.begin(), rows.end(), before);
    std::string out;
    for (const auto& row : rows) {
        if (keep(row)) out += std::to_string(row.id) + "|" + std::to_string(row.amount) + "|" + row.region + "\n";
    }
    return out;
}

// A project whose flows import a ledger and write a result table, imported into a project that
// already holds tables of the same names: the copied flows, run by the batch runner, write only
// the copies, and the project's own tables keep every value.
class ImportedFlowRun : public ::testing::Test {
protected:
    // Fills the CSV, the source and the host before each test. The two Nightly flows share one
    // document, so the copy and the host's own flow name the same tables until the import renames
    // them in the copy.
    void SetUp() override {
        writeFile(csv, csvOf({{1, 50, "n"}}));
        const std::string import = "CSV|" + csv.string() + "|,";
        // Nightly: the ledger imported from the file, its big items extracted into a table of their own.
        auto load = flowTask("t1", "Import Data", "Task001", 100, import, "ledger_nightly");
        // Has no input table of its own; the link from t1 below ties it to the ledger.
        auto extract = flowTask("t2", "Extract Data", "Task002", 200, "", "big_items");
        extract.filter = "amount > 100";
        const std::string nightly = flowDocument({load, extract}, {{"t1", "t2"}});
        // Review: the ledger opened and sorted.
        auto open = flowTask("r1", "Open Table", "Task001", 100, "ledger_nightly", "ledger_nightly");
        // The id breaks ties between equal amounts, which gives the sorted table one definite
        // order. The output carries the task's own name, the kind of table that several flows
        // would otherwise share.
        auto sort = flowTask("r2", "Sort Data", "Task002", 200, "amount DESC, id", "Task002");
        const std::string review = flowDocument({open, sort}, {{"r1", "r2"}});

        // The id 7 appears in none of the rows the tests write to the CSV, so a row left over from
        // the source's table would show up in the results.
        makeProject(source, {"CREATE TABLE ledger_nightly AS SELECT 7 AS id, 700 AS amount, 's' AS region",
                             madeByFlow("ledger_nightly", "src_nightly"), insertFlow("src_nightly", "Nightly", nightly),
                             insertFlow("src_review", "Review", review)});
        // The upper bound of range is excluded, so the ledger holds ids 1 to 10 with amounts 30 to
        // 300. The host's big_items has a single text column, so a flow writing its result there
        // would change the columns as well as the rows.
        makeProject(host, {"CREATE TABLE ledger_nightly AS SELECT i AS id, i * 30 AS amount, 'h' AS region "
                           "FROM range(1, 11) r(i)",
                           "CREATE TABLE big_items AS SELECT 'the host''s own' AS note",
                           "CREATE TABLE Task002_Fhostreview AS SELECT 1 AS id",
                           insertFlow("host_nightly", "Nightly", nightly)});
    }

    // Every table of the host, with a digest of its columns and rows.
    std::map<std::string, std::string> hostDigests(DuckDbManager& manager, const std::vector<std::string>& tables) {
        std::map<std::string, std::string> digests;
        for (const auto& table : tables) {
            // The first query lists the columns with their types in table order. The second gives
            // the row count and a hash of all rows as text, sorted so that storage order does not
            // matter. Without coalesce an empty table would aggregate to NULL and the whole digest
            // would be lost; with it the digest starts with "0:" and hashes an empty text.
            digests[table] =
                text(manager, "SELECT string_agg(column_name || ' ' || data_type, ',' ORDER BY column_index) FROM "
                              "duckdb_columns() WHERE database_name = current_database() AND table_name = '" +
                                  table + "'") +
                text(manager, "SELECT count(*) || ':' || md5(coalesce(string_agg(CAST(t AS VARCHAR), chr(10) ORDER BY "
                              "CAST(t AS VARCHAR)), '')) FROM \"" + table + "\" t");
        }
        return digests;
    }

    // Runs one flow of the host the way the command line would and returns the exit code, which
    // the tests expect to be 0. The runner gets a manager of its own, so the caller closes its
    // project first.
    int runFlow(const std::string& name) {
        DuckDbManager runner;
        return QxjBatchRunner::run(QxjCliArgs::parse({host.string(), "--run-flow", name, "--batch"}),
                                   StartupLogger::instance(), runner);
    }

    // Must stay the first member: the paths below are built from it, and members are initialized
    // in the order they are declared.
    TempDir dir;
    std::filesystem::path csv = dir / "ledger.csv";
    std::filesystem::path source = dir / "Nightly.qxj";
    std::filesystem::path host = dir / "Host.qxj";
};

// Runs the renamed Nightly and then Review twice with different files, so that both the renaming
// and the replacement of earlier results are checked.
TEST_F(ImportedFlowRun, TheCopiedFlowsWriteOnlyTheCopiesRunAfterRun) {
    DuckDbManager manager;
    manager.openProject(host.string());
    // Read before the import, so the list holds only the host's own tables. It serves both as the
    // names already taken and as the set of tables digested after each run.
    const std::vector<std::string> hostTables = interchange_sql::mainTableNames(manager, interchange_sql::currentDatabase(manager));
    const auto before = hostDigests(manager, hostTables);
    const QxjProjectNames taken = ImportFromQxjHelper::loadNames(manager, host.string());
    // Only the ledger is chosen as a table. The name big_items comes in through the flow that
    // writes it, yet it also has to avoid the host's table.
    QxjImportRequest request{source.string(), host.string(), {"ledger_nightly"}, {}, {"Nightly", "Review"},
                             hostTables,      taken.scripts, taken.flows};
    const QxjImportCounts counts = ImportFromQxjHelper::importFromQxjToQxj(manager, request);
    EXPECT_TRUE(counts.failures.empty());
    EXPECT_EQ(counts.flows, 2);
    std::string renames;
    for (const ImportRename& rename : counts.renames) renames += rename.from + ">" + rename.to + " " + rename.flow + "\n";
    // A renamed table or flow carries no flow name, hence the blank before the line break. The
    // big_items entry names the flow under its new name, and Review is absent because the host had
    // no flow of that name.
    EXPECT_EQ(renames, "ledger_nightly>ledger_nightly_2 \nNightly>Nightly_2 \nbig_items>big_items_2 Nightly_2\n");
    // The id is read from the host after the import because the name of the sorted table is
    // derived from it.
    const std::string reviewId = text(manager, "SELECT flow_id FROM qxj_meta.flows WHERE name = 'Review'");
    const std::string sorted = flowTaskTableName("Task002", reviewId);
    ASSERT_NE(sorted, "Task002");
    manager.closeProject();

    const std::vector<NightlyRow> first = {{1, 50, "n"}, {2, 150, "s"}, {3, 250, "n"}, {4, 90, "e"}, {5, 400, "w"}};
    // Ids 1 and 3 return with new amounts while 2, 4 and 5 disappear, so rows appended to or kept
    // from the first run would be noticed. The amounts 100 and 101 sit on either side of the
    // filter: big_items_2 must hold ids 1, 3, 6 and 9.
    const std::vector<NightlyRow> second = {{6, 120, "e"}, {3, 260, "n"}, {8, 30, "s"}, {1, 500, "n"},
                                            {9, 101, "w"}, {10, 100, "e"}};
    int run = 0;
    for (const auto& rows : {first, second}) {
        ++run;
        writeFile(csv, csvOf(rows));
        // Nightly_2 has to run first, since it refills the ledger copy that Review opens. A failed
        // run ends the test here, before stale tables are compared.
        ASSERT_EQ(runFlow("Nightly_2"), 0) << "run " << run;
        ASSERT_EQ(runFlow("Review"), 0) << "run " << run;
        manager.openProject(host.string());
        EXPECT_EQ(hostDigests(manager, hostTables), before) << "run " << run;
        const auto byId = [](const NightlyRow& a, const NightlyRow& b) { return a.id < b.id; };
        const auto all = [](const NightlyRow&) { return true; };
        EXPECT_EQ(rowsText(manager, "SELECT id, amount, region FROM ledger_nightly_2 ORDER BY id"),
                  expectedRows(rows, all, byId))
            << "run " << run;
        EXPECT_EQ(rowsText(manager, "SELECT id, amount, region FROM big_items_2 ORDER BY id"),
                  expectedRows(rows, [](const NightlyRow& row) { return row.amount > 100; }, byId))
            << "run " << run;
        // Ordering by rowid reads the rows as they were stored, so the flow's own sort is tested
        // and not one made by this query. The first file must give ids 5, 3, 2, 4, 1.
        EXPECT_EQ(rowsText(manager, "SELECT id, amount, region FROM \"" + sorted + "\" ORDER BY rowid"),
                  expectedRows(rows, all,
                               [](const NightlyRow& a, const NightlyRow& b) {
                                   return a.amount != b.amount ? a.amount > b.amount : a.id < b.id;
                               }))
            << "run " << run;
        manager.closeProject();
    }
}

// SQL the copies hold names the renamed table: a script the flow runs and an Extract filter with a
// subquery read "ledger_nightly_2", while a string literal and a longer name keep their text. Run by
// the batch runner twice, with the file changed between, the results follow the file and the
// project's own tables keep every value.
TEST_F(ImportedFlowRun, SqlInCopiedScriptsAndTaskSettingsReadsTheRenamedTable) {
    // The name stands here as a comment, an alias, a literal, part of a longer name and a table.
    // Only the table after "main." may change: the qualified columns refer to the alias, and
    // renaming them alone would break the query.
    const std::string script = "-- totals of ledger_nightly by region\n"
                               "CREATE OR REPLACE TABLE region_totals AS\n"
                               "SELECT ledger_nightly.region, sum(amount) AS total, 'ledger_nightly' AS origin,\n"
                               "       count(ledger_nightly_tag) AS tagged\n"
                               "FROM (SELECT *, region AS ledger_nightly_tag FROM main.ledger_nightly) AS ledger_nightly\n"
                               "GROUP BY ledger_nightly.region;";
    const std::string renamed = "-- totals of ledger_nightly by region\n"
                                "CREATE OR REPLACE TABLE region_totals AS\n"
                                "SELECT ledger_nightly.region, sum(amount) AS total, 'ledger_nightly' AS origin,\n"
                                "       count(ledger_nightly_tag) AS tagged\n"
                                "FROM (SELECT *, region AS ledger_nightly_tag FROM main.ledger_nightly_2) AS "
                                "ledger_nightly\n"
                                "GROUP BY ledger_nightly.region;";
    const std::string import = "CSV|" + csv.string() + "|,";
    auto load = flowTask("t1", "Import Data", "Task001", 100, import, "ledger_nightly");
    auto extract = flowTask("t2", "Extract Data", "Task002", 200, "", "above_average");
    extract.filter = "amount > (SELECT avg(amount) FROM ledger_nightly)";
    // Refers to the script by name through its input, so the script has to be imported along with
    // the flow.
    auto totals = flowTask("t3", "Do SCRIPT", "Task003", 300, "Totals", "Task003");
    // A Count keeps its result in a table of its task's name, which the host's own Count holds.
    auto count = flowTask("t4", "Count", "Task004", 400, "", "Task004");
    const std::string flow =
        flowDocument({load, extract, totals, count}, {{"t1", "t2"}, {"t1", "t3"}, {"t1", "t4"}});
    const TempDir other;
    const std::filesystem::path from = other / "Totals.qxj";
    makeProject(from, {"CREATE TABLE ledger_nightly AS SELECT 7 AS id, 700 AS amount, 's' AS region",
                       madeByFlow("ledger_nightly", "src_totals"),
                       "INSERT INTO qxj_meta.sql_scripts (script_id, name, body) VALUES ('s1', 'Totals', '" +
                           sql_text::escapeSingleQuotes(script) + "')",
                       insertFlow("src_totals", "Totals Flow", flow)});

    DuckDbManager manager;
    manager.openProject(host.string());
    // Created before the names are listed, so Task004 counts as taken and is digested like the
    // others. The value 42 matches neither file's row count.
    manager.execute("CREATE TABLE Task004 AS SELECT 42 AS record_count");
    const std::vector<std::string> hostTables =
        interchange_sql::mainTableNames(manager, interchange_sql::currentDatabase(manager));
    const auto before = hostDigests(manager, hostTables);
    const QxjProjectNames taken = ImportFromQxjHelper::loadNames(manager, host.string());
    QxjImportRequest request{from.string(), host.string(), {"ledger_nightly"}, {"Totals"}, {"Totals Flow"},
                             hostTables,    taken.scripts, taken.flows};
    const QxjImportCounts counts = ImportFromQxjHelper::importFromQxjToQxj(manager, request);
    EXPECT_TRUE(counts.failures.empty());
    EXPECT_EQ(counts.scripts, 1);
    EXPECT_EQ(counts.flows, 1);
    EXPECT_EQ(text(manager, "SELECT body FROM qxj_meta.sql_scripts WHERE name = 'Totals'"), renamed);
    const nlohmann::json stored =
        nlohmann::json::parse(text(manager, "SELECT flow_json FROM qxj_meta.flows WHERE name = 'Totals Flow'"));
    // Tasks keep the order given to flowDocument, so index 1 is the extract and index 3 the Count.
    // The flow itself uses Task001 to Task004, which makes Task005 the first free name.
    EXPECT_EQ(stored["tasks"][1]["filter"], "amount > (SELECT avg(amount) FROM ledger_nightly_2)");
    EXPECT_EQ(stored["tasks"][3]["name"], "Task005");
    manager.closeProject();

    // The host's ledger has amounts 30..300: its average would pick other rows than the file's.
    const std::vector<NightlyRow> first = {{1, 50, "n"}, {2, 150, "s"}, {3, 250, "n"}, {4, 90, "e"}};
    const std::vector<NightlyRow> second = {{6, 20, "e"}, {3, 30, "n"}, {8, 40, "s"}, {1, 500, "n"}, {9, 10, "e"}};
    int run = 0;
    for (const auto& rows : {first, second}) {
        ++run;
        writeFile(csv, csvOf(rows));
        ASSERT_EQ(runFlow("Totals Flow"), 0) << "run " << run;
        manager.openProject(host.string());
        EXPECT_EQ(hostDigests(manager, hostTables), before) << "run " << run;
        double sum = 0;
        // The map keeps regions in ascending order, matching the ORDER BY of the query below, and
        // a new region starts at zero for both numbers.
        std::map<std::string, std::pair<int, int>> byRegion;  // region -> total, rows
        for (const auto& row : rows) {
            sum += row.amount;
            byRegion[row.region].first += row.amount;
            ++byRegion[row.region].second;
        }
        // The first file averages 540 / 4 = 135 and keeps 150 and 250, while the host's average of
        // 165 would keep only 250. The second averages 600 / 5 = 120 and keeps only 500.
        const double average = sum / static_cast<double>(rows.size());
        EXPECT_EQ(rowsText(manager, "SELECT id, amount, region FROM above_average ORDER BY id"),
                  expectedRows(rows, [&](const NightlyRow& row) { return row.amount > average; },
                               [](const NightlyRow& a, const NightlyRow& b) { return a.id < b.id; }))
            << "run " << run;
        std::string totalsText;
        for (const auto& [region, total] : byRegion)
            totalsText += region + "|" + std::to_string(total.first) + "|ledger_nightly|" +
                          std::to_string(total.second) + "\n";
        // The origin column still reads "ledger_nightly" because literals are left alone, and
        // tagged equals the rows per region as no region is NULL. For the first file, region n
        // gives "n|300|ledger_nightly|2".
        EXPECT_EQ(rowsText(manager, "SELECT region, total, origin, tagged FROM region_totals ORDER BY region"),
                  totalsText)
            << "run " << run;
        EXPECT_EQ(text(manager, "SELECT record_count FROM Task005"), std::to_string(rows.size())) << "run " << run;
        manager.closeProject();
    }
}

}  // namespace
}  // namespace fernhollow
