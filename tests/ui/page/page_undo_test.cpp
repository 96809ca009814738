// Undo and redo over the flow model: ten states, debounced drags that never leave the history
// behind the canvas, resets, and the task number that undo never hands back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "core/flow_canvas/task_palette.h"
#include "core/models/flow_task_entry.h"
#include "core/shell/main_page_state.h"
#include "ui/page/flow_page_controller.h"
#include "ui/page/page_undo_stack.h"
#include "support/gtest_qtry.h"

namespace fernhollow {
namespace {

std::string documentText(const FlowModel& model) {
    nlohmann::ordered_json tasks = nlohmann::ordered_json::array();
    for (const auto& task : model.tasks()) tasks.push_back(FlowTaskEntry::toJson(task));
    return tasks.dump();
}

class PageUndoTest : public ::testing::Test {
protected:
    PageUndoTest() : controller(model, state, nullptr) {
        long long clock = 1000;
        model.setClock([clock]() mutable { return clock++; });
    }
    std::string add(const std::string& type, double x) {
        const TaskTypeStyle style = TaskTypeInfo::getStyle(TaskTypeInfo::getTaskTypeFromString(type));
        return model.addTask(type, style.icon, opaque(style.color), Point{x, 34});
    }
    FlowModel model;
    MainPageState state;
    ui::FlowPageController controller;
};

TEST_F(PageUndoTest, EveryGestureIsOneStepAndTenStatesAreKept) {
    ui::PageUndoStack& history = controller.history();
    EXPECT_FALSE(history.canUndo());
    for (int i = 0; i < 11; ++i) add("Sort Data", 18 + 40 * i);
    EXPECT_FALSE(state.isSaved());
    EXPECT_EQ(history.describe(), QStringLiteral("HistoryManager(cursor: 9, size: 10, canUndo: true, canRedo: false)"));
    for (int i = 0; i < 9; ++i) history.undo();
    EXPECT_EQ(model.tasks().size(), 2u);  // back to the second state pushed
    EXPECT_FALSE(history.canUndo());
    history.undo();
    EXPECT_EQ(model.tasks().size(), 2u);
    history.redo();
    EXPECT_EQ(model.tasks().size(), 3u);
    // A new gesture drops the redo tail.
    add("Extract Data", 600);
    EXPECT_FALSE(history.canRedo());
}

TEST_F(PageUndoTest, UndoNeverHandsBackATaskNumber) {
    const std::string first = add("Sort Data", 18);
    EXPECT_EQ(model.task(first)->name, "Task001");
    add("Sort Data", 58);
    controller.history().undo();
    const std::string third = add("Sort Data", 98);
    EXPECT_EQ(model.task(third)->name, "Task003");
}

TEST_F(PageUndoTest, DragsWaitAndMergeButNeverFallBehindTheCanvas) {
    ui::PageUndoStack& history = controller.history();
    const std::string id = add("Sort Data", 18);
    model.moveTasks({id}, 40, 0);
    model.moveTasks({id}, 40, 0);
    EXPECT_TRUE(history.hasPendingStep());
    // An immediate step lands the waiting drag first: drag and add are two steps, in order.
    add("Sort Data", 400);
    EXPECT_FALSE(history.hasPendingStep());
    history.undo();
    EXPECT_EQ(model.tasks().size(), 1u);
    EXPECT_EQ(model.tasks()[0].position.x, 98);
    history.undo();
    EXPECT_EQ(model.tasks()[0].position.x, 18);  // both drags were one step

    // Left alone, a drag lands after 250 ms.
    model.moveTasks({id}, 40, 0);
    QTRY_VERIFY_WITH_TIMEOUT(!history.hasPendingStep(), 2000);
    history.undo();
    EXPECT_EQ(model.tasks()[0].position.x, 18);

    // A reset drops a waiting drag.
    model.moveTasks({id}, 40, 0);
    history.reset();
    EXPECT_FALSE(history.hasPendingStep());
    EXPECT_FALSE(history.canUndo());
}

TEST_F(PageUndoTest, UndoRoundTripsEveryKindsConfigurationByteExact) {
    for (const auto& entry : TaskPalette::entries()) {
        if (entry.name == "Python") continue;  // never placed
        add(entry.name, 18);
    }
    int index = 0;
    for (const auto& task : std::vector<AnalyticsTask>(model.tasks())) {
        model.editTask(task.id, [&](AnalyticsTask& edited) {
            edited.inputData = task.type + "|\"q\"|a\\b|line\nbreak|Zürich|" + std::to_string(index++);
            edited.filter = "\"Amount\" > 1";
            edited.jsonImportJson = R"({"filePath":"/d/a.json","recordPath":"$.items[*]"})";
            edited.googleSheetsImportJson = R"({"sheetUrl":"https://docs.example.test/s/x","gid":0})";
            edited.excelImportJson = R"({"filePath":"/d/l.xlsx","sheet":"Jan"})";
        });
    }
    const std::string configured = documentText(model);
    controller.history().undo();
    EXPECT_NE(documentText(model), configured);
    controller.history().redo();
    EXPECT_EQ(documentText(model), configured);
}

// Undo after a run keeps the runs whose tables still stand: a step that left a task's work alone
// keeps its status; a task whose settings the undo changes, and every task below it, is not processed;
// the columns a run read past stay.
TEST_F(PageUndoTest, UndoAfterARunKeepsTheRunsWhoseWorkItLeavesAlone) {
    const std::string source = add("Open Table", 18);
    const std::string sort = add("Sort Data", 218);
    model.connectTasks(source, sort);
    const std::string extract = add("Extract Data", 418);
    model.connectTasks(sort, extract);
    const auto runAll = [&] {
        for (const auto& task : model.tasks()) model.setTaskStatus(task.id, TaskStatus::completed);
    };
    const auto statuses = [&] {
        std::vector<TaskStatus> all;
        for (const auto& task : model.tasks()) all.push_back(task.status);
        return all;
    };
    using S = TaskStatus;
    runAll();
    model.moveTasks({extract}, 0, 80);
    controller.history().undo();  // the move back
    EXPECT_EQ(statuses(), (std::vector<S>{S::completed, S::completed, S::completed}));

    model.editTask(sort, [](AnalyticsTask& t) { t.filter = "Amount > 10"; });
    runAll();
    // What the run found in a file beside a task's fields is the file's, not the step's.
    model.setTaskColumnsReadPast(source, {"currency"});
    controller.history().undo();  // the filter edit: Sort's table no longer matches, nor Extract's
    EXPECT_EQ(statuses(), (std::vector<S>{S::completed, S::notProcessed, S::notProcessed}));
    EXPECT_EQ(model.task(source)->columnsReadPast, std::vector<std::string>{"currency"});
}

// An undone delete brings the task back with the run it had: its table never left the project.
TEST_F(PageUndoTest, AnUndoneDeleteKeepsTheRunTheTaskHad) {
    const std::string source = add("Open Table", 18);
    const std::string sort = add("Sort Data", 218);
    model.connectTasks(source, sort);
    for (const auto& task : model.tasks()) model.setTaskStatus(task.id, TaskStatus::completed);
    model.setTaskRecordCounts(sort, 6, 6);
    controller.runTaskAction("delete", sort);
    auto* confirmDelete = QApplication::activeModalWidget();
    ASSERT_NE(confirmDelete, nullptr);
    QTest::mouseClick(confirmDelete->findChild<QPushButton*>(QStringLiteral("confirmButton")), Qt::LeftButton);
    ASSERT_EQ(model.task(sort), nullptr);
    controller.history().undo();
    ASSERT_NE(model.task(sort), nullptr);
    EXPECT_EQ(model.task(sort)->status, TaskStatus::completed);
    EXPECT_EQ(model.task(sort)->outputRecordCount, std::optional<long long>(6));
    // Redo deletes it again, and a second undo brings it back as before.
    controller.history().redo();
    EXPECT_EQ(model.task(sort), nullptr);
    controller.history().undo();
    EXPECT_EQ(model.task(sort)->status, TaskStatus::completed);
}

TEST_F(PageUndoTest, DuplicateAndDisableAreOneStepEach) {
    const std::string source = add("Open Table", 18);
    const std::string sort = add("Sort Data", 218);
    model.connectTasks(source, sort);
    controller.runTaskAction("duplicate", sort);
    ASSERT_EQ(model.tasks().size(), 3u);
    const AnalyticsTask& copy = model.tasks().back();
    EXPECT_EQ(copy.name, "Task003");
    EXPECT_EQ(copy.inputConnections, std::vector<std::string>{source});
    EXPECT_TRUE(model.hasConnector({source, copy.id}));
    controller.runTaskAction("toggle_disabled", copy.id);
    EXPECT_TRUE(model.tasks().back().isDisabled);
    controller.history().undo();
    EXPECT_FALSE(model.tasks().back().isDisabled);
    controller.history().undo();
    EXPECT_EQ(model.tasks().size(), 2u);
}

}  // namespace
}  // namespace fernhollow
