#pragma once

#include <vector>

#include <QColor>
#include <QPen>

namespace fernhollow::ui::chart {

// A round interval (1, 2 or 5 times a power of ten) that divides `range` into about `count` steps.
double niceInterval(double range, double count);

// A pen of `width` in `color` with round caps; `dashes` (on, off, ... in pixels) make it dashed.
QPen strokePen(const QColor& color, double width, const std::vector<double>& dashes = {});

}  // namespace fernhollow::ui::chart
