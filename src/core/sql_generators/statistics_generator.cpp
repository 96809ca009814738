#include "core/sql_generators/statistics_generator.h"

#include "core/sql_utils/column_type_utils.h"
#include "core/models/statistics_task_definitions.h"
#include "core/sql_generators/scalar_task_sql.h"
#include "core/sql_generators/sql_comment.h"
#include "core/sql_generators/task_table_names.h"
#include "core/sql_utils/generator_text.h"
#include "core/sql_utils/sql_quoting.h"

namespace fernhollow {
namespace {

// The field's non-NULL values with their frequency and running count in value order, the count
// and the top frequency.
std::string histogramSteps(const std::string& column) {
    return "histogram AS MATERIALIZED (\n"
           "  SELECT " + column + " AS value, COUNT(*) AS frequency,\n"
           "    SUM(COUNT(*)) OVER (ORDER BY " + column + " ROWS UNBOUNDED PRECEDING) AS running_count\n"
           "  FROM src WHERE " + column + " IS NOT NULL GROUP BY " + column + "\n"
           "),\n"
           "histogram_totals AS (\n"
           "  SELECT COALESCE(MAX(running_count), 0) AS value_count, MAX(frequency) AS top_frequency FROM histogram\n"
           ")";
}

// The median is the mean of the values at the middle positions (0-based (n - 1) / 2 and n / 2, one
// value for an odd n), read in one pass over the histogram and halved before they are added: a
// DECIMAL keeps the half of its last digit (MEDIAN truncates 388.365 to 388.36) and two large
// integers cannot overflow. The mode is the first value read whose frequency is the top one, so a
// tie goes to the value seen first, as MODE breaks it (input read by several threads gives, as MODE
// does, any of the tied values). It is taken in the same read of the rows as the other aggregates,
// not by a read of its own: MODE there would merge a count per value on one thread (minutes for a
// column of distinct values), and when every value is seen once the first value is taken without
// looking any up.
std::string statisticExpression(const StatisticComputationSpec& spec, const std::string& column) {
    switch (spec.rows) {
        case StatisticRows::middleValues:
            return "(SELECT MIN(h.value) FILTER (WHERE h.running_count > (t.value_count - 1) // 2) * 0.5 +\n"
                   "     MIN(h.value) FILTER (WHERE h.running_count > t.value_count // 2) * 0.5\n"
                   "   FROM histogram h, histogram_totals t)";
        case StatisticRows::mostFrequentValues:
            return "first(" + column + ") FILTER (WHERE " + column + " IN (SELECT h.value FROM histogram h,\n"
                   "       histogram_totals t WHERE h.frequency = t.top_frequency AND t.top_frequency > 1)\n"
                   "     OR (" + column + " IS NOT NULL AND (SELECT top_frequency FROM histogram_totals) = 1))";
        case StatisticRows::all:
            break;
    }
    return spec.sqlForColumn(column);
}

}  // namespace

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
    sql += "WITH src AS NOT MATERIALIZED (\n";  // each reader takes only the field column
    sql += "  SELECT * FROM " + source.source + "\n";
    sql += countingFilterLines(source);
    sql += "),\n";
    if (high) sql += "-- The median reads two values of one histogram of the field; the mode, its top frequency\n";
    sql += histogramSteps(column);
    sql += "\nSELECT ";
    for (size_t i = 0; i < specs.size(); ++i) {
        sql += (i ? ",\n  " : "") + statisticExpression(specs[i], column) + " AS " +
               sqlQuoteIdentifier(specs[i].resultColumn);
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
