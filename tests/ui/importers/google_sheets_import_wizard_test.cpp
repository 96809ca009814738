#include <gtest/gtest.h>

#include <cstdlib>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include "core/importers/google_sheets/google_sheets_import_config.h"
#include "core/importers/rest_api/loopback_server.h"
#include "import_wizard_test_support.h"
#include "ui/importers/google_sheets_import_screen.h"
#include "ui/importers/import_local_file_missing_panel.h"
#include "ui/importers/import_preview_table.h"

namespace fernhollow::ui::testing {
namespace {

// A spreadsheet "Budget 2024" with two tabs on a loopback server that every Google address of
// the test is built on.
class GoogleSheetsWizard : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("FERNHOLLOW_GOOGLE_SHEETS_BASE_URL", server.url("").c_str(), 1);
        server.answer("/spreadsheets/d/B24/edit", 200,
                      "<meta property=\"og:title\" content=\"Budget 2024\"><script>x=\""
                      R"([0,0,\"0\",[{\"1\":[[0,0,\"Summary\"]]}]],[1,0,\"77\",[{\"1\":[[0,0,\"Q1 (final)\"]]}]])"
                      "\"</script>",
                      "text/html");
    }
    void TearDown() override { ::unsetenv("FERNHOLLOW_GOOGLE_SHEETS_BASE_URL"); }

    // The export address answers with the tab whose gid the request names.
    void serveTabs() {
        server.answer("/spreadsheets/d/B24/export", 200,
                      "Exported 2024,,\nAccount,Amount,Booked\n4000 Sales,\"1,250.5\",03/31/2024\n5000 Rent,-800,"
                      "04/30/2024\n",
                      "text/csv");
    }
    void waitLoaded(GoogleSheetsImportScreen* screen) { QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 10000); }

    fernhollow::testing::LoopbackServer server;
};

