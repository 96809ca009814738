// Visualization and Export to PNG through a stand-in chart service.
#include "core/sql_generators/export_to_png_generator.h"
#include "core/sql_generators/visualization_chart_service.h"

#include "analytic_flow.h"

#include <gtest/gtest.h>

#include <map>

namespace fernhollow {
namespace {

using testing::generateFor;
using testing::makeTask;

// Decodes {"visualizationName": ..., "visualizationId"?: ..., "chartType": ..., "complete": bool}
// and keeps records in memory.
class FakeChartService : public VisualizationChartService {
public:
    // Malformed text and JSON that is not an object both come back as nullopt. For an object, a
    // missing key takes its default, while a key that is present with the wrong type makes value()
    // throw.
    std::optional<VisualizationTaskChart> parseTaskConfig(const std::string& inputData,
                                                          const std::string& sourceTable) const override {
        // The last argument turns exceptions off, so bad syntax gives a discarded value. That
        // value is not an object either, so the one check below covers both kinds of bad input.
        auto json = nlohmann::ordered_json::parse(inputData, nullptr, false);
        if (!json.is_object()) return std::nullopt;
        VisualizationTaskChart chart;
        chart.visualizationName = json.value("visualizationName", "");
        chart.visualizationId = json.value("visualizationId", "");
        chart.chartType = json.value("chartType", "bar");
        // A chart counts as complete unless the configuration says otherwise, so even {} parses
        // into a chart with no name but with its required fields reported as present.
        chart.hasRequiredFields = json.value("complete", true);
        chart.config = {{"chartType", chart.chartType}, {"sourceTable", sourceTable}};
        return chart;
    }
    // emplace leaves an existing entry alone, so created is true only the first time an id is
    // stored. The name is handed back untrimmed, which is why the tests can tell it apart from a
    // trimmed heading.
    StoredRecord storeRecord(const VisualizationTaskChart& chart, const std::string&, const std::string&,
                             const std::string&, const std::string&) override {
        const bool created = records.emplace(chart.visualizationId, chart.visualizationName).second;
        return {created, chart.visualizationName};
    }
    // Reads the table name back from config, so the chart must come from parseTaskConfig, which
    // puts sourceTable there; the const operator[] may not be used with a missing key.
    std::string buildChartQuery(const VisualizationTaskChart& chart) const override {
        return "SELECT category, SUM(value) AS value FROM \"" + chart.config["sourceTable"].get<std::string>() +
               "\" GROUP BY 1\n";
    }
    // Visualization id to name. It is public so that a test can count what several generations
    // stored.
    std::map<std::string, std::string> records;
};

class ChartGenerators : public ::testing::Test {
protected:
    void SetUp() override {
        service = std::make_shared<FakeChartService>();
        // The generators are reached through sqlGeneratorFor, which takes no service, so the fake
        // has to be registered before a test generates anything. The fixture keeps its own pointer
        // to look at the same records.
        registerVisualizationChartService(service);
    }
    // Puts null in place of the fake, so that the registration does not carry one test's records
    // into the next.
    void TearDown() override { registerVisualizationChartService(nullptr); }

    // Open Table sales -> Sort -> Visualization -> Export to PNG
    TaskModelList flow(const std::string& chart, const std::string& png) {
        // Tests address these tasks by position: 0 is the open table, 1 the sort, 2 the
        // visualization and 3 the export. The list in braces holds the id of the following task,
        // so a new step in the middle changes both the indexes and the links.
        TaskModelList tasks;
        tasks.push_back(makeTask("o", "Task001", TaskType::openTable, "sales", {"s"}));
        tasks.push_back(makeTask("s", "Sorted", TaskType::sortData, "", {"v"}));
        tasks.push_back(makeTask("v", "Task003", TaskType::visualization, chart, {"p"}));
        tasks.push_back(makeTask("p", "Task004", TaskType::exportToPng, png));
        return tasks;
    }

