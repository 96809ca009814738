#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace fernhollow {

// The chart model's enumerations. Members keep their stored order; each has a stored identifier
// (enumId), a display name for the editor's choices, and a lenient reader (…FromId).
enum class VisualizationChartType { bar, column, line, area, pie, scatter };
enum class VisualizationAggregation { sum, count, average, minimum, maximum };
enum class VisualizationLineStyle { straight, smooth, stepped };
enum class ScatterPointStyle { fixedSize, sizeByField };
// `automatic` is stored as "auto" (a C++ keyword cannot name the member).
enum class VisualizationAxisNumberFormat { automatic, integer, decimal, compact };
enum class ScatterTrendLine { none, linear };

std::string_view enumId(VisualizationChartType value);
std::string_view enumId(VisualizationAggregation value);
std::string_view enumId(VisualizationLineStyle value);
std::string_view enumId(ScatterPointStyle value);
std::string_view enumId(VisualizationAxisNumberFormat value);
std::string_view enumId(ScatterTrendLine value);

std::string_view displayName(VisualizationChartType value);
std::string_view displayName(VisualizationAggregation value);
std::string_view displayName(VisualizationLineStyle value);
std::string_view displayName(ScatterPointStyle value);
std::string_view displayName(VisualizationAxisNumberFormat value);
std::string_view displayName(ScatterTrendLine value);

// "VisualizationChartType.bar": the text form for diagnostics.
std::string diagnosticName(VisualizationChartType value);
std::string diagnosticName(VisualizationAggregation value);
std::string diagnosticName(VisualizationLineStyle value);
std::string diagnosticName(ScatterPointStyle value);
std::string diagnosticName(VisualizationAxisNumberFormat value);
std::string diagnosticName(ScatterTrendLine value);

// Trimmed and lower-cased, then matched against the identifiers and their extra readings; no
// match gives the enumeration's default (pie, sum, straight, fixedSize, auto, none).
VisualizationChartType visualizationChartTypeFromId(std::string_view id);
VisualizationAggregation visualizationAggregationFromId(std::string_view id);
VisualizationLineStyle visualizationLineStyleFromId(std::string_view id);
ScatterPointStyle scatterPointStyleFromId(std::string_view id);
VisualizationAxisNumberFormat visualizationAxisNumberFormatFromId(std::string_view id);
ScatterTrendLine scatterTrendLineFromId(std::string_view id);

// Every member in its stored order (the editor's choice lists).
template <class E>
std::vector<E> enumMembers();
template <> std::vector<VisualizationChartType> enumMembers<VisualizationChartType>();
template <> std::vector<VisualizationAggregation> enumMembers<VisualizationAggregation>();
template <> std::vector<VisualizationLineStyle> enumMembers<VisualizationLineStyle>();
template <> std::vector<ScatterPointStyle> enumMembers<ScatterPointStyle>();
template <> std::vector<VisualizationAxisNumberFormat> enumMembers<VisualizationAxisNumberFormat>();
template <> std::vector<ScatterTrendLine> enumMembers<ScatterTrendLine>();

// SUM, COUNT, AVG, MIN or MAX.
std::string_view sqlFunction(VisualizationAggregation aggregation);

struct VisualizationConfigChanges;

// The settings of one chart. A value: edits make a new configuration through copyWith.
struct VisualizationConfig {
    explicit VisualizationConfig(std::string sourceTable = "");

    VisualizationChartType chartType = VisualizationChartType::pie;
    std::string sourceTable;
    std::optional<std::string> title;  // none or blank: resolvedTitle derives one
    std::optional<std::string> subtitle;
    std::string categoryField;
    std::string valueField;
    std::string secondaryValueField;  // the compare field (line and area charts)
    VisualizationAggregation aggregation = VisualizationAggregation::sum;
    bool showPercentage = true;
    bool showValue = false;
    bool excludeBlankCategories = true;
    bool sortDescending = true;
    bool donutHole = false;
    VisualizationLineStyle lineStyle = VisualizationLineStyle::straight;
    bool showLegend = true;
    std::string xAxisField;
    std::string yAxisField;
    std::string groupField;  // line/area: series field; scatter: colour field
    std::string pointLabelField;
    std::vector<std::string> tooltipFields;  // no entry is blank after reading
    ScatterPointStyle pointStyle = ScatterPointStyle::fixedSize;
    double pointSize = 6.0;
    std::string bubbleSizeField;
    double bubbleMinSize = 4.0;
    double bubbleMaxSize = 20.0;
    double pointOpacity = 0.75;
    bool showGridlines = true;
    bool showPointLabels = false;
    bool showTrendStats = false;
    std::optional<std::string> xAxisTitle;
    std::optional<std::string> yAxisTitle;
    std::optional<double> xAxisMin;
    std::optional<double> xAxisMax;
    std::optional<double> yAxisMin;
    std::optional<double> yAxisMax;
    VisualizationAxisNumberFormat xAxisNumberFormat = VisualizationAxisNumberFormat::automatic;
    VisualizationAxisNumberFormat yAxisNumberFormat = VisualizationAxisNumberFormat::automatic;
    bool showZeroBaseline = false;
    ScatterTrendLine trendLine = ScatterTrendLine::none;
    std::optional<double> correlationCoefficient;
    std::optional<double> rSquared;

