/*
 * Turns one row of an aggregation query into the category, series and numbers a chart draws.
 * Columns are matched by lower-cased name, with position as the fallback: the first column for the
 * category, the second for the value. chartNumber does the conversion, and fromQueryRow replaces
 * its none by 0.
 */
#include "core/visualization/chart_result_row.h"

#include "core/sql_utils/duckdb_date_formats.h"
#include "core/utils/config_text.h"

namespace fernhollow {

std::optional<double> chartNumber(const DbValue& value) {
    if (isNull(value)) return std::nullopt;
    if (const auto* integer = std::get_if<int64_t>(&value)) return static_cast<double>(*integer);
    if (const auto* real = std::get_if<double>(&value)) return *real;
    // Other types go through their text, so the string "12.5" can still count as a number.
    return parseFloatingPointText(dbValueText(value));
}

ChartResultRow ChartResultRow::fromQueryRow(const DbRow& row) {
    ChartResultRow result;
    bool hasCategory = false;
    const DbValue* value = nullptr;
    const DbValue* secondary = nullptr;
    for (size_t i = 0; i < row.size(); ++i) {
        const std::string name = config_text::toLower(row.columnName(i));
        if (name == "category") {
            hasCategory = true;
            result.category = dbValueText(row.value(i));
        } else if (name == "series") {
            result.series = dbValueText(row.value(i));
        } else if (name == "value") {
            value = &row.value(i);
        } else if (name == "secondary_value" || name == "secondaryvalue") {
            secondary = &row.value(i);
        }
    }
    if (!hasCategory && !row.empty()) result.category = dbValueText(row.value(0));
    // A null in the named column triggers the fallback too; with fewer than two columns the value
    // ends as 0.
    if (value == nullptr || isNull(*value)) value = row.size() >= 2 ? &row.value(1) : nullptr;
    result.value = value ? chartNumber(*value).value_or(0.0) : 0.0;
    if (secondary) result.secondaryValue = chartNumber(*secondary).value_or(0.0);
    return result;
}

}  // namespace fernhollow