TEST_F(GoogleSheetsWizard, ImportsATabThroughEveryPane) {
    serveTabs();
    WizardProject project;
    GoogleSheetsImportScreenInputs inputs;
    inputs.projectPath = project.path();
    GoogleSheetsImportScreen screen(inputs, project.worker.get());
    GoogleSheetsImportResult result;
    QObject::connect(&screen, &GoogleSheetsImportScreen::imported, [&](const GoogleSheetsImportResult& r) { result = r; });
    screen.resize(1180, 760);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    EXPECT_EQ(child<QLabel>(&screen, "gsheetsLinkHint")->text(), "Paste a share link, then load.");
    EXPECT_FALSE(screen.primaryButton()->isEnabled());
    EXPECT_FALSE(child<QToolButton>(&screen, "gsheetsTitleFolder")->isVisible());
    shoot(&screen, "gsheets_empty");

    auto* link = child<QLineEdit>(&screen, "gsheetsLink");
    QTest::keyClicks(link, QString::fromStdString(server.url("/spreadsheets/d/B24/edit#gid=77")));
    EXPECT_EQ(child<QLabel>(&screen, "gsheetsLinkHint")->text(), "Sheet must be shared: Anyone with the link can view.");
    QTest::mouseClick(child<QToolButton>(&screen, "gsheetsLoad"), Qt::LeftButton);
    waitLoaded(&screen);
    ASSERT_TRUE(screen.workbook() && !screen.workbook()->hasError()) << screen.workbook()->error.value_or("");
    EXPECT_EQ(screen.selectedSheet(), "Q1 (final)");  // the link's tab
    EXPECT_EQ(child<QComboBox>(&screen, "gsheetsTab")->count(), 2);
    EXPECT_EQ(child<QLineEdit>(&screen, "gsheetsTableName")->text(), "Budget_2024_Q1_final");
    EXPECT_TRUE(child<QToolButton>(&screen, "gsheetsTitleFolder")->isVisible());
    EXPECT_EQ(child<QTableView>(&screen, "gsheetsRawData")->model()->rowCount(), 4);

    QTest::mouseClick(child<QToolButton>(&screen, "gsheetsIgnoreMore"), Qt::LeftButton);  // the title row
    EXPECT_EQ(child<QLineEdit>(&screen, "gsheetsIgnoreRows")->text(), "1");
    auto* preview = child<ImportPreviewTable>(&screen, "importPreviewTable");
    ASSERT_EQ(preview->columnCount(), 3);
    EXPECT_EQ(child<QLabel>(&screen, "gsheetsPreviewCounts")->text(), "2 preview rows \u00b7 3 columns");
    EXPECT_EQ(preview->typePicker(0)->currentText(), "String");
    EXPECT_EQ(preview->typePicker(1)->currentText(), "Numeric");
    EXPECT_EQ(preview->typePicker(2)->currentText(), "Date");
    EXPECT_EQ(preview->cellText(0, 2), "2024-03-31");
    shoot(&screen, "gsheets_loaded");

    retype(child<QLineEdit>(&screen, "gsheetsTableName"), "budget");
    QTest::mouseClick(screen.primaryButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(result.tableName == "budget", 10000);
    EXPECT_EQ(result.rowCount, 2);
    EXPECT_EQ(project.columns("budget"), "Account VARCHAR\nAmount DECIMAL(18,1)\nBooked DATE\n");
    EXPECT_EQ(project.rows("SELECT * FROM budget"), "4000 Sales|1250.5|2024-03-31\n5000 Rent|-800.0|2024-04-30\n");
    EXPECT_EQ(server.lastTarget(), "/spreadsheets/d/B24/export?format=csv&gid=77");
    EXPECT_EQ(project.rows("SELECT source, status FROM qxj_meta.command_log"), "google_sheets_import|success\n");
}

TEST_F(GoogleSheetsWizard, AnUnsharedSheetShowsTheErrorAndTryAgainLoadsIt) {
    server.answer("/spreadsheets/d/B24/edit", 403, "", "text/html");
    GoogleSheetsImportScreen screen({}, nullptr);
    screen.resize(1000, 640);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    QTest::mouseClick(screen.primaryButton(), Qt::LeftButton);  // disabled: nothing happens
    auto* link = child<QLineEdit>(&screen, "gsheetsLink");
    QTest::keyClicks(link, QString::fromStdString(server.url("/spreadsheets/d/B24/edit")));
    QTest::keyClick(link, Qt::Key_Return);
    waitLoaded(&screen);
    auto* panel = screen.findChild<ImportLocalFileMissingPanel*>();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(child<QLabel>(&screen, "gsheetsTitle")->text(), "Import Google Sheets");
    shoot(&screen, "gsheets_not_shared");

    server.answer("/spreadsheets/d/B24/edit", 200, "<title>Shared now - Google Sheets</title>", "text/html");
    serveTabs();
    auto* again = child<QPushButton>(panel, "importFileMissingChoose");
    EXPECT_EQ(again->text(), "Try again");
    QTest::mouseClick(again, Qt::LeftButton);
    waitLoaded(&screen);
    ASSERT_TRUE(screen.workbook() && !screen.workbook()->hasError());
    EXPECT_EQ(screen.selectedSheet(), "Sheet (0)");  // the page listed no tabs
    EXPECT_EQ(child<QLineEdit>(&screen, "gsheetsTableName")->text(), "Shared_now_Sheet_0");
}

// The unshared sheet's screen also leads back to the link, kept, to paste another one.
TEST_F(GoogleSheetsWizard, AnUnsharedSheetOffersAnotherLink) {
    server.answer("/spreadsheets/d/B24/edit", 403, "", "text/html");
    GoogleSheetsImportScreen screen({}, nullptr);
    screen.resize(1000, 640);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    auto* link = child<QLineEdit>(&screen, "gsheetsLink");
    const QString url = QString::fromStdString(server.url("/spreadsheets/d/B24/edit"));
    QTest::keyClicks(link, url);
    QTest::keyClick(link, Qt::Key_Return);
    waitLoaded(&screen);
    auto* panel = screen.findChild<ImportLocalFileMissingPanel*>();
    ASSERT_NE(panel, nullptr);
    auto* other = child<QPushButton>(panel, "importFileMissingOther");
    EXPECT_EQ(other->text(), "Use another link");
    QTest::mouseClick(other, Qt::LeftButton);
    QTRY_VERIFY(link->isVisible());
    EXPECT_EQ(link->text(), url);
    EXPECT_TRUE(link->hasSelectedText());
}

TEST_F(GoogleSheetsWizard, TaskModeRestoresTheSavedTabAndColumnsAndSavesWithoutAProject) {
    serveTabs();
    GoogleSheetsImportConfig saved;
    saved.spreadsheetUrl = server.url("/spreadsheets/d/B24/edit");
    saved.spreadsheetId = "B24";
    saved.sheetGid = "77";
    saved.sheetName = "Q1 (final)";
    saved.tableName = "Budget";
    saved.useFirstRowAsHeader = true;
    saved.ignoreFirstRows = 1;
    saved.columnNames = {"Account", "Amount", "Booked"};
    saved.columnTypes = {"string", "ignore", "string"};
    saved.columnDateFormats = {"", "", ""};
    saved.columnDateTimeFormats = {"", "", ""};
    saved.columnDecimals = {0, 0, 0};
    GoogleSheetsImportScreenInputs inputs;
    inputs.mode = GoogleSheetsImportScreenMode::visualFlowTaskOnly;
    inputs.initialConfigJson = saved.toJsonString();
    GoogleSheetsImportScreen screen(inputs, nullptr);
    screen.resize(1180, 760);
    screen.show();
    waitLoaded(&screen);
    EXPECT_EQ(screen.selectedSheet(), "Q1 (final)");
    EXPECT_EQ(child<QLineEdit>(&screen, "gsheetsTableName")->text(), "Budget");
    EXPECT_EQ(screen.primaryButton()->text(), "Save");
    auto* preview = child<ImportPreviewTable>(&screen, "importPreviewTable");
    ASSERT_EQ(preview->columnCount(), 3);
    EXPECT_EQ(preview->typePicker(1)->currentText(), "Ignore");
    EXPECT_EQ(preview->typePicker(2)->currentText(), "String");
    shoot(&screen, "gsheets_task_mode");

    // Another tab: the stored name stays.
    choose(child<QComboBox>(&screen, "gsheetsTab"), 0);
    waitLoaded(&screen);
    EXPECT_EQ(screen.selectedSheet(), "Summary");
    EXPECT_EQ(child<QLineEdit>(&screen, "gsheetsTableName")->text(), "Budget");
    choose(child<QComboBox>(&screen, "gsheetsTab"), 1);
    waitLoaded(&screen);
    choose(preview->typePicker(0), 4);
    choose(preview->typePicker(2), 4);
    QTest::mouseClick(screen.primaryButton(), Qt::LeftButton);  // every column ignored: refused
    GoogleSheetsImportWizardSaveResult result;
    QObject::connect(&screen, &GoogleSheetsImportScreen::saved, [&](const GoogleSheetsImportWizardSaveResult& r) { result = r; });
    choose(preview->typePicker(2), 2);  // Date
    QTest::mouseClick(screen.primaryButton(), Qt::LeftButton);
    ASSERT_FALSE(result.configJson.empty());
    const auto config = GoogleSheetsImportConfig::fromJsonString(result.configJson);
    EXPECT_EQ(config.sheetGid, "77");
    EXPECT_EQ(config.columnTypes, (std::vector<std::string>{"ignore", "ignore", "date"}));
    EXPECT_EQ(config.columnDateFormats[2], "us_mdy_slash");
    EXPECT_EQ(result.tableName, "Budget");
    ASSERT_EQ(result.outputFields.size(), 3u);
    EXPECT_EQ(result.outputFields[0].type, "Ignore");
    EXPECT_EQ(result.outputFields[2].type, "Date");
}

}  // namespace
}  // namespace fernhollow::ui::testing
