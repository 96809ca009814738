/*
 * Tags each row as the first or a repeated occurrence of its key, and can keep only one of the two
 * kinds. An inner query computes the tag and the outer one filters and sorts by it.
 */
#include "core/sql_generators/unique_generator.h"

#include "core/models/unique_config.h"
#include "core/sql_generators/sql_comment.h"
#include "core/sql_generators/task_table_names.h"
#include "core/sql_utils/generator_text.h"
#include "core/sql_utils/sql_quoting.h"

namespace fernhollow {

std::string UniqueGenerator::generate(const GenerationContext& context) const {
    const AnalyticsTaskModel& task = context.task;
    const bool high = context.isHighDetail();
    const UniqueConfig config = UniqueConfig::parse(task.inputData);
    std::string sql;
    if (high) sql += sqlCommentLine("Task: " + task.name + " - Unique (tag Unique/Duplicate by key)");
    if (!config.isComplete()) {
        if (high) sql += "-- Unique not fully configured; no SQL generated.\n";
        return sql;
    }
    std::string keys;
    for (size_t i = 0; i < config.keyFields.size(); ++i) keys += (i ? ", " : "") + quoteFieldName(config.keyFields[i]);
    if (high) {
        sql += sqlCommentLine("Key fields: " + gentext::join(config.keyFields, ", "));
        sql += "-- Mode: " + UniqueConfig::modeText(config.mode) + "\n";
    }
    sql += "CREATE OR REPLACE TABLE " + quoteTableName(writtenTableName(task).value_or(task.name)) + " AS\n";
    sql += "SELECT * EXCLUDE (_qxj_rn)\n";
    sql += "FROM (\n";
    sql += "  SELECT\n";
    sql += "    src.*,\n";
    // Rows are numbered by rowid within each key, so the keys A, B, A give Unique, Unique,
    // Duplicate. NULL keys count as equal to each other here.
    sql += "    CASE WHEN row_number() OVER (PARTITION BY " + keys +
           " ORDER BY rowid) = 1 THEN 'Unique' ELSE 'Duplicate' END AS UniqueStatus,\n";
    // The outer query cannot reach the table's rowid, so it is passed up under an alias for
    // sorting and excluded from the output.
    sql += "    rowid AS _qxj_rn\n";
    sql += "  FROM " + quoteTableName(context.inputTable()) + " AS src\n";
    sql += ")\n";
    // Filtering must happen in the outer query, since a WHERE clause cannot use a window result of
    // its own level. Any other mode keeps both kinds.
    if (config.mode == UniqueMode::uniqueOnly) sql += "WHERE UniqueStatus = 'Unique'\n";
    if (config.mode == UniqueMode::duplicatesOnly) sql += "WHERE UniqueStatus = 'Duplicate'\n";
    sql += "ORDER BY " + keys + ", _qxj_rn;\n";
    return sql;
}

}  // namespace fernhollow
