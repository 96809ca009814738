// The direct data view of ACL tables: the small table of a short data file, the paged table of a
// long one read a window at a time, the messages of a table that cannot be read, and the view on
// the page (canvas task data, caches dropped with the project). A sidebar table and the live data
// pane show ACL tables in the table viewer.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "support/gtest_qtry.h"

#include "acl_data_fixture.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/flow_canvas/flow_model.h"
#include "core/flow_canvas/task_palette.h"
#include "core/shell/main_page_state.h"
#include "support/ui_screenshots.h"
#include "ui/acl/data/acl_data_grid.h"
#include "ui/acl/data/acl_data_view_controller.h"
#include "ui/acl/data/acl_direct_data_viewer.h"
#include "ui/acl/data/small_data_table.h"
#include "ui/acl/data/task_data_viewer.h"
#include "ui/acl/data/virtual_data_table.h"
#include "ui/canvas/flow_workspace_view.h"
#include "ui/page/flow_page.h"
#include "ui/page/flow_page_controller.h"
#include "ui/runs/flow_model_run_host.h"
#include "ui/runs/flow_run_controller.h"
#include "ui/shell/main_page_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/session/shell_controller.h"
#include "ui/viewer/live_data_view_host.h"
#include "ui/viewer/live_data_view_pane.h"
#include "ui/viewer/unified_table_viewer.h"

namespace fernhollow {
namespace {

using testing::AclSalesProject;
// The folder below <build>/screens for the pictures of these tests. Names must differ between
// tests, or one picture overwrites another.
const QString kAclDataViewSuite = QStringLiteral("acl_data");

// A value that is not there also turns into an empty string, so a missing cell looks like a blank
// one. Callers check the row count before they read cells.
QString cell(const QAbstractItemModel* model, int row, int column) {
    return model->data(model->index(row, column), Qt::DisplayRole).toString();
}

// A viewer of the table Sales of `project`, with caches of its own.
struct Viewer {
    // Declared before the view, so it is built first and destroyed last; the view is constructed
    // with it.
    ui::AclDataViewCaches caches;
    std::unique_ptr<ui::AclDirectDataViewer> view;

