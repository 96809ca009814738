/*
 * Builds the statement that writes a task's duplicate rows to its output table. A configuration
 * without a rule section goes to legacyExactSql, which returns the rows whose key values occur
 * more than once, without group or score columns. Otherwise the rules are sorted by compare type
 * into a DuplicatesSqlPlan, and a single fuzzy rule is enough to hand the whole plan to
 * buildFuzzyDuplicatesSql. With no fuzzy rule, exactNoMatchSql chooses between a join on numbered
 * key groups and a window form that also counts differing values. With no rules or key fields at
 * all, the input is copied whole.
 */
#include "core/sql_generators/duplicates_generator.h"

#include <set>

#include "core/sql_utils/column_type_utils.h"
#include "core/models/duplicates_config.h"
#include "core/sql_generators/duplicates_fuzzy_sql.h"
#include "core/sql_generators/sql_comment.h"
#include "core/sql_generators/task_table_names.h"
#include "core/sql_utils/generator_text.h"
#include "core/sql_utils/sql_quoting.h"

namespace fernhollow {

namespace {

std::string quotedFields(const std::vector<std::string>& names) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + sqlQuoteIdentifier(names[i]);
    return out;
}

std::vector<std::string> fieldsOf(const std::vector<DuplicateFieldRule>& rules) {
    std::vector<std::string> names;
    for (const auto& rule : rules) names.push_back(rule.field);
    return names;
}

// Keeps the first occurrence of each name, so {A, B} with {B, C} gives A, B, C. The first list is
// taken by value because the second is appended to it before the scan. The comparison is
// case-sensitive.
std::vector<std::string> uniqueInOrder(std::vector<std::string> first, const std::vector<std::string>& second) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    first.insert(first.end(), second.begin(), second.end());
    for (const std::string& name : first) {
        if (seen.insert(name).second) out.push_back(name);
    }
    return out;
}

std::string passThrough(const std::string& output, const std::string& input) {
    return "-- No fields specified for duplicate detection\n"
           "CREATE OR REPLACE TABLE " + output + " AS\n"
           "SELECT * FROM " + input + ";\n";
}

// The inner query finds the key combinations held by more than one row, and the outer one returns
// all rows with such a key. The keys come first in the output, and a field listed both as key and
// as other field is selected once.
std::string legacyExactSql(const std::vector<std::string>& keyFields, const std::vector<std::string>& otherFields,
                           const std::string& output, const std::string& input, bool high) {
    if (keyFields.empty()) return passThrough(output, input);
    std::string sql;
    if (high) sql += sqlCommentLine("Checking for duplicates on: " + gentext::join(keyFields, ", "));
    const std::string keys = quotedFields(keyFields);
    sql += "CREATE OR REPLACE TABLE " + output + " AS\n";
    sql += "SELECT " + quotedFields(uniqueInOrder(keyFields, otherFields)) + "\n";
    sql += "FROM " + input + "\n";
    sql += "WHERE (" + keys + ") IN (  SELECT " + keys + "\n";
    sql += "  FROM " + input + "\n";
    sql += "  GROUP BY " + keys + "\n";
    sql += "  HAVING COUNT(*) > 1\n";
    sql += ")\n";
    sql += "ORDER BY " + keys + ";\n";
    return sql;
}

// Exact keys only: number the duplicate key groups once, then join the rows to them. Numbering the
// groups instead of every row halves the time of the window form on large tables.
std::string exactGroupsSql(const DuplicatesSqlPlan& plan, const std::vector<std::string>& keyFields) {
    const std::string keys = quotedFields(keyFields);
    std::string on;
    std::string orderKeys;
    for (size_t i = 0; i < keyFields.size(); ++i) {
        const std::string key = sqlQuoteIdentifier(keyFields[i]);
        // GROUP BY puts NULL keys into one group, and a plain "=" would lose those rows again in
        // the join. IS NOT DISTINCT FROM treats two NULLs as equal.
        on += (i ? " AND t." : "t.") + key + " IS NOT DISTINCT FROM g." + key;
        orderKeys += ", t." + key;
    }
    std::string sql;
    sql += "CREATE OR REPLACE TABLE " + plan.outputTable + " AS\n";
    sql += "WITH dup_groups AS (\n";
    // The window runs after GROUP BY and HAVING, so only groups with duplicates are numbered and
    // the numbers run 1, 2, 3 without gaps.
    sql += "  SELECT " + keys + ", DENSE_RANK() OVER (ORDER BY " + keys + ") AS DuplicateGroup\n";
    sql += "  FROM " + plan.inputTable + "\n";
    sql += "  GROUP BY " + keys + "\n";
    sql += "  HAVING COUNT(*) > 1\n";
    sql += ")\n";
    sql += "SELECT\n";
    sql += "  g.DuplicateGroup,\n";
    sql += "  100.0 AS MatchScore\n";
    for (const std::string& column : plan.outputColumns) sql += "  , t." + sqlQuoteIdentifier(column) + "\n";
    if (plan.includeFieldMatchScores) {
        // The scores are constants: a row gets through the join only when all its keys equal those
        // of the group.
        for (const auto& rule : plan.rules) sql += "  , 100.0 AS " + sqlQuoteIdentifier(rule.field + "_Score") + "\n";
    }
    sql += "FROM " + plan.inputTable + " t\n";
    sql += "JOIN dup_groups g ON " + on + "\n";
    sql += "ORDER BY DuplicateGroup" + orderKeys + ";\n";
    return sql;
}

