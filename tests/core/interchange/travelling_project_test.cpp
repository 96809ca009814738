/*
 * Checks that a project keeps working after it moves: its flows, script, tables and saved secret
 * are exported to a new file or imported into another project, then used there. The fixture runs
 * both flows at home and keeps a digest of the four tables they make as the reference. The tests
 * move the project, compare the places the secret may go, and rerun the flows in batch on the
 * destination. Nightly has to run before Review, which starts from a table Nightly makes. Each
 * batch run opens the file with its own manager, so callers close theirs first.
 */
#include <gtest/gtest.h>

#include <map>

#include "core/cli/qxj_batch_runner.h"
#include "core/cli/qxj_cli_args.h"
#include "core/duckdb/startup_logger.h"
#include "core/importers/odbc/odbc_secret_targets.h"
#include "core/interchange/import_from_qxj_helper.h"
#include "core/interchange/qxj_project_exporter.h"
#include "core/models/flow_task_entry.h"
#include "core/secrets/secret_host_bindings.h"
#include "core/sql_executor/sql_text.h"
#include "interchange_fixture.h"

namespace fernhollow {
namespace {

using namespace fernhollow::testing;

// Gives each task the same two output fields, laid end to end: id at position 1 with length 4, so
// amount starts at 5.
AnalyticsTask travellingTask(const std::string& id, const std::string& type, const std::string& name, double y,
                             const std::string& inputData, const std::string& output) {
    AnalyticsTask task(id, type, "", 0, name, Point{100, y});
    task.inputData = inputData;
    task.outputTableName = output;
    task.setOutputFields({AclField("id", "Numeric", 1, 4, 0), AclField("amount", "Numeric", 5, 8, 0)});
    return task;
}

// Goes through the command-line parser and returns the runner's exit code, 0 for success. The
// runner gets a fresh manager, so the project should not still be open in the caller's.
int runInBatch(const std::filesystem::path& project, const std::string& flow) {
    DuckDbManager runner;
    return QxjBatchRunner::run(QxjCliArgs::parse({project.string(), "--run-flow", flow, "--batch"}),
                               StartupLogger::instance(), runner);
}

// Columns, rows and values of each table, in one text per table.
std::map<std::string, std::string> digestsOf(const std::filesystem::path& project, const std::vector<std::string>& tables) {
    DuckDbManager manager;
    manager.openProject(project.string());
    std::map<std::string, std::string> digests;
    for (const auto& table : tables) {
        // The column list, types included, comes before the rows, so a changed type shows even
        // where the values print the same. Rows are sorted, which leaves their stored order out of
        // the comparison. The name goes unescaped into a string literal and a quoted identifier,
        // so this suits only table names without quotes.
        digests[table] =
            text(manager, "SELECT string_agg(column_name || ' ' || data_type, ',' ORDER BY column_index) FROM "
                          "duckdb_columns() WHERE database_name = current_database() AND table_name = '" + table + "'") +
            "|" + rowsText(manager, "SELECT * FROM \"" + table + "\" ORDER BY ALL");
    }
    manager.closeProject();
    return digests;
}

// A project that travels: its flows ran at home in batch and made their tables there, and a saved
// secret is allowed for a data source and a web host. Copied out by Export Project and into another
// project by the import, each flow runs in batch on the new file with no question and writes what
// it wrote at home, and the secret goes where it went at home.
class TravellingProject : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(csv, "id,amount\n1,50\n2,150\n3,250\n4,90\n");
        auto load = travellingTask("t1", "Import Data", "Task001", 100, "CSV|" + csv.string() + "|,", "ledger");
        auto extract = travellingTask("t2", "Extract Data", "Task002", 200, "", "big_items");
        // Keeps ids 2 and 3 (150 and 250) for big_items; the filter in the second flow, amount >
        // 200, then leaves id 3 alone.
        extract.filter = "amount > 100";
        auto totals = travellingTask("t3", "Do SCRIPT", "Task003", 300, "Totals", "Task003");
        // Both later tasks depend on the import alone. The script named Totals counts 4 rows and
        // sums them to 540.
        const std::string nightly = flowDocument({load, extract, totals}, {{"t1", "t2"}, {"t1", "t3"}});
        auto open = travellingTask("r1", "Open Table", "Task001", 100, "big_items", "big_items");
        auto top = travellingTask("r2", "Extract Data", "Task002", 200, "", "top_items");
        top.filter = "amount > 200";
        const std::string review = flowDocument({open, top}, {{"r1", "r2"}});
        // The flow documents are placed inside SQL string literals, so their single quotes have to
        // be doubled.
        makeProject(home,
                    {"INSERT INTO qxj_meta.flows (flow_id, name, flow_json) VALUES ('f_nightly', 'Nightly', '" +
                         sql_text::escapeSingleQuotes(nightly) + "'), ('f_review', 'Review', '" +
                         sql_text::escapeSingleQuotes(review) + "')",
                     "INSERT INTO qxj_meta.sql_scripts (script_id, name, body) VALUES ('s_totals', 'Totals', "
                     "'CREATE OR REPLACE TABLE totals AS SELECT count(*) AS n, sum(amount) AS total FROM ledger')",
                     "INSERT INTO qxj_meta.secrets (secret_id, secret_name, secret_type, encrypted_secret) VALUES "
                     "('sec_audit', 'Audit login', 'QxjSecretType.password', 'c2VhbGVk')"});
        DuckDbManager manager;
        manager.openProject(home.string());
        OdbcSecretTargets::allow(manager, "Audit login", "DSN AuditPG");
        OdbcSecretTargets::allow(manager, "Audit login", "PostgreSQL at db.example:5432");
        SecretHostBindings::bind(manager, "Audit login", "api.example.org");
        manager.closeProject();
        // Review opens big_items, so Nightly goes first. A failed assertion here ends SetUp, and
        // the test body is then not run.
        for (const char* flow : {"Nightly", "Review"}) ASSERT_EQ(runInBatch(home, flow), 0) << flow;
        atHome = digestsOf(home, tables);
    }