    // The viewer receives two callbacks: one loads a table's data file from the project, the other
    // builds the widget for a small file. The loader captures the project path by value, so it
    // does not depend on the caller's string.
    explicit Viewer(const std::string& project, const std::string& table = "Sales") {
        view = std::make_unique<ui::AclDirectDataViewer>(
            table, project, caches, [project](const std::string& t) { return ui::loadDataFileDirectly(t, project); },
            [](std::shared_ptr<const AclDataFile> file) { return ui::buildSmallDataTableWrapper(std::move(file)); });
        view->setProperty("panel", QStringLiteral("surface"));  // as on the page
    }
    // True once there is a data view or a failure text. A wait on it therefore also ends when
    // loading fails, and the test then reports the failure text instead of running into the
    // timeout.
    bool ended() const { return view->dataView() != nullptr || !view->failureText().isEmpty(); }
};

TEST(AclDirectDataView, ASmallTableShowsEveryRecordWithItsDecodedValues) {
    AclSalesProject project(3);
    Viewer viewer(project.path());
    viewer.view->resize(900, 420);
    viewer.view->show();
    QTRY_VERIFY_WITH_TIMEOUT(viewer.ended(), 10000);
    auto* table = viewer.view->findChild<ui::SmallDataTable*>();
    // Stops the test here, since the lines below use the pointer; the viewer's own failure text
    // explains why no table came.
    ASSERT_NE(table, nullptr) << viewer.view->failureText().toStdString();
    const auto* model = table->grid()->model();
    ASSERT_EQ(model->rowCount(), 3);
    ASSERT_EQ(model->columnCount(), 4);
    // Column 0 is the record number and the fields follow, which puts Amount in column 2. Record 2
    // reads 2, N2, 2.25, C1: the last field counts from 0.
    const QStringList expected[] = {{"1", "N1", "1.25", "C0"}, {"2", "N2", "2.25", "C1"}, {"3", "N3", "3.25", "C2"}};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column) EXPECT_EQ(cell(model, row, column), expected[row][column]);
    EXPECT_EQ(model->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Amount"));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal, ui::AclDataFileModel::kSubtitleRole).toString(),
              QStringLiteral("Numeric (6)"));
    // The role gives the alignment flags as an int. Testing the right-align bit alone leaves the
    // vertical alignment free.
    EXPECT_TRUE(Qt::Alignment(model->data(model->index(0, 2), Qt::TextAlignmentRole).toInt()) & Qt::AlignRight);
    // Loaded once: the cache holds the load and the view.
    EXPECT_EQ(viewer.caches.loads.count("Sales"), 1u);
    EXPECT_EQ(viewer.caches.views["Sales"], viewer.view->dataView());
    testing::saveScreenshot(viewer.view.get(), kAclDataViewSuite, QStringLiteral("small_table"));
}

// Checks both sides of the limit between the two kinds of table: 10 records give a SmallDataTable,
// 11 a VirtualDataTable. In each pass one of the two lookups must be null.
TEST(AclDirectDataView, TenRecordsAreSmallElevenArePaged) {
    for (const int records : {10, 11}) {
        SCOPED_TRACE(records);
        AclSalesProject project(records);
        Viewer viewer(project.path());
        // The height decides how many records a screen holds. At 800 all 11 fit, which the row
        // count, the disabled next button and the footer text below rely on.
        viewer.view->resize(900, 800);
        viewer.view->show();
        QTRY_VERIFY_WITH_TIMEOUT(viewer.ended(), 10000);
        auto* small = viewer.view->findChild<ui::SmallDataTable*>();
        auto* paged = qobject_cast<ui::VirtualDataTable*>(viewer.view->dataView());
        EXPECT_EQ(small != nullptr, records == 10);
        EXPECT_EQ(paged != nullptr, records == 11);
        if (small) { EXPECT_EQ(small->grid()->model()->rowCount(), 10); }
        if (paged) {
            // The paged widget can exist before its first window of records has arrived, so
            // ended() is not enough here. The model is read only after loading has stopped and a
            // data file is set.
            QTRY_VERIFY_WITH_TIMEOUT(!paged->isLoading() && paged->grid()->dataModel()->dataFile(), 10000);
            EXPECT_EQ(paged->grid()->model()->rowCount(), 11);
            EXPECT_FALSE(paged->findChild<QToolButton*>(QStringLiteral("virtualNextPage"))->isEnabled());
            EXPECT_EQ(paged->findChild<QLabel*>(QStringLiteral("virtualDataFooterText"))->text(),
                      QStringLiteral("Showing records 1-11 of 11"));
        }
    }
}

// Builds the table widget straight from a data file in memory, with no project or viewer. Column 0
// holds the row number, so Name is column 1 and Net column 2.
TEST(AclDirectDataView, AnEmptyFileShowsFivePlaceholderRowsAndComputedFieldsTheirFormula) {
    std::vector<AclField> fields = {AclField("Name", "Character", 1, 10, std::nullopt, std::string("ASCII")),
                                    AclField("Net", "Numeric", 0, 0, 2, std::string("COMPUTED"), std::string("Amount - Tax"))};
    auto file = std::make_shared<const AclDataFile>("Sales.fil", fields, std::vector<AclDataRecord>{}, 0);
    ui::SmallDataTable table(file);
    table.show();
    const auto* model = table.grid()->model();
    ASSERT_EQ(model->rowCount(), 5);
    // Placeholder rows are numbered like real ones: row index 4 shows 5. A plain field stays blank
    // in them, while a computed field reads n/a.
    EXPECT_EQ(cell(model, 4, 0), QStringLiteral("5"));
    EXPECT_EQ(cell(model, 0, 1), QString());
    EXPECT_EQ(cell(model, 0, 2), QStringLiteral("n/a"));
    QDialog* opened = nullptr;
    // The signal hands over the dialog that the click opens. The click has to return while the
    // dialog is still open, or the checks below could not run.
    QObject::connect(table.grid(), &ui::AclDataGrid::computedFieldDialogOpened, [&](QDialog* d) { opened = d; });
    // visualRect is in viewport coordinates, so the click goes to the viewport and not to the
    // grid. The target is the Net cell of the second row, which shows that a placeholder row opens
    // the formula too.
    QTest::mouseClick(table.grid()->viewport(), Qt::LeftButton, {}, table.grid()->visualRect(model->index(1, 2)).center());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->windowTitle(), QStringLiteral("Computed Field: Net"));
    EXPECT_EQ(opened->findChild<QPlainTextEdit*>(QStringLiteral("computedFieldFormula"))->toPlainText(),
              QStringLiteral("Amount - Tax"));
    opened->close();
}

