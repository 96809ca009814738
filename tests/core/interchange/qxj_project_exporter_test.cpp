/*
 * Exercises the export of chosen tables, scripts, flows and visualizations from an open project
 * into a new project file, together with the asset listing and the size estimate that come before
 * it. Each test starts with one manager on the source project; the listing feeds the estimate,
 * while the export works from a selection of names, or of ids for visualizations. After an export,
 * successful or not, the manager is expected back on the source. To inspect a written file a test
 * closes the source and opens the target through the same manager.
 */
#include "core/interchange/qxj_project_exporter.h"

#include <gtest/gtest.h>

#include "interchange_fixture.h"

namespace fernhollow {
namespace {

using namespace fernhollow::testing;

// The window's situation: the source is the open project.
class ExportProject : public ::testing::Test {
protected:
    void SetUp() override {
        makeProject(source, sourceStatements());
        manager.openProject(source.string());
    }
    void TearDown() override {
        if (manager.isOpen()) manager.closeProject();
    }
    // Lists everything in the test folder, so an exact comparison also exposes a temporary or
    // half-written file left beside the target. The iterator's order is unspecified, which is why
    // the names are sorted.
    std::vector<std::string> folderFiles() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Flattens the source into one text that can be compared before and after an export. The table
    // list spans all attached databases, so an attachment left behind would show up as extra rows.
    // ORDER BY ALL keeps storage order out of the comparison; of the user tables, only Sales is
    // compared by its rows, the others by name and estimated row count.
    std::string sourceSnapshot() {
        return rowsText(manager, "SELECT table_name, estimated_size FROM duckdb_tables() ORDER BY ALL") +
               rowsText(manager, "SELECT * FROM qxj_meta.sql_scripts ORDER BY ALL") +
               rowsText(manager, "SELECT * FROM qxj_meta.flows ORDER BY ALL") +
               rowsText(manager, "SELECT * FROM Sales ORDER BY ALL");
    }

