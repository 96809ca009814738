/*
 * Builds the SQL that groups a table, from a configuration of up to four sections split at "|":
 * group items, fields to sum, fields carried along, and the sort switch. Each group item becomes a
 * GroupItem, whose strings later feed the SELECT list, GROUP BY and ORDER BY separately, so one
 * item may be shown, grouped and sorted by different expressions. The generator class passes its
 * task's inputData to summarizeSectionSql, which also takes configuration text from other callers.
 */
#include "core/sql_generators/summarize_generator.h"

#include "core/sql_utils/column_type_utils.h"
#include "core/sql_generators/sql_comment.h"
#include "core/sql_generators/task_table_names.h"
#include "core/sql_utils/generator_text.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/sql_utils/sql_utils.h"

namespace fernhollow {

namespace {

// One group item: select item, group key, ordering term and output column name.
struct GroupItem {
    std::string written;  // the item as configured
    std::string select;
    std::string key;
    std::string order;
    std::string outputName;
};

// Matched against the text after the colon of a group item; the suffix is appended to the field
// name to form the output column.
struct DatePartRule {
    const char* part;
    const char* suffix;
    const char* extract;  // EXTRACT unit
};

// Date parts of a group item, as data. The weekday groups by the day name but orders by the day
// number, so Sunday comes first.
const DatePartRule kDateParts[] = {
    {"year", "_Year", "YEAR"},
    {"month", "_Month", "MONTH"},
    {"day", "_Day", "DAY"},
};

// DOW counts from 0 for Sunday to 6 for Saturday. There is no ELSE, so a NULL date yields NULL and
// those rows form a group of their own.
std::string weekdayCase(const std::string& f) {
    return "CASE EXTRACT(DOW FROM " + f +
           ") WHEN 0 THEN 'Sunday' WHEN 1 THEN 'Monday' WHEN 2 THEN 'Tuesday' WHEN 3 THEN 'Wednesday' WHEN 4 "
           "THEN 'Thursday' WHEN 5 THEN 'Friday' WHEN 6 THEN 'Saturday' END";
}

// Reads "field" or "field:part". "OrderDate:month" gives EXTRACT(MONTH FROM the quoted field) as
// select, key and order, with the output name OrderDate_Month. The part must match a rule exactly;
// any other part falls through to grouping by the plain field.
GroupItem groupItem(const std::string& written) {
    const size_t colon = written.find(':');
    const std::string field = gentext::trim(written.substr(0, colon));
    std::string part;
    if (colon != std::string::npos) {
        const size_t next = written.find(':', colon + 1);
        // Text after a second colon is dropped: "OrderDate:year:x" has the part "year".
        part = written.substr(colon + 1, next == std::string::npos ? std::string::npos : next - colon - 1);
    }
    const std::string f = sqlQuoteIdentifier(field);
    for (const DatePartRule& rule : kDateParts) {
        if (part == rule.part) {
            const std::string expression = std::string("EXTRACT(") + rule.extract + " FROM " + f + ")";
            const std::string name = field + rule.suffix;
            return {written, expression + " as " + sqlQuoteIdentifier(name), expression, expression, name};
        }
    }
    if (part == "weekday") {
        const std::string name = field + "_DayOfWeek";
        // The day number is not a GROUP BY key, so ORDER BY may use it only inside an aggregate.
        // MIN changes nothing, because all rows of a day-name group share one number.
        return {written, weekdayCase(f) + " as " + sqlQuoteIdentifier(name), weekdayCase(f),
                "MIN(EXTRACT(DOW FROM " + f + "))", name};
    }
    return {written, f, f, f, field};
}

// A section absent from the configuration gives an empty list, so callers need no length check.
// Items are returned untrimmed.
std::vector<std::string> items(const std::vector<std::string>& parts, size_t index) {
    std::vector<std::string> out;
    if (index >= parts.size()) return out;
    for (const std::string& item : gentext::split(parts[index], ',')) {
        if (!gentext::isBlank(item)) out.push_back(item);
    }
    return out;
}

}  // namespace

std::string summarizeSectionSql(const GenerationContext& context, const std::string& configText) {
    const AnalyticsTaskModel& task = context.task;
    const bool high = context.isHighDetail();
    const std::string output = quoteTableName(writtenTableName(task).value_or(task.name));
    const std::string input = quoteTableName(context.inputTable());
    const std::vector<std::string> parts = gentext::split(configText, '|');
    const std::vector<std::string> groupTexts = items(parts, 0);
    const std::vector<std::string> subtotals = items(parts, 1);
    const std::vector<std::string> others = items(parts, 2);
    // Sorting is on unless a fourth section exists and differs from "1": "A|B|C" sorts, "A|B|C|0"
    // does not.
    const bool presort = parts.size() < 4 || parts[3] == "1";

    std::string sql;
    if (high) sql += sqlCommentLine("Task: " + task.name + " - Summarize data (GROUP BY)");
    // Without group items the subtotals and other fields are ignored too, and the output is a
    // plain copy of the input.
    if (groupTexts.empty()) {
        sql += "-- No group by fields specified\n";
        sql += "CREATE OR REPLACE TABLE " + output + " AS\n";
        sql += "SELECT * FROM " + input + ";\n";
        return sql;
    }
    std::vector<GroupItem> groups;
    for (const std::string& text : groupTexts) groups.push_back(groupItem(text));
    if (high) sql += sqlCommentLine("Group by fields: " + gentext::join(groupTexts, ", "));

    // The count column's name is chosen with every other output name at hand, so this list must be
    // complete before the call.
    std::vector<std::string> outputNames;
    for (const GroupItem& group : groups) outputNames.push_back(group.outputName);
    for (const std::string& name : subtotals) outputNames.push_back(name);
    for (const std::string& name : others) outputNames.push_back(name);
    const std::string countName = summarizeGroupRecordCountColumnName(outputNames);

    std::vector<std::string> select;
    for (const GroupItem& group : groups) select.push_back(group.select);
    for (const std::string& name : subtotals) {
        const std::string f = sqlQuoteIdentifier(gentext::trim(name));
        select.push_back("SUM(" + f + ") as " + f);
    }
    for (const std::string& name : others) {
        const std::string f = sqlQuoteIdentifier(gentext::trim(name));
        // A field that is neither grouped nor aggregated would be rejected by GROUP BY; ANY_VALUE
        // takes one value of the group without splitting it further.
        select.push_back("ANY_VALUE(" + f + ") as " + f);
    }
    select.push_back("COUNT(*) AS " + quoteTableName(countName));

    sql += "CREATE OR REPLACE TABLE " + output + " AS\n";
    sql += "SELECT ";
    if (high) {
        std::vector<std::string> notes;
        if (!subtotals.empty()) notes.push_back(sqlCommentLine("Subtotal fields: " + gentext::join(subtotals, ", ")));
        if (!others.empty()) notes.push_back(sqlCommentLine("Other fields included: " + gentext::join(others, ", ")));
        notes.push_back(sqlCommentLine("Records per group: " + countName));
        // The leading line break ends the "SELECT " line; without it the first note would share
        // that line.
        sql += "\n" + gentext::join(notes, "\n");
    }
    sql += gentext::join(select, ", ") + "\n";
    sql += "FROM " + input + "\n";
    std::vector<std::string> keys;
    std::vector<std::string> order;
    for (const GroupItem& group : groups) {
        keys.push_back(group.key);
        order.push_back(group.order);
    }
    sql += "GROUP BY " + gentext::join(keys, ", ");
    if (presort) sql += "\nORDER BY " + gentext::join(order, ", ");
    sql += ";\n";
    return sql;
}

std::string SummarizeGenerator::generate(const GenerationContext& context) const {
    return summarizeSectionSql(context, context.task.inputData);
}

}  // namespace fernhollow
