// File > "Import from Alteryx project" in a real main window on a real project: the chooser, the
// conversion, the name dialog, the stored flow and its Text Input table, the canvas, the review
// panel over the canvas with its locate strobe, and how the review ends.
#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineF>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "support/gtest_qtry.h"

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/flow_canvas/task_palette.h"
#include "core/shell/main_page_state.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "ui/alteryx_import/alteryx_import_command.h"
#include "ui/alteryx_import/alteryx_import_name_dialog.h"
#include "ui/alteryx_import/alteryx_import_review_panel.h"
#include "ui/canvas/canvas_task_strobe.h"
#include "ui/canvas/connector_item.h"
#include "ui/canvas/flow_canvas_scene.h"
#include "ui/canvas/task_tile_item.h"
#include "ui/canvas/task_tile_painter.h"
#include "ui/canvas/flow_canvas_view.h"
#include "ui/canvas/flow_workspace_view.h"
#include "ui/page/flow_file_controller.h"
#include "ui/page/flow_page.h"
#include "ui/runs/flow_model_run_host.h"
#include "ui/runs/flow_run_controller.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/shell_actions.h"
#include "ui/session/shell_controller.h"

namespace fernhollow {
namespace {

// Runs the whole import inside a real main window over a DuckDB project in a temporary directory.
// Small workflow files are written as XML, the menu action is triggered, and the file chooser and
// name dialog are answered as a user would. The rest happens asynchronously, so tests create a spy
// on importFinished before picking the file and look at the message bar, the stored rows, the
// model, the canvas and the review panel once it has counted. That signal also follows a failed or
// cancelled import. The database manager is one shared instance, so the fixture opens and closes a
// project around each test.
const QString kAlteryxImportWindowSuite = QStringLiteral("alteryx_import");

// Gives the first column of the first row as text, so numbers are compared as strings such as "1".
// A query without rows gives an empty string.
std::string scalar(const std::string& query) {
    const auto rows = DuckDbManager::instance().query(query);
    return rows.empty() ? "" : dbValueText(rows.front().value(0));
}

// Builds the XML of one tool at a canvas position. The properties go in as they are, so callers
// must escape them for XML themselves, for example &gt; for a greater-than sign.
std::string node(const std::string& id, const std::string& plugin, int x, int y, const std::string& properties = "") {
    return R"(<Node ToolID=")" + id + R"("><GuiSettings Plugin=")" + plugin + R"("><Position x=")" +
           std::to_string(x) + R"(" y=")" + std::to_string(y) + R"(" /></GuiSettings><Properties>)" + properties +
           "</Properties></Node>";
}

// Both ends use the same fixed anchor names, so a tool with several inputs, such as a Union,
// simply gets several of these to its one Input.
std::string connection(const std::string& from, const std::string& to) {
    return R"(<Connection><Origin ToolID=")" + from + R"(" Connection="Output" /><Destination ToolID=")" + to +
           R"(" Connection="Input" /></Connection>)";
}

// A Text Input of two vendors, a Filter on it, a tool nothing maps (kept as a Comment stub), and
// a Browse (ignored).
std::string vendorWorkflow() {
    // The second vendor tests two kinds of quoting at once: the ampersand is an XML entity that
    // must be decoded, and the apostrophe must survive being written to the database.
    const std::string textInput =
        R"(<Configuration><Fields><Field name="Vendor" /><Field name="Amount" /></Fields><Data>)"
        R"(<r><c>Acme</c><c>150</c></r><r><c>O'Brien &amp; Sons</c><c>90</c></r></Data></Configuration>)"
        R"(<Annotation><DefaultAnnotationText>Vendors</DefaultAnnotationText></Annotation>)";
    const std::string filter = R"(<Configuration><Expression>[Amount] &gt; 100</Expression></Configuration>)";
    // The tools form a chain, 1 to 2 to 3 to 4, so the unmapped tool 3 sits between a mapped tool
    // and an ignored one.
    return R"(<?xml version="1.0"?><AlteryxDocument yxmdVer="2020.1"><Nodes>)" +
           node("1", "AlteryxBasePluginsGui.TextInput.TextInput", 60, 100, textInput) +
           node("2", "AlteryxBasePluginsGui.Filter.Filter", 180, 100, filter) +
           node("3", "Vendor.Mystery.Mystery", 300, 100) +
           node("4", "AlteryxGuiToolkit.BrowseV2.BrowseV2", 420, 100) + "</Nodes><Connections>" + connection("1", "2") +
           connection("2", "3") + connection("3", "4") + "</Connections></AlteryxDocument>";
}

