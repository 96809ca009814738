/*
 * Draws lines, bars and scatter dots over a value range and reports what the pointer touches. New
 * data or a new size runs the optional layout hook, which may adjust the stored data to the plot's
 * size, and then asks for a repaint. Painting, label placement and hit testing all derive their
 * pixels from the same plot rectangle and conversions, so what is drawn and what is touched line
 * up. Mouse events store the last touch, which the next paint turns into tooltips, before the
 * data's handler is called.
 */
#include "ui/visualization/drawing/xy_chart_view.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/visualization/drawing/chart_geometry.h"

namespace fernhollow::ui::chart {
namespace {

constexpr double kLabelSpacingY = 48;   // pixels per automatic value-axis step
constexpr double kLabelSpacingX = 96;   // pixels per automatic bottom-axis step
constexpr double kDotReach = 4;         // pixels beyond a scatter dot's edge that still touch it

// The tolerance follows the scale passed in, so values in the billions and in the thousandths
// compare alike; the fixed floor serves a scale of zero.
bool near(double a, double b, double scale) { return std::fabs(a - b) <= std::max(1e-12, std::fabs(scale) * 1e-9); }

constexpr double kMinTickGap = 22;  // pixels: a label's height and a little air

// Steps land on round values, so a short axis may hold only one step strictly inside its range
// (0 to 2,200 in steps of 2,000): a finer round step is taken while the labels still fit.
double autoInterval(double min, double max, double pixels, double spacing) {
    const double range = max - min;
    // A plot shorter than one spacing still asks for one step.
    double count = std::max(1.0, pixels / spacing);
    double interval = niceInterval(range, count);
    const auto inside = [&](double step) {
        // Counts the multiples of the step strictly between the ends. For 0 to 2200 in steps of
        // 2000 that is 2 - 0 - 1 = 1; the small slack keeps a multiple that sits on an end from
        // being counted through rounding.
        return std::ceil(max / step - 1e-9) - std::floor(min / step + 1e-9) - 1;
    };
    // On 96 pixels with a spacing of 48, the range 0 to 2200 starts with count 2 and step 2000,
    // which has one multiple inside. Count 4 gives step 1000, about 44 pixels apart, with two
    // inside, and the loop ends.
    for (int finer = 0; finer < 3 && inside(interval) < 2; ++finer) {
        count *= 2;
        const double next = niceInterval(range, count);
        // Doubling the count can leave the step as it was, since rough steps of 5 and 2.5 both
        // round to 5. The search ends there, or when the labels would come too close together.
        if (!(next < interval) || pixels * next / range < kMinTickGap) break;
        interval = next;
    }
    return interval;
}

// Works on pixel points and returns an open path, which paintLines strokes as it is and closes
// separately for a fill. A curved line with fewer than three points falls through to straight
// segments.
QPainterPath linePath(const std::vector<QPointF>& points, LineShape shape) {
    QPainterPath path;
    if (points.empty()) return path;
    path.moveTo(points.front());
    if (shape == LineShape::stepped) {
        for (size_t i = 1; i < points.size(); ++i) {
            // Runs level at the previous height to the new x and then straight up or down, so a
            // value holds until the next spot.
            path.lineTo(points[i].x(), points[i - 1].y());
            path.lineTo(points[i]);
        }
    } else if (shape == LineShape::curved && points.size() > 2) {
        constexpr double kSmoothness = 0.35;
        // The tangent offset handed from one segment to the next; zero at the start, so the first
        // control point coincides with the first spot.
        QPointF carried(0, 0);
        for (size_t i = 1; i < points.size(); ++i) {
            const QPointF previous = points[i - 1];
            const QPointF current = points[i];
            const QPointF next = i + 1 < points.size() ? points[i + 1] : current;
            const QPointF control1 = previous + carried;
            // Half the vector between the two neighbours, scaled by the smoothness: neighbours 20
            // pixels apart in x give an offset of 3.5. Subtracting it before the spot and adding
            // it after keeps both control points on one line through the spot, so the curve has no
            // kink there.
            carried = (next - previous) / 2 * kSmoothness;
            const QPointF control2 = current - carried;
            path.cubicTo(control1, control2, current);
        }
    } else {
        for (size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    }
    return path;
}

QRectF textBox(const QString& text, const QFont& font, double maxWidth) {
    const QFontMetricsF metrics(font);
    // A width of zero or less means no wrapping: the text is measured in a practically unlimited
    // box and breaks just at its own line breaks.
    if (maxWidth <= 0) return metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignCenter, text);
    return metrics.boundingRect(QRectF(0, 0, maxWidth, 1e6), Qt::AlignCenter | Qt::TextWordWrap, text);
}

}  // namespace

XyChartView::XyChartView(QWidget* parent) : QWidget(parent) {
    // Hover reports and their tooltips depend on tracking, since Qt otherwise sends moves just
    // while a button is down.
    setMouseTracking(true);
    setMinimumSize(40, 40);
}

// Keeps the hook from an earlier call and runs it on the new data. The last touch is kept as well,
// so a tooltip can stay up across an update.
void XyChartView::setData(XyChartData data) {
    data_ = std::move(data);
    relayout();
}

// Data and hook are both in place before the single relayout, so the new hook never sees the old
// data. An empty function removes the hook.
void XyChartView::setData(XyChartData data, std::function<void(XyChartData&, QSizeF)> layoutHook) {
    data_ = std::move(data);
    layoutHook_ = std::move(layoutHook);
    relayout();
}

void XyChartView::setLayoutHook(std::function<void(XyChartData&, QSizeF)> hook) {
    layoutHook_ = std::move(hook);
    relayout();
}

void XyChartView::relayout() {
    // The size is measured before the hook changes anything. The hook edits the stored data in
    // place and runs again on its own result at each resize, so it should set values outright, not
    // add to what it finds.
    if (layoutHook_) layoutHook_(data_, plotRect().size());
    update();
}

void XyChartView::resizeEvent(QResizeEvent*) { relayout(); }

// The base of all the geometry here, computed on each call from the widget's size and the reserved
// axis space, so there is no cached rectangle to go stale when either changes.
QRectF XyChartView::plotRect() const {
    const double left = data_.left.reservedSize + data_.left.titleSize;
    const double bottom = data_.bottom.reservedSize + data_.bottom.titleSize + data_.bottom.titleGap;
    // Half a line of room above and right so the border and the last labels are not cut.
    const double top = 6;
    const double right = data_.bottom.showLabels ? 12 : 6;
    // At least one pixel each way, even when the axes need more than the widget has; slot widths
    // and tick spacing divide by sizes taken from here.
    return QRectF(left, top, std::max(1.0, width() - left - right), std::max(1.0, height() - top - bottom));
}

double XyChartView::xToPixel(double x) const {
    const QRectF plot = plotRect();
    // A range without extent puts each value in the middle instead of dividing by zero.
    if (data_.maxX - data_.minX == 0) return plot.center().x();
    return plot.left() + (x - data_.minX) / (data_.maxX - data_.minX) * plot.width();
}

double XyChartView::yToPixel(double y) const {
    const QRectF plot = plotRect();
    if (data_.maxY - data_.minY == 0) return plot.center().y();
    // Measured up from the bottom, because screen y runs down: with a range of 0 to 10 on a plot
    // 200 pixels high, 2.5 lies 50 pixels above the bottom edge.
    return plot.bottom() - (y - data_.minY) / (data_.maxY - data_.minY) * plot.height();
}

QPointF XyChartView::toPixel(double x, double y) const { return {xToPixel(x), yToPixel(y)}; }

double XyChartView::groupCentre(int group) const {
    const QRectF plot = plotRect();
    // Four groups on 400 pixels get slots of 100, so group 1 is centred 150 pixels from the plot's
    // left edge. The lower bound of 1 avoids dividing by zero without groups.
    const double slot = plot.width() / std::max<size_t>(1, data_.barGroups.size());
    return plot.left() + (group + 0.5) * slot;
}

// The one source of a rod's place, for the bars, their labels and their tooltips. Indexes out of
// range give a null rectangle, which paintTooltips relies on to skip rods that do not exist.
QRectF XyChartView::rodRect(int group, int rod) const {
    if (group < 0 || group >= static_cast<int>(data_.barGroups.size())) return {};
    const BarGroup& bars = data_.barGroups[static_cast<size_t>(group)];
    if (rod < 0 || rod >= static_cast<int>(bars.rods.size())) return {};
    double total = 0;
    for (const BarRod& r : bars.rods) total += r.width;
    total += bars.barsSpace * static_cast<double>(bars.rods.size() - 1);
    // The rods and the spaces between them are centred as one block. Two rods of width 8 with a
    // space of 2 make 18, so the block starts 9 pixels left of the centre and the second rod 1
    // pixel right of it.
    double left = groupCentre(group) - total / 2;
    for (int i = 0; i < rod; ++i) left += bars.rods[static_cast<size_t>(i)].width + bars.barsSpace;
    const BarRod& r = bars.rods[static_cast<size_t>(rod)];
    // When the range leaves out zero, rods grow from the nearer end of it: with 10 to 50 they
    // stand on the plot's bottom edge.
    const double zero = yToPixel(std::clamp(0.0, data_.minY, data_.maxY));
    const double top = yToPixel(r.toY);
    // The smaller pixel value becomes the top, so a rod below zero also gets a rectangle with a
    // positive height.
    return QRectF(QPointF(left, std::min(zero, top)), QPointF(left + r.width, std::max(zero, top)));
}

// Shared by the labels and the grid, which therefore land on the same values when given the same
// range, interval and size.
std::vector<double> XyChartView::ticks(double min, double max, const AxisSide& side, double pixels,
                                       double spacing) const {
    std::vector<double> values;
    // An empty, reversed or NaN range yields its lower end as the single tick, before anything
    // divides by the range.
    if (!(max > min)) {
        values.push_back(min);
        return values;
    }
    const double interval = side.interval.value_or(autoInterval(min, max, pixels, spacing));
    if (!(interval > 0)) return values;
    // The first multiple of the interval at or above the lower end: from 3 in steps of 5 this is
    // 5. The slack keeps the lower end itself when the division lands a hair above a whole number.
    const double first = std::ceil(min / interval - 1e-9) * interval;
    // The slack admits an upper end that repeated adding has slightly overshot. The cap stops a
    // tiny interval set by the data from producing an endless list.
    for (double v = first; v <= max + interval * 1e-9 && values.size() < 2000; v += interval) {
        // Adding up steps from a negative start can miss zero by a rounding error; snapping hands
        // the label function an exact 0.
        const double value = near(v, 0, interval) ? 0 : v;
        if (!side.labelMinMax && (near(value, min, max - min) || near(value, max, max - min))) continue;
        values.push_back(value);
    }
    return values;
}

std::vector<double> XyChartView::leftTicks() const {
    return ticks(data_.minY, data_.maxY, data_.left, plotRect().height(), kLabelSpacingY);
}

std::vector<double> XyChartView::bottomTicks() const {
    // Bars are labelled by group instead of by scale: one value for each group, in group order,
    // which placeLabels depends on.
    if (!data_.barGroups.empty()) {
        std::vector<double> values;
        for (const BarGroup& group : data_.barGroups) values.push_back(group.x);
        return values;
    }
    return ticks(data_.minX, data_.maxX, data_.bottom, plotRect().width(), kLabelSpacingX);
}

// With bar groups present, the index of a bottom value doubles as its group number, so the values
// must come one for each group and in order. A value whose label is absent or empty is skipped
// without shifting the others.
std::vector<XyChartView::PlacedLabel> XyChartView::placeLabels(const AxisSide& side, const std::vector<double>& values,
                                                               bool left) const {
    std::vector<PlacedLabel> placed;
    if (!side.showLabels || !side.label) return placed;
    const QRectF plot = plotRect();
    for (size_t i = 0; i < values.size(); ++i) {
        const std::optional<AxisLabel> label = side.label(values[i]);
        if (!label || label->text.isEmpty()) continue;
        const QFontMetricsF metrics(label->font);
        const double textWidth = metrics.horizontalAdvance(label->text);
        const double height = metrics.height();
        QRectF box;
        if (left) {
            // Left labels share the reserved width less the space to the plot, so they are cut to
            // that width and never widen the axis.
            const double width = std::max(0.0, side.reservedSize - side.labelSpace);
            box = QRectF(plot.left() - side.labelSpace - width, yToPixel(values[i]) - height / 2, width, height);
        } else {
            const double width = label->boxWidth > 0 ? label->boxWidth : textWidth;
            const double centre = data_.barGroups.empty() ? xToPixel(values[i]) : groupCentre(static_cast<int>(i));
            box = QRectF(centre - width / 2, plot.bottom() + side.labelSpace, width, height);
            // The end labels stay inside the view rather than being cut at its edge.
            if (box.right() > this->width()) box.moveRight(this->width());
            // Done after the right edge, so a label wider than the whole view keeps its beginning
            // visible.
            if (box.left() < 0) box.moveLeft(0);
        }
        // The half pixel absorbs rounding, so that a box exactly as wide as its text does not cut
        // it.
        QString shown = metrics.elidedText(label->text, Qt::ElideRight, box.width() + 0.5);
        if (!left && label->twoLines && shown != label->text) {
            shown = inTwoLines(label->text, label->font, box.width() + 0.5);
            // The box grows downward for the second line, while its top stays level with the
            // single-line labels.
            if (shown.contains(QLatin1Char('\n'))) box.setHeight(2 * height);
        }
        placed.push_back({shown, box, values[i]});
    }
    return placed;
}

std::vector<XyChartView::PlacedLabel> XyChartView::leftLabels() const {
    return placeLabels(data_.left, leftTicks(), true);
}

std::vector<XyChartView::PlacedLabel> XyChartView::bottomLabels() const {
    return placeLabels(data_.bottom, bottomTicks(), false);
}

void XyChartView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintGrid(painter);
    // The clip is confined to the data by this save and the restore below; the border, axis labels
    // and tooltips reach outside the plot and must be painted without it.
    painter.save();
    // Half a pixel of margin leaves room for strokes that run along the plot's edge.
    if (data_.clipToPlot) painter.setClipRect(plotRect().adjusted(-0.5, -0.5, 0.5, 0.5));
    paintBars(painter);
    paintDots(painter);
    paintLines(painter);  // above scatter dots: a trend line stays visible over dense points
    painter.restore();
    if (data_.border.show) {
        painter.setPen(QPen(data_.border.color, data_.border.width));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(plotRect());
    }
    paintAxes(painter);
    paintTooltips(painter);
}