    // Declared first because both paths are built from it, and so destroyed last, after the
    // manager.
    TempDir dir;
    std::filesystem::path source = dir / "Ledger.qxj";
    std::filesystem::path target = dir / "Ledger_Extract.qxj";
    DuckDbManager manager;
};

TEST_F(ExportProject, ListsWhatTheProjectOffersWithSizes) {
    const QxjExportableAssets assets = QxjProjectExporter::loadExportableAssets(manager, source.string());
    std::vector<std::string> tables;
    for (const auto& t : assets.tables) tables.push_back(t.name);
    // The names come back unescaped and in byte order: digits, then capitals, then small letters,
    // which puts "order" after "Sales". The set covers a leading digit, an embedded quote and a
    // reserved word.
    EXPECT_EQ(tables, (std::vector<std::string>{"2024 Sales", "Q\"uote", "Sales", "order"}));
    // Each table takes a block of the file at least.
    ASSERT_GT(assets.blockBytes, 0);
    for (const auto& t : assets.tables) EXPECT_GE(t.sizeBytes, assets.blockBytes) << t.name;
    ASSERT_EQ(assets.scripts.size(), 2u);
    EXPECT_EQ(assets.scripts[0].name, "Cleanup");
    EXPECT_EQ(assets.scripts[0].sizeBytes, 22);  // length of the body
    ASSERT_EQ(assets.flows.size(), 2u);
    EXPECT_EQ(assets.flows[1].name, "Other");
    EXPECT_EQ(assets.flows[1].sizeBytes, 2);
    ASSERT_EQ(assets.visualizations.size(), 1u);
    EXPECT_EQ(assets.visualizations[0].visualizationId, "viz_1");
    EXPECT_EQ(assets.visualizations[0].chartType, "bar");
    EXPECT_FALSE(assets.isEmpty());

    // The empty file, and two blocks for each metadata table the export fills: here the secrets,
    // then the scripts, flows and visualizations too.
    EXPECT_GT(assets.baseBytes, 0);
    EXPECT_TRUE(assets.hasSecrets);
    const int64_t metaTable = 2 * assets.blockBytes;
    EXPECT_EQ(QxjProjectExporter::estimateExportSizeBytes(assets, {}, {}, {}, {}), assets.baseBytes + metaTable);
    // The lists go in as flows, scripts, tables and visualization ids. Secrets, scripts, flows and
    // visualizations make four metadata tables, and the chosen assets add 2 bytes for Other, 22
    // for Cleanup and the size of viz_1.
    EXPECT_EQ(QxjProjectExporter::estimateExportSizeBytes(assets, {"Other"}, {"Cleanup"}, {}, {"viz_1"}),
              assets.baseBytes + 4 * metaTable + 2 + 22 + assets.visualizations[0].sizeBytes);
    // Assets given by hand (no file measured) add their sizes to the fixed base alone.
    QxjExportableAssets given;
    given.tables = {{"t", 2048}};
    // 133120 less the table's 2048 leaves a fixed base of 131072.
    EXPECT_EQ(QxjProjectExporter::estimateExportSizeBytes(given, {}, {}, {"t"}, {}), 133120);

    // Another project is read attached; one without a visualizations table lists none.
    makeProject(dir / "Bare.qxj", {"DROP TABLE qxj_meta.visualizations"});
    const auto bare = QxjProjectExporter::loadExportableAssets(manager, (dir / "Bare.qxj").string());
    EXPECT_TRUE(bare.isEmpty());
    EXPECT_EQ(manager.currentPath(), DuckDbManager::normalizePath(source.string()));
}

TEST_F(ExportProject, WritesTheSelectionIntoANewProjectAndReopensTheSource) {
    const std::string before = sourceSnapshot();
    std::vector<std::string> progress;
    QxjExportSelection selection;
    selection.tables = {"Sales", "2024 Sales"};
    selection.scripts = {"Report"};
    // Neither Gone nor the blank id in the next line matches an asset; the export skips them
    // instead of failing, unlike a missing table.
    selection.flows = {"Gone", "Ledger flow"};
    selection.visualizationIds = {"viz_1", " "};
    QxjProjectExporter::exportToNewQxj(
        manager, target.string(), [&](const std::string& m) { progress.push_back(m); }, selection, source.string());
    // The tables are copied in the order of the selection, not by name. Secrets are copied
    // although the selection names none, and the source is reopened as the last step.
    EXPECT_EQ(progress,
              (std::vector<std::string>{"Creating project file...", "Copying table \"Sales\"...",
                                        "Copying table \"2024 Sales\"...", "Copying table metadata...",
                                        "Copying SQL scripts...", "Copying flows...", "Copying visualizations...",
                                        "Copying encrypted secrets...", "Finalizing...", "Re-opening project..."}));
    EXPECT_EQ(manager.currentPath(), DuckDbManager::normalizePath(source.string()));
    EXPECT_EQ(sourceSnapshot(), before);
    EXPECT_EQ(folderFiles(), (std::vector<std::string>{"Ledger.qxj", "Ledger_Extract.qxj"}));

    // The target becomes the current database so that unqualified names mean the new file; the
    // source is then attached as "original" for side-by-side comparison.
    manager.closeProject();
    manager.openProject(target.string());
    AttachedProject original(manager, source.string(), "original");
    // duckdb_tables() also covers the attached original, so the query is limited to the current
    // database.
    EXPECT_EQ(rowsText(manager,
                       "SELECT table_name FROM duckdb_tables() WHERE schema_name = 'main' AND database_name = "
                       "current_database() ORDER BY 1"),
              "2024 Sales\nSales\n");
    for (const std::string table : {"\"Sales\"", "\"2024 Sales\""}) {
        EXPECT_EQ(rowsText(manager, "SELECT * FROM main." + table + " ORDER BY ALL"),
                  rowsText(manager, "SELECT * FROM original.main." + table + " ORDER BY ALL"));
    }
    EXPECT_EQ(rowsText(manager,
                       "SELECT table_name, created_at, created_source, creation_sql, created_flow_id IS NULL, "
                       "created_script_id IS NULL FROM qxj_meta.table_metadata"),
              "Sales|2026-02-01 10:00:00|csv_import|IMPORT CSV ...|true|true\n");
    // Scripts get fresh ids. In the pattern the escaped underscore before the final 0 is literal
    // while the others match any character, so an id such as exp_script_17_0 fits, and the 0 is
    // the counter of the first script copied.
    EXPECT_EQ(rowsText(manager,
                       "SELECT script_id LIKE 'exp_script_%\\_0' ESCAPE '\\', name, description, body, tags "
                       "FROM qxj_meta.sql_scripts"),
              "true|Report|It's the report|SELECT 'x' AS \"a\"\n-- Zürich|audit,year\n");
    // The vanished flow does not use up a counter value.
    EXPECT_EQ(rowsText(manager,
                       "SELECT flow_id LIKE 'exp_flow_%\\_0' ESCAPE '\\', name, version, is_active, "
                       "flow_json = (SELECT flow_json FROM original.qxj_meta.flows WHERE flow_id = 'f1') "
                       "FROM qxj_meta.flows"),
              "true|Ledger flow|3|false|true\n");
    // Visualizations keep their id, unlike scripts and flows.
    EXPECT_EQ(rowsText(manager, "SELECT visualization_id, name, chart_type, viz_json FROM qxj_meta.visualizations"),
              "viz_1|Amounts|bar|{\"x\":\"amount\"}\n");
    EXPECT_EQ(rowsText(manager, "SELECT secret_name, encrypted_secret FROM qxj_meta.secrets"),
              "Ledger DB|c2VhbGVkLWJ5dGVz\n");
    EXPECT_EQ(text(manager, "SELECT count(*) FROM qxj_meta.command_log"), "0");
}

// The estimate is what the export then writes, within half again either way: a project of a few
// rows, where the empty file's own weight is most of it, and one of many, as just written (not yet
// checkpointed) and as stored.
TEST_F(ExportProject, TheEstimateIsNearTheFileTheExportWrites) {
    struct Case {
        const char* what;
        int rows;
        bool checkpointed;
    };
    const std::vector<Case> cases = {{"a few rows", 3, true}, {"many rows, just written", 200000, false},
                                     {"many rows, stored", 200000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs its own file name because the export refuses a target that exists.
        const std::filesystem::path written = dir / (std::string(c.checkpointed ? "stored_" : "fresh_") +
                                                     std::to_string(c.rows) + ".qxj");
        // The same source serves all three cases, so the table is replaced each time. Its columns
        // mix 997 repeating vendors, unique hashes and an all-null column, which compress very
        // differently. The largest amount, 199999 * 1.25 = 249998.75, fits DECIMAL(12,2).
        manager.execute("CREATE OR REPLACE TABLE Ledger AS SELECT range AS id, 'vendor ' || (range % 997) AS vendor, "
                        "md5(range::VARCHAR) AS reference, CAST(range * 1.25 AS DECIMAL(12,2)) AS amount, "
                        "NULL::VARCHAR AS note FROM range(" + std::to_string(c.rows) + ")");
        if (c.checkpointed) manager.execute("CHECKPOINT");
        const QxjExportableAssets assets = QxjProjectExporter::loadExportableAssets(manager, source.string());
        const int64_t estimate =
            QxjProjectExporter::estimateExportSizeBytes(assets, {"Ledger flow"}, {"Report"}, {"Ledger", "Sales"}, {});
        QxjExportSelection selection;
        selection.tables = {"Ledger", "Sales"};
        selection.scripts = {"Report"};
        selection.flows = {"Ledger flow"};
        QxjProjectExporter::exportToNewQxj(manager, written.string(), {}, selection, source.string());
        const auto bytes = static_cast<double>(std::filesystem::file_size(written));
        // For a file of 900000 bytes the two checks accept estimates from 600000 to 1350000.
        EXPECT_LE(static_cast<double>(estimate), bytes * 1.5) << estimate << " for " << bytes;
        EXPECT_GE(static_cast<double>(estimate), bytes / 1.5) << estimate << " for " << bytes;
    }
}

TEST_F(ExportProject, ABenfordResultStaysABenfordResult) {
    for (const auto& sql : benfordResultStatements()) manager.execute(sql);
    QxjExportSelection selection;
    // The result refers to Sales, which is not selected; the kind text in the new file still has
    // to name it.
    selection.tables = {"Sales Benford"};
    QxjProjectExporter::exportToNewQxj(manager, target.string(), {}, selection, source.string());
    manager.closeProject();
    manager.openProject(target.string());
    EXPECT_EQ(tableKindText(manager, "Sales Benford"), "benford_analysis|Sales|amount|2");
    EXPECT_EQ(text(manager, "SELECT created_source FROM qxj_meta.table_metadata"), "flow");
}

TEST_F(ExportProject, RefusalsAndFailuresLeaveNoFileAndTheSourceOpen) {
    QxjExportSelection nothing;
    writeFile(target, "someone else's file");
    // The first selection is empty while the target also exists, so its message shows that the
    // selection is checked before the file.
    const std::vector<std::pair<QxjExportSelection, std::string>> refusals = {
        {nothing, "Select at least one table, script, flow, or visualization to export."},
        {QxjExportSelection{{}, {"Report"}, {}, {}}, "A file already exists at: " + target.string()},
    };
    for (const auto& [selection, message] : refusals) {
        try {
            QxjProjectExporter::exportToNewQxj(manager, target.string(), {}, selection, source.string());
            ADD_FAILURE() << message;
        } catch (const std::exception& error) {
            EXPECT_EQ(error.what(), message);
        }
        EXPECT_EQ(readFile(target), "someone else's file");
        EXPECT_EQ(manager.currentPath(), DuckDbManager::normalizePath(source.string()));
    }
    // With the file still there the next export would be refused for that reason and never reach
    // the copy.
    std::filesystem::remove(target);

    // A table the source does not have stops the copy part-way: no file under the name, nothing
    // half-written beside it, and the source is open again.
    QxjExportSelection broken;
    // Sales is copied before Vanished fails, so there is partial work to clean up.
    broken.tables = {"Sales", "Vanished"};
    try {
        QxjProjectExporter::exportToNewQxj(manager, target.string(), {}, broken, source.string());
        ADD_FAILURE() << "a missing table should fail the export";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("Vanished"), std::string::npos) << error.what();
    }
    EXPECT_EQ(folderFiles(), (std::vector<std::string>{"Ledger.qxj"}));
    EXPECT_EQ(manager.currentPath(), DuckDbManager::normalizePath(source.string()));
    EXPECT_EQ(text(manager, "SELECT count(*) FROM Sales"), "3");
}

}  // namespace
}  // namespace fernhollow
