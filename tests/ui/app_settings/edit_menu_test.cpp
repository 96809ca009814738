// Edit > Display variables and Stop Task Monitoring of the own mode, on the assembled window.

#include <QApplication>
#include <QClipboard>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/flow_canvas/task_palette.h"
#include "core/shell/main_page_state.h"
#include "core/shell/shell_command.h"
#include "support/fake_crontab.h"
#include "support/gtest_qtry.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "ui/formula/duckdb_variables_dialogs.h"
#include "ui/assembly/application_assembly.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/shell_actions.h"

namespace fernhollow::ui {
namespace {

// Gives each test a new project file with the schema in it and a running application window that
// has opened it. The tests reach the database through the shared DuckDbManager instance, so what
// they set there is what the window reads.
class EditMenuTest : public ::testing::Test {
protected:
    // The schema is written in a first session that is closed again, so that the application opens
    // a finished project by itself in start(). The two waits at the end hold the test back until
    // the page is in its mode and knows its project path.
    void SetUp() override {
        const std::string path = (dir / "Edit.qxj").string();
        auto& db = DuckDbManager::instance();
        db.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(db);
        db.closeProject();
        app = std::make_unique<ApplicationAssembly>(ApplicationAssembly::Inputs{
            db, path, "/bin/false", std::make_shared<testing::FakeCrontab>()});
        app->window().resize(1200, 780);
        app->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
        QTRY_COMPARE(app->window().pageState().mode(), AppMode::Fernhollow);
        QTRY_VERIFY(app->window().pageState().projectDbPath().has_value());
    }
    // The window goes first, while its project is still open; only then is the shared manager
    // closed, ready for the next test's file.
    void TearDown() override {
        app.reset();
        DuckDbManager::instance().closeProject(true);
    }
    testing::TempDir dir;
    std::unique_ptr<ApplicationAssembly> app;
};

TEST_F(EditMenuTest, DisplayVariablesListsTheProjectsSessionVariables) {
    DuckDbManager::instance().execute("SET VARIABLE vOpenCount = 42");
    // The name has to be quoted because of its dot. It is the counterpart to vOpenCount: set in
    // the same session, but expected to be missing from the list.
    DuckDbManager::instance().execute("SET VARIABLE \"vAvg.Task002\" = 1.5");
    QAction* entry = app->window().actions().action(ShellCommand::displayVariables);
    ASSERT_TRUE(entry->isEnabled());
    entry->trigger();
    DuckDbVariablesDialog* dialog = nullptr;
    // The search is repeated until the dialog exists and is visible, and the assignment inside the
    // condition keeps the pointer for the lines below.
    QTRY_VERIFY((dialog = app->window().findChild<DuckDbVariablesDialog*>()) != nullptr && dialog->isVisible());
    QStringList names;
    for (int row = 0; row < dialog->table()->rowCount(); ++row) names << dialog->table()->item(row, 0)->text();
    EXPECT_EQ(names, QStringList{QStringLiteral("vOpenCount")});  // flow-qualified names stay out
    // A double-click on a cell copies it and says so.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    QTableWidget* table = dialog->table();
    // visualItemRect answers in viewport coordinates, which is why both clicks go to the viewport
    // and not to the table.
    const QRect cell = table->visualItemRect(table->item(0, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("vOpenCount"));
    auto* bar = MessageBar::current(dialog);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), QStringLiteral("Copied variable name"));
    EXPECT_EQ(bar->kind(), MessageBar::Kind::success);
    EXPECT_FALSE(testing::saveScreenshot(dialog, QStringLiteral("app_settings"), QStringLiteral("display_variables")).isEmpty());
    dialog->reject();
}

// Two tasks of one kind differ only in their status, so a command that reset both, or neither,
// would fail one of the two status checks.
TEST_F(EditMenuTest, StopTaskMonitoringClearsOnlyTasksStillInProgress) {
    FlowModel& flow = app->flow();
    const auto* entry = TaskPalette::find("Sort Data");
    ASSERT_NE(entry, nullptr);
    const std::string running = flow.addTask(*entry, {100, 100});
    const std::string done = flow.addTask(*entry, {300, 100});
    flow.setTaskStatus(running, TaskStatus::inProgress);
    flow.setTaskStatus(done, TaskStatus::completed);
    // Monitoring is switched on in the page state alone, without starting a run; the command is
    // expected to be enabled after that.
    app->window().pageState().setMonitoring(true);
    QAction* stop = app->window().actions().action(ShellCommand::stopTaskMonitoring);
    ASSERT_TRUE(stop->isEnabled());
    stop->trigger();
    // Looks the task up anew at each call, so the status is the one after the command.
    const auto statusOf = [&](const std::string& id) { return flow.task(id)->status; };
    EXPECT_EQ(statusOf(running), TaskStatus::notProcessed);
    EXPECT_EQ(statusOf(done), TaskStatus::completed);
    EXPECT_FALSE(app->window().pageState().isMonitoring());
}

}  // namespace
}  // namespace fernhollow::ui
