/*
 * Exercises copying tables, views, scripts, flows and secrets from one QXJ project into another,
 * and importing a single table again as a replay would. Each test has a prepared source file and a
 * target that already owns Sales, Sales_2 and the script Report, so names collide. A request is
 * built from the target's current names, the import runs on the open manager, and the checks read
 * the target back, at times with the source attached beside it. TearDown compares the source file
 * with sourceBytes, so a test that edits the source has to read those bytes again.
 */
#include "core/interchange/import_from_qxj_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "core/interchange/qxj_table_import_command.h"
#include "interchange_fixture.h"

namespace fernhollow {
namespace {

using namespace fernhollow::testing;

// The window's situation: the target project is open; the source is another file.
class ImportFromProject : public ::testing::Test {
protected:
    void SetUp() override {
        makeProject(source, sourceStatements());
        makeProject(target,
                    {"CREATE TABLE Sales (own TEXT)", "INSERT INTO Sales VALUES ('target row')",
                     "CREATE TABLE Sales_2 (own TEXT)",
                     "INSERT INTO qxj_meta.sql_scripts (script_id, name, body) VALUES ('mine', 'Report', 'SELECT 1')"});
        sourceBytes = readFile(source);
        manager.openProject(target.string());
    }
    void TearDown() override {
        // Closing comes first, so the bytes are compared after the manager has let go of its
        // files.
        if (manager.isOpen()) manager.closeProject();
        // The source is read, never written.
        EXPECT_EQ(readFile(source), sourceBytes);
        // DuckDB keeps changes not yet merged into a database in a .wal file beside it; one here
        // would point to the source having been written to.
        EXPECT_FALSE(std::filesystem::exists(source.string() + ".wal"));
    }
    QxjImportRequest request(std::vector<std::string> tables, std::vector<std::string> scripts,
                             std::vector<std::string> flows) {
        const QxjProjectNames taken = ImportFromQxjHelper::loadNames(manager, target.string());
        // Filled by position: source, target, the three selections, then the three lists of used
        // names. The six lists share one type, so a swap would still compile.
        return {source.string(),  target.string(), std::move(tables), std::move(scripts),
                std::move(flows), taken.tables,    taken.scripts,     taken.flows};
    }
    std::string tableNames() {
        return rowsText(manager,
                        "SELECT table_name FROM duckdb_tables() WHERE database_name = current_database() "
                        "AND schema_name = 'main' ORDER BY table_name");
    }
    // Rows and column types of a target table against the source's.
    void expectSameTable(const std::string& targetName, const std::string& sourceName) {
        // Attaches the source as check_src so that one connection can query both sides. ORDER BY
        // ALL sorts on all columns, so rows are compared whatever their stored order, and
        // duplicates still count. Column types need their own check, because 1 reads the same as
        // INTEGER or BIGINT.
        AttachedProject check(manager, source.string(), "check_src");
        const auto quoted = [](const std::string& n) { return "\"" + doubledQuotes(n) + "\""; };
        EXPECT_EQ(rowsText(manager, "SELECT * FROM main." + quoted(targetName) + " ORDER BY ALL"),
                  rowsText(manager, "SELECT * FROM check_src.main." + quoted(sourceName) + " ORDER BY ALL"))
            << targetName;
        const auto types = [&](const std::string& db, const std::string& table) {
            return rowsText(manager, "SELECT column_name, data_type FROM duckdb_columns() WHERE database_name = '" +
                                         db + "' AND table_name = '" + table + "' ORDER BY column_index");
        };
        EXPECT_EQ(types(text(manager, "SELECT current_database()"), targetName), types("check_src", sourceName));
    }
    // Doubles each quote for use inside a quoted identifier: Q"uote becomes Q""uote.
    static std::string doubledQuotes(const std::string& name) {
        std::string out;
        for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
        return out;
    }