    std::shared_ptr<FakeChartService> service;
};

// The configuration has no visualizationId, so a key made up afresh in each generation would leave
// two records. One record after two calls shows that the key is stable.
TEST_F(ChartGenerators, AVisualizationWithoutIdStoresOneRecordOverManyGenerations) {
    TaskModelList tasks = flow(R"({"visualizationName":" Sales by region ","chartType":"pie"})", "");
    GenerationContext context{tasks[2], &tasks[1], tasks, "medium", "/tmp/project.qxj"};
    const std::string first = sqlGeneratorFor(TaskType::visualization).generate(context);
    const std::string second = sqlGeneratorFor(TaskType::visualization).generate(context);
    EXPECT_EQ(service->records.size(), 1u);
    // The key comes from the task id: task v is stored as flow_task_v.
    EXPECT_EQ(service->records.begin()->first, "flow_task_v");
    // The heading shows the trimmed name, but the created line quotes what storeRecord returned,
    // blanks included. The newline that ends the fake's query is gone from the result.
    EXPECT_EQ(first,
              "-- Visualization: Sales by region\n-- Source table: Sorted\n-- Chart: Pie\n"
              "-- Created visualization \" Sales by region \".\n"
              "SELECT category, SUM(value) AS value FROM \"Sorted\" GROUP BY 1");
    // The second call meets the key of the first, emplace inserts nothing, created is false and
    // the wording changes.
    EXPECT_NE(second.find("-- Updated visualization"), std::string::npos);
}

// A refusal is still runnable SQL: comment lines that give the reason, then a query that returns
// no rows. The first case has a path but a blank name, the second a name but no path, so each one
// isolates a single reason.
TEST_F(ChartGenerators, VisualizationRefusals) {
    struct Case {
        std::string config;
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        {R"({"visualizationName":"  ","chartType":"bar"})", "/p.qxj",
         "-- Visualization task \"Task003\" is not fully configured.\n-- Set Visualization Name and chart fields "
         "before running the flow.\nSELECT 1 WHERE 1 = 0;\n"},
        {R"({"visualizationName":"x","chartType":"scatter"})", "",
         "-- No project database path; visualization was not saved.\nSELECT 1 WHERE 1 = 0;\n"},
    };
    for (const auto& c : cases) {
        TaskModelList tasks = flow(c.config, "");
        // The level is "none", yet the expected text keeps its comment lines: the reasons for a
        // refusal are not subject to the comment level.
        GenerationContext context{tasks[2], &tasks[1], tasks, "none", c.path};
        EXPECT_EQ(sqlGeneratorFor(TaskType::visualization).generate(context), c.expected);
    }
}

TEST_F(ChartGenerators, ExportToPngWritesTheCommandAndItsPayload) {
    TaskModelList tasks = flow(R"({"visualizationName":"Sales","visualizationId":"viz-7","chartType":"bar"})",
                               R"(C:\Reports\Q1 "final"||datetime|footer)");
    // The text before || is the path and the words after it switch on the two flags. Backslashes
    // become slashes, .png is added because there was no extension, and the quotes are escaped in
    // the JSON only. The payload's sourceTable is Sorted, the table that feeds the chart, one step
    // further back than the upstream task.
    EXPECT_EQ(generateFor(tasks, 3, &tasks[2], "medium"),
              "-- Export to PNG: Task004\n-- Target: C:/Reports/Q1 \"final\".png\n"
              "-- Filename includes date and time at export\n-- Include metadata footer on image\n"
              "EXPORT TO PNG\n"
              R"({"path":"C:/Reports/Q1 \"final\".png","includeDateTime":true,"includeMetadataFooter":true,)"
              R"("sourceTaskId":"v","sourceTaskName":"Task003","kind":"visualization","sourceTable":"Sorted",)"
              R"("visualizationName":"Sales","visualizationId":"viz-7","config":{"chartType":"bar","sourceTable":"Sorted"}})");

    TaskModelList benford;
    benford.push_back(makeTask("o", "Task001", TaskType::openTable, "sales", {"b"}));
    benford.push_back(makeTask("b", "Task002", TaskType::benfordAnalysis, "Amount|2", {"p"}, "  Digits "));
    benford.push_back(makeTask("p", "Task003", TaskType::exportToPng, "out/chart.PNG"));
    // At level "none" only the command and its payload remain. "Amount|2" is split into field and
    // digit count, the output name "  Digits " is trimmed, and the existing .PNG is accepted in
    // capitals, so no second extension is added.
    EXPECT_EQ(generateFor(benford, 2, &benford[1], "none"),
              "EXPORT TO PNG\n"
              R"({"path":"out/chart.PNG","includeDateTime":false,"includeMetadataFooter":false,"sourceTaskId":"b",)"
              R"("sourceTaskName":"Task002","kind":"benford","sourceTable":"sales","outputTable":"Digits",)"
              R"("field":"Amount","leadingDigitCount":2})");
}

TEST_F(ChartGenerators, ExportToPngRefusals) {
    TaskModelList tasks = flow(R"({"visualizationName":"Sales","complete":false})", "shot");
    EXPECT_EQ(generateFor(tasks, 3, &tasks[2], "none"),
              "-- Upstream Visualization is not fully configured.\nSELECT 1 WHERE 1 = 0;");
    // The upstream task passed in decides, not the links in the list: the same flow is refused
    // once the sort is given as its input.
    EXPECT_EQ(generateFor(tasks, 3, &tasks[1], "none"),
              "-- Export to PNG only accepts Visualization or Benford Analysis upstream (got TaskType.sortData).\n"
              "SELECT 1 WHERE 1 = 0;");
    EXPECT_EQ(generateFor(tasks, 3, nullptr, "none"),
              "-- Export to PNG requires a Visualization or Benford Analysis input.\nSELECT 1 WHERE 1 = 0;");
    TaskModelList unset = flow("{}", "  ");
    // This chart has no name either, but the blank path is what gets reported.
    EXPECT_EQ(generateFor(unset, 3, &unset[2], "none"),
              "-- Export to PNG is not configured (missing path/filename).\nSELECT 1 WHERE 1 = 0;");
    EXPECT_EQ(normalizePngPath(" a\\b/c.Png "), "a/b/c.Png");
    // An empty path stays empty and does not turn into a bare extension, so it can still be
    // recognised as missing.
    EXPECT_EQ(normalizePngPath(""), "");
}

}  // namespace
}  // namespace fernhollow
