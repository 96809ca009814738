#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QColor>
#include <QFont>
#include <QString>

namespace fernhollow::ui::chart {

// What the chart drawing layer draws over a value range: lines of spots, bar groups and scatter
// dots, with axis labels, grid, border and tooltips, and what it reports of the pointer. The
// renderers fill it in; XyChartView draws it. Values are in chart units; sizes in pixels.

struct Spot {
    double x = 0;
    double y = 0;
};

enum class LineShape { straight, curved, stepped };

struct DotStyle {
    double radius = 3.5;
    QColor color;
    double strokeWidth = 0;
    QColor strokeColor;
};

struct LineSeries {
    std::vector<Spot> spots;
    QColor color;
    double width = 2;
    std::vector<double> dashes;  // on, off, ... in pixels; empty: solid
    LineShape shape = LineShape::straight;
    // The dot at each spot, or none for no dot; a null function draws no dots.
    std::function<std::optional<DotStyle>(size_t spotIndex)> dot;
    std::optional<QColor> fillBelow;  // filled down to the bottom of the plot
    bool touchable = true;            // false: the pointer never finds this line's spots
};

struct BarRod {
    double toY = 0;  // from 0
    QColor color;
    double width = 8;
    double topRadius = 0;
    QString label;  // drawn past the rod's end, away from zero, when not empty
};

// Groups are laid out in order, each centred in an equal slot of the plot width; `x` is the value
// the bottom axis labels it with.
struct BarGroup {
    double x = 0;
    std::vector<BarRod> rods;
    double barsSpace = 2;
    std::vector<int> tooltipRods;  // rods whose tooltip is shown whatever the pointer does
};

struct ScatterDot {
    double x = 0;
    double y = 0;
    double radius = 4;
    QColor color;
    double strokeWidth = 0;
    QColor strokeColor;
    QString label;  // drawn beside the dot when not empty
};

struct AxisLabel {
    QString text;
    QFont font;
    QColor color;
    // Horizontal placement inside the label's box; a box width of 0 is the text's own width.
    Qt::Alignment alignment = Qt::AlignCenter;
    double boxWidth = 0;
    // A bottom label too wide for its box goes over two lines (broken at a blank) before it is cut.
    bool twoLines = false;
};

// One side's labels and title. Labels sit `labelSpace` away from the plot, inside
// `reservedSize`; the title gets a band of `titleSize` beyond them.
struct AxisSide {
    bool showLabels = false;
    double reservedSize = 0;
    std::optional<double> interval;  // none: the layer picks a round interval for the plot's size
    bool labelMinMax = true;         // false: no label exactly at the range's own ends
    double labelSpace = 8;
    std::function<std::optional<AxisLabel>(double value)> label;
    QString title;
    QFont titleFont;
    QColor titleColor;
    double titleSize = 0;
    double titleGap = 0;  // between the labels and the title
};

struct GridStyle {
    bool horizontal = true;
    bool vertical = true;
    QColor color;
    double width = 1;
    std::vector<double> dashes;
};

struct BorderStyle {
    bool show = true;
    QColor color;
    double width = 1;
};

struct ExtraLine {
    bool horizontal = true;  // y = value; else x = value
    double value = 0;
    QColor color;
    double width = 1;
};

struct TooltipItem {
    QString text;
    QFont font;
    QColor color;
};

struct TooltipStyle {
    QColor background;
    double paddingX = 16;
    double paddingY = 8;
    double margin = 16;  // between the element and the box
    double maxWidth = 0;  // 0: as wide as the text
    double radius = 4;
};

// A line's spot under the pointer (the nearest one within reach on that line).
struct TouchedSpot {
    int lineIndex = -1;
    int spotIndex = -1;
    Spot spot;
};

// Hover, press and drag belong to an ongoing interaction; release and exit end it.
enum class TouchKind { hover, press, drag, release, exit };

struct TouchReport {
    TouchKind kind = TouchKind::hover;
    bool interactionOngoing = false;
    std::vector<TouchedSpot> spots;  // at most one per touchable line, the nearest to the pointer first
    int barGroup = -1;
    int rod = -1;
    int scatterDot = -1;
};

struct XyChartData {
    double minX = 0;
    double maxX = 1;
    double minY = 0;
    double maxY = 1;
    std::vector<LineSeries> lines;
    std::vector<BarGroup> barGroups;
    QFont barLabelFont;  // of the rods' labels
    QColor barLabelColor;
    std::vector<ScatterDot> scatterDots;
    std::optional<int> topDot;  // the scatter dot drawn above all others
    QFont pointLabelFont;
    QColor pointLabelColor;
    AxisSide left;
    AxisSide bottom;
    GridStyle grid;
    BorderStyle border;
    std::vector<ExtraLine> extraLines;
    bool clipToPlot = true;
    bool touchEnabled = true;
    double touchDistance = 10;  // how near a line's spot must be (along x) to count
    TooltipStyle tooltip;
    std::function<std::optional<TooltipItem>(const TouchedSpot&)> lineTooltip;
    std::function<std::optional<TooltipItem>(int group, int rod)> barTooltip;
    std::function<std::optional<TooltipItem>(int dot)> scatterTooltip;
    std::function<void(const TouchReport&)> onTouch;
};

}  // namespace fernhollow::ui::chart
