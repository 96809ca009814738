/*
 * Maps a size value to a bubble radius so that the area, not the radius, grows linearly.
 */
#include "core/visualization/scatter_point.h"

#include <algorithm>
#include <cmath>

namespace fernhollow {

double bubbleRadiusForValue(std::optional<double> value, double minValue, double maxValue, double minRadius,
                            double maxRadius) {
    const double r0 = std::clamp(minRadius, 1.0, 40.0);
    const double r1 = std::max(std::clamp(maxRadius, 1.0, 48.0), r0);
    if (!value || !std::isfinite(*value)) return r0;
    const double range = maxValue - minValue;
    // The negated test also sends a NaN range to the mean radius.
    if (!(std::abs(range) >= 1e-12)) return (r0 + r1) / 2.0;
    const double t = std::clamp((*value - minValue) / range, 0.0, 1.0);
    // Radii 4 and 20 with t = 0.5 give sqrt(208), about 14.4, not 12.
    return std::sqrt(r0 * r0 + t * (r1 * r1 - r0 * r0));
}

}  // namespace fernhollow
