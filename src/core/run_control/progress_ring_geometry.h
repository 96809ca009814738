#pragma once

#include <array>

namespace fernhollow {

// One frame of the spinning ring: a faint track and three arcs whose bright head goes once
// around, clockwise, per turn. Angles in degrees, clockwise from 3 o'clock (as screens measure).
struct ProgressRingArc {
    double startDegrees = 0;
    double sweepDegrees = 0;
    double strokeWidth = 0;
    enum class Colour { mainFaint, main, accent, highlight } colour = Colour::main;
};

struct ProgressRingFrame {
    double centreX = 0, centreY = 0, radius = 0;
    std::array<ProgressRingArc, 4> arcs;  // track first, then in drawing order

    static constexpr double kStroke = 8;
    static constexpr int kSize = 120;
    static constexpr int kPeriodMs = 2000;

    static ProgressRingFrame at(double progress, double width, double height);
};

}  // namespace fernhollow
