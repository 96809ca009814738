/*
 * Turns a Crosstab configuration into a DuckDB PIVOT statement that writes the task's output
 * table. generate() parses the configuration, collects the distinct value fields and counts the
 * specs per field, then builds one aggregate call per spec and assembles the statement around a
 * narrow SELECT of the fields in use. When row or column fields are missing there is nothing to
 * pivot, so the text is rewritten for the Summarize generator and its GROUP BY section is returned
 * instead.
 */
#include "core/sql_generators/crosstab_generator.h"

#include <map>
#include <set>

#include "core/sql_utils/column_type_utils.h"
#include "core/sql_generators/sql_comment.h"
#include "core/sql_generators/summarize_generator.h"
#include "core/sql_generators/task_table_names.h"
#include "core/sql_utils/generator_text.h"
#include "core/sql_utils/sql_quoting.h"

namespace fernhollow {

namespace {

std::string quotedList(const std::vector<std::string>& names) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + sqlQuoteIdentifier(names[i]);
    return out;
}

struct AggregateCall {
    CrosstabAggMethod method;
    const char* function;
};

// concat has no row here because string_agg takes a separator as second argument;
// crosstabAggregateSql builds that call itself.
const AggregateCall kAggregates[] = {
    {CrosstabAggMethod::sum, "SUM"},     {CrosstabAggMethod::avg, "AVG"},     {CrosstabAggMethod::count, "COUNT"},
    {CrosstabAggMethod::min, "MIN"},     {CrosstabAggMethod::max, "MAX"},     {CrosstabAggMethod::first, "first"},
    {CrosstabAggMethod::last, "last"},
};

// The Summarize reading of a Crosstab text for the fallback. Plain value fields (the ACL-mode
// form) are carried along; specs written with a method (Amount:sum, not a field name) are summed
// when the method is sum and carried along by their field otherwise.
std::string summarizeFallbackText(const std::string& text, const CrosstabConfig& config) {
    // Only the second and third parts are rewritten; the others pass through.
    // "Region||Amount:sum,Qty:avg", parsed as a sum of Amount and an average of Qty, becomes
    // "Region|Amount|Qty". A text with fewer than three parts is returned as it came.
    std::vector<std::string> parts = gentext::split(text, '|');
    if (parts.size() < 3) return text;
    // One colon anywhere in the value part marks the whole part as written with methods.
    const bool withMethods = parts[2].find(':') != std::string::npos;
    std::vector<std::string> subtotals;
    for (const std::string& item : gentext::split(parts[1], ',')) {
        if (!gentext::isBlank(item)) subtotals.push_back(item);
    }
    std::vector<std::string> others;
    std::set<std::string> seen;
    for (const CrosstabAggSpec& spec : config.valueSpecs) {
        // A field with several specs is placed once, by its first spec: Amount:avg followed by
        // Amount:sum is carried along, not summed.
        if (!seen.insert(spec.field).second) continue;
        (withMethods && spec.method == CrosstabAggMethod::sum ? subtotals : others).push_back(spec.field);
    }
    parts[1] = gentext::join(subtotals, ",");
    parts[2] = gentext::join(others, ",");
    return gentext::join(parts, "|");
}

}  // namespace

std::string crosstabAggAlias(const CrosstabAggSpec& spec) {
    return spec.field + "_" + crosstabAggMethodName(spec.method);
}

std::string crosstabAggregateSql(const CrosstabAggSpec& spec, const std::string& alias) {
    const std::string f = sqlQuoteIdentifier(spec.field);
    std::string call;
    if (spec.method == CrosstabAggMethod::concat) {
        call = "string_agg(" + f + ", " + duckDbSqlStringLiteral(spec.separator) + ")";
    } else {
        for (const AggregateCall& row : kAggregates) {
            if (row.method == spec.method) call = std::string(row.function) + "(" + f + ")";
        }
    }
    // An empty alias leaves the naming of the pivoted columns to DuckDB.
    if (!alias.empty()) call += " AS " + sqlQuoteIdentifier(alias);
    return call;
}

