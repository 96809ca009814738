// Background reads ask for the project the user holds: a read that runs after the user closed or
// switched the project ends without a result and leaves the manager as the user left it.
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/duckdb/table_fields_loader.h"
#include "core/project_items/column_samples.h"
#include "core/project_items/sidebar_table_loader.h"
#include "core/run_control/command_log_dialog_data.h"
#include "core/table_viewer/table_viewer_loader.h"
#include "core/table_viewer/view_tables_adhoc.h"
#include "support/test_support.h"

namespace fernhollow::testing {
namespace {

// Gives the different loaders one signature, so each test can put them through the same steps in a
// loop. The name tells in a failure message which loader was running.
struct ReadKind {
    const char* name;
    // Reads project `path`; returns what the read saw of table Sales (a number of its rows or fields).
    std::function<size_t(DuckDbManager&, const std::string&)> read;
};

// A new background read is covered by the three looping tests once it has an entry here. Its
// function must return more than zero for project A, because the first test checks for that.
const ReadKind kReads[] = {
    {"sidebar tables",
     [](DuckDbManager& db, const std::string& path) {
         return SidebarTableLoader::loadSidebarTables(db, path).tables.size();
     }},
    {"table fields",
     [](DuckDbManager& db, const std::string& path) {
         return TableFieldsLoader::loadTableFieldsFromDuckDb(db, "Sales", path).size();
     }},
    {"cleanse samples",
     [](DuckDbManager& db, const std::string& path) {
         return ColumnSamples::loadCleanseFieldSamples(db, path, "Vendor", "Sales").size();
     }},
    {"table viewer",
     [](DuckDbManager& db, const std::string& path) {
         return TableViewerLoader::load(db, path, TableViewerRequest{"Sales", {}, {}}).rows.size();
     }},
    {"benford info",
     [](DuckDbManager& db, const std::string& path) {
         // Adding 1 makes the result positive whether or not there is any Benford information, so
         // this entry checks that the read completes and not what it finds.
         return static_cast<size_t>(ViewTablesAdhoc::benfordInfo(db, path, "Sales").has_value()) + 1;
     }},
    {"command log",
     [](DuckDbManager& db, const std::string& path) {
         // Gives 1 for the loaded state and 0 for any other, so a log that could not be read fails
         // the check for more than zero.
         return static_cast<size_t>(CommandLogDialogData::load(db, path).state == CommandLogDialogData::State::loaded);
     }},
};

// Two projects, A with table Sales (two rows) and B with table Other; both closed.
class ProjectReads : public ::testing::Test {
protected:
    // The manager holds one project at a time, so each is closed before the next is opened, and
    // the tests start with none open.
    void SetUp() override {
        a = (dir / "A.qxj").string();
        b = (dir / "B.qxj").string();
        const std::pair<std::string, const char*> projects[] = {
            {a, "CREATE TABLE Sales AS SELECT * FROM (VALUES (1, 'x'), (2, 'y')) t(Amount, Vendor)"},
            {b, "CREATE TABLE Other AS SELECT 42 AS kept"}};
        for (const auto& [path, sql] : projects) {
            manager.openProject(path);
            FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
            manager.execute(sql);
            manager.closeProject();
        }
    }
    void TearDown() override { manager.closeProject(); }

    // Declared before the manager and therefore destroyed after it, so the directory outlives the
    // manager's use of the files.
    TempDir dir;
    std::string a;
    std::string b;
    DuckDbManager manager;
};

TEST_F(ProjectReads, AReadOfTheHeldProjectSeesItsData) {
    manager.openProject(a);
    for (const auto& kind : kReads) {
        EXPECT_GT(kind.read(manager, a), 0u) << kind.name;
        EXPECT_TRUE(DuckDbManager::samePath(manager.currentPath().value_or(""), a)) << kind.name;
    }
}

// The project is opened and closed again for each loader, so one that wrongly reopened it could
// not affect the next.
TEST_F(ProjectReads, AReadAfterTheProjectClosedEndsAndLeavesItClosed) {
    for (const auto& kind : kReads) {
        manager.openProject(a);
        manager.closeProject();
        EXPECT_THROW(kind.read(manager, a), ProjectNotHeldException) << kind.name;
        EXPECT_FALSE(manager.isOpen()) << kind.name;
    }
}

// B is opened once, before the loop, so it has to survive the refused reads one after another.
TEST_F(ProjectReads, AStaleReadAfterASwitchLeavesTheOtherProjectOpenAndUntouched) {
    manager.openProject(b);
    for (const auto& kind : kReads) {
        EXPECT_THROW(kind.read(manager, a), ProjectNotHeldException) << kind.name;
        // An assertion that ends the test, because the next line dereferences the current path.
        ASSERT_TRUE(manager.isOpen()) << kind.name;
        EXPECT_TRUE(DuckDbManager::samePath(*manager.currentPath(), b)) << kind.name;
        // Querying B's own table shows that its connection still works, beyond the path being
        // right.
        const auto rows = manager.query("SELECT kept FROM Other");
        ASSERT_EQ(rows.size(), 1u) << kind.name;
        EXPECT_EQ(dbValueText(rows.front().value(0)), "42") << kind.name;
    }
}

// One thread holds the project while another tries to close it. The close has to wait until the
// hold ends and then go through.
TEST_F(ProjectReads, TheHeldProjectCannotBeClosedUnderARead) {
    manager.openProject(a);
    // Written by the closing thread and read by this one, hence atomic.
    std::atomic<bool> closed{false};
    std::thread closer;
    {
        // The hold lasts until the end of this block, and leaving the block is what lets the
        // waiting close proceed.
        const auto held = manager.holdProject(a);
        closer = std::thread([&] {
            manager.closeProject();
            closed = true;
        });
        // Gives the other thread time to reach closeProject, so that the flag still being false
        // means something.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(closed.load());
        EXPECT_EQ(manager.query("SELECT count(*) FROM Sales").size(), 1u);
    }
    // The join stands outside the block, because joining while the hold is alive would wait for a
    // thread that is itself waiting for the hold.
    closer.join();
    EXPECT_TRUE(closed.load());
    EXPECT_FALSE(manager.isOpen());
}

}  // namespace
}  // namespace fernhollow::testing
