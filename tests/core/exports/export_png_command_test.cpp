/*
 * The PNG export command is tested from its text to the drawing call, without drawing anything. A
 * command is parsed, its data read from the project, and the result handed to the surface that the
 * current provider supplies; here that is a recorder the tests can question afterwards. The
 * provider is shared by the whole process, so the fixture clears it after each test. Refusals
 * arrive as exceptions, which the fixture turns into text for comparison.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/duckdb/duckdb_manager.h"
#include "core/exports/export_png_command.h"
#include "core/exports/png_export_surface.h"
#include "core/exports/visualization_png_job.h"
#include "core/qxj/qxj_command_grammar.h"
#include "core/table_viewer/benford_results.h"
#include "core/visualization/visualization_repository.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Records what it was asked to draw instead of drawing.
class RecordingSurface : public PngExportSurface {
public:
    // Notes only what the tests compare: the path, the number of rows and the digit count. An
    // empty return value means the drawing worked, a text means it failed.
    std::optional<std::string> saveBenfordPng(const BenfordResults& results, const std::string& path) override {
        paths.push_back(path);
        rows = results.rows.size();
        digits = results.summary.leadingDigits;
        return failure;
    }
    std::optional<std::string> saveVisualizationPng(const VisualizationPngJob& job, const std::string& path) override {
        paths.push_back(path);
        // Kept as a copy, so the test can examine the job after the command has returned.
        jobs.push_back(job);
        return failure;
    }
    // Filled by both kinds of drawing, so its size is the total number of calls that reached the
    // surface.
    std::vector<std::string> paths;
    std::vector<VisualizationPngJob> jobs;
    size_t rows = 0;
    int digits = 0;
    // Set by a test to make the following drawings fail with this text.
    std::optional<std::string> failure;
};

// Holds a project with a source table and a hand-made Benford result table, so the command can be
// tested without running the analysis first.
class ExportPngCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager.openProject((dir / "p.qxj").string());
        // range starts at 0, so the amounts run from 1 to 1000.
        manager.execute("CREATE TABLE ledger AS SELECT range + 1 AS amount FROM range(1000)");
        // range(1, 10) leaves out 10, which gives one row for each of the digits 1 to 9.
        manager.execute("CREATE TABLE results AS SELECT d AS digit, 0.1 AS actual_pct, 0.1 AS expected_pct, "
                        "0.0 AS deviation, 'Low' AS risk_level, 1 AS count FROM range(1, 10) t(d)");
    }
    // The provider outlives the fixture. Left in place, it would offer a surface to the next test,
    // and RefusalsSayWhy relies on starting without one.
    void TearDown() override { setExportToPngUiContextProvider({}); }
    void offer(std::shared_ptr<PngExportSurface> surface) {
        // The lambda holds its own shared pointer, so the surface lives until the provider is
        // replaced or cleared, even if the test keeps no pointer.
        setExportToPngUiContextProvider([surface] { return surface; });
    }
    // extra is put in just before the closing brace and so has to start with a comma. The path has
    // no extension, which leaves adding .png to the command.
    std::string benford(const std::string& extra = "") const {
        return "EXPORT TO PNG\n{\"path\":\"" + (dir / "out" / "chart").string() +
               "\",\"kind\":\"Benford\",\"sourceTable\":\"ledger\",\"outputTable\":\"results\",\"field\":\"amount\"" +
               extra + "}";
    }
    // Returns the error text, or an empty string when the command succeeded, so a test can compare
    // both outcomes with EXPECT_EQ.
    std::string failureOf(const std::string& command) {
        try {
            executeExportToPngCommand(command, manager);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "";
    }
    TempDir dir;
    DuckDbManager manager;
};

TEST(ExportPngPayload, CommandLineAndObjectAreFoundAmongComments) {
    // Comments and blank lines come before the command, which is indented, in lower case and
    // followed by words that do not count. A comment line also sits inside the JSON and has to be
    // removed before parsing, as JSON has no such comments.
    const auto payload = parseExportToPngPayload(
        "-- Export to PNG: chart\n\n  export to png ignored words\n-- note\n{\"path\": \"a\",\n-- inside\n \"kind\": 1}\n");
    EXPECT_EQ(payload["path"], "a");
    EXPECT_EQ(payload["kind"], 1);
    // In the second case the object stands on the command's own line, where trailing text is
    // ignored, so the payload counts as missing. The third is valid JSON, but an array.
    const std::vector<std::pair<std::string, std::string>> failures = {
        {"SELECT 1", "Expected command to start with EXPORT TO PNG"},
        {"EXPORT TO PNG {\"path\":\"a\"}", "EXPORT TO PNG is missing JSON payload"},
        {"EXPORT TO PNG\n[1, 2]", "EXPORT TO PNG payload must be a JSON object"},
    };
    for (const auto& [text, message] : failures) {
        try {
            parseExportToPngPayload(text);
            ADD_FAILURE() << text;
        } catch (const QxjCommandFormatException& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
    // For JSON that breaks off only the exception type is checked, not its wording.
    EXPECT_THROW(parseExportToPngPayload("EXPORT TO PNG\n{\"path\":"), QxjCommandFormatException);
}

TEST_F(ExportPngCommandTest, ABenfordChartIsDrawnOnTheRunsSurface) {
    auto surface = std::make_shared<RecordingSurface>();
    offer(surface);
    // The digit count is passed as the text "2" and must still arrive as the number 2. The kind is
    // written Benford here and benford further down; both are accepted.
    EXPECT_EQ(failureOf(benford(",\"leadingDigitCount\":\"2\"")), "");
    ASSERT_EQ(surface->paths.size(), 1u);
    EXPECT_EQ(surface->paths[0], (dir / "out" / "chart.png").string());
    // The recorder writes no file, so the folder can only have been made by the command itself.
    EXPECT_TRUE(fs::is_directory(dir / "out"));
    EXPECT_EQ(surface->rows, 9u);
    EXPECT_EQ(surface->digits, 2);

    // The surface's own failure is the command's failure.
    surface->failure = "Could not write the file";
    EXPECT_EQ(failureOf(benford()), "Could not write the file");
}

// A visualization's data is read on the run's side and handed to the surface with the names the
// footer and the metadata need; a stored record made in the editor takes the exporting task.
TEST_F(ExportPngCommandTest, AVisualizationIsReadAndDrawnOnTheRunsSurface) {
    auto surface = std::make_shared<RecordingSurface>();
    offer(surface);
    // North appears twice, so the job must carry the sum 15 for it, against 30 for South.
    manager.execute("CREATE TABLE sales AS SELECT * FROM (VALUES ('North', 10), ('South', 30), ('North', 5)) t(region, amount)");
    VisualizationConfig chart("sales");
    chart.chartType = VisualizationChartType::bar;
    chart.categoryField = "region";
    chart.valueField = "amount";
    manager.execute("CREATE SCHEMA IF NOT EXISTS qxj_meta");
    VisualizationRepository::ensureSchema(manager);
    // The stored record has a manual source without a task; the checks below depend on that.
    VisualizationRepository::insert(manager, VisualizationRecord::fromConfig(chart, "v1", "", "sales",
                                                                             VisualizationCreationSource::manualSource()));
    const auto command = [&](const std::string& config, const std::string& extra) {
        return "EXPORT TO PNG\n{\"path\":\"" + (dir / "viz").string() +
               "\",\"kind\":\"visualization\",\"sourceTable\":\"sales\",\"includeMetadataFooter\":true,"
               "\"sourceTaskId\":\" Task004 \",\"sourceTaskName\":\"Chart\",\"config\":" + config + extra + "}";
    };
    ASSERT_EQ(failureOf(command(chart.toJson().dump(), ",\"visualizationId\":\"v1\"")), "");
    ASSERT_EQ(surface->jobs.size(), 1u);
    const VisualizationPngJob& job = surface->jobs[0];
    // Three table rows become two categories, with the larger sum first: South with 30, then North
    // with 15.
    ASSERT_EQ(job.rows.size(), 2u);
    EXPECT_EQ(job.rows[0].category, "South");
    EXPECT_EQ(job.rows[1].value, 15);
    EXPECT_TRUE(job.includeFooter);
    // The command names no visualization, so the name is formed from the value and category
    // fields.
    EXPECT_EQ(job.visualizationName, std::optional<std::string>("amount by region"));
    ASSERT_TRUE(job.record);
    // The record gets the trimmed id, while the job's own sourceTaskId keeps the blanks.
    EXPECT_EQ(job.record->creationSource.taskId, std::optional<std::string>("Task004"));
    EXPECT_EQ(job.sourceTaskId, std::optional<std::string>(" Task004 "));
    ASSERT_TRUE(job.query);
    EXPECT_NE(job.query->find("FROM \"sales\""), std::string::npos);
    // Only the job's copy of the record takes the task. Reading v1 again shows that exporting did
    // not change what is stored.
    EXPECT_FALSE(VisualizationRepository::loadById(manager, "v1")->creationSource.taskId.has_value());

    // A scatter chart over no numeric points draws nothing and says so.
    VisualizationConfig scatter("sales");
    scatter.chartType = VisualizationChartType::scatter;
    // region holds names, so no row yields a number for the x axis and no point is left.
    scatter.xAxisField = "region";
    scatter.yAxisField = "amount";
    EXPECT_EQ(failureOf(command(scatter.toJson().dump(), "")), "No valid points to export for scatter PNG.");
    // Still the one job from the bar chart: the refusal came before the surface was called.
    EXPECT_EQ(surface->jobs.size(), 1u);
}

TEST_F(ExportPngCommandTest, RefusalsSayWhy) {
    // No window: batch runs cannot draw, and say so after making the folder.
    EXPECT_EQ(failureOf(benford()), "EXPORT TO PNG requires an active UI context (run from the flow view).");
    EXPECT_TRUE(fs::is_directory(dir / "out"));

    // With a surface in place, the refusals below can only come from the payload.
    offer(std::make_shared<RecordingSurface>());
    const std::string other = (dir / "other.qxj").string();
    // A path of blanks counts as missing. The second case lacks the output table and the field. In
    // the third the kind is not trimmed, so a leading blank makes it unknown, and the message
    // quotes it to make the blank visible.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"EXPORT TO PNG\n{\"path\":\" \",\"kind\":\"benford\"}", "EXPORT TO PNG is missing a target path."},
        {"EXPORT TO PNG\n{\"path\":\"x\",\"kind\":\"benford\",\"sourceTable\":\"ledger\"}",
         "EXPORT TO PNG Benford payload is incomplete."},
        {"EXPORT TO PNG\n{\"path\":\"x\",\"kind\":\" benford\"}", "EXPORT TO PNG unknown kind \" benford\"."},
        {"EXPORT TO PNG\n{\"path\":\"x\",\"kind\":\"visualization\",\"sourceTable\":\"ledger\"}",
         "EXPORT TO PNG visualization payload is incomplete."},
        // Another project file would close the flow's own project: refused.
        {benford(",\"dbPath\":\"" + other + "\""), "EXPORT TO PNG can only draw from the open project, not " + other + "."},
    };
    for (const auto& [command, message] : cases) EXPECT_EQ(failureOf(command), message) << command;
    // The refusal must come before anything is opened: the project stays open, and no file appears
    // at the other path.
    EXPECT_TRUE(manager.isOpen());
    EXPECT_FALSE(fs::exists(other));
}

}  // namespace
}  // namespace fernhollow