// Goes from the first window to the second, then to the last, then one record up, and at the end
// checks how many records were read for it. The steps build on each other, since each start
// position follows from the one before.
TEST(AclDirectDataView, ALargeTablePagesThroughWindowsOfRecords) {
    constexpr int kTotal = 200000;
    AclSalesProject project(kTotal);
    Viewer viewer(project.path());
    viewer.view->resize(1000, 800);
    viewer.view->show();
    QTRY_VERIFY_WITH_TIMEOUT(viewer.ended(), 10000);
    auto* paged = qobject_cast<ui::VirtualDataTable*>(viewer.view->dataView());
    ASSERT_NE(paged, nullptr) << viewer.view->failureText().toStdString();
    QTRY_VERIFY_WITH_TIMEOUT(!paged->isLoading() && paged->grid()->dataModel()->dataFile(), 10000);
    // Taken from the widget instead of written as a number, because it depends on the height. The
    // positions expected below are worked out from it.
    const int perScreen = paged->paging().recordsPerScreen();
    EXPECT_EQ(perScreen, VirtualDataPaging::calculateRecordsPerScreen(paged->height()));
    const auto* model = paged->grid()->model();
    EXPECT_EQ(model->rowCount(), perScreen);
    EXPECT_EQ(cell(model, 0, 0), QStringLiteral("1"));
    EXPECT_EQ(cell(model, 0, 2), QStringLiteral("1.25"));  // the plain form of the value
    testing::saveScreenshot(viewer.view.get(), kAclDataViewSuite, QStringLiteral("virtual_table_first_page"));

    auto* next = paged->findChild<QToolButton*>(QStringLiteral("virtualNextPage"));
    ASSERT_TRUE(next->isEnabled());
    QTest::mouseClick(next, Qt::LeftButton);
    // The old rows may still be in the model while the next window loads, so the cells are
    // compared after the wait.
    QTRY_VERIFY_WITH_TIMEOUT(!paged->isLoading(), 10000);
    // start() counts from 0 and the shown record numbers from 1. With 20 records per screen, the
    // second page starts at 20 and its first row shows 21 and N21.
    EXPECT_EQ(paged->paging().start(), perScreen);
    EXPECT_EQ(cell(model, 0, 0), QString::number(perScreen + 1));
    EXPECT_EQ(cell(model, 0, 1), QStringLiteral("N%1").arg(perScreen + 1));

    // The slider at the bottom reads the last screenful.
    paged->onSliderChanged(0.0);
    // The bubble is checked between the two slider calls, while the slider still counts as held.
    // The position is checked after onSliderChangedEnd.
    EXPECT_TRUE(paged->findChild<QLabel*>(QStringLiteral("virtualDataBubble"))->isVisible());
    paged->onSliderChangedEnd(0.0);
    QTRY_VERIFY_WITH_TIMEOUT(!paged->isLoading(), 10000);
    // The value 0.0 stands for the end of the table, and the last page is a full one. With 20
    // records per screen, it starts at 199980 and shows records 199981 to 200000.
    EXPECT_EQ(paged->paging().start(), kTotal - perScreen);
    EXPECT_EQ(cell(model, perScreen - 1, 1), QStringLiteral("N200000"));
    EXPECT_EQ(paged->findChild<QLabel*>(QStringLiteral("virtualDataFooterText"))->text(),
              QStringLiteral("Showing records %1-200000 of 200000").arg(kTotal - perScreen + 1));
    // At the last start position there is nothing further down, neither a page nor a single
    // record.
    EXPECT_FALSE(next->isEnabled());
    EXPECT_FALSE(paged->findChild<QToolButton*>(QStringLiteral("virtualMoveDown"))->isEnabled());

    // One record up.
    paged->navigateUp();
    QTRY_VERIFY_WITH_TIMEOUT(!paged->isLoading(), 10000);
    // A single step moves the start by one record, not by a page: from 199980 to 199979 with 20
    // per screen.
    EXPECT_EQ(paged->paging().start(), kTotal - perScreen - 1);

    // Only the windows were read, and only one is held.
    EXPECT_LE(paged->reader().recordsRead(), 50 + 3 * perScreen);
    // Four windows were shown by now. With 20 records per screen the bound above is 50 + 60 = 110
    // records out of 200000, and the file held by the model has at most the 20 of one screen.
    EXPECT_LE(paged->grid()->dataModel()->dataFile()->recordCount(), static_cast<size_t>(perScreen));
    testing::saveScreenshot(viewer.view.get(), kAclDataViewSuite, QStringLiteral("virtual_table_last_page"));
}

