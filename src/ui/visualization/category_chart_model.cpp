/*
 * Turns flat result rows into what a category chart needs: distinct categories and series in order
 * of first appearance, values looked up by the pair of both, one number format and the legend. The
 * constructor does all the grouping; the methods only read its results.
 */
#include "ui/visualization/category_chart_model.h"

#include <algorithm>
#include <cmath>

#include "core/utils/config_text.h"
#include "ui/visualization/chart_palette.h"
#include "ui/visualization/chart_value_format.h"

namespace fernhollow::ui {

CategoryChartModel::CategoryChartModel(const VisualizationConfig& config, const std::vector<ChartResultRow>& rows)
    : config_(config), rows_(rows) {
    // As soon as one row has a series, rows without one form a series named by the empty string.
    // If none has, series_ stays empty, yet the values are still stored under that empty name.
    const bool anySeries = std::any_of(rows.begin(), rows.end(), [](const auto& row) { return row.series.has_value(); });
    for (const ChartResultRow& row : rows) {
        const std::string series = row.series.value_or("");
        if (anySeries && std::find(series_.begin(), series_.end(), series) == series_.end()) series_.push_back(series);
        if (std::find(categories_.begin(), categories_.end(), row.category) == categories_.end()) {
            categories_.push_back(row.category);
        }
        // A second row with the same category and series overwrites the first; nothing is summed.
        values_[{row.category, series}] = Values{row.value, row.secondaryValue};
    }
    format_ = valueFormatFor(rows);
}

// Comparison values count too, so both kinds share one format. Being static, it also serves
// BarListView, which has no model.
ChartValueFormat CategoryChartModel::valueFormatFor(const std::vector<ChartResultRow>& rows) {
    std::vector<double> values;
    for (const ChartResultRow& row : rows) {
        values.push_back(row.value);
        if (row.secondaryValue) values.push_back(*row.secondaryValue);
    }
    return ChartValueFormat::forValues(values);
}

bool CategoryChartModel::hasSeries() const {
    // A single series with an empty name counts as none, while one named series is enough.
    return !series_.empty() && (series_.size() > 1 || !series_.front().empty());
}

// Needs both a field name that is not blank and at least one row with a second value.
std::optional<std::string> CategoryChartModel::comparisonField() const {
    const std::string field = config_text::trim(config_.secondaryValueField);
    if (field.empty()) return std::nullopt;
    const bool any = std::any_of(rows_.begin(), rows_.end(), [](const auto& row) { return row.secondaryValue.has_value(); });
    return any ? std::optional(field) : std::nullopt;
}

double CategoryChartModel::maxAbsValue() const {
    double largest = 0;
    for (const ChartResultRow& row : rows_) largest = std::max(largest, std::fabs(row.value));
    // The result is never 0, so it can serve as a divisor. Second values are not considered.
    return largest == 0 ? 1 : largest;
}

// Returns nullptr for a pair that no row had. For rows without a series, pass the empty string;
// the pointer leads into values_ and must not outlive the model.
const CategoryChartModel::Values* CategoryChartModel::valuesAt(const std::string& category,
                                                               const std::string& series) const {
    const auto it = values_.find({category, series});
    return it == values_.end() ? nullptr : &it->second;
}

std::vector<LegendEntry> CategoryChartModel::legendEntries() const {
    std::vector<LegendEntry> entries;
    const bool series = hasSeries();
    const std::optional<std::string> comparison = comparisonField();
    // A single line or area is one thing drawn: one entry, not one per category (a year of days
    // made a legend of hundreds of squares in colours the line never uses).
    const bool singleLine =
        config_.chartType == VisualizationChartType::line || config_.chartType == VisualizationChartType::area;
    if (series || comparison || singleLine) {
        // Without series, one empty name makes the loop run once, for the value field's entry.
        const std::vector<std::string> names = series ? series_ : std::vector<std::string>{""};
        for (size_t i = 0; i < names.size(); ++i) {
            QString label;
            if (series) {
                label = names[i].empty() ? QStringLiteral("(blank)") : QString::fromStdString(names[i]);
            } else {
                label = config_.valueField.empty() ? QStringLiteral("Value") : QString::fromStdString(config_.valueField);
            }
            entries.push_back({ChartPalette::color(i), false, label, LegendEntry::Swatch::line});
            if (comparison) {
                // Series "North" with field "Target" reads "North · Target"; a blank series shows
                // the field alone.
                const QString compare = series && !names[i].empty()
                                            ? QString::fromStdString(names[i] + " \u00B7 " + *comparison)
                                            : QString::fromStdString(*comparison);
                entries.push_back({ChartPalette::comparison(), true, compare, LegendEntry::Swatch::line});
            }
        }
        return entries;
    }
    // One entry per row, coloured by row index, which matches the bars in BarListView.
    for (size_t i = 0; i < rows_.size(); ++i) {
        QString label = QString::fromStdString(rows_[i].category);
        if (config_.showValue) label += QStringLiteral(" (") + valueText(rows_[i].value) + QStringLiteral(")");
        entries.push_back({ChartPalette::color(i), false, label, LegendEntry::Swatch::square});
    }
    return entries;
}

}  // namespace fernhollow::ui
