#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include "core/duckdb/duckdb_manager.h"
#include "core/flow_canvas/task_palette.h"
#include "core/importers/excel_import_config.h"
#include "core/importers/file_importer_registration.h"
#include "core/print_report/print_report_registration.h"
#include "support/gtest_qtry.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "ui/canvas/flow_canvas_scene.h"
#include "ui/canvas/flow_canvas_view.h"
#include "ui/canvas/task_tile_item.h"
#include "ui/runs/runs_fixture.h"
#include "ui/shell/message_bar.h"

namespace fernhollow {
namespace runs_conversion_warning_detail {

using testing::RunsWindow;

ui::FlowCanvasView* canvasView(RunsWindow& ui) { return ui.window->findChild<ui::FlowCanvasView*>(); }

// Presses Run on the toolbar and waits for the run's message.
void runFlowFromToolbar(RunsWindow& ui, std::string& message) {
    QSignalSpy finished(ui.controller.get(), &ui::FlowRunController::runFinished);
    auto* run = ui.window->findChild<QToolButton*>("pill_runFlow");
    ASSERT_TRUE(run);
    QTRY_VERIFY(run->isEnabled());
    QTest::mouseClick(run, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    message = finished.first().first().toString().toStdString();
}

// The task "Task001" importing the CSV file at `path` into `table`, its tile named so.
AnalyticsTask csvImportTask(const std::string& table, const std::filesystem::path& path) {
    AnalyticsTask csv("Task001", "Import Data", "", 0, table, Point{60, 60});
    csv.inputData = "CSV|" + path.string() + "|,";
    csv.outputTableName = table;
    return csv;
}

// Fields as the CSV wizard saves a task's: every column of the header, each with the header's width.
std::vector<AclField> savedByTheWizard(std::vector<AclField> fields) {
    for (AclField& f : fields) f.sourceWidth = static_cast<int>(fields.size());
    return fields;
}

// The tooltip a user gets by resting the pointer on the tile's card.
QString tooltipOver(ui::FlowCanvasView& view, const AnalyticsTask& task) {
    const QPoint at = view.mapFromScene(QPointF(task.position.x + 60, task.position.y + 40));
    QTest::mouseMove(view.viewport(), at);
    QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view.viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// A CSV import whose amounts are partly not numbers completes with a warning on its tile that names
// the column and the count; a later clean run takes the warning away.
TEST(RunsConversionWarning, AnImportThatLosesValuesCompletesWithAWarningOnItsTile) {
    RunsWindow ui;
    testing::TempDir files;
    const auto csvPath = files / "payments.csv";
    testing::writeFile(csvPath, "Doc,Amount\n3000340416,12.50\n3000340417,n/a\n3000340418,\"177,02\"\n");
    AnalyticsTask csv = csvImportTask("payments", csvPath);
    csv.setOutputFields({AclField("Doc", "Character", 1, 10), AclField("Amount", "Numeric", 11, 12, 2)});
    AnalyticsTask open("Task002", "Open Table", "", 0, "Task002", Point{0, 0});
    open.inputData = "sales";
    open.outputTableName = "Task002";
    ui.setFlow({csv, open}, {});

    std::string message;
    ASSERT_NO_FATAL_FAILURE(runFlowFromToolbar(ui, message));
    EXPECT_EQ(message, "SQL executed successfully! Database: " + ui.path() +
                           " Warning: some values did not convert in \"payments\"; the task's tile names them.");
    auto* bar = ui::MessageBar::current(ui.window.get());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->text().toStdString(), message);

    const std::string loss = "2 values did not convert:\nAmount: 2 became empty (row 2 \"n/a\", row 3 \"177,02\")";
    EXPECT_EQ(ui.host->statusOf("Task001"), TaskStatus::completed) << "a loss warns, it does not fail the task";
    EXPECT_EQ(ui.model.task("Task001")->conversionWarning, loss);
    EXPECT_EQ(ui.model.task("Task002")->conversionWarning, "");
    ui::FlowCanvasView* view = canvasView(ui);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->canvasScene()->tileFor("Task001")->look().conversionWarning);
    EXPECT_FALSE(view->canvasScene()->tileFor("Task002")->look().conversionWarning);
    EXPECT_EQ(tooltipOver(*view, *ui.model.task("Task001")).toStdString(), loss);
    testing::saveScreenshot(ui.window.get(), "runs", "conversion_warning_on_tile");
    testing::saveScreenshot(view, "runs", "conversion_warning_tile_close");

    // The file is mended: the next run leaves the tile plain and says nothing of a loss.
    testing::writeFile(csvPath, "Doc,Amount\n3000340416,12.50\n3000340417,4.00\n");
    ASSERT_NO_FATAL_FAILURE(runFlowFromToolbar(ui, message));
    EXPECT_EQ(message, "SQL executed successfully! Database: " + ui.path());
    EXPECT_EQ(ui.model.task("Task001")->conversionWarning, "");
    EXPECT_FALSE(view->canvasScene()->tileFor("Task001")->look().conversionWarning);
    EXPECT_EQ(view->canvasScene()->tileFor("Task001")->toolTip(), QString());
}

// A workbook that is none any more: the Excel import runs before the script and fails, and its
// tile shows the failure; the run says why.
TEST(RunsConversionWarning, AnImportThatFailsFailsItsTile) {
    registerFileImporters();  // as the application does at its start
    RunsWindow ui;
    testing::TempDir files;
    const auto workbook = files / "ledger.xlsx";
    testing::writeFile(workbook, "not a workbook any more");
    AnalyticsTask excel("Task001", "Import Data", "", 0, "ledger", Point{60, 60});
    excel.inputData = "EXCEL";
    excel.outputTableName = "ledger";
    excel.excelImportJson =
        ExcelImportConfig::make({"id"}, {"numeric"}, workbook.string(), 0, "Sheet1", "ledger", true).toJsonString();
    ui.setFlow({excel}, {});

    std::string message;
    ASSERT_NO_FATAL_FAILURE(runFlowFromToolbar(ui, message));
    EXPECT_EQ(message.rfind("Error running SQL code: ", 0), 0u) << message;
    EXPECT_NE(message.find("ledger.xlsx"), std::string::npos) << message;  // the workbook's own failure
    EXPECT_EQ(ui.host->statusOf("Task001"), TaskStatus::failed) << message;
    testing::saveScreenshot(ui.window.get(), "runs", "failed_import_on_tile");
}

// A CSV file that lost a column since its task was saved: the run stops with the message that
// names the file and the column, the task's tile shows the failure rather than its last run's
// success, and the table of the last run stays. The file mended, the next run is green again.
TEST(RunsConversionWarning, AFileThatLostAColumnStopsTheRunNamingFileAndColumn) {
    RunsWindow ui;
    testing::TempDir files;
    const auto csvPath = files / "suppliers.csv";
    testing::writeFile(csvPath, "Id,Vendor,Amount\n1,Acme,10.5\n2,Bolt,7\n");
    AnalyticsTask csv = csvImportTask("suppliers", csvPath);
    csv.setOutputFields({AclField("Id", "Numeric", 1, 4, 0), AclField("Vendor", "Character", 5, 10),
                         AclField("Amount", "Numeric", 15, 12, 2)});
    ui.setFlow({csv}, {});
    std::string message;
    ASSERT_NO_FATAL_FAILURE(runFlowFromToolbar(ui, message));
    EXPECT_EQ(message, "SQL executed successfully! Database: " + ui.path());
    ui::FlowCanvasView* view = canvasView(ui);
    ASSERT_TRUE(view);
    const auto tileStatus = [&] { return view->canvasScene()->tileFor("Task001")->look().runStatus; };
    EXPECT_EQ(tileStatus(), TaskStatus::completed);

    testing::writeFile(csvPath, "Id,Amount\n1,11\n");
    ASSERT_NO_FATAL_FAILURE(runFlowFromToolbar(ui, message));
    EXPECT_NE(message.find("The columns of " + csvPath.string() +
                           " no longer match the import settings: missing \"Vendor\"."),
              std::string::npos)
        << message;
    EXPECT_EQ(message.find("Binder Error"), std::string::npos) << message;
    auto* bar = ui::MessageBar::current(ui.window.get());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->text().toStdString(), message);
    const auto kept = DuckDbManager::instance().query("SELECT count(*) FROM suppliers");
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(dbValueText(kept.front().value(0)), "2");
    EXPECT_EQ(ui.host->statusOf("Task001"), TaskStatus::failed);
    QTRY_COMPARE_WITH_TIMEOUT(tileStatus(), TaskStatus::failed, 10000);
    testing::saveScreenshot(ui.window.get(), "runs", "shape_change_message");

