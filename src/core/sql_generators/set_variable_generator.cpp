/*
 * Turns a task's configured name and value pairs into DuckDB SET VARIABLE statements, one per
 * complete entry, in the order the parser returns them. Each value is cleaned, passed through
 * QxFetchRewrite when a fetch is found in it, and written as SQL text with no quotes added. No
 * table is created. The task name goes into the variable name except in an ad-hoc run, where the
 * bare name is used.
 */
#include "core/sql_generators/set_variable_generator.h"

#include "core/models/set_variable_config.h"
#include "core/sql_generators/qx_fetch_rewrite.h"
#include "core/sql_generators/sql_comment.h"
#include "core/sql_generators/task_table_names.h"
#include "core/sql_utils/generator_text.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/sql_utils/sql_utils.h"

namespace fernhollow {

namespace {

// The value trimmed, trailing ";" removed one at a time (trimming after each).
std::string cleanValue(const std::string& value) {
    // Trimming first lets the loop see a semicolon that has blanks behind it: " 5 ; ; " becomes "5
    // ; ;", then "5 ;", then "5". The statement gets its own semicolon later.
    std::string v = gentext::trim(value);
    while (!v.empty() && v.back() == ';') v = gentext::trim(v.substr(0, v.size() - 1));
    return v;
}

}  // namespace

std::string SetVariableGenerator::generate(const GenerationContext& context) const {
    const AnalyticsTaskModel& task = context.task;
    const bool high = context.isHighDetail();
    const std::string original = findOriginalTableBeforeInPlaceModifiers(task, context.predecessor, &context.allTasks);
    std::string sql;
    if (high) {
        sql += sqlCommentLine("Task: " + task.name + " - Set variable");
        if (!original.empty()) sql += sqlCommentLine("Original source table: " + original);
    }
    std::vector<SetVariableEntry> entries;
    for (const SetVariableEntry& entry : parseSetVariableConfig(task.inputData)) {
        if (entry.isComplete()) entries.push_back(entry);
    }
    // Incomplete entries are already dropped here, so a task with only half-filled rows also ends
    // in this comment-only section.
    if (entries.empty()) {
        sql += "-- No variable configuration specified\n";
        sql += "-- Please configure the variable name and value in the task settings\n";
        return sql;
    }
    if (high) {
        const std::string k = std::to_string(entries.size());
        sql += context.viewTablesAdhoc ? "-- Setting " + k + " session variable(s) (ad-hoc; bare names)\n"
                                       : sqlCommentLine("Setting " + k + " flow variable(s) as name." + task.name);
        sql += "-- Read later with getvariable(...) in this session (DuckDB 1.1+)\n";
        sql += "-- No output table; values live in session memory only\n";
    }
    for (const SetVariableEntry& entry : entries) {
        std::string value = cleanValue(entry.value);
        // Works on the cleaned value; a negative position means no fetch was found and the value
        // stays as it is.
        if (QxFetchRewrite::_findFetchStart(value, 0) >= 0) value = QxFetchRewrite::rewrite(value);
        const std::string name = gentext::trim(entry.name);
        const std::string written =
            context.viewTablesAdhoc ? quoteTableName(name) : quoteFlowVariableName(name, task.name);
        sql += "SET VARIABLE " + written + " = " + value + ";\n";
    }
    return sql;
}

}  // namespace fernhollow
