#include "ui/visualization/drawing/chart_geometry.h"

#include <algorithm>
#include <cmath>

namespace fernhollow::ui::chart {

double niceInterval(double range, double count) {
    if (!(range > 0) || !std::isfinite(range)) return 1;
    const double rough = range / std::max(1.0, count);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    const double fraction = rough / power;
    const double nice = fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10;
    return nice * power;
}

QPen strokePen(const QColor& color, double width, const std::vector<double>& dashes) {
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (!dashes.empty() && width > 0) {
        // Qt measures dashes in pen widths; round caps would swallow the gaps, so dashes are flat.
        QList<qreal> pattern;
        for (double length : dashes) pattern.append(length / width);
        pen.setCapStyle(Qt::FlatCap);
        pen.setDashPattern(pattern);
    }
    return pen;
}

}  // namespace fernhollow::ui::chart
