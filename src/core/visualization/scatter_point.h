#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fernhollow {

// One point of a scatter or bubble chart, as the scatter query's rows give it.
struct ScatterPoint {
    double x = 0.0;  // always finite
    double y = 0.0;  // always finite
    std::optional<std::string> groupValue{};  // "(blank)" for an empty group; none without a group
    std::optional<std::string> pointLabel{};  // none when empty or absent
    std::optional<double> sizeValue{};        // bubble charts only; always finite
    // Tooltip field name to value text, in the order of the tooltip fields.
    std::vector<std::pair<std::string, std::string>> tooltipValues{};
};

// The radius of a bubble whose area grows with its size value between the two radii. The radii
// are clamped (minimum 1..40, maximum 1..48 and at least the minimum); a missing or non-finite
// value gets the minimum radius, a chart whose values are all equal gets the mean radius.
double bubbleRadiusForValue(std::optional<double> value, double minValue, double maxValue, double minRadius,
                            double maxRadius);

}  // namespace fernhollow
