/*
 * Rounds each axis to its own grid lines through one shared helper, then limits a whole point to
 * the bounds.
 */
#include "core/flow_canvas/flow_snap_grid.h"

#include <algorithm>
#include <cmath>

#include "core/flow_canvas/flow_geometry.h"

namespace fernhollow {
namespace {

// With origin 18, 60 becomes 42 / 40 = 1.05, rounds to 1 and returns 58.
double snap(double value, double origin) {
    // std::round takes halves away from zero.
    return std::round((value - origin) / FlowSnapGrid::kStep) * FlowSnapGrid::kStep + origin;
}

}  // namespace

double FlowSnapGrid::snapStoredPositionX(double x) {
    return snap(x, kOriginX);
}

double FlowSnapGrid::snapStoredPositionY(double y) {
    return snap(y, kOriginY);
}

Point FlowSnapGrid::snapStoredPosition(Point p, double boundsWidth, double boundsHeight) {
    // The floor of 0 keeps std::clamp's limits ordered; bounds smaller than the footprint give 0.
    const double maxX = std::max(0.0, boundsWidth - flow_geometry::kFootprintWidth);
    const double maxY = std::max(0.0, boundsHeight - flow_geometry::kFootprintHeight);
    return Point{std::clamp(snapStoredPositionX(p.x), 0.0, maxX), std::clamp(snapStoredPositionY(p.y), 0.0, maxY)};
}

}  // namespace fernhollow
