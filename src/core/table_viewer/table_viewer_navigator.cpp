/*
 * Computes half-open, 0-based record windows from a start, a screen size and a total, holding no
 * state. maxStart is the shared base: the slider methods scale by it in both directions, so a
 * start turned into a slider value rounds back to the same start.
 */
#include "core/table_viewer/table_viewer_navigator.h"

#include <algorithm>
#include <cmath>

namespace fernhollow {

// A height of 416 leaves 360 below the header, which makes 10 rows. A part of a row does not
// count, and a grid no taller than its header still gets the minimum.
std::optional<int> TableViewerNavigator::recordsPerScreen(double gridHeight) {
    if (!std::isfinite(gridHeight) || gridHeight <= 0) return std::nullopt;
    const double space = gridHeight - kHeaderHeight;
    if (space <= 0) return kMinRecordsPerScreen;
    const auto rows = static_cast<int64_t>(std::floor(space / kRowHeight));
    return static_cast<int>(std::clamp<int64_t>(rows, kMinRecordsPerScreen, kMaxRecordsPerScreen));
}

// When all records fit on one screen the result is 0, as it is for a negative total.
int64_t TableViewerNavigator::maxStart(int64_t total, int perScreen) {
    return std::clamp<int64_t>(total - perScreen, 0, std::max<int64_t>(0, total));
}

std::optional<TableViewerNavigator::Window> TableViewerNavigator::up(int64_t windowStart, int perScreen, int64_t total) {
    if (!canMoveUp(windowStart)) return std::nullopt;
    const int64_t start = windowStart - 1;
    // The window keeps at least one record, even when the total has shrunk below start.
    return Window{start, std::min<int64_t>(start + perScreen, std::max<int64_t>(total, start + 1))};
}

std::optional<TableViewerNavigator::Window> TableViewerNavigator::down(int64_t windowStart, int perScreen,
                                                                       int64_t total) {
    // The second test guarantees start + 1 <= total, which std::clamp below needs for its bounds.
    if (!canMoveDown(windowStart, perScreen, total) || windowStart >= total - 1) return std::nullopt;
    const int64_t start = windowStart + 1;
    return Window{start, std::clamp<int64_t>(start + perScreen, start + 1, total)};
}

double TableViewerNavigator::sliderValue(int64_t start, int64_t total, int perScreen) {
    const int64_t max = maxStart(total, perScreen);
    // With a single possible start there is nothing to scale, and dividing by 0 is avoided.
    if (max < 1) return 1.0;
    return std::clamp(1.0 - static_cast<double>(start) / static_cast<double>(max), 0.0, 1.0);
}

int64_t TableViewerNavigator::recordNumberAt(double slider, int64_t total, int perScreen) {
    return static_cast<int64_t>(std::round((1.0 - slider) * static_cast<double>(maxStart(total, perScreen)))) + 1;
}

TableViewerNavigator::Window TableViewerNavigator::releaseAt(double slider, int64_t total, int perScreen) {
    const int64_t max = maxStart(total, perScreen);
    int64_t start = static_cast<int64_t>(std::round((1.0 - std::clamp(slider, 0.0, 1.0)) * static_cast<double>(max)));
    if (start + perScreen < total) return Window{start, std::clamp<int64_t>(start + perScreen, start + 1, total)};
    return Window{max, total};
}

}  // namespace fernhollow
