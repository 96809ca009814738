/*
 * Exercises importing an ACL project into an open QXJ project in two ways: a bulk import driven by
 * a request of tables, scripts and flows, and a single-table import that a logged command can
 * replay. Each test starts from a target that already owns the table vendors and the script Clean.
 * A test builds its request from the names in use at that moment, runs the import, then reads the
 * result back through the same manager as text with | between columns. The bulk import picks free
 * names and passes over what it cannot load, while the single-table one replaces its target or
 * throws.
 */
#include <gtest/gtest.h>

#include "core/interchange/import_from_acl_helper.h"
#include "core/interchange/import_from_qxj_helper.h"
#include "core/interchange/qxj_table_import_command.h"
#include "core/qxj/import_acl_qxj_command.h"
#include "core/sql_executor/command_dispatch.h"
#include "interchange_fixture.h"
#include "support/acl_import_fixture.h"

namespace fernhollow {
namespace {

using namespace fernhollow::testing;

// Expected text of the Vendors table as rows() prints it. In the last row Posted is NULL and shows
// as that word, while Active is an empty string and shows as nothing after the final separator.
constexpr const char* kVendorsRows =
    "O'Brien|123.45|42|2024-01-15 00:00:00|T\n"
    "Zeta|-7.5|0|1999-12-31 00:00:00|F\n"
    "Blank|0.0|0|NULL|\n";

class ImportFromAcl : public ::testing::Test {
protected:
    void SetUp() override {
        makeProject(target, {"CREATE TABLE vendors (own TEXT)", "INSERT INTO vendors VALUES ('mine')",
                             "INSERT INTO qxj_meta.sql_scripts (script_id, name, body) VALUES ('s0', 'Clean', 'SELECT 1')"});
        manager.openProject(target.string());
    }
    void TearDown() override {
        if (manager.isOpen()) manager.closeProject();
    }
    // Reads the used names from the target at the time of the call, so the project must be open,
    // and a request built before another import would carry stale names.
    AclImportRequest request(const std::string& project, std::vector<std::string> tables,
                             std::vector<std::string> scripts = {}, std::vector<std::string> flows = {}) {
        const QxjProjectNames taken = ImportFromQxjHelper::loadNames(manager, target.string());
        AclImportRequest r;
        r.aclProjectPath = project;
        r.targetPath = target.string();
        r.selectedTables = std::move(tables);
        r.selectedScripts = std::move(scripts);
        r.selectedFlows = std::move(flows);
        r.existingTableNames = taken.tables;
        r.existingScriptNames = taken.scripts;
        r.existingFlowNames = taken.flows;
        return r;
    }
    // The cast to VARCHAR lets coalesce put the word NULL in a column of any type, and fixes how
    // numbers look: a DOUBLE zero reads 0.0. Ordering by rowid keeps the stored order.
    std::string rows(const std::string& table) {
        return rowsText(manager, "SELECT coalesce(COLUMNS(*)::VARCHAR, 'NULL') FROM main.\"" + table + "\" ORDER BY rowid");
    }
    std::string types(const std::string& table) {
        return rowsText(manager, "SELECT column_name, data_type FROM duckdb_columns() WHERE database_name = "
                                 "current_database() AND table_name = '" + table + "' ORDER BY column_index");
    }

