#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <tuple>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include "core/importers/file_importer_registration.h"
#include "core/importers/google_sheets/google_sheets_import_config.h"
#include "core/importers/rest_api/loopback_server.h"
#include "core/importers/wizard_task_runs.h"
#include "import_wizard_test_support.h"
#include "preview_column_rename.h"
#include "ui/importers/google_sheets_import_screen.h"
#include "ui/importers/import_local_file_missing_panel.h"
#include "ui/importers/import_preview_table.h"

namespace fernhollow::ui::testing {
namespace {

// A spreadsheet "Budget 2024" with two tabs on a loopback server that every Google address of
// the test is built on.
class GoogleSheetsWizard : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerFileImporters(); }  // as the application does at its start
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
    // A direct wizard on `project` with the link to tab 77 loaded; its import's result goes to `result`.
    std::unique_ptr<GoogleSheetsImportScreen> loadedTab(WizardProject& project, GoogleSheetsImportResult& result) {
        GoogleSheetsImportScreenInputs inputs;
        inputs.projectPath = project.path();
        auto screen = std::make_unique<GoogleSheetsImportScreen>(inputs, project.worker.get());
        QObject::connect(screen.get(), &GoogleSheetsImportScreen::imported,
                         [&result](const GoogleSheetsImportResult& r) { result = r; });
        screen->resize(1180, 760);
        screen->show();
        QTest::keyClicks(child<QLineEdit>(screen.get(), "gsheetsLink"),
                         QString::fromStdString(server.url("/spreadsheets/d/B24/edit#gid=77")));
        QTest::mouseClick(child<QToolButton>(screen.get(), "gsheetsLoad"), Qt::LeftButton);
        waitLoaded(screen.get());
        return screen;
    }