    testing::writeFile(csvPath, "Id,Vendor,Amount\n4,Dorn,1.25\n5,Ekko,3\n6,Fahl,0.5\n");
    ASSERT_NO_FATAL_FAILURE(runFlowFromToolbar(ui, message));
    EXPECT_EQ(message, "SQL executed successfully! Database: " + ui.path());
    QTRY_COMPARE_WITH_TIMEOUT(tileStatus(), TaskStatus::completed, 10000);
    const auto rows = DuckDbManager::instance().query(
        "SELECT string_agg(Id || ' ' || Vendor || ' ' || Amount, '; ' ORDER BY Id) FROM suppliers");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(dbValueText(rows.front().value(0)), "4 Dorn 1.25; 5 Ekko 3.00; 6 Fahl 0.50");
}

// A CSV file that gained a column since its task was saved: the wizard's task (every column in its
// place, a blank last header among them) runs on, its message and its tile's warning name the new
// column; a task in the stored form that lists only what it reads says nothing of it.
TEST(RunsConversionWarning, AFileThatGainedAColumnRunsOnAndTheWarningNamesIt) {
    RunsWindow ui;
    testing::TempDir files;
    const auto csvPath = files / "suppliers.csv";
    testing::writeFile(csvPath, "Id,Vendor,\n1,Acme,x\n2,Bolt,y\n");
    AnalyticsTask csv = csvImportTask("suppliers", csvPath);
    csv.setOutputFields(savedByTheWizard({AclField("Id", "Numeric", 1, 24, 0), AclField("Vendor", "Character", 2, 255),
                                          AclField("Column 3", "Character", 3, 255)}));
    ui.setFlow({csv}, {});
    std::string message;
    ASSERT_NO_FATAL_FAILURE(runFlowFromToolbar(ui, message));
    EXPECT_EQ(message, "SQL executed successfully! Database: " + ui.path());
    ui::FlowCanvasView* view = canvasView(ui);
    ASSERT_TRUE(view);
    const auto tile = [&] { return view->canvasScene()->tileFor("Task001")->look(); };
    EXPECT_FALSE(tile().conversionWarning);

    testing::writeFile(csvPath, "Region,Vendor,Id,\nN,Core,3,z\n");
    ASSERT_NO_FATAL_FAILURE(runFlowFromToolbar(ui, message));
    const std::string note = "New columns in " + csvPath.string() + ", not imported: \"Region\".";
    EXPECT_EQ(message, "SQL executed successfully! Database: " + ui.path() + " Warning: Task \"suppliers\": " + note);
    auto* bar = ui::MessageBar::current(ui.window.get());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->text().toStdString(), message);
    QTRY_VERIFY_WITH_TIMEOUT(tile().conversionWarning, 10000);
    EXPECT_EQ(tooltipOver(*view, csv).toStdString(), note);
    const auto rows = DuckDbManager::instance().query("SELECT Id || ' ' || Vendor || ' ' || \"Column 3\" FROM suppliers");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(dbValueText(rows.front().value(0)), "3 Core z");
    testing::saveScreenshot(ui.window.get(), "runs", "new_column_warning");

