// The guided tour on the real main window: the offer when a project opens, the step panel and
// the dim layer with its hole over the step's control, Next, Back, Skip step and Cancel, the
// overlay following resizes and drags, the routes of Add Table and New Flow, the CSV import
// coach over the wizard with the sample file, and the completion dialog.
#include <QPlainTextEdit>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/flow_canvas/flow_model.h"
#include "core/flow_canvas/task_palette.h"
#include "core/models/app_settings.h"
#include "core/shell/main_page_state.h"
#include "core/tour/ftx_controller.h"
#include "support/gtest_qtry.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "ui/canvas/flow_workspace_view.h"
#include "ui/dialogs/new_flow_name_dialog.h"
#include "ui/importers/csv_import_screen.h"
#include "ui/page/flow_page.h"
#include "ui/runs/command_log_inline_view.h"
#include "ui/runs/flow_model_run_host.h"
#include "ui/runs/flow_run_controller.h"
#include "ui/shell/main_page_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/shell_actions.h"
#include "ui/session/shell_controller.h"
#include "ui/shell/setup_guide_panel.h"
#include "ui/sidebar/sidebar_controller.h"
#include "ui/sidebar/sidebar_page_link.h"
#include "ui/tour/first_time_walkthrough.h"
#include "ui/tour/ftx_csv_import_coach_panel.h"
#include "ui/tour/ftx_integration.h"
#include <QDir>
#include <QFile>

#include "ui/tour/ftx_overlay.h"
#include "ui/tour/ftx_step_highlight.h"
#include "ui/tour/ftx_step_media_slot.h"
#include "ui/tour/ftx_step_panel.h"
#include "ui/tour/ftx_targets.h"
#include "ui/viewer/table_data_view.h"

namespace fernhollow::ui {
namespace {

using S = FtxStepId;
using testing::saveScreenshot;

// Passed to each saveScreenshot call here, so the pictures of all these tests share one suite
// name.
const QString kTourWindowSuite = QStringLiteral("tour");

// The window as the application wires it, on a project with one table.
class TourWindowTest : public ::testing::Test {
protected:
    // Builds the window from the inside out, because each install takes what the earlier lines
    // made: the run controller needs the host, the flow page needs the shell and the runs, and the
    // tour comes last since it takes the page's files() too. A failed ASSERT here keeps the test
    // body from running, while TearDown still runs.
    void SetUp() override {
        path = (dir / "Audit.qxj").string();
        db.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(db);
        // range(1, 21) leaves out its end, so the table has 20 rows: id 1 to 20 and amount 10 to
        // 200. The filter test further down relies on these amounts.
        db.execute("CREATE TABLE sales AS SELECT i AS id, i * 10 AS amount FROM range(1, 21) r(i)");
        window = std::make_unique<MainWindow>(db);
        window->resize(1280, 800);
        workspace = FlowWorkspaceView::install(*window, model);
        host = std::make_unique<FlowModelRunHost>(model);
        runs = std::make_unique<FlowRunController>(*window, *host);
        shell = std::make_unique<ShellController>(*window, std::nullopt);
        page = FlowPage::install(*window, *shell, model, *runs);
        sidebar = SidebarController::install(*window);
        linkSidebarToFlowPage(*sidebar, *page, *runs);
        TableDataView::install(*window);
        CommandLogInlineView::install(*window);
        tourUi = FtxIntegration::install(*window, *shell, model, page->files(), *runs);
        window->showMainPage();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // wait() returns true only for a signal that arrives while it is waiting, so this counts
        // on the sidebar reloading from the event loop after setProject has returned, not inside
        // the call.
        QSignalSpy reloaded(sidebar, &SidebarController::reloaded);
        window->pageState().setProject(path);
        ASSERT_TRUE(reloaded.wait(5000));
    }
    // Ends the tour first, while the shell and its settings still exist, then drops the shell and
    // the run controller before the window they were built on. The database is closed last, so the
    // next test can open a project of its own.
    void TearDown() override {
        tour().completeWalkthrough();  // the one controller outlives each test's window
        shell.reset();
        runs.reset();
        window.reset();
        if (db.isOpen()) db.closeProject();
    }
    // One shared instance for the whole process: a step or success left over by one test would be
    // seen by the next if TearDown did not finish the tour.
    static FtxController& tour() { return FtxController::instance(); }
    // The live settings in the shell's root state, not a copy: tests write flags here before an
    // opening and read back what the tour stored.
    AppSettings& settings() { return shell->rootState().settings(); }
    QWidget* mainPage() const { return window->mainPage(); }
    // Null once the tour has ended, which the Cancel and completion tests check. The two helpers
    // below go through it without a test for null, so they may be called only while a tour is
    // running.
    FtxStepPanel* panel() const { return tourUi->overlay()->panel(); }
    FtxDimLayer* dim() const { return tourUi->overlay()->dimLayer(); }
    // The label must exist in the panel; a name that matches nothing would be a null dereference,
    // not a failed expectation.
    QString panelText(const char* name) const { return panel()->findChild<QLabel*>(QLatin1String(name))->text(); }
    QPushButton* panelButton(const char* name) const { return panel()->findChild<QPushButton*>(QLatin1String(name)); }
    // The control's rectangle in the page, as the hole must cover it.
    QRect rectOf(const QString& name) const {
        auto* widget = mainPage()->findChild<QWidget*>(name);
        // A missing control gives a null rectangle, and QRect::contains is false for one. A check
        // that the hole contains the control therefore fails when the control is not there, rather
        // than passing by accident.
        return widget ? QRect(widget->mapTo(mainPage(), QPoint(0, 0)), widget->size()) : QRect();
    }
    // Restarts at the first step and skips forward until the wanted one is current, also when a
    // tour is already running. The steps passed over are not carried out, so nothing they would
    // create exists. The step has to be one that skipping reaches, as the loop has no other exit.
    void goTo(S step) {
        tour().startWalkthrough();
        while (tour().currentStep() != step) tour().skipCurrentStep();
    }
    // Finds the first visible descendant of the window with this type and name; an empty name
    // matches any. Dialogs that are closed but not yet deleted are passed over, so null means that
    // none is on screen, and QTRY_VERIFY can poll it until one opens.
    template <class W>
    W* shown(const QString& name = QString()) {
        for (W* widget : window->findChildren<W*>(name)) {
            if (widget->isVisible()) return widget;
        }
        return nullptr;
    }

