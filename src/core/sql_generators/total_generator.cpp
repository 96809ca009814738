/*
 * Sums each listed field and writes one result row per field, then copies each sum into a session
 * variable. The SQL runs in that order, because the variables are read back from the finished
 * output table. Filtering happens in the src step, so the sums see only the rows that pass it.
 */
#include "core/sql_generators/total_generator.h"

#include "core/sql_utils/column_type_utils.h"
#include "core/sql_generators/scalar_task_sql.h"
#include "core/sql_generators/sql_comment.h"
#include "core/sql_generators/task_table_names.h"
#include "core/sql_utils/generator_text.h"
#include "core/sql_utils/sql_quoting.h"

namespace fernhollow {

std::string TotalGenerator::generate(const GenerationContext& context) const {
    const AnalyticsTaskModel& task = context.task;
    const bool high = context.isHighDetail();
    const std::string output = quoteTableName(writtenTableName(task).value_or(task.name));
    const std::string input = quoteTableName(context.inputTable());
    std::vector<std::string> fields;
    for (const std::string& item : gentext::split(task.inputData, ',')) {
        const std::string name = gentext::trim(item);
        // Blank items are skipped and do not use up a number: "A, ,B" gives two fields.
        if (!name.empty()) fields.push_back(name);
    }

    std::string sql;
    if (high) sql += sqlCommentLine("Task: " + task.name + " - Total fields (tidy rows + flow variables vTotal / vTotalN)");
    // Returns before the counting source is prepared, so this copy is taken from the input table
    // directly and no variable is set.
    if (fields.empty()) {
        if (high) sql += "-- No fields specified for totaling; output table mirrors source\n";
        sql += "CREATE OR REPLACE TABLE " + output + " AS\n";
        sql += "SELECT * FROM " + input + ";\n";
        return sql;
    }
    const CountingSource source = prepareCountingSource(context, input);
    std::vector<std::string> bases;
    for (size_t i = 0; i < fields.size(); ++i) {
        // A single field uses plain vTotal; two fields use vTotal1 and vTotal2.
        bases.push_back(fields.size() == 1 ? "vTotal" : "vTotal" + std::to_string(i + 1));
    }
    if (!source.setup.empty()) sql += source.setup + "\n\n";
    sql += "CREATE OR REPLACE TABLE " + output + " AS\n";
    sql += "WITH src AS (\n";
    sql += "  SELECT * FROM " + source.source + "\n";
    sql += countingFilterLines(source);
    sql += "), agg AS (\n";
    sql += "  SELECT ";
    for (size_t i = 0; i < fields.size(); ++i) {
        // The alias carries the field's position, not its name, so it needs no quoting and stays
        // distinct when a field is listed twice.
        sql += (i ? ", " : "") + std::string("SUM(") + sqlQuoteIdentifier(fields[i]) + ") AS __agg_" + std::to_string(i);
    }
    sql += "\n  FROM src\n";
    sql += ")\n";
    std::vector<std::string> rows;
    for (size_t i = 0; i < fields.size(); ++i) {
        // agg has exactly one row, so each SELECT adds one row. The base name stored here is the
        // key by which the SET VARIABLE statements find their sum.
        rows.push_back("SELECT " + duckDbSqlStringLiteral(bases[i]) + " AS variable_name, " +
                       duckDbSqlStringLiteral(fields[i]) + " AS Field_Totalled, __agg_" + std::to_string(i) +
                       " AS \"Sum\" FROM agg");
    }
    sql += gentext::join(rows, "\nUNION ALL\n") + "\n;\n\n";
    if (high) {
        sql += context.viewTablesAdhoc
                   ? "-- Session variables for totals (ad-hoc; bare names; read later with getvariable(...))\n"
                   : sqlCommentLine("Flow variables for totals (name." + task.name +
                                    "; read later with getvariable(...))");
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        sql += "SET VARIABLE " + scalarVariableName(context, bases[i]) + " = (SELECT \"Sum\" FROM " + output +
               " WHERE variable_name = " + duckDbSqlStringLiteral(bases[i]) + " LIMIT 1);\n";
    }
    // Comes last, after every statement that may still need the prepared source.
    sql += countingCleanup(source);
    return sql;
}

}  // namespace fernhollow
