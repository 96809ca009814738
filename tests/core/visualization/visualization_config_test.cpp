#include "core/visualization/visualization_config.h"

#include <gtest/gtest.h>

#include <functional>

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;

VisualizationConfig read(const std::string& text, const std::string& fallback = "Sales") {
    return VisualizationConfig::fromJson(Json::parse(text), fallback);
}

TEST(VisualizationConfigJson, AnEmptyObjectGivesEveryDefaultAndWritesAll41KeysInOrder) {
    const VisualizationConfig config = read("{}");
    EXPECT_EQ(config.sourceTable, "Sales");
    EXPECT_EQ(config.chartType, VisualizationChartType::pie);
    EXPECT_EQ(VisualizationConfig::fromJson(Json("not an object"), "T").sourceTable, "T");

    const std::string expected =
        R"({"chartType":"pie","sourceTable":"Sales","title":null,"subtitle":null,"categoryField":"",)"
        R"("valueField":"","secondaryValueField":"","aggregation":"sum","showPercentage":true,"showValue":false,)"
        R"("showLegend":true,"excludeBlankCategories":true,"sortDescending":true,"donutHole":false,)"
        R"("lineStyle":"straight","xAxisField":"","yAxisField":"","groupField":"","pointLabelField":"",)"
        R"("tooltipFields":[],"pointStyle":"fixedSize","pointSize":6.0,"bubbleSizeField":"","bubbleMinSize":4.0,)"
        R"("bubbleMaxSize":20.0,"pointOpacity":0.75,"showGridlines":true,"showPointLabels":false,)"
        R"("showTrendStats":false,"xAxisTitle":null,"yAxisTitle":null,"xAxisMin":null,"xAxisMax":null,)"
        R"("yAxisMin":null,"yAxisMax":null,"xAxisNumberFormat":"auto","yAxisNumberFormat":"auto",)"
        R"("showZeroBaseline":false,"trendLine":"none","correlationCoefficient":null,"rSquared":null})";
    EXPECT_EQ(config.toJson().dump(), expected);
}

TEST(VisualizationConfigJson, AFullConfigurationSurvivesTheRoundTrip) {
    VisualizationConfig config("Ledger \"2024\"");
    config = config.copyWith({.chartType = VisualizationChartType::scatter,
                              .title = "Price vs cost",
                              .aggregation = VisualizationAggregation::maximum,
                              .showValue = true,
                              .lineStyle = VisualizationLineStyle::stepped,
                              .xAxisField = "Cost",
                              .yAxisField = "Price",
                              .groupField = "Region",
                              .tooltipFields = std::vector<std::string>{"A", "B c"},
                              .pointStyle = ScatterPointStyle::sizeByField,
                              .pointSize = 9.5,
                              .bubbleSizeField = "Qty",
                              .pointOpacity = 0.3,
                              .xAxisMin = -2.5,
                              .yAxisMax = 1e9,
                              .xAxisNumberFormat = VisualizationAxisNumberFormat::compact,
                              .trendLine = ScatterTrendLine::linear,
                              .correlationCoefficient = -0.25});
    const Json written = config.toJson();
    const VisualizationConfig back = VisualizationConfig::fromJson(Json::parse(written.dump()), "Other");
    EXPECT_EQ(back.toJson(), written);
    EXPECT_EQ(back.sourceTable, "Ledger \"2024\"");
    EXPECT_EQ(written["xAxisNumberFormat"], "compact");
    EXPECT_EQ(written["pointStyle"], "sizeByField");
}

// One case: a JSON object, and what must hold of the configuration read from it.
struct ReadCase {
    const char* name;
    const char* json;
    std::function<bool(const VisualizationConfig&)> holds;
};

