#pragma once

namespace fernhollow {

// The arithmetic of the tour's floating panels (the step panel and the CSV import coach): the
// coach's width, where they first appear and how they are held inside their layer while drawn or dragged.
namespace FtxPanelGeometry {

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};
struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

inline constexpr double kMargin = 8;
// The step panel's width without a clip, and its least width with one.
inline constexpr double kStepPanelWidth = 360;
// The box of a clip whose size is not known, or that failed, is this high.
inline constexpr double kMediaPlaceholderHeight = 140;
inline constexpr double kStepPanelFirstHeight = 340;  // before the panel has been laid out
inline constexpr double kCoachFirstHeight = 280;

// Centred as if 340 high.
Point stepPanelFirstPosition(Size layer, double panelWidth);
double coachWidth(double layerWidth);
Point centred(Size layer, Size panel);
// Kept `kMargin` inside the layer; never above or left of (8, 8).
Point clamp(Point position, Size layer, Size panel);
// The least move of a panel inside the layer that leaves `kMargin` between it and another card
// (left, up, right or down, whichever is shortest and fits); the place as it is when it is clear
// already or when no side has room.
Point keepClearOf(Point position, Size panel, Rect other, Size layer);

// The most a clip may take in a window: min(width - 48, 640) by min(height x 0.55, 480).
Size mediaLimits(Size window);
// A clip's pixel size scaled into the limits, never enlarged, aspect kept; a size with a side
// that is not positive gives (maxWidth, 140).
Size fitMediaBox(Size clip, double maxWidth, double maxHeight);
// 360 without a clip; with one, as wide as the clip plus 28, within 360..maxMediaWidth.
double stepPanelWidth(Size media, double maxMediaWidth);

}  // namespace FtxPanelGeometry
}  // namespace fernhollow
