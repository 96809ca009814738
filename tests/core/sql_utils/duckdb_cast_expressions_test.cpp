#include "core/sql_utils/duckdb_cast_expressions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fernhollow {
namespace {

struct ExprCase {
    std::string actual;
    std::string expected;
};

TEST(DuckDbCastExpressions, TemplatesAreExact) {
    const std::string serialOfC =
        "(CASE WHEN TRY_CAST(TRY_CAST(trim(c) AS DOUBLE) AS DOUBLE) IS NOT NULL AND TRY_CAST(TRY_CAST(trim(c) AS "
        "DOUBLE) AS DOUBLE) >= 1 AND TRY_CAST(TRY_CAST(trim(c) AS DOUBLE) AS DOUBLE) < 1000000 THEN "
        "(CAST('1899-12-30' AS DATE) + CAST(FLOOR(TRY_CAST(TRY_CAST(trim(c) AS DOUBLE) AS DOUBLE)) AS INTEGER)) ELSE "
        "NULL END)";
    const std::string varcharDate =
        "(COALESCE(TRY_CAST(trim(c) AS DATE), try_strptime(trim(c), '%Y-%m-%d')::DATE, try_strptime(trim(c), "
        "'%Y/%m/%d')::DATE, try_strptime(trim(c), '%Y%m%d')::DATE, try_strptime(trim(c), '%m/%d/%Y')::DATE, "
        "try_strptime(trim(c), '%m/%d/%y')::DATE, try_strptime(trim(c), '%d/%m/%Y')::DATE, try_strptime(trim(c), "
        "'%d-%m-%Y')::DATE, try_strptime(trim(c), '%m-%d-%Y')::DATE))";
    const std::vector<ExprCase> cases = {
        {duckDbStringColumnToDecimalExpr("c", -3),
         "TRY_CAST(" + duckDbWrittenNumberTextExpr("c") + " AS DECIMAL(18, 0))"},
        {duckDbStringColumnToDecimalExpr("c", 8, true),
         "TRY_CAST(" + duckDbWrittenNumberTextExpr("c", true) + " AS DECIMAL(18, 8))"},
        {duckDbStringColumnToDecimalExpr("c", 12, true),
         "TRY_CAST(" + duckDbWrittenNumberTextExpr("c", true) + " AS DECIMAL(38, 12))"},
        {duckDbStringColumnToDecimalExpr("c", 30), "TRY_CAST(" + duckDbWrittenNumberTextExpr("c") + " AS DECIMAL(38, 18))"},
        {duckDbTextToDateExprForFormat("\"d\"", TextDateFormat::euDmySlash), "try_strptime(trim(\"d\"), '%d/%m/%Y')::DATE"},
        {duckDbTextToDateExprForFormat("c", TextDateFormat::isoYmd),
         "(COALESCE(TRY_CAST(trim(c) AS DATE), try_strptime(trim(c), '%Y-%m-%d')::DATE))"},
        {duckDbTextToDateExprForFormat("c", TextDateFormat::excelSerial), serialOfC},
        {duckDbVarcharTextToDateExpr("c"), varcharDate},
        {duckDbStringColumnToDateExpr("c"), "(COALESCE(" + varcharDate + ", " + serialOfC + "))"},
        {duckDbStringColumnToDateExpr("c", TextDateFormat::dmyCompact), "try_strptime(trim(c), '%d%m%Y')::DATE"},
        {duckDbStringColumnToTimestampExpr("c"),
         "(COALESCE(TRY_CAST(trim(c) AS TIMESTAMP), try_strptime(trim(c), '%Y-%m-%dT%H:%M:%S.%g')::TIMESTAMP, "
         "try_strptime(trim(c), '%Y-%m-%d %H:%M:%S.%g')::TIMESTAMP, try_strptime(trim(c), "
         "'%Y-%m-%dT%H:%M:%S')::TIMESTAMP, try_strptime(trim(c), '%Y-%m-%d %H:%M:%S')::TIMESTAMP, "
         "try_strptime(trim(c), '%m/%d/%Y %H:%M:%S.%g')::TIMESTAMP, try_strptime(trim(c), '%m/%d/%Y "
         "%H:%M:%S')::TIMESTAMP))"},
        {duckDbTextToTimestampExprForFormat("c", TextDateTimeFormat::isoDateTime),
         "(COALESCE(TRY_CAST(trim(c) AS TIMESTAMP), try_strptime(trim(c), '%Y-%m-%d %H:%M:%S')::TIMESTAMP, "
         "try_strptime(trim(c), '%Y-%m-%d %H:%M:%S.%g')::TIMESTAMP, try_strptime(trim(c), '%Y-%m-%d "
         "%H:%M:%S.%f')::TIMESTAMP))"},
        {duckDbTextToTimestampExprForFormat("c", TextDateTimeFormat::isoDateTimeSeconds),
         duckDbTextToTimestampExprForFormat("c", TextDateTimeFormat::isoDateTime)},
        {duckDbTextToTimestampExprForFormat("c", TextDateTimeFormat::usMdyDateTimeMs),
         "(COALESCE(TRY_CAST(trim(c) AS TIMESTAMP), try_strptime(trim(c), '%m/%d/%Y %H:%M:%S.%g')::TIMESTAMP, "
         "try_strptime(trim(c), '%m/%d/%Y %H:%M:%S.%f')::TIMESTAMP, try_strptime(trim(c), '%m/%d/%Y "
         "%H:%M:%S')::TIMESTAMP))"},
        {duckDbStringColumnToTimestampExpr("c", TextDateTimeFormat::isoDateTimeT),
         "(COALESCE(TRY_CAST(trim(c) AS TIMESTAMP), try_strptime(trim(c), '%Y-%m-%dT%H:%M:%S')::TIMESTAMP, "
         "try_strptime(trim(c), '%Y-%m-%dT%H:%M:%S.%g')::TIMESTAMP, try_strptime(trim(c), "
         "'%Y-%m-%dT%H:%M:%S.%f')::TIMESTAMP))"},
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
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

}  // namespace
}  // namespace fernhollow
