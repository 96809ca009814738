/*
 * Draws a set of points as a scatter or bubble diagram with Qt widgets. New input goes through
 * setInput, which stores it, numbers the groups, finds the span of sizes and has rebuild create
 * the widgets anew. When there are points, rebuild ends in refreshPlot, which turns the stored
 * state into one complete XyChartData for the view. A touch changes only touched_ and runs
 * refreshPlot again, so the widgets stay in place. Dots are handed over in the order of points_,
 * which lets a dot index from the view serve as a point index.
 */
#include "ui/visualization/scatter_chart_renderer.h"

#include <cctype>

#include <algorithm>
#include <cmath>
#include <map>

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/utils/config_text.h"
#include "ui/shell/theme.h"
#include "ui/visualization/chart_frame.h"
#include "ui/visualization/chart_legend.h"
#include "ui/visualization/chart_palette.h"
#include "ui/visualization/chart_text.h"
#include "ui/visualization/drawing/xy_chart_view.h"

namespace fernhollow::ui {
namespace {

constexpr double kBottomReserved = 32;
constexpr double kTitleBand = 22;

QString text(const std::string& value) { return QString::fromStdString(value); }

// A configured opacity of 0 becomes 0.05, so dots and legend swatches keep a trace of colour.
double opacityOf(const VisualizationConfig& config) { return std::clamp(config.pointOpacity, 0.05, 1.0); }

}  // namespace

// The point groups: each trimmed, non-blank group value numbered in order of first appearance.
struct ScatterChartRenderer::Groups {
    // Trimmed group value to its number, which is also its position in `names`.
    std::map<std::string, size_t> numbers;
    std::vector<std::string> names;

    // The number is taken before the push, so both containers must grow together. The values "B",
    // " A ", "B" and "" give B number 0 and A number 1; the repeat and the blank add nothing.
    explicit Groups(const std::vector<ScatterPoint>& points) {
        for (const ScatterPoint& point : points) {
            const std::string group = config_text::trim(point.groupValue.value_or(""));
            if (group.empty() || numbers.contains(group)) continue;
            numbers.emplace(group, names.size());
            names.push_back(group);
        }
    }
    // Trims as the constructor does, or " A " would miss the entry "A". A point without a group
    // gets 0, so without groups all dots share the first palette colour.
    size_t numberOf(const ScatterPoint& point) const {
        const auto it = numbers.find(config_text::trim(point.groupValue.value_or("")));
        return it == numbers.end() ? 0 : it->second;
    }
};

ScatterChartRenderer::ScatterChartRenderer(VisualizationConfig config, std::vector<ScatterPoint> points,
                                           std::optional<ScatterTrendStats> trendStats, bool isTruncated,
                                           QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("scatterChartRenderer"));
    // The layout must exist before setInput runs, because rebuild adds the new body to layout().
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setInput(std::move(config), std::move(points), trendStats, isTruncated);
}

void ScatterChartRenderer::setInput(VisualizationConfig config, std::vector<ScatterPoint> points,
                                    std::optional<ScatterTrendStats> trendStats, bool isTruncated) {
    config_ = std::move(config);
    // Stored before the groups and sizes are worked out, since both read *points_; the parameter
    // has been moved from by then.
    points_ = std::make_shared<const std::vector<ScatterPoint>>(std::move(points));
    trendStats_ = trendStats;
    truncated_ = isTruncated;
    groups_ = std::make_shared<const Groups>(*points_);
    bool any = false;
    for (const ScatterPoint& point : *points_) {
        if (!point.sizeValue) continue;
        // The first size found seeds both ends, because the members may still hold the span of the
        // previous input. Sizes 4, none and 9 give 4 to 9.
        minSize_ = any ? std::min(minSize_, *point.sizeValue) : *point.sizeValue;
        maxSize_ = any ? std::max(maxSize_, *point.sizeValue) : *point.sizeValue;
        any = true;
    }
    // Without a single size the span goes back to 0, so nothing is left over from earlier points.
    if (!any) minSize_ = maxSize_ = 0;
    rebuild();
}