TEST(AclDirectDataView, ATableThatCannotBeReadSaysWhatAndWhere) {
    // With -1 as its record count, the project has no Sales.fil on disk, which is the failure the
    // message below names.
    AclSalesProject project(-1);
    Viewer viewer(project.path());
    viewer.view->resize(700, 300);
    viewer.view->show();
    // Here ended() becomes true through the failure text, as no data view is made.
    QTRY_VERIFY_WITH_TIMEOUT(viewer.ended(), 10000);
    EXPECT_EQ(viewer.view->dataView(), nullptr);
    // The whole text is compared: a heading, a blank line, then the cause with the full path of
    // the data file.
    EXPECT_EQ(viewer.view->failureText(),
              QStringLiteral("No data available\n\nData file not found: ") + QString::fromStdString((project / "Sales.fil").string()));
    testing::saveScreenshot(viewer.view.get(), kAclDataViewSuite, QStringLiteral("missing_data_file"));
}

// The page as the application wires it, in ACL mode.
class AclDataPageTest : public ::testing::Test {
protected:
    // Each part is built after those it is given: the run controller needs the host, and the page
    // needs the shell and the run controller. The mode is reset before the project is set, so the
    // reset cannot undo the project. Twelve records are few enough to check in full.
    AclDataPageTest() : project(12) {
        window = std::make_unique<ui::MainWindow>(DuckDbManager::instance());
        window->resize(1280, 820);
        flowView = ui::FlowWorkspaceView::install(*window, model);
        host = std::make_unique<ui::FlowModelRunHost>(model);
        runs = std::make_unique<ui::FlowRunController>(*window, *host);
        shell = std::make_unique<ui::ShellController>(*window, std::nullopt);
        page = ui::FlowPage::install(*window, *shell, model, *runs);
        controller = ui::AclDataViewController::install(*window);
        window->pageState().resetForMode(AppMode::ACL_Analytics);
        window->pageState().setAclProject(project.path());
        window->showMainPage();
        window->show();
        // EXPECT and not ASSERT, because ASSERT returns from the function with a value, which a
        // constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // The shell and run controllers were built on the window, so they go before it. The host, the
    // model and the project are still alive when the window is destroyed, since members are
    // released after this body.
    ~AclDataPageTest() override {
        shell.reset();
        runs.reset();
        window.reset();
    }

    // Members are destroyed in reverse order, so the project and the model, declared first,
    // outlive everything built on them.
    AclSalesProject project;
    FlowModel model;
    std::unique_ptr<ui::MainWindow> window;
    std::unique_ptr<ui::FlowModelRunHost> host;
    std::unique_ptr<ui::FlowRunController> runs;
    std::unique_ptr<ui::ShellController> shell;
    // These come from the install calls, and the fixture does not delete them.
    ui::FlowPage* page = nullptr;
    ui::AclDataViewController* controller = nullptr;
    ui::FlowWorkspaceView* flowView = nullptr;
};

TEST_F(AclDataPageTest, TheSidebarHookShowsTheTableInTheDataViewUntilTheProjectChanges) {
    // Stops the test when no handler is connected, before the hook is called.
    ASSERT_TRUE(window->aclHooks().showTableData);
    window->aclHooks().showTableData("Sales");
    auto& state = window->pageState();
    EXPECT_EQ(state.viewMode(), UiViewMode::ViewData);
    EXPECT_EQ(state.viewedTableName(), std::string("Sales"));
    EXPECT_EQ(window->mainPage()->workspaceView(UiViewMode::ViewData), controller->workspaceView());
    EXPECT_TRUE(controller->workspaceView()->isVisible());
    // The table viewer on the table's data file: every record of a small table, with its decimals.
    auto* viewer = controller->workspaceViewer();
    ASSERT_NE(viewer, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->state().isLoading(), 10000);
    // The text after << is evaluated only when the check fails, so the optional is dereferenced
    // only when it holds an error.
    ASSERT_FALSE(viewer->state().errorText()) << *viewer->state().errorText();
    EXPECT_EQ(viewer->options().aclProjectPath, project.path());
    const auto* grid = viewer->grid()->model();
    ASSERT_EQ(grid->rowCount(), 12);
    // This viewer has no column for the record number, unlike the direct data view: column 0 is
    // the name and column 1 the amount. Row index 11 is the twelfth record.
    EXPECT_EQ(cell(grid, 11, 0), QStringLiteral("N12"));
    EXPECT_EQ(cell(grid, 11, 1), QStringLiteral("12.25"));
    EXPECT_EQ(viewer->rowCountText(), QStringLiteral("12 rows"));
    testing::saveScreenshot(window.get(), kAclDataViewSuite, QStringLiteral("workspace_data_view"));

    // Changing the project is what matters here, not whether the new path can be opened. The
    // checks below do not wait, so both caches and the viewer must be dropped within this call.
    state.setAclProject(std::string("/elsewhere/Other.ACL"));
    EXPECT_TRUE(controller->caches().loads.empty());
    EXPECT_TRUE(controller->caches().views.empty());
    EXPECT_EQ(controller->workspaceViewer(), nullptr);
}

// A table the project file gives no data file fails in place of the grid, saying which table.
TEST_F(AclDataPageTest, ATableWithoutADataFileEntrySaysSoInTheViewer) {
    window->aclHooks().showTableData("Vendors");
    auto* viewer = controller->workspaceViewer();
    ASSERT_NE(viewer, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->state().isLoading(), 10000);
    auto* error = viewer->findChild<QLabel*>(QStringLiteral("errorLabel"));
    // Tests the pointer along with the visibility, since the next line reads the label's text.
    ASSERT_TRUE(error && error->isVisible());
    EXPECT_EQ(error->text(), QStringLiteral("Error loading data: Exception: No data file found for table: Vendors"));
    // The notice exists in the viewer but must stay hidden when the whole load failed.
    EXPECT_FALSE(viewer->findChild<QLabel*>(QStringLiteral("unreadValuesNotice"))->isVisible());
    testing::saveScreenshot(window.get(), kAclDataViewSuite, QStringLiteral("workspace_table_without_data_file"));
}

TEST_F(AclDataPageTest, ACanvasTasksDataOpensTheTaskDataDialogWithTheDirectView) {
    const std::string task = model.addTableTask("Sales", {18, 34});
    controller->caches().loads["Sales"] = std::make_shared<ui::AclTableLoad>();  // a stale entry
    // Nothing ever finishes the load planted above. A viewer that took it from the cache would get
    // no data, and the wait below would time out.
    page->operations().runTaskAction("view_data", task);
    ui::TaskDataViewer* dialog = window->findChild<ui::TaskDataViewer*>(QStringLiteral("taskDataViewer"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("taskDataTable"))->text(), QStringLiteral("Table: Sales"));
    // Compares the start of the title and leaves the rest, which follows the task, open.
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("taskDataTitle"))->text().startsWith("Task Data: "));
    auto* viewer = qobject_cast<ui::AclDirectDataViewer*>(dialog->body());
    ASSERT_NE(viewer, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(viewer->dataView() != nullptr, 10000);
    EXPECT_TRUE(controller->caches().loads.at("Sales")->isFinished());  // read again, not the stale entry
    testing::saveScreenshot(dialog, kAclDataViewSuite, QStringLiteral("task_data_dialog"));
    // A click outside the card closes it.
    QPointer<ui::TaskDataViewer> alive(dialog);
    // The point (5, 5) lies in the corner of the dialog, outside its card. The QPointer turns null
    // when the dialog is deleted, which the wait below looks for; the plain pointer must not be
    // used after this click.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 5000);
}