// Assembles the parts of the main window that the import needs and tears them down in a fixed
// order. Its helpers stand for the user's steps; a fatal assertion inside a helper returns from
// that helper only, and the test carries on.
class AlteryxImportWindowTest : public ::testing::Test {
protected:
    // The order matters: the project is opened and its schema made before the window is built on
    // the manager, and each later object takes references to ones made before it. The path can use
    // the directory because that member is declared first.
    AlteryxImportWindowTest() : path((dir / "Audit.qxj").string()) {
        DuckDbManager& manager = DuckDbManager::instance();
        manager.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
        window = std::make_unique<ui::MainWindow>(manager);
        window->resize(1280, 820);
        // The page state is told of the project separately from the database manager. The command
        // goes by the page state, as the test without a project shows.
        window->pageState().setProject(path);
        flowView = ui::FlowWorkspaceView::install(*window, model);
        host = std::make_unique<ui::FlowModelRunHost>(model);
        runs = std::make_unique<ui::FlowRunController>(*window, *host);
        shell = std::make_unique<ui::ShellController>(*window, std::nullopt);
        page = ui::FlowPage::install(*window, *shell, model, *runs);
        command = ui::AlteryxImportCommand::install(*window, *page);
        window->pageState().setViewMode(UiViewMode::ViewFlow);
        window->showMainPage();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // The controllers were given the window, so they go before it, and the window goes before the
    // project it was built on is closed. The run host and the model are left to member
    // destruction, which takes the host first.
    ~AlteryxImportWindowTest() override {
        shell.reset();
        runs.reset();
        window.reset();
        if (DuckDbManager::instance().isOpen()) DuckDbManager::instance().closeProject();
    }
    // Finds a visible widget by type and name, or null. Hidden ones are passed over because a
    // dialog that has been closed may still be a child of the window when the next one opens.
    template <class W>
    W* shown(const QString& name) {
        for (W* widget : window->findChildren<W*>(name)) {
            if (widget->isVisible()) return widget;
        }
        return nullptr;
    }
    QString barText() {
        auto* bar = ui::MessageBar::current(window.get());
        return bar ? bar->text() : QString();
    }
    // The file's stem becomes the proposed flow name: "Vendor checks.yxmd" proposes "Vendor
    // checks".
    std::filesystem::path write(const std::string& name, const std::string& text) {
        const auto file = dir / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete when its path is returned.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    // File > Import from Alteryx project, picking `file`.
    void pick(const std::filesystem::path& file) {
        QAction* action = window->actions().action(ShellCommand::importAlteryx);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        QFileDialog* chooser = nullptr;
        // The chooser is polled for, and the assignment within the condition keeps the pointer
        // that was found.
        QTRY_VERIFY((chooser = shown<QFileDialog>(QStringLiteral("alteryxWorkflowChooser"))) != nullptr);
        EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Select Alteryx Project / Workflow"));
        EXPECT_TRUE(chooser->nameFilters().join(" ").contains("*.yxmd *.yxmc *.yxwz *.json *.xml"));
        // The chooser's own signal is emitted in place of clicking through its file list. Closing
        // it afterwards keeps shown() from finding it again on a later pick.
        emit chooser->fileSelected(QString::fromStdString(file.string()));
        chooser->close();
    }
    // Waits up to ten seconds, as the workflow is read and converted before the dialog opens. The
    // wait's own result is dropped: a time-out leaves null, which the callers check.
    ui::AlteryxImportNameDialog* nameDialog() {
        ui::AlteryxImportNameDialog* dialog = nullptr;
        static_cast<void>(fernhollow::testing::waitForEvent([&] { return (dialog = shown<ui::AlteryxImportNameDialog>(QStringLiteral("alteryxImportNameDialog"))); },
                        10000));
        return dialog;
    }
    ui::FlowCanvasView* canvas() { return flowView->canvas(); }
    // Picks the file and takes the name the dialog proposes.
    void importUnderItsOwnName(const std::filesystem::path& file) {
        pick(file);
        ui::AlteryxImportNameDialog* dialog = nameDialog();
        ASSERT_NE(dialog, nullptr);
        QTest::keyClick(dialog->field(), Qt::Key_Return);
    }

    // Declared first and so destroyed last, after everything that works on the project file within
    // it.
    testing::TempDir dir;
    std::string path;
    // Outlives the window and the run host, which both work on it.
    FlowModel model;
    std::unique_ptr<ui::MainWindow> window;
    // This pointer, like the page and the command below, is not owned by the fixture and must not
    // be used once the window has been reset.
    ui::FlowWorkspaceView* flowView = nullptr;
    std::unique_ptr<ui::FlowModelRunHost> host;
    std::unique_ptr<ui::FlowRunController> runs;
    std::unique_ptr<ui::ShellController> shell;
    ui::FlowPage* page = nullptr;
    ui::AlteryxImportCommand* command = nullptr;
};

TEST_F(AlteryxImportWindowTest, TheWholeImportStoresLoadsAndReviewsTheFlow) {
    QSignalSpy finished(command, &ui::AlteryxImportCommand::importFinished);
    pick(write("Vendor checks.yxmd", vendorWorkflow()));
    ui::AlteryxImportNameDialog* dialog = nameDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->field()->text(), QStringLiteral("Vendor checks"));
    // Replaces the proposal with a name that has spaces around it; the checks below expect them
    // trimmed wherever the name is stored or shown.
    dialog->field()->setText(QStringLiteral("  Q1 Close "));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("importButton")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 15000);

