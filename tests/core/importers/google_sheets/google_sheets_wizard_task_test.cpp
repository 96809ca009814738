// The Google Sheets wizard's own import of a tab, the Import Data task saved from it and the
// wizard's logged replay make the same table; after the tab changed (rows added, gone, reordered),
// the task and the replay read it as saved.
#include <gtest/gtest.h>

#include "core/importers/excel/excel_import_column_model.h"
#include "core/importers/file_importer_registration.h"
#include "core/importers/google_sheets/google_sheets_duckdb_importer.h"
#include "core/importers/google_sheets/google_sheets_loader.h"
#include "../query_text.h"
#include "../wizard_task_runs.h"
#include "google_sheets_fixture.h"

namespace fernhollow {
namespace {

class GoogleSheetsWizardTask : public testing::GoogleSheetsProject {
protected:
    static void SetUpTestSuite() { registerFileImporters(); }

    // The wizard's import of the tab "Ledger" from its column model's lists.
    static GoogleSheetsImportConfig ledgerConfigOf(const ExcelImportConfig& lists) {
        return googleSheetsConfigFromColumns(lists, "https://docs.google.com/spreadsheets/d/L1/edit#gid=3", "L1", "3",
                                             "Ledger");
    }
    // The Import Data task saved from it, writing "flowed".
    static AnalyticsTask flowedTaskOf(const GoogleSheetsImportConfig& config, const ExcelImportConfig& lists) {
        AnalyticsTask task = testing::wizardImportTask("GOOGLE_SHEETS", "flowed");
        task.googleSheetsImportJson = config.copyWith("flowed").toJsonString();
        task.setOutputFields(ExcelImportColumnModel::aclFieldsForConfig(lists));
        return task;
    }
};

TEST_F(GoogleSheetsWizardTask, TheTaskAndTheReplayComputeTheWizardsTableOnEveryRun) {
    serveCsv("L1", "Ledger export,,,\nId,Booked,Amount,Memo\n1,03/01/2017,1234.5678,a\n2,04/02/2017,12.5,b\n");
    // The wizard on the tab as loaded: a title line ignored, day-first dates, three decimals, a
    // column ignored.
    ExcelImportColumnModel model;
    model.rows = GoogleSheetsLoader::loadSheetRows("L1", "3", "Ledger", GoogleSheetsLoader::kPreviewRows);
    testing::chooseDayFirstDatesAndThreeDecimals(model, "1");
    model.syncColumnTypes();
    testing::chooseDayFirstDatesAndThreeDecimals(model, "1");
    const auto lists = model.tryBuildConfig("", std::string("Ledger"), "wizard");
    ASSERT_TRUE(lists.has_value());
    const GoogleSheetsImportConfig config = ledgerConfigOf(*lists);
    EXPECT_EQ(importGoogleSheetsConfigToDuckDb(manager, config), 2);
    const AnalyticsTask task = flowedTaskOf(config, *lists);
    EXPECT_EQ(testing::runImportTaskFlow(manager, path, task), "");

    const auto on = [&](const std::string& table) {
        return testing::queryText(manager, "SELECT CAST(Id AS VARCHAR), CAST(Booked AS VARCHAR), CAST(Amount AS "
                                           "VARCHAR) FROM main." + table + " ORDER BY rowid");
    };
    const std::string first = "1|2017-01-03|1234.568\n2|2017-02-04|12.500\n";
    EXPECT_EQ(on("flowed"), first);
    EXPECT_EQ(on("wizard"), first);
    EXPECT_EQ(testing::tableText(manager, "flowed"), testing::tableText(manager, "wizard"));

    // The tab again with other rows: one gone, one added, reordered.
    serveCsv("L1", "Ledger export,,,\nId,Booked,Amount,Memo\n3,12/11/2017,7.25,c\n1,03/01/2017,1234.5678,a\n"
                   "5,29/02/2024,-0.0004,e\n");
    EXPECT_EQ(testing::runImportTaskFlow(manager, path, task), "");
    const std::string second = "3|2017-11-12|7.250\n1|2017-01-03|1234.568\n5|2024-02-29|0.000\n";
    EXPECT_EQ(on("flowed"), second);
    testing::replayLoggedImport(manager, "google_sheets_import", AppCommand::importGoogleSheets, "wizard");
    EXPECT_EQ(on("wizard"), second);
    EXPECT_EQ(testing::tableText(manager, "wizard"), testing::tableText(manager, "flowed"));
}

// Columns renamed in the wizard (two swap names): the wizard's table, the task's and the replay of
// the wizard's logged import hold each column of the tab under its new name, compared with the
// tab's text; after the tab gained a row and its columns changed order, each is read by its header.
TEST_F(GoogleSheetsWizardTask, RenamedColumnsAreReadByTheirHeaderOnEveryRun) {
    serveCsv("L1", "Id,Vendor,Amount\n1,Acme,10.5\n2,Bolt,7\n");
    ExcelImportColumnModel model;
    model.rows = GoogleSheetsLoader::loadSheetRows("L1", "3", "Ledger", GoogleSheetsLoader::kPreviewRows);
    model.syncColumnTypes();
    EXPECT_EQ(model.renameColumn(1, "Supplier"), std::nullopt);
    EXPECT_EQ(model.renameColumn(0, "Vendor"), std::nullopt);
    EXPECT_EQ(model.renameColumn(1, "Id"), std::nullopt);
    EXPECT_EQ(model.renameColumn(2, "Total"), std::nullopt);
    model.onDecimalsChanged(2, 2);
    const auto lists = model.tryBuildConfig("", std::string("Ledger"), "wizard");
    ASSERT_TRUE(lists.has_value());
    const GoogleSheetsImportConfig config = ledgerConfigOf(*lists);
    EXPECT_EQ(config.columnSourceNames, (std::vector<std::string>{"Id", "Vendor", "Amount"}));
    EXPECT_EQ(importGoogleSheetsConfigToDuckDb(manager, config), 2);
    const AnalyticsTask task = flowedTaskOf(config, *lists);
    EXPECT_EQ(testing::runImportTaskFlow(manager, path, task), "");

    const auto on = [&](const std::string& table) {
        return testing::queryText(manager, "SELECT CAST(Vendor AS VARCHAR), Id, CAST(Total AS VARCHAR) FROM main." +
                                               table + " ORDER BY rowid");
    };
    EXPECT_EQ(on("flowed"), "1|Acme|10.50\n2|Bolt|7.00\n");
    EXPECT_EQ(on("wizard"), on("flowed"));

    serveCsv("L1", "Amount,Id,Vendor\n10.5,1,Acme\n7,2,Bolt\n-3.25,3,Crane\n");
    EXPECT_EQ(testing::runImportTaskFlow(manager, path, task), "");
    EXPECT_EQ(on("flowed"), "1|Acme|10.50\n2|Bolt|7.00\n3|Crane|-3.25\n");
    testing::replayLoggedImport(manager, "google_sheets_import", AppCommand::importGoogleSheets, "wizard");
    EXPECT_EQ(on("wizard"), on("flowed"));
    EXPECT_EQ(testing::queryText(manager, "SELECT column_name FROM duckdb_columns() WHERE table_name = 'flowed' "
                                          "ORDER BY column_index"),
              "Vendor\nId\nTotal\n");
}

}  // namespace
}  // namespace fernhollow