// The order of the steps sets the precedence: the span of the data, then the configured limits
// over it, then zero at ends left open, and last the margins. With x from 10 to 30 and no limits
// the result is 9 to 31; the zero baseline first lowers the minimum to 0, which gives -1.5 to
// 31.5.
ScatterChartRenderer::AxisRanges ScatterChartRenderer::axisRanges(const std::vector<ScatterPoint>& points,
                                                                  const VisualizationConfig& config) {
    AxisRanges r;
    // Without points the defaults of the struct, 0 to 1 on both axes, are returned and configured
    // limits are not applied; front() below needs at least one point.
    if (points.empty()) return r;
    r.minX = r.maxX = points.front().x;
    r.minY = r.maxY = points.front().y;
    for (const ScatterPoint& p : points) {
        r.minX = std::min(r.minX, p.x);
        r.maxX = std::max(r.maxX, p.x);
        r.minY = std::min(r.minY, p.y);
        r.maxY = std::max(r.maxY, p.y);
    }
    if (config.xAxisMin) r.minX = *config.xAxisMin;
    if (config.xAxisMax) r.maxX = *config.xAxisMax;
    if (config.yAxisMin) r.minY = *config.yAxisMin;
    if (config.yAxisMax) r.maxY = *config.yAxisMax;
    // Zero is pulled in only at an end without a configured limit, so a fixed minimum of 5 still
    // leaves the zero line outside the range.
    if (config.showZeroBaseline) {
        if (!config.xAxisMin && r.minX > 0) r.minX = 0;
        if (!config.xAxisMax && r.maxX < 0) r.maxX = 0;
        if (!config.yAxisMin && r.minY > 0) r.minY = 0;
        if (!config.yAxisMax && r.maxY < 0) r.maxY = 0;
    }
    // Puts the ends in ascending order, makes sure they differ, then adds 5% of the width at each
    // end not marked as set by the user.
    const auto settle = [](double& lo, double& hi, bool userLo, bool userHi) {
        if (lo > hi) std::swap(lo, hi);
        // A single value would give a range of no width. All x at 5 become 4 to 6, then 3.9 to 6.1
        // with the margins; two equal configured limits are spread by 1 as well.
        if (lo == hi) {
            hi += 1;
            lo -= 1;
        }
        const double margin = (hi - lo) * 0.05;
        if (!userLo) lo -= margin;
        if (!userHi) hi += margin;
    };
    settle(r.minX, r.maxX, config.xAxisMin.has_value(), config.xAxisMax.has_value());
    settle(r.minY, r.maxY, config.yAxisMin.has_value(), config.yAxisMax.has_value());
    return r;
}

namespace {

// Last words of a field name that make it an identifier rather than a quantity.
constexpr const char* kIdentifierEndings[] = {"id", "no", "nr", "number", "num", "code", "key"};

// Looks for one of the endings as a separate word at the end of the name. The lower-case copy
// serves the comparison, while `field` keeps the capitals that show where a word starts. Only
// trailing spaces are removed, so an index into `name` fits `field` too. "paid" is rejected: its
// "id" follows a letter and starts with a small "i".
bool namesAnIdentifier(const std::string& field) {
    std::string name;
    // std::tolower is undefined for negative char values, which the bytes of UTF-8 text can be,
    // hence the cast.
    for (char c : field) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
    for (const char* ending : kIdentifierEndings) {
        const std::string word(ending);
        if (name.size() < word.size() || name.compare(name.size() - word.size(), word.size(), word) != 0) continue;
        // Where the ending starts: 6 for "VendorID", where the step from "r" to "I" marks a new
        // word. The test for 0 comes first, so `before - 1` is not read at the start of the name.
        const size_t before = name.size() - word.size();
        // The whole name, or a word of it: "id", "vendor_id", "Invoice No", "VendorID".
        if (before == 0 || !std::isalnum(static_cast<unsigned char>(name[before - 1])) ||
            (std::isupper(static_cast<unsigned char>(field[before])) &&
             std::islower(static_cast<unsigned char>(field[before - 1])))) {
            return true;
        }
    }
    return false;
}

}  // namespace

ChartValueFormat ScatterChartRenderer::numberFormat(VisualizationAxisNumberFormat format, const std::string& field) {
    switch (format) {
        case VisualizationAxisNumberFormat::integer: return ChartValueFormat(ChartValueFormat::Pattern::integer);
        case VisualizationAxisNumberFormat::compact: return ChartValueFormat(ChartValueFormat::Pattern::compact);
        case VisualizationAxisNumberFormat::automatic:
            // Only the automatic format looks at the field name; an ordinary field falls through
            // to the decimal pattern.
            if (namesAnIdentifier(field)) return ChartValueFormat(ChartValueFormat::Pattern::ungrouped2);
            [[fallthrough]];
        case VisualizationAxisNumberFormat::decimal: return ChartValueFormat(ChartValueFormat::Pattern::grouped2);
    }
    return ChartValueFormat();
}

