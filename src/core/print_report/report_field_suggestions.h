#pragma once

#include <string>
#include <vector>

namespace fernhollow {

// The field type a selected report text looks like: "Boolean" (yes/no, true/false, y/n, t/f,
// on/off), "DateTime", "Date", "Number" (plain, grouped with two decimals, currency signs,
// percentages, decimals after a comma) or "String", tested in that order. A code with a leading
// zero ("0108") or a number with a trailing point ("5.") is a String: a number would drop them.
std::string suggestReportFieldType(const std::string& selected);
// The same, with the values the field would cut from the other lines of its type: a Number whose
// text one of them writes with a leading zero ("0108") or a trailing point ("5.") is a String,
// as the number would drop the zero or the point.
std::string suggestReportFieldType(const std::string& selected, const std::vector<std::string>& sameSpan);

// The decimals of a selected number once currency signs, grouping commas, "%" and blanks are
// gone: the digits after its point (at most 8), 0 without a point, 2 when it is no number.
int suggestReportDecimals(const std::string& selected);

// Whether a selected number writes its decimals after a comma, its thousands grouped by points
// ("1.499,21", "$ 10.000,00"): the Number field then reads it so.
bool suggestReportDecimalComma(const std::string& selected);

}  // namespace fernhollow