TEST(VisualizationConfigJson, ReadsLeniently) {
    const std::vector<ReadCase> cases = {
        {"text false leaves a true flag", R"({"showPercentage":"false"})", [](auto& c) { return c.showPercentage; }},
        {"number 1 leaves a false flag", R"({"showValue":1})", [](auto& c) { return !c.showValue; }},
        {"boolean false clears a true flag", R"({"showLegend":false})", [](auto& c) { return !c.showLegend; }},
        {"null flag keeps its default", R"({"sortDescending":null})", [](auto& c) { return c.sortDescending; }},
        {"opacity 5 clamps to 1", R"({"pointOpacity":5})", [](auto& c) { return c.pointOpacity == 1.0; }},
        {"opacity 0 clamps to 0.05", R"({"pointOpacity":0})", [](auto& c) { return c.pointOpacity == 0.05; }},
        {"opacity as text", R"({"pointOpacity":"0.3"})", [](auto& c) { return c.pointOpacity == 0.3; }},
        {"opacity not a number", R"({"pointOpacity":"lots"})", [](auto& c) { return c.pointOpacity == 0.75; }},
        {"size given as integer", R"({"pointSize":12})", [](auto& c) { return c.pointSize == 12.0; }},
        {"size as boolean keeps default", R"({"bubbleMaxSize":true})", [](auto& c) { return c.bubbleMaxSize == 20.0; }},
        {"chart type trimmed, any case", R"({"chartType":"  SCATTER "})",
         [](auto& c) { return c.chartType == VisualizationChartType::scatter; }},
        {"unknown chart type is pie", R"({"chartType":"radar"})",
         [](auto& c) { return c.chartType == VisualizationChartType::pie; }},
        {"chart type as number is pie", R"({"chartType":3})",
         [](auto& c) { return c.chartType == VisualizationChartType::pie; }},
        {"AVG reads as average", R"({"aggregation":"AVG"})",
         [](auto& c) { return c.aggregation == VisualizationAggregation::average; }},
        {"unknown aggregation is sum", R"({"aggregation":"median"})",
         [](auto& c) { return c.aggregation == VisualizationAggregation::sum; }},
        {"curved reads as smooth", R"({"lineStyle":"curved"})",
         [](auto& c) { return c.lineStyle == VisualizationLineStyle::smooth; }},
        {"step reads as stepped", R"({"lineStyle":"step"})",
         [](auto& c) { return c.lineStyle == VisualizationLineStyle::stepped; }},
        {"size_by_field", R"({"pointStyle":"size_by_field"})",
         [](auto& c) { return c.pointStyle == ScatterPointStyle::sizeByField; }},
        {"sizeByField as written", R"({"pointStyle":"sizeByField"})",
         [](auto& c) { return c.pointStyle == ScatterPointStyle::sizeByField; }},
        {"auto number format", R"({"yAxisNumberFormat":"Integer"})",
         [](auto& c) { return c.yAxisNumberFormat == VisualizationAxisNumberFormat::integer; }},
        {"trend line", R"({"trendLine":"LINEAR"})", [](auto& c) { return c.trendLine == ScatterTrendLine::linear; }},
        {"tooltip entries trimmed, nulls and blanks dropped, numbers as text",
         R"({"tooltipFields":["  Name ",null,"","   ",7]})",
         [](auto& c) { return c.tooltipFields == std::vector<std::string>{"Name", "7"}; }},
        {"tooltip text is no list", R"({"tooltipFields":"Name"})", [](auto& c) { return c.tooltipFields.empty(); }},
        {"axis bound as text", R"({"xAxisMin":"12.5"})", [](auto& c) { return c.xAxisMin == 12.5; }},
        {"axis bound not a number", R"({"xAxisMin":"low"})", [](auto& c) { return !c.xAxisMin.has_value(); }},
        {"axis bound as number", R"({"yAxisMax":-3})", [](auto& c) { return c.yAxisMax == -3.0; }},
        {"field names stay untrimmed", R"({"categoryField":" Region "})",
         [](auto& c) { return c.categoryField == " Region "; }},
        {"number as field name", R"({"valueField":12})", [](auto& c) { return c.valueField == "12"; }},
        {"null title is none", R"({"title":null})", [](auto& c) { return !c.title.has_value(); }},
        {"blank title is kept as text", R"({"title":"  "})", [](auto& c) { return c.title == "  "; }},
        {"null source table takes the fallback", R"({"sourceTable":null})",
         [](auto& c) { return c.sourceTable == "Sales"; }},
        {"given source table", R"({"sourceTable":"GL"})", [](auto& c) { return c.sourceTable == "GL"; }},
        {"stored correlation", R"({"correlationCoefficient":0.5,"rSquared":"0.25"})",
         [](auto& c) { return c.correlationCoefficient == 0.5 && c.rSquared == 0.25; }},
    };
    for (const ReadCase& c : cases) EXPECT_TRUE(c.holds(read(c.json))) << c.name << ": " << c.json;
}

