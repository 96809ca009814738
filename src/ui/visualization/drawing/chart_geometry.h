#pragma once

#include <vector>

#include <QColor>
#include <QFont>
#include <QPen>
#include <QString>

namespace fernhollow::ui::chart {

// A round interval (1, 2 or 5 times a power of ten) that divides `range` into about `count` steps.
double niceInterval(double range, double count);

// A pen of `width` in `color` with round caps; `dashes` (on, off, ... in pixels) make it dashed.
QPen strokePen(const QColor& color, double width, const std::vector<double>& dashes = {});

// `text` on one line when it fits `room`; else broken at the blank that gives the most even two
// lines, each cut with an ellipsis only when it is still too long. One word is cut on its line.
QString inTwoLines(const QString& text, const QFont& font, double room);
// The width `text` needs over at most two lines broken at a blank (its own width without one).
double twoLineWidth(const QString& text, const QFont& font);

}  // namespace fernhollow::ui::chart
