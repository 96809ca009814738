/*
 * Writes the SQL that splits one text field at a delimiter, either into numbered new columns or
 * into one row per piece. The generate method parses the configuration, stops early when it is
 * incomplete, and then takes one of the two forms. The forms read the delimiter differently: the
 * column form matches it as one whole string, while the row form splits at each of its characters.
 */
#include "core/sql_generators/text_to_columns_generator.h"

#include "core/models/text_to_columns_config.h"
#include "core/sql_generators/sql_comment.h"
#include "core/sql_generators/task_table_names.h"
#include "core/sql_utils/generator_text.h"
#include "core/sql_utils/sql_quoting.h"

namespace fernhollow {

namespace {

struct PresetDelimiter {
    TextToColumnsDelimiterPreset preset;
    const char* delimiter;
};

const PresetDelimiter kDelimiters[] = {
    {TextToColumnsDelimiterPreset::comma, ","},     {TextToColumnsDelimiterPreset::tab, "\t"},
    {TextToColumnsDelimiterPreset::space, " "},     {TextToColumnsDelimiterPreset::semicolon, ";"},
    {TextToColumnsDelimiterPreset::pipe, "|"},      {TextToColumnsDelimiterPreset::colon, ":"},
};

// A preset without a row in the table above falls back to the custom text.
std::string delimiterOf(const TextToColumnsConfig& config) {
    for (const PresetDelimiter& row : kDelimiters) {
        if (row.preset == config.delimiterPreset) return row.delimiter;
    }
    return config.customDelimiter;
}

// Every character of the delimiter splits, as a class of a pattern.
std::string delimiterClass(const std::string& delimiter) {
    std::string pattern = "[";
    for (char c : delimiter) {
        // These characters have a meaning inside a character class and need a backslash to stand
        // for themselves. The delimiter ",;" becomes [,;], while "-" becomes [\-].
        if (c == '\\' || c == ']' || c == '[' || c == '^' || c == '-') pattern += '\\';
        pattern += c;
    }
    return pattern + "]";
}

// One row per piece, in the source's place, the pieces of a row in their order; a NULL source
// stays one row.
std::string splitToRowsSql(const TextToColumnsConfig& config, const std::string& output, const std::string& input) {
    const std::string source = quoteFieldName(gentext::trim(config.sourceField));
    // Splitting NULL gives a NULL list, which unnest would turn into no row at all; the
    // one-element list keeps the source row.
    const std::string pieces = "coalesce(string_split_regex(CAST(src." + source + " AS VARCHAR), " +
                               duckDbSqlStringLiteral(delimiterClass(delimiterOf(config))) + "), [NULL::VARCHAR])";
    std::string sql = "CREATE OR REPLACE TABLE " + output + " AS\n";
    // REPLACE puts the piece under the source field's name and position, and EXCLUDE removes the
    // helper columns from the output.
    sql += "SELECT * EXCLUDE (__qxj_row, __qxj_at, __qxj_piece) REPLACE (__qxj_piece AS " + source + ")\n";
    sql += "FROM (\n";
    sql += "  SELECT src.rowid AS __qxj_row, src.*, unnest(" + pieces + ") AS __qxj_piece,\n";
    // Uses the same list expression as unnest, so both advance together: "a,b" in row 7 gives (7,
    // a, 1) and (7, b, 2). The final ORDER BY relies on these pairs.
    sql += "    generate_subscripts(" + pieces + ", 1) AS __qxj_at\n";
    sql += "  FROM " + input + " AS src\n";
    sql += ")\n";
    sql += "ORDER BY __qxj_row, __qxj_at;\n";
    return sql;
}

}  // namespace

std::string TextToColumnsGenerator::generate(const GenerationContext& context) const {
    const AnalyticsTaskModel& task = context.task;
    const bool high = context.isHighDetail();
    const TextToColumnsConfig config = TextToColumnsConfig::parse(task.inputData);
    std::string sql;
    if (high) sql += sqlCommentLine("Task: " + task.name + " - Text to Columns (split field by delimiter)");
    // An incomplete configuration yields no statement, only comments at high detail, so the output
    // table is not created.
    if (!config.isComplete()) {
        if (high) sql += "-- Text to Columns not fully configured; no SQL generated.\n";
        return sql;
    }
    const std::string output = quoteTableName(writtenTableName(task).value_or(task.name));
    const std::string input = quoteTableName(context.inputTable());
    if (config.splitToRows) return sql + splitToRowsSql(config, output, input);
    const std::string delimiter = duckDbSqlStringLiteral(delimiterOf(config));
    const int n = config.numColumns();
    std::vector<std::string> names;
    // The numbers start at 1, like those of split_part. With the root "Part" and the suffix "_",
    // three columns are Part_1, Part_2 and Part_3.
    for (int i = 1; i <= n; ++i) names.push_back(config.effectiveNameRoot() + config.suffix + std::to_string(i));
    if (high) {
        sql += sqlCommentLine("Source field: " + config.sourceField);
        sql += "-- Delimiter preset: " + TextToColumnsConfig::presetName(config.delimiterPreset) + "\n";
        sql += sqlCommentLine("Columns: " + gentext::trim(config.numColumnsRaw) + " → " + std::to_string(n));
        if (config.numColumnsIsVariable()) sql += "-- Column count is a {{variable}}; emitting 20 columns (max).\n";
        if (config.suffixIsVariable()) sql += "-- Suffix contains {{variable}}; resolved at run time in column names.\n";
        sql += sqlCommentLine("Output names: " + gentext::join(names, ", "));
    }
    const std::string source = quoteFieldName(gentext::trim(config.sourceField));
    sql += "CREATE OR REPLACE TABLE " + output + " AS\n";
    sql += "SELECT\n";
    sql += "  src.*,\n";
    for (int i = 1; i <= n; ++i) {
        // split_part returns an empty string past the last piece, and NULLIF makes it NULL.
        // Trimming comes first, so blank pieces become NULL too: "a, ,c" split at "," into four
        // columns gives a, NULL, c, NULL.
        sql += "  NULLIF(TRIM(split_part(CAST(" + source + " AS VARCHAR), " + delimiter + ", " + std::to_string(i) +
               ")), '') AS " + quoteFieldName(names[i - 1]) + (i < n ? ",\n" : "\n");
    }
    sql += "FROM " + input + " AS src\n";
    sql += "ORDER BY rowid;\n";
    return sql;
}

}  // namespace fernhollow
