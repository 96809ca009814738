/*
 * Builds the statement that copies chosen columns and rows of the input table into the task's own
 * table. The column list comes from the task's configuration map, and the condition and row limit
 * from its filter text. The source passes through QxFetchSql, which may ask for statements before
 * and after the main one, so the result can be a short script whose order matters.
 */
#include "core/sql_generators/extract_data_generator.h"

#include "core/sql_generators/qx_fetch_sql.h"
#include "core/sql_generators/sql_comment.h"
#include "core/sql_generators/task_filter.h"
#include "core/sql_generators/task_table_names.h"
#include "core/sql_utils/generator_text.h"
#include "core/sql_utils/sql_quoting.h"

namespace fernhollow {

namespace {

// The selected fields of the configuration map, trimmed and quoted; none when the selection is off.
std::vector<std::string> selectedColumns(const AnalyticsTaskModel& task) {
    const nlohmann::ordered_json configuration = task.getTaskConfiguration();
    const auto flag = configuration.find("selectSpecificFields");
    // The flag counts as set when it is the boolean true or the exact string "true"; other values
    // leave the selection off.
    const bool specific = flag != configuration.end() &&
                          ((flag->is_boolean() && flag->get<bool>()) || (flag->is_string() && *flag == "true"));
    std::vector<std::string> columns;
    const auto fields = configuration.find("selectedFields");
    // An empty result means all fields to generate, so a selection that is switched on but has no
    // list also extracts everything.
    if (!specific || fields == configuration.end() || !fields->is_array()) return columns;
    for (const auto& field : *fields) {
        if (field.is_string()) columns.push_back(quoteFieldName(gentext::trim(field.get<std::string>())));
    }
    return columns;
}

}  // namespace

std::string ExtractDataGenerator::generate(const GenerationContext& context) const {
    const AnalyticsTaskModel& task = context.task;
    std::string out;
    if (context.isHighDetail()) out += sqlCommentLine("Task: " + task.name + " - Extract data");

    const std::vector<std::string> columns = selectedColumns(task);
    const std::string columnList = columns.empty() ? "*" : gentext::join(columns, ", ");
    if (context.isHighDetail()) {
        out += columns.empty() ? "-- Extracting all fields\n" : sqlCommentLine("Extracting specific fields: " + columnList);
    }

    const TaskFilter filter = parseExtractFilter(task.filter.value_or(""));
    // The main statement reads from source.sourceReference and not directly from the input table,
    // so setup has to come before it and cleanup after it.
    const QxFetchSql::FetchSource source =
        QxFetchSql::materializeSourceForFetch(task.name, filter.hasFetch, quoteTableName(context.inputTable()));
    if (!source.setup.empty()) out += source.setup + "\n";

    out += "CREATE OR REPLACE TABLE " + quoteTableName(*writtenTableName(task)) + " AS\n";
    out += "SELECT " + columnList + "\n";
    out += "FROM " + source.sourceReference;
    // The filter supplies its own keyword, so the condition isn't tied to WHERE here. LIMIT has to
    // follow it in the statement.
    if (!filter.condition.empty()) out += std::string("\n") + filter.clauseKeyword() + " " + filter.condition;
    if (!filter.limitCount.empty()) out += " LIMIT " + filter.limitCount;
    out += ";\n";
    if (!source.cleanup.empty()) out += source.cleanup + "\n";
    return out;
}

}  // namespace fernhollow
