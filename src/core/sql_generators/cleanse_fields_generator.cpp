/*
 * Builds the DuckDB script that writes a cleansed copy of a task's input table. generate() pairs
 * each input field with its configured entry, or with a pass-through default, puts the enabled
 * actions in a fixed order and lets applyAction wrap the column expression once per action, so the
 * first action ends up innermost. The resulting SELECT text is then used as it is, or as a CTE
 * when null columns or null rows are to go. Dropping columns adds a SET VARIABLE statement that
 * has to run before the CREATE, in the same session.
 */
#include "core/sql_generators/cleanse_fields_generator.h"

#include <map>
#include <set>

#include "core/models/cleanse_fields_config.h"
#include "core/sql_generators/sql_comment.h"
#include "core/sql_generators/task_table_names.h"
#include "core/sql_utils/generator_text.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

// Application order of the actions; each type counts with its first enabled action only.
const char* const kActionOrder[] = {"convertType", "replaceNull", "trim", "normalizeWhitespace",
                                    "removeAllWhitespace", "removeLetters", "removeNumbers", "removePunctuation",
                                    "changeCase"};

struct StringCleanse {
    const char* type;
    const char* prefix;
    const char* suffix;
};

// String cleanses as data: the expression goes between prefix and suffix, cast to text.
const StringCleanse kStringCleanses[] = {
    {"trim", "TRIM(CAST(", " AS VARCHAR))"},
    {"normalizeWhitespace", "TRIM(REGEXP_REPLACE(CAST(", " AS VARCHAR), '[\\t\\r\\n ]+', ' ', 'g'))"},
    {"removeAllWhitespace", "REGEXP_REPLACE(CAST(", " AS VARCHAR), '\\s+', '', 'g')"},
    {"removeLetters", "REGEXP_REPLACE(CAST(", " AS VARCHAR), '[a-zA-Z]', '', 'g')"},
    {"removeNumbers", "REGEXP_REPLACE(CAST(", " AS VARCHAR), '[0-9]', '', 'g')"},
    {"removePunctuation", "REGEXP_REPLACE(CAST(", " AS VARCHAR), '[[:punct:]]', '', 'g')"},
};

// The fallback stands in for an absent key, a JSON null and a value that jsonValueAsText gives no
// text for.
std::string paramText(const CleanseFieldAction& action, const char* key, const std::string& fallback) {
    auto it = action.paramsWhenOn.find(key);
    if (it == action.paramsWhenOn.end() || it->is_null()) return fallback;
    return config_text::jsonValueAsText(*it).value_or(fallback);
}

// Known types come out in kActionOrder order however the entry lists them; other types follow in
// the entry's own order. The pointers refer into entry.actions, so the entry has to outlive the
// result with its actions unchanged.
std::vector<const CleanseFieldAction*> orderedEnabledActions(const CleanseFieldConfig& entry) {
    std::vector<const CleanseFieldAction*> ordered;
    std::set<std::string> known(std::begin(kActionOrder), std::end(kActionOrder));
    for (const char* type : kActionOrder) {
        for (const CleanseFieldAction& action : entry.actions) {
            if (action.enabled && action.actionType == type) {
                ordered.push_back(&action);
                break;
            }
        }
    }
    // A type outside the table gets no SQL, as applyAction hands the expression back unchanged,
    // but it still makes the list non-empty, so the column is written with an alias instead of
    // bare.
    std::set<std::string> seen;
    for (const CleanseFieldAction& action : entry.actions) {
        if (action.enabled && !known.count(action.actionType) && seen.insert(action.actionType).second) {
            ordered.push_back(&action);
        }
    }
    return ordered;
}

// A DECIMAL field of length 12 with no decimals set gives DECIMAL(12, 2), and length 0 gives
// precision 18. Zero decimals are kept, since only an unset value falls back to 2.
std::string sourceTypeSql(const AclField& field, const std::string& cleanseType) {
    if (cleanseType != "DECIMAL") return cleanseType;
    return "DECIMAL(" + std::to_string(field.length > 0 ? field.length : 18) + ", " +
           std::to_string(field.decimals.value_or(2)) + ")";
}

