/*
 * Checks the drawing geometry of the progress ring at the start of a turn and a quarter of the way
 * round.
 */
#include <gtest/gtest.h>

#include "core/run_control/progress_ring_geometry.h"

namespace fernhollow {
namespace {

TEST(ProgressRingFrame, HeadStartsAtTwelveAndTurnsClockwise) {
    const auto start = ProgressRingFrame::at(0, 120, 120);
    EXPECT_DOUBLE_EQ(start.radius, 56);
    EXPECT_DOUBLE_EQ(start.centreX, 60);
    EXPECT_DOUBLE_EQ(start.arcs[0].sweepDegrees, 360);
    EXPECT_DOUBLE_EQ(start.arcs[1].startDegrees, -90) << "12 o'clock";
    EXPECT_DOUBLE_EQ(start.arcs[2].startDegrees, -120);
    EXPECT_DOUBLE_EQ(start.arcs[3].strokeWidth, 4);
    // A quarter turn adds 90 degrees: -90 + 0.25 * 360 = 0.
    EXPECT_DOUBLE_EQ(ProgressRingFrame::at(0.25, 120, 120).arcs[1].startDegrees, 0) << "3 o'clock";
}

}  // namespace
}  // namespace fernhollow
