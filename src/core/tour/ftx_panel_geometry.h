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

inline constexpr double kMargin = 8;
// The step panel is as wide as it is without a clip (no clip ships with this build).
inline constexpr double kStepPanelWidth = 360;
inline constexpr double kStepPanelFirstHeight = 340;  // before the panel has been laid out
inline constexpr double kCoachFirstHeight = 280;

// Centred as if 340 high.
Point stepPanelFirstPosition(Size layer, double panelWidth);
double coachWidth(double layerWidth);
Point centred(Size layer, Size panel);
// Kept `kMargin` inside the layer; never above or left of (8, 8).
Point clamp(Point position, Size layer, Size panel);

}  // namespace FtxPanelGeometry
}  // namespace fernhollow
