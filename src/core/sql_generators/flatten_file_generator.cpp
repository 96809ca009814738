/*
 * Builds the DuckDB script that turns one row holding a delimited list into one row per list item.
 * A CTE numbers the source rows and splits the chosen field into a token list. The outer query
 * then pairs each row with the positions in its own list and picks the token at each one. Sorting
 * by row number and then by position keeps the items in the order they had in the text.
 */
#include "core/sql_generators/flatten_file_generator.h"

#include "core/models/flatten_file_config.h"
#include "core/sql_generators/sql_comment.h"
#include "core/sql_generators/task_table_names.h"
#include "core/sql_utils/generator_text.h"
#include "core/sql_utils/sql_quoting.h"

namespace fernhollow {

std::string FlattenFileGenerator::generate(const GenerationContext& context) const {
    const AnalyticsTaskModel& task = context.task;
    const bool high = context.isHighDetail();
    const std::string output = quoteTableName(writtenTableName(task).value_or(task.name));
    const std::string input = quoteTableName(context.inputTable());

    const FlattenFileConfig config = FlattenFileConfig::parse(task.inputData);
    const std::string& field = config.field;
    std::vector<std::string> others;
    for (const std::string& item : config.otherFields) {
        // An empty name would become a column reference without a name and break the statement.
        if (!item.empty()) others.push_back(item);
    }
    const std::string& delimiter = config.delimiter;

    std::string sql;
    if (high) sql += sqlCommentLine("Task: " + task.name + " - Flatten file");
    // Without a field there is nothing to split, so the input is copied unchanged and the output
    // table still exists.
    if (field.empty()) {
        sql += "-- No field specified for flattening\n";
        sql += "CREATE OR REPLACE TABLE " + output + " AS\n";
        sql += "SELECT * FROM " + input + ";\n";
        return sql;
    }
    if (high) {
        sql += sqlCommentLine("Flattening field: " + field);
        sql += sqlCommentLine("Including other fields: " + gentext::join(others, ", "));
        sql += sqlCommentLine("Delimiter: " + delimiter);
    }
    std::vector<std::string> columns;
    for (const std::string& other : others) columns.push_back("s." + quoteFieldName(other));
    // The original text stays beside its items: "a, b" split at "," gives the rows ("a, b", "a")
    // and ("a, b", "b"), where TRIM removes the space before b.
    columns.push_back("s." + quoteFieldName(field));
    sql += "CREATE OR REPLACE TABLE " + output + " AS\n";
    sql += "WITH _flatten_src AS (\n";
    sql += "    SELECT\n";
    sql += "        *,\n";
    // Stored row order keeps the output order the same on every run.
    sql += "        ROW_NUMBER() OVER (ORDER BY rowid) AS _flatten_src_rn,\n";
    sql += "        STRING_SPLIT(" + quoteFieldName(field) + ", " + duckDbSqlStringLiteral(delimiter) +
           ") AS _flatten_tokens\n";
    sql += "    FROM " + input + "\n";
    sql += ")\n";
    sql += "SELECT " + gentext::join(columns, ", ") + ", TRIM(s._flatten_tokens[gs._flatten_pos]) AS " +
           quoteFieldName(field + "_Flatten") + "\n";
    sql += "FROM _flatten_src AS s,\n";
    // DuckDB list positions start at 1, so the series runs from 1 up to and including the length.
    sql += "     generate_series(1, len(s._flatten_tokens)) AS gs(_flatten_pos)\n";
    sql += "ORDER BY s._flatten_src_rn, gs._flatten_pos;\n";
    return sql;
}

}  // namespace fernhollow
