/*
 * Turns the saved settings of a calculated-field task into DuckDB SQL that writes a table with the
 * upstream rows and the computed column. generate parses the settings, picks the fields the
 * formula may refer to, lets wholeExpression build the column's SQL, settles a column type and
 * wraps both in a CREATE OR REPLACE TABLE statement. The expression takes one of three forms: a
 * carry-down window, a CASE, or a plain formula. The window form reads __row_num, which exists
 * only in the inner SELECT written by generate, so the two must change together.
 */
#include "core/sql_generators/define_field_generator.h"

#include <algorithm>

#include "core/duckdb/duckdb_manager.h"
#include "core/utils/config_regex.h"
#include "core/sql_generators/qx_fetch_rewrite.h"
#include "core/sql_generators/sql_comment.h"
#include "core/sql_generators/task_table_names.h"
#include "core/sql_utils/generator_text.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/sql_utils/sql_utils.h"
#include "core/variables/duckdb_type_inference.h"

namespace fernhollow {

namespace {

// One textual rewrite: a regex and the text put in its place. Patterns that end in an opening
// bracket consume it, so their replacement has to put it back.
struct WordRewrite {
    const char* pattern;
    const char* replacement;
};

// ACL functions that become DuckDB keywords, and calls written in upper case.
const WordRewrite kValueRewrites[] = {
    {R"(\bDATE\(\))", "CURRENT_DATE"},   {R"(\bTIME\(\))", "CURRENT_TIME"}, {R"(\bNOW\(\))", "CURRENT_TIMESTAMP"},
    {R"(\bUPPER\()", "UPPER("},          {R"(\bLOWER\()", "LOWER("},        {R"(\bTRIM\()", "TRIM("},
    {R"(\bABS\()", "ABS("},              {R"(\bROUND\()", "ROUND("},
};

// Conditions get only these rows and values only the ones above; the two tables are never
// combined.
const WordRewrite kConditionRewrites[] = {
    {R"(\bAND\b)", "AND"},
    {R"(\bOR\b)", "OR"},
    {R"(\bNOT\b)", "NOT"},
};

// The unique_ptr makes a row movable but not copyable, so a vector of these is filled with moved
// temporaries and cannot come from an initializer list.
struct CompiledRewrite {
    std::unique_ptr<ConfigRegex> pattern;
    std::string replacement;
};

template <size_t N>
std::vector<CompiledRewrite> compiled(const WordRewrite (&rows)[N]) {
    std::vector<CompiledRewrite> out;
    for (const WordRewrite& row : rows) out.push_back({std::make_unique<ConfigRegex>(row.pattern, true), row.replacement});
    return out;
}

// Rows run in table order, each on the text the one before it left, so a later pattern can match
// what an earlier replacement produced.
std::string applyRewrites(std::string text, const std::vector<CompiledRewrite>& rows) {
    for (const CompiledRewrite& row : rows) text = row.pattern->replaceAll(text, row.replacement);
    return text;
}

// Works from the inside out: the fetch rewrite, then quoting of the names in fieldNames, then
// quoting of bare identifiers that still need it. The last step therefore sees the known field
// names after they have been handled.
std::string quoteNames(const std::string& text, const std::vector<std::string>& fieldNames) {
    return quoteUnsafeBareIdentifiersInSqlExpression(
        quoteKnownFieldNamesInSqlExpression(QxFetchRewrite::rewrite(text), fieldNames));
}

std::string wholeExpression(const FieldDefinition& definition, const std::vector<std::string>& names);

// Carries the last non-blank value down in row order. TRIM and NULLIF turn blank text into NULL,
// IGNORE NULLS skips it, and the frame ends at the current row so that later rows cannot leak
// upward: 'A', '', NULL, 'B' gives 'A', 'A', 'A', 'B'. Rows before the first non-blank value stay
// NULL. Without a source field of its own, the field carries its own column down.
std::string staticExpression(const FieldDefinition& definition) {
    const std::string source =
        quoteFieldName(gentext::trim(definition.staticSourceField().value_or(definition.fieldName())));
    // The source is read as text so that numeric and date sources carry down too.
    return "LAST_VALUE(\n    NULLIF(TRIM(CAST(" + source +
           " AS VARCHAR)), '') IGNORE NULLS\n) OVER (\n    ORDER BY __row_num\n    ROWS BETWEEN UNBOUNDED PRECEDING "
           "AND CURRENT ROW\n)";
}

// Static wins over conditional when both are set, and then the formula is not used. In the
// conditional form the conditions keep their list order, which matters because CASE takes the
// first WHEN that is true; the formula serves as the ELSE value.
std::string wholeExpression(const FieldDefinition& definition, const std::vector<std::string>& names) {
    if (definition.isStatic()) return staticExpression(definition);
    if (!definition.isConditional()) return convertDefineFieldValueToSql(definition.formula(), names);
    std::string sql = "CASE ";
    for (const FieldCondition& condition : definition.conditions()) {
        sql += "WHEN " + convertDefineFieldConditionToSql(condition.condition, names) + " THEN " +
               convertDefineFieldValueToSql(condition.value, names) + " ";
    }
    return sql + "ELSE " + convertDefineFieldValueToSql(definition.formula(), names) + " END";
}

// Trims and ignores case, so ' numeric ' gives DOUBLE. A category not listed here, an empty one
// included, becomes VARCHAR.
std::string categoryToSqlDdl(const std::string& category) {
    const std::string c = gentext::toUpper(gentext::trim(category));
    if (c == "NUMERIC") return "DOUBLE";
    if (c == "LOGICAL" || c == "BOOLEAN") return "BOOLEAN";
    if (c == "DATE") return "DATE";
    if (c == "DATETIME" || c == "TIMESTAMP") return "TIMESTAMP";
    return "VARCHAR";
}

// Case-sensitive search for word standing alone. In "Amount_2 + Amount" the first hit of "Amount"
// is rejected because an underscore follows it; the search resumes one character further on and
// accepts the second.
bool containsWord(const std::string& text, const std::string& word) {
    size_t at = text.find(word);
    // The cast is needed because isalnum is undefined for negative char values, which bytes of
    // non-ASCII text can be.
    auto isWordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    while (at != std::string::npos) {
        const bool before = at == 0 || !isWordChar(text[at - 1]);
        const size_t end = at + word.size();
        const bool after = end >= text.size() || !isWordChar(text[end]);
        if (before && after) return true;
        at = text.find(word, at + 1);
    }
    return false;
}

// Guesses a type from the formula text when DuckDB inference gave none. An obvious category
// decides at once; otherwise a numeric variable or field must be named and one of + - * / must
// occur somewhere in the formula. With an INTEGER field Qty, "Qty * 2" gives DOUBLE, while "Qty"
// alone gets past this last test with no type, which generate turns into VARCHAR.
std::optional<std::string> fallbackType(const std::vector<AclField>& fields, const std::string& formula,
                                        const std::vector<TaskScalarVariable>& variables) {
    if (auto category = DuckDbTypeInference::syncAclCategoryIfObvious(formula, fields)) {
        if (*category == "Numeric") return "DOUBLE";
        if (*category == "Logical") return "BOOLEAN";
        if (*category == "Datetime") return "TIMESTAMP";
    }
    bool numeric = false;
    for (const TaskScalarVariable& variable : variables) {
        // Either name counts, but only directly between the double braces, with no space inside
        // them.
        const bool named = formula.find("{{" + variable.qualifiedName + "}}") != std::string::npos ||
                           formula.find("{{" + variable.baseVariableName + "}}") != std::string::npos;
        if (named && (variable.dataType == "Decimal" || variable.dataType == "Integer")) numeric = true;
    }
    if (!numeric) {
        static const char* numericTypes[] = {"NUMERIC", "NUMBER", "DOUBLE", "FLOAT", "INTEGER", "BIGINT"};
        for (const AclField& field : fields) {
            const std::string type = gentext::toUpper(gentext::trim(field.type));
            bool isNumeric = false;
            for (const char* t : numericTypes) isNumeric |= type == t;
            if (isNumeric && containsWord(formula, field.name)) numeric = true;
        }
    }
    if (numeric && formula.find_first_of("+-*/") != std::string::npos) return "DOUBLE";
    return std::nullopt;
}

}  // namespace

std::string convertDefineFieldValueToSql(const std::string& formula, const std::vector<std::string>& fieldNames) {
    // Compiled on the first call and kept for the life of the program, so later calls reuse the
    // regexes.
    static const std::vector<CompiledRewrite> valueRewrites = compiled(kValueRewrites);
    return quoteNames(applyRewrites(formula, valueRewrites), fieldNames);
}

std::string convertDefineFieldConditionToSql(const std::string& condition, const std::vector<std::string>& fieldNames) {
    static const std::vector<CompiledRewrite> conditionRewrites = compiled(kConditionRewrites);
    return gentext::trim(quoteNames(applyRewrites(condition, conditionRewrites), fieldNames));
}

// Shares wholeExpression with generate, so an expression checked here is assembled the same way as
// one written to a table, but without the CAST to a column type.
std::string buildDefineFieldSqlExpression(const std::vector<FieldCondition>& conditions,
                                          const std::vector<std::string>& fieldNames, const std::string& formula,
                                          bool isConditional) {
    FieldDefinition definition("_", gentext::trim(formula), isConditional, false, std::nullopt, true, conditions);
    return wholeExpression(definition, fieldNames);
}

std::string DefineFieldGenerator::generate(const GenerationContext& context) const {
    const AnalyticsTaskModel& task = context.task;
    const bool high = context.isHighDetail();
    std::string sql;
    if (high) sql += sqlCommentLine("Task: " + task.name + " - Define a calculated field");
    const std::optional<FieldDefinition> parsed = FieldDefinition::fromString(task.inputData);
    // Settings that do not parse yield SQL comments alone, so the result holds no statement to
    // run.
    if (!parsed) {
        return sql + "-- Missing field name or formula\n-- Please configure the field name and formula in the task settings\n";
    }
    const FieldDefinition& definition = *parsed;
    const std::string sourceName = findOriginalTableBeforeInPlaceModifiers(task, context.predecessor, &context.allTasks);
    const std::string source = quoteTableName(sourceName);
    const std::string fieldName = gentext::trim(definition.fieldName());
    const std::string field = quoteFieldName(definition.fieldName());

    // Fields the expression sees. The upstream list is what the table held before this task, so
    // a field of the same name there is a source column the new values are computed from; in
    // the task's own list such a name is only this task's earlier output.
    const bool upstreamFields = context.predecessor != nullptr && !context.predecessor->availableFields.empty();
    std::vector<AclField> fields = upstreamFields ? context.predecessor->availableFields : task.availableFields;
    if (!upstreamFields && !fieldName.empty()) {
        std::vector<AclField> kept;
        for (const AclField& f : fields) {
            if (gentext::toLower(f.name) != gentext::toLower(fieldName)) kept.push_back(f);
        }
        // If the task's own output is the one field listed, the list stays as it was instead of
        // becoming empty.
        if (!kept.empty()) fields = kept;
    }
    std::vector<std::string> names;
    for (const AclField& f : fields) names.push_back(f.name);

    if (high) {
        sql += sqlCommentLine("Creating calculated field: " + definition.fieldName());
        if (definition.isStatic()) sql += "-- Static field mode: carry last non-blank value downward\n";
        if (definition.isConditional()) {
            sql += "-- This is a conditional field with " + std::to_string(definition.conditions().size()) +
                   " conditions\n";
        }
    }
    const std::string expression = wholeExpression(definition, names);
    std::string type;
    // The carried value is text, so the type comes from the source column and the outer CAST turns
    // the text back: a Numeric source gives DOUBLE. The name must match exactly; with no match the
    // column stays VARCHAR.
    if (definition.isStatic()) {
        const std::string source = gentext::trim(definition.staticSourceField().value_or(definition.fieldName()));
        type = "VARCHAR";
        for (const AclField& f : fields) {
            if (!source.empty() && f.name == source) type = categoryToSqlDdl(f.type);
        }
    } else {
        std::optional<std::string> inferred;
        // Inference is optional: an exception counts as no result, so generation goes on with the
        // fallback instead of failing.
        try {
            std::optional<std::string> path;
            if (!gentext::isBlank(context.databasePath)) path = context.databasePath;
            inferred = DuckDbTypeInference::inferSqlDdlFromExpression(path, fields, expression,
                                                                      task.propagatedVariables, DuckDbManager::instance());
        } catch (const std::exception&) {
            inferred.reset();
        }
        // Takes the formula as the user wrote it, not the converted expression, since fallbackType
        // looks for unquoted field names and {{variable}} marks. For a conditional field this
        // means the ELSE formula alone.
        if (!inferred) inferred = fallbackType(fields, definition.formula(), task.propagatedVariables);
        type = inferred.value_or("VARCHAR");
    }

    // The new column goes to the task's own table, computed in one statement from the rows the
    // upstream table holds now: the table read is never altered, so other branches do not carry
    // the column, and a rerun after the source was imported again, filtered or reordered reads its
    // current values. A redefined column is computed from the source column of the same rows.
    const std::string lowered = gentext::toLower(fieldName);
    const std::string written = writtenTableName(task).value_or(task.name);
    const bool ownTable = written != sourceName;
    // A field the table already holds under this very name keeps its place among the columns;
    // a new one (or one whose name changes case) comes last.
    const bool redefinedInPlace = std::any_of(fields.begin(), fields.end(), [&](const AclField& f) {
        return !fieldName.empty() && gentext::trim(f.name) == fieldName;
    });
    std::string select = "SELECT\n";
    if (redefinedInPlace) {
        // REPLACE needs a column of that name to exist, hence the check against the field list.
        // EXCLUDE drops the two helper columns of the inner SELECT.
        select += "  * EXCLUDE (rowid, __row_num) REPLACE (CAST((" + expression + ") AS " + type + ") AS " + field +
                  ")\n";
    } else {
        // Unlike REPLACE, this filter also works when no such column exists. It compares in lower
        // case, so defining 'Amount' over an existing 'amount' drops the old column and leaves
        // one, not two that differ by case.
        select += "  COLUMNS(c -> lower(c) NOT IN (" + duckDbSqlStringLiteral(lowered) + ", 'rowid', '__row_num')),\n";
        select += "  CAST((" + expression + ") AS " + type + ") AS " + field + "\n";
    }
    select += "FROM (\n";
    // s.* does not include the rowid pudocolumn, so it is selected by name for the final ORDER BY,
    // which keeps the source's row order. __row_num gives the carry-down window its order.
    select += "  SELECT s.rowid AS rowid, s.*, ROW_NUMBER() OVER (ORDER BY s.rowid) AS __row_num\n";
    select += "  FROM " + source + " AS s\n";
    select += ") AS __qxj_rows\n";
    select += "ORDER BY rowid;\n";
    if (ownTable) return sql + "CREATE OR REPLACE TABLE " + quoteTableName(written) + " AS\n" + select;
    // Run on a table of its own (View Tables): the rows are staged first, as the interpreter
    // refuses a table rebuilt from itself; the stage vanishes with the connection.
    const std::string stage = quoteTableName("__qxj_define_field_stage");
    sql += "CREATE OR REPLACE TEMP TABLE " + stage + " AS\n" + select;
    sql += "CREATE OR REPLACE TABLE " + source + " AS SELECT * FROM " + stage + ";\n";
    return sql;
}

}  // namespace fernhollow
