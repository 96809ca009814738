/*
 * Turns one name from the status log into status changes on the canvas. The name is looked up in
 * the run order first and then among all canvas tasks; a task found only on the canvas is marked
 * completed without moving the run. For a task in the run order, the following one is set in
 * progress, and once every task of the order is completed the run is closed through the page's
 * callbacks. The class holds no state: everything comes in through the context.
 */
#include "core/utils/qxj_status_log/task_completion_handler.h"

#include <algorithm>

#include "core/utils/config_text.h"
#include "core/utils/qxj_status_log/status_log_format.h"

namespace fernhollow {

namespace {

std::string namesOf(const std::vector<AnalyticsTask*>& tasks) {
    std::vector<std::string> names;
    for (const AnalyticsTask* task : tasks) names.push_back(task->name);
    return config_text::join(names, ", ");
}

// The pointers lead into the page's own list, so a status set through them changes the real task.
// They hold only while that list is not resized.
std::vector<AnalyticsTask*> canvasTasks(const TaskCompletionContext& context) {
    std::vector<AnalyticsTask*> tasks;
    if (context.allTasks == nullptr) return tasks;
    for (AnalyticsTask& task : *context.allTasks) tasks.push_back(&task);
    return tasks;
}

AnalyticsTask* firstMatch(const std::vector<AnalyticsTask*>& tasks, const std::string& reported, bool partial) {
    for (AnalyticsTask* task : tasks) {
        if (TaskCompletionHandler::nameMatches(*task, reported, partial)) return task;
    }
    return nullptr;
}

bool isFinished(const AnalyticsTask& task) {
    return task.status == TaskStatus::completed || task.status == TaskStatus::failed;
}

// Every string starts with the empty one, so without the empty checks a nameless task would match
// any report.
bool startsWithEither(const std::string& a, const std::string& b) {
    return !a.empty() && !b.empty() && (a.starts_with(b) || b.starts_with(a));
}

// Goes from the narrowest search to the widest: the whole name in the run order, a partial one
// there, then the same two on the canvas. A partial match in the run order therefore comes ahead
// of a whole match elsewhere on the canvas. Within one search the first task in list order wins.
AnalyticsTask* findReportedTask(const TaskCompletionContext& context, const std::string& reported) {
    if (AnalyticsTask* task = firstMatch(context.executionOrder, reported, false)) return task;
    if (AnalyticsTask* task = firstMatch(context.executionOrder, reported, true)) return task;
    const std::vector<AnalyticsTask*> all = canvasTasks(context);
    if (AnalyticsTask* task = firstMatch(all, reported, false)) {
        statusLogTraceLine(context.trace, "\xF0\x9F\x93\x8B STATUS LOG: Found completed task \"" + reported +
                                              "\" from previous run (not in current execution order)");
        return task;
    }
    if (AnalyticsTask* task = firstMatch(all, reported, true)) {
        statusLogTraceLine(context.trace, "\xF0\x9F\x93\x8B STATUS LOG: Found completed task \"" + reported +
                                              "\" with partial match from previous run");
        return task;
    }
    return nullptr;
}

void reportNoMatch(const TaskCompletionContext& context, const std::string& reported) {
    statusLogTraceLine(context.trace, "\xE2\x9A\xA0\xEF\xB8\x8F STATUS LOG: No matching task found for \"" +
                                          reported + "\" in any task list");
    statusLogTraceLine(context.trace, "Available tasks in execution order: " + namesOf(context.executionOrder));
    statusLogTraceLine(context.trace, "Available tasks in all tasks: " + namesOf(canvasTasks(context)));
}

// The record counts are started before monitoring stops, and monitoring stops before the project
// data is reloaded. The selective-run flag is reset last, so the earlier steps still see it as it
// was during the run.
void closeRun(const TaskCompletionContext& context) {
    statusLogTraceLine(context.trace, "\xF0\x9F\x8E\x89 STATUS LOG: All tasks in execution order completed!");
    if (context.startRecordCounts) context.startRecordCounts();
    if (context.stopMonitoring) context.stopMonitoring();
    if (!context.projectPath.empty() && context.reloadProjectData) context.reloadProjectData();
    if (context.resetSelectiveRun) context.resetSelectiveRun();
    statusLogTraceLine(context.trace, "\xF0\x9F\x94\x84 STATUS LOG: Reset _isSelectiveRun to false after completion");
}

}  // namespace

bool TaskCompletionHandler::nameMatches(const AnalyticsTask& task, const std::string& reportedName, bool partial) {
    // The script reports a name in its status-log form, trimmed by the reader.
    const std::string reportedForm = config_text::trim(statusLogTaskName(task.name));
    if (!partial) return task.name == reportedName || reportedForm == reportedName;
    return startsWithEither(task.name, reportedName) || startsWithEither(reportedForm, reportedName);
}

// Exceptions derived from std::exception, also those from the page's callbacks, end here as a
// trace line and do not reach the caller. Status changes made before one stay in place.
void TaskCompletionHandler::handleTaskCompletion(const TaskCompletionContext& context, const std::string& reportedName) {
    try {
        AnalyticsTask* task = findReportedTask(context, reportedName);
        if (task == nullptr) {
            reportNoMatch(context, reportedName);
            return;
        }
        context.setStatus(*task, TaskStatus::completed);
        statusLogTraceLine(context.trace, "\xE2\x9C\x85 STATUS LOG: Task " + task->name + " marked as completed");

        const auto& order = context.executionOrder;
        // Compares addresses, not names, so two tasks of the same name keep their own places in
        // the order.
        const auto position = std::find(order.begin(), order.end(), task);
        if (position == order.end()) {
            statusLogTraceLine(context.trace, "\xF0\x9F\x93\x8B STATUS LOG: Task " + task->name +
                                                  " was completed in previous run, not advancing execution order");
            return;
        }
        const auto index = static_cast<int>(position - order.begin());
        if (index + 1 < static_cast<int>(order.size())) {
            // The echo lines run asynchronously, so a later task may have been reported first:
            // it stays completed.
            AnalyticsTask* next = order[static_cast<std::size_t>(index) + 1];
            if (!isFinished(*next)) {
                context.setStatus(*next, TaskStatus::inProgress);
                statusLogTraceLine(context.trace, "\xF0\x9F\x94\x84 STATUS LOG: Next task " + next->name +
                                                      " marked as inProgress");
            }
            // The callback covers the tasks before the index it gets. With the finished task at 1
            // it gets 2, which takes in tasks 0 and 1.
            if (context.markPreviousTasksAsCompleted) context.markPreviousTasksAsCompleted(index + 1);
            // When the next task is still open the run goes on. When it was reported earlier, this
            // report may be the last one missing: in the order A, B with B reported first, A's
            // report gets past this line and closes the run.
            if (!isFinished(*next)) return;
        }
        // A failed task counts as finished above but not as completed here, so it keeps the run
        // from being closed.
        const bool allCompleted = std::all_of(order.begin(), order.end(), [](const AnalyticsTask* t) {
            return t->status == TaskStatus::completed;
        });
        if (allCompleted) closeRun(context);
    } catch (const std::exception& error) {
        statusLogTraceLine(context.trace, std::string("Error handling task completion from status log: ") + error.what());
    }
}

}  // namespace fernhollow
