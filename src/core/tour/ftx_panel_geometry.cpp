/*
 * Computes sizes and positions for the tour's floating panels from plain numbers, without touching
 * any window. A clip's limits lead to its fitted box, and that box to the panel's width; positions
 * are centred first, then clamped to the layer and moved off another card.
 */
#include "core/tour/ftx_panel_geometry.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace fernhollow::FtxPanelGeometry {

Point stepPanelFirstPosition(Size layer, double panelWidth) {
    return {(layer.width - panelWidth) / 2, (layer.height - kStepPanelFirstHeight) / 2};
}

double coachWidth(double layerWidth) {
    // The 420 floor is applied after the layer limit, so it wins in a narrow layer. A width of
    // 1100 gives 462, 1300 gives 520 and 400 gives 420.
    return std::min(std::max(std::min(0.42 * layerWidth, layerWidth - 48), 420.0), 520.0);
}

Point centred(Size layer, Size panel) { return {(layer.width - panel.width) / 2, (layer.height - panel.height) / 2}; }

Point clamp(Point position, Size layer, Size panel) {
    // std::clamp needs its upper bound not to be below the lower one. A panel too large for the
    // layer is therefore pinned at the margin.
    const double maxX = std::max(kMargin, layer.width - panel.width - kMargin);
    const double maxY = std::max(kMargin, layer.height - panel.height - kMargin);
    return {std::clamp(position.x, kMargin, maxX), std::clamp(position.y, kMargin, maxY)};
}

Point keepClearOf(Point position, Size panel, Rect other, Size layer) {
    const bool apart = position.x + panel.width + kMargin <= other.x || other.x + other.width + kMargin <= position.x ||
                       position.y + panel.height + kMargin <= other.y || other.y + other.height + kMargin <= position.y;
    if (apart || other.width <= 0 || other.height <= 0) return position;
    // For a 360 by 340 panel at (100, 100), a 200 by 200 card at (300, 100) and a 1000 by 800
    // layer, left and up do not fit. Right costs 408 and down 208, so the panel goes to (100,
    // 308).
    const Point moves[] = {{other.x - kMargin - panel.width, position.y},
                           {position.x, other.y - kMargin - panel.height},
                           {other.x + other.width + kMargin, position.y},
                           {position.x, other.y + other.height + kMargin}};
    const auto inside = [&](Point p) {
        return p.x >= kMargin && p.y >= kMargin && p.x + panel.width <= layer.width - kMargin &&
               p.y + panel.height <= layer.height - kMargin;
    };
    std::optional<Point> best;
    double shortest = 0;
    for (const Point& move : moves) {
        const double distance = std::abs(move.x - position.x) + std::abs(move.y - position.y);
        // The strict comparison lets the earlier move win a tie, in the order left, up, right,
        // down.
        if (inside(move) && (!best || distance < shortest)) {
            best = move;
            shortest = distance;
        }
    }
    return best.value_or(position);
}

Size mediaLimits(Size window) {
    return {std::min(window.width - 48, 640.0), std::min(window.height * 0.55, 480.0)};
}

Size fitMediaBox(Size clip, double maxWidth, double maxHeight) {
    if (clip.width <= 0 || clip.height <= 0) return {maxWidth, kMediaPlaceholderHeight};
    // One scale for both sides keeps the aspect: 1280 by 720 within 640 by 480 scales by 0.5 to
    // 640 by 360.
    const double scale = std::min({maxWidth / clip.width, maxHeight / clip.height, 1.0});
    return {clip.width * scale, clip.height * scale};
}

double stepPanelWidth(Size media, double maxMediaWidth) {
    if (media.width <= 0) return kStepPanelWidth;
    return std::max(kStepPanelWidth, std::min(maxMediaWidth, media.width + 28));
}

}  // namespace fernhollow::FtxPanelGeometry
