// The fields of an Open Table task are read on the database worker; a read that runs after the
// user closed or switched the project must neither open nor close one, nor report anything.
#include <gtest/gtest.h>

#include <optional>

#include "support/gtest_qtry.h"

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/flow_canvas/flow_model.h"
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

}  // namespace
}  // namespace fernhollow::ui