    // Only the two ends of the message are compared, which leaves the mapped and comment counts
    // between them open.
    EXPECT_TRUE(barText().startsWith(QStringLiteral("Imported Alteryx flow \"Q1 Close\" (")));
    EXPECT_TRUE(barText().endsWith(QStringLiteral(" comments; 1 Text Input table created)"))) << barText().toStdString();
    const auto& state = window->pageState();
    ASSERT_TRUE(state.currentFlowId());
    EXPECT_EQ(state.currentFlowName(), std::optional<std::string>("Q1 Close"));
    EXPECT_TRUE(state.isSaved());
    // The name is checked in the page state and in the stored row, since either could be right
    // without the other.
    EXPECT_EQ(scalar("SELECT name FROM qxj_meta.flows WHERE flow_id = '" + *state.currentFlowId() + "'"), "Q1 Close");
    EXPECT_EQ(scalar("SELECT count(*) FROM qxj_meta.flows"), "1");
    // The Text Input table, named for the flow, holds the tool's rows as text.
    EXPECT_EQ(scalar("SELECT string_agg(Vendor || '=' || Amount, ',' ORDER BY Vendor) FROM Task001_Q1_Close"),
              "Acme=150,O'Brien & Sons=90");
    const AnalyticsTask* open = model.task("Task001");
    ASSERT_NE(open, nullptr);
    // The table's name joins the task id and the flow's name, with the space turned into an
    // underscore: Task001 and "Q1 Close" give Task001_Q1_Close.
    EXPECT_EQ(open->inputData, "Task001_Q1_Close");
    EXPECT_NE(model.task("Task003"), nullptr) << "the unmapped tool keeps its connections as a Comment stub";
    // The workflow has three connections, and the two among tools 1, 2 and 3 must be there
    // whatever becomes of the one to the ignored Browse.
    EXPECT_GE(model.connections().size(), 2u);

    // The review panel lies over the canvas's top right corner, below the view's own Close.
    ui::AlteryxImportReviewPanel* panel = command->panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisible());
    // The viewport's and the panel's rectangles are compared directly, which works only while both
    // are in the coordinates of the same parent, the canvas view.
    const QRect area = canvas()->viewport()->geometry();
    EXPECT_EQ(area.right() - panel->geometry().right(), ui::AlteryxImportCommand::kPanelMargin);
    auto* close = canvas()->viewport()->findChild<QToolButton*>(QStringLiteral("workspaceCloseButton"));
    ASSERT_NE(close, nullptr);
    EXPECT_GT(panel->geometry().top(), close->geometry().bottom());
    EXPECT_GE(panel->width(), 380);
    EXPECT_LE(panel->width(), 440);
    testing::saveScreenshot(window.get(), kAlteryxImportWindowSuite, QStringLiteral("imported_flow_with_review"));

    // Locating rows: a placed task is panned to and strobed for a while; the others say why not.
    const auto& rows = command->reviewRows();
    // Returns an iterator into the command's own rows. Ending the review empties them, so no
    // iterator may be used after that; rows that the test changes are copied first.
    const auto find = [&rows](auto pred) {
        return std::find_if(rows.begin(), rows.end(), pred);
    };
    const auto stub = find([](const AlteryxImportMappingRow& row) { return row.taskId == std::string("Task003"); });
    ASSERT_NE(stub, rows.end());
    command->locateRow(*stub);
    ASSERT_TRUE(command->strobe()->isActive());
    EXPECT_EQ(command->strobe()->strobedTask(), std::optional<std::string>("Task003"));
    // The strobe is active before it has any strength, so the picture waits until there is
    // something to see.
    QTRY_VERIFY_WITH_TIMEOUT(command->strobe()->strength() > 0.0, 2000);
    testing::saveScreenshot(window.get(), kAlteryxImportWindowSuite, QStringLiteral("strobed_task"));
    // Another row strobed meanwhile takes over, with its own full time.
    const auto textInput = find([](const AlteryxImportMappingRow& row) { return row.taskId == std::string("Task001"); });
    ASSERT_NE(textInput, rows.end());
    // Lets the first strobe run for 1.5 seconds before the second row takes over.
    QTest::qWait(1500);
    command->locateRow(*textInput);
    EXPECT_EQ(command->strobe()->strobedTask(), std::optional<std::string>("Task001"));
    // At this point the first strobe would have ended about half a second ago, as 1500 + length -
    // 1000 is 500 ms past its length. The second has roughly a second left, so it must still be
    // active, and the 2500 ms limit below covers its end.
    QTest::qWait(ui::CanvasTaskStrobe::kLengthMs - 1000);
    EXPECT_TRUE(command->strobe()->isActive()) << "the first strobe's end does not cut the second short";
    QTRY_VERIFY_WITH_TIMEOUT(!command->strobe()->isActive(), 2500);
    EXPECT_FALSE(command->strobe()->strobedTask());

    // A copy of a real row without its task id stands for an item that has no place on the canvas.
    AlteryxImportMappingRow unplaced = *stub;
    unplaced.taskId.reset();
    command->locateRow(unplaced);
    EXPECT_EQ(barText(), QStringLiteral("This item was not placed on the canvas"));
    // This id is set but not in the model, which is a different case from having none and gets a
    // different message.
    unplaced.taskId = "Task404";
    command->locateRow(unplaced);
    EXPECT_EQ(barText(), QStringLiteral("Task Task404 is not on the current flow"));

    // A task lying where the panel stands, which the canvas cannot scroll out from under it: once
    // located it is uncovered, the panel moving to the canvas's other side.
    const QPoint under = panel->geometry().center() - canvas()->viewport()->geometry().topLeft();
    const QPointF at = canvas()->mapToScene(under);
    // The scene point beneath the panel's centre is shifted 60 left and 50 up, so that the tile's
    // body and not just its corner lies under the panel.
    const std::string hidden = model.addTask(*TaskPalette::find("Sort Data"), Point{at.x() - 60, at.y() - 50});
    // The tile is made in answer to the change in the model, so it may take a moment to appear in
    // the scene.
    QTRY_VERIFY(canvas()->canvasScene()->tileFor(hidden) != nullptr);
    // Carries the tile's rectangle from scene to viewport to canvas view coordinates, where the
    // panel's geometry lives. It is worked out anew on each call because both the view and the
    // panel can move.
    const auto covered = [&] {
        const QRect tile = canvas()->mapFromScene(canvas()->canvasScene()->tileFor(hidden)->sceneBoundingRect()).boundingRect();
        return tile.translated(canvas()->viewport()->geometry().topLeft()).intersects(panel->geometry());
    };
    // Without this check the wait below would also pass for a tile that was never covered.
    ASSERT_TRUE(covered());
    AlteryxImportMappingRow underPanel = *stub;
    underPanel.taskId = hidden;
    command->locateRow(underPanel);
    QTRY_VERIFY_WITH_TIMEOUT(!covered(), 3000);
    // The margin on the left shows that the panel changed sides, and that the tile was not merely
    // scrolled clear.
    EXPECT_EQ(panel->geometry().left() - canvas()->viewport()->geometry().left(), ui::AlteryxImportCommand::kPanelMargin);
    testing::saveScreenshot(window.get(), kAlteryxImportWindowSuite, QStringLiteral("located_task_uncovered"));

    // Done ends the review for good.
    QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("doneButton")), Qt::LeftButton);
    // The panel is taken down after the click and not necessarily within it, so its end is polled
    // for.
    QTRY_VERIFY(command->panel() == nullptr);
    EXPECT_TRUE(command->reviewRows().empty());
}

