#include <gtest/gtest.h>

#include <filesystem>

#include <QImage>
#include <QSignalSpy>

#include "core/exports/export_registration.h"
#include "core/exports/png_export_surface.h"
#include "core/models/benford_analysis_definitions.h"
#include "core/run_control/run_control_fixture.h"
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
    const std::filesystem::path target = ui.dir_ / "charts" / "Benford";
    png.inputData = target.string();
    const std::vector<AnalyticsTask> tasks{open, benford, png};
    ui.setFlow(tasks, testing::chainLinks(tasks));
    QSignalSpy finished(ui.controller.get(), &ui::FlowRunController::runFinished);

    ui.controller->run();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    EXPECT_EQ(finished.first().first().toString().toStdString(), "SQL executed successfully! Database: " + ui.path());
    EXPECT_EQ(ui.host->statusOf("Task003"), TaskStatus::completed);
    const QImage image(QString::fromStdString(target.string() + ".png"));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 1840);  // 920 logical pixels at twice the density

    const PngExportSurfaceProvider provider = exportToPngUiContextProvider();
    EXPECT_TRUE(!provider || !provider());
}

}  // namespace
}  // namespace fernhollow
