// The viewers reached from the real page: the task menu's "View Data" and "Preview Live Data", the
// live pane below the canvas with its split, and the sidebar's open table in the data view.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTableView>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include "core/sql_utils/flow_task_table_names.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/flow_canvas/task_palette.h"
#include "core/shell/main_page_state.h"
#include "core/visualization/flow_visualization_chart_service.h"
#include "core/visualization/visualization_flow_task_config.h"
#include "core/visualization/visualization_repository.h"
#include "support/gtest_qtry.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "viewer_project.h"
#include "ui/canvas/flow_canvas_scene.h"
#include "ui/canvas/flow_canvas_view.h"
#include "ui/canvas/flow_workspace_view.h"
#include "ui/page/flow_file_controller.h"
#include "ui/page/flow_page.h"
#include "ui/runs/flow_model_run_host.h"
#include "ui/runs/flow_run_controller.h"
#include "ui/shell/main_window.h"
#include "ui/session/shell_controller.h"
#include "ui/sidebar/project_sidebar_view.h"
#include "ui/sidebar/sidebar_controller.h"
#include "ui/sidebar/sidebar_tile_list.h"
#include "ui/viewer/live_data_toggle_pill.h"
#include "ui/viewer/live_data_view_host.h"
#include "ui/viewer/live_data_view_pane.h"
#include "ui/viewer/table_data_view.h"
#include "ui/viewer/table_viewer_dialog.h"
#include "ui/viewer/unified_table_viewer.h"
#include "ui/visualization/visualization_live_preview.h"

namespace fernhollow {
namespace {

const QString kPageDataViewsSuite = QStringLiteral("viewer");

using testing::scalar;

// The window as the application builds it, on a project with a ledger and a sorted copy of it
// standing in for a run's output.
class PageDataViewsTest : public ::testing::Test {
protected:
    PageDataViewsTest()
        : project("Audit.qxj", "CREATE TABLE \"Ledger 2024\" AS SELECT range + 1 AS id, 'Vendor ' || (range % 40) AS "
                               "vendor, (range * 13.5)::DECIMAL(18,2) AS amount FROM range(500)"),
          path(project.path) {
        DuckDbManager& manager = DuckDbManager::instance();
        window = std::make_unique<ui::MainWindow>(manager);
        window->resize(1400, 900);
        flowView = ui::FlowWorkspaceView::install(*window, model);
        host = std::make_unique<ui::FlowModelRunHost>(model);
        runs = std::make_unique<ui::FlowRunController>(*window, *host);
        sidebar = ui::SidebarController::install(*window);
        dataView = ui::TableDataView::install(*window);
        shell = std::make_unique<ui::ShellController>(*window, std::nullopt);
        page = ui::FlowPage::install(*window, *shell, model, *runs);
        live = ui::LiveDataViewHost::install(*window, *flowView, *page, model, runs.get());
        QSignalSpy reloaded(sidebar, &ui::SidebarController::reloaded);
        window->pageState().setProject(path);
        window->pageState().setCurrentFlow(std::nullopt, std::string("Payables"));
        window->pageState().setViewMode(UiViewMode::ViewFlow);
        window->showMainPage();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_TRUE(reloaded.count() > 0 || reloaded.wait(5000));

        open = model.addTask(*TaskPalette::find("Open Table"), {40, 60});
        model.editTask(open, [](AnalyticsTask& task) { task.inputData = "Ledger 2024"; });
        sort = model.addTask(*TaskPalette::find("Sort Data"), {300, 60});
        model.connectTasks(open, sort);
        sortTable = model.task(sort)->outputTableName;
        manager.execute("CREATE TABLE \"" + sortTable + "\" AS SELECT * FROM \"Ledger 2024\" ORDER BY amount DESC");
    }
    ~PageDataViewsTest() override {
        shell.reset();
        runs.reset();
        window.reset();
    }

    // Right-clicks the task on the canvas and picks the menu entry.
    void choose(const std::string& taskId, const char* entry) {
        emit flowView->canvas()->canvasScene()->taskContextMenuRequested(QString::fromStdString(taskId),
                                                                       window->mapToGlobal(QPoint(420, 220)));
        QMenu* menu = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((menu = shownMenu()) != nullptr, 5000);
        QAction* action = nullptr;
        for (QAction* candidate : menu->actions())
            if (candidate->objectName() == QLatin1String(entry)) action = candidate;
        ASSERT_TRUE(action) << entry;
        ASSERT_TRUE(action->isEnabled()) << entry;
        menu->close();
        action->trigger();
    }
    QMenu* shownMenu() {
        for (QMenu* menu : window->findChildren<QMenu*>(QStringLiteral("taskContextMenu")))
            if (menu->isVisible()) return menu;
        return nullptr;
    }
    ui::TableViewerDialog* shownViewerDialog() {
        for (auto* dialog : window->findChildren<ui::TableViewerDialog*>())
            if (dialog->isVisible()) return dialog;
        return nullptr;
    }
    ui::LiveDataViewPane* pane() { return live->pane(); }
    QString paneLabel(const char* name) { return pane()->findChild<QLabel*>(name)->text(); }

