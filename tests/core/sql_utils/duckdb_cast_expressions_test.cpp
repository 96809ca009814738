/*
 * Pins the exact SQL text that the cast builders produce for text and numeric columns. Small
 * helpers rebuild the repeated pieces, a guarded reading and a pattern for the shape of the text,
 * and the test joins them into the expected expressions. The builders run while the case table is
 * filled, and one loop then compares the pairs. Since the order inside each COALESCE is part of
 * the text, these cases also fix which layout wins when several can read a value.
 */
#include "core/sql_utils/duckdb_cast_expressions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fernhollow {
namespace {

// Both strings are complete before the loop starts: actual holds a builder's result, expected the
// text put together by hand or with the helpers below.
struct ExprCase {
    std::string actual;
    std::string expected;
};

// A reading of a four-digit year as the casts guard it: NULL for a year below 1000 that the text
// does not write with four digits.
std::string fourDigitYear(const std::string& read, const std::string& t, const std::string& shape) {
    // If a reading of 1/5/24 gives the year 24, the year is below 1000 and the text lacks four
    // year digits, so the result is NULL; a text with 0024 passes. When the reading itself is
    // NULL, the condition cannot be true and ELSE hands that NULL on, which lets a surrounding
    // COALESCE try its next layout.
    return "(CASE WHEN year(" + read + ") < 1000 AND NOT regexp_full_match(" + t + ", '" + shape + "') THEN NULL ELSE " +
           read + " END)";
}
std::string strptimeOf(const std::string& t, const std::string& pattern, const std::string& shape, const char* type) {
    const std::string read = "try_strptime(" + t + ", '" + pattern + "')::" + type;
    // An empty shape means no guard. The two-digit %y layout needs this, as its text can't show
    // four year digits.
    return shape.empty() ? read : fourDigitYear(read, t, shape);
}
std::string isoCastOf(const std::string& t, const char* type) {
    // The year must be four digits, with an optional sign, followed by the end or by a character
    // that is not a digit. So 2024-01-05 fits and 12345 does not. The open tail lets the same
    // shape serve both DATE and TIMESTAMP.
    return fourDigitYear("TRY_CAST(" + t + " AS " + type + ")", t, "[+-]?[0-9]{4}([^0-9].*)?");
}

TEST(DuckDbCastExpressions, TemplatesAreExact) {
    // The inner TRY_CAST turns the trimmed text into a number; the outer one comes from applying
    // the numeric serial template to that expression. Serials from 1 up to but not including
    // 1000000 count days from 1899-12-30, with the fraction floored away: 45000.75 becomes 45000
    // days, which is 2023-03-15.
    const std::string serialOfC =
        "(CASE WHEN TRY_CAST(TRY_CAST(trim(c) AS DOUBLE) AS DOUBLE) IS NOT NULL AND TRY_CAST(TRY_CAST(trim(c) AS "
        "DOUBLE) AS DOUBLE) >= 1 AND TRY_CAST(TRY_CAST(trim(c) AS DOUBLE) AS DOUBLE) < 1000000 THEN "
        "(CAST('1899-12-30' AS DATE) + CAST(FLOOR(TRY_CAST(TRY_CAST(trim(c) AS DOUBLE) AS DOUBLE)) AS INTEGER)) ELSE "
        "NULL END)";
    const std::string t = "trim(c)";
    // The shape checks digit counts and separators, not which part is the month, so month-first
    // and day-first layouts share it.
    const std::string slashes = "[0-9]{1,2}/[0-9]{1,2}/[0-9]{4}";
    const std::string dashes = "[0-9]{1,2}-[0-9]{1,2}-[0-9]{4}";
    const std::string isoDate = "[0-9]{4}-[0-9]{1,2}-[0-9]{1,2}";
    // COALESCE returns the first reading that is not NULL, so this order settles texts that two
    // layouts can read. With slashes the month-first layout comes earlier, which makes 01/02/2024
    // the second of January, and 13/01/2024 falls through to day-first. With dashes day-first
    // comes earlier. Reordering the list would silently change imported dates.
    const std::string varcharDate =
        "(COALESCE(" + isoCastOf(t, "DATE") + ", " + strptimeOf(t, "%Y-%m-%d", isoDate, "DATE") + ", " +
        strptimeOf(t, "%Y/%m/%d", "[0-9]{4}/[0-9]{1,2}/[0-9]{1,2}", "DATE") + ", " +
        strptimeOf(t, "%Y%m%d", "[0-9]{4}[0-9]{2}[0-9]{2}", "DATE") + ", " + strptimeOf(t, "%m/%d/%Y", slashes, "DATE") +
        ", " + strptimeOf(t, "%m/%d/%y", "", "DATE") + ", " + strptimeOf(t, "%d/%m/%Y", slashes, "DATE") + ", " +
        strptimeOf(t, "%d-%m-%Y", dashes, "DATE") + ", " + strptimeOf(t, "%m-%d-%Y", dashes, "DATE") + "))";
    const std::string isoTime = isoDate + " [0-9]{1,2}:[0-9]{1,2}:[0-9]{1,2}";
    const std::string isoTTime = isoDate + "T[0-9]{1,2}:[0-9]{1,2}:[0-9]{1,2}";
    const std::string usTime = slashes + " [0-9]{1,2}:[0-9]{1,2}:[0-9]{1,2}";
    // The doubled backslash leaves one in the SQL, so the dot is matched literally. This piece is
    // appended for layouts ending in %g or %f, which need at least one digit after the seconds.
    const std::string fraction = "\\.[0-9]+";
    // Decimal scales are limited to 0 through 18: -3 becomes 0 and 30 becomes 18. Scale 8 still
    // uses precision 18, while 12 and 18 use 38. A chosen layout drops the serial fallback that
    // the plain string-to-date expression has. For numeric columns, the timestamp form multiplies
    // the serial by a day and keeps the time, so 45000.75 lands at 18:00, whereas the date form
    // floors it.
    const std::vector<ExprCase> cases = {
        {duckDbStringColumnToDecimalExpr("c", -3),
         "TRY_CAST(" + duckDbWrittenNumberTextExpr("c") + " AS DECIMAL(18, 0))"},
        {duckDbStringColumnToDecimalExpr("c", 8, true),
         "TRY_CAST(" + duckDbWrittenNumberTextExpr("c", true) + " AS DECIMAL(18, 8))"},
        {duckDbStringColumnToDecimalExpr("c", 12, true),
         "TRY_CAST(" + duckDbWrittenNumberTextExpr("c", true) + " AS DECIMAL(38, 12))"},
        {duckDbStringColumnToDecimalExpr("c", 30), "TRY_CAST(" + duckDbWrittenNumberTextExpr("c") + " AS DECIMAL(38, 18))"},
        {duckDbTextToDateExprForFormat("\"d\"", TextDateFormat::euDmySlash),
         strptimeOf("trim(\"d\")", "%d/%m/%Y", slashes, "DATE")},
        {duckDbTextToDateExprForFormat("c", TextDateFormat::isoYmd),
         "(COALESCE(" + isoCastOf(t, "DATE") + ", " + strptimeOf(t, "%Y-%m-%d", isoDate, "DATE") + "))"},
        {duckDbTextToDateExprForFormat("c", TextDateFormat::excelSerial), serialOfC},
        {duckDbVarcharTextToDateExpr("c"), varcharDate},
        {duckDbStringColumnToDateExpr("c"), "(COALESCE(" + varcharDate + ", " + serialOfC + "))"},
        {duckDbStringColumnToDateExpr("c", TextDateFormat::dmyCompact),
         strptimeOf(t, "%d%m%Y", "[0-9]{2}[0-9]{2}[0-9]{4}", "DATE")},
        {duckDbStringColumnToTimestampExpr("c"),
         "(COALESCE(" + isoCastOf(t, "TIMESTAMP") + ", " +
             strptimeOf(t, "%Y-%m-%dT%H:%M:%S.%g", isoTTime + fraction, "TIMESTAMP") + ", " +
             strptimeOf(t, "%Y-%m-%d %H:%M:%S.%g", isoTime + fraction, "TIMESTAMP") + ", " +
             strptimeOf(t, "%Y-%m-%dT%H:%M:%S", isoTTime, "TIMESTAMP") + ", " +
             strptimeOf(t, "%Y-%m-%d %H:%M:%S", isoTime, "TIMESTAMP") + ", " +
             strptimeOf(t, "%m/%d/%Y %H:%M:%S.%g", usTime + fraction, "TIMESTAMP") + ", " +
             strptimeOf(t, "%m/%d/%Y %H:%M:%S", usTime, "TIMESTAMP") + "))"},
        {duckDbTextToTimestampExprForFormat("c", TextDateTimeFormat::isoDateTime),
         "(COALESCE(" + isoCastOf(t, "TIMESTAMP") + ", " + strptimeOf(t, "%Y-%m-%d %H:%M:%S", isoTime, "TIMESTAMP") +
             ", " + strptimeOf(t, "%Y-%m-%d %H:%M:%S.%g", isoTime + fraction, "TIMESTAMP") + ", " +
             strptimeOf(t, "%Y-%m-%d %H:%M:%S.%f", isoTime + fraction, "TIMESTAMP") + "))"},
        {duckDbTextToTimestampExprForFormat("c", TextDateTimeFormat::isoDateTimeSeconds),
         duckDbTextToTimestampExprForFormat("c", TextDateTimeFormat::isoDateTime)},
        {duckDbTextToTimestampExprForFormat("c", TextDateTimeFormat::usMdyDateTimeMs),
         "(COALESCE(" + isoCastOf(t, "TIMESTAMP") + ", " +
             strptimeOf(t, "%m/%d/%Y %H:%M:%S.%g", usTime + fraction, "TIMESTAMP") + ", " +
             strptimeOf(t, "%m/%d/%Y %H:%M:%S.%f", usTime + fraction, "TIMESTAMP") + ", " +
             strptimeOf(t, "%m/%d/%Y %H:%M:%S", usTime, "TIMESTAMP") + "))"},
        {duckDbStringColumnToTimestampExpr("c", TextDateTimeFormat::isoDateTimeT),
         "(COALESCE(" + isoCastOf(t, "TIMESTAMP") + ", " + strptimeOf(t, "%Y-%m-%dT%H:%M:%S", isoTTime, "TIMESTAMP") +
             ", " + strptimeOf(t, "%Y-%m-%dT%H:%M:%S.%g", isoTTime + fraction, "TIMESTAMP") + ", " +
             strptimeOf(t, "%Y-%m-%dT%H:%M:%S.%f", isoTTime + fraction, "TIMESTAMP") + "))"},
        {duckDbNumericColumnToTimestampExpr("c"),
         "(CASE WHEN TRY_CAST(c AS TIMESTAMP) IS NOT NULL THEN TRY_CAST(c AS TIMESTAMP) WHEN TRY_CAST(c AS DOUBLE) IS "
         "NOT NULL AND TRY_CAST(c AS DOUBLE) >= 1 AND TRY_CAST(c AS DOUBLE) < 1000000 THEN (CAST('1899-12-30' AS "
         "TIMESTAMP) + (TRY_CAST(c AS DOUBLE) * INTERVAL 1 DAY)) WHEN TRY_CAST(c AS DATE) IS NOT NULL THEN "
         "CAST(TRY_CAST(c AS DATE) AS TIMESTAMP) ELSE NULL END)"},
        {duckDbNumericColumnToDateExpr("c"),
         "(CASE WHEN TRY_CAST(c AS DATE) IS NOT NULL THEN TRY_CAST(c AS DATE) WHEN TRY_CAST(c AS DOUBLE) IS NOT NULL "
         "AND TRY_CAST(c AS DOUBLE) >= 1 AND TRY_CAST(c AS DOUBLE) < 1000000 THEN (CAST('1899-12-30' AS DATE) + "
         "CAST(FLOOR(TRY_CAST(c AS DOUBLE)) AS INTEGER)) WHEN TRY_CAST(c AS TIMESTAMP) IS NOT NULL THEN "
         "CAST(TRY_CAST(c AS TIMESTAMP) AS DATE) ELSE NULL END)"},
        {duckDbStringColumnToDoubleExpr("c"), "TRY_CAST(replace(trim(c), ',', '') AS DOUBLE)"},
    };
    // The strings are compared character by character, so even a change of spacing that means the
    // same to DuckDB has to be repeated in the expected text.
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

}  // namespace
}  // namespace fernhollow
