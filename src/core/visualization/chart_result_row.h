#pragma once

#include <optional>
#include <string>

#include "core/records/db_value.h"

namespace fernhollow {

// One aggregated row of a category or pie chart, as the aggregation query gives it.
struct ChartResultRow {
    std::string category;
    double value = 0.0;
    std::optional<std::string> series;          // none when the query has no series column
    std::optional<double> secondaryValue;       // none when the query has no compare column

    // Reads the columns category, series, value and secondary_value (any letter case); never
    // throws. Unreadable values read as 0.
    static ChartResultRow fromQueryRow(const DbRow& row);
};

// A database value as a chart number: null, or text that is no number, gives none.
std::optional<double> chartNumber(const DbValue& value);

}  // namespace fernhollow
