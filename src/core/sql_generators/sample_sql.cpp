/*
 * Builds the SQL that draws a sample from a table, by one of three methods: a reservoir of random
 * rows, each k-th row from a start row, or picks weighted by a money column. buildSampleSql splits
 * the configuration at the bars, brings older layouts into the current one and passes the parts to
 * the function for the method, which reads them by position. Numbers stay text throughout, so a
 * placeholder or expression can stand in for one. An unusable configuration yields comment lines
 * and no statement, so no output table is created.
 */
#include "core/sql_generators/sample_sql.h"

#include <cctype>

#include "core/sql_utils/column_type_utils.h"
#include "core/sql_generators/sql_comment.h"
#include "core/sql_utils/sql_quoting.h"

namespace fernhollow {

namespace {

std::string trim(const std::string& text) {
    size_t start = 0;
    size_t end = text.size();
    while (start < end && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    while (end > start && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(start, end - start);
}

// Empty parts are kept because the methods read parts by position: a||5 gives three parts. Text
// without a bar gives one, so the result is never empty.
std::vector<std::string> splitBar(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t bar = text.find('|', start);
        parts.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return parts;
}

// A part missing at the end reads the same as an empty one, so short configurations need no length
// checks by the callers.
std::string part(const std::vector<std::string>& parts, size_t index) {
    return index < parts.size() ? trim(parts[index]) : std::string();
}

// A whole number, optionally signed, as written by a user.
bool isWholeNumber(const std::string& text) {
    const std::size_t digits = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    return text.size() > digits && text.find_first_not_of("0123456789", digits) == std::string::npos;
}

// Whole number below 1 (compared without overflow: any leading minus, or only zeros).
bool isWholeNumberBelowOne(const std::string& text) {
    // A placeholder or an expression is not judged here and counts as acceptable, because its
    // value is not known until the SQL is complete.
    if (!isWholeNumber(text)) return false;
    if (text[0] == '-') return text.find_first_not_of("0", 1) != std::string::npos;
    size_t digits = (text[0] == '+') ? 1 : 0;
    return text.find_first_not_of('0', digits) == std::string::npos;
}

// Expects text that isWholeNumber accepts. It works on the characters, so length cannot overflow a
// number type: +007 becomes 7, -012 becomes -12 and 000 becomes 0.
std::string plainDecimal(const std::string& text) {
    std::string sign;
    size_t i = 0;
    if (text[0] == '+' || text[0] == '-') {
        if (text[0] == '-') sign = "-";
        i = 1;
    }
    size_t firstNonZero = text.find_first_not_of('0', i);
    if (firstNonZero == std::string::npos) return "0";
    return sign + text.substr(firstNonZero);
}

std::string comment(const std::string& text) { return sqlCommentLine(text); }

std::string randomRows(const std::string& output, const std::string& input, const std::vector<std::string>& parts,
                       bool high) {
    const std::string count = part(parts, 1);
    const std::string seed = part(parts, 2);
    // Returning before anything is added to sql means that a refused configuration leaves just
    // this comment, without a CREATE statement.
    if (count.empty()) return "-- Invalid row_count: cannot be empty\n";
    if (isWholeNumberBelowOne(count)) return "-- Invalid row_count: use a positive integer\n";
    const std::string n = sampleIntSqlExpr(count);
    std::string sql;
    if (high) sql += comment("Random rows: reservoir(" + n + " ROWS)" + (seed.empty() ? "" : ", REPEATABLE"));
    sql += "CREATE OR REPLACE TABLE " + output + " AS\n";
    sql += "SELECT *\n";
    sql += "FROM " + input + "\n";
    sql += "USING SAMPLE reservoir(" + n + " ROWS)";
    // With REPEATABLE the seed fixes the draw; without a seed each run may pick other rows.
    sql += seed.empty() ? ";\n" : " REPEATABLE (" + sampleIntSqlExpr(seed) + ");\n";
    return sql;
}

std::string systematic(const std::string& output, const std::string& input, const std::vector<std::string>& parts,
                       bool high) {
    const std::string start = part(parts, 1);
    const std::string interval = part(parts, 2);
    const std::string orderText = part(parts, 3);
    if (start.empty() || interval.empty()) {
        return "-- Invalid systematic sample: start_row and interval are required\n";
    }
    if (isWholeNumberBelowOne(start)) return "-- Invalid systematic sample: start_row must be a positive integer\n";
    if (isWholeNumberBelowOne(interval)) return "-- Invalid systematic sample: interval must be a positive integer\n";
    const std::string s = sampleIntSqlExpr(start);
    const std::string k = sampleIntSqlExpr(interval);
    std::vector<std::string> fields;
    size_t begin = 0;
    while (true) {
        size_t comma = orderText.find(',', begin);
        std::string name = trim(orderText.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin));
        // Blank names are skipped, so a list such as "A,,B" gives two fields and "," gives none,
        // which falls back to the stored order.
        if (!name.empty()) fields.push_back(name);
        if (comma == std::string::npos) break;
        begin = comma + 1;
    }
    std::string ordering;
    std::string sql;
    if (!fields.empty()) {
        std::string quoted;
        std::string plain;
        for (size_t i = 0; i < fields.size(); ++i) {
            quoted += (i ? ", " : "") + sqlQuoteIdentifier(fields[i]);
            plain += (i ? ", " : "") + fields[i];
        }
        ordering = "ORDER BY " + quoted;
        if (high) {
            sql += comment("Systematic sample: every " + k + " rows from start_row " + s);
            sql += comment("ORDER BY: " + plain);
        }
    } else {
        // Without ordering fields the table's own row order numbers the rows, so the same input
        // always gives the same sample.
        ordering = "ORDER BY rowid";
        if (high) {
            if (orderText.empty()) {
                sql += comment("Systematic sample: every " + k + " rows from start_row " + s);
                sql += "-- No ORDER BY fields: rows are numbered in the table's stored order.\n";
            } else {
                sql += "-- No usable ORDER BY fields after parsing; rows are numbered in the table's stored order.\n";
            }
        }
    }
    sql += "CREATE OR REPLACE TABLE " + output + " AS\n";
    sql += "WITH Numbered AS (\n";
    sql += "    SELECT *,\n";
    sql += "           row_number() OVER (\n";
    sql += "               " + ordering + "\n";
    sql += "           ) AS rn\n";
    sql += "    FROM " + input + "\n";
    sql += ")\n";
    sql += "SELECT * EXCLUDE (rn)\n";
    sql += "FROM Numbered\n";
    // Start 7 and interval 5 give rows 7, 12, 17. The first condition is needed because row 2
    // would pass the second alone: (2 - 7) % 5 is 0.
    sql += "WHERE rn >= " + s + "\n";
    sql += "  AND ((rn - " + s + ") % " + k + ") = 0;\n";
    return sql;
}

std::string monetaryUnit(const std::string& output, const std::string& input, const std::vector<std::string>& parts,
                         bool high) {
    const std::string amount = part(parts, 1);
    const std::string size = part(parts, 2);
    const std::string seed = part(parts, 3);
    if (amount.empty()) return "-- Monetary Unit Sample: missing amount column name\n";
    if (size.empty()) return "-- Monetary Unit Sample: sample_n is required\n";
    if (isWholeNumberBelowOne(size)) return "-- Monetary Unit Sample: sample_n must be a positive integer\n";
    // Other text is refused here because the seed is later cast to BIGINT. Text that contains {{
    // passes, even with more around it.
    if (!seed.empty() && !isWholeNumber(seed) && seed.find("{{") == std::string::npos) {
        return "-- Monetary Unit Sample: seed must be empty, a valid integer, or a {{variable}}\n";
    }
    const std::string n = sampleIntSqlExpr(size);
    const std::string qa = sqlQuoteIdentifier(amount);
    std::string fraction;
    if (seed.empty()) {
        // The fraction places the start within the first interval. It is used in params, which has
        // a single row, so the whole sample shares one start.
        fraction = "random()";
    } else if (isWholeNumber(seed)) {
        // The remainder divided by its own modulus lies from 0 up to, but not including, 1. The
        // seed is hashed as text, so it may exceed the BIGINT range, and plainDecimal makes 007
        // and 7 give the same start.
        fraction = "((abs(hash(CAST(" + duckDbSqlStringLiteral(plainDecimal(seed)) +
                   " AS VARCHAR))) % 999983)::DOUBLE / 999983.0)";
    } else {
        fraction = "((abs(hash(CAST(" + sampleIntSqlExpr(seed) + " AS BIGINT))) % 999983)::DOUBLE / 999983.0)";
    }
    std::string sql;
    if (high) {
        sql += comment("Monetary Unit Sample (MUS): amount=" + amount + ", n=" + n);
        sql += comment("Eligible rows: " + amount + " IS NOT NULL AND " + amount + " > 0");
        sql += "-- (excludes NULL, zero, and negative amounts)\n";
        sql += "-- Row order: the table's stored row order (rowid), so a seeded sample is repeatable\n";
        sql += seed.empty() ? "-- Random interval start S uses random() (non-repeatable).\n"
                            : "-- Random interval start S is derived from seed (repeatable).\n";
    }
    const std::string perUnit = "(_mus_total / CAST(" + n + " AS DOUBLE))";
    sql += "CREATE OR REPLACE TABLE " + output + " AS\n";
    sql += "WITH eligible AS (\n";
    // rowid belongs to the stored table and is not available from a CTE, so it is kept as a column
    // for the steps that follow.
    sql += "  SELECT *, rowid AS _mus_src_row\n";
    sql += "  FROM " + input + "\n";
    // With amounts above zero the cumulative sum rises at each row, so the rows cover adjoining,
    // non-overlapping stretches of the total.
    sql += "  WHERE " + qa + " IS NOT NULL AND " + qa + " > 0\n";
    sql += "),\n";
    sql += "seq AS (\n";
    sql += "  SELECT *, ROW_NUMBER() OVER (ORDER BY _mus_src_row) AS _mus_rn\n";
    sql += "  FROM eligible\n";
    sql += "),\n";
    sql += "running AS (\n";
    sql += "  SELECT *,\n";
    sql += "    SUM(" + qa + ") OVER (\n";
    sql += "      ORDER BY _mus_rn\n";
    sql += "      ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW\n";
    sql += "    ) AS _mus_cum_hi\n";
    sql += "  FROM seq\n";
    sql += "),\n";
    sql += "stats AS (\n";
    // The largest cumulative sum is the grand total. With no eligible rows MAX is NULL, and
    // COALESCE turns that into 0.
    sql += "  SELECT COALESCE(MAX(_mus_cum_hi), 0)::DOUBLE AS _mus_total\n";
    sql += "  FROM running\n";
    sql += "),\n";
    sql += "params AS (\n";
    sql += "  SELECT\n";
    sql += "    _mus_total,\n";
    sql += "    " + n + "::BIGINT AS sample_n,\n";
    // The interval is the total divided by the sample size: 600 with n = 3 gives 200. A total or
    // size that is not positive gives NULL instead, which the picks step turns into 0 picks.
    sql += "    CASE WHEN _mus_total > 0 AND " + n + " > 0 THEN " + perUnit + " ELSE NULL END AS j_interval,\n";
    // A fraction below 1 times the interval keeps the start inside the first interval, so a
    // fraction of 0.25 of 200 starts at 50.
    sql += "    CASE WHEN _mus_total <= 0 OR " + n + " <= 0 THEN NULL ELSE " + fraction + " * " + perUnit +
           " END AS start_s\n";
    sql += "  FROM stats\n";
    sql += "),\n";
    sql += "joined AS (\n";
    sql += "  SELECT r.*, p._mus_total, p.sample_n, p.j_interval, p.start_s,\n";
    // Each row covers the stretch from _mus_cum_lo, where the previous row ended, up to
    // _mus_cum_hi.
    sql += "    r._mus_cum_hi - r." + qa + " AS _mus_cum_lo\n";
    sql += "  FROM running AS r\n";
    sql += "  CROSS JOIN params AS p\n";
    sql += "),\n";
    sql += "picked AS (\n";
    sql += "  SELECT *,\n";
    // Counts the selection points start_s, start_s + j_interval and so on that fall in the row's
    // stretch. Amounts 100, 450, 50 with n = 3 and start 50 have points 50, 250 and 450. The
    // second row runs from 100 to 550: FLOOR(500 / 200) - FLOOR(50 / 200) = 2 - 0 = 2 picks. The
    // first gets 1 and the third 0, together the 3 asked for.
    sql += "    CASE WHEN j_interval IS NULL OR j_interval <= 0 OR start_s IS NULL THEN 0::BIGINT\n";
    sql += "         ELSE FLOOR((_mus_cum_hi - start_s) / j_interval)::BIGINT\n";
    sql += "            - FLOOR((_mus_cum_lo - start_s) / j_interval)::BIGINT END AS _mus_picks\n";
    sql += "  FROM joined\n";
    sql += ")\n";
    // _mus_picks stays in the output: a large amount hit by several points is written as one row,
    // and this column is what tells how often it was picked.
    sql += "SELECT * EXCLUDE (_mus_src_row, _mus_rn, _mus_cum_hi, _mus_cum_lo, _mus_total, sample_n, j_interval, "
           "start_s)\n";
    sql += "FROM picked\n";
    sql += "WHERE _mus_picks > 0;\n";
    return sql;
}

}  // namespace

std::vector<std::string> normalizeSampleConfigParts(const std::vector<std::string>& parts) {
    if (parts.empty()) return parts;
    const std::string& method = parts[0];
    // The older layout has the interval before the start, so the two swap places: parts 2 and 3
    // holding 10 and 3 become start 3, interval 10. A missing start becomes 1, and no ordering
    // fields are carried over.
    if (method == "Fixed Interval") {
        std::string start = part(parts, 3);
        return {"Systematic Sample", start.empty() ? "1" : start, part(parts, 2), ""};
    }
    // Only the count and seed are taken over, from parts 6 and 7. A missing count becomes empty
    // and is refused later by randomRows.
    if (method == "Random") return {"Random Rows", part(parts, 6), part(parts, 7)};
    if (method == "Cell") return {"Random Percent"};
    return parts;
}

// The first closing brace must begin the final pair and no opening brace may follow the first
// pair, so {{a}}{{b}} is rejected although it starts and ends correctly. The length check rules
// out an empty name.
bool isSamplePlaceholderOnly(const std::string& t) {
    return t.size() > 4 && t.starts_with("{{") && t.ends_with("}}") && t.find('}') == t.size() - 2 &&
           t.find('{', 2) == std::string::npos;
}

std::string sampleIntSqlExpr(const std::string& text) {
    const std::string t = trim(text);
    if (t.empty()) return "0";
    if (isWholeNumber(t)) return plainDecimal(t);
    // One placeholder alone, "{{name}}", stays as written.
    if (isSamplePlaceholderOnly(t)) return t;
    // The parentheses keep the term whole inside larger formulas: for {{n}} + 1, "rn - {{n}} + 1"
    // would add the 1 instead of subtracting it.
    return "(" + t + ")";
}

std::string buildSampleSql(const SampleSqlRequest& request) {
    // A blank configuration means 100 random rows without a seed.
    const std::string text = trim(request.inputData).empty() ? "Random Rows|100|" : trim(request.inputData);
    const std::vector<std::string> parts = normalizeSampleConfigParts(splitBar(text));
    // The method name is compared exactly, so a blank left before the first bar ends in the
    // unknown-mode comment.
    const std::string method = parts.empty() ? std::string() : parts[0];
    const std::string output = quoteTableName(request.outputTable);
    const std::string input = quoteTableName(request.inputTable);
    std::string sql;
    if (request.highDetail) {
        sql += comment("Task: " + request.taskName + " - Sample data");
        sql += comment("Sampling mode: " + method);
    }
    if (method == "Random Rows") return sql + randomRows(output, input, parts, request.highDetail);
    if (method == "Systematic Sample") return sql + systematic(output, input, parts, request.highDetail);
    if (method == "Monetary Unit Sample") return sql + monetaryUnit(output, input, parts, request.highDetail);
    if (method == "Random Percent") {
        return sql + "-- Random Percent sampling has been removed.\n"
                     "-- Re-open this task and pick Random Rows, Systematic, or Monetary Unit.\n";
    }
    return sql + comment("Unknown or unsupported sampling mode: " + method);
}

}  // namespace fernhollow