// Formats the ends, the quarter points, the middle and, when it is in range, zero, and reserves
// room for the widest of these texts.
double ScatterChartRenderer::yAxisReservedSize(const AxisRanges& r, const ChartValueFormat& format) {
    std::vector<double> values{r.minY, r.maxY, (r.minY + r.maxY) / 2, r.minY + 0.25 * (r.maxY - r.minY),
                               r.minY + 0.75 * (r.maxY - r.minY)};
    if (r.minY <= 0 && r.maxY >= 0) values.push_back(0);
    const QFont font = ChartText::font(ChartTextStyle::labelSmall);
    double widest = 0;
    for (double value : values) widest = std::max(widest, ChartText::measureWidth(format.format(value), font));
    // A widest label of 40 reserves 56 and one of 20 is raised to 48; the cap of 160 keeps long
    // numbers from taking over the plot.
    return std::clamp(widest + 16, 48.0, 160.0);
}

// Crosses the line with the four edges of the range, keeps the crossings on its border and returns
// the outermost two. For y = x with x from 0 to 10 and y from 0 to 5 the crossings are (0,0),
// (10,10), (0,0) and (5,5); the second lies outside and the repeat is dropped, which leaves (0,0)
// to (5,5).
std::optional<std::pair<chart::Spot, chart::Spot>> ScatterChartRenderer::clippedTrendSpots(
    const ScatterTrendStats& stats, const AxisRanges& r) {
    std::vector<chart::Spot> candidates{{r.minX, stats.slope * r.minX + stats.intercept},
                                        {r.maxX, stats.slope * r.maxX + stats.intercept}};
    // For a nearly flat line the division would give huge or infinite x values, so only the left
    // and right edges are tried.
    if (std::fabs(stats.slope) > 1e-12) {
        candidates.push_back({(r.minY - stats.intercept) / stats.slope, r.minY});
        candidates.push_back({(r.maxY - stats.intercept) / stats.slope, r.maxY});
    }
    std::vector<chart::Spot> inside;
    for (const chart::Spot& c : candidates) {
        // The tolerance keeps crossings that rounding has put a hair outside; the clamp then moves
        // them back onto the edge.
        if (c.x < r.minX - 1e-9 || c.x > r.maxX + 1e-9 || c.y < r.minY - 1e-9 || c.y > r.maxY + 1e-9) continue;
        inside.push_back({std::clamp(c.x, r.minX, r.maxX), std::clamp(c.y, r.minY, r.maxY)});
    }
    // Brings the two crossings of a shared corner together, as the comparison with kept.back()
    // needs, and orders the ends from left to right.
    std::sort(inside.begin(), inside.end(), [](const chart::Spot& a, const chart::Spot& b) { return a.x < b.x; });
    std::vector<chart::Spot> kept;
    for (const chart::Spot& c : inside) {
        if (!kept.empty() && std::fabs(c.x - kept.back().x) < 1e-6 && std::fabs(c.y - kept.back().y) < 1e-6) continue;
        kept.push_back(c);
    }
    // A line that misses the area leaves no point and one that touches a corner leaves a single
    // one; neither makes a segment.
    if (kept.size() < 2) return std::nullopt;
    return std::pair{kept.front(), kept.back()};
}

// Bubbles are scaled against the span found by setInput. The touch allowance comes after the
// clamp, so a fixed size of 24 is drawn at 26 when touched.
double ScatterChartRenderer::radiusFor(const ScatterPoint& point, bool touched) const {
    const double base = config_.isBubbleSizing()
                            ? bubbleRadiusForValue(point.sizeValue, minSize_, maxSize_, config_.bubbleMinSize,
                                                   config_.bubbleMaxSize)
                            : std::clamp(config_.pointSize, 2.0, 24.0);
    return touched ? base + 2 : base;
}