    // Members are destroyed in reverse order, so the folder that holds the project file outlives
    // all the others.
    testing::TempDir dir;
    std::string path;
    DuckDbManager& db = DuckDbManager::instance();
    // Declared before the window and the run host, which are built on it, so that it is destroyed
    // after both.
    FlowModel model;
    std::unique_ptr<MainWindow> window;
    FlowWorkspaceView* workspace = nullptr;
    std::unique_ptr<FlowModelRunHost> host;
    std::unique_ptr<FlowRunController> runs;
    std::unique_ptr<ShellController> shell;
    FlowPage* page = nullptr;
    SidebarController* sidebar = nullptr;
    FtxIntegration* tourUi = nullptr;
};

TEST_F(TourWindowTest, TheOfferAtTheFirstProjectOpeningStartsTheTour) {
    EXPECT_TRUE(window->actions().action(ShellCommand::buildFirstAnalysis)->isEnabled());
    // SetUp sets the project on the page state only, so the shell's signal is sent by hand to play
    // the opening that brings the offer.
    emit shell->projectOpened(QString::fromStdString(path));
    QDialog* welcome = nullptr;
    QTRY_VERIFY((welcome = shown<QDialog>(QStringLiteral("ftxWelcomeDialog"))) != nullptr);
    saveScreenshot(welcome, kTourWindowSuite, QStringLiteral("welcome_dialog"));
    welcome->findChild<QPushButton*>(QStringLiteral("ftxWelcomeStart"))->click();
    EXPECT_TRUE(tour().active());
    EXPECT_EQ(tour().currentStep(), S::importData);
    EXPECT_EQ(settings().ftxCurrentStep, "importData");
    // A second opening in the same run offers nothing.
    tour().skipPermanently();
    // Takes back the flag that skipPermanently has just set. Otherwise the missing dialog could be
    // put down to the stored refusal, and the check would say nothing about the second opening.
    settings().ftxSkippedPermanently = false;
    emit shell->projectOpened(QString::fromStdString(path));
    // There is no signal to wait for when nothing should happen, so the event loop gets a fixed
    // time in which a dialog could appear.
    QTest::qWait(50);
    EXPECT_EQ(shown<QDialog>(QStringLiteral("ftxWelcomeDialog")), nullptr);
}

TEST_F(TourWindowTest, SkipAtTheOfferCancelsForGoodButTheHelpMenuStartsAgain) {
    settings().ftxCompleted = false;
    emit shell->projectOpened(QString::fromStdString(path));
    QDialog* welcome = nullptr;
    QTRY_VERIFY((welcome = shown<QDialog>(QStringLiteral("ftxWelcomeDialog"))) != nullptr);
    welcome->findChild<QPushButton*>(QStringLiteral("ftxWelcomeSkip"))->click();
    EXPECT_FALSE(tour().active());
    EXPECT_TRUE(settings().ftxSkippedPermanently);

    // From the Help menu, Skip leaves the flags; Start clears them.
    window->actions().action(ShellCommand::buildFirstAnalysis)->trigger();
    QTRY_VERIFY((welcome = shown<QDialog>(QStringLiteral("ftxWelcomeDialog"))) != nullptr);
    welcome->findChild<QPushButton*>(QStringLiteral("ftxWelcomeSkip"))->click();
    // The flag was already true from the first Skip, so this shows only that a Skip from the menu
    // does not clear it.
    EXPECT_TRUE(settings().ftxSkippedPermanently);
    // The menu action opens the dialog in spite of the stored refusal, which holds back only the
    // offer at a project opening.
    window->actions().action(ShellCommand::buildFirstAnalysis)->trigger();
    QTRY_VERIFY((welcome = shown<QDialog>(QStringLiteral("ftxWelcomeDialog"))) != nullptr);
    welcome->findChild<QPushButton*>(QStringLiteral("ftxWelcomeStart"))->click();
    EXPECT_TRUE(tour().active());
    EXPECT_FALSE(settings().ftxSkippedPermanently);
}

TEST_F(TourWindowTest, AStoredTourResumesWithoutTheWelcome) {
    // Both values are set before the opening is signalled, as an interrupted tour would have left
    // them. The step is stored by its name, which the tour turns back into the enum value.
    settings().ftxInProgress = true;
    settings().ftxCurrentStep = "createFlow";
    emit shell->projectOpened(QString::fromStdString(path));
    QTRY_VERIFY(tour().active());
    EXPECT_EQ(tour().currentStep(), S::createFlow);
    // Checked only after the tour has become active, when the opening has been dealt with, so the
    // missing dialog is not just one that is still to come.
    EXPECT_EQ(shown<QDialog>(QStringLiteral("ftxWelcomeDialog")), nullptr);
    QTRY_VERIFY(dim()->highlight().has_value());
    // Containment and not equality: the hole may be larger than the control it frames.
    EXPECT_TRUE(dim()->highlight()->contains(rectOf(QStringLiteral("sidebarAdd_VisualFlows"))));
}

TEST_F(TourWindowTest, StepsWalkWithTheHoleOnTheirControl) {
    EXPECT_FALSE(dim()->isVisible());
    tour().startWalkthrough();
    ASSERT_NE(panel(), nullptr);
    EXPECT_TRUE(dim()->isVisible());
    // The layer is compared with the page's own rectangle, so the hole and rectOf share one
    // coordinate system.
    EXPECT_EQ(dim()->geometry(), mainPage()->rect());
    EXPECT_EQ(panelText("ftxPanelTitle"), QStringLiteral("Import sample data"));
    EXPECT_EQ(panelText("ftxPanelCounter"), QStringLiteral("1/22"));
    EXPECT_TRUE(panelText("ftxStepText").startsWith(QStringLiteral("Let's begin by importing")));
    EXPECT_FALSE(panelButton("ftxBack")->isVisible());
    EXPECT_TRUE(panelButton("ftxSkip")->isVisible());
    // Next stays hidden until the step succeeds and then takes the place of Skip step; the checks
    // after the table is opened show the other half of this exchange.
    EXPECT_FALSE(panelButton("ftxNext")->isVisible());
    // The hole is polled here and below, since it may settle on its control some time after the
    // step has changed.
    QTRY_VERIFY(dim()->highlight().has_value());
    EXPECT_TRUE(dim()->highlight()->contains(rectOf(QStringLiteral("sidebarAdd_Tables"))));
    EXPECT_LT(dim()->highlight()->width(), 60);  // the button, not the sidebar
    // The panel's buttons sit inside it, unclipped.
    for (const char* name : {"ftxCancel", "ftxSkip"}) {
        auto* button = panelButton(name);
        EXPECT_TRUE(panel()->rect().contains(QRect(button->mapTo(panel(), QPoint(0, 0)), button->size()))) << name;
        // A button narrower than its size hint would cut its label, even when its rectangle lies
        // inside the panel.
        EXPECT_GE(button->width(), button->sizeHint().width()) << name;
    }
    saveScreenshot(window.get(), kTourWindowSuite, QStringLiteral("step_import_data"));

    panelButton("ftxSkip")->click();
    EXPECT_EQ(tour().currentStep(), S::viewTable);
    EXPECT_EQ(panelText("ftxPanelCounter"), QStringLiteral("2/22"));
    EXPECT_TRUE(panelButton("ftxBack")->isVisible());
    QTRY_VERIFY(dim()->highlight() && dim()->highlight()->contains(rectOf(QStringLiteral("sidebarList_Tables"))));
    saveScreenshot(window.get(), kTourWindowSuite, QStringLiteral("step_view_table"));

    // The real action: the table opens in the workspace. The hole closes, the success text shows.
    SidebarItem sales;
    // Filling in the name is enough for openItem to find the table from SetUp.
    sales.name = "sales";
    sidebar->openItem(sales);
    QTRY_VERIFY(tour().stepSucceeded());
    EXPECT_EQ(panelText("ftxStepText"), QStringLiteral("You opened the table preview."));
    EXPECT_TRUE(panelButton("ftxNext")->isVisible());
    EXPECT_FALSE(panelButton("ftxSkip")->isVisible());
    QTRY_VERIFY(!dim()->highlight().has_value());
    saveScreenshot(window.get(), kTourWindowSuite, QStringLiteral("step_view_table_done"));

    // Back reopens the instruction; Next goes on to the filter bar of the inline viewer.
    panelButton("ftxBack")->click();
    // On a step that has succeeded, Back takes away the success and stays on the step; it does not
    // go to the one before.
    EXPECT_EQ(tour().currentStep(), S::viewTable);
    EXPECT_FALSE(tour().stepSucceeded());
    // The table is still open from before, so the view is reported straight to the controller
    // instead of opening it a second time.
    tour().onTableViewed();
    panelButton("ftxNext")->click();
    EXPECT_EQ(tour().currentStep(), S::tableQuickFilter);
    EXPECT_EQ(settings().ftxCurrentStep, "tableQuickFilter");
    QTRY_VERIFY(dim()->highlight() && dim()->highlight()->contains(rectOf(QStringLiteral("filterBar"))));
    saveScreenshot(window.get(), kTourWindowSuite, QStringLiteral("step_quick_filter"));

    // The user's filter-bar condition, validated and reloaded, completes it.
    auto* filter = mainPage()->findChild<QPlainTextEdit*>(QStringLiteral("filterEdit"));
    ASSERT_NE(filter, nullptr);
    // Amounts run from 10 to 200 in tens, so the condition keeps ids 11 to 20, ten of the 20 rows.
    filter->setPlainText(QStringLiteral("amount > 100"));
    // Return applies the condition, although the field is a multi-line editor.
    QTest::keyClick(filter, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(tour().stepSucceeded(), 5000);

    // Cancel counts as a lasting refusal: besides ending the tour it sets the same flag as Skip at
    // the offer.
    panelButton("ftxCancel")->click();
    EXPECT_FALSE(tour().active());
    // Polled, because the panel may go only when the event loop runs again.
    QTRY_COMPARE(panel(), nullptr);
    EXPECT_FALSE(dim()->isVisible());
    EXPECT_TRUE(settings().ftxSkippedPermanently);
}

TEST_F(TourWindowTest, TheOverlayFollowsResizesAndThePanelStaysInsideWhenDragged) {
    goTo(S::flowSave);
    // The step's control is the save button of a flow, so a named flow has to be current and the
    // flow view showing before the hole has something to lie on.
    window->pageState().setCurrentFlow(std::nullopt, std::string("Payroll"));
    window->pageState().setViewMode(UiViewMode::ViewFlow);
    QTRY_VERIFY(dim()->highlight() && dim()->highlight()->contains(rectOf(QStringLiteral("saveButton_saveFlow"))));
    window->resize(1000, 680);
    QTRY_COMPARE(dim()->geometry(), mainPage()->rect());
    QTRY_VERIFY(dim()->highlight() && dim()->highlight()->contains(rectOf(QStringLiteral("saveButton_saveFlow"))));
    EXPECT_TRUE(mainPage()->rect().contains(panel()->geometry()));
    saveScreenshot(window.get(), kTourWindowSuite, QStringLiteral("step_save_flow_small_window"));

    auto* header = panel()->findChild<QWidget*>(QStringLiteral("ftxPanelHeader"));
    // A point near the header's left end at half its height, where the press starts the drag.
    const QPoint grip(20, header->height() / 2);
    QTest::mousePress(header, Qt::LeftButton, {}, grip);
    // Far beyond any edge of the page, so the final position comes from the limit and not from the
    // distance dragged: the panel stops 8 pixels from the top left corner.
    QTest::mouseMove(header, grip + QPoint(-2000, -2000));
    QTest::mouseRelease(header, Qt::LeftButton, {}, grip + QPoint(-2000, -2000));
    EXPECT_EQ(panel()->pos(), QPoint(8, 8));
    QTest::mousePress(header, Qt::LeftButton, {}, grip);
    QTest::mouseMove(header, grip + QPoint(4000, 4000));
    QTest::mouseRelease(header, Qt::LeftButton, {}, grip + QPoint(4000, 4000));
    // QRect::right() is the last column inside the rectangle, hence the extra 1. In a page 1000
    // wide with the 8 pixel margin it is 991; bottom() follows the same rule.
    EXPECT_EQ(panel()->geometry().right(), mainPage()->width() - 8 - 1);
    EXPECT_EQ(panel()->geometry().bottom(), mainPage()->height() - 8 - 1);

    // The run buttons: one hole around the whole row.
    tour().skipCurrentStep();
    // Two skips lead from saving the flow to the run buttons. The panel stays where the drag left
    // it, which the picture below is meant to show.
    tour().skipCurrentStep();
    EXPECT_EQ(tour().currentStep(), S::runIndividualTask);
    QTRY_VERIFY(dim()->highlight() && dim()->highlight()->contains(rectOf(QStringLiteral("pill_runFlow"))) &&
                dim()->highlight()->contains(rectOf(QStringLiteral("pill_stopRun"))));
    saveScreenshot(window.get(), kTourWindowSuite, QStringLiteral("step_run_buttons_dragged_panel"));
}

TEST_F(TourWindowTest, AddTableImportsTheSampleWithTheCoachOverTheWizard) {
    tour().startWalkthrough();
    QTest::mouseClick(mainPage()->findChild<QToolButton*>(QStringLiteral("sidebarAdd_Tables")), Qt::LeftButton);
    CsvImportScreen* wizard = nullptr;
    QTRY_VERIFY((wizard = shown<CsvImportScreen>()) != nullptr);
    // The import button is ready only when the wizard has finished loading the sample, so the
    // click below must wait for both conditions.
    QTRY_VERIFY_WITH_TIMEOUT(!wizard->isLoading() && wizard->primaryButton()->isEnabled(), 5000);
    auto* coach = wizard->findChild<FtxCsvImportCoachPanel*>();
    ASSERT_NE(coach, nullptr);
    EXPECT_TRUE(coach->isVisible());
    EXPECT_EQ(coach->findChild<QLabel*>(QStringLiteral("ftxPanelCounter"))->text(), QStringLiteral("1/22"));
    EXPECT_TRUE(wizard->rect().contains(coach->geometry()));
    EXPECT_GE(coach->width(), 420);
    saveScreenshot(wizard, kTourWindowSuite, QStringLiteral("csv_import_coach"));

    QTest::mouseClick(wizard->primaryButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(tour().stepSucceeded(), 10000);
    // Success does not move the tour on; the step stays current until Next is clicked.
    EXPECT_EQ(tour().currentStep(), S::importData);
    // The new table is shown; the coach is gone with the wizard.
    QTRY_VERIFY(window->pageState().viewedTableName().has_value());
    // The test does not choose the name of the imported table, so it is read from the page state,
    // which shows the new table.
    const std::string table = *window->pageState().viewedTableName();
    // The count runs on the shared database manager, which must have this project open at that
    // moment.
    db.ensureOpen(path);
    // The name is quoted so that any characters in it are accepted by SQL. The count is compared
    // as text: nine rows of the sample have a Salary above 80000.
    EXPECT_EQ(dbValueText(db.query("SELECT count(*) FROM \"" + table + "\" WHERE Salary > 80000").front().value(0)), "9");
    QTRY_COMPARE(shown<CsvImportScreen>(), nullptr);
    saveScreenshot(window.get(), kTourWindowSuite, QStringLiteral("step_import_data_done"));

    // Next: the coach is not there on another step, and Add Table is held back.
    panelButton("ftxNext")->click();
    QTest::mouseClick(mainPage()->findChild<QToolButton*>(QStringLiteral("sidebarAdd_Tables")), Qt::LeftButton);
    // Asserted, not expected, because the next line reads the bar's text through the same pointer.
    ASSERT_NE(MessageBar::current(window.get()), nullptr);
    EXPECT_EQ(MessageBar::current(window.get())->text(), QStringLiteral("Follow the guided steps in the panel at the bottom."));
    EXPECT_EQ(shown<CsvImportScreen>(), nullptr);
}

TEST_F(TourWindowTest, NewFlowIsHeldBackUntilItsStep) {
    goTo(S::viewTable);
    window->actions().action(ShellCommand::newVisualFlow)->trigger();
    ASSERT_NE(MessageBar::current(window.get()), nullptr);
    EXPECT_EQ(MessageBar::current(window.get())->text(), QStringLiteral("Follow the guided steps in the panel at the bottom."));
    // Gives a wrongly opened name dialog time to show, since a check straight after the trigger
    // could come too early.
    QTest::qWait(50);
    EXPECT_EQ(shown<NewFlowNameDialog>(), nullptr);

    // Starts the tour over and skips ahead; the same menu action now gets through to the dialog.
    goTo(S::createFlow);
    window->actions().action(ShellCommand::newVisualFlow)->trigger();
    NewFlowNameDialog* name = nullptr;
    QTRY_VERIFY((name = shown<NewFlowNameDialog>()) != nullptr);
    QTest::keyClicks(name->field(), QStringLiteral("Employee Analysis"));
    QTest::keyClick(name->field(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(tour().stepSucceeded(), 10000);
    EXPECT_EQ(panelText("ftxStepText"), QStringLiteral("Excellent.\n\nFlows contain tables and tasks."));
    panelButton("ftxNext")->click();

    // Tasks placed on the canvas and the connector between them complete their steps.
    EXPECT_EQ(tour().currentStep(), S::addTableToFlow);
    QTRY_VERIFY(dim()->highlight() && dim()->highlight()->contains(rectOf(QStringLiteral("flowCanvas"))));
    saveScreenshot(window.get(), kTourWindowSuite, QStringLiteral("step_add_table_to_flow"));
    // An Open Table tile with no table is not yet the table the step asks for.
    const std::string open = model.addTask(*TaskPalette::find("Open Table"), {18, 34});
    // Placing the tile changes the model but leaves its inputData empty, so the step goes on
    // waiting until editTask names a table.
    EXPECT_FALSE(tour().stepSucceeded());
    model.editTask(open, [](AnalyticsTask& task) { task.inputData = "employees"; });
    // Checked without polling: the change to the model reaches the tour within the call.
    EXPECT_TRUE(tour().stepSucceeded());
    panelButton("ftxNext")->click();
    QTRY_VERIFY(dim()->highlight() && dim()->highlight()->contains(rectOf(QStringLiteral("taskRibbonStrip"))));
    saveScreenshot(window.get(), kTourWindowSuite, QStringLiteral("step_add_extract_task"));
    const std::string extract = model.addTask(*TaskPalette::find("Extract Data"), {218, 34});
    panelButton("ftxNext")->click();
    EXPECT_EQ(tour().currentStep(), S::connectExtractTask);
    // Both ids come from addTask, and the connector runs from the opened table to the extract
    // task, the pair this step waits for.
    model.connectTasks(open, extract);
    EXPECT_TRUE(tour().stepSucceeded());
}

TEST_F(TourWindowTest, TheLastNextShowsTheCompletionDialogThatFinishesTheTour) {
    goTo(S::exportRunFlow);
    EXPECT_EQ(panelText("ftxPanelCounter"), QStringLiteral("22/22"));
    // Reports the finished export directly, so no flow has to be built and run for the last step.
    tour().onExportRunCompleted();
    saveScreenshot(window.get(), kTourWindowSuite, QStringLiteral("step_export_run_done"));
    panelButton("ftxNext")->click();
    // The closing state is a step value of its own, and the tour remains active in it until the
    // dialog is closed.
    EXPECT_EQ(tour().currentStep(), S::complete);
    QDialog* done = nullptr;
    QTRY_VERIFY((done = shown<QDialog>(QStringLiteral("ftxCompletionDialog"))) != nullptr);
    // The closing state is not one of the 22 counted steps, so the counter falls back to 0.
    EXPECT_EQ(panelText("ftxPanelCounter"), QStringLiteral("0/22"));
    EXPECT_FALSE(dim()->highlight().has_value());
    saveScreenshot(done, kTourWindowSuite, QStringLiteral("completion_dialog"));
    done->reject();  // closed any way: the tour is finished
    EXPECT_FALSE(tour().active());
    EXPECT_TRUE(settings().ftxCompleted);
    QTRY_COMPARE(panel(), nullptr);
}

TEST_F(TourWindowTest, TheWalkthroughPagesOutlineTheirRegions) {
    window->actions().action(ShellCommand::firstTimeWalkthrough)->trigger();
    FirstTimeWalkthrough* walkthrough = nullptr;
    QTRY_VERIFY((walkthrough = window->findChild<FirstTimeWalkthrough*>()) != nullptr);
    // Unlike the tour's dim layer, which covers the page, the walkthrough covers the whole window.
    EXPECT_EQ(walkthrough->geometry(), window->rect());
    EXPECT_EQ(walkthrough->findChild<QLabel*>(QStringLiteral("walkthroughCounter"))->text(), QStringLiteral("1 / 14"));
    EXPECT_FALSE(walkthrough->findChild<QPushButton*>(QStringLiteral("walkthroughPrevious"))->isEnabled());
    // Lets the event loop run, so that a frame placed a little later would be caught by the check
    // for none.
    QTest::qWait(20);
    EXPECT_EQ(walkthrough->frame(), nullptr);
    saveScreenshot(window.get(), kTourWindowSuite, QStringLiteral("walkthrough_welcome"));
    auto* next = walkthrough->findChild<QPushButton*>(QStringLiteral("walkthroughNext"));
    // Seven clicks lead from page index 0 to index 7, which the counter would show as 8 / 14.
    for (int i = 0; i < 7; ++i) next->click();
    QTRY_VERIFY(walkthrough->frame() != nullptr);
    // In the 1280 by 800 window the frame starts below a strip of 44 pixels and is 800 - 88 = 712
    // high, so it ends at 756 and leaves another 44 free at the bottom.
    EXPECT_EQ(walkthrough->frame()->geometry(), QRect(0, 44, 180, 800 - 88));
    saveScreenshot(window.get(), kTourWindowSuite, QStringLiteral("walkthrough_sidebar_tables"));
    // Six steps back from index 7 give index 1, the page that frames the strip along the top of
    // the window.
    walkthrough->previous();
    walkthrough->previous();
    walkthrough->previous();
    walkthrough->previous();
    walkthrough->previous();
    walkthrough->previous();
    EXPECT_EQ(walkthrough->pageIndex(), 1);
    QTRY_VERIFY(walkthrough->frame() != nullptr);
    EXPECT_EQ(walkthrough->frame()->geometry(), QRect(0, 0, 1280, 44));
    walkthrough->previous();
    QTest::qWait(20);
    EXPECT_EQ(walkthrough->frame(), nullptr);  // back on the first page: no frame
    next->click();
    QTRY_VERIFY(walkthrough->frame() != nullptr);
    // A QPointer turns null when its object is deleted, so the check after the click shows that
    // the frame is really gone and not merely hidden.
    QPointer<WalkthroughFrame> frame = walkthrough->frame();
    QSignalSpy closed(walkthrough, &FirstTimeWalkthrough::closed);
    // The frame on this page covers only the top 44 pixels, so a click at y = 400 lands outside
    // it.
    QTest::mouseClick(walkthrough, Qt::LeftButton, {}, QPoint(20, 400));  // the barrier
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(frame.isNull());
    // The signal and the frame's removal are checked at once, but the walkthrough itself may be
    // deleted later by the event loop, so this is polled.
    QTRY_COMPARE(window->findChild<FirstTimeWalkthrough*>(), nullptr);
}

TEST(FtxStepHighlight, PulsesOnlyWhileItsStepWaits) {
    // A controller of its own, not the shared instance, so this test neither sees nor changes the
    // state of the window tests. Declared before the host, it also outlives the highlight that
    // refers to it.
    FtxController tour;
    QWidget host;
    host.resize(320, 120);
    auto* button = new QPushButton(QStringLiteral("Save As New SQL Script"), &host);
    button->setGeometry(60, 40, 200, 32);
    auto* highlight = new FtxStepHighlight(tour, S::createScriptFromLog, button);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_FALSE(highlight->isVisible());  // idle: the button as without it
    tour.startWalkthrough();
    while (tour.currentStep() != S::createScriptFromLog) tour.skipCurrentStep();
    EXPECT_TRUE(highlight->isPulsing());
    EXPECT_TRUE(highlight->isVisible());
    EXPECT_TRUE(highlight->geometry().contains(button->geometry()));
    QTest::qWait(450);
    saveScreenshot(&host, kTourWindowSuite, QStringLiteral("save_script_button_pulse"));
    // Clicks reach the button through the frame.
    EXPECT_EQ(host.childAt(button->geometry().center()), button);
    tour.onScriptSavedFromLog();
    EXPECT_FALSE(highlight->isVisible());
    // After a success this returns to the waiting state of the same step, just as the panel's Back
    // does, and the highlight comes back with it.
    tour.goToPreviousStep();
    EXPECT_TRUE(highlight->isVisible());
}

}  // namespace
}  // namespace fernhollow::ui

namespace fernhollow::ui {
namespace {

// The step panel plays the step's clip from the assets, and widens to it; a step whose clip is
// missing says so in a box as wide as the panel allows.
TEST_F(TourWindowTest, TheStepPanelPlaysTheStepsClipOrSaysItIsUnavailable) {
    // The asset root is static and thus shared by all slots, so it is set back to an empty string
    // at the end of the test.
    FtxStepMediaSlot::setAssetRoot(QStringLiteral(FERNHOLLOW_TEST_DATA_DIR "/../.."));
    goTo(S::importData);  // FTX_AddNewTable.mp4 is recorded
    panel()->refresh();
    FtxStepMediaSlot* media = panel()->mediaSlot();
    QTRY_VERIFY_WITH_TIMEOUT(media->framesDrawn() > 0, 10000);
    EXPECT_TRUE(media->isPlaying());
    ASSERT_TRUE(media->nativeSize().has_value());
    EXPECT_EQ(*media->nativeSize(), QSizeF(640, 400));
    ASSERT_TRUE(media->displaySize().has_value());
    // The panel allows a clip at most 612 pixels of width, so this one, 640 wide, has to be scaled
    // down.
    EXPECT_LE(media->displaySize()->width(), 612);
    // The panel is 28 pixels wider than the clip but never under 360: a clip shown 612 wide gives
    // 640, while one 300 wide would give 328 and so 360.
    QTRY_COMPARE(panel()->width(), qRound(std::max(360.0, media->displaySize()->width() + 28)));
    // The clip was copied to the temporary folder for the player.
    EXPECT_TRUE(QFile::exists(QDir(QDir::tempPath()).filePath(QStringLiteral("ftx_FTX_AddNewTable.mp4"))));
    const int frames = media->framesDrawn();
    QTRY_VERIFY_WITH_TIMEOUT(media->framesDrawn() > frames, 10000);  // it keeps playing
    // The clip is opaque wherever it is composed: the panel's shadow draws the panel on a
    // translucent layer, where a clear pixel is a hole through to the page.
    QImage composed(media->size(), QImage::Format_ARGB32_Premultiplied);
    // Starts fully clear, so that any spot the slot leaves unpainted keeps an alpha below 255 and
    // is found by the samples.
    composed.fill(Qt::transparent);
    media->render(&composed);
    const QSizeF box = *media->displaySize();
    // The clip sits at the top of the slot and is centred across it, so half of the spare width
    // lies to its left.
    const QPointF corner((media->width() - box.width()) / 2, 0);
    // Sample points as fractions of the clip: its middle, low on the left and high on the right.
    // Scaling them by the displayed size keeps them inside the clip whatever that size is.
    for (const QPointF at : {QPointF(0.5, 0.5), QPointF(0.25, 0.75), QPointF(0.8, 0.2)}) {
        const QPoint pixel = (corner + QPointF(box.width() * at.x(), box.height() * at.y())).toPoint();
        EXPECT_EQ(qAlpha(composed.pixel(pixel)), 255) << pixel.x() << "," << pixel.y();
    }
    EXPECT_FALSE(saveScreenshot(window.get(), kTourWindowSuite, QStringLiteral("step_panel_with_clip")).isEmpty());

    QTemporaryDir noClips;  // every step has a recorded clip: a folder without them stands for a missing one
    ASSERT_TRUE(noClips.isValid());
    // The new root matters when the next step looks for its clip, hence the skip and the refresh
    // that follow.
    FtxStepMediaSlot::setAssetRoot(noClips.path());
    tour().skipCurrentStep();
    panel()->refresh();
    QTRY_VERIFY(media->hasFailed());
    EXPECT_FALSE(media->isPlaying());
    // With no clip to measure, the notice takes the full 612, which makes the panel 640 wide.
    QTRY_COMPARE(panel()->width(), 612 + 28);
    EXPECT_FALSE(saveScreenshot(window.get(), kTourWindowSuite, QStringLiteral("step_panel_clip_unavailable")).isEmpty());
    FtxStepMediaSlot::setAssetRoot(QString());
}

// The step panel and the setup guide share the bottom-right of the page: at every step, with the
// guide as its card, as its pill and opened again, neither covers the other (nor the panel's
// Back, Skip step or Next).
TEST_F(TourWindowTest, TheStepPanelAndTheSetupGuideNeverCoverEachOther) {
    FtxStepMediaSlot::setAssetRoot(QStringLiteral(FERNHOLLOW_TEST_DATA_DIR "/../.."));
    goTo(S::importData);
    // The page's guide with nothing set up yet, as a first start shows it.
    auto* guide = mainPage()->findChild<SetupGuidePanel*>(QStringLiteral("setupGuide"), Qt::FindDirectChildrenOnly);
    ASSERT_NE(guide, nullptr);
    guide->setSettings(AppSettings{});
    QTRY_VERIFY(guide->isVisible());
    // Global coordinates make the rectangles comparable whatever parents the widgets have;
    // geometry() is relative to each one's own parent.
    const auto onScreen = [](const QWidget* widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); };
    // Rectangles that merely touch do not intersect, so standing edge to edge passes. panel() is
    // read afresh on each call, since the lambda is polled while the layout changes.
    const auto apart = [&] { return !onScreen(panel()).intersects(onScreen(guide)); };
    // The step's clip plays and the panel has widened to it.
    FtxStepMediaSlot* media = panel()->mediaSlot();
    const auto settled = [&] {
        // Without this the check could pass on the narrow panel, before the clip has widened it
        // towards the guide.
        return media->framesDrawn() > 0 && media->displaySize() &&
               panel()->width() == qRound(std::max(360.0, media->displaySize()->width() + 28));
    };
    QTRY_VERIFY(settled() && apart());
    guide->setMinimized(true);
    QTRY_VERIFY(guide->isCollapsed() && apart());
    guide->setMinimized(false);
    QTRY_VERIFY(!guide->isCollapsed() && apart());
    saveScreenshot(window.get(), kTourWindowSuite, QStringLiteral("step_panel_beside_setup_guide"));
    while (tour().currentStep() != S::exportRunFlow) {
        tour().skipCurrentStep();
        panel()->refresh();
        // Adds the step's name to any failure message of this turn, as the line number alone would
        // not tell which of the steps overlapped.
        SCOPED_TRACE(FtxStepIdX::name(tour().currentStep()));
        QTRY_VERIFY(apart());
    }
    // The last step done: its Next shows, whole, clear of the guide and its pill.
    tour().onExportRunCompleted();
    QPushButton* next = panelButton("ftxNext");
    // Taken after the step is done, so that the wait below asks for newly drawn frames and not for
    // those of earlier steps.
    const int shown = media->framesDrawn();
    QTRY_VERIFY(next->isVisible() && media->framesDrawn() > shown && settled() && apart());
    // The pill comes first and the card second, so the guide is open again for the last picture.
    for (const bool minimized : {true, false}) {
        guide->setMinimized(minimized);
        QTRY_VERIFY(!onScreen(next).intersects(onScreen(guide)) && apart());
    }
    EXPECT_TRUE(mainPage()->rect().contains(panel()->geometry()));
    saveScreenshot(window.get(), kTourWindowSuite, QStringLiteral("last_step_beside_setup_guide"));
    FtxStepMediaSlot::setAssetRoot(QString());
}

TEST_F(TourWindowTest, AStepWithoutClipShowsNothingAndKeepsTheNarrowPanel) {
    // A slot on its own, outside any panel, so the size it reports is all that is checked.
    FtxStepMediaSlot slot;
    // An optional tells a callback that never ran from one that reported an empty size. It is read
    // right after setClip, so the report has to come within the call.
    std::optional<QSizeF> reported;
    slot.setClip(std::nullopt, 612, 480, [&reported](QSizeF size) { reported = size; });
    ASSERT_TRUE(reported.has_value());
    EXPECT_EQ(*reported, QSizeF(0, 0));
    // With nothing to show the slot asks for no room, and the panel's width rule gives max(360, 0
    // + 28) = 360.
    EXPECT_EQ(slot.sizeHint(), QSize(0, 0));
    // Having no clip is a normal case, unlike a named clip whose file is missing, which sets the
    // failed state.
    EXPECT_FALSE(slot.hasFailed());
}

}  // namespace
}  // namespace fernhollow::ui
