/*
 * Checks the geometry behind the flow canvas: snapping to the tile grid, rectangle selection,
 * content size, anchors and the curves between tasks. Points and tasks are built by hand and
 * mostly compared with exact coordinates, so a changed tile size or anchor offset shows up here as
 * a changed number. The tests share no state; the last one joins the parts by drawing a curve
 * between two anchors and finding its connector again.
 */
#include <gtest/gtest.h>

#include "core/flow_canvas/connector_curve.h"
#include "core/flow_canvas/flow_geometry.h"
#include "core/flow_canvas/flow_snap_grid.h"
#include "flow_canvas_fixture.h"

namespace fernhollow {
namespace {

using testing::makeTask;

// Rounding works on the grid index: for x, 38 gives (38 - 18) / 40 = 0.5 and goes up to 58, while
// -2 gives -0.5 and goes down to -22.
TEST(FlowSnapGridTest, SnapsHalvesAwayFromZeroOnTheTileGrid) {
    struct Case {
        double in, x, y;
    };
    // x: 18 + 40k; y: 34 + 40k.
    for (const auto& [in, x, y] : std::vector<Case>{{37.9, 18, 34}, {38, 58, 34}, {18, 18, 34}, {-2, -22, -6},
                                                     {53.9, 58, 34}, {54, 58, 74}, {14, 18, -6}}) {
        EXPECT_DOUBLE_EQ(FlowSnapGrid::snapStoredPositionX(in), x) << in;
        EXPECT_DOUBLE_EQ(FlowSnapGrid::snapStoredPositionY(in), y) << in;
    }
}

TEST(FlowSnapGridTest, ClampsTheFootprintIntoTheBounds) {
    // The clamp comes after the snap, so the result may lie off the grid: 170 snaps to 178 and is
    // then held to 300 - 156 = 144.
    EXPECT_EQ(FlowSnapGrid::snapStoredPosition({170, 40}, 300, 400), (Point{144, 34}));
    // Bounds smaller than the footprint would give a negative upper limit; the position ends at 0
    // instead.
    EXPECT_EQ(FlowSnapGrid::snapStoredPosition({170, 40}, 100, 100), (Point{0, 0}));
    EXPECT_EQ(FlowSnapGrid::snapStoredPosition({-90, -90}, 1000, 1000), (Point{0, 0}));
}

TEST(FlowGeometryTest, MarqueeSelectsOnStrictOverlapInAnyDirection) {
    const std::vector<AnalyticsTask> tasks{makeTask("a", "Sort Data", {100, 100}), makeTask("b", "Sort Data", {400, 100})};
    using flow_geometry::tasksInRect;
    EXPECT_EQ(tasksInRect(tasks, FlowRect::spanning({0, 0}, {101, 81})), std::vector<std::string>{"a"});
    EXPECT_EQ(tasksInRect(tasks, FlowRect::spanning({101, 81}, {0, 0})), std::vector<std::string>{"a"});
    EXPECT_TRUE(tasksInRect(tasks, FlowRect::spanning({0, 0}, {100, 300})).empty());  // right edge = x
    EXPECT_EQ(tasksInRect(tasks, FlowRect::spanning({0, 0}, {101, 300})), std::vector<std::string>{"a"});
    EXPECT_TRUE(tasksInRect(tasks, FlowRect::spanning({0, 0}, {101, 80})).empty());  // footprint top is y - 20
    EXPECT_EQ(tasksInRect(tasks, FlowRect::spanning({90, 150}, {500, 160})), (std::vector<std::string>{"a", "b"}));
}

TEST(FlowGeometryTest, ContentKeepsAMarginAndNeverShrinksBelowTheViewport) {
    const std::vector<AnalyticsTask> tasks{makeTask("a", "Sort Data", {1000, 500})};
    const auto size = flow_geometry::contentSize(tasks, 800, 600);
    EXPECT_DOUBLE_EQ(size.width, 1241);
    EXPECT_DOUBLE_EQ(size.height, 720);
    const auto empty = flow_geometry::contentSize({}, 800, 600);
    EXPECT_DOUBLE_EQ(empty.width, 800);
    EXPECT_DOUBLE_EQ(empty.height, 600);
}

TEST(FlowGeometryTest, AnchorsAndTheirInverse) {
    // The output anchor lies (136, 59) from the task's position and the input anchor (3, 59); the
    // inverse subtracts the latter.
    EXPECT_EQ(flow_geometry::outputAnchor({10, 20}), (Point{146, 79}));
    EXPECT_EQ(flow_geometry::inputAnchor({10, 20}), (Point{13, 79}));
    EXPECT_EQ(flow_geometry::taskPositionForTargetAnchor({13, 79}), (Point{10, 20}));
    EXPECT_TRUE(flow_geometry::bufferZone({100, 100}).contains({95, 95}));
    EXPECT_FALSE(flow_geometry::bufferZone({100, 100}).contains({241, 150}));
}

TEST(ConnectorCurveTest, ControlOffsetIsAtLeastSixty) {
    // 180 is 0.45 of the horizontal 400; the same share of 100 would be only 45, so the floor of
    // 60 applies.
    EXPECT_DOUBLE_EQ(ConnectorCurve({0, 0}, {100, 0}).controlOffset(), 60);
    EXPECT_DOUBLE_EQ(ConnectorCurve({0, 0}, {400, 50}).controlOffset(), 180);
    // A target left of its source still leaves heading right.
    const ConnectorCurve back({300, 0}, {0, 100});
    EXPECT_GT(back.control1().x, back.start().x);
    EXPECT_LT(back.control2().x, back.end().x);
}

TEST(ConnectorCurveTest, NearMeansWithinToleranceOfASampleEveryTen) {
    const ConnectorCurve line({0, 0}, {400, 0});
    EXPECT_NEAR(line.length(), 400, 1e-6);
    // The point is exactly 15 from the line, so a distance equal to the tolerance still counts as
    // near.
    EXPECT_TRUE(line.isNear({10, 15}, 15));
    EXPECT_FALSE(line.isNear({10, 15.5}, 15));
    EXPECT_FALSE(line.isNear({200, 300}, 15));
    EXPECT_NEAR(line.midpoint().x, 200, 1e-6);
}

TEST(ConnectorCurveTest, ConnectionNearPointSkipsConnectorsWithAMissingEnd) {
    std::vector<AnalyticsTask> tasks{makeTask("a", "Sort Data", {0, 0}), makeTask("b", "Sort Data", {400, 0})};
    std::vector<TaskConnection> connections{{"a", "gone", 0}, {"a", "b", 0}};
    const Point onCurve = ConnectorCurve(flow_geometry::outputAnchor({0, 0}), flow_geometry::inputAnchor({400, 0})).midpoint();
    // The connector without a target is passed over but keeps its place: the result indexes the
    // full list, hence 1 and not 0.
    EXPECT_EQ(connectionNearPoint(connections, tasks, onCurve, 15), std::optional<std::size_t>(1));
    EXPECT_EQ(connectionNearPoint(connections, tasks, {onCurve.x, onCurve.y + 200}, 15), std::nullopt);
}

}  // namespace
}  // namespace fernhollow
