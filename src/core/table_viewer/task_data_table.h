#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/models/analytics_task.h"
#include "core/models/app_mode.h"
#include "core/run_control/page_run_control.h"

namespace fernhollow {

// Which table holds a task's output, for the task data viewer, the live data pane and charts.
class TaskDataViewerHandler {
public:
    using OutputTableDetector = std::function<std::optional<std::string>(const AnalyticsTask&)>;

    static std::optional<std::string> resolveOutputTableName(AppMode mode, const AnalyticsTask& task,
                                                             const OutputTableDetector& onDetectOutputTableName = {});
    // In the own mode a generated table name carries the flow the task belongs to (none: not saved).
    static std::optional<std::string> resolveOutputTableName(AppMode mode, const AnalyticsTask& task,
                                                             const std::optional<std::string>& flowId);

    // The task of the flow whose run writes `table` in the application's own mode, for the number
    // formats and variables of a table opened on its own. An Open Table only names a project table,
    // so it makes none. Null when no task of the flow writes it.
    static const AnalyticsTask* producingTask(const std::vector<AnalyticsTask>& tasks, const std::string& table,
                                              const std::optional<std::string>& flowId);

    // What the user is told in the application's own mode when a task has no table to show.
    static std::string noTableMessage(const AnalyticsTask& task);
    // What the user is told when the task's table is not in the project: what to do, not the
    // database's words.
    static std::string missingTableMessage(const AnalyticsTask& task, const std::string& table);
    static constexpr const char* kOutputNotKeptMessage =
        "Ran in the last run; its table is not kept once the project closes. Continue or Run the flow to make it again.";
    static constexpr const char* kNoProjectMessage = "No Fernhollow project loaded";

    // View Data on a task in ACL mode: the table to show, or else what the user is told.
    struct AclViewTarget {
        std::optional<std::string> table;
        std::string message;
    };
    static AclViewTarget aclViewTarget(const AnalyticsTask& task, const OutputTableDetector& detect);
};

// Records-in count of a task from the records-out counts of the tasks feeding it (Join Table adds its
// two inputs, Append all of them, Open Table has none, any other kind takes its first input's). Throws
// FernhollowException "Input task not found" (or "Input task 1/2 not found" for Join Table).
class InputRecordCountCalculator {
public:
    static void calculateInputRecordCounts(const std::vector<const AnalyticsTask*>& tasks, AnalyticsTask& task);
};

// After an ACL run: the records a task wrote are its table's data file size in whole records of
// the table's layout in the ACL project; then its records-in count follows from `tasks`. A task
// without a data file, layout or project keeps its counts; failures are traced, never thrown.
class TaskRecordCountCalculator {
public:
    // "<folder of the ACL project file>/<output table name>.FIL", when that file exists.
    static std::optional<std::string> dataFilePathForTask(const std::string& aclProjectPath, const AnalyticsTask& task);
    static void calculateTaskRecordCount(const std::string& aclProjectPath, const std::vector<const AnalyticsTask*>& tasks,
                                         AnalyticsTask& task, const TraceSink& trace = {});
};

}  // namespace fernhollow
