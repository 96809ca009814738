#pragma once

#include <optional>
#include <vector>

#include "core/visualization/scatter_point.h"

namespace fernhollow {

// Least-squares statistics of scatter points: the line of y on x and Pearson's r.
struct ScatterTrendStats {
    double slope = 0.0;
    double intercept = 0.0;
    double r = 0.0;
    double rSquared = 0.0;
    int n = 0;

    // None when undefined: fewer than two points, or all x (or all y) equal.
    static std::optional<ScatterTrendStats> fromPoints(const std::vector<ScatterPoint>& points);
};

}  // namespace fernhollow