    // Never fails: a missing, null or unreadable value takes its default; a missing sourceTable
    // takes the fallback name. A value that is not an object reads as an empty object.
    static VisualizationConfig fromJson(const nlohmann::ordered_json& object, const std::string& fallbackTable);
    // All 41 keys in their fixed order; absent optionals are null.
    nlohmann::ordered_json toJson() const;

    // A copy with the given fields replaced; a clear flag wins over a value for its field.
    VisualizationConfig copyWith(const VisualizationConfigChanges& changes) const;

    bool hasRequiredFields() const;
    bool isCategoryChart() const { return chartType != VisualizationChartType::scatter; }
    bool isBubbleSizing() const {
        return chartType == VisualizationChartType::scatter && pointStyle == ScatterPointStyle::sizeByField;
    }
    std::string resolvedTitle() const;
    std::string resolvedXAxisTitle() const;
    std::string resolvedYAxisTitle() const;
};

// The arguments of copyWith: a field left unset keeps its value. Use designated initializers,
// e.g. config.copyWith({.chartType = VisualizationChartType::bar, .clearTitle = true}).
struct VisualizationConfigChanges {
    std::optional<VisualizationChartType> chartType{};
    std::optional<std::string> sourceTable{};
    std::optional<std::string> title{};
    std::optional<std::string> subtitle{};
    std::optional<std::string> categoryField{};
    std::optional<std::string> valueField{};
    std::optional<std::string> secondaryValueField{};
    std::optional<VisualizationAggregation> aggregation{};
    std::optional<bool> showPercentage{};
    std::optional<bool> showValue{};
    std::optional<bool> showLegend{};
    std::optional<bool> excludeBlankCategories{};
    std::optional<bool> sortDescending{};
    std::optional<bool> donutHole{};
    std::optional<VisualizationLineStyle> lineStyle{};
    std::optional<std::string> xAxisField{};
    std::optional<std::string> yAxisField{};
    std::optional<std::string> groupField{};
    std::optional<std::string> pointLabelField{};
    std::optional<std::vector<std::string>> tooltipFields{};
    std::optional<ScatterPointStyle> pointStyle{};
    std::optional<double> pointSize{};
    std::optional<std::string> bubbleSizeField{};
    std::optional<double> bubbleMinSize{};
    std::optional<double> bubbleMaxSize{};
    std::optional<double> pointOpacity{};
    std::optional<bool> showGridlines{};
    std::optional<bool> showPointLabels{};
    std::optional<bool> showTrendStats{};
    std::optional<std::string> xAxisTitle{};
    std::optional<std::string> yAxisTitle{};
    std::optional<double> xAxisMin{};
    std::optional<double> xAxisMax{};
    std::optional<double> yAxisMin{};
    std::optional<double> yAxisMax{};
    std::optional<VisualizationAxisNumberFormat> xAxisNumberFormat{};
    std::optional<VisualizationAxisNumberFormat> yAxisNumberFormat{};
    std::optional<bool> showZeroBaseline{};
    std::optional<ScatterTrendLine> trendLine{};
    std::optional<double> correlationCoefficient{};
    std::optional<double> rSquared{};

    bool clearTitle = false;
    bool clearSubtitle = false;
    bool clearXAxisTitle = false;
    bool clearYAxisTitle = false;
    bool clearXAxisMin = false;
    bool clearXAxisMax = false;
    bool clearYAxisMin = false;
    bool clearYAxisMax = false;
    bool clearCorrelation = false;
    bool clearRSquared = false;
    bool clearSecondaryValueField = false;
    bool clearGroupField = false;
    bool clearPointLabelField = false;
};

}  // namespace fernhollow
