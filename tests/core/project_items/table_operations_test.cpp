/*
 * Runs table rename, duplicate, delete and reload against the fixture's project database and
 * checks two things after each step: the catalog, read with plain SQL, and the provenance record,
 * read through TableMetadataRegistry. Tables whose record matters are created through the logged
 * command path, so that a record exists before the operation starts. The later tests cover the
 * numbering of duplicate names, which needs no database, and the sidebar listing, which filters
 * and sorts the tables of the project already open.
 */
#include <gtest/gtest.h>

#include "../duckdb/project_fixture.h"
#include "core/duckdb/table_metadata_registry.h"
#include "core/project_items/sidebar_table_loader.h"
#include "core/project_items/table_operations.h"
#include "core/project_items/table_reload.h"
#include "core/table_viewer/table_viewer_sql.h"

namespace fernhollow {
namespace {

using testing::ProjectFixture;

class TableOperationsTest : public ProjectFixture {
protected:
    void createLogged(const std::string& sql) { manager.runLoggedCommand("SQL Script", sql); }
    // Counts the log rows written under one source label. The label goes into the SQL literal as
    // it stands, so it must hold no single quote. count(*) yields 0 rather than no row when
    // nothing matches, which gives stoi a number to read.
    int logRows(const std::string& source) {
        return std::stoi(scalar("SELECT count(*) FROM qxj_meta.command_log WHERE source = '" + source + "'"));
    }
};

TEST_F(TableOperationsTest, RenameMovesProvenanceAndReloadRefusesToRecreateTheOldTable) {
    createLogged("CREATE TABLE Sales AS SELECT range AS id FROM range(5)");
    ASSERT_TRUE(TableMetadataRegistry::load(manager, "Sales"));
    // The new name is trimmed before use, and the trimmed form is returned; later lookups must use
    // that returned name.
    EXPECT_EQ(TableOperations::renameTable(manager, "Sales", "  Sales 2024 "), "Sales 2024");
    EXPECT_EQ(scalar("SELECT count(*) FROM \"Sales 2024\""), "5");
    EXPECT_FALSE(TableMetadataRegistry::load(manager, "Sales"));
    const auto moved = TableMetadataRegistry::load(manager, "Sales 2024");
    ASSERT_TRUE(moved);
    // The stored SQL is carried over word for word and still says Sales, although the table is now
    // Sales 2024. That mismatch is what the reload below has to notice.
    EXPECT_EQ(moved->creationSql, "CREATE TABLE Sales AS SELECT range AS id FROM range(5)");
    EXPECT_EQ(logRows(TableOperations::kSource), 1);

    // The stored statement creates the old name: running it would bring back "Sales" and call that a reload.
    const auto outcome = TableReload::reload(manager, moved, "Sales 2024");
    EXPECT_EQ(outcome.level, TableReload::Level::warning);
    EXPECT_NE(outcome.message.find("renamed"), std::string::npos) << outcome.message;
    EXPECT_EQ(scalar("SELECT count(*) FROM information_schema.tables WHERE table_name = 'Sales'"), "0");
}

TEST_F(TableOperationsTest, ReloadRerunsTheStatementAndRecordsTheReload) {
    // OR REPLACE lets the statement run again while totals still exists; a plain CREATE TABLE
    // fails on a name already in use.
    createLogged("CREATE OR REPLACE TABLE totals AS SELECT 42 AS n");
    // With the row gone, the 42 read after the reload can come only from running the stored
    // statement again.
    manager.execute("DELETE FROM totals");
    const auto record = TableMetadataRegistry::load(manager, "totals");
    // An empty result means the reload may go ahead; otherwise the result holds the message to
    // show.
    ASSERT_FALSE(TableReload::refusal(record, "totals"));
    const auto outcome = TableReload::reload(manager, record, "totals");
    EXPECT_EQ(outcome.level, TableReload::Level::success) << outcome.message;
    EXPECT_EQ(scalar("SELECT n FROM totals"), "42");
    EXPECT_EQ(TableMetadataRegistry::load(manager, "totals")->createdSource, TableReload::kSource);
    EXPECT_EQ(TableReload::refusal(std::nullopt, "totals"),
              std::optional<std::string>("No reloadable creation command is stored for this table."));
}

TEST_F(TableOperationsTest, DuplicateGetsItsOwnProvenanceAndDeleteRemovesIt) {
    // The table's real name is O'Brien "q". In a quoted identifier the double quotes are doubled
    // and the apostrophe stays single.
    createLogged("CREATE TABLE \"O'Brien \"\"q\"\"\" AS SELECT 1 AS a UNION ALL SELECT 2");
    // Names are passed to the operations raw, without SQL quoting, and come back the same way.
    const std::string copy = TableOperations::duplicateTable(manager, "O'Brien \"q\"");
    EXPECT_EQ(copy, "O'Brien \"q\"_1");
    EXPECT_EQ(scalar("SELECT count(*) FROM \"O'Brien \"\"q\"\"_1\""), "2");
    const auto record = TableMetadataRegistry::load(manager, copy);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->createdSource, TableOperations::kSource);
    EXPECT_EQ(TableMetadataRegistry::displaySourceLabel(record->createdSource), "Table duplicate");
    EXPECT_FALSE(record->createdScriptId);

