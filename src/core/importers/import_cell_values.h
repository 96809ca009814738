#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/sql_utils/duckdb_date_formats.h"

namespace fernhollow {

// The typed values the appender-based importers (Excel, JSON) write, from a cell's text. None
// means NULL: a blank cell or a text that does not read as the type.

// A value of the column type duckDbCsvDecimalType(decimals) scaled by 10^decimals (decimals
// clamped to 0..18), from the trimmed text read exactly (sign, digits, point, exponent; never
// through a binary double), else as a written number (readWrittenNumber: currency signs, grouped
// thousands, negatives in parentheses or with a trailing minus), rounded half away from zero.
// None when it does not read or does not fit the type's digits (18 up to 8 decimals, else 38).
std::optional<__int128> decimalCellValue(std::string_view text, int decimals);

// Whether decimalCellValue(text, decimals) drops digits the text holds (7.50 with no decimals
// reads 8). Digits past a double's precision, as workbooks write 1234.5599999999999, are noise
// and lose nothing; a text of more significant digits than a double's written form (17) is its
// value, and every digit dropped counts. False for a text that is no number.
bool decimalCellRounds(std::string_view text, int decimals);

// Whether `text`, which reads as a number, is written in a form its number would not give back:
// a leading zero before a digit ("0264", "-01", a code "007") or a trailing point ("1."). The one
// rule of every wizard for text that a Numeric column would change.
bool numberTextIsReshaped(std::string_view text);
// The same for a Numeric column of `decimals` decimals: also a plain number whose zeros past them
// the column drops ("1.0" with no decimals reads 1, a version label's "1.0" lost).
bool numberTextIsReshaped(std::string_view text, int decimals);
// The decimals a plain number is written with, its trailing zeros counted ("1.50" has 2); 0 for
// any other text.
int writtenNumberDecimals(std::string_view text);

// The digits a number's text needs kept: decimals up to its last significant digit and digits
// before the point (leading zeros left out), a double written with 17 significant digits counting
// as its shortest form, as decimalCellRounds counts them. None for a text that is no number.
struct NumberTextDigits {
    long long decimals = 0;
    long long integerDigits = 0;
};
std::optional<NumberTextDigits> numberTextDigits(std::string_view text);

// Days since 1970-01-01. With a format id: that format, then a serial day number. Without one:
// ISO text first, then the common text layouts (year first, then US, then day first), then a
// serial day number (1 to 6,000,000, days after 1899-12-30, fraction dropped).
std::optional<int32_t> dateCellValue(std::string_view text, const std::string& dateFormatId);
// Whether dateCellValue reads `text` whatever the layout: an ISO date, a workbook's ISO date-time
// or a serial day number.
bool dateCellReadsUnderEveryLayout(std::string_view text);
// Whether dateCellValue without a layout tries `format`: a text it does not read, `format` does not.
bool dateLayoutTriedWithoutOne(TextDateFormat format);
// Whether a Date column cuts a time of day from `text`: an ISO date-time whose time is not
// midnight, or a serial day number with a fraction. The date is kept; the time is lost, like the
// digits a number's decimals round.
bool dateCellCutsTime(std::string_view text);

// Microseconds since 1970-01-01 00:00. With a format id: that format; without one: ISO date or
// date-time text, then the offered date-time layouts, then a serial day number with its fraction
// as the time of day.
std::optional<int64_t> timestampCellValue(std::string_view text, const std::string& dateTimeFormatId);

// Whether timestampCellValue reads `text` whatever the layout: a workbook's ISO date-time.
bool timestampCellReadsUnderEveryLayout(std::string_view text);

// "true", "1", "yes" and "false", "0", "no" in any case, after trimming.
std::optional<bool> booleanCellValue(std::string_view text);

}  // namespace fernhollow
