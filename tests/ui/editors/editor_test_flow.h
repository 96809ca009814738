#pragma once

// Fixtures of the editor tests: a small flow in a real flow model, opened through the window's
// opener, and a project database behind the shell's worker.

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QTest>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/field_propagation/field_propagation_manager.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "core/flow_canvas/flow_model.h"
#include "core/shell/main_page_state.h"
#include "ui/editors/task_editor_opener.h"
#include "ui/worker/database_worker.h"
#include "support/wait_for_event.h"

namespace fernhollow::ui::testing {

// Waits for a condition as QTRY_VERIFY does, but fails the gtest case when it never holds
// (a failed QTRY_* only logs to QTest and returns, which gtest counts as passed).
#define EXPECT_SOON(condition) EXPECT_TRUE(fernhollow::testing::waitForEvent([&] { return bool(condition); }, 5000)) << #condition
#define ASSERT_SOON(condition) ASSERT_TRUE(fernhollow::testing::waitForEvent([&] { return bool(condition); }, 5000)) << #condition

inline AnalyticsTask makeTask(const std::string& type, const std::string& id, const std::string& name) {
    const auto style = TaskTypeInfo::getStyle(TaskTypeInfo::getTaskTypeFromString(type));
    return AnalyticsTask(id, type, style.icon, style.color, name, Point{0, 0});
}

// Open Table "Sales" (t1) -> <kind> (t2) -> Sort Data (t3), with the fields propagated. The flow
// is built in plain lists (`setup`), loaded into a real FlowModel at the first opening and then
// read back from the model (`task`); editors open through the window's TaskEditorOpener.
struct EditorFlow {
    std::vector<AnalyticsTask> tasks;
    std::vector<TaskConnection> connections;
    FlowModel model;
    MainPageState state;
    QWidget window;
    std::vector<std::unique_ptr<TaskEditorOpener>> openers;
    int steps = 0;  // undo steps recorded
    std::vector<std::string> notices;
    bool loaded = false;
    std::optional<std::string> aclProject;  // the open ACL project, in ACL mode

    explicit EditorFlow(const std::string& kind, const std::string& name = "Middle") {
        tasks.push_back(makeTask("Open Table", "t1", "Source"));
        tasks.push_back(makeTask(kind, "t2", name));
        tasks.push_back(makeTask("Sort Data", "t3", "Sorted"));
        tasks[0].inputData = tasks[0].outputTableName = "Sales";
        tasks[0].setOutputFields({AclField("Amount", "Numeric", 1, 10, 2), AclField("Vendor", "Character", 11, 30),
                                  AclField("Posted", "Date", 41, 10)});
        connect(0, 1);
        connect(1, 2);
        model.hooks().stepRecorded = [this](const FlowStep&) { ++steps; };
        model.hooks().notice = [this](const FlowNotice& notice) { notices.push_back(notice.text); };
        window.resize(1100, 900);
        window.show();
    }
    void connect(int from, int to) {
        connections.emplace_back(tasks[from].id, tasks[to].id, 0u);
        tasks[from].outputConnections.push_back(tasks[to].id);
        tasks[to].inputConnections.push_back(tasks[from].id);
    }
    // A task of the flow before it is loaded into the model.
    AnalyticsTask& setup(const std::string& id) {
        for (auto& t : tasks)
            if (t.id == id) return t;
        throw std::runtime_error("no task " + id);
    }
    // A task as the model holds it now; throws when it is not in the flow.
    const AnalyticsTask& task(const std::string& id) const {
        if (const AnalyticsTask* found = model.task(id)) return *found;
        throw std::runtime_error("no task " + id + " in the flow");
    }
    TaskEditorOpener& opener(AppMode mode, DatabaseWorker* database, const std::optional<std::string>& path) {
        if (!loaded) {
            FieldPropagationManager::refreshAllTaskFields(tasks, connections);
            model.setMode(mode);
            model.restore({tasks, connections, 10});
            loaded = true;
        }
        state.resetForMode(mode);
        state.setProject(path);
        if (mode == AppMode::ACL_Analytics) state.setAclProject(aclProject);
        openers.push_back(std::make_unique<TaskEditorOpener>(model, state, database, &window));
        return *openers.back();
    }
    QDialog* open(const std::string& id, AppMode mode = AppMode::Fernhollow, DatabaseWorker* database = nullptr,
                  std::optional<std::string> path = std::nullopt) {
        QDialog* dialog = opener(mode, database, path).open(id);
        if (dialog) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        }
        return dialog;
    }
};

// A project database with a few tables, and the shell's worker over it.
struct EditorProject {
    fernhollow::testing::TempDir dir;
    std::string path = (dir / "editors.qxj").string();
    DuckDbManager manager;
    std::unique_ptr<DatabaseWorker> worker;

    EditorProject() {
        manager.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
        manager.execute("CREATE TABLE Sales (Amount DECIMAL(12,2), Vendor VARCHAR, Posted DATE)");
        manager.execute("CREATE TABLE \"Vendor List\" (Id SMALLINT, Name VARCHAR(40), Active BOOLEAN)");
        manager.execute("CREATE TABLE Task001 (x INTEGER)");
        manager.execute("SET VARIABLE rate = 0.25");
        worker = std::make_unique<DatabaseWorker>(manager);
    }
    ~EditorProject() {
        worker.reset();
        manager.closeProject();
    }
};

template <class T>
T* child(QWidget* dialog, const char* name) {
    T* found = dialog->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

template <class T>
T* findVisible(const char* objectName = nullptr) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        if (auto* match = qobject_cast<T*>(top); match && (!objectName || top->objectName() == objectName)) return match;
        for (T* child : top->findChildren<T*>()) {
            if (child->isVisible() && (!objectName || child->objectName() == objectName)) return child;
        }
    }
    return nullptr;
}

inline void shoot(QWidget* widget, const QString& suite, const QString& name) {
    QApplication::processEvents();
    fernhollow::testing::saveScreenshot(widget, suite, name);
}

}  // namespace fernhollow::ui::testing
