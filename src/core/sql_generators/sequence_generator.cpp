/*
 * Writes the SQL that finds gaps in a numeric sequence and returns the full rows on both sides of
 * each. The configuration gives the fields and an optional limit on gaps; detection uses the first
 * field alone. The query runs as a chain of CTEs: rows are numbered in sequence order, each value
 * is compared with the one before, and the row numbers around a gap are joined back to fetch the
 * records.
 */
#include "core/sql_generators/sequence_generator.h"

#include "core/sql_utils/column_type_utils.h"
#include "core/sql_generators/sql_comment.h"
#include "core/sql_generators/task_table_names.h"
#include "core/sql_utils/generator_text.h"
#include "core/sql_utils/sql_quoting.h"

namespace fernhollow {

namespace {

struct SequenceConfig {
    std::vector<std::string> fields;
    bool limitOn = false;
    long long maxGaps = 100;
};

SequenceConfig parseSequenceConfig(const std::string& text) {
    SequenceConfig config;
    if (text.empty()) return config;
    const std::vector<std::string> parts = gentext::split(text, '|');
    for (const std::string& item : gentext::split(parts[0], ',')) {
        if (!item.empty()) config.fields.push_back(item);
    }
    if (parts.size() > 1) config.limitOn = gentext::toLower(parts[1]) == "true";
    if (parts.size() > 2) {
        const std::string number = gentext::trim(parts[2]);
        try {
            size_t used = 0;
            long long value = std::stoll(number, &used);
            // Trailing text such as 10abc is rejected by comparing the characters used with the
            // length. That case, empty text and an overflowing number, for which stoll throws,
            // keep the default of 100.
            if (used == number.size()) config.maxGaps = value;
        } catch (const std::exception&) {
        }
    }
    return config;
}

}  // namespace

std::string SequenceGenerator::generate(const GenerationContext& context) const {
    const AnalyticsTaskModel& task = context.task;
    const bool high = context.isHighDetail();
    const std::string output = quoteTableName(writtenTableName(task).value_or(task.name));
    const std::string input = quoteTableName(context.inputTable());
    const SequenceConfig config = parseSequenceConfig(task.inputData);
    std::string firstField = config.fields.empty() ? std::string() : gentext::trim(config.fields[0]);

    std::string sql;
    if (high) sql += sqlCommentLine("Task: " + task.name + " - Sequence Check (Records Around Gap)");
    if (firstField.empty()) {
        sql += "-- No sequence field specified\n";
        sql += "CREATE OR REPLACE TABLE " + output + " AS\n";
        // LIMIT 0 creates an empty table that still has the input's columns.
        sql += "SELECT * FROM " + input + " LIMIT 0;\n";
        return sql;
    }
    if (high) {
        sql += sqlCommentLine("Sequence field: " + gentext::join(config.fields, ", "));
        sql += "-- Returns full records around each detected gap (before/after).\n";
        if (config.fields.size() > 1) {
            sql += sqlCommentLine("Note: gap detection uses the first selected field: " + firstField);
        }
    }
    const std::string s = sqlQuoteIdentifier(firstField);
    // TRY_CAST gives NULL instead of an error for text that is no number, and the WHERE below
    // leaves those rows out.
    const std::string number = "TRY_CAST(" + s + " AS BIGINT)";
    sql += "CREATE OR REPLACE TABLE " + output + " AS\n";
    sql += "WITH ordered_rows AS (\n";
    sql += "  SELECT\n";
    sql += "    src.*,\n";
    sql += "    " + number + " AS __seq_num,\n";
    sql += "    ROW_NUMBER() OVER (ORDER BY " + number + ", " + s + ") AS __rn\n";
    sql += "  FROM " + input + " src\n";
    sql += "  WHERE " + number + " IS NOT NULL\n";
    sql += "),\n";
    sql += "gap_candidates AS (\n";
    sql += "  SELECT\n";
    sql += "    __rn AS after_rn,\n";
    sql += "    __rn - 1 AS before_rn,\n";
    sql += "    __seq_num AS current_seq_num,\n";
    // This order agrees with __rn, which also sorts by the number first, so the previous value is
    // the one in row before_rn.
    sql += "    LAG(__seq_num) OVER (ORDER BY __seq_num, __rn) AS previous_seq_num\n";
    sql += "  FROM ordered_rows\n";
    sql += "),\n";
    sql += "detected_gaps AS (\n";
    sql += "  SELECT\n";
    sql += "    ROW_NUMBER() OVER (ORDER BY previous_seq_num, current_seq_num) AS gap_id,\n";
    sql += "    before_rn,\n";
    sql += "    after_rn\n";
    sql += "  FROM gap_candidates\n";
    sql += "  WHERE previous_seq_num IS NOT NULL\n";
    // Values 1, 2, 5, 5, 6 have one gap, between 2 and 5. Neighbours differ by 1 and duplicates by
    // 0, so neither counts. The first row has no previous value and is excluded.
    sql += "    AND current_seq_num - previous_seq_num > 1\n";
    sql += "),\n";
    sql += "limited_gaps AS (\n";
    // A maximum of zero or less means no limit, even when the limit is switched on.
    if (config.limitOn && config.maxGaps > 0) {
        sql += "  SELECT * FROM detected_gaps ORDER BY gap_id LIMIT " + std::to_string(config.maxGaps) + "\n";
    } else {
        sql += "  SELECT * FROM detected_gaps\n";
    }
    sql += "),\n";
    sql += "gap_records AS (\n";
    // gap_side is 1 for the row before the gap and 2 for the row after it, so the final sort puts
    // them in that order. For 1, 4, 8 the row with 4 appears twice: after gap 1 and before gap 2.
    sql += "  SELECT g.gap_id, 1 AS gap_side, o.* EXCLUDE (__seq_num, __rn)\n";
    sql += "  FROM limited_gaps g\n";
    sql += "  JOIN ordered_rows o ON o.__rn = g.before_rn\n";
    sql += "  UNION ALL\n";
    sql += "  SELECT g.gap_id, 2 AS gap_side, o.* EXCLUDE (__seq_num, __rn)\n";
    sql += "  FROM limited_gaps g\n";
    sql += "  JOIN ordered_rows o ON o.__rn = g.after_rn\n";
    sql += ")\n";
    sql += "SELECT *\n";
    sql += "FROM gap_records\n";
    sql += "ORDER BY gap_id, gap_side;\n";
    return sql;
}

}  // namespace fernhollow
