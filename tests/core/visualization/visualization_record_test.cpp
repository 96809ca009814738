#include "core/visualization/visualization_record.h"

#include <gtest/gtest.h>

#include "core/visualization/visualization_flow_task_config.h"
#include "core/visualization/visualization_time.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;

VisualizationRecord sampleRecord() {
    const auto config = VisualizationConfig("ignored")
                            .copyWith({.chartType = VisualizationChartType::line,
                                       .title = " Monthly totals ",
                                       .subtitle = "FY 2024",
                                       .categoryField = "Month",
                                       .valueField = "Amount",
                                       .secondaryValueField = "Budget",
                                       .lineStyle = VisualizationLineStyle::smooth,
                                       .tooltipFields = std::vector<std::string>{"Note"},
                                       .xAxisMin = 1.5,
                                       .rSquared = 0.81});
    VisualizationCreationSource source;
    source.type = VisualizationCreationSourceType::flow;
    source.flowId = "f1";
    source.taskName = "Chart it";
    return VisualizationRecord::fromConfig(config, "1718000000000", "tbl-7", "Ledger", source,
                                           parseVisualizationTime("2024-05-01T10:20:30.123Z"),
                                           parseVisualizationTime("2024-05-02T08:00:00.000001Z"));
}

TEST(VisualizationRecord, RoundTripsThroughItsJson) {
    const VisualizationRecord record = sampleRecord();
    EXPECT_EQ(record.name, "Monthly totals");
    EXPECT_EQ(record.title, "Monthly totals");
    const Json json = record.toJson();
    ASSERT_EQ(json.size(), 49u);
    EXPECT_EQ(json.begin().key(), "chartType");
    EXPECT_EQ(json["sourceTable"], "Ledger");
    EXPECT_EQ(json["itemType"], "visualization");
    EXPECT_EQ(json["createdDate"], "2024-05-01T10:20:30.123Z");
    EXPECT_EQ(json["modifiedDate"], "2024-05-02T08:00:00.000001Z");
    EXPECT_EQ(json["creationSource"].dump(),
              R"({"type":"flow","flowId":"f1","flowName":null,"taskId":null,"taskName":"Chart it","scriptId":null,)"
              R"("scriptName":null})");
    std::vector<std::string> tail;
    for (auto it = json.begin(); it != json.end(); ++it) tail.push_back(it.key());
    EXPECT_EQ(std::vector<std::string>(tail.end() - 8, tail.end()),
              (std::vector<std::string>{"visualizationId", "itemType", "name", "sourceTableId", "sourceTableName",
                                        "creationSource", "createdDate", "modifiedDate"}));

    const VisualizationRecord back = VisualizationRecord::fromJson(Json::parse(json.dump()));
    EXPECT_EQ(back.toJson(), json);
    EXPECT_EQ(back.toConfig().secondaryValueField, "Budget");
    EXPECT_EQ(back.creationSource.type, VisualizationCreationSourceType::flow);
}

TEST(VisualizationRecord, ReadsOlderAndPartialObjects) {
    const auto titled = VisualizationRecord::fromJson(Json::parse(R"({"title":"Spend","categoryField":"c"})"));
    EXPECT_EQ(titled.name, "Spend");
    EXPECT_EQ(titled.title, "Spend");
    const auto bare = VisualizationRecord::fromJson(Json::object());
    EXPECT_EQ(bare.name, "Visualization");
    EXPECT_EQ(bare.title, "Visualization");
    EXPECT_EQ(bare.creationSource.type, VisualizationCreationSourceType::manual);

    const auto old = VisualizationRecord::fromJson(Json::parse(
        R"({"visualization_id":"v9","sourceTable":"GL","chartType":" BAR ","createdDate":"yesterday",)"
        R"("creationSource":"flow","name":"Kept  "})"));
    EXPECT_EQ(old.visualizationId, "v9");
    EXPECT_EQ(old.sourceTableName, "GL");
    EXPECT_EQ(old.sourceTableId, "GL");
    EXPECT_EQ(old.chartType, VisualizationChartType::bar);
    EXPECT_FALSE(old.createdDate);
    EXPECT_EQ(old.creationSource.type, VisualizationCreationSourceType::manual);
    EXPECT_EQ(old.name, "Kept  ");  // the name is not trimmed
    EXPECT_EQ(VisualizationCreationSource::fromJson(Json::parse(R"({"type":"FLOW"})")).type,
              VisualizationCreationSourceType::flow);

    const auto renamed = sampleRecord().copyWith({.name = "New", .chartType = VisualizationChartType::area});
    EXPECT_EQ(renamed.name, "New");
    EXPECT_EQ(renamed.toConfig().chartType, VisualizationChartType::area);
    EXPECT_EQ(renamed.toConfig().subtitle, "FY 2024");
    EXPECT_EQ(renamed.sourceTableId, "tbl-7");
}

