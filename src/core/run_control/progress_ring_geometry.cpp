/*
 * Works out one ring frame from a progress value and a box size, keeping nothing between calls.
 */
#include "core/run_control/progress_ring_geometry.h"

namespace fernhollow {

ProgressRingFrame ProgressRingFrame::at(double progress, double width, double height) {
    ProgressRingFrame frame;
    frame.centreX = width / 2;
    frame.centreY = height / 2;
    // Half a stroke comes off each side: width 120 gives (120 - 8) / 2 = 56.
    frame.radius = (width - kStroke) / 2;  // the box is square: the width decides
    // Progress 0.25 gives 0 degrees, which is 3 o'clock.
    const double head = progress * 360 - 90;  // progress 0 starts at 12 o'clock
    using Colour = ProgressRingArc::Colour;
    frame.arcs = {ProgressRingArc{0, 360, kStroke, Colour::mainFaint}, ProgressRingArc{head, 120, kStroke, Colour::main},
                  ProgressRingArc{head - 30, 72, kStroke, Colour::accent},
                  ProgressRingArc{head, 36, kStroke / 2, Colour::highlight}};
    return frame;
}

}  // namespace fernhollow
