// The views on a table in the application as assembled follow it: the table on view, a task's View
// Data dialog and the live data pane. Replaced by a run or an import, they show the new rows; dropped,
// they close (or the pane says so) and say why.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/flow_canvas/task_palette.h"
#include "core/shell/main_page_state.h"
#include "support/fake_crontab.h"
#include "assembled_table_change.h"
#include "support/gtest_qtry.h"
#include "support/test_support.h"
#include "ui/assembly/application_assembly.h"
#include "ui/page/flow_file_controller.h"
#include "ui/page/flow_page.h"
#include "ui/shell/main_window.h"
#include "ui/sidebar/sidebar_controller.h"
#include "ui/viewer/live_data_view_pane.h"
#include "ui/viewer/table_data_view.h"
#include "ui/viewer/table_viewer_dialog.h"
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

    void changeAndReload(const std::string& sql) { fernhollow::testing::changeAndReload(*app, sql); }
    QString cell(UnifiedTableViewer* viewer, int row, int column) {
        return viewer->grid()->model()->index(row, column).data().toString();
    }
    // Every value of the "note" column as the viewer shows it, top to bottom.
    QStringList notes(UnifiedTableViewer* viewer) {
        QStringList shown;
        const int column = noteColumn(viewer);
        for (int r = 0; column >= 0 && r < viewer->grid()->model()->rowCount(); ++r) shown << cell(viewer, r, column);
        return shown;
    }
    bool windowSays(const QString& text) {
        for (auto* label : app->window().findChildren<QLabel*>()) {
            if (label->text().contains(text)) return true;
        }
        return false;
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
    EXPECT_TRUE(windowSays(QStringLiteral("The table \"ledger\" is no longer in the project")));
}

// A task's output table, open at once in its View Data dialog and in the live data pane, replaced by
// other rows, then by fewer, then dropped, then made again.
TEST_F(TableViewFollows, TheViewDataDialogAndTheLivePaneFollowAReplacedTable) {
    auto& state = app->window().pageState();
    state.setCurrentFlow(std::nullopt, std::string("Quarterly"));
    state.setViewMode(UiViewMode::ViewFlow);
    FlowModel& flow = app->flow();
    const std::string open = flow.addTask(*TaskPalette::find("Open Table"), {40, 60});
    flow.editTask(open, [](AnalyticsTask& task) { task.inputData = "ledger"; });
    const std::string sort = flow.addTask(*TaskPalette::find("Sort Data"), {300, 60});
    flow.connectTasks(open, sort);
    const std::string output = flow.task(sort)->outputTableName;
    const auto writeOutput = [&](const std::string& rows) {
        changeAndReload("CREATE OR REPLACE TABLE \"" + output + "\" AS SELECT range + 1 AS id, " + rows);
    };
    writeOutput("'first ' || range AS note FROM range(119)");
    flow.setTaskStatus(sort, TaskStatus::completed);

    auto& files = app->page().files();
    files.setLiveDataView(LiveDataViewSettings(true, 0.5, sort, false));
    LiveDataViewPane* pane = app->window().findChild<LiveDataViewPane*>();
    ASSERT_TRUE(pane);
    UnifiedTableViewer* inPane = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((inPane = pane->viewer()) != nullptr, 10000);
    TableViewerDialog* dialog = openTaskDataViewer(app->window(), *flow.task(sort));
    ASSERT_TRUE(dialog);
    QPointer<TableViewerDialog> dialogAlive(dialog);
    UnifiedTableViewer* inDialog = dialog->viewer();
    for (UnifiedTableViewer* viewer : {inDialog, inPane}) {
        QTRY_COMPARE_WITH_TIMEOUT(viewer->rowCountText(), QStringLiteral("119 rows"), 10000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(notes(inPane).value(0), QStringLiteral("first 0"), 10000);

    // Other rows, then fewer: each view shows exactly the rows the table holds now.
    struct Step {
        std::string rows;
        QStringList expected;
    };
    const std::vector<Step> steps = {
        {"'second ' || range AS note FROM range(10)",
         {"second 0", "second 1", "second 2", "second 3", "second 4", "second 5", "second 6", "second 7", "second 8",
          "second 9"}},
        {"'third ' || range AS note FROM range(3)", {"third 0", "third 1", "third 2"}},
    };
    for (const Step& step : steps) {
        writeOutput(step.rows);
        for (UnifiedTableViewer* viewer : {inDialog, inPane}) {
            QTRY_COMPARE_WITH_TIMEOUT(viewer->rowCountText(), QStringLiteral("%1 rows").arg(step.expected.size()), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(notes(viewer), step.expected, 10000);
        }
        EXPECT_EQ(dialog->viewer(), inDialog);
        EXPECT_EQ(pane->viewer(), inPane);
    }

    // Dropped: the dialog closes and says why; the pane stays and says the table is gone.
    changeAndReload("DROP TABLE \"" + output + "\"");
    QTRY_VERIFY_WITH_TIMEOUT(dialogAlive.isNull() || !dialogAlive->isVisible(), 10000);
    EXPECT_TRUE(windowSays(QStringLiteral("The table \"%1\" is no longer in the project, so its view was closed.")
                               .arg(QString::fromStdString(output))));
    QTRY_COMPARE_WITH_TIMEOUT(pane->messageText(),
                              QStringLiteral("The table \"%1\" is no longer in the project.")
                                  .arg(QString::fromStdString(output)),
                              10000);

    // Made again (the task run once more): the pane shows it.
    writeOutput("'fourth ' || range AS note FROM range(2)");
    QTRY_VERIFY_WITH_TIMEOUT(pane->messageText().isEmpty(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(notes(pane->viewer()), QStringList({"fourth 0", "fourth 1"}), 10000);
}

}  // namespace
}  // namespace fernhollow::ui
