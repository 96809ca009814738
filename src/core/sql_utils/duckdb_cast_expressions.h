#pragma once

#include <optional>
#include <string>

#include "core/sql_utils/duckdb_date_formats.h"

namespace fernhollow {

// SQL expressions that convert a column inside DuckDB. The column argument is an SQL expression
// inserted unchanged wherever it occurs (callers pass a quoted identifier or a larger expression).
// Values that do not read give NULL.

std::string duckDbStringColumnToTimestampExpr(const std::string& column,
                                              std::optional<TextDateTimeFormat> format = std::nullopt);
std::string duckDbTextToTimestampExprForFormat(const std::string& column, TextDateTimeFormat format);

std::string duckDbStringColumnToDateExpr(const std::string& column, std::optional<TextDateFormat> format = std::nullopt);
// Any of eight text layouts of a date.
std::string duckDbVarcharTextToDateExpr(const std::string& column);
// Serial day (day 0 = 1899-12-30, 1 <= v < 1000000) of a numeric expression to DATE.
std::string duckDbExcelSerialToDateExpr(const std::string& numericExpression);
std::string duckDbTextToDateExprForFormat(const std::string& column, TextDateFormat format);

// The order of day and month of a date column whose values write both as numbers.
enum class DayMonthOrder { monthFirst, dayFirst };
// The order a format writes day and month in; none for one that agrees with either (ISO, year
// first with month before day, month names, serial days).
std::optional<DayMonthOrder> dayMonthOrderOf(TextDateFormat format);
// Text to DATE in every text layout of one order of day and month, so that a column keeps one
// order while its values are written in several layouts: the column's own `first` format when it
// is serial days or digits of that order, the order's slash and dash layouts, ISO and the
// year-first layouts, D-Mon-YY, and serial days.
std::string duckDbTextToDateExprInOrder(const std::string& column, DayMonthOrder order,
                                        std::optional<TextDateFormat> first = std::nullopt);
std::optional<DayMonthOrder> dayMonthOrderOf(TextDateTimeFormat format);
// Text to TIMESTAMP in the ISO layouts and those of the date-time formats of one order of day and
// month.
std::string duckDbTextToTimestampExprInOrder(const std::string& column, DayMonthOrder order);

// True for an ISO date-time text that ends in an offset from UTC ("+02:00", "-0500", "+01", "Z").
std::string duckDbIsoDateTimeHasOffsetExpr(const std::string& column);
// A date-time text written with an offset from UTC as its instant in UTC (NULL when it does not
// read); any other text as `wallClock`, the column's reading as TIMESTAMP, gives it.
std::string duckDbOffsetDateTimeInUtcExpr(const std::string& column, const std::string& wallClock);

std::string duckDbNumericColumnToTimestampExpr(const std::string& column);
std::string duckDbNumericColumnToDateExpr(const std::string& column);

// Thousands separators removed, then TRY_CAST to DOUBLE.
std::string duckDbStringColumnToDoubleExpr(const std::string& column);
// How a written number's exponent comes out of its reading: written out ("9.5e-4" as "0.00095"),
// as every statement now spells it, or kept after the digits ("9.5e-4"), as statements logged
// before spelled it. DuckDB's cast of a text with a negative exponent to DECIMAL rounds some values
// a unit up ("9.579434990882874e-4" to 0.01 at two decimals); the cast of plain decimal text rounds
// half away from zero.
enum class WrittenExponent { writtenOut, kept };
// A number's text with an exponent ("9.5e-4", "-1.2E+3", ".5e1", as DuckDB's reader takes a number)
// as the same number written out ("0.00095", "-1200", "5"); any other text as it is. Text without
// an "e" is passed on after one look at it.
std::string duckDbExponentWrittenOutExpr(const std::string& text);
// A number as people write it, as the canonical text of a decimal ("-1234.50"), or NULL when the
// text is no such number: currency signs (before or after) and spaces dropped, thousands
// separators only where they group three digits, a decimal point (or, with decimalComma, a
// comma), negatives with a leading or trailing minus or in parentheses, an optional exponent.
// "177,02" is no number with a decimal point: it never becomes 17702.
std::string duckDbWrittenNumberTextExpr(const std::string& column, bool decimalComma = false,
                                        WrittenExponent exponent = WrittenExponent::writtenOut);
// A code written with a leading zero ("01", "094001"): a number drops the zero.
std::string duckDbZeroPaddedCodeExpr(const std::string& column);
// The same reading by the number's shape alone, as statements logged before plain numbers were
// taken as written spell it.
std::string duckDbWrittenNumberShapeExpr(const std::string& column, bool decimalComma = false,
                                         WrittenExponent exponent = WrittenExponent::writtenOut);
// The same reading as statements logged before text without a digit skipped the shape spell it.
std::string duckDbWrittenNumberPlainFirstExpr(const std::string& column, bool decimalComma = false,
                                              WrittenExponent exponent = WrittenExponent::writtenOut);
// True for a written number whose reading with `decimalPlaces` may have rounded it: a nonzero digit
// past them, an exponent, or a sign dropped before the reading (which may sit among the digits).
// False only where the reading is exact: a cheap test before the exact one.
std::string duckDbWrittenNumberMayBeRoundedExpr(const std::string& column, int decimalPlaces, bool decimalComma = false);
// The most decimals an imported CSV column keeps, and the most a column of DECIMAL(18, d) keeps:
// past them a column is DECIMAL(38, d).
constexpr int kMostCsvDecimals = 18;
constexpr int kMostNarrowDecimals = 8;
// Decimals as an imported column keeps them: 0 to kMostCsvDecimals.
constexpr int clampImportDecimals(int decimals) {
    return decimals < 0 ? 0 : (decimals > kMostCsvDecimals ? kMostCsvDecimals : decimals);
}
// The digits in all of an imported CSV column of that many decimals.
constexpr int csvDecimalDigits(int decimals) { return decimals <= kMostNarrowDecimals ? 18 : 38; }
// That text to duckDbCsvDecimalType(places), exactly: never through a double.
std::string duckDbStringColumnToDecimalExpr(const std::string& column, int decimalPlaces, bool decimalComma = false,
                                             WrittenExponent exponent = WrittenExponent::writtenOut);
// The type of an imported numeric column: "DECIMAL(18, d)" up to 8 decimals, "DECIMAL(38, d)" past
// them, d clamped to 0..18.
std::string duckDbCsvDecimalType(int decimalPlaces);
// The type a number's text is read in to tell whether a column of `scale` decimals cut it:
// DECIMAL(38, 18), or the scale's decimals past 18 (values up to 10^20 at 18 decimals).
std::string duckDbExactNumberType(int scale);

}  // namespace fernhollow