    // Export Project of the home project's flows, script and tables to a new file.
    void exportHome(const std::filesystem::path& exported) {
        DuckDbManager manager;
        manager.openProject(home.string());
        QxjExportSelection selection;
        selection.flows = {"Nightly", "Review"};
        selection.scripts = {"Totals"};
        selection.tables = tables;
        QxjProjectExporter::exportToNewQxj(manager, exported.string(), {}, selection, home.string());
        manager.closeProject();
    }

    // Joins the data sources with the one web host the fixture binds; a binding to another host
    // would not be listed. The sort gives a fixed order to compare.
    std::vector<std::string> allowedPlaces(DuckDbManager& manager) {
        std::vector<std::string> places = OdbcSecretTargets::targetsOf(manager, "Audit login");
        if (SecretHostBindings::isBound(manager, "Audit login", "api.example.org")) places.push_back("api.example.org");
        std::sort(places.begin(), places.end());
        return places;
    }

    TempDir dir;
    std::filesystem::path csv = dir / "ledger.csv";
    std::filesystem::path home = dir / "Home.qxj";
    const std::vector<std::string> tables{"ledger", "big_items", "totals", "top_items"};
    std::map<std::string, std::string> atHome;
    // Already in the byte order allowedPlaces returns, with the lower-case host last.
    const std::vector<std::string> homePlaces{"DSN AuditPG", "PostgreSQL at db.example:5432", "api.example.org"};
};

TEST_F(TravellingProject, AnExportedProjectRunsEveryFlowInBatchAsAtHome) {
    const std::filesystem::path exported = dir / "Exported.qxj";
    exportHome(exported);
    DuckDbManager manager;

    manager.openProject(exported.string());
    EXPECT_EQ(allowedPlaces(manager), homePlaces);
    // Each table names the copy of the flow or script that made it.
    EXPECT_EQ(rowsText(manager, "SELECT m.table_name, coalesce(f.name, '-'), coalesce(s.name, '-') FROM "
                                "qxj_meta.table_metadata m LEFT JOIN qxj_meta.flows f ON f.flow_id = m.created_flow_id "
                                "LEFT JOIN qxj_meta.sql_scripts s ON s.script_id = m.created_script_id ORDER BY 1"),
              "big_items|Nightly|-\nledger|Nightly|-\ntop_items|Review|-\ntotals|Nightly|-\n");
    manager.closeProject();
    for (const char* flow : {"Nightly", "Review"}) ASSERT_EQ(runInBatch(exported, flow), 0) << flow;
    EXPECT_EQ(digestsOf(exported, tables), atHome);
}