TEST_F(AlteryxImportWindowTest, AnotherFlowLoadedEndsTheReview) {
    QSignalSpy finished(command, &ui::AlteryxImportCommand::importFinished);
    pick(write("Vendors.yxmd", vendorWorkflow()));
    ui::AlteryxImportNameDialog* dialog = nameDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 15000);
    ASSERT_NE(command->panel(), nullptr);
    const std::string imported = *window->pageState().currentFlowId();
    // A row is located before the load, so that the check on the strobe below covers more than a
    // strobe nobody had asked for.
    command->locateRow(command->reviewRows().front());
    // The same stored flow loaded again counts as another load.
    bool loaded = false;
    page->files().loadFlowFromProject(imported, [&loaded](bool ok) { loaded = ok; });
    // The flag holds the load's result, so a load that fails runs into the time limit instead of
    // passing.
    QTRY_VERIFY_WITH_TIMEOUT(loaded, 10000);
    // No further wait: the review has to be over by the time the load has reported success.
    EXPECT_EQ(command->panel(), nullptr);
    EXPECT_FALSE(command->strobe()->isActive());
    EXPECT_TRUE(command->reviewRows().empty());
}

// The canvas's Close ends the review with the flow: while a review is open its tip says so, as the
// panel does beside Done; once the review is over it is a plain Close again.
TEST_F(AlteryxImportWindowTest, TheCanvasCloseSaysTheReviewEndsWithTheFlow) {
    QSignalSpy finished(command, &ui::AlteryxImportCommand::importFinished);
    auto* close = canvas()->viewport()->findChild<QToolButton*>(QStringLiteral("workspaceCloseButton"),
                                                                Qt::FindDirectChildrenOnly);
    // The same button is kept throughout the test, so its changing tip is read from one pointer
    // before, during and after the review.
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close"));
    importUnderItsOwnName(write("Vendors.yxmd", vendorWorkflow()));
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 15000);
    ASSERT_NE(command->panel(), nullptr);
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close the flow: its Alteryx import review closes for good"));
    auto* forGood = command->panel()->findChild<QLabel*>(QStringLiteral("doneClosesForGood"));
    ASSERT_NE(forGood, nullptr);
    EXPECT_TRUE(forGood->text().contains(QStringLiteral("closing this flow or opening another one")));
    testing::saveScreenshot(window.get(), kAlteryxImportWindowSuite, QStringLiteral("review_close_says_it_ends"));
    QTest::mouseClick(close, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(command->panel() == nullptr, 10000);
    // Closing the flow also leaves the flow view, so the review has nothing left to refer to.
    EXPECT_EQ(window->pageState().viewMode(), UiViewMode::Blank);
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close"));
}