QString ScatterChartRenderer::tooltipText(int index) const {
    // An index that does not fit the present points gives an empty text.
    if (index < 0 || index >= static_cast<int>(points_->size())) return {};
    const ScatterPoint& p = (*points_)[static_cast<size_t>(index)];
    const ChartValueFormat xFormat = numberFormat(config_.xAxisNumberFormat, config_.xAxisField);
    const ChartValueFormat yFormat = numberFormat(config_.yAxisNumberFormat, config_.yAxisField);
    QStringList lines;
    lines << text(config_.resolvedXAxisTitle()) + QStringLiteral(": ") + xFormat.format(p.x);
    lines << text(config_.resolvedYAxisTitle()) + QStringLiteral(": ") + yFormat.format(p.y);
    if (p.pointLabel && !p.pointLabel->empty()) lines << QStringLiteral("Label: ") + text(*p.pointLabel);
    if (p.groupValue && !p.groupValue->empty()) lines << QStringLiteral("Group: ") + text(*p.groupValue);
    const bool sizeLine = config_.isBubbleSizing() && !config_text::trim(config_.bubbleSizeField).empty() && p.sizeValue;
    // The size is written in the y-axis format; the configuration used here names formats for the
    // axes only.
    if (sizeLine) lines << text(config_.bubbleSizeField) + QStringLiteral(": ") + yFormat.format(*p.sizeValue);
    for (const auto& [field, value] : p.tooltipValues) {
        // The size already has its own line, so the same field among the tooltip values is passed
        // over.
        if (config_.isBubbleSizing() && p.sizeValue && field == config_.bubbleSizeField) continue;
        lines << text(field) + QStringLiteral(": ") + text(value);
    }
    return lines.join(QLatin1Char('\n'));
}

void ScatterChartRenderer::rebuild() {
    // Deleting the body destroys the plot, legend and text lines under it, so plot_ and legend_
    // are cleared below before anything can use them. On the first call body_ is null, which
    // delete accepts.
    delete body_;
    body_ = new QWidget(this);
    layout()->addWidget(body_);
    plot_ = nullptr;
    legend_ = nullptr;
    // plot_ stays null on this path, which is what makes refreshPlot return at once.
    if (points_->empty()) {
        ChartFrame::emptyMessage(body_, QStringLiteral("No valid points to display."));
        return;
    }
    auto* column = ChartFrame::titledColumn(body_, config_, 2);
    const Theme& theme = Theme::instance();
    // Independent of config_.trendLine: the figures can be shown without the line and the line
    // without the figures.
    if (config_.showTrendStats && trendStats_) {
        const QString stats = QStringLiteral("r = %1 \u00B7 R\u00B2 = %2 \u00B7 n = %3")
                                  .arg(QString::number(trendStats_->r, 'f', 3))
                                  .arg(QString::number(trendStats_->rSquared, 'f', 3))
                                  .arg(trendStats_->n);
        ChartFrame::addLine(*column, stats, ChartText::font(ChartTextStyle::bodySmall, 600),
                            theme.color(ColorRole::primary), 4)
            ->setObjectName(QStringLiteral("scatterStats"));
    }
    if (truncated_) {
        ChartFrame::addLine(*column,
                            QStringLiteral("Preview limited to %1 points for performance.").arg(points_->size()),
                            ChartText::font(ChartTextStyle::labelSmall), ChartText::muted(), 4)
            ->setObjectName(QStringLiteral("scatterTruncated"));
    }
    column->addSpacing(8);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    column->addLayout(row, 1);
    plot_ = new chart::XyChartView(body_);
    plot_->setObjectName(QStringLiteral("scatterPlot"));
    row->addWidget(plot_, 1);
    if (!groups_->names.empty() && config_.showLegend) {
        std::vector<LegendEntry> entries;
        // The swatches use the same opacity as the dots, on a scale to 255: 0.5 becomes 128.
        const int alpha = static_cast<int>(std::lround(opacityOf(config_) * 255));
        // Group i takes palette colour i, the number that numberOf gives its dots, so swatches and
        // dots match.
        for (size_t i = 0; i < groups_->names.size(); ++i) {
            QColor color = ChartPalette::color(i);
            color.setAlpha(alpha);
            entries.push_back({color, false, text(groups_->names[i]), LegendEntry::Swatch::circle});
        }
        legend_ = new ChartLegend(std::move(entries), ChartLegend::Flow::column, body_);
        legend_->setVerticallyCentred(true);
        legend_->setFixedWidth(kLegendWidth);
        row->addWidget(legend_);
    }
    refreshPlot();
    body_->show();
}

