#include "core/sql_generators/benford_sql.h"

#include "core/sql_utils/column_type_utils.h"
#include "core/sql_generators/sql_comment.h"
#include "core/sql_utils/sql_quoting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fernhollow {

namespace {

int powerOfTen(int exponent) {
    int value = 1;
    for (int i = 0; i < exponent; ++i) value *= 10;
    return value;
}

// Relative shift of the first pass's scale; see first_digits.
constexpr double kScaleShift = 1e-10;

std::string decimalText(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

}  // namespace

std::string buildBenfordAnalysisSql(const BenfordSqlRequest& request) {
    const int n = std::clamp(request.leadingDigitCount, 1, 3);
    const std::string digits = std::to_string(n);
    const std::string output = quoteTableName(request.outputTable);
    const std::string input = quoteTableName(request.inputTable);
    std::string sql;
    if (request.highDetail) {
        sql += sqlCommentLine("Task: " + request.taskName + " - Benford analysis (" + digits + " leading digit(s))");
    }
    if (request.field.find_first_not_of(" \t\r\n") == std::string::npos) {
        if (request.highDetail) sql += "-- No numeric field configured; mirror source schema\n";
        sql += "CREATE OR REPLACE TABLE " + output + " AS\n";
        sql += "SELECT * FROM " + input + ";\n";
        return sql;
    }
    const std::string f = sqlQuoteIdentifier(request.field);
    const std::string minDigit = std::to_string(powerOfTen(n - 1));
    const std::string maxDigit = std::to_string(powerOfTen(n) - 1);
    const std::string rangeEnd = std::to_string(powerOfTen(n));
    const long long unitValue = [&] {
        long long u = 1;
        for (int i = 0; i < 15 - n; ++i) u *= 10;
        return u;
    }();
    const std::string unit = std::to_string(unitValue);
    const std::string lower = std::to_string(unitValue * powerOfTen(n - 1));
    const std::string upper = std::to_string(unitValue * powerOfTen(n));
    const std::string shiftedExponent = decimalText(n - 1 + std::log10(1.0 + kScaleShift));
    const std::string margin = "2e-" + std::to_string(10 - n);  // 2 * 10^n * kScaleShift

    sql += "CREATE OR REPLACE TABLE " + output + " AS\n";
    sql += "WITH src AS (\n";
    sql += "  SELECT * FROM " + input + "\n";
    sql += "),\n";
    // One pass over the rows: the first n digits by log10 alone, grouped as they come. The scale
    // is 10^(n - 1 - e) times 1 + 1e-10 (folded into the constant exponent), so a scaled value t
    // whose fraction is at least 2 * 10^n * 1e-10 lies clear of both whole numbers around it: it
    // has a nonzero digit after its first n digits, and its group is those digits whatever the
    // rounding and trailing-zero rules below say. The errors of log10 and POW are far below that
    // margin, so a value whose log10 is off by one is never among them. Only the other values
    // (round values, exact powers, binary fractions just below a whole number, and values too
    // tiny for the scale, whose t is infinite: DuckDB's NaN compares above everything) are
    // counted by value for the exact rules. Both kinds share one group key: the digits for the
    // others, the negated value (never a digit group: values are positive) for these, so that one
    // COUNT needs no filter and no list of values. NaN and infinity are dropped by comparisons, which
    // DuckDB applies in the scan (isfinite costs a filter of its own).
    sql += "first_digits AS MATERIALIZED (\n";
    sql += "  SELECT CASE WHEN FLOOR(t) - t > -" + margin + " THEN -v ELSE FLOOR(t) END AS digits_or_value,\n";
    sql += "    COUNT(*) AS value_count\n";
    sql += "  FROM (\n";
    sql += "    SELECT v, v * POW(10.0, " + shiftedExponent + " - FLOOR(LOG10(v))) AS t\n";
    sql += "    FROM (SELECT TRY_CAST(" + f + " AS DOUBLE) AS v FROM src) AS vals\n";
    sql += "    WHERE v > 0 AND v < 'inf'::DOUBLE\n";
    sql += "  ) AS shifted\n";
    sql += "  GROUP BY 1\n";
    sql += "),\n";
    // Decimal exponent of each value kept (with its count). log10 rounds: just below a power of
    // ten (15 nines) it gives the power's exponent, which would read 999999.999999999 as a 1; the
    // comparison with the power itself puts such a value back under its own exponent.
    sql += "magnitudes AS (\n";
    sql += "  SELECT v, value_count,\n";
    sql += "    e - CASE WHEN v < POW(10.0, e) THEN 1 WHEN v >= POW(10.0, e + 1) THEN -1 ELSE 0 END AS e0\n";
    sql += "  FROM (\n";
    sql += "    SELECT v, value_count, FLOOR(LOG10(v)) AS e\n";
    sql += "    FROM (\n";
    sql += "      SELECT -digits_or_value AS v, value_count FROM first_digits WHERE digits_or_value < 0\n";
    sql += "    ) AS kept\n";
    sql += "  ) AS logged\n";
    sql += "),\n";
    // Scale to n integer digits and keep 15 - n decimals as a whole number r (scaled value times
    // 10^(15 - n)): every double whose shortest decimal form has at most 15 significant digits
    // scales back to exactly those digits. Values below 1e-290 are lifted first so that 10^k
    // stays finite.
    sql += "scaled AS (\n";
    sql += "  SELECT\n";
    sql += "    value_count,\n";
    sql += "    " + digits + " - 1 - e0 AS k0,\n";
    sql += "    CAST(FLOOR(CASE WHEN e0 >= -290 THEN v / POW(10.0, e0 - " + digits + " + 1)\n";
    sql += "      ELSE (v * 1e300) / POW(10.0, e0 + 300 - " + digits + " + 1) END * " + unit + ".0 + 0.5) AS BIGINT) AS r0\n";
    sql += "  FROM magnitudes\n";
    sql += "),\n";
    // Where log10 was off by one, r0 has a digit too many or too few: r gets exactly 15 digits,
    // and k counts the first n digits that stand after the decimal point.
    sql += "normalized AS (\n";
    sql += "  SELECT\n";
    sql += "    CASE WHEN r0 >= " + upper + " THEN (r0 + 5) // 10 WHEN r0 < " + lower + " THEN r0 * 10 ELSE r0 END AS r,\n";
    sql += "    CASE WHEN r0 >= " + upper + " THEN k0 - 1 WHEN r0 < " + lower + " THEN k0 + 1 ELSE k0 END AS k,\n";
    sql += "    value_count\n";
    sql += "  FROM scaled\n";
    sql += "),\n";
    // The first n significant digits of each value that has that many: a trailing zero that
    // stands after the decimal point of the value is no significant digit (7 has one, 70 two).
    sql += "significant AS (\n";
    sql += "  SELECT CAST(leading_value AS VARCHAR) AS sig_digits, value_count\n";
    sql += "  FROM (\n";
    // The negated values are counted below; a CASE, not a WHERE: DuckDB may cast before it filters.
    sql += "    SELECT CASE WHEN digits_or_value BETWEEN " + minDigit + " AND " + maxDigit +
           " THEN CAST(digits_or_value AS BIGINT) END AS leading_value,\n";
    sql += "      value_count\n";
    sql += "    FROM first_digits\n";
    sql += "    UNION ALL\n";
    // With one digit below 10 that digit is never a trailing zero (0 is dropped later anyway).
    const std::string oneDigit = n == 1 ? "r < " + upper + " OR " : "";
    sql += "    SELECT CASE WHEN " + oneDigit + "k <= 0 OR r % " + unit + " <> 0 OR (r // " + unit + ") % 10 <> 0\n";
    sql += "                THEN r // " + unit + " END AS leading_value,\n";
    sql += "      value_count\n";
    sql += "    FROM normalized\n";
    sql += "  ) AS digits\n";
    sql += "  WHERE leading_value IS NOT NULL\n";
    sql += "),\n";
    sql += "valid AS (\n";
    sql += "  SELECT\n";
    sql += "    CAST(substr(sig_digits, 1, " + digits + ") AS INTEGER) AS leading_digit,\n";
    sql += "    value_count\n";
    sql += "  FROM significant\n";
    sql += "  WHERE length(sig_digits) >= " + digits + "\n";
    sql += "),\n";
    sql += "digit_counts AS (\n";
    sql += "  SELECT leading_digit AS digit, SUM(value_count)::BIGINT AS actual_count\n";
    sql += "  FROM valid\n";
    sql += "  WHERE leading_digit BETWEEN " + minDigit + " AND " + maxDigit + "\n";
    sql += "  GROUP BY 1\n";
    sql += "),\n";
    sql += "expected AS (\n";
    sql += "  SELECT\n";
    sql += "    d::INTEGER AS digit,\n";
    sql += "    ROUND(LOG10(1.0 + 1.0 / d) * 100.0, 4) AS expected_percent\n";
    sql += "  FROM range(" + minDigit + ", " + rangeEnd + ") AS t(d)\n";
    sql += "),\n";
    sql += "combined AS (\n";
    sql += "  SELECT\n";
    sql += "    e.digit,\n";
    sql += "    COALESCE(d.actual_count, 0)::BIGINT AS actual_count,\n";
    sql += "    e.expected_percent\n";
    sql += "  FROM expected e\n";
    sql += "  LEFT JOIN digit_counts d ON e.digit = d.digit\n";
    sql += "),\n";
    sql += "totals AS (\n";
    sql += "  SELECT COALESCE(SUM(actual_count), 0)::DOUBLE AS total_count FROM combined\n";
    sql += ")\n";
    const std::string e = "(t.total_count * c.expected_percent / 100.0)";
    const std::string share = "(c.actual_count * 100.0 / t.total_count)";
    const std::string difference =
        "(CASE WHEN t.total_count > 0 THEN " + share + " - c.expected_percent ELSE -c.expected_percent END)";
    sql += "SELECT\n";
    sql += "  c.digit,\n";
    sql += "  c.actual_count,\n";
    sql += "  ROUND(" + e + ", 4) AS expected_count,\n";
    sql += "  CASE WHEN t.total_count > 0 THEN ROUND(" + share + ", 4) ELSE 0.0 END AS actual_percent,\n";
    sql += "  c.expected_percent,\n";
    sql += "  ROUND(" + difference + ", 4) AS difference_percent,\n";
    sql += "  ROUND(c.actual_count - " + e + ", 4) AS difference_count,\n";
    sql += "  CASE WHEN " + e + " > 0 THEN ROUND((c.actual_count - " + e + ") / SQRT(" + e +
           "), 4) ELSE 0.0 END AS z_score,\n";
    sql += "  CASE WHEN " + e + " > 0 THEN ROUND(POWER(c.actual_count - " + e + ", 2) / " + e +
           ", 4) ELSE 0.0 END AS chi_square_component,\n";
    sql += "  CASE WHEN ABS" + difference + " >= 5 THEN 'High' WHEN ABS" + difference +
           " >= 2 THEN 'Medium' ELSE 'Low' END AS risk_flag\n";
    sql += "FROM combined c\n";
    sql += "CROSS JOIN totals t\n";
    sql += "ORDER BY c.digit;\n";
    return sql;
}

}  // namespace fernhollow
