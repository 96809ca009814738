#pragma once

#include <optional>
#include <vector>

#include "core/flow_canvas/flow_geometry.h"
#include "core/models/point.h"

namespace fernhollow {

// The curve of a connector: one cubic Bezier from S to E with control points (S.x + c, S.y) and
// (E.x - c, E.y), c = max(60, 0.45 |E.x - S.x|), so it always leaves and enters heading right.
// Arc length is measured on a fine polyline, built once per curve.
class ConnectorCurve {
public:
    ConnectorCurve(Point start, Point end);

    Point start() const { return start_; }
    Point end() const { return end_; }
    Point control1() const { return control1_; }
    Point control2() const { return control2_; }
    double controlOffset() const { return control1_.x - start_.x; }

    double length() const { return cumulative_.back(); }
    // The point at an arc length, clamped into [0, length].
    Point pointAtLength(double distance) const;
    // The point at half the length (the midpoint of S and E for a curve of no length).
    Point midpoint() const;
    // The rectangle holding the whole curve (the hull of the four control points).
    FlowRect bounds() const;

    // Whether the point lies within `tolerance` of a sample taken every 10 of arc length (the
    // end included). The bounding box is checked first, so far points cost nothing.
    bool isNear(Point point, double tolerance) const;
    // The distance to the nearest such sample.
    double sampleDistance(Point point) const;

private:
    Point start_, end_, control1_, control2_;
    std::vector<Point> polyline_;
    std::vector<double> cumulative_;
};

class AnalyticsTask;
class TaskConnection;

// The first connector, in list order, whose curve passes within `tolerance` of the point;
// connectors with a missing end are skipped.
std::optional<std::size_t> connectionNearPoint(const std::vector<TaskConnection>& connections,
                                               const std::vector<AnalyticsTask>& tasks, Point point,
                                               double tolerance);

}  // namespace fernhollow
