#pragma once

#include <optional>
#include <vector>

#include "core/models/analytics_task.h"
#include "core/models/point.h"

namespace fernhollow {

// Axis-aligned rectangle in canvas pixels; `contains` excludes the right and bottom edges.
struct FlowRect {
    double left = 0.0;
    double top = 0.0;
    double width = 0.0;
    double height = 0.0;

    double right() const { return left + width; }
    double bottom() const { return top + height; }
    bool contains(Point p) const { return p.x >= left && p.x < right() && p.y >= top && p.y < bottom(); }
    // The rectangle spanned by two corners given in any order.
    static FlowRect spanning(Point a, Point b);
};

// The fixed canvas geometry of a task, all relative to its stored position (the anchor).
// A tile's top-left corner is (x, y - 20); its footprint is 156 x 160.
namespace flow_geometry {

inline constexpr double kFootprintWidth = 156.0;
inline constexpr double kFootprintHeight = 160.0;
inline constexpr double kTileTopOffset = 20.0;
inline constexpr double kContentMargin = 80.0;

FlowRect tileRect(Point position);
// Connect targets and the empty-space test.
FlowRect hitRect(Point position);
// Tiles under a dragged task (slightly shorter than the hit rectangle).
FlowRect dragHoverRect(Point position);
// The source's buffer zone during a connection drag.
FlowRect bufferZone(Point position);
// Where connectors leave (output) and arrive (input).
Point outputAnchor(Point position);
Point inputAnchor(Point position);
// The inverse of inputAnchor: the position whose input anchor lies on `anchor`.
Point taskPositionForTargetAnchor(Point anchor);
// Centres of the two round connection points as the tile draws them (20 across, 5 inside the
// tile's right and left edges, 70 below its top).
Point outputPointCentre(Point position);
Point inputPointCentre(Point position);
inline constexpr double kConnectionPointRadius = 10.0;
// Where the rubber band leaves the source: the pressed direction on the tile's ellipse.
Point connectionDragStart(Point position, Point pressed);

// The scrollable content: at least the viewport, and 80 beyond the right-most and lowest task.
struct ContentSize {
    double width = 0.0;
    double height = 0.0;
};
ContentSize contentSize(const std::vector<AnalyticsTask>& tasks, double viewportWidth, double viewportHeight);

// Ids of the tasks whose footprint overlaps the rectangle strictly, in list order.
std::vector<std::string> tasksInRect(const std::vector<AnalyticsTask>& tasks, FlowRect rect);

// Where a new task wanted at `wanted` lies on no other task: `wanted` itself when it is free, else
// the nearest free place a footprint's height (and a gap) below or above it, kept below the top of
// `workspace`; `wanted` when none of the places tried is free.
Point freePositionNear(const std::vector<AnalyticsTask>& tasks, Point wanted, const FlowRect& workspace);

}  // namespace flow_geometry
}  // namespace fernhollow