// View Data on a canvas task says by kind why there is no table, instead of a viewer on a table
// named after the task.
TEST_F(AclDataPageTest, ViewDataOnATaskWithoutATableSaysWhyByKind) {
    // A task type from the palette and the exact warning expected for it.
    struct Case {
        const char* type;
        QString message;
    };
    const Case cases[] = {
        {"Do SCRIPT", QStringLiteral("Do SCRIPT tasks require manual table selection in the data viewer")},
        {"Comments", QStringLiteral("Data viewing is not available for Comments tasks")},
        {"Open Table", QStringLiteral("Could not determine table name for this task")},
    };
    window->pageState().setViewMode(UiViewMode::ViewFlow);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::string task = model.addTask(*TaskPalette::find(c.type), {40, 300});
        model.setTaskStatus(task, TaskStatus::completed);
        page->operations().runTaskAction("view_data", task);
        // Checked right after the action: the refusal must not open the dialog first.
        EXPECT_EQ(window->findChild<ui::TaskDataViewer*>(QStringLiteral("taskDataViewer")), nullptr);
        // Called again on every retry of the wait below. It gives an empty string while there is
        // no message bar, so the first tries do not dereference null.
        auto shown = [this] {
            auto* bar = ui::MessageBar::current(window.get());
            return bar ? bar->text() : QString();
        };
        QTRY_COMPARE(shown(), c.message);
        EXPECT_EQ(ui::MessageBar::current(window.get())->kind(), ui::MessageBar::Kind::warning);
        // c refers to the array element itself, so &c - cases is its index, and the pictures end
        // in 0, 1 and 2.
        testing::saveScreenshot(window.get(), kAclDataViewSuite, QStringLiteral("view_data_message_") + QString::number(&c - cases));
        // Each round starts without the task of the last one. A message still on show cannot pass
        // for the next, since the three texts differ and the wait compares the whole text.
        model.deleteTasks({task});
    }
}

