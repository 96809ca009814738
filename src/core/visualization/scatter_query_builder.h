#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records/db_value.h"
#include "core/visualization/scatter_point.h"
#include "core/visualization/visualization_config.h"

namespace fernhollow {

// The query of a scatter or bubble chart (one row per point with a numeric x and y) and the
// reading of its rows into points.
class ScatterQueryBuilder {
public:
    // Columns x, y[, group_value][, point_label][, size_value][, tip_0, tip_1 ...]; a limit above
    // 0 adds a LIMIT line. Throws std::invalid_argument when the configuration is no scatter
    // chart or lacks its fields.
    static std::string build(const VisualizationConfig& config, std::optional<long long> limit = std::nullopt);

    // The points in row order; rows without a finite x and y are dropped. Never throws.
    static std::vector<ScatterPoint> parseRows(const std::vector<DbRow>& rows, const VisualizationConfig& config);
};

}  // namespace fernhollow