void XyChartView::paintGrid(QPainter& painter) const {
    const QRectF plot = plotRect();
    painter.setPen(strokePen(data_.grid.color, data_.grid.width, data_.grid.dashes));
    if (data_.grid.horizontal) {
        // A fresh side takes over just the interval, so the lines match the labels, while
        // labelMinMax stays true: the range's ends keep their grid lines even where their labels
        // are left out.
        AxisSide rows;
        rows.interval = data_.left.interval;
        for (double v : ticks(data_.minY, data_.maxY, rows, plot.height(), kLabelSpacingY)) {
            const double y = yToPixel(v);
            painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        }
    }
    // Bar groups are spaced by slot and not by value, so lines at x values would not line up with
    // them.
    if (data_.grid.vertical && data_.barGroups.empty()) {
        AxisSide columns;
        columns.interval = data_.bottom.interval;
        for (double v : ticks(data_.minX, data_.maxX, columns, plot.width(), kLabelSpacingX)) {
            const double x = xToPixel(v);
            painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        }
    }
    for (const ExtraLine& line : data_.extraLines) {
        painter.setPen(QPen(line.color, line.width));
        if (line.horizontal) {
            const double y = yToPixel(line.value);
            // The grid is painted before the clip is set, so a line outside the range has to be
            // skipped here.
            if (y >= plot.top() && y <= plot.bottom()) painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        } else {
            const double x = xToPixel(line.value);
            if (x >= plot.left() && x <= plot.right()) painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        }
    }
}

