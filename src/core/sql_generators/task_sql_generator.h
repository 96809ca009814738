#pragma once

// How a flow becomes SQL, and how to add a generator for a task kind.
//
// SqlGenerator (sql_generator.h) orders the tasks, writes the header and one marked section per
// task, and fills each section by asking the generator registered for the task's TaskType in the
// descriptor table of sql_generator_registry.cpp. Every generator is one class behind the
// TaskSqlGenerator interface below, in a file named after its kind
// (sql_generators/benford_generator.h/.cpp holds BenfordGenerator).
//
// To add or replace a generator:
//   1. Write class <Kind>Generator : public TaskSqlGenerator in <kind>_generator.h/.cpp and
//      implement generate(). It is a pure text builder: read the task and the context, return the
//      section text (every line ended by "\n"), never change a task, touch no database or file
//      unless the kind's rules say so (context.databasePath is there for those kinds).
//   2. Register it in the one row of its kind in sql_generator_registry.cpp (the row also says
//      which table the kind writes and what it hands on downstream).
// Shared pieces, used instead of writing your own:
//   - context.inputTable(): the table the task reads (looks through pass-through kinds);
//     writtenTableName(task) in task_table_names.h: the table the task itself creates.
//   - quoteTableName / quoteFieldName / duckDbSqlStringLiteral (sql_quoting.h) for every name and
//     text that enters SQL.
//   - sqlCommentLine(text) (sql_comment.h) for every "-- " line that carries task names, user
//     text, paths or variable values: it strips line breaks and disarms step-marker look-alikes.
//   - QxFetchSql (qx_fetch_sql.h) for task filters and Fetch calls.
// An incomplete configuration never fails generation: write comment lines and, where a
// statement is expected, "SELECT 1 WHERE 1 = 0;". Throw SqlGenerationException only where the
// kind's rules say generation fails.

#include <optional>
#include <string>
#include <vector>

#include "core/models/analytics_task_model.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

using TaskModelList = std::vector<AnalyticsTaskModel>;

// A failure that stops the generation of the whole script (no partial script is returned). The
// script generator names the task whose section failed, so that a run can fail that task.
class SqlGenerationException : public FernhollowException {
public:
    explicit SqlGenerationException(const std::string& message, std::optional<std::string> taskId = std::nullopt)
        : FernhollowException(message), taskId_(std::move(taskId)) {}
    const std::optional<std::string>& taskId() const { return taskId_; }

private:
    std::optional<std::string> taskId_;
};

// Everything a generator may read while it builds one task's section.
struct GenerationContext {
    const AnalyticsTaskModel& task;
    // The upstream task handed on by the script generator (the last source in list order), or null.
    const AnalyticsTaskModel* predecessor = nullptr;
    // The flow's whole task list, unsorted.
    const TaskModelList& allTasks;
    // "none", "low", "medium" or "high"; optional explanatory comments only at "high".
    std::string commentDetailLevel = "medium";
    // Project database path, for the kinds whose rules inspect the database.
    std::string databasePath{};
    // Ad-hoc run of one task from the table viewer: no header, no marker, plain variable names.
    bool viewTablesAdhoc = false;

    bool isHighDetail() const { return commentDetailLevel == "high"; }
    // The table this task reads: getTableNameForTask(task, predecessor, allTasks).
    std::string inputTable() const;
    // The tasks of the list, in list order, that have a connection to this task.
    std::vector<const AnalyticsTaskModel*> connectedInputs() const;
};

// One task kind's SQL text builder.
class TaskSqlGenerator {
public:
    virtual ~TaskSqlGenerator() = default;
    // The section text of context.task; ends with a line break unless the kind says otherwise.
    virtual std::string generate(const GenerationContext& context) const = 0;
};

// The empty statement written where a statement is expected but the configuration is incomplete.
inline constexpr const char* kEmptyStatementSql = "SELECT 1 WHERE 1 = 0;";

}  // namespace fernhollow