    // loadedTab with the tab exported as `csv`.
    std::unique_ptr<GoogleSheetsImportScreen> loadedCsvTab(const std::string& csv, WizardProject& project,
                                                           GoogleSheetsImportResult& result) {
        server.answer("/spreadsheets/d/B24/export", 200, csv, "text/csv");
        return loadedTab(project, result);
    }
    // Imports the tab as "filed", keeping the values the import's check says did not convert
    // (its text in `said`).
    void importKeepingLosses(GoogleSheetsImportScreen& screen, const GoogleSheetsImportResult& result, QString& said) {
        retype(child<QLineEdit>(&screen, "gsheetsTableName"), "filed");
        QTest::mouseClick(screen.primaryButton(), Qt::LeftButton);
        QMessageBox* lost = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((lost = screen.findChild<QMessageBox*>("gsheetsConversionCheck")) && lost->isVisible(), 10000);
        said = lost->informativeText();
        QTest::mouseClick(child<QPushButton>(lost, "gsheetsConversionKeep"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(result.tableName == "filed", 10000);
    }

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

// A vendor as the test's sheet holds it: what every import of the sheet is compared with.
struct Vendor {
    long long id;
    std::string name;
    std::string amount;
};
using VendorCells = std::vector<std::tuple<long long, std::string, double>>;

// The tab's CSV with the columns in `order` (of "Id", "Unit Name", "Amount"), names quoted.
std::string vendorsCsv(const std::vector<std::string>& order, const std::vector<Vendor>& vendors) {
    std::string csv;
    for (std::size_t k = 0; k < order.size(); ++k) csv += (k ? "," : "") + order[k];
    csv += "\n";
    for (const Vendor& v : vendors) {
        for (std::size_t k = 0; k < order.size(); ++k) {
            std::string quoted = "\"";
            for (char ch : v.name) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
            csv += (k ? "," : "") + (order[k] == "Id" ? std::to_string(v.id) : order[k] == "Amount" ? v.amount : quoted + "\"");
        }
        csv += "\n";
    }
    return csv;
}

VendorCells cellsOf(const std::vector<Vendor>& vendors) {
    VendorCells cells;
    for (const Vendor& v : vendors) cells.emplace_back(v.id, v.name, std::stod(v.amount));
    return cells;
}

// The table's rows in stored order under the new names: Unit_Name holds the ids, Supplier the
// names, Total the amounts.
VendorCells cellsOf(const std::string& table) {
    VendorCells cells;
    for (const auto& row : DuckDbManager::instance().query("SELECT CAST(Unit_Name AS VARCHAR), Supplier, CAST(Total AS "
                                                           "VARCHAR) FROM main." + table + " ORDER BY rowid")) {
        if (isNull(row.value(0)) || isNull(row.value(1)) || isNull(row.value(2))) {
            ADD_FAILURE() << table << ": an empty cell";
            continue;
        }
        cells.emplace_back(std::stoll(dbValueText(row.value(0))), dbValueText(row.value(1)),
                           std::stod(dbValueText(row.value(2))));
    }
    return cells;
}

// The grid's renames: Unit Name to Supplier, then Id to the name Unit Name had (a swap, which
// only a reading by header keeps apart), Amount to Total; a name another column has is refused.
void renameInTheGrid(GoogleSheetsImportScreen* screen) {
    auto* preview = child<ImportPreviewTable>(screen, "importPreviewTable");
    ASSERT_EQ(preview->columnCount(), 3);
    EXPECT_EQ(preview->headerName(1), "Unit_Name");
    fernhollow::testing::expectPreviewRenameRefused(
        preview, 1, "amount", "Another column is already named \"Amount\": choose a name no other column has.");
    fernhollow::testing::renamePreviewColumn(preview, 1, "Supplier");
    QTRY_COMPARE(preview->headerName(1), QString("Supplier"));
    fernhollow::testing::renamePreviewColumn(preview, 0, "Unit_Name");
    QTRY_COMPARE(preview->headerName(0), QString("Unit_Name"));
    fernhollow::testing::renamePreviewColumn(preview, 2, "  Total  ");
    QTRY_COMPARE(preview->headerName(2), QString("Total"));
    EXPECT_EQ(preview->headerSubtitle(0), "from \u201cId\u201d");
    EXPECT_EQ(preview->headerSubtitle(1), "from \u201cUnit Name\u201d");
    EXPECT_EQ(preview->headerSubtitle(2), "from \u201cAmount\u201d");
}

// Columns renamed in the preview grid: the wizard's table, the Import Data task saved from the
// wizard and the replay of the wizard's logged import hold every cell of the tab under the new
// names; after the tab gained rows and its columns moved, each column is still read by its header.
TEST_F(GoogleSheetsWizard, ColumnsRenamedInTheGridAreImportedUnderTheirNewNames) {
    std::vector<Vendor> vendors = {{1, "Acme, Ltd", "10.5"}, {2, "Bolt \"B\"", "7"}, {3, "Crane", "2.25"}};
    const auto serve = [&](const std::vector<std::string>& order) {
        server.answer("/spreadsheets/d/B24/export", 200, vendorsCsv(order, vendors), "text/csv");
    };
    serve({"Id", "Unit Name", "Amount"});
    WizardProject project;
    const QString link = QString::fromStdString(server.url("/spreadsheets/d/B24/edit#gid=77"));
    const auto loaded = [&](GoogleSheetsImportScreen& screen) {
        screen.resize(1180, 760);
        screen.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&screen));
        QTest::keyClicks(child<QLineEdit>(&screen, "gsheetsLink"), link);
        QTest::mouseClick(child<QToolButton>(&screen, "gsheetsLoad"), Qt::LeftButton);
        waitLoaded(&screen);
        ASSERT_TRUE(screen.workbook() && !screen.workbook()->hasError()) << screen.workbook()->error.value_or("");
    };

    GoogleSheetsImportScreenInputs inputs;
    inputs.projectPath = project.path();
    GoogleSheetsImportScreen wizard(inputs, project.worker.get());
    GoogleSheetsImportResult result;
    QObject::connect(&wizard, &GoogleSheetsImportScreen::imported, [&](const GoogleSheetsImportResult& r) { result = r; });
    ASSERT_NO_FATAL_FAILURE(loaded(wizard));
    ASSERT_NO_FATAL_FAILURE(renameInTheGrid(&wizard));
    retype(child<QLineEdit>(&wizard, "gsheetsTableName"), "vendors");
    shoot(&wizard, "gsheets_renamed");
    QTest::mouseClick(wizard.primaryButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(result.tableName == "vendors", 10000);
    EXPECT_EQ(result.rowCount, 3);
    EXPECT_EQ(project.rows("SELECT column_name FROM information_schema.columns WHERE table_name = 'vendors' ORDER BY "
                           "ordinal_position"),
              "Unit_Name\nSupplier\nTotal\n");
    EXPECT_EQ(cellsOf("vendors"), cellsOf(vendors));

    // The same choices made in the wizard of an Import Data task, saved, and the task run.
    GoogleSheetsImportScreenInputs taskInputs;
    taskInputs.mode = GoogleSheetsImportScreenMode::visualFlowTaskOnly;
    GoogleSheetsImportScreen taskWizard(taskInputs, nullptr);
    GoogleSheetsImportWizardSaveResult saved;
    QObject::connect(&taskWizard, &GoogleSheetsImportScreen::saved, [&](const GoogleSheetsImportWizardSaveResult& r) { saved = r; });
    ASSERT_NO_FATAL_FAILURE(loaded(taskWizard));
    ASSERT_NO_FATAL_FAILURE(renameInTheGrid(&taskWizard));
    retype(child<QLineEdit>(&taskWizard, "gsheetsTableName"), "flowed");
    QTest::mouseClick(taskWizard.primaryButton(), Qt::LeftButton);
    ASSERT_FALSE(saved.configJson.empty());
    AnalyticsTask task = fernhollow::testing::wizardImportTask("GOOGLE_SHEETS", "flowed");
    task.googleSheetsImportJson = saved.configJson;
    task.setOutputFields(saved.outputFields);
    auto& manager = DuckDbManager::instance();
    EXPECT_EQ(fernhollow::testing::runImportTaskFlow(manager, project.path(), task), "");
    EXPECT_EQ(cellsOf("flowed"), cellsOf(vendors));

    // The tab with two rows more and its columns in another order.
    vendors.push_back({4, "Dyer & Sons", "-3.25"});
    vendors.push_back({5, "Id", "1200.05"});
    serve({"Amount", "Id", "Unit Name"});
    EXPECT_EQ(fernhollow::testing::runImportTaskFlow(manager, project.path(), task), "");
    EXPECT_EQ(cellsOf("flowed"), cellsOf(vendors));
    fernhollow::testing::replayLoggedImport(manager, "google_sheets_import", AppCommand::importGoogleSheets, "vendors");
    EXPECT_EQ(cellsOf("vendors"), cellsOf(vendors));
    EXPECT_EQ(project.rows("SELECT column_name FROM information_schema.columns WHERE table_name = 'flowed' ORDER BY "
                           "ordinal_position"),
              "Unit_Name\nSupplier\nTotal\n");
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

// Sixty rows whose amounts past the 50 the wizard shows hold a cent more and a word: the tab is
// read whole, so the proposal keeps every value and the note names what Numeric would lose,
// before the import; Numeric then keeps the cent.
TEST_F(GoogleSheetsWizard, RowsPastThePreviewDecideTheProposalAndAreNamedBeforeTheImport) {
    std::string csv = "Id,Amount\n";
    std::string kept;
    for (int i = 1; i <= 60; ++i) {
        const std::string amount = i == 54 ? "7.55" : i == 57 ? "pending" : std::to_string(i) + ".5";
        csv += std::to_string(i) + "," + amount + "\n";
        kept += i == 57 ? "NULL\n" : (i == 54 ? std::string("7.55") : std::to_string(i) + ".50") + "\n";
    }
    server.answer("/spreadsheets/d/B24/export", 200, csv, "text/csv");
    WizardProject project;
    GoogleSheetsImportResult result;
    const auto opened = loadedTab(project, result);
    GoogleSheetsImportScreen& screen = *opened;
    EXPECT_EQ(child<QTableView>(&screen, "gsheetsRawData")->model()->rowCount(), 50);  // the rows shown
    auto* preview = child<ImportPreviewTable>(&screen, "importPreviewTable");
    EXPECT_EQ(preview->typePicker(1)->currentText(), "String");
    auto* note = child<QLabel>(&screen, "gsheetsWholeSheet");
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), "Whole sheet checked: 61 rows, 2 columns.\n"
                            "Amount: 1 value below row 50 is not Numeric (row 58 \"pending\"); String keeps every value");
    choose(preview->typePicker(1), 1);  // Numeric all the same
    EXPECT_EQ(preview->cellText(0, 1), "1.50");  // the decimals the whole tab holds (7.55)
    EXPECT_EQ(note->text(), "Whole sheet checked: 61 rows, 2 columns.\n"
                            "Amount: 1 value below row 50 will be empty as Numeric (row 58 \"pending\")");
    shoot(&screen, "gsheets_whole_sheet");
    retype(child<QLineEdit>(&screen, "gsheetsTableName"), "long");
    QTest::mouseClick(screen.primaryButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(result.tableName == "long", 10000);
    EXPECT_EQ(result.rowCount, 60);
    EXPECT_EQ(project.rows("SELECT CAST(Amount AS VARCHAR) FROM long ORDER BY Id"), kept);
}


// A Filed column with an impossible date and one written month first among ISO dates: the note,
// the tint and the import's check give one count, each naming the tab's own rows (the header
// is row 1).
TEST_F(GoogleSheetsWizard, TheNoteTheTintAndTheImportCountTheSameCellsOnTheTabsRows) {
    WizardProject project;
    GoogleSheetsImportResult result;
    const auto opened = loadedCsvTab("Filer,Filed\nA,2024-01-05\nB,2024-01-06\nC,2024-02-30\nD,2024-01-08\nE,12/31/2024\n",
                                     project, result);
    GoogleSheetsImportScreen& screen = *opened;
    auto* preview = child<ImportPreviewTable>(&screen, "importPreviewTable");
    auto* note = child<QLabel>(&screen, "gsheetsWholeSheet");
    EXPECT_EQ(preview->typePicker(1)->currentText(), "String");
    EXPECT_EQ(note->text(), "Filed: 2 values are not Date (row 4 \"2024-02-30\"); String keeps every value");
    choose(preview->typePicker(1), 2);  // Date all the same
    ASSERT_EQ(preview->typePicker(1)->currentText(), "Date");
    EXPECT_EQ(note->text(), "Filed: 2 values will be empty as Date (row 4 \"2024-02-30\")");
    std::vector<QString> tinted;
    for (int r = 0; r < 5; ++r) {
        if (!preview->lostText(r, 1).isEmpty()) tinted.push_back(preview->lostText(r, 1));
    }
    EXPECT_EQ(tinted, (std::vector<QString>{"2024-02-30", "12/31/2024"}));
    shoot(&screen, "gsheets_one_count");
    QString said;
    ASSERT_NO_FATAL_FAILURE(importKeepingLosses(screen, result, said));
    EXPECT_EQ(said, "2 values did not convert:\nFiled: 2 became empty (row 4 \"2024-02-30\", row 6 \"12/31/2024\")");
    EXPECT_EQ(project.rows("SELECT Filer, CAST(Filed AS VARCHAR) FROM filed ORDER BY Filer"),
              "A|2024-01-05\nB|2024-01-06\nC|NULL\nD|2024-01-08\nE|NULL\n");
}


// Texts that read as numbers but are written otherwise (codes with leading zeros, a trailing
// point) are proposed String, the note says what Numeric would change where the column otherwise
// reads as numbers, and the import keeps them.
TEST_F(GoogleSheetsWizard, CodesAndNumbersWrittenWithATrailingPointAreProposedAsText) {
    server.answer("/spreadsheets/d/B24/export", 200, "Code,Lot\n007,5.\n012,6.\n120,7\n", "text/csv");
    WizardProject project;
    GoogleSheetsImportResult result;
    const auto opened = loadedTab(project, result);
    GoogleSheetsImportScreen& screen = *opened;
    auto* preview = child<ImportPreviewTable>(&screen, "importPreviewTable");
    EXPECT_EQ(preview->typePicker(0)->currentText(), "String");
    EXPECT_EQ(preview->typePicker(1)->currentText(), "String");
    EXPECT_EQ(child<QLabel>(&screen, "gsheetsWholeSheet")->text().toStdString(),
              "Lot: 2 values would lose a leading zero, a trailing point or a trailing zero as Numeric (row 2 \"5.\"); String keeps every value");
    retype(child<QLineEdit>(&screen, "gsheetsTableName"), "codes");
    QTest::mouseClick(screen.primaryButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(result.tableName == "codes", 10000);
    EXPECT_EQ(project.rows("SELECT Code, Lot FROM codes ORDER BY rowid"), "007|5.\n012|6.\n120|7\n");
}

// Sixty rows of ISO dates where a month-first date past the 50 rows shown reads only under
// another layout: the note counts the rows below the preview under the layout the column imports
// with, so Paid is not proposed Date, and the note, the tint and the import's check give one
// count, by the tab's own rows, in the preview and below it.
TEST_F(GoogleSheetsWizard, RowsPastThePreviewCountUnderTheColumnsDateLayout) {
    std::string csv = "Filer,Filed,Paid\n";
    std::string filed, paid;
    for (int row = 2; row <= 61; ++row) {
        const std::string iso = "2024-01-" + std::string(row % 28 < 9 ? "0" : "") + std::to_string(row % 28 + 1);
        const std::string f = row == 4 ? "2024-02-30" : row == 55 ? "12/31/2024" : iso;
        const std::string p = row == 58 ? "12/30/2024" : iso;
        csv += "F" + std::to_string(100 + row) + "," + f + "," + p + "\n";
        filed += (f == iso ? iso : "NULL") + "\n";
        paid += (p == iso ? iso : "NULL") + "\n";
    }
    WizardProject project;
    GoogleSheetsImportResult result;
    const auto opened = loadedCsvTab(csv, project, result);
    GoogleSheetsImportScreen& screen = *opened;
    auto* preview = child<ImportPreviewTable>(&screen, "importPreviewTable");
    auto* note = child<QLabel>(&screen, "gsheetsWholeSheet");
    EXPECT_EQ(preview->typePicker(1)->currentText(), "String");
    EXPECT_EQ(preview->typePicker(2)->currentText(), "String");
    EXPECT_EQ(note->text(), "Whole sheet checked: 61 rows, 3 columns.\n"
                            "Filed: 2 values are not Date (row 4 \"2024-02-30\"); String keeps every value\n"
                            "Paid: 1 value below row 50 is not Date (row 58 \"12/30/2024\"); String keeps every value");
    choose(preview->typePicker(1), 2);  // Date all the same
    choose(preview->typePicker(2), 2);
    ASSERT_EQ(preview->typePicker(1)->currentText(), "Date");
    ASSERT_EQ(preview->typePicker(2)->currentText(), "Date");
    EXPECT_EQ(note->text(), "Whole sheet checked: 61 rows, 3 columns.\n"
                            "Filed: 2 values will be empty as Date (row 4 \"2024-02-30\")\n"
                            "Paid: 1 value below row 50 will be empty as Date (row 58 \"12/30/2024\")");
    std::vector<std::pair<int, QString>> tinted;
    for (int r = 0; r < 49; ++r) {
        for (int c = 1; c <= 2; ++c)
            if (!preview->lostText(r, c).isEmpty()) tinted.emplace_back(r + 2, preview->lostText(r, c));
    }
    EXPECT_EQ(tinted, (std::vector<std::pair<int, QString>>{{4, "2024-02-30"}}));  // the tab's row 4
    shoot(&screen, "gsheets_layout_below_preview");
    QString said;
    ASSERT_NO_FATAL_FAILURE(importKeepingLosses(screen, result, said));
    EXPECT_EQ(said, "3 values did not convert:\n"
                    "Filed: 2 became empty (row 4 \"2024-02-30\", row 55 \"12/31/2024\")\n"
                    "Paid: 1 became empty (row 58 \"12/30/2024\")");
    EXPECT_EQ(project.rows("SELECT CAST(Filed AS VARCHAR) FROM filed ORDER BY Filer"), filed);
    EXPECT_EQ(project.rows("SELECT CAST(Paid AS VARCHAR) FROM filed ORDER BY Filer"), paid);
}

}  // namespace
}  // namespace fernhollow::ui::testing
