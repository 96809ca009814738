/*
 * Checks the warning given before a flow replaces tables it did not make. The test creates tables
 * with different records of origin, points import tasks at them, and compares both the list found
 * and the sentence built from it. The records have to exist before findReplacedUserTables is
 * called, since they decide who made a table.
 */
#include <gtest/gtest.h>

#include "core/duckdb/table_metadata_registry.h"
#include "core/sql_executor/replaced_user_tables.h"
#include "executor_project_fixture.h"

namespace fernhollow {
namespace {

using testing::ExecutorProject;
using testing::flowTask;

// Which existing tables a run would replace though the flow did not make them, by their provenance.
TEST(ReplacedUserTables, OnlyTablesTheFlowDidNotMakeAreNamed) {
    ExecutorProject project;
    DuckDbManager& manager = project.manager();
    // Flow f2 needs a row here so that its id can be shown as "Other". Flow f1 has none, and its
    // tables are still recognised by the id.
    manager.execute("INSERT INTO qxj_meta.flows (flow_id, name, flow_json) VALUES ('f2', 'Other', '{}')");
    for (const char* table : {"Mine", "theirs", "ours", "unknown", "Task004", "skipped", "fresh_copy"}) {
        manager.execute(std::string("CREATE TABLE \"") + table + "\" AS SELECT 1 AS x");
    }
    TableMetadataRegistry::recordCreation("csv_import", "IMPORT CSV", manager, "mine");  // another letter case
    TableMetadataRegistry::recordCreation("Visual Flow", "CREATE OR REPLACE TABLE theirs AS SELECT 1", manager, "theirs",
                                          std::string("f2"));
    TableMetadataRegistry::recordCreation("Visual Flow", "CREATE OR REPLACE TABLE ours AS SELECT 1", manager, "ours",
                                          std::string("f1"));
    // Copied in from another project together with this flow, which made it there.
    TableMetadataRegistry::recordCreation("import_from_qxj_project", "IMPORT QXJ", manager, "fresh_copy");
    // The import was recorded without a flow, so the id is set by hand. It outweighs the import as
    // the source, and fresh_copy is not reported.
    manager.execute("UPDATE qxj_meta.table_metadata SET created_flow_id = 'f1' WHERE table_name = 'fresh_copy'");

    std::vector<AnalyticsTask> tasks;
    // The last name, new_one, has no table in the project, so there is nothing to replace.
    for (const char* table : {"Mine", "theirs", "ours", "unknown", "Task004", "skipped", "fresh_copy", "new_one"}) {
        tasks.push_back(flowTask(table, "Import Data", "Import " + std::string(table), 0));
        tasks.back().inputData = std::string("CSV|/data/") + table + ".csv|,";
        tasks.back().outputTableName = table;
    }
    // Index 5 is the task writing to skipped. A disabled task does not run, so its table is in no
    // danger.
    tasks[5].isDisabled = true;
    const auto replaced = findReplacedUserTables(manager, tasks, {}, std::string("f1"));
    std::vector<std::string> named;
    for (const auto& table : replaced) named.push_back(table.name + " / " + table.madeBy);
    // The order is that of the tasks. Task004 has no record either, yet it is not named, while
    // unknown is.
    EXPECT_EQ(named, (std::vector<std::string>{"Mine / CSV Import Wizard", "theirs / the flow \"Other\"",
                                               "unknown / a source not on record"}));
    EXPECT_EQ(replacedUserTablesText("Quarter", replaced),
              "The flow \"Quarter\" would replace 3 tables it did not make: \"Mine\" (made by CSV Import Wizard), "
              "\"theirs\" (made by the flow \"Other\"), \"unknown\" (made by a source not on record).");
    // A flow not stored yet owns what its earlier runs wrote, which name no flow.
    TableMetadataRegistry::recordCreation("Visual Flow", "CREATE OR REPLACE TABLE unknown AS SELECT 1", manager,
                                          "unknown");
    // Index 3 is the task writing to unknown. Its new record names Visual Flow but no flow id,
    // which matches a run without an id.
    EXPECT_EQ(findReplacedUserTables(manager, {tasks[3]}, {}, std::nullopt).size(), 0u);
}

}  // namespace
}  // namespace fernhollow
