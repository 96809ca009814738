#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/models/analytics_task.h"
#include "core/utils/qxj_status_log/status_log_reader.h"

namespace fernhollow {

// What the page hands the handler for one reported name.
struct TaskCompletionContext {
    std::string projectPath;
    std::vector<AnalyticsTask*> executionOrder;  // the page's run order at this moment
    std::vector<AnalyticsTask>* allTasks = nullptr;
    std::function<void()> startRecordCounts;                      // not waited for
    std::function<void()> reloadProjectData;                      // waited for
    std::function<void(int index)> markPreviousTasksAsCompleted;  // tasks before the index
    std::function<void()> resetSelectiveRun;
    std::function<void()> stopMonitoring;
    std::function<void(AnalyticsTask&, TaskStatus)> setStatus;    // with a repaint
    StatusLogTrace trace;
};

// Moves the canvas statuses when the status log reports a finished task: that task completed,
// the next one of the run order in progress, and at the end of the order the run closed.
class TaskCompletionHandler {
public:
    TaskCompletionHandler() = delete;

    static void handleTaskCompletion(const TaskCompletionContext& context, const std::string& reportedName);

    // Whether the task is the one reported: its name, or the name it was reported under, equal to
    // the reported name; with `partial`, one of them starting with the other.
    static bool nameMatches(const AnalyticsTask& task, const std::string& reportedName, bool partial);
};

}  // namespace fernhollow
