/*
 * Writes a one-row table holding the number of records in the task's input, then copies that
 * number into a variable for later statements. The order is fixed: the counting source's setup
 * comes first, then the table, then the variable read from it, and the source's cleanup last.
 */
#include "core/sql_generators/count_generator.h"

#include "core/sql_generators/scalar_task_sql.h"
#include "core/sql_generators/sql_comment.h"
#include "core/sql_generators/task_table_names.h"
#include "core/sql_utils/sql_quoting.h"

namespace fernhollow {

std::string CountGenerator::generate(const GenerationContext& context) const {
    const AnalyticsTaskModel& task = context.task;
    const bool high = context.isHighDetail();
    const std::string output = quoteTableName(writtenTableName(task).value_or(task.name));
    const CountingSource source = prepareCountingSource(context, quoteTableName(context.inputTable()));
    const TaskFilter& filter = source.filter;

    std::string sql;
    if (high) sql += sqlCommentLine("Task: " + task.name + " - Count records");
    if (!source.setup.empty()) sql += source.setup + "\n\n";
    sql += "CREATE OR REPLACE TABLE " + output + " AS\n";
    // The restriction sits in a subquery because a LIMIT beside COUNT(*) would act on the single
    // result row. With a limit of 100 over 250 rows, record_count is 100.
    if (filter.hasFetch || !filter.limitCount.empty()) {
        sql += "SELECT COUNT(*) as record_count FROM (\n";
        sql += "  SELECT * FROM " + source.source + "\n";
        std::string inner;
        if (!filter.condition.empty()) {
            inner += std::string("  ") + filter.clauseKeyword() + " " + filter.condition;
        }
        // LIMIT continues the condition's line when there is one and otherwise starts its own.
        if (!filter.limitCount.empty()) inner += (inner.empty() ? "  LIMIT " : " LIMIT ") + filter.limitCount;
        if (!inner.empty()) sql += inner + "\n";
        sql += ") AS __qxj_filtered;\n";
    } else if (!filter.condition.empty()) {
        sql += "SELECT COUNT(*) as record_count FROM " + source.source + " WHERE " + filter.condition + ";\n";
    } else {
        sql += "SELECT COUNT(*) as record_count FROM " + source.source + ";\n";
    }
    const std::string variable = scalarVariableName(context, "vCount");
    sql += "\n";
    if (high) {
        sql += sqlCommentLine(std::string("Set ") + (context.viewTablesAdhoc ? "session" : "flow") + " variable " +
                              variable + " from record_count (read later with getvariable(...))");
    }
    // Reads the table just created, so it has to follow the CREATE.
    sql += "SET VARIABLE " + variable + " = (SELECT record_count FROM " + output + " LIMIT 1);\n";
    sql += countingCleanup(source);
    return sql;
}

}  // namespace fernhollow