    TableOperations::deleteTable(manager, copy);
    EXPECT_FALSE(TableMetadataRegistry::load(manager, copy));
    // Here the name is a string literal, so the quoting is reversed: the apostrophe is doubled and
    // the double quotes are plain.
    EXPECT_EQ(scalar("SELECT count(*) FROM information_schema.tables WHERE table_name = 'O''Brien \"q\"_1'"), "0");
    EXPECT_TRUE(TableMetadataRegistry::load(manager, "O'Brien \"q\""));
}

TEST_F(TableOperationsTest, FailedRenameIsLoggedAsAnErrorAndChangesNothing) {
    manager.execute("CREATE TABLE a (x INTEGER); CREATE TABLE b (x INTEGER)");
    EXPECT_ANY_THROW(TableOperations::renameTable(manager, "a", "b"));
    EXPECT_ANY_THROW(TableOperations::renameTable(manager, "a", "   "));
    // Both renames throw, yet one error row is expected in total, so a refused rename does not
    // have to reach the log.
    EXPECT_EQ(scalar("SELECT count(*) FROM qxj_meta.command_log WHERE status = 'error'"), "1");
    EXPECT_EQ(scalar("SELECT count(*) FROM information_schema.tables WHERE table_name IN ('a', 'b')"), "2");
}

TEST(TableOperationsNames, NextDuplicateName) {
    const std::set<std::string> taken = {"Sales_3", "Sales_10", "T_8"};
    // A trailing _number is counted up until a free name is found: Sales_2 skips the taken Sales_3
    // and gives Sales_4. T_007 is read as 7, skips T_8 and gives T_9, losing its zeros. The twenty
    // nines do not fit a 64-bit integer, so x starts again at 1. In a_b_ no digits follow the last
    // underscore, so the whole name is kept as the base.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Sales", "Sales_1"},   {"Sales_1", "Sales_2"}, {"Sales_2", "Sales_4"},
        {"Sales_9", "Sales_11"}, {"T_007", "T_9"},     {"x_99999999999999999999", "x_1"},
        {"a_b_", "a_b__1"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(TableOperations::nextDuplicateName(name, taken), expected) << name;
}

class SidebarTableLoaderTest : public ProjectFixture {};

TEST_F(SidebarTableLoaderTest, HidesFlowAndInternalTablesAndSortsIgnoringCaseAndBlanks) {
    manager.execute("CREATE TABLE Task001 (a INT); CREATE TABLE task002 (a INT); CREATE TABLE Task003_Task001 (a INT);"
                    "CREATE TABLE Task1a (a INT); CREATE TABLE MyTask001 (a INT); CREATE TABLE B2 (a INT);"
                    "CREATE TABLE a1 (a INT); CREATE TABLE \" a2\" (a INT);"
                    // The system's own working tables.
                    "CREATE TABLE __qxj_define_field_stage (a INT); CREATE TABLE __QXJ_Source_1 (a INT)");
    // The table viewer's quick sort keeps its order in a session table of its own.
    manager.execute(TableViewerRowSource("B2", "", TableViewerQuickSort{"a", true}).buildSortOrderSql());
    const auto loaded = SidebarTableLoader::loadSidebarTables(manager, path);
    // Task1a and MyTask001 stay because a hidden flow name starts with Task and goes on with
    // digits alone, as in task002 or Task003_Task001. The blank in " a2" is ignored for sorting,
    // which puts it between a1 and B2, but it is kept in the returned name.
    EXPECT_EQ(loaded.tables, (std::vector<std::string>{"a1", " a2", "B2", "MyTask001", "Task1a"}));
    EXPECT_TRUE(manager.isOpen());
}

// A project other than the one open (here one that is not there) is neither read nor opened:
// the open one stays.
TEST_F(SidebarTableLoaderTest, AProjectNotHeldIsNotOpened) {
    EXPECT_THROW(SidebarTableLoader::loadSidebarTables(manager, (dir / "missing" / "x.qxj").string()),
                 ProjectNotHeldException);
    // value_or avoids reading an empty optional should the refused load have closed the project.
    EXPECT_TRUE(DuckDbManager::samePath(manager.currentPath().value_or(""), path));
}

}  // namespace
}  // namespace fernhollow
