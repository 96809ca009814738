// Ad-hoc SQL and Set Variable saves on the assembled window: the flow's Set Variable types follow
// what the project now holds, before a save's tail (statuses, the live data view's Continue) runs.

#include <QPlainTextEdit>
#include <QPushButton>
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
#include "support/visible_top_level.h"
#include "ui/runs/manual_sql_dialog.h"
#include "ui/assembly/application_assembly.h"
#include "ui/editors/task_editor_opener.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/main_window.h"
#include "ui/shell/shell_actions.h"

namespace fernhollow::ui {
namespace {

class AdhocVariableTypes : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path = (dir / "Variables.qxj").string();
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
    void TearDown() override {
        app.reset();
        DuckDbManager::instance().closeProject(true);
    }

    // A Set Variable task publishing `limit` from a table of the project, and a task below it.
    void buildFlow() {
        FlowModel& flow = app->flow();
        setVariable = flow.addTask(*TaskPalette::find("Set Variable"), {100, 100});
        flow.editTask(setVariable, [](AnalyticsTask& task) {
            task.inputData = R"j([{"name":"limit","value":"(SELECT max(amount) FROM Ledger)"}])j";
        });
        below = flow.addTask(*TaskPalette::find("Sort Data"), {320, 100});
        // The connection refreshes every task's variables (the plain refresh).
        ASSERT_TRUE(flow.connectTasks(setVariable, below));
    }
    std::string typeOfLimit(const std::string& taskId) {
        const AnalyticsTask* task = app->flow().task(taskId);
        if (!task) return "no task";
        for (const auto& variable : task->scalarVariables)
            if (variable.baseVariableName == "limit") return variable.dataType;
        return "no variable";
    }

    testing::TempDir dir;
    std::unique_ptr<ApplicationAssembly> app;
    std::string setVariable;
    std::string below;
};

TEST_F(AdhocVariableTypes, ManualSqlAlignsSetVariableTypesAlongTheFlow) {
    buildFlow();
    // The project has no such table yet: nothing says what the value is.
    EXPECT_EQ(typeOfLimit(setVariable), "Text");
    EXPECT_EQ(typeOfLimit(below), "Text");

    app->window().actions().action(ShellCommand::manualSqlCode)->trigger();
    auto* dialog = testing::waitForVisibleTopLevel<ManualSqlDialog>();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->editor(), QStringLiteral("CREATE TABLE Ledger AS SELECT 42 AS amount"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("manualSqlExecute")), Qt::LeftButton);

    // The task itself and the task downstream both carry the project's type.
    QTRY_COMPARE(typeOfLimit(setVariable), std::string("Integer"));
    QTRY_COMPARE(typeOfLimit(below), std::string("Integer"));
    // An alignment is a repaint, not an edit: nothing to undo.
    EXPECT_EQ(app->flow().tasks().size(), 2u);
}

// A table appears behind the flow's back, changing what the first Set Variable's value is. Saving
// another Set Variable aligns every type of the flow first, and only then runs the save's tail, so
// a live Continue started by it generates with the project's types.
TEST_F(AdhocVariableTypes, ASetVariableSavesTailRunsOnceTheFlowsTypesFollowTheProject) {
    buildFlow();
    bool created = false;
    app->window().databaseWorker().post(
        [](DuckDbManager& manager) { manager.execute("CREATE TABLE Ledger AS SELECT 42 AS amount"); }, &app->window(),
        [&created] { created = true; });
    QTRY_VERIFY(created);
    EXPECT_EQ(typeOfLimit(below), "Text");
    FlowModel& flow = app->flow();
    const std::string rate = flow.addTask(*TaskPalette::find("Set Variable"), {100, 320});
    flow.editTask(rate, [](AnalyticsTask& task) { task.inputData = R"j([{"name":"rate","value":"2"}])j"; });
    std::vector<std::string> typesAtTail;
    app->editors().page().setAfterTaskSave([&](const std::string& id) {
        if (id == rate) typesAtTail.push_back(typeOfLimit(below));
    });
    QDialog* editor = app->editors().open(rate);
    ASSERT_NE(editor, nullptr);
    QTRY_VERIFY(editor->isVisible());
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(typesAtTail.size(), std::size_t(1), 10000);
    EXPECT_EQ(typesAtTail.front(), "Integer");
    EXPECT_EQ(typeOfLimit(setVariable), "Integer");
}

}  // namespace
}  // namespace fernhollow::ui
