// The fields of an Open Table task are read on the database worker (from the ACL project file in
// ACL mode) and reach the tasks connected below it; a read that runs after the user closed or
// switched the project must neither open nor close one, nor report anything.
#include <gtest/gtest.h>

#include <optional>

#include "support/gtest_qtry.h"

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/flow_canvas/flow_model.h"
#include "core/flow_canvas/task_palette.h"
#include "core/shell/main_page_state.h"
#include "support/queued_project_moves.h"
#include "support/test_support.h"
#include "ui/editors/open_table_field_loader.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/main_window.h"

namespace fernhollow::ui {
namespace {

TEST(OpenTableFieldLoader, AReadQueuedBehindACloseOrASwitchReadsNothingAndMovesNoProject) {
    for (const auto& move : fernhollow::testing::kQueuedMoves) {
        SCOPED_TRACE(move.name);
        fernhollow::testing::TempDir dir;
        const std::string path = (dir / "fields.qxj").string();
        DuckDbManager manager;
        manager.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
        manager.execute("CREATE TABLE Sales (Amount DECIMAL(12,2), Vendor VARCHAR)");
        FlowModel model;
        MainWindow window(manager);
        window.pageState().resetForMode(AppMode::Fernhollow);
        window.pageState().setProject(path);
        OpenTableFieldLoader::install(window, model);

        // The move is queued first; the page has not heard of it yet when the tables are dropped.
        fernhollow::testing::QueuedProjectMove queued(window.databaseWorker(), move, (dir / "other.qxj").string());
        const std::string sales = model.addTableTask("Sales", {20, 20});
        const std::string moved = model.addTableTask("moved", {20, 120});
        queued.expectProjectAsMoved();
        EXPECT_TRUE(model.task(sales)->outputFieldList.empty());
        EXPECT_TRUE(model.task(moved)->outputFieldList.empty());
        if (manager.isOpen()) manager.closeProject();
    }
}

std::vector<std::string> namesOf(const FieldList& fields) {
    std::vector<std::string> names;
    for (const auto& field : fields) names.push_back(field.name);
    return names;
}

// A table dropped and connected before its fields are read: the fields reach the Sort below it.
// The table then gains a field and is read again: the Sort keeps its fields and needs attention,
// so the user approves the change, as after a save of the table task's settings.
TEST(OpenTableFieldLoader, LateFieldsReachTheTasksBelowInBothModes) {
    for (const AppMode mode : {AppMode::Fernhollow, AppMode::ACL_Analytics}) {
        const bool acl = mode == AppMode::ACL_Analytics;
        SCOPED_TRACE(acl ? "ACL mode" : "own mode");
        fernhollow::testing::TempDir dir;
        const std::string path = (dir / "fields.qxj").string();
        const std::string aclPath = (dir / "Audit.ACL").string();
        const auto aclProject = [&](bool withMemo) {
            // Appended, not added: g++ 12 in Release warns of a memcpy it cannot bound in the sum.
            std::string text = "@ACL1800\n^LAYOUT   Sales                                                                    ";
            text += withMemo ? "50" : "40";
            text += " D.T,\n"
                    "Amount               PRINT           1   10 2\n"
                    "Vendor               ASCII          11   30\n";
            if (withMemo) text += "Memo                 ASCII          41   10\n";
            fernhollow::testing::writeFile(aclPath, text + "^FORMAT   Sales Sales \"\" \"Sales.fil\" 0 ASCII\n");
        };
        DuckDbManager manager;
        manager.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
        manager.execute("CREATE TABLE Sales (Amount DECIMAL(12,2), Vendor VARCHAR)");
        aclProject(false);
        FlowModel model;
        model.setMode(mode);
        MainWindow window(manager);
        window.pageState().resetForMode(mode);
        if (acl) window.pageState().setAclProject(aclPath);
        else window.pageState().setProject(path);
        OpenTableFieldLoader* loader = OpenTableFieldLoader::install(window, model);

        const std::string sort = model.addTask(*TaskPalette::find("Sort Data"), {200, 20});
        const std::string sales = model.addTableTask("Sales", {20, 20});
        ASSERT_TRUE(model.connectTasks(sales, sort));
        const std::vector<std::string> two{"Amount", "Vendor"};
        QTRY_COMPARE(namesOf(model.task(sort)->getPrimaryInputFields()), two);
        EXPECT_EQ(namesOf(model.task(sales)->outputFieldList), two);
        EXPECT_EQ(namesOf(model.task(sort)->outputFieldList), two);

        manager.execute("ALTER TABLE Sales ADD COLUMN Memo VARCHAR");
        aclProject(true);
        loader->load(sales);
        const std::vector<std::string> three{"Amount", "Vendor", "Memo"};
        QTRY_COMPARE(namesOf(model.task(sales)->outputFieldList), three);
        EXPECT_EQ(model.task(sort)->fieldPropagationStatus, kStatusNeedsAttention);
        EXPECT_EQ(namesOf(model.task(sort)->getPrimaryInputFields()), two);
        if (manager.isOpen()) manager.closeProject();
    }
}

}  // namespace
}  // namespace fernhollow::ui
