#include "core/sql_generators/statistics_generator.h"

#include "core/sql_utils/column_type_utils.h"
#include "core/models/statistics_task_definitions.h"
#include "core/sql_generators/scalar_task_sql.h"
#include "core/sql_generators/sql_comment.h"
#include "core/sql_generators/task_table_names.h"
#include "core/sql_utils/generator_text.h"
#include "core/sql_utils/sql_quoting.h"

namespace fernhollow {

std::string StatisticsGenerator::generate(const GenerationContext& context) const {
    const AnalyticsTaskModel& task = context.task;
    const bool high = context.isHighDetail();
    const std::string output = quoteTableName(writtenTableName(task).value_or(task.name));
    const std::string input = quoteTableName(context.inputTable());
    const std::string field = gentext::trim(task.inputData);

    std::string sql;
    if (high) sql += sqlCommentLine("Task: " + task.name + " - Column statistics (single query + scalar variables)");
    if (field.empty()) {
        if (high) sql += "-- No numeric field configured; mirror source schema\n";
        sql += "CREATE OR REPLACE TABLE " + output + " AS\n";
        sql += "SELECT * FROM " + input + ";\n";
        return sql;
    }
    const CountingSource source = prepareCountingSource(context, input);
    const auto& specs = builtinStatisticComputationSpecs();
    const std::string column = sqlQuoteIdentifier(field);
    if (!source.setup.empty()) sql += source.setup + "\n\n";
    sql += "CREATE OR REPLACE TABLE " + output + " AS\n";
    sql += "WITH src AS (\n";
    sql += "  SELECT * FROM " + source.source + "\n";
    sql += countingFilterLines(source);
    sql += ")\n";
    sql += "SELECT ";
    for (size_t i = 0; i < specs.size(); ++i) {
        sql += (i ? ",\n  " : "") + specs[i].sqlForColumn(column) + " AS " + sqlQuoteIdentifier(specs[i].resultColumn);
    }
    sql += "\nFROM src;\n\n";
    if (high) {
        if (context.viewTablesAdhoc) {
            sql += "-- Session variables (ad-hoc): simple names vMin, vMax, … (no task suffix); SET copies column → "
                   "variable.\n";
        } else {
            sql += sqlCommentLine("Session variables: human-friendly names (vAvg." + task.name +
                                  ", …) hold the same numeric values as the SELECT aliases above (avg_value, …); SET "
                                  "copies column → variable.");
            sql += sqlCommentLine("Session variables (read later with getvariable(...)) — qualified names " + task.name);
        }
    }
    for (const auto& spec : specs) {
        sql += "SET VARIABLE " + scalarVariableName(context, spec.variableName) + " = (SELECT " +
               quoteTableName(spec.resultColumn) + " FROM " + output + " LIMIT 1);\n";
    }
    sql += countingCleanup(source);
    return sql;
}

}  // namespace fernhollow