    // The same file for a task that lists only the columns it reads.
    csv.setOutputFields({AclField("Id", "Numeric", 1, 4, 0), AclField("Vendor", "Character", 5, 10)});
    ui.setFlow({csv}, {});
    ASSERT_NO_FATAL_FAILURE(runFlowFromToolbar(ui, message));
    EXPECT_EQ(message, "SQL executed successfully! Database: " + ui.path());
    QTRY_VERIFY_WITH_TIMEOUT(!tile().conversionWarning, 10000);
}

// A print report definition as the reader saved it before heading fields kept their own tests
// (three heading levels as three Header1 tests, every field under the first): a run from the
// toolbar imports it as it did, and its message and its tile's warning name the heading fields
// that overwrite each other.
TEST(RunsConversionWarning, AnOlderReportDefinitionsHeadingLevelsAreNamedWhereTheyOverwriteEachOther) {
    registerPrintReportImporter();  // as the application does at its start
    RunsWindow ui;
    testing::TempDir files;
    const auto report = files / "stock.txt";
    testing::writeFile(report, "WAREHOUSE: W1\nVENDOR:    V10\nCANDY:     C01\n  1001\nCANDY:     C02\n  1002\n");
    const auto heading = [](const char* literal, const std::string& fields) {
        return R"({"name": "Header1", "match": {"type": "literalAt", "row": 1, "col": 1, "literal": ")" +
               std::string(literal) + R"("}, "fields": [)" + fields + "]}";
    };
    const auto field = [](const char* name) {
        return R"({"name": ")" + std::string(name) +
               R"(", "dataType": "string", "location": {"row": 1, "col": 12}, "width": 3, "decimals": 0})";
    };
    AnalyticsTask import("Task001", "Import Data", "", 0, "stock", Point{60, 60});
    import.inputData = "PRINT_REPORT";
    import.outputTableName = "stock";
    import.printReportJson =
        R"({"import": {"fromFile": ")" + report.string() +
        R"("}, "recordTypes": [{"name": "Detail", "match": {"type": "numericAt", "row": 1, "col": 3, "literal": "1001",
        "width": 4}, "fields": [{"name": "Item", "dataType": "string", "location": {"row": 1, "col": 3}, "width": 4}]}, )" +
        heading("WAREHOUSE:", field("Warehouse") + ", " + field("Vendor") + ", " + field("Candy")) + ", " +
        heading("VENDOR:", "") + ", " + heading("CANDY:", "") + "]}";
    ui.setFlow({import}, {});
    std::string message;
    ASSERT_NO_FATAL_FAILURE(runFlowFromToolbar(ui, message));
    const std::string note =
        "Heading fields \"Warehouse\", \"Vendor\", \"Candy\" share one heading type: each row takes them all from the "
        "nearest heading line above it, whichever of the type's 3 tests typed it, so line 2 (\"VENDOR:    V10\") "
        "overwrites line 1 (\"WAREHOUSE: W1\") in every one of them. Mark each field again on its own heading line in "
        "the report reader.";
    EXPECT_EQ(message, "SQL executed successfully! Database: " + ui.path() + " Warning: Task \"stock\": " + note);
    ui::FlowCanvasView* view = canvasView(ui);
    ASSERT_TRUE(view);
    QTRY_VERIFY_WITH_TIMEOUT(view->canvasScene()->tileFor("Task001")->look().conversionWarning, 10000);
    EXPECT_EQ(tooltipOver(*view, import).toStdString(), note);
    // Each field as before: the nearest heading line above the row, whatever its test.
    const auto rows = DuckDbManager::instance().query(
        "SELECT string_agg(Warehouse || ' ' || Vendor || ' ' || Candy || ' ' || Item, '; ' ORDER BY rowid) FROM stock");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(dbValueText(rows.front().value(0)), "C01 C01 C01 1001; C02 C02 C02 1002");
}