// A lone Filter is mapped directly, which leaves no row for the user to judge.
TEST_F(AlteryxImportWindowTest, AnImportWithNothingToReviewShowsNoPanel) {
    QSignalSpy finished(command, &ui::AlteryxImportCommand::importFinished);
    const std::string filter = R"(<Configuration><Expression>[Amount] &gt; 100</Expression></Configuration>)";
    pick(write("Only a filter.yxmd", R"(<?xml version="1.0"?><AlteryxDocument><Nodes>)" +
                                         node("1", "AlteryxBasePluginsGui.Filter.Filter", 60, 100, filter) +
                                         "</Nodes><Connections/></AlteryxDocument>"));
    ui::AlteryxImportNameDialog* dialog = nameDialog();
    ASSERT_NE(dialog, nullptr);
    // With nothing to review the dialog's summary stops after the Comments count.
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("summaryLine"))->text(),
              QStringLiteral("1 QXJ task(s) · 0 Comment(s)"));
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 15000);
    // Compared in full, because the message must also lack the part about created tables when
    // there was no Text Input.
    EXPECT_EQ(barText(), QStringLiteral("Imported Alteryx flow \"Only a filter\" (1 mapped, 0 comments)"));
    EXPECT_EQ(command->panel(), nullptr);
    EXPECT_EQ(model.tasks().size(), 1u);
}

TEST_F(AlteryxImportWindowTest, AFailedTextInputTableStaysOnViewAndTheFlowIsStillStored) {
    QSignalSpy finished(command, &ui::AlteryxImportCommand::importFinished);
    // The table's name is taken by a view: the table cannot be made.
    DuckDbManager::instance().execute("CREATE VIEW Task001_Clash AS SELECT 1 AS x");
    // The clash comes from the file's name: the flow "Clash" and tool 1 give Task001_Clash, which
    // is what the view is called.
    const std::string textInput =
        R"(<Configuration><Fields><Field name="Vendor" /></Fields><Data><r><c>Acme</c></r></Data></Configuration>)";
    pick(write("Clash.yxmd", R"(<?xml version="1.0"?><AlteryxDocument><Nodes>)" +
                                 node("1", "AlteryxBasePluginsGui.TextInput.TextInput", 60, 100, textInput) +
                                 "</Nodes><Connections/></AlteryxDocument>"));
    ui::AlteryxImportNameDialog* dialog = nameDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 15000);
    // What follows the colon is the reason for the failure and is left out of the comparison.
    EXPECT_TRUE(barText().startsWith(QStringLiteral("Flow imported, but Text Input table create failed: ")))
        << barText().toStdString();
    // A warning and not an error, since the flow itself was stored, as the checks below confirm.
    EXPECT_EQ(ui::MessageBar::current(window.get())->kind(), ui::MessageBar::Kind::warning);
    ASSERT_TRUE(window->pageState().currentFlowId());
    EXPECT_EQ(scalar("SELECT name FROM qxj_meta.flows"), "Clash");
    EXPECT_TRUE(window->pageState().isSaved());
    EXPECT_EQ(model.tasks().size(), 1u);
    // The failed table does not keep the review from opening.
    EXPECT_NE(command->panel(), nullptr);
}

// One spy serves the whole test, so its count runs on: 1 after the unreadable file, 2 after the
// cancelled dialog.
TEST_F(AlteryxImportWindowTest, WhatStopsTheImportBeforeAnythingIsWritten) {
    QSignalSpy finished(command, &ui::AlteryxImportCommand::importFinished);
    // A file that is no workflow.
    pick(write("notes.xml", "<notes>hello</notes>"));
    // The import reports that it has finished even when the file cannot be read, so callers need
    // not tell failure from success to know it is over.
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 10000);
    EXPECT_TRUE(barText().startsWith(QStringLiteral("Could not read Alteryx workflow: "))) << barText().toStdString();
    EXPECT_EQ(ui::MessageBar::current(window.get())->kind(), ui::MessageBar::Kind::error);

    // A cancelled name dialog.
    pick(write("Vendors.yxmd", vendorWorkflow()));
    ui::AlteryxImportNameDialog* dialog = nameDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
    QTRY_VERIFY(finished.count() == 2);
    // Cancelling must leave both the stored flows and the model on the canvas as empty as before.
    EXPECT_EQ(scalar("SELECT count(*) FROM qxj_meta.flows"), "0");
    EXPECT_TRUE(model.tasks().empty());
    EXPECT_EQ(command->panel(), nullptr);

    // Without a project the menu command says so; in ACL mode it does nothing.
    window->pageState().setProject(std::nullopt);
    // The command is called directly here instead of through its menu action. The database is
    // still open; only the page state says there is no project.
    command->importFromAlteryxProject();
    EXPECT_EQ(barText(), QStringLiteral("No Fernhollow project is currently open"));
    window->pageState().resetForMode(AppMode::ACL_Analytics);
    // A known text is put in the bar first. Otherwise the message from the step above would still
    // be there, and silence could not be told from the same message shown again.
    ui::MessageBar::show(window.get(), QStringLiteral("before"), ui::MessageBar::Kind::info);
    command->importFromAlteryxProject();
    EXPECT_EQ(barText(), QStringLiteral("before"));
    // No chooser may open either, so the command has stopped before its first step.
    EXPECT_EQ(shown<QFileDialog>(QStringLiteral("alteryxWorkflowChooser")), nullptr);
}