TEST(VisualizationFlowTaskConfig, ParsesTaskInputData) {
    for (const char* bad : {"", "   ", "not json", "[1,2]", "\"text\""}) {
        EXPECT_FALSE(VisualizationFlowTaskConfig::tryParse(std::string(bad))) << bad;
    }
    EXPECT_FALSE(VisualizationFlowTaskConfig::tryParse(std::nullopt));

    const auto flat = VisualizationFlowTaskConfig::tryParse(
        std::string(R"({"name":"Old chart","chartType":"bar","sourceTable":"Sales","categoryField":"R",)"
                    R"("valueField":"A","version":"2"})"));
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->visualizationName, "Old chart");
    EXPECT_EQ(flat->config.chartType, VisualizationChartType::bar);
    EXPECT_EQ(flat->config.sourceTable, "Sales");
    EXPECT_EQ(flat->version, 1);
    EXPECT_FALSE(flat->visualizationId.empty());  // a new id until written back
    EXPECT_TRUE(flat->hasRequiredChartFields());

    const auto kept = VisualizationFlowTaskConfig::tryParse(std::string(R"({"version":2.7,"config":{}})"),
                                                            VisualizationFlowTaskConfig::MissingId::keepEmpty);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->version, 2);
    EXPECT_TRUE(kept->visualizationId.empty());
    EXPECT_FALSE(kept->hasName());

    VisualizationFlowTaskConfig task;
    task.visualizationId = "v1";
    task.visualizationName = "Sales Chart";
    task.config = VisualizationConfig("S").copyWith({.categoryField = "R", .valueField = "A"});
    const std::string text = task.toInputData();
    EXPECT_TRUE(text.starts_with(R"({"version":1,"visualizationId":"v1","visualizationName":"Sales Chart","config":{)"))
        << text;
    const auto back = VisualizationFlowTaskConfig::tryParse(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toInputData(), text);
    EXPECT_EQ(task.copyWith({.visualizationName = "Copy"}).visualizationName, "Copy");
}

TEST(VisualizationFlowTaskConfig, MakesTheRecordTheTaskSaves) {
    VisualizationFlowTaskConfig task;
    task.visualizationId = "v1";
    task.visualizationName = " Sales Chart ";
    task.config = VisualizationConfig("Anything").copyWith({.categoryField = "Region", .valueField = "Amount"});
    const auto record = task.toRecord("Task003", "Task003");
    EXPECT_EQ(record.name, "Sales Chart");
    EXPECT_EQ(record.title, "Sales Chart");
    EXPECT_EQ(record.sourceTableName, "Task003");
    EXPECT_EQ(record.toConfig().sourceTable, "Task003");
    EXPECT_EQ(record.creationSource.type, VisualizationCreationSourceType::manual);

    task.visualizationName = "  ";
    const auto unnamed = task.toRecord("T", "T");
    EXPECT_EQ(unnamed.name, "Amount by Region");
    EXPECT_EQ(unnamed.title, "Amount by Region");

    task.config = task.config.copyWith({.title = "Own title"});
    EXPECT_EQ(task.toRecord("T", "T").title, "Own title");
}

// A stored visualization dropped on the canvas becomes a task carrying its chart; an id the store
// does not hold carries the default chart; no id, no configuration.
TEST(VisualizationTaskDrop, FillsTheTaskFromTheStoredRecord) {
    const VisualizationRecord record = sampleRecord();
    auto stored = VisualizationTaskDrop::fromSidebar(" 1718000000000 ", "Dragged", record);
    EXPECT_EQ(stored.taskName, record.name);
    const auto config = VisualizationFlowTaskConfig::tryParse(stored.inputData);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->version, 1);
    EXPECT_EQ(config->visualizationId, "1718000000000");
    EXPECT_EQ(config->visualizationName, record.name);
    EXPECT_EQ(config->config.toJson().dump(), record.toConfig().toJson().dump());

    const auto missing = VisualizationTaskDrop::fromSidebar("42", " Old chart ", std::nullopt);
    EXPECT_EQ(missing.taskName, "Old chart");
    const auto fallback = VisualizationFlowTaskConfig::tryParse(missing.inputData);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->visualizationId, "42");
    EXPECT_EQ(fallback->visualizationName, "Old chart");
    EXPECT_EQ(fallback->config.toJson().dump(), VisualizationConfig().toJson().dump());

    const auto none = VisualizationTaskDrop::fromSidebar("", "", std::nullopt);
    EXPECT_EQ(none.taskName, "Visualization");
    EXPECT_EQ(none.inputData, "");
}

TEST(VisualizationTime, FormatsAndParsesUtcTexts) {
    EXPECT_EQ(formatVisualizationTime(DbTimestamp{0}), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(formatVisualizationTime(DbTimestamp{-1}), "1969-12-31T23:59:59.999999Z");
    EXPECT_EQ(parseVisualizationTime("2024-05-01T12:20:30.123+02:00"), parseVisualizationTime("2024-05-01T10:20:30.123Z"));
    EXPECT_EQ(parseVisualizationTime("2026-12-14 04:17:30.5")->microsSinceEpoch % 1000000, 500000);
    EXPECT_FALSE(parseVisualizationTime("soon"));
}

}  // namespace
}  // namespace fernhollow
