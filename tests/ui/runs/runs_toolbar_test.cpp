/*
 * Works the run toolbar of a real main window: run, stop, continue and run from a chosen task.
 * Clicks go to the tool buttons, found by object name, and the controller's runFinished signal
 * marks the end of each run. RecordingHost keeps the statuses in the order they were shown, which
 * is how the tests tell what ran, in which order and what was left alone. The signal spies count
 * across a whole test, so each further run waits for the next higher count.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "core/duckdb/duckdb_manager.h"
#include "support/ui_screenshots.h"
#include "support/gtest_qtry.h"
#include "core/run_control/run_control_fixture.h"
#include "ui/shell/message_bar.h"
#include "ui/runs/runs_fixture.h"

namespace fernhollow {
namespace {

using testing::chainFlow;
using testing::chainLinks;
using testing::flowTask;
using testing::RunsWindow;

QToolButton* pill(RunsWindow& ui, const char* name) {
    return ui.window->findChild<QToolButton*>(name);
}

// Waits for the button to become enabled, since a click on a disabled one is dropped without a
// trace. It returns void because the assertions leave with a bare return; a failure in here does
// not stop the calling test.
void click(QToolButton* button) {
    ASSERT_TRUE(button);
    QTRY_VERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}

QString toolbarBarText(RunsWindow& ui) {
    auto* bar = ui::MessageBar::current(ui.window.get());
    return bar && bar->isVisible() ? bar->text() : QString();
}

TEST(RunsToolbar, RunsTenTasksInOrderFromTheToolbar) {
    RunsWindow ui;
    const auto tasks = chainFlow(10);
    ui.setFlow(tasks, chainLinks(tasks));
    QSignalSpy finished(ui.controller.get(), &ui::FlowRunController::runFinished);

    click(pill(ui, "pill_runFlow"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    EXPECT_EQ(finished.first().first().toString().toStdString(), "SQL executed successfully! Database: " + ui.path());
    EXPECT_EQ(toolbarBarText(ui).toStdString(), "SQL executed successfully! Database: " + ui.path());

    std::vector<std::string> started;
    for (const auto& entry : ui.host->shown) {
        const auto id = entry.substr(0, entry.find('='));
        // Entries look like "Task001=TaskStatus.inProgress": the part before "=" is the id and the
        // ending tells the status.
        if (entry.ends_with("TaskStatus.inProgress")) started.push_back(id);
        if (entry.ends_with("TaskStatus.completed")) {
            // A completed task must be the one started last. If Task002 began before Task001 was
            // done, Task001's completion would find Task002 at the back.
            EXPECT_EQ(started.back(), id) << "one task at a time";
        }
    }
    // Guards the indexing in the loop below.
    ASSERT_EQ(started.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(started[i], tasks[i].id);
        EXPECT_EQ(ui.host->statusOf(tasks[i].id), TaskStatus::completed);
    }
    EXPECT_FALSE(ui.window->pageState().isRunning());
    EXPECT_FALSE(pill(ui, "pill_continueRun")->isEnabled()) << "nothing left to continue";
    testing::saveScreenshot(ui.window.get(), "runs", "run_completed");

    // An edit of the flow is enough: a new task not yet run offers Continue, removing it withdraws it.
    const std::string added = ui.model.addTableTask("sales", Point{60, 460});
    // The button follows the model's change with some delay, so both directions are polled.
    QTRY_VERIFY(pill(ui, "pill_continueRun")->isEnabled());
    ui.model.deleteTasks({added});
    QTRY_VERIFY(!pill(ui, "pill_continueRun")->isEnabled());
}

TEST(RunsToolbar, StopsALongTaskThenContinuesAndRunsFromHere) {
    RunsWindow ui;
    auto& manager = DuckDbManager::instance();
    // The cross join has 300000 times 300000, or 90 billion, pairs to go through. That keeps the
    // task busy long enough for Stop to reach it in the middle of its statement.
    manager.execute(
        "INSERT INTO qxj_meta.sql_scripts (script_id, name, body) VALUES ('slow', 'slow', 'CREATE OR REPLACE TABLE "
        "slow_out AS SELECT count(*) AS c FROM range(300000) a, range(300000) b WHERE (a.range * 7 + b.range) % "
        "1000003 = 0;')");
    auto tasks = chainFlow(4);
    tasks[2] = flowTask("Slow", "Do SCRIPT", 300);
    // Refers to the script by its script_id, so the UPDATE statements below change what this task
    // does without touching the flow.
    tasks[2].inputData = "slow";
    ui.setFlow(tasks, {{"Task001", "Task002", 0}, {"Task002", "Slow", 0}, {"Slow", "Task004", 0}});
    QSignalSpy finished(ui.controller.get(), &ui::FlowRunController::runFinished);

    click(pill(ui, "pill_runFlow"));
    // Stopping earlier could catch Task002 still running, and the statuses checked afterwards
    // would differ.
    QTRY_VERIFY_WITH_TIMEOUT(ui.host->statusOf("Slow") == TaskStatus::inProgress, 10000);
    EXPECT_FALSE(pill(ui, "pill_runFlow")->isEnabled());
    testing::saveScreenshot(ui.window.get(), "runs", "run_in_progress");
    click(pill(ui, "pill_stopRun"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    EXPECT_EQ(finished.first().first().toString(), "Flow run stopped.");
    EXPECT_EQ(toolbarBarText(ui), "Flow run stopped.");
    // A stopped task goes back to not processed instead of failed, so Continue takes it up again.
    EXPECT_EQ(ui.host->statusOf("Slow"), TaskStatus::notProcessed);
    EXPECT_EQ(ui.host->statusOf("Task002"), TaskStatus::completed);
    EXPECT_EQ(ui.host->statusOf("Task004"), TaskStatus::notProcessed);

    // The slow script fails once fixed badly, then Continue starts at it after a real fix.
    manager.execute("UPDATE qxj_meta.sql_scripts SET body = 'SELECT nope FROM sales;' WHERE script_id = 'slow'");
    click(pill(ui, "pill_continueRun"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 10000);
    EXPECT_EQ(ui.host->statusOf("Slow"), TaskStatus::failed);
    const QString stoppedAt = "SQL execution stopped at task \"Slow\" due to an error. Downstream tasks were not run.";
    EXPECT_EQ(finished.last().first().toString(), stoppedAt);
    // The failed statement's dialog comes first, the run's line once it is closed.
    QDialog* failed = nullptr;
    // The dialog is looked up anew on each poll, as it may not exist yet when the run reports its
    // end.
    QTRY_VERIFY((failed = ui.window->findChild<QDialog*>("scriptFailedDialog")) && failed->isVisible());
    const QString heading = failed->findChild<QLabel*>("scriptFailedHeading")->text();
    EXPECT_EQ(heading, "Task \"Slow\" (Do SCRIPT) failed");
    const QString error = failed->findChild<QLabel*>("scriptFailedError")->text();
    EXPECT_TRUE(error.contains("Referenced column \"nope\" not found")) << error.toStdString();
    EXPECT_FALSE(error.contains("Call stack (")) << "the dialog drops the call-stack line";
    testing::saveScreenshot(failed, "runs", "task_failed_dialog");
    EXPECT_NE(toolbarBarText(ui), stoppedAt);
    QTest::mouseClick(failed->findChild<QPushButton*>("scriptFailedDialogOk"), Qt::LeftButton);
    QTRY_COMPARE(toolbarBarText(ui), stoppedAt);

    manager.execute("UPDATE qxj_meta.sql_scripts SET body = 'CREATE OR REPLACE TABLE \"Slow\" AS SELECT * FROM \"Task002\";' "
                    "WHERE script_id = 'slow'");
    // Drops the statuses of the earlier runs; Task001 ran in the first one and would trip the
    // check below.
    ui.host->shown.clear();
    click(pill(ui, "pill_continueRun"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 3, 10000);
    EXPECT_EQ(ui.host->statusOf("Slow"), TaskStatus::completed);
    EXPECT_EQ(ui.host->statusOf("Task004"), TaskStatus::completed);
    for (const auto& entry : ui.host->shown) {
        EXPECT_FALSE(entry.starts_with("Task001=")) << "completed tasks stay";
    }

    ui.model.editTask("Task004", [](AnalyticsTask& task) { task.filter = "amount > 6"; });
    ui.host->shown.clear();
    ASSERT_TRUE(ui.controller->canRunFromHere("Task004"));
    ui.controller->runFromHere("Task004");
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 4, 10000);
    // The exact list shows that the task is reset first, then run, and that no other task changed
    // its status.
    EXPECT_EQ(ui.host->shown, (std::vector<std::string>{"Task004=TaskStatus.notProcessed", "Task004=TaskStatus.inProgress",
                                                        "Task004=TaskStatus.completed"}));
    // Of the amounts 0 to 9 the new filter keeps 7, 8 and 9.
    EXPECT_EQ(dbValueText(manager.query("SELECT count(*) FROM Task004").front().value(0)), "3");
}

}  // namespace
}  // namespace fernhollow
