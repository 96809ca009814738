/*
 * Turns a connector's two anchors into a curve that can be measured and hit-tested. The
 * constructor samples the Bezier into a polyline with running lengths, and the length-based
 * queries read those tables rather than the formula. isNear rejects by bounding box before it
 * samples, and connectionNearPoint builds a curve per connector from the tasks' positions to find
 * the one at a point.
 */
#include "core/flow_canvas/connector_curve.h"

#include <algorithm>
#include <cmath>

#include "core/models/analytics_task.h"

namespace fernhollow {
namespace {

constexpr int kSegments = 96;
constexpr double kSampleStep = 10.0;

Point cubicAt(Point p0, Point p1, Point p2, Point p3, double t) {
    const double u = 1.0 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return Point{a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

ConnectorCurve::ConnectorCurve(Point start, Point end) : start_(start), end_(end) {
    // The offset grows with the horizontal gap but does not fall below 60: a gap of 200 gives 90,
    // a gap of 100 gives 60 instead of 45.
    const double c = std::max(60.0, 0.45 * std::abs(end.x - start.x));
    control1_ = Point{start.x + c, start.y};
    control2_ = Point{end.x - c, end.y};
    // Index i of both vectors belongs to the same sample, 97 entries each; cumulative_[i] is the
    // polyline length from the start to polyline_[i].
    polyline_.reserve(kSegments + 1);
    cumulative_.reserve(kSegments + 1);
    polyline_.push_back(start_);
    cumulative_.push_back(0.0);
    for (int i = 1; i <= kSegments; ++i) {
        const Point p = cubicAt(start_, control1_, control2_, end_, static_cast<double>(i) / kSegments);
        cumulative_.push_back(cumulative_.back() + distance(polyline_.back(), p));
        polyline_.push_back(p);
    }
}

Point ConnectorCurve::pointAtLength(double d) const {
    const double total = length();
    if (total <= 0.0) return start_;
    d = std::clamp(d, 0.0, total);
    // Finds the first sample at or past d, so d lies between samples i - 1 and i. The clamp above
    // guarantees that one exists, as the last entry equals the total.
    auto it = std::lower_bound(cumulative_.begin(), cumulative_.end(), d);
    std::size_t i = static_cast<std::size_t>(it - cumulative_.begin());
    if (i == 0) return polyline_.front();
    const double span = cumulative_[i] - cumulative_[i - 1];
    const double t = span > 0.0 ? (d - cumulative_[i - 1]) / span : 0.0;
    const Point a = polyline_[i - 1], b = polyline_[i];
    return Point{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

Point ConnectorCurve::midpoint() const {
    if (length() <= 0.0) return Point{(start_.x + end_.x) / 2.0, (start_.y + end_.y) / 2.0};
    return pointAtLength(length() / 2.0);
}

FlowRect ConnectorCurve::bounds() const {
    // A Bezier curve stays inside the hull of its control points, so this box can be larger than
    // the curve but does not cut it.
    const double left = std::min({start_.x, end_.x, control1_.x, control2_.x});
    const double right = std::max({start_.x, end_.x, control1_.x, control2_.x});
    const double top = std::min({start_.y, end_.y, control1_.y, control2_.y});
    const double bottom = std::max({start_.y, end_.y, control1_.y, control2_.y});
    return FlowRect{left, top, right - left, bottom - top};
}

double ConnectorCurve::sampleDistance(Point point) const {
    const double total = length();
    // The steps of 10 rarely land on the end, so it is measured first: a length of 95 is sampled
    // at 0 to 90 and at the end.
    double best = distance(point, end_);
    if (total <= 0.0) return best;
    for (double d = 0.0; d <= total; d += kSampleStep) {
        best = std::min(best, distance(point, pointAtLength(d)));
    }
    return best;
}

bool ConnectorCurve::isNear(Point point, double tolerance) const {
    if (length() <= 0.0) return false;
    const FlowRect box = bounds();
    if (point.x < box.left - tolerance || point.x > box.right() + tolerance || point.y < box.top - tolerance ||
        point.y > box.bottom() + tolerance) {
        return false;
    }
    return sampleDistance(point) <= tolerance;
}

std::optional<std::size_t> connectionNearPoint(const std::vector<TaskConnection>& connections,
                                               const std::vector<AnalyticsTask>& tasks, Point point,
                                               double tolerance) {
    auto find = [&](const std::string& id) -> const AnalyticsTask* {
        for (const auto& task : tasks) {
            if (task.id == id) return &task;
        }
        return nullptr;
    };
    for (std::size_t i = 0; i < connections.size(); ++i) {
        const AnalyticsTask* source = find(connections[i].sourceTaskId);
        const AnalyticsTask* target = find(connections[i].targetTaskId);
        if (!source || !target) continue;
        const ConnectorCurve curve(flow_geometry::outputAnchor(source->position),
                                   flow_geometry::inputAnchor(target->position));
        if (curve.isNear(point, tolerance)) return i;
    }
    return std::nullopt;
}

}  // namespace fernhollow