void XyChartView::paintBars(QPainter& painter) const {
    painter.setPen(Qt::NoPen);
    for (size_t g = 0; g < data_.barGroups.size(); ++g) {
        const BarGroup& group = data_.barGroups[g];
        for (size_t r = 0; r < group.rods.size(); ++r) {
            const BarRod& rod = group.rods[r];
            const QRectF box = rodRect(static_cast<int>(g), static_cast<int>(r));
            // Limited to half the width and to the full height, so a very short rod gets a smaller
            // rounding.
            const double radius = std::min({rod.topRadius, box.width() / 2, box.height()});
            QPainterPath path;
            // Rounded at the end away from zero, square at zero.
            const bool up = rod.toY >= 0;
            // The shape is extended past zero by one radius and the clip below cuts that part off.
            // A rod 8 wide and 30 high with radius 4 is drawn 34 high, and the four extra pixels
            // take the rounded corners at zero with them.
            path.addRoundedRect(box.adjusted(0, up ? 0 : -radius, 0, up ? radius : 0), radius, radius);
            painter.setBrush(rod.color);
            painter.save();
            // Intersecting keeps the plot's own clip in force; replacing it would let a rod beyond
            // the range paint over the axes.
            painter.setClipRect(box, Qt::IntersectClip);
            painter.drawPath(path);
            painter.restore();
        }
    }
    // Labels wait until all the rods are drawn, so that no rod covers a neighbour's label.
    paintBarLabels(painter);
}