std::string applyAction(const CleanseFieldAction& action, const std::string& x, const std::string& type,
                        const CleanseFieldConfig& entry) {
    const std::string& kind = action.actionType;
    if (kind == "convertType") {
        // Dates and timestamps are read with the entry's parse spec; conversionMode has no effect
        // on them.
        const std::string base = CleanseFieldType::baseType(type);
        if (base == "DATE") return FlexibleDateParse::toDateSql(x, entry.dateParseSpec());
        if (base == "TIMESTAMP") return FlexibleDateParse::toTimestampSql(x, entry.dateParseSpec());
        // Any mode but "cast" gives TRY_CAST, which turns an unreadable value into NULL where CAST
        // would stop the statement.
        const bool cast = paramText(action, "conversionMode", "tryCast") == "cast";
        return std::string(cast ? "CAST(" : "TRY_CAST(") + x + " AS " + type + ")";
    }
    // convertType is applied earlier, so the COALESCE also fills the NULLs that a failed TRY_CAST
    // leaves. The type shapes the replacement literal and has to match what x yields by now.
    if (kind == "replaceNull") {
        const bool custom = paramText(action, "replacementMode", "defaultForType") == "custom";
        const std::string replacement = custom ? formatReplacementLiteral(paramText(action, "replacementValue", ""), type)
                                               : defaultNullReplacementSql(type);
        return "COALESCE(" + x + ", " + replacement + ")";
    }
    // The result is text even when convertType ran before, because each row casts to VARCHAR
    // first.
    for (const StringCleanse& row : kStringCleanses) {
        if (kind == row.type) return row.prefix + x + row.suffix;
    }
    if (kind == "changeCase") {
        // Trimming and lower-casing lets " Title " match; a mode that is neither lower nor title
        // gives upper case.
        const std::string mode = gentext::toLower(gentext::trim(paramText(action, "caseMode", "upper")));
        if (mode == "lower") return "LOWER(CAST(" + x + " AS VARCHAR))";
        if (mode == "title") {
            // DuckDB has no INITCAP: upper-case each letter that starts the text or follows a
            // character that is neither a letter nor a digit, lower-case the rest.
            const std::string chars = "string_split(LOWER(CAST(" + x + " AS VARCHAR)), '')";
            // List positions start at 1, so _qxj_i - 1 is the character before. "o'neil 2nd"
            // becomes "O'Neil 2nd": the n after the apostrophe is raised, the n after the digit is
            // not.
            return "array_to_string(list_transform(" + chars + ", (_qxj_ch, _qxj_i) -> CASE WHEN _qxj_i = 1 OR NOT "
                   "regexp_matches(" + chars + "[_qxj_i - 1], '[\\pL\\pN]') THEN UPPER(_qxj_ch) ELSE _qxj_ch END), '')";
        }
        return "UPPER(CAST(" + x + " AS VARCHAR))";
    }
    return x;
}

bool isStringCleanse(const std::string& type) {
    for (const std::string& name : cleanseStringActionTypes()) {
        if (name == type) return true;
    }
    return false;
}

}  // namespace