// Describes the whole plot afresh from the members. It neither creates nor deletes widgets, which
// matters because a touch reported by the view itself leads here.
void ScatterChartRenderer::refreshPlot() {
    if (!plot_) return;
    const Theme& theme = Theme::instance();
    // One set of ranges serves the plot limits, the width of the y-axis labels and the clipping of
    // the trend line, so the three agree.
    const AxisRanges ranges = axisRanges(*points_, config_);
    const ChartValueFormat xFormat = numberFormat(config_.xAxisNumberFormat, config_.xAxisField);
    const ChartValueFormat yFormat = numberFormat(config_.yAxisNumberFormat, config_.yAxisField);
    const QFont labelFont = ChartText::font(ChartTextStyle::labelSmall);
    const QFont titleFont = ChartText::font(ChartTextStyle::bodySmall);
    const QColor onSurface = theme.color(ColorRole::onSurface);
    const double opacity = opacityOf(config_);

    chart::XyChartData data;
    data.minX = ranges.minX;
    data.maxX = ranges.maxX;
    data.minY = ranges.minY;
    data.maxY = ranges.maxY;
    const bool labels = config_.showPointLabels && !config_text::trim(config_.pointLabelField).empty();
    data.scatterDots.reserve(points_->size());
    for (size_t i = 0; i < points_->size(); ++i) {
        const ScatterPoint& p = (*points_)[i];
        const bool touched = touched_ == static_cast<int>(i);
        QColor color = ChartPalette::color(groups_->numberOf(p));
        color.setAlphaF(static_cast<float>(opacity));
        chart::ScatterDot dot{p.x, p.y, radiusFor(p, touched), color, touched ? 1.5 : 0, onSurface, {}};
        if (labels) dot.label = text(p.pointLabel.value_or(""));
        data.scatterDots.push_back(std::move(dot));
    }
    // touched_ outlives setInput, so after a shorter input it may lie past the last point; no top
    // dot is set then.
    if (touched_ && *touched_ >= 0 && *touched_ < static_cast<int>(points_->size())) data.topDot = touched_;
    data.pointLabelFont = labelFont;
    data.pointLabelColor = onSurface;

    const auto axis = [&](const ChartValueFormat& format, double reserved, Qt::Alignment alignment,
                          const std::string& title) {
        chart::AxisSide side;
        side.showLabels = true;
        side.reservedSize = reserved;
        side.labelMinMax = false;
        side.labelSpace = 8;
        // Captures by value, since the function is kept in the chart data after refreshPlot has
        // returned.
        side.label = [format, labelFont, onSurface, alignment](double value) -> std::optional<chart::AxisLabel> {
            return chart::AxisLabel{format.format(value), labelFont, onSurface, alignment, 0};
        };
        side.title = text(title);
        side.titleFont = titleFont;
        side.titleColor = onSurface;
        side.titleSize = kTitleBand;
        return side;
    };
    data.bottom = axis(xFormat, kBottomReserved, Qt::AlignHCenter, config_.resolvedXAxisTitle());
    data.left = axis(yFormat, yAxisReservedSize(ranges, yFormat), Qt::AlignRight, config_.resolvedYAxisTitle());
    QColor grid = theme.color(ColorRole::outlineVariant);
    grid.setAlphaF(0.6f);
    data.grid = {config_.showGridlines, config_.showGridlines, grid, 1, {}};
    QColor border = theme.color(ColorRole::outline);
    border.setAlphaF(0.4f);
    data.border = {true, border, 1};
    if (config_.showZeroBaseline) {
        QColor zero = onSurface;
        zero.setAlphaF(0.55f);
        data.extraLines = {{true, 0, zero, 1}, {false, 0, zero, 1}};
    }
    QColor tip = theme.color(ColorRole::inverseSurface);
    tip.setAlphaF(0.92f);
    data.tooltip = {tip, 16, 8, 8, 120, 4};
    const QFont tipFont = ChartText::font(ChartTextStyle::bodySmall);
    const QColor tipColor = theme.color(ColorRole::onInverseSurface);
    data.scatterTooltip = [this, tipFont, tipColor](int dot) -> std::optional<chart::TooltipItem> {
        return chart::TooltipItem{tooltipText(dot), tipFont, tipColor};
    };
    if (config_.trendLine == ScatterTrendLine::linear && trendStats_) {
        // No line is added when it misses the visible ranges, for example after the user has
        // narrowed them.
        if (const auto ends = clippedTrendSpots(*trendStats_, ranges)) {
            chart::LineSeries trend;
            trend.spots = {ends->first, ends->second};
            trend.color = theme.color(ColorRole::error);
            trend.width = 2;
            trend.touchable = false;
            data.lines.push_back(std::move(trend));
        }
    }
    data.onTouch = [this](const chart::TouchReport& touch) {
        // A finished interaction, or one with no dot under it (a negative index), clears the
        // touch.
        const std::optional<int> next =
            touch.interactionOngoing && touch.scatterDot >= 0 ? std::optional(touch.scatterDot) : std::nullopt;
        // Without this test each report over the same dot would build and set the full data again.
        if (next == touched_) return;
        touched_ = next;
        refreshPlot();
    };
    plot_->setData(std::move(data));
}

}  // namespace fernhollow::ui