TEST_F(TravellingProject, ImportedFlowsRunInBatchAsAtHomeAndASecretOfTheSameNameKeepsItsOwnPlaces) {
    struct Case {
        const char* label;
        std::string hostSecret;  // a secret the project holds before the import, or none
        std::vector<std::string> places;
    };
    // The second case matches the home secret in id, name and encrypted text and ends up with the
    // home places. The third shares the name and type but not the id or the encrypted text, so the
    // import must not widen it: it keeps the one place it had.
    const std::vector<Case> cases = {
        {"a new secret", "", homePlaces},
        {"the same secret, imported before",
         "('sec_audit', 'Audit login', 'QxjSecretType.password', 'c2VhbGVk')", homePlaces},
        {"another secret of that name", "('sec_other', 'Audit login', 'QxjSecretType.password', 'b3RoZXI=')",
         {"DSN Elsewhere"}},
    };
    for (const Case& c : cases) {
        const TempDir other;
        const std::filesystem::path target = other / "Target.qxj";
        std::vector<std::string> statements = {"CREATE TABLE unrelated AS SELECT 1 AS x"};
        if (!c.hostSecret.empty())
            statements.push_back("INSERT INTO qxj_meta.secrets (secret_id, secret_name, secret_type, encrypted_secret) "
                                 "VALUES " + c.hostSecret);
        makeProject(target, statements);
        DuckDbManager manager;
        manager.openProject(target.string());
        // One expected place marks the third case, the only one whose secret holds an allowance
        // before the import; the other two expect three.
        if (c.places.size() == 1) OdbcSecretTargets::allow(manager, "Audit login", c.places.front());
        // Filled by position: source, target, tables, scripts, flows, then the table the target
        // already has. No imported name clashes with it, in keeping with the empty list of renames
        // expected below.
        QxjImportRequest request{home.string(), target.string(), tables, {"Totals"}, {"Nightly", "Review"},
                                 {"unrelated"}, {}, {}};
        const QxjImportCounts counts = ImportFromQxjHelper::importFromQxjToQxj(manager, request);
        EXPECT_TRUE(counts.failures.empty()) << c.label;
        EXPECT_TRUE(counts.renames.empty()) << c.label;
        EXPECT_EQ(allowedPlaces(manager), c.places) << c.label;
        manager.closeProject();
        for (const char* flow : {"Nightly", "Review"}) ASSERT_EQ(runInBatch(target, flow), 0) << c.label << " " << flow;
        EXPECT_EQ(digestsOf(target, tables), atHome) << c.label;
    }
}

// A project an earlier build kept its data-source allowances in (qxj_meta.odbc_secret_targets, one
// per secret, still beside the new table) is exported and imported as one without it: the new file
// takes the allowances and nothing asks for the older table in the file that has none.
TEST_F(TravellingProject, AProjectKeepingTheOlderAllowanceTableTooExportsAndImportsItsAllowances) {
    {
        // The older table is added in its own scope and the project closed, because exportHome
        // opens the same file with another manager.
        DuckDbManager manager;
        manager.openProject(home.string());
        manager.execute("CREATE TABLE qxj_meta.odbc_secret_targets (secret_name TEXT PRIMARY KEY, target TEXT NOT NULL, "
                        "bound_at TIMESTAMP NOT NULL DEFAULT now())");
        // Repeats an allowance the newer storage already holds, so the expected places still list
        // DSN AuditPG once.
        manager.execute("INSERT INTO qxj_meta.odbc_secret_targets (secret_name, target) VALUES ('Audit login', 'DSN AuditPG')");
        manager.closeProject();
    }
    const std::filesystem::path exported = dir / "Exported.qxj";
    ASSERT_NO_THROW(exportHome(exported));
    DuckDbManager manager;
    manager.openProject(exported.string());
    EXPECT_EQ(allowedPlaces(manager), homePlaces);
    manager.closeProject();
    for (const char* flow : {"Nightly", "Review"}) EXPECT_EQ(runInBatch(exported, flow), 0) << flow;

    const TempDir other;
    const std::filesystem::path target = other / "Target.qxj";
    makeProject(target, {"CREATE TABLE unrelated AS SELECT 1 AS x"});
    manager.openProject(target.string());
    QxjImportRequest request{home.string(), target.string(), tables, {"Totals"}, {"Nightly", "Review"},
                             {"unrelated"}, {}, {}};
    const QxjImportCounts counts = ImportFromQxjHelper::importFromQxjToQxj(manager, request);
    EXPECT_TRUE(counts.failures.empty()) << ::testing::PrintToString(counts.failures.size());
    EXPECT_EQ(allowedPlaces(manager), homePlaces);
    manager.closeProject();
}

}  // namespace
}  // namespace fernhollow