void XyChartView::paintBarLabels(QPainter& painter) const {
    const QFontMetricsF metrics(data_.barLabelFont);
    painter.setFont(data_.barLabelFont);
    painter.setPen(data_.barLabelColor);
    for (size_t g = 0; g < data_.barGroups.size(); ++g) {
        const BarGroup& group = data_.barGroups[g];
        for (size_t r = 0; r < group.rods.size(); ++r) {
            const BarRod& rod = group.rods[r];
            if (rod.label.isEmpty()) continue;
            const QRectF box = rodRect(static_cast<int>(g), static_cast<int>(r));
            // Centred on the rod, as wide as the text: neighbours may overlap only when the rods do.
            const double width = metrics.horizontalAdvance(rod.label) + 2;
            // Two pixels clear of the end away from zero: above a positive rod, below a negative
            // one.
            const double top = rod.toY >= 0 ? box.top() - metrics.height() - 2 : box.bottom() + 2;
            painter.drawText(QRectF(box.center().x() - width / 2, top, width, metrics.height()),
                             Qt::AlignCenter | Qt::TextSingleLine, rod.label);
        }
    }
}

void XyChartView::paintLines(QPainter& painter) const {
    const QRectF plot = plotRect();
    for (const LineSeries& line : data_.lines) {
        if (line.spots.empty()) continue;
        std::vector<QPointF> points;
        points.reserve(line.spots.size());
        for (const Spot& spot : line.spots) points.push_back(toPixel(spot.x, spot.y));
        const QPainterPath path = linePath(points, line.shape);
        if (line.fillBelow) {
            // The fill follows the line's own shape, then drops to the plot's bottom edge and back
            // under the first spot. It is painted before the stroke so that the line stays crisp
            // on top.
            QPainterPath area = path;
            area.lineTo(points.back().x(), plot.bottom());
            area.lineTo(points.front().x(), plot.bottom());
            area.closeSubpath();
            painter.setPen(Qt::NoPen);
            painter.setBrush(*line.fillBelow);
            painter.drawPath(area);
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(strokePen(line.color, line.width, line.dashes));
        painter.drawPath(path);
        // Calling an empty std::function throws, so a line without a dot function ends here.
        if (!line.dot) continue;
        for (size_t i = 0; i < points.size(); ++i) {
            const std::optional<DotStyle> dot = line.dot(i);
            if (!dot) continue;
            painter.setBrush(dot->color);
            painter.setPen(dot->strokeWidth > 0 ? QPen(dot->strokeColor, dot->strokeWidth) : QPen(Qt::NoPen));
            painter.drawEllipse(points[i], dot->radius, dot->radius);
        }
    }
}

void XyChartView::paintDots(QPainter& painter) const {
    const auto paintDot = [&](const ScatterDot& dot) {
        painter.setBrush(dot.color);
        painter.setPen(dot.strokeWidth > 0 ? QPen(dot.strokeColor, dot.strokeWidth) : QPen(Qt::NoPen));
        painter.drawEllipse(toPixel(dot.x, dot.y), dot.radius, dot.radius);
    };
    for (size_t i = 0; i < data_.scatterDots.size(); ++i) {
        // Held back for the step after the loop, so that it ends up above the others without
        // changing the order, and thus the indexes, of the data.
        if (data_.topDot && *data_.topDot == static_cast<int>(i)) continue;
        paintDot(data_.scatterDots[i]);
    }
    if (data_.topDot && *data_.topDot >= 0 && *data_.topDot < static_cast<int>(data_.scatterDots.size())) {
        paintDot(data_.scatterDots[static_cast<size_t>(*data_.topDot)]);
    }
    painter.setFont(data_.pointLabelFont);
    painter.setPen(data_.pointLabelColor);
    const QFontMetricsF metrics(data_.pointLabelFont);
    // A separate pass after all the dots keeps the labels on top of them.
    for (const ScatterDot& dot : data_.scatterDots) {
        if (dot.label.isEmpty()) continue;
        const QPointF at = toPixel(dot.x, dot.y);
        // drawText takes the baseline here, so it is lowered by about half the ascent to bring the
        // text level with the dot's centre.
        painter.drawText(QPointF(at.x() + dot.radius + 3, at.y() + metrics.ascent() / 2 - 1), dot.label);
    }
}

void XyChartView::paintAxes(QPainter& painter) const {
    const auto drawLabels = [&](const AxisSide& side, const std::vector<PlacedLabel>& labels) {
        for (const PlacedLabel& placed : labels) {
            // Asked again for font, colour and alignment, since a placed label carries just its
            // text, box and value. The text drawn is the placed one, already cut or broken to fit.
            const std::optional<AxisLabel> label = side.label(placed.value);
            if (!label) continue;
            painter.setFont(label->font);
            painter.setPen(label->color);
            // TextSingleLine would turn the line break into a blank, so it is dropped for two-line
            // labels, which start at the top of their taller box.
            const bool lines = placed.text.contains(QLatin1Char('\n'));
            painter.drawText(placed.box,
                             static_cast<int>(label->alignment | (lines ? Qt::AlignTop : Qt::AlignVCenter)) |
                                 (lines ? 0 : Qt::TextSingleLine),
                             placed.text);
        }
    };
    drawLabels(data_.left, leftLabels());
    drawLabels(data_.bottom, bottomLabels());
    const QRectF plot = plotRect();
    if (!data_.bottom.title.isEmpty() && data_.bottom.titleSize > 0) {
        painter.setFont(data_.bottom.titleFont);
        painter.setPen(data_.bottom.titleColor);
        const QRectF band(plot.left(), plot.bottom() + data_.bottom.reservedSize + data_.bottom.titleGap, plot.width(),
                          data_.bottom.titleSize);
        painter.drawText(band, Qt::AlignCenter | Qt::TextSingleLine,
                         QFontMetricsF(data_.bottom.titleFont).elidedText(data_.bottom.title, Qt::ElideRight, band.width()));
    }
    if (!data_.left.title.isEmpty() && data_.left.titleSize > 0) {
        painter.save();
        painter.setFont(data_.left.titleFont);
        painter.setPen(data_.left.titleColor);
        // After moving to the plot's middle height and turning by -90 degrees, x runs up the
        // screen and y to the right. The band therefore spans the plot's height along the view's
        // left edge, and the title reads from bottom to top.
        painter.translate(0, plot.center().y());
        painter.rotate(-90);
        const QRectF band(-plot.height() / 2, 0, plot.height(), data_.left.titleSize);
        painter.drawText(band, Qt::AlignCenter | Qt::TextSingleLine,
                         QFontMetricsF(data_.left.titleFont).elidedText(data_.left.title, Qt::ElideRight, band.width()));
        painter.restore();
    }
}

// Stacks the items in one box, centred above the anchor, which is the top of the touched element.
// It measures first and draws afterwards, because the box's place depends on the size of all the
// items.
void XyChartView::paintTooltipBox(QPainter& painter, const std::vector<TooltipItem>& items, QPointF anchor) const {
    if (items.empty()) return;
    const TooltipStyle& style = data_.tooltip;
    std::vector<QRectF> boxes;
    double textWidth = 0;
    double textHeight = 0;
    for (const TooltipItem& item : items) {
        // The limit covers the whole box, so the padding comes off both sides: 120 with a padding
        // of 16 leaves 88 for the text.
        boxes.push_back(textBox(item.text, item.font, style.maxWidth > 0 ? style.maxWidth - 2 * style.paddingX : 0));
        textWidth = std::max(textWidth, boxes.back().width());
        textHeight += boxes.back().height();
    }
    QRectF box(0, 0, textWidth + 2 * style.paddingX, textHeight + 2 * style.paddingY);
    box.moveCenter(QPointF(anchor.x(), 0));
    box.moveBottom(anchor.y() - style.margin);
    // Kept inside the view: flipped below the element when there is no room above.
    if (box.top() < 0) box.moveTop(anchor.y() + style.margin);
    if (box.left() < 0) box.moveLeft(0);
    if (box.right() > width()) box.moveRight(width());
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.background);
    painter.drawRoundedRect(box, style.radius, style.radius);
    double y = box.top() + style.paddingY;
    for (size_t i = 0; i < items.size(); ++i) {
        painter.setFont(items[i].font);
        painter.setPen(items[i].color);
        const QRectF line(box.left() + style.paddingX, y, textWidth, boxes[i].height());
        painter.drawText(line, Qt::AlignCenter | Qt::TextWordWrap, items[i].text);
        y += boxes[i].height();
    }
}

