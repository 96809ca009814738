#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/models/analytics_task.h"

namespace fernhollow {

// One row of the "Task Execution Order" dialog.
struct ExecutionOrderRow {
    int position = 0;  // from 1
    std::string taskId;
    std::string name;
    std::string description;
    ArgbColor color = 0;
};

// What "Confirm order" found: nothing to check, a failure, or the order to show.
struct WorkflowOrderCheck {
    bool noTasks = false;
    std::optional<std::string> failure;  // the red message, word for word
    std::vector<ExecutionOrderRow> rows;

    bool valid() const { return !noTasks && !failure; }
};

// Checks that a flow has a proper start and no cycle, and works out the order the tasks would
// run in (placement order breaking ties). Changes nothing on the canvas; runs order themselves.
class WorkflowValidator {
public:
    WorkflowValidator() = delete;

    static WorkflowOrderCheck validateWorkflow(const std::vector<TaskConnection>& connections,
                                               const std::vector<AnalyticsTask>& tasks);
    static std::string describe(const AnalyticsTask& task, const std::vector<TaskConnection>& connections,
                                const std::vector<AnalyticsTask>& tasks);

    static constexpr const char* kNoTasks = "No tasks to validate";
    static constexpr const char* kSuccess = "Workflow validated successfully! The order of operations is correct.";
    static constexpr const char* kStartMessage =
        "Workflow must start with at least one \"Open Table\", \"Import Data\", \"Do Script\", or \"Set Variable\" task.";
    static constexpr const char* kCycleMessage = "Workflow contains a cycle. Unable to determine execution order.";
};

}  // namespace fernhollow
