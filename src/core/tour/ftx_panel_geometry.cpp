#include "core/tour/ftx_panel_geometry.h"

#include <algorithm>

namespace fernhollow::FtxPanelGeometry {

Point stepPanelFirstPosition(Size layer, double panelWidth) {
    return {(layer.width - panelWidth) / 2, (layer.height - kStepPanelFirstHeight) / 2};
}

double coachWidth(double layerWidth) {
    return std::min(std::max(std::min(0.42 * layerWidth, layerWidth - 48), 420.0), 520.0);
}

Point centred(Size layer, Size panel) { return {(layer.width - panel.width) / 2, (layer.height - panel.height) / 2}; }

Point clamp(Point position, Size layer, Size panel) {
    const double maxX = std::max(kMargin, layer.width - panel.width - kMargin);
    const double maxY = std::max(kMargin, layer.height - panel.height - kMargin);
    return {std::clamp(position.x, kMargin, maxX), std::clamp(position.y, kMargin, maxY)};
}

}  // namespace fernhollow::FtxPanelGeometry