void XyChartView::paintTooltips(QPainter& painter) const {
    // Bars marked to show their tooltip, then whatever the pointer touches.
    std::vector<std::pair<int, int>> rods;
    for (size_t g = 0; g < data_.barGroups.size(); ++g) {
        for (int rod : data_.barGroups[g].tooltipRods) rods.emplace_back(static_cast<int>(g), rod);
    }
    // A touched rod that is already marked is not added again, which would paint its tooltip
    // twice.
    if (lastTouch_.interactionOngoing && lastTouch_.barGroup >= 0 &&
        std::find(rods.begin(), rods.end(), std::pair{lastTouch_.barGroup, lastTouch_.rod}) == rods.end()) {
        rods.emplace_back(lastTouch_.barGroup, lastTouch_.rod);
    }
    if (data_.barTooltip) {
        for (const auto& [group, rod] : rods) {
            const QRectF box = rodRect(group, rod);
            // A rod of value zero has no height but still a width, so it is not null and keeps its
            // tooltip; an index out of range is dropped here.
            if (box.isNull()) continue;
            if (auto item = data_.barTooltip(group, rod)) paintTooltipBox(painter, {*item}, QPointF(box.center().x(), box.top()));
        }
    }
    // Release and exit end the pointer's tooltips, while those of the marked bars above stay.
    if (!lastTouch_.interactionOngoing) return;
    if (data_.lineTooltip && !lastTouch_.spots.empty()) {
        std::vector<TooltipItem> items;
        double top = height();
        double x = 0;
        for (const TouchedSpot& touched : lastTouch_.spots) {
            if (auto item = data_.lineTooltip(touched)) items.push_back(*item);
            const QPointF at = toPixel(touched.spot.x, touched.spot.y);
            // The touched spots share one box, placed above the highest of them so that it does
            // not cover the others.
            top = std::min(top, at.y());
            x = at.x();
        }
        paintTooltipBox(painter, items, QPointF(x, top));
    }
    // The last touch outlives a change of data, so its index is checked against the dots there are
    // now.
    if (data_.scatterTooltip && lastTouch_.scatterDot >= 0 &&
        lastTouch_.scatterDot < static_cast<int>(data_.scatterDots.size())) {
        const ScatterDot& dot = data_.scatterDots[static_cast<size_t>(lastTouch_.scatterDot)];
        if (auto item = data_.scatterTooltip(lastTouch_.scatterDot)) {
            const QPointF at = toPixel(dot.x, dot.y);
            paintTooltipBox(painter, {*item}, QPointF(at.x(), at.y() - dot.radius));
        }
    }
}

