/*
 * Assembles the aggregation SQL line by line and joins the lines at the end. Category and value
 * are always selected; series and compare columns are added only for line and area charts, and an
 * empty string in either variable stands for its absence in the later steps. The column aliases
 * are what ChartResultRow::fromQueryRow looks for, so both must change together.
 */
#include "core/visualization/pie_aggregation_query_builder.h"

#include <stdexcept>
#include <vector>

#include "core/sql_utils/sql_quoting.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

using config_text::isBlank;
using config_text::trim;

// The cast lets TRIM work on columns that are not text, such as numbers and dates; text made only
// of spaces counts as blank.
std::string notBlankCondition(const std::string& quoted) {
    return quoted + " IS NOT NULL AND TRIM(CAST(" + quoted + " AS VARCHAR)) <> ''";
}

bool isLineOrArea(VisualizationChartType type) {
    return type == VisualizationChartType::line || type == VisualizationChartType::area;
}

}  // namespace

std::string PieAggregationQueryBuilder::build(const VisualizationConfig& config) {
    if (!config.hasRequiredFields()) throw std::invalid_argument("Category and value fields are required.");
    const std::string table = quoteTableName(config.sourceTable);
    const std::string category = quoteFieldName(config.categoryField);
    const std::string value = quoteFieldName(config.valueField);
    const std::string aggregate(sqlFunction(config.aggregation));
    const bool lineOrArea = isLineOrArea(config.chartType);
    // A group field set on a bar, column or pie chart is ignored, which keeps those at one row per
    // category.
    const std::string series = lineOrArea && !isBlank(config.groupField) ? quoteFieldName(trim(config.groupField)) : "";
    const std::string compare =
        lineOrArea && !isBlank(config.secondaryValueField) ? quoteFieldName(trim(config.secondaryValueField)) : "";

    std::vector<std::string> lines = {"SELECT", "    " + category + " AS category,"};
    if (!series.empty()) lines.push_back("    CAST(" + series + " AS VARCHAR) AS series,");
    lines.push_back("    " + aggregate + "(" + value + ") AS value" + (compare.empty() ? "" : ","));
    if (!compare.empty()) lines.push_back("    " + aggregate + "(" + compare + ") AS secondary_value");
    lines.push_back("FROM " + table);
    std::string filter;
    if (config.excludeBlankCategories) {
        filter = "WHERE " + notBlankCondition(category);
        // Rows with a blank series go too, so no unnamed series reaches the chart.
        if (!series.empty()) filter += " AND " + notBlankCondition(series);
    }
    lines.push_back(filter);
    lines.push_back("GROUP BY " + category + (series.empty() ? "" : ", " + series));
    // Line and area charts follow the category order, then the series; sortDescending affects the
    // other types only.
    if (lineOrArea) {
        lines.push_back("ORDER BY " + category + " ASC" + (series.empty() ? "" : ", " + series + " ASC") + ";");
    } else {
        lines.push_back(std::string("ORDER BY value ") + (config.sortDescending ? "DESC" : "ASC") + ";");
    }
    return trim(config_text::join(lines, "\n"));
}

}  // namespace fernhollow