// The same file is imported three times: once freely, once refused at the question, and once with
// the replacement accepted.
TEST_F(AlteryxImportWindowTest, ReimportingAsksBeforeReplacingTheFlowAndItsTable) {
    QSignalSpy finished(command, &ui::AlteryxImportCommand::importFinished);
    const auto file = write("Vendors.yxmd", vendorWorkflow());
    importUnderItsOwnName(file);
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 15000);
    const std::string flowId = *window->pageState().currentFlowId();
    // This row marks the table as the user's own: it must survive a Cancel and be gone after a
    // replacement.
    DuckDbManager::instance().execute("INSERT INTO Task001_Vendors VALUES ('Mine', 1)");

    // The same name again: the user is asked, and Cancel writes nothing.
    importUnderItsOwnName(file);
    QMessageBox* box = nullptr;
    // The first import went through without a question, since neither the flow nor the table
    // existed then.
    QTRY_VERIFY_WITH_TIMEOUT((box = shown<QMessageBox>(QStringLiteral("alteryxReplaceExisting"))) != nullptr, 15000);
    EXPECT_EQ(box->text(), QStringLiteral("A flow named \"Vendors\" and the table \"Task001_Vendors\" already exist in "
                                          "the project. Replace them with the imported workflow?"));
    QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("alteryxReplaceExistingNo")), Qt::LeftButton);
    QTRY_VERIFY(finished.count() == 2);
    EXPECT_EQ(scalar("SELECT count(*) FROM qxj_meta.flows"), "1");
    // Two imported rows and the added one: the table was not touched.
    EXPECT_EQ(scalar("SELECT count(*) FROM Task001_Vendors"), "3");

    // Replace stores the workflow over the same flow row and makes the table afresh.
    importUnderItsOwnName(file);
    // The pointer is fetched again because each import asks with a box of its own, and only a
    // visible one is returned.
    QTRY_VERIFY_WITH_TIMEOUT((box = shown<QMessageBox>(QStringLiteral("alteryxReplaceExisting"))) != nullptr, 15000);
    QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("alteryxReplaceExistingYes")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 3, 15000);
    EXPECT_EQ(scalar("SELECT count(*) FROM qxj_meta.flows"), "1");
    // The flow keeps its id, so the replacement changed the existing row and did not delete it and
    // add another.
    EXPECT_EQ(scalar("SELECT flow_id FROM qxj_meta.flows"), flowId);
    EXPECT_EQ(window->pageState().currentFlowId(), std::optional<std::string>(flowId));
    // The added row is gone, which shows that the table was made anew and not appended to.
    EXPECT_EQ(scalar("SELECT string_agg(Vendor, ',' ORDER BY Vendor) FROM Task001_Vendors"), "Acme,O'Brien & Sons");
    EXPECT_NE(model.task("Task001"), nullptr);
}