std::string CleanseFieldsGenerator::generate(const GenerationContext& context) const {
    const AnalyticsTaskModel& task = context.task;
    const bool high = context.isHighDetail();
    const CleanseFieldsConfig config = CleanseFieldsConfig::parse(task.inputData);
    const std::string output = quoteTableName(writtenTableName(task).value_or(task.name));
    const std::string input = quoteTableName(context.inputTable());
    // The predecessor's field list wins when it has entries; otherwise the task's own list is
    // used.
    const std::vector<AclField>& fields = context.predecessor && !context.predecessor->availableFields.empty()
                                              ? context.predecessor->availableFields
                                              : task.availableFields;
    std::string comments;
    if (high) {
        comments += sqlCommentLine("Task: " + task.name + " - Cleanse Fields");
        comments += sqlCommentLine(config.summaryText());
    }
    // Without field names no column list can be built, so the table is copied whole and the
    // configured actions are not applied.
    if (fields.empty()) {
        std::string sql = comments;
        if (high) sql += "-- Warning: no input field metadata; selecting all columns\n";
        return sql + "CREATE OR REPLACE TABLE " + output + " AS\nSELECT * FROM " + input + ";\n";
    }
    std::map<std::string, CleanseFieldConfig> entries;
    // When two entries name the same source field, the later one wins.
    for (const CleanseFieldConfig& entry : config.fields) entries[entry.sourceFieldName] = entry;

    std::vector<std::string> items, outputNames, candidates;
    int renamed = 0, converted = 0, cleansed = 0;
    // The input fields drive the loop, so output columns keep the input order and an entry for a
    // field not in the list adds nothing.
    for (const AclField& field : fields) {
        CleanseFieldConfig entry;
        auto found = entries.find(field.name);
        if (found != entries.end()) {
            entry = found->second;
        } else {
            entry.sourceFieldName = field.name;
            entry.outputFieldName = field.name;
            entry.outputFieldType = normalizeAclTypeToCleanseType(field.type);
        }
        if (entry.missingSource) continue;
        const std::string sourceCleanseType = normalizeAclTypeToCleanseType(field.type);
        const std::vector<const CleanseFieldAction*> actions = orderedEnabledActions(entry);
        const bool convert = entry.hasAction("convertType");
        const bool replaceNull = entry.hasAction("replaceNull");
        bool stringCleanse = false;
        for (const CleanseFieldAction* action : actions) stringCleanse |= isStringCleanse(action->actionType);
        // The configured output type applies when a conversion is asked for, or when nulls are
        // replaced and the base types differ. Otherwise the field's own type, with its own
        // precision, shapes the null replacement.
        const std::string targetType =
            convert || (replaceNull && CleanseFieldType::baseType(entry.outputFieldType) !=
                                           CleanseFieldType::baseType(sourceCleanseType))
                ? entry.formattedOutputTypeSql()
                : sourceTypeSql(field, sourceCleanseType);
        const std::string outputName =
            gentext::isBlank(entry.outputFieldName) ? entry.sourceFieldName : entry.outputFieldName;
        const bool rename = !gentext::isBlank(entry.outputFieldName) && entry.outputFieldName != entry.sourceFieldName;
        std::string expression = quoteFieldName(entry.sourceFieldName);
        for (const CleanseFieldAction* action : actions) expression = applyAction(*action, expression, targetType, entry);
        // A column with no action and no new name is selected bare; the others need an alias, or
        // DuckDB would name them after the expression.
        if (actions.empty() && !rename && outputName == entry.sourceFieldName) {
            items.push_back(quoteFieldName(entry.sourceFieldName));
        } else {
            items.push_back(expression + " AS " + quoteFieldName(outputName));
        }
        outputNames.push_back(outputName);
        // Null removal looks only at columns the entry changes. With Id untouched, Name trimmed
        // and City renamed to Town, the candidates are Name and Town, so a filled Id does not keep
        // a row.
        if (!(entry.outputFieldName == entry.sourceFieldName && !convert && !replaceNull && !stringCleanse)) {
            candidates.push_back(outputName);
        }
        renamed += rename ? 1 : 0;
        converted += convert ? 1 : 0;
        cleansed += stringCleanse ? 1 : 0;
    }

    std::string selectText = "SELECT\n";
    for (size_t i = 0; i < items.size(); ++i) selectText += "    " + items[i] + (i + 1 < items.size() ? ",\n" : "\n");
    selectText += "FROM " + input;

    // Both options need a candidate: without one the WHERE below would have an empty condition.
    const bool dropNullColumns = config.removeNullColumns && !candidates.empty();
    const bool filterRows = config.removeNullRows && !candidates.empty();
    std::string sql = comments;
    if (high) {
        sql += "-- Fields processed: " + std::to_string(items.size()) + "; renamed: " + std::to_string(renamed) +
               "; type conversions: " + std::to_string(converted) + "; string cleanses: " + std::to_string(cleansed) +
               "\n";
        if (config.removeNullRows) sql += "-- Remove null rows: ON\n";
        if (config.removeNullColumns) sql += "-- Remove null columns: ON\n";
        if (dropNullColumns) {
            sql += sqlCommentLine("Columns among " + gentext::join(candidates, ", ") +
                                  " that hold no value are dropped when the task runs (all kept when every one is "
                                  "empty)");
        }
    }
    if (!dropNullColumns && !filterRows) {
        return sql + "CREATE OR REPLACE TABLE " + output + " AS\n" + selectText + "\n;\n";
    }
    // Which columns hold only NULL is decided from the rows the task runs on, not from the table
    // of an earlier run: a session variable carries the names to the statement that builds the table.
    const std::string variable = "__qxj_cleanse_null_columns." + task.name;
    // COUNT(column) skips NULL, so 0 means the column holds no value. Each test yields the
    // column's name or NULL, and list_filter keeps the names.
    if (dropNullColumns) {
        std::vector<std::string> tests;
        for (const std::string& name : candidates) {
            tests.push_back("CASE WHEN COUNT(" + quoteFieldName(name) + ") = 0 THEN " + duckDbSqlStringLiteral(name) +
                            " END");
        }
        // The name holds a dot and the task name, so it is quoted as an identifier here and passed
        // as a string literal to getvariable below; both must spell the same name.
        sql += "SET VARIABLE " + quoteFieldName(variable) + " = (\n";
        // With 3 candidates, 2 empty ones are dropped, but 3 empty ones give an empty list and all
        // stay. An input without rows also ends here, as every COUNT is 0.
        sql += "  SELECT CASE WHEN len(_qxj_null_columns) = " + std::to_string(candidates.size()) +
               " THEN []::VARCHAR[] ELSE _qxj_null_columns END\n";
        sql += "  FROM (\n";
        sql += "    SELECT list_filter(list_value(" + gentext::join(tests, ", ") +
               "), _qxj_name -> _qxj_name IS NOT NULL) AS _qxj_null_columns\n";
        // The probe runs the same SELECT as the final table, so the tests see cleansed values
        // under their output names.
        sql += "    FROM (" + selectText + ") AS _cleanse_probe\n";
        sql += "  ) AS _qxj_probe\n";
        sql += ");\n";
    }
    sql += "CREATE OR REPLACE TABLE " + output + " AS\n";
    sql += "WITH cleansed AS (\n" + selectText + "\n)\n";
    if (dropNullColumns) {
        // COLUMNS picks the columns while the statement is being bound, so the variable must
        // already be set by then.
        sql += "SELECT COLUMNS(_qxj_col -> NOT list_contains(getvariable(" + duckDbSqlStringLiteral(variable) +
               "), _qxj_col))\n";
    } else {
        std::vector<std::string> quoted;
        for (const std::string& name : outputNames) quoted.push_back(quoteFieldName(name));
        sql += "SELECT " + gentext::join(quoted, ", ") + "\n";
    }
    sql += "FROM cleansed\n";
    if (filterRows) {
        // A column dropped for holding only NULL is NULL in every row, so testing every candidate
        // removes exactly the rows whose kept candidates are all NULL.
        std::vector<std::string> tests;
        // The test reads from the CTE, where dropped columns still exist. With candidates A and B,
        // a row with A NULL and B 5 stays; one with both NULL goes.
        for (const std::string& name : candidates) tests.push_back(quoteFieldName(name) + " IS NULL");
        sql += "WHERE NOT (" + gentext::join(tests, " AND ") + ")\n";
    }
    sql += ";\n";
    return sql;
}

}  // namespace fernhollow
