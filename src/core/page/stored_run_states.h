#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/duckdb/table_metadata_registry.h"
#include "core/models/analytics_task.h"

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

// A loaded flow's tasks are not run, but their tables may still be there: a task whose table its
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

    // Reads the tables from the open project and marks the standing tasks completed, with their
    // record counts; the others keep the statuses they have.
    static void restore(DuckDbManager& manager, std::vector<AnalyticsTask>& tasks,
                        const std::vector<TaskConnection>& connections, const std::optional<std::string>& flowId,
                        const std::string& projectPath);
};

}  // namespace fernhollow
