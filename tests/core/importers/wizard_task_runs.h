#pragma once

// What a wizard-versus-task comparison does besides the wizard's own import: the flow of the one
// task run as the window runs it, and the wizard's logged import run again as a script replays it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/duckdb/duckdb_manager.h"
#include "core/importers/excel/excel_import_column_model.h"
#include "core/sql_executor/app_command_registry.h"
#include "core/sql_executor/visual_flow_sql_runner.h"
#include "query_text.h"

namespace fernhollow::testing {

// The flow of the one task run as the window runs it.
inline FlowRunReport runImportTaskFlowReport(DuckDbManager& manager, const std::string& project,
                                             const AnalyticsTask& task) {
    std::vector<AnalyticsTask> tasks = {task};
    FlowRunRequest request;
    request.tasks = &tasks;
    request.projectDatabasePath = project;
    request.flowId = "F1";
    return VisualFlowSqlRunner::runSqlCode(manager, request);
}

// The run's message when it failed; empty when it succeeded.
inline std::string runImportTaskFlow(DuckDbManager& manager, const std::string& project, const AnalyticsTask& task) {
    const FlowRunReport report = runImportTaskFlowReport(manager, project, task);
    return report.outcome == RunOutcome::success ? std::string() : report.message;
}

// The last successful statement the wizard logged under `source` (and naming `table`, where a
// task's runs log under the same source), run again by its command.
inline void replayLoggedImport(DuckDbManager& manager, const std::string& source, AppCommand command,
                               const std::string& table = {}) {
    manager.writeDeferredLogRows();
    // Not the row beside it that says what did not convert.
    std::string text = queryText(manager, "SELECT command_text FROM qxj_meta.command_log WHERE source = '" + source +
                                              "' AND status = 'success' AND command_text NOT LIKE '-- conversion check%' "
                                              "AND strpos(command_text, '" + table + "') > 0 ORDER BY log_id DESC LIMIT 1");
    ASSERT_FALSE(text.empty());
    text.pop_back();  // the line break of the query's text
    const auto handler = AppCommandRegistry::handlerFor(command);
    ASSERT_TRUE(handler.has_value());
    const AppCommandContext context{manager, "SQL Script", std::nullopt, std::nullopt, std::nullopt,
                                    std::nullopt, std::nullopt, text};
    (*handler)(text, context);
}

inline AnalyticsTask wizardImportTask(const std::string& inputData, const std::string& table) {
    AnalyticsTask task("t1", "Import Data", "", 0, "Import ledger", Point{100, 100});
    task.inputData = inputData;
    task.outputTableName = table;
    return task;
}

// Fields as the CSV and Parquet wizards save a task's: the list is every column of the file, each
// field carrying their number.
inline std::vector<AclField> wizardSaved(std::vector<AclField> fields) {
    for (AclField& field : fields) field.sourceWidth = static_cast<int>(fields.size());
    return fields;
}

// A sheet wizard's choices on the columns Id, Booked, Amount, Memo: lines above the header
// ignored, day-first text dates, three decimals, the memo ignored.
inline void chooseDayFirstDatesAndThreeDecimals(ExcelImportColumnModel& m, const std::string& linesToIgnore) {
    m.ignoreRowsText = linesToIgnore;
    if (m.previewColumnHeaders().size() < 4) return;
    m.onColumnTypeChanged(1, ImportColumnKind::date);
    m.onDateFormatChanged(1, TextDateFormat::euDmySlash);
    m.onColumnTypeChanged(2, ImportColumnKind::numeric);
    m.onDecimalsChanged(2, 3);
    m.onColumnTypeChanged(3, ImportColumnKind::ignore);
}

}  // namespace fernhollow::testing
