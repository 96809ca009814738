/*
 * Builds the SQL for scatter and bubble charts and turns its rows back into points. build and
 * parseRows agree through the column aliases: x, y, group_value, point_label, size_value and the
 * tip_ columns that tooltipColumns assigns from the configuration. Both calls therefore need the
 * same configuration, or tooltip texts land under wrong names or go missing. Points keep the order
 * of the rows.
 */
#include "core/visualization/scatter_query_builder.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "core/sql_utils/sql_quoting.h"
#include "core/utils/config_text.h"
#include "core/visualization/chart_result_row.h"

namespace fernhollow {

namespace {

using config_text::isBlank;
using config_text::trim;

// Each non-blank tooltip entry, trimmed, with the column it is queried as (tip_ and its place in
// the list, so that the query and the reading agree even when a blank entry sits between).
std::vector<std::pair<std::string, std::string>> tooltipColumns(const VisualizationConfig& config) {
    std::vector<std::pair<std::string, std::string>> columns;
    for (size_t i = 0; i < config.tooltipFields.size(); ++i) {
        if (!isBlank(config.tooltipFields[i])) {
            // Entries "a", "" and "b" give tip_0 for a and tip_2 for b.
            columns.emplace_back(trim(config.tooltipFields[i]), "tip_" + std::to_string(i));
        }
    }
    return columns;
}

std::optional<double> finiteNumber(const DbValue* value) {
    if (!value) return std::nullopt;
    const auto number = chartNumber(*value);
    // NaN and infinity are valid doubles to chartNumber, so they have to be rejected here.
    if (!number || !std::isfinite(*number)) return std::nullopt;
    return number;
}

// The shortest decimal text that reads back as the number; whole numbers keep a ".0".
std::string shortestRealText(double value) {
    char buffer[64];
    // The shortest form of a double fits well within 64 characters, so only the end pointer is
    // used.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    std::string text(buffer, end);
    // 3 becomes "3.0", while "0.5" and "1e+20" already show that they are real numbers.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

// A field listed twice keeps its first position and takes the later text, so a name appears once
// in the tooltip.
void setTooltip(std::vector<std::pair<std::string, std::string>>& tips, const std::string& name, std::string text) {
    for (auto& [existing, value] : tips) {
        if (existing == name) {
            value = std::move(text);
            return;
        }
    }
    tips.emplace_back(name, std::move(text));
}

}  // namespace

std::string ScatterQueryBuilder::build(const VisualizationConfig& config, std::optional<long long> limit) {
    if (!config.hasRequiredFields() || config.chartType != VisualizationChartType::scatter) {
        // Decides only the wording of the error. A chart of another type gets the axis message
        // even when its own fields are complete.
        const bool bubble = config.chartType == VisualizationChartType::scatter &&
                            config.pointStyle == ScatterPointStyle::sizeByField;
        throw std::invalid_argument(bubble ? "X-axis, Y-axis, and Bubble Size fields are required."
                                           : "X-axis and Y-axis fields are required for scatter.");
    }
    const std::string x = quoteFieldName(config.xAxisField);
    const std::string y = quoteFieldName(config.yAxisField);
    // TRY_CAST gives NULL where CAST would fail the whole query, so an unreadable coordinate costs
    // only its own row.
    std::string sql = "SELECT\n    TRY_CAST(" + x + " AS DOUBLE) AS x,\n    TRY_CAST(" + y + " AS DOUBLE) AS y";
    const auto item = [&sql](const std::string& text) { sql += ",\n    " + text; };
    if (!isBlank(config.groupField)) item("CAST(" + quoteFieldName(config.groupField) + " AS VARCHAR) AS group_value");
    if (!isBlank(config.pointLabelField)) {
        item("CAST(" + quoteFieldName(config.pointLabelField) + " AS VARCHAR) AS point_label");
    }
    if (config.pointStyle == ScatterPointStyle::sizeByField && !isBlank(config.bubbleSizeField)) {
        item("TRY_CAST(" + quoteFieldName(config.bubbleSizeField) + " AS DOUBLE) AS size_value");
    }
    for (const auto& [name, column] : tooltipColumns(config)) {
        item("CAST(" + quoteFieldName(name) + " AS VARCHAR) AS " + column);
    }
    sql += "\nFROM " + quoteTableName(config.sourceTable);
    // Filtering in the query keeps rows without coordinates from using up the limit.
    sql += "\nWHERE TRY_CAST(" + x + " AS DOUBLE) IS NOT NULL";
    sql += "\n  AND TRY_CAST(" + y + " AS DOUBLE) IS NOT NULL";
    // A limit of zero or less is treated as no limit.
    if (limit && *limit > 0) sql += "\nLIMIT " + std::to_string(*limit);
    return trim(sql);
}

std::vector<ScatterPoint> ScatterQueryBuilder::parseRows(const std::vector<DbRow>& rows,
                                                         const VisualizationConfig& config) {
    const auto tips = tooltipColumns(config);
    const bool sizesBubbles = config.isBubbleSizing();
    std::vector<ScatterPoint> points;
    points.reserve(rows.size());
    for (const DbRow& row : rows) {
        const auto x = finiteNumber(row.findIgnoringCase("x"));
        const auto y = finiteNumber(row.findIgnoringCase("y"));
        // NaN and infinity pass the query's NOT NULL test and are dropped here, so there can be
        // fewer points than rows.
        if (!x || !y) continue;
        ScatterPoint point;
        point.x = *x;
        point.y = *y;
        // A null group leaves groupValue unset; text that is empty after trimming becomes
        // "(blank)".
        if (const DbValue* group = row.findIgnoringCase("group_value"); group && !isNull(*group)) {
            const std::string text = trim(dbValueText(*group));
            point.groupValue = text.empty() ? "(blank)" : text;
        }
        if (const DbValue* label = row.findIgnoringCase("point_label"); label && !isNull(*label)) {
            const std::string text = trim(dbValueText(*label));
            if (!text.empty()) point.pointLabel = text;
        }
        if (sizesBubbles) point.sizeValue = finiteNumber(row.findIgnoringCase("size_value"));
        for (const auto& [name, column] : tips) {
            const DbValue* tip = row.findIgnoringCase(column);
            // Null values are left out of the tooltip, so two points of one chart can have
            // different numbers of entries.
            if (tip && !isNull(*tip)) setTooltip(point.tooltipValues, name, dbValueText(*tip));
        }
        if (sizesBubbles && !isBlank(config.bubbleSizeField) && point.sizeValue) {
            // The size joins the tooltip as its last entry unless an entry with exactly that field
            // name is already there, which would show the same field twice.
            bool listed = false;
            for (const auto& entry : point.tooltipValues) listed = listed || entry.first == config.bubbleSizeField;
            if (!listed) point.tooltipValues.emplace_back(config.bubbleSizeField, shortestRealText(*point.sizeValue));
        }
        points.push_back(std::move(point));
    }
    return points;
}

}  // namespace fernhollow
