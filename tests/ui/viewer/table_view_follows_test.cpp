// The table on view in the application as assembled follows its table: replaced by a run or an
// import, it shows the new rows; dropped, its view closes and says why.
#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/shell/main_page_state.h"
#include "support/fake_crontab.h"
#include "support/gtest_qtry.h"
#include "support/test_support.h"
#include "ui/assembly/application_assembly.h"
#include "ui/shell/main_window.h"
#include "ui/sidebar/sidebar_controller.h"
#include "ui/viewer/table_data_view.h"
#include "ui/viewer/unified_table_viewer.h"
#include "ui/worker/database_worker.h"

namespace fernhollow::ui {
namespace {

class TableViewFollows : public ::testing::Test {
protected:
    void SetUp() override {
        path = (dir / "Ledger.qxj").string();
        db.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(db);
        db.execute("CREATE TABLE ledger AS SELECT range + 1 AS id, 'old ' || range AS note FROM range(119)");
        db.closeProject();
        app = std::make_unique<ApplicationAssembly>(
            ApplicationAssembly::Inputs{db, path, "/bin/false", std::make_shared<testing::FakeCrontab>()});
        app->window().resize(1280, 800);
        app->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
        QTRY_VERIFY(app->window().pageState().projectDbPath().has_value());
    }
    void TearDown() override {
        app.reset();
        if (db.isOpen()) db.closeProject();
    }

    // A statement on the window's worker, as a run or an import writes, then the sidebar's reload
    // that follows each of them; returns once everything that reload set going has run.
    void changeAndReload(const std::string& sql) {
        bool done = false;
        app->window().databaseWorker().post([sql](DuckDbManager& manager) { manager.execute(sql); }, &app->window(),
                                            [&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QSignalSpy reloaded(&app->sidebar(), &SidebarController::reloaded);
        app->sidebar().reload();
        ASSERT_TRUE(reloaded.wait(10000));
        bool settled = false;
        app->window().databaseWorker().post([](DuckDbManager&) {}, &app->window(), [&settled] { settled = true; });
        QTRY_VERIFY_WITH_TIMEOUT(settled, 10000);
    }
    QString cell(UnifiedTableViewer* viewer, int row, int column) {
        return viewer->grid()->model()->index(row, column).data().toString();
    }
    int noteColumn(UnifiedTableViewer* viewer) {
        auto* model = viewer->grid()->model();
        for (int c = 0; c < model->columnCount(); ++c) {
            if (model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString() == QStringLiteral("note")) return c;
        }
        return -1;
    }

    testing::TempDir dir;
    std::string path;
    DuckDbManager& db = DuckDbManager::instance();
    std::unique_ptr<ApplicationAssembly> app;
};

TEST_F(TableViewFollows, AReplacedTableShowsItsNewRowsAndADroppedOneClosesItsView) {
    auto& state = app->window().pageState();
    state.setViewedTableName(std::string("ledger"));
    state.setViewMode(UiViewMode::ViewData);
    UnifiedTableViewer* viewer = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((viewer = app->dataView().viewer()) != nullptr, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(viewer->rowCountText(), QStringLiteral("119 rows"), 10000);
    const int note = noteColumn(viewer);
    ASSERT_GE(note, 0);
    EXPECT_EQ(cell(viewer, 0, note), QStringLiteral("old 0"));

    // A reload that changed nothing leaves the view as it is.
    QSignalSpy loads(viewer, &UnifiedTableViewer::loadFinished);
    changeAndReload("CREATE TABLE unrelated AS SELECT 1 AS x");
    EXPECT_EQ(loads.count(), 0);

    // Replaced with other rows: the count and the rows are the new table's, in the same view.
    changeAndReload("CREATE OR REPLACE TABLE ledger AS SELECT range + 1 AS id, 'new ' || range AS note FROM range(10)");
    QTRY_COMPARE_WITH_TIMEOUT(viewer->rowCountText(), QStringLiteral("10 rows"), 10000);
    EXPECT_EQ(app->dataView().viewer(), viewer);
    EXPECT_EQ(viewer->grid()->model()->rowCount(), 10);
    EXPECT_EQ(cell(viewer, 0, note), QStringLiteral("new 0"));
    EXPECT_EQ(cell(viewer, 9, note), QStringLiteral("new 9"));

    // Rows added to the same table are followed too.
    changeAndReload("INSERT INTO ledger VALUES (11, 'added')");
    QTRY_COMPARE_WITH_TIMEOUT(viewer->rowCountText(), QStringLiteral("11 rows"), 10000);

    // Dropped: the view closes and the window says why.
    changeAndReload("DROP TABLE ledger");
    QTRY_VERIFY_WITH_TIMEOUT(!state.viewedTableName().has_value(), 10000);
    EXPECT_NE(state.viewMode(), UiViewMode::ViewData);
    QTRY_VERIFY_WITH_TIMEOUT(app->dataView().viewer() == nullptr, 10000);
    bool told = false;
    for (auto* label : app->window().findChildren<QLabel*>()) {
        if (label->text().contains(QStringLiteral("The table \"ledger\" is no longer in the project"))) told = true;
    }
    EXPECT_TRUE(told);
}

}  // namespace
}  // namespace fernhollow::ui
