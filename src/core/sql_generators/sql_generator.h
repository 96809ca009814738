#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "core/models/app_settings.h"
#include "core/sql_generators/task_sql_generator.h"

namespace fernhollow {

// Turns the tasks of one flow into one DuckDB script: the header, then one section per task in
// dependency order, each opened by its step marker line. Generation runs on the caller's thread,
// one task after another; an exception of a generator stops it (no partial script).
class SqlGenerator {
public:
    SqlGenerator() = delete;

    // The whole script. Throws SqlGenerationException when tasks sit on or below a cycle.
    static std::string generateSqlCode(const TaskModelList& tasks, const std::string& projectName,
                                       const AppSettings& settings,
                                       const std::optional<std::string>& customHeader,
                                       const std::optional<std::string>& flowName, const std::string& databasePath,
                                       std::optional<std::time_t> generatedAt = std::nullopt);

    // One task's SQL alone (no header, no marker), for the table viewer's ad-hoc run.
    static std::string generateViewTablesAdhocSql(const AnalyticsTaskModel& task, const TaskModelList& tasks,
                                                  const AppSettings& settings,
                                                  const std::string& databasePath);

    // The task's section text from the generator of its kind.
    static std::string _generateTaskCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* predecessor,
                                         const TaskModelList& allTasks, const std::string& commentDetailLevel,
                                         const std::string& databasePath, bool viewTablesAdhoc = false);

    // Execution order: Kahn's method, the ready list kept sorted by canvas position (y, then x,
    // stable). Throws SqlGenerationException naming the tasks on or below a cycle.
    static std::vector<const AnalyticsTaskModel*> _sortTasksTopologically(const TaskModelList& tasks);

    // "-- ----------- Step <n> -- <task name> -- <task type> -----------", the type as "TaskType.<member>" ("TaskType.openTable")
    static std::string stepMarkerLine(int stepNumber, const AnalyticsTaskModel& task);
};

}  // namespace fernhollow
