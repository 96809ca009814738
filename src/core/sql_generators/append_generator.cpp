/*
 * Builds the DuckDB script that stacks the tables of a task's connected inputs into one new table.
 * The stored input order and the live connections are first merged into one list of ids. Each id
 * is then looked up among the flow's tasks and turned into a table name, and each name becomes one
 * SELECT of the union.
 */
#include "core/sql_generators/append_generator.h"

#include "core/sql_generators/append_inputs.h"
#include "core/sql_generators/sql_comment.h"
#include "core/sql_generators/task_table_names.h"
#include "core/sql_utils/generator_text.h"
#include "core/sql_utils/sql_quoting.h"

namespace fernhollow {

namespace {

// Two passes, so that an id match anywhere in the list wins over a name match: a task named "7"
// cannot hide a later one whose id is "7". The result points into the given list.
const AnalyticsTaskModel* findByIdOrName(const TaskModelList& tasks, const std::string& key) {
    for (const AnalyticsTaskModel& task : tasks) {
        if (task.id == key) return &task;
    }
    for (const AnalyticsTaskModel& task : tasks) {
        if (task.name == key) return &task;
    }
    return nullptr;
}

}  // namespace

std::string AppendGenerator::generate(const GenerationContext& context) const {
    const AnalyticsTaskModel& task = context.task;
    std::string out;
    if (context.isHighDetail()) {
        out += sqlCommentLine("Task: " + task.name +
                              " - Append tables (DuckDB UNION ALL BY NAME: align by column name, NULL where missing)");
    }
    std::vector<std::string> connectedIds;
    for (const AnalyticsTaskModel* input : context.connectedInputs()) connectedIds.push_back(input->id);

    const AppendInputResolution inputs = resolveAppendInputs(task.inputData, connectedIds);
    std::vector<std::string> tables;
    for (const std::string& key : inputs.orderedInputTaskIds) {
        const AnalyticsTaskModel* input = findByIdOrName(context.allTasks, key);
        if (input == nullptr) continue;
        const std::string table = handedOnTableName(*input, &context.allTasks);
        if (!gentext::isBlank(table)) tables.push_back(table);
    }
    // The script then holds comments only, so no output table is created or replaced.
    if (tables.empty()) return out + "-- No tables specified for append operation\n";

    if (context.isHighDetail()) out += sqlCommentLine("Appending tables: " + gentext::join(tables, ", "));
    out += "CREATE OR REPLACE TABLE " + quoteTableName(*writtenTableName(task)) + " AS\n";
    for (std::size_t i = 0; i < tables.size(); ++i) {
        // Tables A and B give SELECT, UNION ALL BY NAME, SELECT; only the last SELECT ends with
        // the semicolon.
        if (i > 0) out += "UNION ALL BY NAME\n";
        // SOURCETABLE: the field the flow announces for the option, holding each row's input table.
        const std::string sourceColumn =
            inputs.includeSourceTable ? ", " + duckDbSqlStringLiteral(tables[i]) + " AS \"SOURCETABLE\"" : "";
        out += "SELECT *" + sourceColumn + " FROM " + quoteTableName(tables[i]) + (i + 1 == tables.size() ? ";\n" : "\n");
    }
    return out;
}

}  // namespace fernhollow
