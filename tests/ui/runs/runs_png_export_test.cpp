/*
 * Runs whole flows that end in a PNG export from a real window and checks the file that comes out.
 * Each test registers the exports, puts a three-task chain on the canvas, starts the run through
 * the controller and waits for its runFinished signal before opening the image. The data is the
 * fixture's sales table, whose amount column holds 0 to 9. The chart is drawn with the help of the
 * window, which is why these runs need one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <QImage>
#include <QSignalSpy>

#include "core/exports/export_registration.h"
#include "core/exports/png_export_surface.h"
#include "core/models/benford_analysis_definitions.h"
#include "core/run_control/run_control_fixture.h"
#include "core/visualization/flow_visualization_chart_service.h"
#include "core/visualization/png_metadata_chunk.h"
#include "core/visualization/visualization_flow_task_config.h"
#include "support/gtest_qtry.h"
#include "ui/runs/runs_fixture.h"

namespace fernhollow {
namespace {

using testing::flowTask;
using testing::RunsWindow;

// A flow run from the window draws its Benford chart into the PNG file; once the run has ended
// the window offers no surface any more, as in a batch run.
TEST(RunsPngExport, AFlowRunFromTheWindowWritesTheBenfordChart) {
    registerFileExports();
    RunsWindow ui;
    auto open = flowTask("Task001", "Open Table", 100);
    open.inputData = "sales";
    auto benford = flowTask("Task002", "Benford Analysis", 200);
    benford.inputData = encodeBenfordInputData("amount", 1);
    auto png = flowTask("Task003", "Export to PNG", 300);
    // The path has no extension; the export adds ".png", as the name opened below shows. Nothing
    // here creates the charts folder, so that is left to the export too.
    const std::filesystem::path target = ui.dir_ / "charts" / "Benford";
    png.inputData = target.string();
    const std::vector<AnalyticsTask> tasks{open, benford, png};
    ui.setFlow(tasks, testing::chainLinks(tasks));
    // The spy must exist before run(), as a signal sent earlier would not be counted.
    QSignalSpy finished(ui.controller.get(), &ui::FlowRunController::runFinished);

    ui.controller->run();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    EXPECT_EQ(finished.first().first().toString().toStdString(), "SQL executed successfully! Database: " + ui.path());
    EXPECT_EQ(ui.host->statusOf("Task003"), TaskStatus::completed);
    const QImage image(QString::fromStdString(target.string() + ".png"));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 1840);  // 920 logical pixels at twice the density

    const PngExportSurfaceProvider provider = exportToPngUiContextProvider();
    // Either no provider is installed or the one installed gives no surface; both mean that no
    // window is on offer. An empty provider must not be called, so it is tested first.
    EXPECT_TRUE(!provider || !provider());
}

// A flow run from the window draws a Visualization task's chart, with the footer and the chart's
// description in the file; the task's record names the flow's task.
TEST(RunsPngExport, AFlowRunFromTheWindowWritesTheVisualizationChart) {
    registerFileExports();
    // The column chart needs its own registration on top of the file exports.
    registerVisualizationCharts();
    RunsWindow ui;
    auto open = flowTask("Task001", "Open Table", 100);
    open.inputData = "sales";
    VisualizationFlowTaskConfig chart;
    chart.visualizationId = "viz-1";
    chart.visualizationName = "Amounts";
    chart.config.chartType = VisualizationChartType::column;
    chart.config.categoryField = "amount";
    chart.config.valueField = "amount";
    auto viz = flowTask("Task002", "Visualization", 200);
    viz.inputData = chart.toInputData();
    auto png = flowTask("Task003", "Export to PNG", 300);
    const std::filesystem::path target = ui.dir_ / "charts" / "Amounts";
    // The part after "|||" is an option, not part of the file name: the file is still Amounts.png,
    // now with a footer.
    png.inputData = target.string() + "|||footer";
    const std::vector<AnalyticsTask> tasks{open, viz, png};
    ui.setFlow(tasks, testing::chainLinks(tasks));
    QSignalSpy finished(ui.controller.get(), &ui::FlowRunController::runFinished);

    ui.controller->run();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    EXPECT_EQ(ui.host->statusOf("Task003"), TaskStatus::completed);
    const std::string file = target.string() + ".png";
    const QImage image(QString::fromStdString(file));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 1920);
    EXPECT_EQ(image.height(), 1680);
    std::ifstream in(file, std::ios::binary);
    // istreambuf_iterator hands over the raw bytes, whereas istream_iterator would skip those that
    // look like white space and damage the chunk being read.
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto text = readPngItXtChunk(bytes);
    // Stops here when the file carries no description, because the next line dereferences the
    // optional.
    ASSERT_TRUE(text);
    const auto document = nlohmann::json::parse(*text);
    EXPECT_EQ(document["visualizationName"], "Amounts");
    EXPECT_EQ(document["visualizationType"], "column");
    // One record for each of the ten rows in sales.
    EXPECT_EQ(document["recordCount"], 10);
    // The record must name the Visualization task that made the chart, not Task003, which merely
    // exported it.
    EXPECT_EQ(document["sourceFlow"]["taskId"], "Task002");
}

}  // namespace
}  // namespace fernhollow
