#pragma once

#include <string>

#include "core/visualization/chart_result_row.h"
#include "core/visualization/visualization_config.h"

namespace fernhollow {

// The aggregation query of bar, column, line, area and pie charts: one row per category (and
// series, for line and area charts), columns category, [series,] value[, secondary_value].
class PieAggregationQueryBuilder {
public:
    // Throws std::invalid_argument "Category and value fields are required." when the
    // configuration lacks them. Every name enters the SQL through the quoting helpers.
    static std::string build(const VisualizationConfig& config);
};

}  // namespace fernhollow