    testing::ViewerProject project;
    std::string path;
    FlowModel model;
    std::unique_ptr<ui::MainWindow> window;
    ui::FlowWorkspaceView* flowView = nullptr;
    std::unique_ptr<ui::FlowModelRunHost> host;
    std::unique_ptr<ui::FlowRunController> runs;
    ui::SidebarController* sidebar = nullptr;
    ui::TableDataView* dataView = nullptr;
    std::unique_ptr<ui::ShellController> shell;
    ui::FlowPage* page = nullptr;
    ui::LiveDataViewHost* live = nullptr;
    std::string open, sort, sortTable;
};

TEST_F(PageDataViewsTest, ViewDataFromTheTaskMenuOpensTheTaskTableInTheViewerDialog) {
    model.setTaskStatus(sort, TaskStatus::completed);
    choose(sort, "view_data");
    ui::TableViewerDialog* dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = shownViewerDialog()) != nullptr, 5000);
    auto* viewer = dialog->viewer();
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->state().isLoading() && viewer->rowCountText() == QStringLiteral("500 rows"), 10000);
    EXPECT_EQ(viewer->options().table, sortTable);
    // Sorted by amount, largest first: the first row is the ledger's largest amount.
    EXPECT_EQ(viewer->grid()->model()->index(0, 2).data().toString().toStdString(),
              scalar("SELECT max(amount)::VARCHAR FROM \"Ledger 2024\""));
    testing::saveScreenshot(dialog, kPageDataViewsSuite, QStringLiteral("task_menu_view_data"));
    dialog->close();

    // An Open Table task views its table before any run.
    choose(open, "view_data");
    QTRY_VERIFY_WITH_TIMEOUT((dialog = shownViewerDialog()) != nullptr, 5000);
    EXPECT_EQ(dialog->viewer()->options().table, "Ledger 2024");
    dialog->close();
}