TEST(VisualizationConfigEnums, IdentifiersDisplayNamesAndDiagnostics) {
    EXPECT_EQ(enumId(VisualizationAxisNumberFormat::automatic), "auto");
    EXPECT_EQ(displayName(VisualizationChartType::scatter), "Scatter Diagram");
    EXPECT_EQ(displayName(ScatterPointStyle::sizeByField), "Size by Field (Bubble Chart)");
    EXPECT_EQ(displayName(ScatterTrendLine::linear), "Linear trend line");
    EXPECT_EQ(diagnosticName(VisualizationChartType::bar), "VisualizationChartType.bar");
    EXPECT_EQ(sqlFunction(VisualizationAggregation::average), "AVG");
    EXPECT_EQ(enumMembers<VisualizationChartType>().size(), 6u);
    EXPECT_EQ(enumMembers<VisualizationChartType>().back(), VisualizationChartType::scatter);
    for (auto member : enumMembers<VisualizationAggregation>()) {
        EXPECT_EQ(visualizationAggregationFromId(enumId(member)), member);
    }
    EXPECT_EQ(visualizationChartTypeFromId(""), VisualizationChartType::pie);
}

TEST(VisualizationConfigTitles, ResolveFromTitleOrFields) {
    VisualizationConfig bar("T");
    bar = bar.copyWith({.chartType = VisualizationChartType::bar, .categoryField = "Region", .valueField = "Amount"});
    EXPECT_EQ(bar.resolvedTitle(), "Amount by Region");
    EXPECT_EQ(bar.copyWith({.title = "   "}).resolvedTitle(), "Amount by Region");
    EXPECT_EQ(bar.copyWith({.title = "  Sales  "}).resolvedTitle(), "Sales");
    EXPECT_EQ(bar.copyWith({.aggregation = VisualizationAggregation::count}).resolvedTitle(), "Count of Amount by Region");
    EXPECT_EQ(bar.copyWith({.aggregation = VisualizationAggregation::average}).resolvedTitle(),
              "Average Amount by Region");

    VisualizationConfig scatter("T");
    scatter = scatter.copyWith({.chartType = VisualizationChartType::scatter, .xAxisField = "Cost", .yAxisField = "Price"});
    EXPECT_EQ(scatter.resolvedTitle(), "Price vs Cost");
    EXPECT_EQ(scatter.resolvedXAxisTitle(), "Cost");
    EXPECT_EQ(scatter.copyWith({.yAxisTitle = " Unit price "}).resolvedYAxisTitle(), "Unit price");
    EXPECT_EQ(scatter.copyWith({.yAxisTitle = "  "}).resolvedYAxisTitle(), "Price");
    const auto bubble = scatter.copyWith({.pointStyle = ScatterPointStyle::sizeByField});
    EXPECT_FALSE(bubble.hasRequiredFields());
    EXPECT_TRUE(bubble.isBubbleSizing());
    EXPECT_EQ(bubble.resolvedTitle(), "Visualization");
    EXPECT_TRUE(bubble.copyWith({.bubbleSizeField = "Qty"}).hasRequiredFields());

    EXPECT_TRUE(VisualizationConfig("T").copyWith({.categoryField = "R", .valueField = "A"}).hasRequiredFields());
    EXPECT_FALSE(VisualizationConfig("T").copyWith({.categoryField = "R", .valueField = " "}).hasRequiredFields());
    EXPECT_FALSE(scatter.copyWith({.yAxisField = ""}).hasRequiredFields());
    EXPECT_TRUE(VisualizationConfig("T").isCategoryChart());
    EXPECT_FALSE(scatter.isCategoryChart());
}

TEST(VisualizationConfigCopy, ClearFlagsWinAndUnsetFieldsKeepTheirValue) {
    const VisualizationConfig base = VisualizationConfig("T").copyWith(
        {.title = "Old", .groupField = "G", .tooltipFields = std::vector<std::string>{"a"}, .xAxisMin = 1.0,
         .rSquared = 0.5});
    const auto kept = base.copyWith({.title = std::nullopt});
    EXPECT_EQ(kept.title, "Old");
    EXPECT_EQ(kept.tooltipFields, std::vector<std::string>{"a"});
    EXPECT_FALSE(base.copyWith({.clearTitle = true}).title.has_value());
    EXPECT_EQ(base.copyWith({.groupField = "New", .clearGroupField = true}).groupField, "");
    EXPECT_FALSE(base.copyWith({.xAxisMin = 5.0, .clearXAxisMin = true}).xAxisMin.has_value());
    EXPECT_FALSE(base.copyWith({.clearRSquared = true}).rSquared.has_value());
    // No value is clamped or checked by copyWith.
    EXPECT_EQ(base.copyWith({.pointOpacity = 7.0}).pointOpacity, 7.0);
}

}  // namespace
}  // namespace fernhollow
