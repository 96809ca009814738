#pragma once

// Changing a table of the assembled application's project as a run or an import does.

#include <string>

#include <QSignalSpy>

#include "core/duckdb/duckdb_manager.h"
#include "support/gtest_qtry.h"
#include "ui/assembly/application_assembly.h"
#include "ui/shell/main_window.h"
#include "ui/sidebar/sidebar_controller.h"
#include "ui/worker/database_worker.h"

namespace fernhollow::testing {

// A statement on the window's worker, then the sidebar's reload that follows each run or import;
// returns once everything that reload set going has run.
inline void changeAndReload(ui::ApplicationAssembly& app, const std::string& sql) {
    bool done = false;
    app.window().databaseWorker().post([sql](DuckDbManager& manager) { manager.execute(sql); }, &app.window(),
                                       [&done] { done = true; });
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    QSignalSpy reloaded(&app.sidebar(), &ui::SidebarController::reloaded);
    app.sidebar().reload();
    ASSERT_TRUE(reloaded.wait(10000));
    bool settled = false;
    app.window().databaseWorker().post([](DuckDbManager&) {}, &app.window(), [&settled] { settled = true; });
    QTRY_VERIFY_WITH_TIMEOUT(settled, 10000);
}

}  // namespace fernhollow::testing