TEST_F(PageDataViewsTest, PreviewLiveDataSplitsTheCanvasFollowsTheRunAndIsStoredWithTheFlow) {
    QSignalSpy saved(&page->files(), &ui::FlowFileController::flowSaved);
    page->files().saveFlow();
    ASSERT_TRUE(saved.wait(5000));
    ASSERT_TRUE(window->pageState().currentFlowId());
    // A stored flow's run writes the task's table under the flow's id.
    const std::string unsaved = sortTable;
    sortTable = flowTaskTableName(sortTable, window->pageState().currentFlowId());
    DuckDbManager::instance().execute("CREATE TABLE \"" + sortTable + "\" AS SELECT * FROM \"" + unsaved + "\"");
    auto* split = live->split();
    EXPECT_FALSE(split->paneShown());
    EXPECT_FALSE(pane()->isVisible());

    choose(sort, "preview_live_data");
    QTRY_VERIFY_WITH_TIMEOUT(pane()->isVisible(), 5000);
    EXPECT_EQ(paneLabel("liveDataTitle").toStdString(), "Live Data View \u2014 " + model.task(sort)->name);
    EXPECT_EQ(pane()->messageText(),
              QStringLiteral("This task has not completed successfully. Run the task to view its data."));
    // The canvas takes half of the height the handle leaves.
    const int available = split->height() - 6;
    EXPECT_NEAR(flowView->canvas()->height(), available * 0.5, 1.0);

    // The run completes the task: the pane opens its table.
    model.setTaskStatus(sort, TaskStatus::completed);
    QTRY_COMPARE_WITH_TIMEOUT(pane()->countText(), QStringLiteral("500 rows"), 10000);
    EXPECT_EQ(paneLabel("liveDataSubtitle").toStdString(), "Table: " + sortTable);
    // Guarded: the fresh viewer may be given the freed address of the first one.
    QPointer<ui::UnifiedTableViewer> first = pane()->viewer();
    ASSERT_TRUE(first);
    EXPECT_TRUE(pane()->findChild<QToolButton*>("liveUpdateChip")->isVisible());
    testing::saveScreenshot(window.get(), kPageDataViewsSuite, QStringLiteral("live_pane_below_flow"));

    // A re-run passes through a state that is not ready, then a fresh viewer loads the new output.
    model.setTaskStatus(sort, TaskStatus::inProgress);
    QTRY_VERIFY_WITH_TIMEOUT(!pane()->messageText().isEmpty(), 5000);
    model.setTaskStatus(sort, TaskStatus::completed);
    QTRY_VERIFY_WITH_TIMEOUT(pane()->viewer() && (first.isNull() || pane()->viewer() != first.data()), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(pane()->countText(), QStringLiteral("500 rows"), 10000);

    // Dragging the handle up by a quarter of the height moves the split to 0.25; the end stores it.
    auto* handle = split->handle();
    const int dy = available / 4;
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(100, 3));
    QMouseEvent move(QEvent::MouseMove, QPointF(100, 3 - dy), handle->mapToGlobal(QPointF(100, 3 - dy)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(100, 3 - dy));
    EXPECT_NEAR(page->files().liveDataView().splitRatio, 0.25, 0.01);
    EXPECT_NEAR(flowView->canvas()->height(), available * 0.25, 1.5);
    const std::string stored = "SELECT flow_json FROM qxj_meta.flows WHERE flow_id = '" +
                               *window->pageState().currentFlowId() + "'";
    QTRY_VERIFY_WITH_TIMEOUT(scalar(stored).find("\"splitRatio\":0.25") != std::string::npos ||
                                 scalar(stored).find("\"splitRatio\":0.2") != std::string::npos,
                             5000);
    EXPECT_NE(scalar(stored).find("\"enabled\":true"), std::string::npos);
    EXPECT_NE(scalar(stored).find("\"selectedTaskId\":\"" + sort + "\""), std::string::npos);

    // The pane's close button turns the view off and gives the canvas the whole box. Its quiet save
    // stores the setting only: a task added since the last save stays an unsaved edit.
    const std::string unsavedTask = model.addTask(*TaskPalette::find("Sort Data"), {560, 260});
    ASSERT_FALSE(window->pageState().isSaved());
    QTest::mouseClick(pane()->findChild<QToolButton*>("liveDataClose"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!pane()->isVisible(), 5000);
    EXPECT_EQ(flowView->canvas()->height(), split->height());
    QTRY_VERIFY_WITH_TIMEOUT(scalar(stored).find("\"enabled\":false") != std::string::npos, 5000);
    EXPECT_EQ(scalar(stored).find(unsavedTask), std::string::npos);
    EXPECT_NE(scalar(stored).find(sort), std::string::npos);
    EXPECT_FALSE(window->pageState().isSaved());

    // Deleting the previewed task shows the first task that survives below it; deleting that one,
    // with nothing left above or below it, leaves the pane with no task.
    choose(open, "preview_live_data");
    QTRY_VERIFY_WITH_TIMEOUT(pane()->isVisible() && pane()->viewer(), 5000);
    model.deleteTasks({open});
    EXPECT_EQ(page->files().liveDataView().selectedTaskId, sort);
    QTRY_COMPARE_WITH_TIMEOUT(paneLabel("liveDataTitle").toStdString(),
                              "Live Data View \u2014 " + model.task(sort)->name, 5000);
    model.deleteTasks({sort});
    EXPECT_EQ(page->files().liveDataView().selectedTaskId, std::nullopt);
    QTRY_COMPARE_WITH_TIMEOUT(pane()->messageText(),
                              QStringLiteral("Right-click a task and choose Preview Live Data to select a preview task."),
                              5000);
}

// The pill at the right of the task ribbon turns the pane on and off, says which in its label and
// tooltip, and stores the setting with the flow.
TEST_F(PageDataViewsTest, TheRibbonPillTurnsTheLivePaneOnAndOffAndStoresIt) {
    QSignalSpy saved(&page->files(), &ui::FlowFileController::flowSaved);
    page->files().saveFlow();
    ASSERT_TRUE(saved.wait(5000));
    auto* pill = live->togglePill();
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->parentWidget(), flowView->strip()) << "in the ribbon row";
    EXPECT_EQ(pill->text(), QString(ui::LiveDataTogglePill::kOffText));
    EXPECT_EQ(pill->toolTip(), QString(ui::LiveDataTogglePill::kOffTip));
    EXPECT_FALSE(pane()->isVisible());
    const std::string stored = "SELECT flow_json FROM qxj_meta.flows WHERE flow_id = '" +
                               *window->pageState().currentFlowId() + "'";

    QTest::mouseClick(pill, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(pane()->isVisible(), 5000);
    EXPECT_EQ(pill->text(), QString(ui::LiveDataTogglePill::kOnText));
    EXPECT_EQ(pill->toolTip(), QString(ui::LiveDataTogglePill::kOnTip));
    QTRY_VERIFY_WITH_TIMEOUT(scalar(stored).find("\"enabled\":true") != std::string::npos, 5000);
    const QRect inStrip = pill->geometry();
    EXPECT_TRUE(flowView->strip()->rect().contains(inStrip)) << "not clipped by the strip";
    testing::saveScreenshot(window.get(), kPageDataViewsSuite, QStringLiteral("live_pill_on"));

    // The pane's own close button and the pill agree.
    QTest::mouseClick(pane()->findChild<QToolButton*>("liveDataClose"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(pill->text(), QString(ui::LiveDataTogglePill::kOffText), 5000);
    QTest::mouseClick(pill, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(pane()->isVisible(), 5000);
    QTest::mouseClick(pill, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!pane()->isVisible(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(scalar(stored).find("\"enabled\":false") != std::string::npos, 5000);
}

// A Visualization task run from the page stores its record, and its live preview draws the chart of
// the table upstream of it.
TEST_F(PageDataViewsTest, AVisualizationTaskRunFromThePageStoresItsRecordAndThePaneDrawsItsChart) {
    registerVisualizationCharts();
    model.deleteTasks({sort});
    VisualizationFlowTaskConfig chart;
    chart.visualizationId = "viz-live";
    chart.visualizationName = "Spend by vendor";
    chart.config.chartType = VisualizationChartType::bar;
    chart.config.categoryField = "vendor";
    chart.config.valueField = "amount";
    const std::string viz = model.addTask(*TaskPalette::find("Visualization"), {300, 60});
    model.editTask(viz, [&chart](AnalyticsTask& task) {
        task.name = "Spend by vendor";
        task.inputData = chart.toInputData();
    });
    model.connectTasks(open, viz);
    choose(viz, "preview_live_data");
    QTRY_VERIFY_WITH_TIMEOUT(pane()->isVisible(), 5000);
    EXPECT_EQ(pane()->messageText(),
              QStringLiteral("This task has not completed successfully. Run the task to view its data."));

    QSignalSpy finished(runs.get(), &ui::FlowRunController::runFinished);
    runs->run();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    EXPECT_EQ(model.task(viz)->status, TaskStatus::completed);

    // The pane draws the chart on the upstream table and reports what it drew.
    QTRY_COMPARE_WITH_TIMEOUT(pane()->countText(), QStringLiteral("40 categories"), 10000);
    ASSERT_TRUE(pane()->chart());
    EXPECT_EQ(pane()->chart()->rows().size(), 40u);
    EXPECT_NE(pane()->chart()->findChild<QWidget*>("chartView"), nullptr);
    EXPECT_EQ(paneLabel("liveDataSubtitle"), QStringLiteral("Source: Ledger 2024"));
    EXPECT_EQ(pane()->messageText(), QString());
    testing::saveScreenshot(window.get(), kPageDataViewsSuite, QStringLiteral("live_pane_visualization_chart"));

    // The run stored the record under the task's visualization id, on the upstream table.
    const auto record = VisualizationRepository::loadById(DuckDbManager::instance(), "viz-live");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->name, "Spend by vendor");
    EXPECT_EQ(record->sourceTableName, "Ledger 2024");
    EXPECT_EQ(record->toConfig().categoryField, "vendor");
    EXPECT_EQ(record->creationSource.taskId, std::optional<std::string>(viz));

    // A chart without its value field says so instead of drawing.
    chart.config.valueField.clear();
    model.editTask(viz, [&](AnalyticsTask& task) { task.inputData = chart.toInputData(); });
    QTRY_COMPARE_WITH_TIMEOUT(
        pane()->messageText(),
        QStringLiteral("This Visualization is missing required chart fields. Open the task editor to finish setup."),
        5000);
    EXPECT_EQ(pane()->chart(), nullptr);
}

// With "Live update" on the pane follows the work: switching it on runs Continue and shows the last
// task, a task just placed is followed, and saving it runs Continue and shows its output.
TEST_F(PageDataViewsTest, LiveUpdateRunsContinueAndFollowsTheTaskJustPlacedAndSaved) {
    model.deleteTasks({sort});
    const std::string extract = model.addTask(*TaskPalette::find("Extract Data"), {300, 60});
    model.editTask(extract, [](AnalyticsTask& task) { task.filter = "amount > 6000"; });
    model.connectTasks(open, extract);
    QSignalSpy saved(&page->files(), &ui::FlowFileController::flowSaved);
    page->files().saveFlow();
    ASSERT_TRUE(saved.wait(5000));
    choose(extract, "preview_live_data");
    QTRY_VERIFY_WITH_TIMEOUT(pane()->isVisible(), 5000);
    EXPECT_EQ(pane()->messageText(),
              QStringLiteral("This task has not completed successfully. Run the task to view its data."));

    QSignalSpy finished(runs.get(), &ui::FlowRunController::runFinished);
    auto* chip = pane()->findChild<QToolButton*>("liveUpdateChip");
    ASSERT_TRUE(chip && chip->isVisible());
    QTest::mouseClick(chip, Qt::LeftButton);
    ASSERT_TRUE(finished.wait(20000)) << "switching live update on runs Continue";
    EXPECT_EQ(model.task(open)->status, TaskStatus::completed);
    EXPECT_EQ(model.task(extract)->status, TaskStatus::completed);
    const std::string expected = scalar("SELECT count(*) FROM \"Ledger 2024\" WHERE amount > 6000") + " rows";
    QTRY_COMPARE_WITH_TIMEOUT(pane()->countText().toStdString(), expected, 10000);
    const std::string stored = "SELECT flow_json FROM qxj_meta.flows WHERE flow_id = '" +
                               *window->pageState().currentFlowId() + "'";
    QTRY_VERIFY_WITH_TIMEOUT(scalar(stored).find("\"liveUpdate\":true") != std::string::npos, 5000);

    // A task placed below it is followed before it has run; a file export placed after it is not.
    const std::string narrower = model.addTask(*TaskPalette::find("Extract Data"), {560, 60});
    model.editTask(narrower, [](AnalyticsTask& task) { task.filter = "amount > 6500"; });
    model.connectTasks(extract, narrower);
    EXPECT_EQ(live->follow().followTaskId(), std::optional<std::string>(narrower));
    EXPECT_EQ(page->files().liveDataView().selectedTaskId, std::optional<std::string>(extract));
    model.addTask(*TaskPalette::find("Export to Excel"), {820, 60});
    EXPECT_EQ(live->follow().followTaskId(), std::optional<std::string>(narrower));

    // Its editor saves it: Continue runs it and the pane shows its output.
    live->taskSaved(narrower);
    ASSERT_TRUE(finished.wait(20000)) << "saving the task runs Continue";
    QTRY_COMPARE_WITH_TIMEOUT(page->files().liveDataView().selectedTaskId, std::optional<std::string>(narrower), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(paneLabel("liveDataTitle").toStdString(), "Live Data View \u2014 " + model.task(narrower)->name,
                              5000);
    const std::string narrowerRows = scalar("SELECT count(*) FROM \"Ledger 2024\" WHERE amount > 6500") + " rows";
    QTRY_COMPARE_WITH_TIMEOUT(pane()->countText().toStdString(), narrowerRows, 10000);
    EXPECT_FALSE(live->follow().followTaskId());
    QTRY_VERIFY_WITH_TIMEOUT(scalar(stored).find("\"selectedTaskId\":\"" + narrower + "\"") != std::string::npos, 5000);
    testing::saveScreenshot(window.get(), kPageDataViewsSuite, QStringLiteral("live_pane_following_saved_task"));
}

TEST_F(PageDataViewsTest, TheSidebarOpensATableInTheDataView) {
    auto* tables = sidebar->view()->list(SidebarItemKind::table);
    QTRY_VERIFY_WITH_TIMEOUT(tables->tileModel()->rowCount() > 0, 5000);
    QTest::mouseDClick(tables->viewport(), Qt::LeftButton, {}, tables->tileRect(0).center());
    QTRY_VERIFY_WITH_TIMEOUT(dataView->isVisible() && dataView->viewer(), 5000);
    auto* viewer = dataView->viewer();
    QTRY_COMPARE_WITH_TIMEOUT(viewer->rowCountText(), QStringLiteral("500 rows"), 10000);
    EXPECT_EQ(viewer->options().table, "Ledger 2024");
    EXPECT_GT(viewer->grid()->model()->rowCount(), 0);
    testing::saveScreenshot(window.get(), kPageDataViewsSuite, QStringLiteral("sidebar_table_in_data_view"));
}

}  // namespace
}  // namespace fernhollow
