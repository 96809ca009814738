#pragma once

#include <string>

namespace fernhollow {

// The field type a selected report text looks like: "Boolean" (yes/no, true/false, y/n, t/f,
// 1/0, on/off), "DateTime", "Date", "Number" (plain, grouped with two decimals, currency signs,
// percentages) or "String", tested in that order.
std::string suggestReportFieldType(const std::string& selected);

// The decimals of a selected number once currency signs, grouping commas, "%" and blanks are
// gone: the digits after its point (at most 8), 0 without a point, 2 when it is no number.
int suggestReportDecimals(const std::string& selected);

}  // namespace fernhollow
