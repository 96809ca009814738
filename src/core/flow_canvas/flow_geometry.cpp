/*
 * Turns a task's stored position into the rectangles and points used for hit tests, connectors and
 * placement. The functions keep no state and work only from their arguments. Overlap is decided in
 * one place, tasksInRect, and the search for a free position tests each candidate tile through it.
 */
#include "core/flow_canvas/flow_geometry.h"

#include <algorithm>
#include <cmath>

namespace fernhollow {

// Corners (30, 10) and (10, 40) give left 10, top 10, width 20 and height 30.
FlowRect FlowRect::spanning(Point a, Point b) {
    const double left = std::min(a.x, b.x);
    const double top = std::min(a.y, b.y);
    return FlowRect{left, top, std::max(a.x, b.x) - left, std::max(a.y, b.y) - top};
}

namespace flow_geometry {

// The tile starts above its stored position: a task at (100, 100) covers (100, 80) to (256, 240).
FlowRect tileRect(Point p) {
    return FlowRect{p.x, p.y - kTileTopOffset, kFootprintWidth, kFootprintHeight};
}

FlowRect hitRect(Point p) {
    return FlowRect{p.x, p.y, 136.0, 160.0};
}

FlowRect dragHoverRect(Point p) {
    return FlowRect{p.x, p.y, 136.0, 140.0};
}

// The hit rectangle grown by 5 on each side, hence 146 by 170.
FlowRect bufferZone(Point p) {
    return FlowRect{p.x - 5.0, p.y - 5.0, 146.0, 170.0};
}

Point outputAnchor(Point p) {
    return Point{p.x + 136.0, p.y + 59.0};
}

Point inputAnchor(Point p) {
    return Point{p.x + 3.0, p.y + 59.0};
}

Point taskPositionForTargetAnchor(Point anchor) {
    return Point{anchor.x - 3.0, anchor.y - 59.0};
}

Point outputPointCentre(Point p) {
    return Point{p.x + 141.0, p.y + 60.0};
}

Point inputPointCentre(Point p) {
    return Point{p.x + 15.0, p.y + 60.0};
}

Point connectionDragStart(Point p, Point pressed) {
    const Point centre{p.x + 68.0, p.y + 59.0};
    const double dx = pressed.x - centre.x;
    const double dy = pressed.y - centre.y;
    double length = std::hypot(dx, dy);
    // A press exactly on the centre has no direction. Length 1 avoids dividing by zero and makes
    // the result the centre itself.
    if (length == 0.0) length = 1.0;
    // The unit direction is scaled by a different half-axis across and down. A press straight to
    // the right gives (x + 136, y + 59), which is the output anchor.
    return Point{centre.x + 68.0 * dx / length, centre.y + 59.0 * dy / length};
}

ContentSize contentSize(const std::vector<AnalyticsTask>& tasks, double viewportWidth, double viewportHeight) {
    ContentSize size{viewportWidth, viewportHeight};
    for (const auto& task : tasks) {
        size.width = std::max(size.width, task.position.x + 161.0 + kContentMargin);
        // For a task at y = 500 this asks for 500 - 20 + 160 + 80 = 720.
        size.height = std::max(size.height, task.position.y - kTileTopOffset + kFootprintHeight + kContentMargin);
    }
    return size;
}

std::vector<std::string> tasksInRect(const std::vector<AnalyticsTask>& tasks, FlowRect r) {
    std::vector<std::string> ids;
    for (const auto& task : tasks) {
        const double x = task.position.x;
        const double y = task.position.y;
        // The comparisons are strict, so tiles that merely touch do not overlap. The lower limit y
        // + 140 is the tile's bottom: 20 above the position plus a height of 160.
        if (r.right() > x && r.left < x + kFootprintWidth && r.bottom() > y - kTileTopOffset && r.top < y + 140.0) {
            ids.push_back(task.id);
        }
    }
    return ids;
}

Point freePositionNear(const std::vector<AnalyticsTask>& tasks, Point wanted, const FlowRect& workspace) {
    constexpr double kRowStep = kFootprintHeight + 20.0;
    constexpr int kRowsTried = 12;
    const auto free = [&tasks](Point at) { return tasksInRect(tasks, tileRect(at)).empty(); };
    const double top = std::max(0.0, workspace.top);
    // Places are tried outwards in steps of 180: the wanted spot, 180 below, 180 above, 360 below
    // and so on, at most 25 in all. Below comes first at equal distance, and a place above `top`
    // is passed over.
    for (int row = 0; row <= kRowsTried; ++row) {
        for (const int side : {1, -1}) {
            const Point at{wanted.x, wanted.y + side * row * kRowStep};
            if (at.y >= top && free(at)) return at;
            // In row 0 both sides are the same spot, so the second is not tried.
            if (row == 0) break;
        }
    }
    return wanted;
}

}  // namespace flow_geometry
}  // namespace fernhollow
