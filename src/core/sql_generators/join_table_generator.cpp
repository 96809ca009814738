/*
 * Writes the statement that joins the tables of two input tasks, with p as the primary and s as
 * the secondary alias. generate finds both tables, builds the select list from the chosen fields
 * or from stars, makes the output names distinct, appends the fuzzy match scores and adds the ON
 * clause. Conditions and scores go through the same two functions, qualifyJoinSideExpression and
 * buildFuzzySimilaritySql, so a score shows the value its condition tests. If a table is missing
 * or a fuzzy join has no equality condition, only comments come out.
 */
#include "core/sql_generators/join_table_generator.h"

#include <algorithm>
#include <set>

#include "core/models/field_rules.h"
#include "core/models/join_table_config.h"
#include "core/sql_generators/sql_comment.h"
#include "core/sql_generators/task_table_names.h"
#include "core/sql_utils/generator_text.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/sql_utils/sql_utils.h"

namespace fernhollow {

namespace {

// The result points into tasks, so it is valid only while that list stays unchanged. An empty or
// unknown id gives null, which generate turns into an empty table name and its error comment.
const AnalyticsTaskModel* findJoinInputTask(const TaskModelList& tasks, const std::string& id) {
    if (id.empty()) return nullptr;
    for (const AnalyticsTaskModel& task : tasks) {
        if (task.id == id) return &task;
    }
    return nullptr;
}

bool isWordChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether a word boundary lies before position i: a word character on one side only.
bool boundaryAt(const std::string& text, std::size_t i) {
    // Both ends of the text count as non-word characters, so a name at the very start or end still
    // has its boundary.
    const bool before = i > 0 && isWordChar(text[i - 1]);
    const bool after = i < text.size() && isWordChar(text[i]);
    return before != after;
}

// Every occurrence of the name with a word boundary on both sides, left to right, replaced.
std::string replaceWholeName(const std::string& text, const std::string& name, const std::string& replacement) {
    std::string out;
    std::size_t copied = 0;
    std::size_t at = text.find(name);
    while (at != std::string::npos) {
        // For the name id, the text "id + paid_id" has only its first "id" replaced, because the
        // other two touch a letter or an underscore.
        if (boundaryAt(text, at) && boundaryAt(text, at + name.size())) {
            out.append(text, copied, at - copied);
            out += replacement;
            // copied marks how much of the input has been moved to out, and whatever follows the
            // last match is appended after the loop.
            copied = at + name.size();
            at = text.find(name, copied);
        } else {
            // Moves on by one character only, since a valid match may overlap the rejected one.
            at = text.find(name, at + 1);
        }
    }
    out.append(text, copied, std::string::npos);
    return out;
}

bool isPlainIdentifier(const std::string& text) {
    // The first character may not be a digit, so a number such as 100 stays a literal and is not
    // taken for a column.
    if (text.empty() || (text[0] >= '0' && text[0] <= '9')) return false;
    return std::all_of(text.begin(), text.end(), isWordChar);
}

std::vector<std::string> knownNames(const AnalyticsTaskModel* task) {
    std::vector<std::string> names;
    // An empty list means that the names are unknown, and qualifyJoinSideExpression then replaces
    // no names inside formulas.
    if (task == nullptr) return names;
    for (const AclField& field : task->availableFields) names.push_back(field.name);
    return names;
}

// One entry of the join's select list: a column with its output name, or a star with the names
// it is known to bring.
struct JoinSelectColumn {
    std::string expression;
    // The output name without quotes; it stays empty for a star.
    std::string name;
    // When true, AS is written even if the name did not have to change.
    bool aliased = false;
    std::vector<std::string> starNames;
};

// The select list with every repeated name given the name DuckDB would give it. Left to DuckDB, a
// name repeated n times costs it n * n steps; named here, each costs one.
std::vector<std::string> distinctJoinSelectList(const std::vector<JoinSelectColumn>& columns) {
    // One flat list in select order, with each star spread out into its known names, so that a
    // repeat is noticed across both sides of the join.
    std::vector<AclField> names;
    for (const JoinSelectColumn& column : columns) {
        if (column.expression.ends_with(".*")) {
            for (const std::string& name : column.starNames) names.emplace_back(name, "", 0, 0);
        } else {
            names.emplace_back(column.name, "", 0, 0);
        }
    }
    // Works in place. The loop below reads the names back by position, so their number and order
    // have to stay the same.
    makeDuckDbColumnNamesDistinct(names);
    std::vector<std::string> out;
    std::size_t at = 0;
    for (const JoinSelectColumn& column : columns) {
        if (column.expression.ends_with(".*")) {
            out.push_back(column.expression);
            // The names of a star cannot be changed here, so they are only stepped over. After p.*
            // with the known names Id and Name, at is 2 and points to the first column behind the
            // star.
            at += column.starNames.size();
            continue;
        }
        const std::string& finalName = names[at++].name;
        // Without an alias and with its name unchanged, the bare expression already yields the
        // right column name.
        out.push_back(column.aliased || finalName != column.name ? column.expression + " AS " + quoteFieldName(finalName)
                                                                 : column.expression);
    }
    return out;
}

std::string joinKeyword(const std::string& joinType) {
    if (joinType == "LEFT") return "LEFT JOIN";
    if (joinType == "RIGHT") return "RIGHT JOIN";
    if (joinType == "OUTER" || joinType == "FULL") return "FULL OUTER JOIN";
    // Also the result for an empty or unknown type. The comparisons are case-sensitive, so the
    // type has to arrive in upper case.
    return "INNER JOIN";
}

}  // namespace

std::string qualifyJoinSideExpression(const std::string& expression, const std::string& alias,
                                      const std::vector<std::string>& known) {
    std::string text = gentext::trim(expression);
    if (text.empty()) return text;
    // Has to come before the identifier test: p.Id contains a dot and would not count as a plain
    // name.
    text = withoutJoinSidePrefixes(text);
    // A plain name is qualified even when known does not list it, so simple keys also work for
    // tasks without saved fields.
    if (isPlainIdentifier(text)) return alias + "." + quoteFieldName(text);
    if (known.empty()) return text;
    std::vector<std::string> names;
    for (const std::string& name : known) {
        // An empty name would match at a word boundary without moving the search forward, and
        // replaceWholeName would not end.
        if (!name.empty()) names.push_back(name);
    }
    std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    for (const std::string& name : names) {
        text = replaceWholeName(text, name, alias + "." + quoteFieldName(name));
    }
    return text;
}

std::string buildFuzzySimilaritySql(const std::string& left, const std::string& right, const FuzzyMatchConfig& fuzzy) {
    // The cast lets numbers and dates be compared as text, and the inner brackets keep a formula
    // such as x + y together as one operand.
    std::string a = "CAST((" + left + ") AS VARCHAR)";
    std::string b = "CAST((" + right + ") AS VARCHAR)";
    if (fuzzy.trimSpaces) {
        a = "TRIM(" + a + ")";
        b = "TRIM(" + b + ")";
    }
    if (fuzzy.ignoreCase) {
        a = "LOWER(" + a + ")";
        b = "LOWER(" + b + ")";
    }
    const std::string method = FuzzyMatchMethod::normalize(fuzzy.method);
    if (method == "jaro") return "jaro_similarity(" + a + ", " + b + ")";
    if (method == "jaccard") return "jaccard(" + a + ", " + b + ")";
    if (method == "levenshtein" || method == "damerau_levenshtein") {
        // Both functions count edits, where 0 means equal, so the count is turned into a
        // similarity of 1 minus edits divided by the longer length. "kitten" and "sitting" are 3
        // edits apart with a longer length of 7, which gives about 0.57. The 1 in GREATEST
        // prevents a division by zero for two empty texts, which score 1.0.
        return "(1.0 - (CAST(" + method + "(" + a + ", " + b + ") AS DOUBLE) / GREATEST(LENGTH(" + a + "), LENGTH(" +
               b + "), 1)))";
    }
    if (method == "hamming") {
        // DuckDB's hamming accepts only texts of equal length, so the CASE settles the rest: two
        // empty texts score 1.0, and different lengths or a NULL score 0.0. "cat" and "car" differ
        // in 1 of 3 places and score about 0.67.
        return "(CASE WHEN LENGTH(" + a + ") = 0 AND LENGTH(" + b + ") = 0 THEN 1.0 WHEN LENGTH(" + a +
               ") = LENGTH(" + b + ") AND LENGTH(" + a + ") > 0 THEN (1.0 - (CAST(hamming(" + a + ", " + b +
               ") AS DOUBLE) / LENGTH(" + a + "))) ELSE 0.0 END)";
    }
    // Reached by each method name that the tests above do not take.
    return "jaro_winkler_similarity(" + a + ", " + b + ")";
}

std::optional<std::string> joinConditionToSql(const JoinCondition& condition, const std::vector<std::string>& primary,
                                              const std::vector<std::string>& secondary) {
    const std::string left = qualifyJoinSideExpression(condition.left, "p", primary);
    const std::string right = qualifyJoinSideExpression(condition.right, "s", secondary);
    // A condition with an empty side gives no SQL, and buildJoinOnClauseSql leaves it out instead
    // of writing half a comparison.
    if (left.empty() || right.empty()) return std::nullopt;
    const std::string op = JoinConditionOperator::normalize(condition.op);
    if (op == "Fuzzy") {
        // Missing settings are replaced by the defaults here and in generate alike, so condition
        // and score agree.
        const FuzzyMatchConfig fuzzy = condition.fuzzy.value_or(FuzzyMatchConfig{});
        return buildFuzzySimilaritySql(left, right, fuzzy) + " >= " + sqlDecimalLiteral(fuzzy.threshold);
    }
    // The brackets keep each formula whole, so that its own operators cannot bind across op.
    return "(" + left + ") " + op + " (" + right + ")";
}

std::optional<std::string> buildJoinOnClauseSql(const JoinTableConfig& config, const std::vector<std::string>& primary,
                                                const std::vector<std::string>& secondary) {
    // Explicit conditions take precedence. If all of them turn out incomplete the result is empty,
    // and the key lists below are not used in their place.
    if (config.hasExplicitConditions()) {
        std::vector<std::string> parts;
        for (const JoinCondition& condition : config.conditions) {
            if (auto sql = joinConditionToSql(condition, primary, secondary)) parts.push_back(*sql);
        }
        if (parts.empty()) return std::nullopt;
        return gentext::join(parts, "\n AND ");
    }
    if (config.primaryKeys.empty() || config.secondaryKeys.empty()) return std::nullopt;
    std::vector<std::string> left, right;
    for (const std::string& key : gentext::split(config.primaryKeys, ',')) left.push_back(gentext::trim(key));
    for (const std::string& key : gentext::split(config.secondaryKeys, ',')) right.push_back(gentext::trim(key));
    if (left.size() != right.size()) {
        // Lists of different length cannot be paired, so each text is taken whole as one column
        // name. "City, State" against "Place" compares a single column on each side.
        return "p." + quoteFieldName(config.primaryKeys) + " = s." + quoteFieldName(config.secondaryKeys);
    }
    std::vector<std::string> pairs;
    for (size_t i = 0; i < left.size(); ++i) {
        // Keys pair up by position, and a pair with a blank side is dropped: "Id,,Year" against
        // "Key,X,Yr" compares Id with Key and Year with Yr.
        if (!left[i].empty() && !right[i].empty()) {
            pairs.push_back("p." + quoteFieldName(left[i]) + " = s." + quoteFieldName(right[i]));
        }
    }
    if (pairs.empty()) return std::nullopt;
    return gentext::join(pairs, " AND ");
}

std::string JoinTableGenerator::generate(const GenerationContext& context) const {
    const AnalyticsTaskModel& task = context.task;
    const bool high = context.isHighDetail();
    std::string sql;
    if (high) sql += sqlCommentLine("Task: " + task.name + " - Join tables");
    const std::optional<JoinTableConfig> parsed = JoinTableConfig::parse(task.inputData);
    const JoinTableConfig config = parsed.value_or(JoinTableConfig{});
    const AnalyticsTaskModel* primaryTask = findJoinInputTask(context.allTasks, config.primaryTaskId);
    const AnalyticsTaskModel* secondaryTask = findJoinInputTask(context.allTasks, config.secondaryTaskId);
    // Each side reads what its input task hands on (looking through pass-through kinds), the same
    // rule every single-input task follows.
    const std::string primaryTable =
        primaryTask ? getTableNameForTask(task, primaryTask, &context.allTasks) : std::string();
    const std::string secondaryTable =
        secondaryTask ? getTableNameForTask(task, secondaryTask, &context.allTasks) : std::string();
    if (primaryTable.empty() || secondaryTable.empty()) {
        return sql + "-- Error: Primary or secondary table not specified\n";
    }
    if (high) {
        sql += sqlCommentLine("Join type: " + (parsed ? config.joinType : std::string("INNER")));
        sql += sqlCommentLine("Primary table: " + primaryTable);
        sql += sqlCommentLine("Secondary table: " + secondaryTable);
        if (config.mode == JoinConditionMode::advanced) sql += "-- Join conditions: advanced (formula / operator)\n";
    }
    // Without an equality DuckDB has no key to match rows by and must compare each pair of them:
    // two tables of 10,000 rows mean 100 million comparisons.
    if (joinHasFuzzyWithoutEquality(config.conditions)) {
        return sql + "-- Error: Fuzzy join requires at least one exact match (=) condition. Add an equality key, "
                     "then add Fuzzy conditions.\n";
    }
    const std::vector<std::string> primaryKnown = knownNames(primaryTask);
    const std::vector<std::string> secondaryKnown = knownNames(secondaryTask);
    // Output names used so far by listed columns, compared case-sensitively. A star adds nothing
    // here; its known names are handled later by distinctJoinSelectList.
    std::set<std::string> taken;
    std::vector<JoinSelectColumn> columns;
    if (config.primaryFields.empty()) {
        columns.push_back({"p.*", "", false, primaryKnown});
    } else {
        for (const std::string& entry : gentext::split(config.primaryFields, ',')) {
            const std::string name = gentext::trim(entry);
            if (name.empty()) continue;
            columns.push_back({"p." + quoteFieldName(name), name, false, {}});
            taken.insert(name);
        }
    }
    // distinctJoinSelectList returns one entry per column in the same order, so this index also
    // divides its result into the two sides.
    const std::size_t firstSecondary = columns.size();
    if (config.secondaryFields.empty()) {
        columns.push_back({"s.*", "", false, secondaryKnown});
    } else {
        for (const std::string& entry : gentext::split(config.secondaryFields, ',')) {
            const std::string name = gentext::trim(entry);
            if (name.empty()) continue;
            // Id chosen on both sides comes out as Id and Id2. If Id2 is taken as well,
            // distinctJoinSelectList settles the clash.
            const std::string outputName = taken.count(name) ? name + "2" : name;
            // aliased has to be true: the later pass sees the name Id2 as unchanged and would
            // otherwise write no AS, leaving the column named Id.
            columns.push_back({"s." + quoteFieldName(name), outputName, true, {}});
            taken.insert(outputName);
        }
    }
    const std::vector<std::string> selected = distinctJoinSelectList(columns);
    const std::vector<std::string> primaryPart(selected.begin(), selected.begin() + static_cast<std::ptrdiff_t>(firstSecondary));
    const std::vector<std::string> secondaryPart(selected.begin() + static_cast<std::ptrdiff_t>(firstSecondary), selected.end());
    std::vector<std::string> scores;
    int k = 0;
    for (const JoinCondition& condition : config.conditions) {
        if (JoinConditionOperator::normalize(condition.op) != "Fuzzy") continue;
        const FuzzyMatchConfig fuzzy = condition.fuzzy.value_or(FuzzyMatchConfig{});
        if (!fuzzy.includeMatchScore) continue;
        // Counted before the test for empty sides, so the number follows the place among the
        // scored conditions. If the first one is skipped, the second is still called MatchScore2.
        ++k;
        const std::string left = qualifyJoinSideExpression(condition.left, "p", primaryKnown);
        const std::string right = qualifyJoinSideExpression(condition.right, "s", secondaryKnown);
        if (left.empty() || right.empty()) continue;
        scores.push_back(buildFuzzySimilaritySql(left, right, fuzzy) + " AS " +
                         quoteFieldName(k == 1 ? "MatchScore" : "MatchScore" + std::to_string(k)));
    }
    std::string select = gentext::join(primaryPart, ", ") + ", " + gentext::join(secondaryPart, ", ");
    for (const std::string& score : scores) select += ", " + score;
    const std::optional<std::string> on = buildJoinOnClauseSql(config, primaryKnown, secondaryKnown);
    sql += "CREATE OR REPLACE TABLE " + quoteTableName(writtenTableName(task).value_or(task.name)) + " AS\n";
    sql += "SELECT " + select + "\n";
    sql += "FROM " + quoteTableName(primaryTable) + " p\n";
    sql += joinKeyword(config.joinType) + " " + quoteTableName(secondaryTable) + " s";
    sql += on ? " ON " + *on + "\n" : "\n-- Warning: No join keys specified\n";
    sql += ";\n";
    return sql;
}

}  // namespace fernhollow
