#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/duckdb/table_metadata_registry.h"
#include "core/models/analytics_task.h"
#include "core/sql_executor/task_run_outcomes.h"

namespace fernhollow {

class DuckDbManager;

// What the project holds of the table one task's last run made.
struct StoredTaskTable {
    long long rows = 0;
    std::optional<MetadataTime> createdAt;
    std::optional<std::string> createdFlowId;
    std::string creationSql;
    // Known from the flow's log, not from a table there: an export's file, a table of the task's
    // variables that session end cleared. It has no record count.
    bool byLog = false;
};

// A loaded flow's tasks show how its last run of each ended, as that run recorded it (see
// TaskRunOutcomes). A flow run before outcomes were recorded is read from its tables: a task whose table its
// own flow made from the settings it has now, from inputs whose runs stand and came first, counts
// as completed with its table's record count. An export's file counts so by the flow's logged run
// of the statement that writes it. A table of a task's variables that session end cleared is not
// there: its task stays not processed, marked `outputNotKept`, though what it fed may stand on
// that logged run. Anything else stays not processed, marked stale when an earlier run of this
// flow left its output there.
class StoredRunStates {
public:
    StoredRunStates() = delete;

    // The ids of the tasks whose runs stand. `sqlById`: the SQL a run would now give each task;
    // `tables`: by task id, what the project holds of the task's table (absent: no table). An Open
    // Table task stands when its table is there.
    static std::set<std::string> standing(const std::vector<AnalyticsTask>& tasks,
                                          const std::map<std::string, std::string>& sqlById,
                                          const std::map<std::string, StoredTaskTable>& tables,
                                          const std::optional<std::string>& flowId);

    // The ids of the tasks whose recorded completed runs stand: settings as they were then, a table
    // of that run (`tablesOfTheRun`, by task id), inputs standing that ran no later and whose
    // tables were not made after it (`madeAt`: when each task's table was made, where known).
    static std::set<std::string> standingOutcomes(const std::vector<AnalyticsTask>& tasks,
                                                  const std::map<std::string, std::string>& sqlById,
                                                  const std::map<std::string, TaskRunOutcome>& outcomes,
                                                  const std::set<std::string>& tablesOfTheRun,
                                                  const std::map<std::string, MetadataTime>& madeAt);

    // Marks each task as its flow's last run of it ended: failed with its message; completed with
    // its table's record count where that run stands; stale where it does not. False, nothing
    // changed, when the flow has no recorded outcome.
    static bool restoreOutcomes(DuckDbManager& manager, std::vector<AnalyticsTask>& tasks,
                                const std::vector<TaskConnection>& connections, const std::string& flowId,
                                const std::string& projectPath);

    // Reads the tables from the open project and marks the standing tasks completed, with their
    // record counts; the others keep the statuses they have.
    static void restore(DuckDbManager& manager, std::vector<AnalyticsTask>& tasks,
                        const std::vector<TaskConnection>& connections, const std::optional<std::string>& flowId,
                        const std::string& projectPath);
};

}  // namespace fernhollow