// Finds bars, spots and dots independently, so one report can carry all three; kinds without a hit
// keep -1 or an empty list. It leaves the view's state alone.
TouchReport XyChartView::hitTest(QPointF position) const {
    TouchReport report;
    const QRectF plot = plotRect();
    // The margin lets a spot on the plot's edge be reached from slightly outside.
    if (!plot.adjusted(-data_.touchDistance, -data_.touchDistance, data_.touchDistance, data_.touchDistance)
             .contains(position)) {
        return report;
    }
    if (!data_.barGroups.empty() && plot.contains(position)) {
        const double slot = plot.width() / static_cast<double>(data_.barGroups.size());
        // The right edge counts as inside the plot: with four slots of 100 pixels, position 400
        // would give group 4, and the clamp makes it 3.
        const int group = std::clamp(static_cast<int>((position.x() - plot.left()) / slot), 0,
                                     static_cast<int>(data_.barGroups.size()) - 1);
        if (!data_.barGroups[static_cast<size_t>(group)].rods.empty()) {
            report.barGroup = group;
            // The slot as a whole is the target, whatever the pointer's height, and it is reported
            // through the group's first rod.
            report.rod = 0;
        }
    }
    for (size_t l = 0; l < data_.lines.size(); ++l) {
        const LineSeries& line = data_.lines[l];
        if (!line.touchable) continue;
        int best = -1;
        // Starting at the reach makes it the limit: a spot exactly that far away still counts, one
        // farther does not. Just the distance along x matters, so the pointer need not be on the
        // line.
        double bestDistance = data_.touchDistance;
        for (size_t s = 0; s < line.spots.size(); ++s) {
            const double distance = std::fabs(xToPixel(line.spots[s].x) - position.x());
            if (distance <= bestDistance) {
                bestDistance = distance;
                best = static_cast<int>(s);
            }
        }
        if (best >= 0) report.spots.push_back({static_cast<int>(l), best, line.spots[static_cast<size_t>(best)]});
    }
    // The spot nearest the pointer comes first: it is the one a headline names.
    std::stable_sort(report.spots.begin(), report.spots.end(), [&](const TouchedSpot& a, const TouchedSpot& b) {
        const QPointF pa = toPixel(a.spot.x, a.spot.y) - position;
        const QPointF pb = toPixel(b.spot.x, b.spot.y) - position;
        return std::hypot(pa.x(), pa.y()) < std::hypot(pb.x(), pb.y());
    });
    double bestDot = 1e18;
    for (size_t i = 0; i < data_.scatterDots.size(); ++i) {
        const ScatterDot& dot = data_.scatterDots[i];
        const QPointF at = toPixel(dot.x, dot.y);
        // A dot whose centre lies outside the plot cannot be touched, even from within the margin.
        if (!plot.contains(at)) continue;
        const double distance = std::hypot(at.x() - position.x(), at.y() - position.y());
        // A dot of radius 4 reacts within 8 pixels of its centre. Where reaches overlap the
        // nearest centre wins, and the first dot among equals.
        if (distance <= dot.radius + kDotReach && distance < bestDot) {
            bestDot = distance;
            report.scatterDot = static_cast<int>(i);
        }
    }
    return report;
}

