#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QString>
#include <QWidget>

#include "core/visualization/scatter_point.h"
#include "core/visualization/scatter_trend_stats.h"
#include "core/visualization/visualization_config.h"
#include "ui/visualization/chart_value_format.h"
#include "ui/visualization/drawing/xy_chart_data.h"

namespace fernhollow::ui {

class ChartLegend;
namespace chart {
class XyChartView;
}

// The scatter diagram of a visualization, a bubble chart when points are sized by a field.
//
//   auto* scatter = new ScatterChartRenderer(config, points, ScatterTrendStats::fromPoints(points),
//                                            points.size() >= limit, parent);
//   scatter->setInput(config, points, stats, truncated);   // keeps what is touched
//
// Above the plot: the title, the subtitle, the statistics line "r = … · R² = … · n = …" (when
// the configuration shows statistics and some are given) and the truncation note. The plot
// carries axis labels in the configured number formats, axis titles, gridlines, zero baselines,
// point labels, the trend line clipped to the visible ranges and a tooltip per point; a legend of
// the point groups stands at its right. It fills the box its host gives it (the host bounds its
// width and height). Without points it shows only "No valid points to display.".
class ScatterChartRenderer : public QWidget {
    Q_OBJECT
public:
    ScatterChartRenderer(VisualizationConfig config, std::vector<ScatterPoint> points,
                         std::optional<ScatterTrendStats> trendStats, bool isTruncated, QWidget* parent = nullptr);

    void setInput(VisualizationConfig config, std::vector<ScatterPoint> points,
                  std::optional<ScatterTrendStats> trendStats, bool isTruncated);

    std::optional<int> touchedIndex() const { return touched_; }
    chart::XyChartView* plot() const { return plot_; }
    ChartLegend* legend() const { return legend_; }
    // The tooltip of point `index`.
    QString tooltipText(int index) const;

    struct AxisRanges {
        double minX = 0;
        double maxX = 1;
        double minY = 0;
        double maxY = 1;
    };
    static AxisRanges axisRanges(const std::vector<ScatterPoint>& points, const VisualizationConfig& config);
    // The axis format; Automatic writes the values of an identifier field (a name ending in id, no,
    // number, code or key) without thousands separators: invoice 1005, not 1,005.
    static ChartValueFormat numberFormat(VisualizationAxisNumberFormat format, const std::string& field = {});
    static double yAxisReservedSize(const AxisRanges& ranges, const ChartValueFormat& format);
    // The trend line's ends inside the ranges, or none when it misses them.
    static std::optional<std::pair<chart::Spot, chart::Spot>> clippedTrendSpots(const ScatterTrendStats& stats,
                                                                              const AxisRanges& ranges);
    static constexpr int kLegendWidth = 160;

private:
    struct Groups;
    void rebuild();
    void refreshPlot();
    double radiusFor(const ScatterPoint& point, bool touched) const;

    VisualizationConfig config_;
    std::shared_ptr<const std::vector<ScatterPoint>> points_;
    std::optional<ScatterTrendStats> trendStats_;
    bool truncated_ = false;
    std::optional<int> touched_;
    std::shared_ptr<const Groups> groups_;
    double minSize_ = 0;
    double maxSize_ = 0;
    QWidget* body_ = nullptr;
    chart::XyChartView* plot_ = nullptr;
    ChartLegend* legend_ = nullptr;
};

}  // namespace fernhollow::ui
