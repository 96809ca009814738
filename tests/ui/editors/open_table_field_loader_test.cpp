// The fields of an Open Table task are read on the database worker; a read that runs after the
// user closed the project must neither open it again nor report anything.
#include <gtest/gtest.h>

#include <optional>

#include "support/gtest_qtry.h"

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/flow_canvas/flow_model.h"
#include "core/shell/main_page_state.h"
#include "support/test_support.h"
#include "ui/editors/open_table_field_loader.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/main_window.h"

namespace fernhollow::ui {
namespace {

TEST(OpenTableFieldLoader, AReadQueuedAfterTheProjectClosedReadsNothingAndLeavesItClosed) {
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

    // The closing is queued first; the page has not heard of it yet when a table is dropped.
    window.databaseWorker().post([](DuckDbManager& db) { db.closeProject(); }, &window);
    const std::string task = model.addTableTask("Sales", {20, 20});
    std::optional<bool> open;
    window.databaseWorker().post<bool>([](DuckDbManager& db) { return db.isOpen(); }, &window,
                                       [&open](bool isOpen) { open = isOpen; });
    QTRY_VERIFY_WITH_TIMEOUT(open.has_value(), 10000);
    EXPECT_FALSE(*open);
    QTRY_VERIFY_WITH_TIMEOUT(!window.databaseWorker().isBusy(), 10000);
    EXPECT_TRUE(model.task(task)->outputFieldList.empty());
}

}  // namespace
}  // namespace fernhollow::ui
