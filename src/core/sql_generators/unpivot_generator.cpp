/*
 * Turns a set of columns into rows, with one column naming the source column and one holding its
 * value, while the detail fields are repeated on each row. The inner SELECT narrows the input to
 * the needed columns and, where their types differ in kind, casts the unpivoted ones to text.
 * UNPIVOT then works on that result, followed by the optional removal of empty values and the
 * sort.
 */
#include "core/sql_generators/unpivot_generator.h"

#include <set>

#include "core/models/unpivot_config.h"
#include "core/sql_generators/sql_comment.h"
#include "core/sql_generators/task_table_names.h"
#include "core/sql_utils/generator_text.h"
#include "core/sql_utils/sql_quoting.h"

namespace fernhollow {

bool unpivotFieldsHaveMixedTypes(const std::vector<std::string>& unpivotFields, const std::vector<AclField>& fields) {
    // A single column cannot conflict with another, so no cast is needed.
    if (unpivotFields.size() < 2) return false;
    std::set<std::string> categories;
    for (const std::string& name : unpivotFields) {
        // Stays empty when the field list does not know the name.
        std::string type;
        for (const AclField& field : fields) {
            if (field.name == name) {
                type = field.type;
                break;
            }
        }
        const std::string category = unpivotTypeCategory(type);
        // Unknown types are no evidence of a mix: one known category beside any number of unknown
        // ones still counts as uniform.
        if (category != "Unknown") categories.insert(category);
    }
    return categories.size() > 1;
}

std::string UnpivotGenerator::generate(const GenerationContext& context) const {
    const AnalyticsTaskModel& task = context.task;
    const bool high = context.isHighDetail();
    const UnpivotConfig config = UnpivotConfig::parse(task.inputData);
    std::string sql;
    if (high) sql += sqlCommentLine("Task: " + task.name + " - Unpivot (columns to rows)");
    if (!config.isComplete()) {
        if (high) sql += "-- Unpivot not fully configured; no SQL generated.\n";
        return sql;
    }
    const std::string attributeName = gentext::trim(config.attributeColumn);
    const std::string valueName = gentext::trim(config.valueColumn);
    const std::string a = quoteFieldName(attributeName);
    const std::string v = quoteFieldName(valueName);
    // The field list describes the input, so the predecessor's is preferred; the task's own serves
    // when there is no predecessor or its list is empty.
    const std::vector<AclField>& fields = context.predecessor && !context.predecessor->availableFields.empty()
                                              ? context.predecessor->availableFields
                                              : task.availableFields;
    const bool mixed = unpivotFieldsHaveMixedTypes(config.unpivotFields, fields);
    if (high) {
        sql += sqlCommentLine("Detail fields: " + gentext::join(config.detailFields, ", "));
        sql += sqlCommentLine("Unpivot fields: " + gentext::join(config.unpivotFields, ", "));
        sql += sqlCommentLine("Attribute column: " + attributeName);
        sql += sqlCommentLine("Value column: " + valueName);
        sql += std::string("-- Skip nulls/empty: ") + (config.skipNulls ? "true" : "false") + "\n";
        sql += std::string("-- Pre-sort: ") + (config.presort ? "true" : "false") + "\n";
        if (mixed) sql += "-- Mixed types: casting unpivot columns to VARCHAR\n";
    }
    std::vector<std::string> details, inner, unpivoted;
    for (const std::string& field : config.detailFields) details.push_back(quoteFieldName(field));
    inner = details;
    for (const std::string& field : config.unpivotFields) {
        const std::string u = quoteFieldName(field);
        unpivoted.push_back(u);
        // The unpivoted columns share one value column and so need a common type. The cast keeps
        // the original name, so the IN list below matches in both cases.
        inner.push_back(mixed ? "CAST(" + u + " AS VARCHAR) AS " + u : u);
    }
    // The input is read as its predecessor hands it on, pass-through kinds looked through, like
    // every other single-input kind.
    sql += "CREATE OR REPLACE TABLE " + quoteTableName(writtenTableName(task).value_or(task.name)) + " AS\n";
    sql += "SELECT *\n";
    sql += "FROM (\n";
    sql += "  SELECT " + gentext::join(inner, ", ") + "\n";
    sql += "  FROM " + quoteTableName(context.inputTable()) + "\n";
    // UNPIVOT drops NULL values by default, so keeping them has to be requested.
    sql += std::string(") UNPIVOT") + (config.skipNulls ? "" : " INCLUDE NULLS") + " (\n";
    sql += "  " + v + " FOR " + a + " IN (" + gentext::join(unpivoted, ", ") + ")\n";
    sql += ")";
    // The default drops only NULLs, so empty strings are removed here. The cast allows the
    // comparison with '' when the value column is a number or a date.
    if (config.skipNulls) sql += "\nWHERE " + v + " IS NOT NULL AND CAST(" + v + " AS VARCHAR) <> ''";
    // Needs at least one detail field; without any, the rows are left unsorted even when pre-sort
    // is on.
    if (config.presort && !details.empty()) sql += "\nORDER BY " + gentext::join(details, ", ") + ", " + a;
    sql += ";\n";
    return sql;
}

}  // namespace fernhollow