    TempDir dir;
    // The apostrophe has to be doubled wherever this path goes into an SQL literal, as the check
    // on the logged command shows.
    std::filesystem::path source = dir / "Bob's Source.qxj";
    std::filesystem::path target = dir / "Target.qxj";
    std::string sourceBytes;
    DuckDbManager manager;
};

TEST_F(ImportFromProject, ListsAnotherProjectWithoutLeavingTheOpenOne) {
    const QxjProjectNames names = ImportFromQxjHelper::loadNames(manager, source.string());
    // The names come sorted by bytes: digits, then capitals, then small letters, which puts order
    // last.
    EXPECT_EQ(names.tables, (std::vector<std::string>{"2024 Sales", "Q\"uote", "Sales", "order"}));
    EXPECT_EQ(names.scripts, (std::vector<std::string>{"Cleanup", "Report"}));
    EXPECT_EQ(names.flows, (std::vector<std::string>{"Ledger flow", "Other"}));
    EXPECT_EQ(ImportFromQxjHelper::loadFlowNames(manager, source.string()), names.flows);
    EXPECT_EQ(manager.currentPath(), DuckDbManager::normalizePath(target.string()));
    // A file that is no project lists nothing through the plain loaders, and says why through loadNames.
    writeFile(dir / "notes.qxj", "not a database");
    EXPECT_TRUE(ImportFromQxjHelper::loadTableNames(manager, (dir / "notes.qxj").string()).empty());
    EXPECT_THROW(ImportFromQxjHelper::loadNames(manager, (dir / "notes.qxj").string()), std::exception);
    EXPECT_TRUE(manager.isOpen());
}

TEST_F(ImportFromProject, TablesScriptsFlowsAndSecretsComeOverExactly) {
    // A script that does not exist is passed over with no entry in failures, unlike a missing
    // table, which is reported there.
    auto req = request({"Sales", "2024 Sales", "order", "Q\"uote"}, {"Report", "No such script"}, {"Ledger flow"});
    const QxjImportCounts counts = ImportFromQxjHelper::importFromQxjToQxj(manager, req);
    EXPECT_EQ(counts.tables, 4);
    EXPECT_EQ(counts.scripts, 1);
    EXPECT_EQ(counts.flows, 1);
    // The request has no list for secrets; this one comes along without being asked for.
    EXPECT_EQ(counts.secrets, 1);
    EXPECT_TRUE(counts.failures.empty());

    // Sales and Sales_2 were taken: the copy is Sales_3; the target's own Sales is untouched.
    EXPECT_EQ(tableNames(), "2024 Sales\nQ\"uote\nSales\nSales_2\nSales_3\norder\n");
    EXPECT_EQ(rowsText(manager, "SELECT * FROM Sales"), "target row\n");
    expectSameTable("Sales_3", "Sales");
    expectSameTable("2024 Sales", "2024 Sales");
    expectSameTable("order", "order");
    expectSameTable("Q\"uote", "Q\"uote");
    EXPECT_NE(std::find(req.existingTableNames.begin(), req.existingTableNames.end(), "Sales_3"),
              req.existingTableNames.end());

    EXPECT_EQ(rowsText(manager,
                       "SELECT name, description, engine, body, is_favorite, tags, script_id LIKE 'imp_script_%' "
                       "FROM qxj_meta.sql_scripts WHERE script_id <> 'mine'"),
              "Report_2|It's the report|duckdb|SELECT 'x' AS \"a\"\n-- Zürich|true|audit,year|true\n");
    // Version 3 and is_active false are carried over instead of being reset. The JSON holds a | of
    // its own, so the printed line is compared whole and could not be split on its separators.
    EXPECT_EQ(rowsText(manager,
                       "SELECT name, description, version, is_active, flow_json, flow_id LIKE 'imp_flow_%' "
                       "FROM qxj_meta.flows"),
              "Ledger flow|main|3|false|{\"workflowName\":\"Ledger flow\",\"tasks\":[{\"id\":\"t1\",\"inputData\":"
              "\"a|\\\"b\\\"\"}],\"connections\":[]}|true\n");
    EXPECT_EQ(rowsText(manager, "SELECT secret_name, encrypted_secret FROM qxj_meta.secrets"),
              "Ledger DB|c2VhbGVkLWJ5dGVz\n");

    // Each table leaves the replayable command and its provenance.
    EXPECT_EQ(text(manager,
                   "SELECT count(*) FROM qxj_meta.command_log WHERE source = 'import_from_qxj_project' AND "
                   "status = 'success'"),
              "4");
    const std::string command = text(manager,
                                     "SELECT command_text FROM qxj_meta.command_log WHERE command_text LIKE "
                                     "'%INTO \"Sales_3\"%'");
    // The path stands in an SQL literal, so its first apostrophe is doubled for the comparison:
    // Bob's becomes Bob''s. INTO holds the new name and SOURCE the original one.
    EXPECT_NE(command.find("IMPORT QXJ INTO \"Sales_3\" FROM PROJECT '" +
                           DuckDbManager::normalizePath(source.string())
                               .replace(DuckDbManager::normalizePath(source.string()).find('\''), 1, "''") +
                           "' SOURCE \"Sales\";"),
              std::string::npos)
        << command;
    EXPECT_EQ(text(manager, "SELECT created_source FROM qxj_meta.table_metadata WHERE table_name = 'Sales_3'"),
              "import_from_qxj_project");
    EXPECT_EQ(manager.currentPath(), DuckDbManager::normalizePath(target.string()));
}

TEST_F(ImportFromProject, ABenfordResultStaysABenfordResultOfItsCopiedSource) {
    // The same manager is switched to the source to add the Benford result, then back to the
    // target. sourceBytes is read again in between, or TearDown would take this edit for a change
    // made by the import.
    manager.closeProject();
    manager.openProject(source.string());
    for (const auto& sql : benfordResultStatements()) manager.execute(sql);
    manager.closeProject();
    sourceBytes = readFile(source);
    manager.openProject(target.string());
    // The target has Sales already: the copy of the analysed table is Sales_3, and the result says so.
    QxjImportRequest both = request({"Sales", "Sales Benford"}, {}, {});
    const QxjImportCounts counts = ImportFromQxjHelper::importFromQxjToQxj(manager, both);
    EXPECT_TRUE(counts.failures.empty());
    EXPECT_EQ(tableKindText(manager, "Sales Benford"), "benford_analysis|Sales_3|amount|2");
    EXPECT_EQ(tableKindText(manager, "Sales_3"), "|||");
    // Imported alone, the result keeps the source's own name for the analysed table.
    QxjImportRequest alone = request({"Sales Benford"}, {}, {});
    ImportFromQxjHelper::importFromQxjToQxj(manager, alone);
    // The first run already took the name Sales Benford, and this request was built after it, so
    // the copy gets the suffix _2.
    EXPECT_EQ(tableKindText(manager, "Sales Benford_2"), "benford_analysis|Sales|amount|2");
}

TEST_F(ImportFromProject, RepeatedAndVanishedTablesAndViews) {
    manager.closeProject();
    {
        DuckDbManager writer;
        writer.openProject(source.string());
        writer.execute("CREATE VIEW SalesIds AS SELECT id FROM Sales");
        writer.closeProject();
    }
    sourceBytes = readFile(source);
    manager.openProject(target.string());
    // The same table twice, one the source no longer has, and a view over the source's own table
    // (the target has a Sales of its own that must not be read instead).
    auto req = request({"Sales", "Sales", "Gone", "SalesIds"}, {}, {});
    const QxjImportCounts counts = ImportFromQxjHelper::importFromQxjToQxj(manager, req);
    EXPECT_EQ(counts.tables, 3);
    EXPECT_EQ(
        counts.failures,
        (std::vector<std::string>{"Import table Gone failed: Source table \"Gone\" not found in source QXJ project."}));
    // The listing covers tables alone, so SalesIds arrives as a table holding the view's rows.
    // Each copy of Sales skips the names used before it: Sales_3, then Sales_4.
    EXPECT_EQ(tableNames(), "Sales\nSalesIds\nSales_2\nSales_3\nSales_4\n");
    expectSameTable("Sales_4", "Sales");
    // The ids can only come from the source, because the target's Sales has just the column own.
    EXPECT_EQ(rowsText(manager, "SELECT id FROM SalesIds ORDER BY id"), "1\n2\n3\n");
    // A failed table is logged too, with its command and 0 rows.
    EXPECT_EQ(rowsText(manager,
                       "SELECT command_text LIKE '%SOURCE \"Gone\";', rows_affected FROM qxj_meta.command_log "
                       "WHERE status = 'error'"),
              "true|0\n");
}

// A table that cannot be copied and a flow that could only write one of the target's own tables
// fail on their own; everything else comes over, and the renames are reported.
TEST_F(ImportFromProject, EachItemSucceedsOrFailsOnItsOwn) {
    manager.closeProject();
    {
        DuckDbManager writer;
        writer.openProject(source.string());
        writer.execute("CREATE TABLE scratch (a INTEGER)");
        writer.execute("CREATE VIEW Broken AS SELECT a FROM scratch");
        // DuckDB lets a table be dropped from under a view, so Broken stays in the source's
        // catalogue and fails when its rows are read.
        writer.execute("DROP TABLE scratch");
        // A Summarize task named after a table writes that table, whatever its output name says.
        writer.execute(
            "INSERT INTO qxj_meta.flows (flow_id, name, flow_json) VALUES ('f3', 'Totals flow', '{\"tasks\":["
            "{\"id\":\"a\",\"type\":\"Open Table\",\"name\":\"Task001\",\"inputData\":\"Sales\","
            "\"outputTableName\":\"Sales\",\"position\":{\"x\":0,\"y\":0}},"
            "{\"id\":\"b\",\"type\":\"Summarize\",\"name\":\"Sales_2\",\"inputData\":\"id||1|\","
            "\"outputTableName\":\"Sales_2\",\"position\":{\"x\":0,\"y\":100}}],"
            "\"connections\":[{\"sourceTaskId\":\"a\",\"targetTaskId\":\"b\"}]}')");
        writer.closeProject();
    }
    sourceBytes = readFile(source);
    manager.openProject(target.string());

    auto req = request({"Sales", "Broken", "order"}, {"Report"}, {"Ledger flow", "Totals flow"});
    const QxjImportCounts counts = ImportFromQxjHelper::importFromQxjToQxj(manager, req);
    EXPECT_EQ(counts.tables, 2);
    EXPECT_EQ(counts.scripts, 1);
    EXPECT_EQ(counts.flows, 1);
    ASSERT_EQ(counts.failures.size(), 2u);
    // rfind with position 0 tests for a prefix; the rest of the message is left open and printed
    // if the check fails.
    EXPECT_EQ(counts.failures[0].rfind("Import table Broken failed: ", 0), 0u) << counts.failures[0];
    // The target already owns a Sales_2, which the Summarize task would overwrite. The flow is
    // therefore refused as a whole, while Ledger flow still comes over.
    EXPECT_EQ(counts.failures[1],
              "Import flow Totals flow failed: its task Sales_2 writes the project's own table \"Sales_2\", and "
              "cannot be made to write another one.");
    EXPECT_EQ(tableNames(), "Sales\nSales_2\nSales_3\norder\n");
    EXPECT_EQ(rowsText(manager, "SELECT * FROM Sales"), "target row\n");
    expectSameTable("Sales_3", "Sales");
    EXPECT_EQ(rowsText(manager, "SELECT name FROM qxj_meta.sql_scripts ORDER BY name"), "Report\nReport_2\n");
    EXPECT_EQ(rowsText(manager, "SELECT name FROM qxj_meta.flows"), "Ledger flow\n");
    EXPECT_EQ(text(manager, "SELECT count(*) FROM qxj_meta.secrets"), "1");
    std::string renames;
    for (const ImportRename& rename : counts.renames) renames += rename.from + ">" + rename.to + "\n";
    // Tables come before scripts, and an item that kept its name, such as order or Ledger flow, is
    // not listed.
    EXPECT_EQ(renames, "Sales>Sales_3\nReport>Report_2\n");
    EXPECT_EQ(text(manager,
                   "SELECT count(*) FROM qxj_meta.command_log WHERE status = 'error' AND command_text LIKE "
                   "'%SOURCE \"Broken\";'"),
              "1");
    EXPECT_EQ(text(manager, "SELECT count(*) FROM qxj_meta.command_log WHERE status = 'success'"), "2");
}

// What stops the whole import leaves the target as it was.
TEST_F(ImportFromProject, ASourceThatCannotBeReadLeavesTheTargetAsItWas) {
    const std::string before = tableNames();
    // The same project as source, and a plain database file without the project's metadata.
    auto same = request({"Sales"}, {}, {});
    same.sourcePath = target.string();
    EXPECT_THROW(ImportFromQxjHelper::importFromQxjToQxj(manager, same), std::exception);
    {
        DuckDbManager writer;
        writer.openProject((dir / "Plain.qxj").string());
        // The table asked for does exist in this file, and a missing one would be reported in
        // failures instead of thrown, so the exception concerns the source as a whole.
        writer.execute("CREATE TABLE t (a INTEGER)");
        writer.closeProject();
    }
    auto plain = request({"t"}, {}, {"Some flow"});
    plain.sourcePath = (dir / "Plain.qxj").string();
    EXPECT_THROW(ImportFromQxjHelper::importFromQxjToQxj(manager, plain), std::exception);
    EXPECT_EQ(tableNames(), before);
    EXPECT_TRUE(manager.isOpen());
}

TEST_F(ImportFromProject, TheLoggedCommandReplaysAndRefusesWhatItCannotDo) {
    auto req = request({"order"}, {}, {});
    (void)ImportFromQxjHelper::importFromQxjToQxj(manager, req);
    // Emptying the copy makes the replay visible: otherwise the table would match the source even
    // if nothing was imported.
    manager.execute("DELETE FROM \"order\"");
    // The single-table import fills the table of the name it is given, where the bulk import would
    // choose a free name such as order_2. It returns the number of rows copied.
    EXPECT_EQ(ImportFromQxjTableHelper::importSingleQxjTableToQxj(manager, "order", "order", source.string(),
                                                                  target.string()),
              2);
    expectSameTable("order", "order");

    // The third path reaches the target through a "." component, so the same-file test has to
    // compare normalised paths and not the text as given.
    const std::vector<std::tuple<std::string, std::string, std::string>> refusals = {
        {(dir / "missing.qxj").string(), "order",
         "Source QXJ project not found: " + DuckDbManager::normalizePath((dir / "missing.qxj").string())},
        {target.string(), "order", "Source and target QXJ project paths are the same."},
        {(dir / "." / "Target.qxj").string(), "order", "Source and target QXJ project paths are the same."},
        {source.string(), "Nope", "Source table \"Nope\" not found in source QXJ project."},
    };
    for (const auto& [path, table, message] : refusals) {
        try {
            (void)ImportFromQxjTableHelper::importSingleQxjTableToQxj(manager, "x", table, path, target.string());
            ADD_FAILURE() << path;
        } catch (const std::exception& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
    // No database may stay attached under a src_qxj alias, even when the import throws, as it does
    // for Nope once the source has been searched.
    EXPECT_EQ(text(manager, "SELECT count(*) FROM duckdb_databases() WHERE database_name LIKE 'src_qxj%'"), "0");
}

}  // namespace
}  // namespace fernhollow