    TempDir dir;
    std::filesystem::path target = dir / "target.qxj";
    DuckDbManager manager;
    AclImportFixture acl;
};

TEST_F(ImportFromAcl, TablesScriptsAndFlowsComeOverUnderFreeNames) {
    // Loose, Empty and Missing, and the script Nope, cannot be imported; the bulk import passes
    // over them without throwing, so one table and one script are counted. The single-table import
    // throws for Loose and Empty instead.
    AclImportRequest r = request(acl.path(), {"Vendors", "Loose", "Empty", "Missing"}, {"Clean", "Nope"}, {"Year end"});
    std::vector<AclToQxjTableImportProgress> reports;
    r.onProgress = [&](const AclToQxjTableImportProgress& p) { reports.push_back(p); };
    const AclImportCounts counts = ImportFromQxjHelper::importFromAclToQxj(manager, r);
    EXPECT_EQ(std::make_tuple(counts.tables, counts.scripts, counts.flows), std::make_tuple(1, 1, 1));

    // The table name taken in another letter case gets a suffix; the target's own table is untouched.
    EXPECT_EQ(rows("vendors"), "mine\n");
    EXPECT_EQ(types("Vendors_2"),
              "Vendor|VARCHAR\nAmount|DOUBLE\nCount|BIGINT\nPosted|VARCHAR\nActive|VARCHAR\n");
    EXPECT_EQ(rows("Vendors_2"), kVendorsRows);
    EXPECT_EQ(rowsText(manager, "SELECT name, engine, body FROM qxj_meta.sql_scripts WHERE script_id LIKE "
                                "'imp_script_%'"),
              "Clean_2|duckdb|OPEN Vendors\n");
    EXPECT_EQ(rowsText(manager, "SELECT name, version, is_active, flow_json FROM qxj_meta.flows"),
              "Year end|1|true|{\"tasks\":[]}\n");
    // The chosen name is appended to the request's own list, so a later table of the same run
    // cannot take it.
    EXPECT_EQ(r.existingTableNames.back(), "Vendors_2");

    // The replayable command and the table's provenance.
    EXPECT_EQ(rowsText(manager, "SELECT command_text, source, rows_affected FROM qxj_meta.command_log"),
              buildImportAclCommand("Vendors_2", acl.path(), "Vendors") + "|import_from_acl_project|3\n");
    EXPECT_EQ(text(manager, "SELECT created_source FROM qxj_meta.table_metadata WHERE table_name = 'Vendors_2'"),
              "import_from_acl_project");

    ASSERT_GE(reports.size(), 4u);
    EXPECT_EQ(reports.front(), AclToQxjTableImportProgress{});
    // Reports carry the name in the target, so Vendors_2 is settled before parsing starts.
    EXPECT_EQ(reports[1], (AclToQxjTableImportProgress{AclToQxjImportPhase::parsingFil, "Vendors_2", 0, 0, 0}));
    const auto has = [&](const AclToQxjTableImportProgress& p) {
        return std::find(reports.begin(), reports.end(), p) != reports.end();
    };
    EXPECT_TRUE(has({AclToQxjImportPhase::parsingFil, "Vendors_2", 3, 0, 3}));
    EXPECT_TRUE(has({AclToQxjImportPhase::insertingRows, "Vendors_2", 3, 0, 0}));
    EXPECT_TRUE(has({AclToQxjImportPhase::insertingRows, "Vendors_2", 3, 3, 0}));
    EXPECT_EQ(reports.back(), (AclToQxjTableImportProgress{AclToQxjImportPhase::importingScriptsFlows, "", 0, 0, 0}));
}

TEST_F(ImportFromAcl, ACancelRollsBackTheTableBeingWrittenAndKeepsTheFinishedOnes) {
    TempDir big;
    const std::string project = (big / "Big.ACL").string();
    writeFile(project,
              "@ACL1800\n^LAYOUT   Big                                                                      6 D.T,\n"
              "N                    NUMERIC         1    6\n^FORMAT   Big Big \"\" \"Big.fil\" 0 ASCII\n"
              "^BATCH Clean\nOPEN Big\n");
    // Each record is a number right-aligned in 6 bytes with no line break, matching field N of the
    // layout: 42 becomes four spaces and 42. With 1200 records, the report at 1000 comes while the
    // table is still unfinished.
    std::string records;
    for (int i = 0; i < 1200; ++i) {
        std::string n = std::to_string(i);
        records += std::string(6 - n.size(), ' ') + n;
    }
    writeFile(big / "Big.fil", records);

    AclImportCancelToken token;
    // Asking for one table five times yields Big, Big_2 and Big_3 in turn. The cancel falls in the
    // third, so the last two and the script are not reached.
    AclImportRequest r = request(project, {"Big", "Big", "Big", "Big", "Big"}, {"Clean"});
    r.cancelToken = &token;
    // The callback only flags the cancel; the importer notices it and throws. The condition needs
    // a report at exactly 1000 rows, so a reporting step that misses that number would let the
    // import finish.
    r.onProgress = [&](const AclToQxjTableImportProgress& p) {
        if (p.tableName == "Big_3" && p.phase == AclToQxjImportPhase::insertingRows && p.insertedRecords == 1000)
            token.requestCancel();
    };
    EXPECT_THROW(ImportFromQxjHelper::importFromAclToQxj(manager, r), AclImportCanceledException);
    EXPECT_EQ(text(manager, "SELECT count(*) FROM Big"), "1200");
    EXPECT_EQ(text(manager, "SELECT count(*) FROM Big_2"), "1200");
    EXPECT_EQ(text(manager, "SELECT count(*) FROM duckdb_tables() WHERE table_name ILIKE 'Big_3'"), "0");
    EXPECT_EQ(text(manager, "SELECT count(*) FROM qxj_meta.sql_scripts"), "1");
    // The project takes new statements: no transaction was left open.
    EXPECT_NO_THROW(manager.execute("CREATE TABLE after_cancel (x INTEGER)"));
}

// A number field holding other text decodes as 0 in ACL: the imported table holds no value there
// instead, and the command log says which field and record.
TEST_F(ImportFromAcl, ANumberThatDoesNotReadIsLeftEmptyAndSaid) {
    TempDir folder;
    const std::string project = (folder / "Amounts.ACL").string();
    writeFile(project,
              "@ACL1800\n^LAYOUT   Amounts                                                                  6 D.T,\n"
              "N                    NUMERIC         1    6\n^FORMAT   Amounts Amounts \"\" \"Amounts.fil\" 0 ASCII\n");
    // Three 6-byte records run together: 12, n/a and -3, each right-aligned.
    writeFile(folder / "Amounts.fil", "    12   n/a    -3");
    EXPECT_EQ(ImportFromAclHelper::importSingleAclTableToQxj(manager, "SQL Script", "Target", project, "Amounts",
                                                             target.string()),
              3);
    EXPECT_EQ(rows("Target"), "12\nNULL\n-3\n");
    // The conversion note is a log entry of its own, found by its leading dashes. Rows count from
    // 1, so n/a in the second record is row 2.
    EXPECT_EQ(text(manager, "SELECT result_summary FROM qxj_meta.command_log WHERE command_text LIKE '-- conversion%'"),
              "Imported table \"Target\" from ACL table. 1 value did not convert:\nN: 1 became empty (row 2 \"n/a\")");
}

TEST_F(ImportFromAcl, TheExecutorReplacesItsTargetWholeOrNotAtAll) {
    // Turns the outcome into text for the comparison below; an import that succeeds gives "no
    // error" and so fails its case.
    const auto failure = [&](const std::string& project, const std::string& table) {
        try {
            ImportFromAclHelper::importSingleAclTableToQxj(manager, "SQL Script", "Target", project, table,
                                                           target.string());
        } catch (const std::exception& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    const std::string missing = (dir / "None.ACL").string();
    const std::pair<std::string, std::string> cases[] = {
        {failure(missing, "Vendors"), "ACL project file not found: " + missing},
        {failure(acl.path(), "Nope"), "Table \"Nope\" not found in ACL project."},
        {failure(acl.path(), "Loose"), "No data file found for table \"Loose\"."},
        {failure(acl.path(), "Empty"), "No records parsed for table \"Empty\"."},
    };
    for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);

    // A plain CREATE TABLE fails if the name exists, so this also shows that none of the four
    // failed imports left a Target behind.
    manager.execute("CREATE TABLE Target AS SELECT 'old' AS v");
    // An existing target is replaced under its own name, with no suffix: the single column v gives
    // way to the five of Vendors.
    EXPECT_EQ(ImportFromAclHelper::importSingleAclTableToQxj(manager, "SQL Script", "Target", acl.path(), "Vendors",
                                                             target.string()),
              3);
    EXPECT_EQ(rows("Target"), kVendorsRows);
    EXPECT_EQ(text(manager, "SELECT source FROM qxj_meta.command_log ORDER BY log_id DESC LIMIT 1"), "SQL Script");

    // Replayed by the statement executor once the data file is gone: the table stays as it was.
    registerInterchangeCommands();
    // The project file stays, so the import gets as far as looking for the data file before it
    // fails.
    std::filesystem::remove(acl / "Vendors.fil");
    const StatementOutcome outcome = CommandDispatch::executeCommand(
        buildImportAclCommand("Target", acl.path(), "Vendors"), manager, {}, "SQL Script", 1);
    // The dispatcher returns a failure in the outcome instead of throwing, with the statement
    // number and command name in front of the importer's message.
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(outcome.error.value_or(""),
              "Statement 1: QXJ IMPORT ACL failed: Exception: No data file found for table \"Vendors\".");
    EXPECT_EQ(rows("Target"), kVendorsRows);
}

}  // namespace
}  // namespace fernhollow
