#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/models/analytics_task.h"
#include "core/run_control/page_run_control.h"
#include "core/sql_executor/task_disable_state.h"

namespace fernhollow {

// The plan of a Run from here: the chosen task and what can run below it now, or the reason
// the merge points refuse it.
struct RunFromHerePlan {
    std::vector<const AnalyticsTask*> runList;  // the start task first
    std::set<std::string> taskIds;
    MergePointValidationResult validation;
};

// Running a task together with everything below it that can run now. A Join Table or Append
// joins the run only when each of its inputs runs in it or has completed.
class RunFromHere {
public:
    static constexpr const char* kDisabledTooltip = "All input tasks must be completed (green)";
    static constexpr const char* kRefusedTitle = "Cannot Run from Here";

    static bool canRunFromHere(const PageRunControl& control, const AnalyticsTask& task,
                               const std::vector<AnalyticsTask>& tasks,
                               const std::vector<TaskConnection>& connections);
    // The tasks below the start, in walk order, without the start.
    static std::vector<const AnalyticsTask*> findDownstreamTasks(const AnalyticsTask& start,
                                                                 const std::vector<AnalyticsTask>& tasks,
                                                                 const std::vector<TaskConnection>& connections);
    // None when the task may not run from here.
    static std::optional<RunFromHerePlan> plan(const PageRunControl& control, const AnalyticsTask& task,
                                               const std::vector<AnalyticsTask>& tasks,
                                               const std::vector<TaskConnection>& connections);
};

}  // namespace fernhollow