std::string exactNoMatchSql(const DuplicatesSqlPlan& plan) {
    const std::string& output = plan.outputTable;
    const std::string& input = plan.inputTable;
    // No Match rules only narrow groups that exact keys have formed. Without an exact key there is
    // nothing to group by, so the output has the input's columns and no rows.
    if (plan.exact.empty()) {
        return "-- QX Duplicates: Exact Match field required when Fuzzy is not used\n"
               "CREATE OR REPLACE TABLE " + output + " AS\n"
               "SELECT * FROM " + input + " WHERE 1 = 0;\n";
    }
    std::string sql;
    if (plan.highDetail) {
        sql += std::string("-- QX Duplicates: Exact") + (plan.noMatch.empty() ? "" : " + No Match") + "\n";
        sql += sqlCommentLine("Exact on: " + gentext::join(fieldsOf(plan.exact), ", "));
        if (!plan.noMatch.empty()) sql += sqlCommentLine("No Match on: " + gentext::join(fieldsOf(plan.noMatch), ", "));
    }
    // Without No Match rules the group join is enough, and the windows over every input row below
    // are not needed.
    if (plan.noMatch.empty()) return sql + exactGroupsSql(plan, fieldsOf(plan.exact));
    const std::string keys = quotedFields(fieldsOf(plan.exact));
    sql += "CREATE OR REPLACE TABLE " + output + " AS\n";
    sql += "WITH src AS (\n";
    sql += "  SELECT\n";
    sql += "    t.*,\n";
    // A window count keeps each row, unlike GROUP BY, so the group size stands beside the row's
    // own columns for the filter in dups.
    sql += "    COUNT(*) OVER (PARTITION BY " + keys + ") AS _grp_cnt\n";
    for (size_t i = 0; i < plan.noMatch.size(); ++i) {
        // The i-th No Match rule gets the column _nm_cnt_i, the number of distinct values its
        // field has within the key group. COUNT(DISTINCT) leaves NULLs out, so the values x, x and
        // NULL count as 1.
        sql += "    , COUNT(DISTINCT " + sqlQuoteIdentifier(plan.noMatch[i].field) + ") OVER (PARTITION BY " + keys +
               ") AS _nm_cnt_" + std::to_string(i) + "\n";
    }
    sql += "  FROM " + input + " t\n";
    sql += "),\n";
    sql += "dups AS (\n";
    sql += "  SELECT *\n";
    sql += "  FROM src\n";
    sql += "  WHERE _grp_cnt > 1";
    // The conditions are joined with AND: a group stays only if each No Match field has at least
    // two different values in it. Three rows with the same key and the phones 1, 1, 2 stay, but
    // with 1, 1, 1 they drop out.
    for (size_t i = 0; i < plan.noMatch.size(); ++i) sql += " AND _nm_cnt_" + std::to_string(i) + " > 1";
    sql += "\n)\n";
    sql += "SELECT\n";
    // The groups are numbered after the filter, so a dropped group leaves no gap.
    sql += "  DENSE_RANK() OVER (ORDER BY " + keys + ") AS DuplicateGroup,\n";
    sql += "  100.0 AS MatchScore\n";
    for (const std::string& column : plan.outputColumns) sql += "  , " + sqlQuoteIdentifier(column) + "\n";
    if (plan.includeFieldMatchScores) {
        // Counts the No Match rules passed so far. generate fills plan.noMatch in the order of
        // plan.rules, so m is the index that src used: for the rules exact, no_match, exact,
        // no_match it gives _nm_cnt_0 and _nm_cnt_1. Sorting either list on its own would pair a
        // rule with another rule's count.
        size_t m = 0;
        for (const auto& rule : plan.rules) {
            if (DuplicateCompareType::normalize(rule.compareType) == "no_match") {
                sql += "  , CASE WHEN _nm_cnt_" + std::to_string(m++) + " > 1 THEN 'Different' ELSE 'Same' END AS " +
                       sqlQuoteIdentifier(rule.field + "_Result") + "\n";
            } else {
                sql += "  , 100.0 AS " + sqlQuoteIdentifier(rule.field + "_Score") + "\n";
            }
        }
    }
    sql += "FROM dups\n";
    sql += "ORDER BY DuplicateGroup, " + keys + ";\n";
    return sql;
}

}  // namespace

std::string DuplicatesGenerator::generate(const GenerationContext& context) const {
    const AnalyticsTaskModel& task = context.task;
    const bool high = context.isHighDetail();
    std::string sql;
    if (high) sql += sqlCommentLine("Task: " + task.name + " - Identify duplicates");
    const DuplicatesConfig config = DuplicatesConfig::parse(task.inputData);
    const std::string output = quoteTableName(writtenTableName(task).value_or(task.name));
    const std::string input = quoteTableName(context.inputTable());
    if (!config.hasRuleSection) {
        return sql + legacyExactSql(config.duplicateDetectionFields, config.additionalFields, output, input, high);
    }
    DuplicatesSqlPlan plan;
    plan.rules = config.effectiveRules();
    if (plan.rules.empty()) return sql + passThrough(output, input);
    for (const auto& rule : plan.rules) {
        const std::string type = DuplicateCompareType::normalize(rule.compareType);
        (type == "fuzzy" ? plan.fuzzy : type == "no_match" ? plan.noMatch : plan.exact).push_back(rule);
    }
    // The rule fields come first, in rule order, and an additional field that is also a rule field
    // is not output twice.
    plan.outputColumns = uniqueInOrder(fieldsOf(plan.rules), config.additionalFields);
    plan.includeFieldMatchScores = config.includeFieldMatchScores;
    plan.outputTable = output;
    plan.inputTable = input;
    plan.highDetail = high;
    return sql + (plan.fuzzy.empty() ? exactNoMatchSql(plan) : buildFuzzyDuplicatesSql(plan));
}

}  // namespace fernhollow