void XyChartView::report(TouchKind kind, QPointF position) {
    if (!data_.touchEnabled) return;
    TouchReport touch = hitTest(position);
    touch.kind = kind;
    touch.interactionOngoing = kind == TouchKind::hover || kind == TouchKind::press || kind == TouchKind::drag;
    // Leaving the view drops whatever the last position hit, so that no tooltip stays behind.
    if (kind == TouchKind::exit) {
        touch = TouchReport();
        touch.kind = kind;
    }
    // Stored before the handler runs, so a repaint that the handler causes already shows this
    // touch.
    lastTouch_ = touch;
    update();
    // The callback may hand the view new data; it sees the report last.
    if (data_.onTouch) {
        // The local copy keeps the function alive if the handler calls setData, which replaces the
        // stored one while it is still running.
        const auto onTouch = data_.onTouch;
        onTouch(touch);
    }
}

void XyChartView::mouseMoveEvent(QMouseEvent* event) {
    pointerInside_ = true;
    pointer_ = event->position();
    report(pressed_ ? TouchKind::drag : TouchKind::hover, pointer_);
}

void XyChartView::mousePressEvent(QMouseEvent* event) {
    pressed_ = true;
    report(TouchKind::press, event->position());
}

void XyChartView::mouseReleaseEvent(QMouseEvent* event) {
    pressed_ = false;
    report(TouchKind::release, event->position());
}

void XyChartView::leaveEvent(QEvent*) {
    pointerInside_ = false;
    // A release outside the view might not arrive, and a flag left set would turn later hovers
    // into drags.
    pressed_ = false;
    report(TouchKind::exit, pointer_);
}

}  // namespace fernhollow::ui::chart
