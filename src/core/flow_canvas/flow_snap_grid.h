#pragma once

#include "core/models/point.h"

namespace fernhollow {

// The 40-pixel snap grid from the origin (18, 34): a snapped tile's left edge lies on x = 18 + 40k
// and its top edge (20 above the stored y) on y = 14 + 40k, the lines the canvas draws.
class FlowSnapGrid {
public:
    FlowSnapGrid() = delete;

    static constexpr double kStep = 40.0;
    static constexpr double kOriginX = 18.0;
    static constexpr double kOriginY = 34.0;

    // Nearest grid value, halves going away from zero.
    static double snapStoredPositionX(double x);
    static double snapStoredPositionY(double y);
    // Both snapped, then clamped so the 156 x 160 footprint stays inside the bounds (a clamped
    // coordinate may lie off the grid).
    static Point snapStoredPosition(Point position, double boundsWidth, double boundsHeight);
};

}  // namespace fernhollow
