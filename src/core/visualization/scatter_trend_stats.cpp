#include "core/visualization/scatter_trend_stats.h"

#include <cmath>

namespace fernhollow {

// Dx = n·Sxx − Sx², Dy and Num likewise, computed from deviations about the means: the same
// values, without the cancellation that makes equal large x values look like a spread.
std::optional<ScatterTrendStats> ScatterTrendStats::fromPoints(const std::vector<ScatterPoint>& points) {
    if (points.size() < 2) return std::nullopt;
    const double n = static_cast<double>(points.size());
    double sx = 0, sy = 0;
    for (const ScatterPoint& p : points) {
        sx += p.x;
        sy += p.y;
    }
    const double meanX = sx / n;
    const double meanY = sy / n;
    double cxx = 0, cyy = 0, cxy = 0;
    for (const ScatterPoint& p : points) {
        const double dxp = p.x - meanX;
        const double dyp = p.y - meanY;
        cxx += dxp * dxp;
        cyy += dyp * dyp;
        cxy += dxp * dyp;
    }
    const double dx = n * cxx;
    if (!(std::abs(dx) >= 1e-12)) return std::nullopt;
    const double dy = n * cyy;
    if (!(std::abs(dy) >= 1e-12)) return std::nullopt;
    const double num = n * cxy;
    ScatterTrendStats stats;
    stats.slope = num / dx;
    stats.intercept = (sy - stats.slope * sx) / n;
    stats.r = num / std::sqrt(dx * dy);
    stats.rSquared = stats.r * stats.r;
    stats.n = static_cast<int>(points.size());
    return stats;
}

}  // namespace fernhollow