std::string CrosstabGenerator::generate(const GenerationContext& context) const {
    const AnalyticsTaskModel& task = context.task;
    const bool high = context.isHighDetail();
    std::string sql;
    if (high) sql += sqlCommentLine("Task: " + task.name + " - Crosstab (Pivot Table)");
    const CrosstabConfig config = CrosstabConfig::parse(task.inputData);
    // Both lists must be filled, since the PIVOT below names the column fields after ON and the
    // row fields after GROUP BY.
    if (config.rowFields.empty() || config.columnFields.empty()) {
        if (high) sql += "-- Not enough fields for CROSSTAB, falling back to GROUP BY\n";
        return sql + summarizeSectionSql(context, summarizeFallbackText(task.inputData, config));
    }
    const std::string output = quoteTableName(writtenTableName(task).value_or(task.name));
    const std::string input = quoteTableName(context.inputTable());
    std::vector<std::string> valueFields;
    std::set<std::string> seen;
    std::map<std::string, int> specsPerField;
    // This pass has to finish before the aggregates are built, because whether a spec needs an
    // alias depends on the full count for its field. The distinct list keeps a field with two
    // specs from being selected twice.
    for (const CrosstabAggSpec& spec : config.valueSpecs) {
        if (seen.insert(spec.field).second) valueFields.push_back(spec.field);
        ++specsPerField[spec.field];
    }
    if (high) {
        sql += sqlCommentLine("Row fields: " + gentext::join(config.rowFields, ", "));
        sql += sqlCommentLine("Column fields: " + gentext::join(config.columnFields, ", "));
        if (!config.valueSpecs.empty()) {
            std::vector<std::string> texts;
            for (const CrosstabAggSpec& spec : config.valueSpecs) {
                texts.push_back(spec.method == CrosstabAggMethod::concat
                                    ? spec.field + ":concat:" + spec.separator
                                    : spec.field + ":" + crosstabAggMethodName(spec.method));
            }
            sql += sqlCommentLine("Value fields: " + gentext::join(texts, ", "));
        }
    }
    std::vector<std::string> aggregates;
    std::map<std::string, int> aliasUses;
    for (const CrosstabAggSpec& spec : config.valueSpecs) {
        std::string alias;
        // Aliases are given only where a field has more than one spec. Amount with sum and avg
        // gives Amount_sum and Amount_avg; a repeated avg becomes Amount_avg_2, so the result
        // columns stay apart.
        if (specsPerField[spec.field] > 1) {
            alias = crosstabAggAlias(spec);
            const int use = ++aliasUses[alias];
            if (use > 1) alias += "_" + std::to_string(use);
        }
        aggregates.push_back(crosstabAggregateSql(spec, alias));
    }
    // The inner SELECT passes on only the fields the pivot uses, with value fields left out when
    // there are none.
    std::string inner = quotedList(config.rowFields) + ", " + quotedList(config.columnFields);
    if (!valueFields.empty()) inner += ", " + quotedList(valueFields);
    sql += "CREATE OR REPLACE TABLE " + output + " AS\n";
    sql += "PIVOT (\n";
    sql += "  SELECT " + inner + "\n";
    sql += "  FROM " + input + "\n";
    sql += ")\n";
    sql += "ON " + quotedList(config.columnFields) + "\n";
    // Without value specs each cell holds the number of input rows for its row and column
    // combination.
    sql += "USING " + (aggregates.empty() ? std::string("COUNT(*)") : gentext::join(aggregates, ", ")) + "\n";
    sql += "GROUP BY " + quotedList(config.rowFields);
    // Without this clause the order of the result rows is not defined.
    if (config.sortByRowFields) sql += "\nORDER BY " + quotedList(config.rowFields);
    sql += ";\n";
    return sql;
}

}  // namespace fernhollow
