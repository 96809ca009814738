#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "core/visualization/chart_result_row.h"
#include "core/visualization/visualization_config.h"
#include "ui/visualization/chart_legend.h"
#include "ui/visualization/chart_value_format.h"

namespace fernhollow::ui {

// What the category renderer and its chart builders derive from the rows. The rows keep the
// query's order; nothing here sorts.
class CategoryChartModel {
public:
    CategoryChartModel(const VisualizationConfig& config, const std::vector<ChartResultRow>& rows);

    const VisualizationConfig& config() const { return config_; }
    const std::vector<ChartResultRow>& rows() const { return rows_; }

    // The distinct series in order of first appearance (a missing series is ""); empty when no
    // row has a series.
    const std::vector<std::string>& orderedSeries() const { return series_; }
    // More than one series, or a single non-empty one.
    bool hasSeries() const;
    // The trimmed compare field, when set and some row has a secondary value.
    std::optional<std::string> comparisonField() const;
    // The distinct categories in order of first appearance.
    const std::vector<std::string>& orderedCategories() const { return categories_; }
    // The largest absolute value, 1 when that is 0.
    double maxAbsValue() const;

    std::vector<LegendEntry> legendEntries() const;

    // The format of every value text of the chart: all with the fraction digits the values need.
    const ChartValueFormat& valueFormat() const { return format_; }
    QString valueText(double value) const { return format_.format(value); }
    static ChartValueFormat valueFormatFor(const std::vector<ChartResultRow>& rows);

    struct Values {
        double primary = 0;
        std::optional<double> secondary;
    };
    // (category, series) to the last row's values.
    const Values* valuesAt(const std::string& category, const std::string& series) const;

private:
    const VisualizationConfig& config_;
    const std::vector<ChartResultRow>& rows_;
    std::vector<std::string> series_;
    std::vector<std::string> categories_;
    std::map<std::pair<std::string, std::string>, Values> values_;
    ChartValueFormat format_;
};

}  // namespace fernhollow::ui
