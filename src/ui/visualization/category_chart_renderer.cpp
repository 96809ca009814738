/*
 * Builds the widget for one category chart from a configuration and its rows, with title, headline
 * and an optional legend. New input discards the whole body and builds it again, while a touch
 * changes only the state and refreshes the headline and chart in place. A bar list reports a
 * touched row index through its callback. Columns, lines and areas get new data and a layout hook
 * at each refresh, and their touches return through a sink that ends in setState.
 */
#include "ui/visualization/category_chart_renderer.h"

#include <cmath>

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/shell/theme.h"
#include "ui/visualization/bar_list_view.h"
#include "ui/visualization/category_chart_model.h"
#include "ui/visualization/chart_frame.h"
#include "ui/visualization/chart_legend.h"
#include "ui/visualization/chart_text.h"
#include "ui/visualization/chart_value_format.h"
#include "ui/visualization/column_chart.h"
#include "ui/visualization/drawing/xy_chart_view.h"
#include "ui/visualization/line_area_chart.h"

namespace fernhollow::ui {

CategoryChartRenderer::CategoryChartRenderer(VisualizationConfig config, std::vector<ChartResultRow> rows,
                                             QWidget* parent)
    : QWidget(parent), config_(std::move(config)), rows_(std::move(rows)) {
    setObjectName(QStringLiteral("categoryChartRenderer"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    rebuild();
}

void CategoryChartRenderer::setInput(VisualizationConfig config, std::vector<ChartResultRow> rows) {
    config_ = std::move(config);
    rows_ = std::move(rows);
    rebuild();
}

QString CategoryChartRenderer::headline() const {
    // Tests isHidden rather than isVisible, so the text can be read even before the window itself
    // is on screen.
    return headline_ && !headline_->isHidden() ? headline_->text() : QString();
}

std::optional<QString> CategoryChartRenderer::headlineText() const {
    if (state_.touchedLabel) return state_.touchedLabel;
    // The state outlives setInput, so the index may belong to an earlier, longer set of rows.
    // Index 5 kept from ten rows fails the test against three new rows, and the headline stays
    // empty.
    if (state_.touchedIndex && *state_.touchedIndex >= 0 && *state_.touchedIndex < static_cast<int>(rows_.size()) &&
        !state_.touchedSeries) {
        const ChartResultRow& row = rows_[static_cast<size_t>(*state_.touchedIndex)];
        // The format comes from all the rows, not just this one, so the headline shows the same
        // number of fraction digits as the chart's other values.
        return QString::fromStdString(row.category) + QStringLiteral(": ") +
               CategoryChartModel::valueFormatFor(rows_).format(row.value);
    }
    return std::nullopt;
}

void CategoryChartRenderer::rebuild() {
    // Deleting the body also deletes the title, headline, legend and chart inside it. Their
    // pointers are reset below before the early return for empty rows, so refreshChart and the
    // accessors find null, not deleted widgets.
    delete body_;
    body_ = new QWidget(this);
    layout_->addWidget(body_);
    headline_ = nullptr;
    legend_ = nullptr;
    chart_ = nullptr;
    if (rows_.empty()) {
        ChartFrame::emptyMessage(body_, QStringLiteral("No data is available for the selected fields."));
        return;
    }
    auto* column = ChartFrame::titledColumn(body_, config_);
    headline_ = ChartFrame::addHeadline(*column);
    auto* area = new QHBoxLayout;
    area->setContentsMargins(0, 8, 0, 0);
    area->setSpacing(12);
    column->addLayout(area, 1);

    const CategoryChartModel model(config_, rows_);
    switch (config_.chartType) {
        case VisualizationChartType::bar:
            chart_ = new BarListView(rows_, config_.showValue, state_.touchedIndex,
                                     [this](std::optional<int> index) {
                                         // Starts from a copy of the state, so only the index
                                         // changes.
                                         CategoryChartState next = state_;
                                         next.touchedIndex = index;
                                         setState(next);
                                     },
                                     body_);
            break;
        case VisualizationChartType::column:
        case VisualizationChartType::line:
        case VisualizationChartType::area:
            chart_ = new chart::XyChartView(body_);
            chart_->setObjectName(QStringLiteral("categoryPlot"));
            break;
        case VisualizationChartType::pie:
        case VisualizationChartType::scatter:
            // A widget of no size stands in here so that the layout has something to hold. It
            // matches neither cast in refreshChart, so nothing is drawn in it.
            chart_ = new QWidget(body_);
            chart_->setFixedSize(0, 0);
            break;
    }
    area->addWidget(chart_, 1);
    if (config_.showLegend) {
        legend_ = new ChartLegend(model.legendEntries(), ChartLegend::Flow::column, body_);
        // The width is rounded up so the labels keep the room they were measured for: 163.2
        // becomes 164.
        legend_->setFixedWidth(static_cast<int>(std::ceil(legend_->columnWidthFor(kLegendWidth, kLegendMaxWidth))));
        area->addWidget(legend_);
    }
    refreshChart();
    body_->show();
}

void CategoryChartRenderer::setState(CategoryChartState state) {
    state_ = std::move(state);
    refreshChart();
}

void CategoryChartRenderer::refreshChart() {
    if (headline_) {
        const std::optional<QString> text = headlineText();
        headline_->setText(text.value_or(QString()));
        headline_->setVisible(text.has_value());
    }
    // A null chart_ makes both casts give null, so a touch without rows ends here without effect.
    if (auto* bars = qobject_cast<BarListView*>(chart_)) {
        bars->setTouched(state_.touchedIndex);
        return;
    }
    auto* plot = qobject_cast<chart::XyChartView*>(chart_);
    if (!plot) return;
    const CategoryChartModel model(config_, rows_);
    const CategoryStateSink sink = [this](CategoryChartState next) { setState(std::move(next)); };
    CategoryChartParts parts = config_.chartType == VisualizationChartType::column
                                   ? buildVerticalColumns(model, state_, sink)
                                   : buildLineOrArea(model, state_, config_.chartType == VisualizationChartType::area, sink);
    plot->setData(std::move(parts.data), std::move(parts.layoutHook));
}

}  // namespace fernhollow::ui