// A workflow whose tools the import cannot carry over as they computed: the review says what is
// left out, and the stored flow holds no credential.
TEST_F(AlteryxImportWindowTest, TheReviewNamesWhatTheConversionLeavesOut) {
    QSignalSpy finished(command, &ui::AlteryxImportCommand::importFinished);
    // The space in the field's name is there to force a renaming that the review then has to
    // report.
    const std::string textInput =
        R"(<Configuration><Fields><Field name="Vendor Name" /></Fields><Data><r><c> Acme</c></r></Data></Configuration>)";
    // The raw strings use the delimiter x because the expression ends in a parenthesis followed by
    // a quote, which would close a plain raw string early.
    const std::string formula =
        R"x(<Configuration><FormulaFields><FormulaField field="Label" expression="TitleCase([Vendor Name])" )x"
        R"x(type="V_WString"/></FormulaFields></Configuration>)x";
    // The header's value is a credential and must not reach the stored flow; the review is to name
    // the header only.
    const std::string download =
        R"(<Configuration><Headers><NameValues><NameValue name="Authorization" value="Basic dXNlcjpwYXNz"/>)"
        R"(</NameValues></Headers></Configuration>)";
    const std::string output = R"(<Configuration><File value="C:\out\vendors.yxdb"/></Configuration>)";
    importUnderItsOwnName(write(
        "Vendor review.yxmd",
        R"(<?xml version="1.0"?><AlteryxDocument yxmdVer="2020.1"><Nodes>)" +
            node("1", "AlteryxBasePluginsGui.TextInput.TextInput", 60, 100, textInput) +
            node("2", "AlteryxBasePluginsGui.Formula.Formula", 180, 100, formula) +
            node("3", "AlteryxBasePluginsGui.Download.Download", 300, 100, download) +
            node("4", "AlteryxBasePluginsGui.DbFileOutput.DbFileOutput", 420, 100, output) + "</Nodes><Connections>" +
            connection("1", "2") + connection("2", "3") + connection("3", "4") + "</Connections></AlteryxDocument>"));
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 15000);
    ASSERT_NE(command->panel(), nullptr);
    // The notes are joined into one text, so a phrase may come from any row; the test does not fix
    // which row says what.
    std::string notes;
    for (const auto& row : command->reviewRows()) notes += row.note + "\n";
    for (const char* part : {"Field names changed: Vendor Name → Vendor_Name", "The function TitleCase",
                             "the Authorization header", "an Alteryx database file (.yxdb)"}) {
        EXPECT_NE(notes.find(part), std::string::npos) << part << " in " << notes;
    }
    // The Download's Comments stub is stored, without its Authorization value.
    EXPECT_EQ(scalar("SELECT count(*) FROM qxj_meta.flows WHERE flow_json LIKE '%Download.Download%'"), "1");
    // This zero means something only together with the count above it: the tool's stub was found
    // in the stored flow, so the value was left out and not lost along with the whole tool.
    EXPECT_EQ(scalar("SELECT count(*) FROM qxj_meta.flows WHERE flow_json LIKE '%dXNlcjpwYXNz%'"), "0");
    testing::saveScreenshot(window.get(), QStringLiteral("alteryx"), QStringLiteral("review_of_what_is_left_out"));
}

// A converted canvas reads at a glance: no connector runs under a tile other than its own two,
// and the order badges of an Append's three inputs stand apart, clear of every card.
TEST_F(AlteryxImportWindowTest, ConvertedConnectorsRunUnderNoTileAndTheAppendsBadgesStandApart) {
    QSignalSpy finished(command, &ui::AlteryxImportCommand::importFinished);
    // Builds the configuration of a Text Input with a single field and a single row, so that both
    // inputs of the Union share the field Vendor.
    const auto textInput = [](const char* field, const char* value) {
        return std::string(R"(<Configuration><Fields><Field name=")") + field + R"(" /></Fields><Data><r><c>)" + value +
               "</c></r></Data></Configuration>";
    };
    const std::string sort =
        R"(<Configuration><SortInfo><Field field="Vendor" order="Ascending" /></SortInfo></Configuration>)";
    // T1 feeds a chain of two sorts and, past them, the Union itself; T2 feeds the Union too.
    importUnderItsOwnName(write(
        "Three inputs.yxmd",
        R"(<?xml version="1.0"?><AlteryxDocument yxmdVer="2020.1"><Nodes>)" +
            node("1", "AlteryxBasePluginsGui.TextInput.TextInput", 60, 100, textInput("Vendor", "Acme")) +
            node("2", "AlteryxBasePluginsGui.Sort.Sort", 180, 100, sort) +
            node("3", "AlteryxBasePluginsGui.Sort.Sort", 300, 100, sort) +
            node("4", "AlteryxBasePluginsGui.TextInput.TextInput", 60, 220, textInput("Vendor", "Zed")) +
            node("5", "AlteryxBasePluginsGui.Union.Union", 420, 160) + "</Nodes><Connections>" + connection("1", "2") +
            connection("2", "3") + connection("3", "5") + connection("4", "5") + connection("1", "5") +
            "</Connections></AlteryxDocument>"));
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 15000);
    // Takes the panel off the canvas before the canvas is measured and pictured.
    command->dismissReview();
    const AnalyticsTask* append = model.task("Task005");
    ASSERT_NE(append, nullptr);
    ASSERT_EQ(append->type, "Append");
    // The three inputs come from tools 3, 4 and 1, the last one passing the whole chain of sorts.
    ASSERT_EQ(append->inputConnections.size(), 3u);
    ui::FlowCanvasScene* scene = canvas()->canvasScene();
    ASSERT_NE(scene, nullptr);
    // Lets pending updates of the scene run, so that tiles and curves are in their final places.
    QCoreApplication::processEvents();

    // The card is only the part of the tile given by cardArea(), carried into scene coordinates,
    // where the curves and the badges are measured too.
    std::map<std::string, QRectF> cards;
    for (const auto& task : model.tasks()) {
        ui::TaskTileItem* tile = scene->tileFor(task.id);
        ASSERT_NE(tile, nullptr) << task.id;
        cards[task.id] = tile->mapRectToScene(ui::TaskTilePainter::cardArea());
    }
    std::vector<std::pair<std::string, QPointF>> badges;
    for (const auto& c : model.connections()) {
        ui::ConnectorItem* item = scene->connectorFor({c.sourceTaskId, c.targetTaskId});
        ASSERT_NE(item, nullptr);
        const ConnectorCurve& curve = item->curve();
        for (const auto& [id, card] : cards) {
            // A connector begins and ends at its own two cards, so touching those is expected.
            if (id == c.sourceTaskId || id == c.targetTaskId) continue;
            // The curve is sampled every 3 units of its length, so a stretch of 3 units or more
            // inside a card is sure to be hit. The first hit ends the test, and its message names
            // the place.
            for (double at = 0; at <= curve.length(); at += 3) {
                const Point p = curve.pointAtLength(at);
                ASSERT_FALSE(card.contains(QPointF(p.x, p.y)))
                    << c.sourceTaskId << " -> " << c.targetTaskId << " runs under " << id << " at " << p.x << "," << p.y;
            }
        }
        if (item->badge()) badges.emplace_back(item->badge()->text.toStdString(), item->badge()->centre);
    }
    // There are five connections but only three badges: the single inputs of the two sorts carry
    // none.
    ASSERT_EQ(badges.size(), 3u);
    // A badge is a disc of radius 11.
    for (std::size_t i = 0; i < badges.size(); ++i) {
        // Starting at i + 1 compares each pair once, which makes three pairs for three badges.
        for (std::size_t j = i + 1; j < badges.size(); ++j) {
            // Two discs of radius 11 are clear of each other from 11 + 11 = 22 between their
            // centres; just touching is allowed.
            EXPECT_GE(QLineF(badges[i].second, badges[j].second).length(), 22.0)
                << "badges " << badges[i].first << " and " << badges[j].first;
        }
        for (const auto& [id, card] : cards) {
            // Growing the card by the radius on every side turns the question whether the disc
            // touches the card into whether its centre lies in the larger rectangle.
            EXPECT_FALSE(card.adjusted(-11, -11, 11, 11).contains(badges[i].second)) << "badge " << badges[i].first << " on " << id;
        }
    }
    testing::saveScreenshot(window.get(), QStringLiteral("alteryx"), QStringLiteral("append_of_three_inputs"));
}

