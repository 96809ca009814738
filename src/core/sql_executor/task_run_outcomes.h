#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/duckdb/table_metadata_registry.h"

namespace fernhollow {

class AnalyticsTask;
class DuckDbManager;

// How a task's last run ended, as that run wrote it.
struct TaskRunOutcome {
    bool completed = false;
    std::string message;   // why it failed or was stopped
    std::string settings;  // what the task's settings gave then (see TaskRunOutcomes::settingsOf)
    int64_t runNumber = 0;  // the flow's runs in order
    std::optional<MetadataTime> endedAt;
};

// The outcome of each task a flow run reached, kept per stored flow in qxj_meta.task_run_outcomes,
// written by the run that ended the task (in the window or in batch) and read by a reopened flow.
class TaskRunOutcomes {
public:
    TaskRunOutcomes() = delete;

    // What a run of the task is made from: the SQL the flow's script gives it and the saved
    // settings of an import run beside the script.
    static std::string settingsOf(const AnalyticsTask& task, const std::string& sql);

    // After a run of the stored flow `flowId`: each of `tasks` that completed or failed gets that
    // outcome, with `sqlById` the SQL the run gave it; one the run did not reach has none any more.
    // A failure without a message of its own takes the flow's last logged error for the task.
    static void record(DuckDbManager& manager, const std::string& flowId, const std::vector<AnalyticsTask*>& tasks,
                       const std::map<std::string, std::string>& sqlById);

    // By task id; empty when the flow has no recorded run (a flow saved before outcomes were kept).
    static std::map<std::string, TaskRunOutcome> load(DuckDbManager& manager, const std::string& flowId);
};

}  // namespace fernhollow