// The live data pane below the canvas shows a task's ACL table from the project's data file.
TEST_F(AclDataPageTest, TheLiveDataPaneShowsTheTasksAclTable) {
    // Installed in this test and not in the fixture, so the other page tests run without the live
    // pane.
    auto* live = ui::LiveDataViewHost::install(*window, *flowView, *page, model, runs.get());
    window->pageState().setViewMode(UiViewMode::ViewFlow);
    const std::string task = model.addTableTask("Sales", {40, 60});
    page->operations().runTaskAction("preview_live_data", task);
    ui::LiveDataViewPane* pane = live->pane();
    QTRY_VERIFY_WITH_TIMEOUT(pane->isVisible(), 5000);
    // The pane can be visible before it has a viewer, so the pointer is fetched after this wait.
    // Loading is a third step with a wait of its own.
    QTRY_VERIFY_WITH_TIMEOUT(pane->viewer() != nullptr, 5000);
    ui::UnifiedTableViewer* viewer = pane->viewer();
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->state().isLoading(), 10000);
    ASSERT_FALSE(viewer->state().errorText()) << *viewer->state().errorText();
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->options().aclProjectPath, project.path());
    EXPECT_EQ(viewer->grid()->model()->rowCount(), 12);
    // The pane's count agrees with the grid, and an empty message text means that no notice takes
    // the place of the data.
    EXPECT_EQ(pane->countText(), QStringLiteral("12 rows"));
    EXPECT_EQ(pane->messageText(), QString());
    EXPECT_EQ(pane->findChild<QLabel*>(QStringLiteral("liveDataSubtitle"))->text(), QStringLiteral("Table: Sales"));
    EXPECT_FALSE(pane->findChild<QToolButton*>(QStringLiteral("liveUpdateChip"))->isVisible());
    testing::saveScreenshot(window.get(), kAclDataViewSuite, QStringLiteral("live_data_pane_acl"));

    // Without a project the pane says so.
    window->pageState().setAclProject(std::nullopt);
    // The message may arrive after the project is cleared, so it is waited for instead of read at
    // once.
    QTRY_COMPARE_WITH_TIMEOUT(pane->messageText(), QStringLiteral("No ACL project is open."), 5000);
}

// The fixture sets a project, which is cleared here before the hook is called. The hook must then
// leave the view mode alone and create no viewer; the fixture is new for each test, so no earlier
// table can be left over.
TEST_F(AclDataPageTest, WithoutAProjectNothingOpens) {
    window->pageState().setAclProject(std::nullopt);
    window->aclHooks().showTableData("Sales");
    EXPECT_NE(window->pageState().viewMode(), UiViewMode::ViewData);
    EXPECT_EQ(controller->workspaceViewer(), nullptr);
}

}  // namespace
}  // namespace fernhollow