// What the window shows, as painted into its backing store: a panel painted once and not
// repainted over would show here, not in a fresh rendering.
QImage paintedWindow(QWidget* window) {
    // Repaints that are still pending must reach the window first, or the picture would show an
    // older state.
    QCoreApplication::processEvents();
    // Reads the pixels from the screen instead of asking the widget to draw itself again. RGB32
    // has no meaningful alpha, so pixels can be compared as whole values.
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

TEST_F(AlteryxImportWindowTest, TheCanvasIsRepaintedWhereTheClosedReviewStood) {
    QSignalSpy finished(command, &ui::AlteryxImportCommand::importFinished);
    importUnderItsOwnName(write("Vendors.yxmd", vendorWorkflow()));
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 15000);
    ui::AlteryxImportReviewPanel* panel = command->panel();
    ASSERT_NE(panel, nullptr);
    // The message bar could lie over the compared area and would show in one picture but not in
    // the other.
    if (auto* bar = ui::MessageBar::current(window.get())) bar->hide();
    QWidget* viewport = canvas()->viewport();
    // The panel's geometry is in canvas view coordinates; subtracting the viewport's position
    // gives viewport coordinates, and the intersection drops whatever lies outside it.
    const QRect stood = panel->geometry().translated(-viewport->pos()).intersected(viewport->rect());
    ASSERT_FALSE(stood.isEmpty());
    // The panel has to have been painted once before it is closed, or there would be nothing left
    // behind to detect.
    QTest::qWait(100);

    QTest::mouseClick(panel->findChild<QToolButton*>(QStringLiteral("closeReviewButton")), Qt::LeftButton);
    QTRY_VERIFY(command->panel() == nullptr);
    QTest::qWait(100);
    const QImage painted = paintedWindow(window.get());
    const QString folder = QStringLiteral(FERNHOLLOW_BINARY_DIR) + QStringLiteral("/screens/alteryx");
    ASSERT_TRUE(QDir().mkpath(folder));
    painted.save(folder + QStringLiteral("/review_closed.png"));
    // Draws the viewport anew, which gives the reference for what the area should look like
    // without the panel.
    const QImage fresh = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The window picture starts at the window's corner and the viewport picture at the viewport's,
    // so this offset lines them up.
    const QPoint origin = viewport->mapTo(window.get(), QPoint(0, 0));
    int differing = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, so both loops
    // include them.
    for (int y = stood.top(); y <= stood.bottom(); ++y) {
        for (int x = stood.left(); x <= stood.right(); ++x) {
            if (painted.pixel(origin + QPoint(x, y)) != fresh.pixel(x, y)) ++differing;
        }
    }
    // Less than one pixel in a hundred may differ: an area of 400 by 600 has 240000 pixels and
    // allows fewer than 2400. A panel left standing would change far more.
    EXPECT_LT(differing, stood.width() * stood.height() / 100) << "of " << stood.width() * stood.height();
}

}  // namespace
}  // namespace fernhollow