// The window keeps with the flow the column a run read past: when the file then loses a field and
// that column takes its place, Run stops on the field gone, where it said before that the field
// was renamed to it; a real rename afterwards is still told as one.
TEST(RunsConversionWarning, AColumnARunReadPastIsNoFieldRenamedOnTheNextRun) {
    RunsWindow ui;
    testing::TempDir files;
    const auto csvPath = files / "ledger.csv";
    testing::writeFile(csvPath, "id,category,amount\n1,food,10\n");
    AnalyticsTask csv = csvImportTask("ledger", csvPath);
    csv.setOutputFields(savedByTheWizard({AclField("id", "Character", 1, 255), AclField("category", "Character", 2, 255),
                                          AclField("amount", "Character", 3, 255)}));
    ui.setFlow({csv}, {});
    std::string message;
    ASSERT_NO_FATAL_FAILURE(runFlowFromToolbar(ui, message));
    EXPECT_EQ(message, "SQL executed successfully! Database: " + ui.path());

    testing::writeFile(csvPath, "id,category,currency,amount\n2,rent,EUR,20\n");
    ASSERT_NO_FATAL_FAILURE(runFlowFromToolbar(ui, message));
    EXPECT_NE(message.find("not imported: \"currency\"."), std::string::npos) << message;
    ASSERT_TRUE(ui.model.task("Task001"));
    EXPECT_EQ(ui.model.task("Task001")->columnsReadPast, std::vector<std::string>{"currency"});

    const std::string changed = "The columns of " + csvPath.string() + " no longer match the import settings: ";
    testing::writeFile(csvPath, "id,currency,amount\n3,EUR,30\n");
    ASSERT_NO_FATAL_FAILURE(runFlowFromToolbar(ui, message));
    EXPECT_NE(message.find(changed + "missing \"category\"; new \"currency\"."), std::string::npos) << message;
    auto* bar = ui::MessageBar::current(ui.window.get());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->text().toStdString(), message);
    testing::saveScreenshot(ui.window.get(), "runs", "read_past_column_no_rename");
    EXPECT_EQ(ui.model.task("Task001")->columnsReadPast, std::vector<std::string>{"currency"});

    testing::writeFile(csvPath, "id,kind,currency,amount\n4,rent,EUR,40\n");
    ASSERT_NO_FATAL_FAILURE(runFlowFromToolbar(ui, message));
    EXPECT_NE(message.find(changed + "new \"currency\"; \"category\" is now \"kind\"."), std::string::npos) << message;
}

}  // namespace runs_conversion_warning_detail
}  // namespace fernhollow
