/*
 * Drives the Excel import wizard through its real widgets and compares what it shows with what
 * then lands in the project's database. A test writes a small workbook cell by cell, opens the
 * screen on it, waits for the background reads, changes types or names in the preview, clicks the
 * primary button and queries the imported table. Two ways in are covered: openOnFile opens the
 * wizard that creates a table, and openOnTask opens it on a saved task configuration. Loading and
 * importing run asynchronously, so a test has to wait after opening, picking a sheet or importing
 * before it reads a label or a row. Expected tables are written as text, with "|" between columns
 * and a line break after each row.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QThreadPool>
#include <QToolButton>

#include "core/importers/excel_import_config.h"
#include "core/importers/xlsx_test_writer.h"
#include "import_wizard_test_support.h"
#include "preview_column_rename.h"
#include "ui/importers/excel_import_screen.h"
#include "ui/importers/import_local_file_missing_panel.h"
#include "ui/importers/import_preview_table.h"
#include "ui/importers/import_wizard_parts.h"
#include "ui/importers/import_wizard_openers.h"
#include "ui/shell/message_bar.h"

namespace fernhollow::ui::testing {
namespace {

using fernhollow::testing::XlsxTestWriter;

// Builds one cell as raw sheet XML. attrs is pasted straight after the closing quote of the
// reference, so it has to begin with a space, and value is not escaped. The attributes decide what
// value means: with t="s" it is an index into the shared strings, with t="str" it is the text
// itself, and with neither it is a number, shown as a date when s="1" names a date style.
std::string c(const std::string& ref, const std::string& value, const std::string& attrs = "") {
    return "<c r=\"" + ref + "\"" + attrs + "><v>" + value + "</v></c>";
}
// The row number is written as given, so leaving a number out between two calls makes a blank row
// in the sheet.
std::string row(int r, const std::string& cells) { return "<row r=\"" + std::to_string(r) + "\">" + cells + "</row>"; }

// A ledger sheet with shared strings, a date-styled serial, a blank row in the middle, and a
// second sheet.
void writeWorkbook(const std::string& path) {
    // Shared strings are counted from 0, so the "4" in D2 reads as Ann and the "5" in D4 as Bo.
    // Row 3 is left out to make the blank row, and serial 45322 with style 1 is 2024-01-31.
    XlsxTestWriter()
        .sharedStrings({"<t>Id</t>", "<t>Posted</t>", "<t>Amount</t>", "<t>Name</t>", "<t>Ann</t>", "<t>Bo</t>"})
        .sheet({"Sheet1",
                row(1, c("A1", "0", " t=\"s\"") + c("B1", "1", " t=\"s\"") + c("C1", "2", " t=\"s\"") +
                           c("D1", "3", " t=\"s\"")) +
                    row(2, c("A2", "1") + c("B2", "45322", " s=\"1\"") + c("C2", "1234.5") + c("D2", "4", " t=\"s\"")) +
                    row(4, c("A4", "2") + c("B4", "45323", " s=\"1\"") + c("C4", "7.25") + c("D4", "5", " t=\"s\"")),
                "", "A1:D4"})
        .sheet({"North Region", row(1, c("A1", "0", " t=\"s\"")) + row(2, c("A2", "9")), "", "A1:A2"})
        .write(path);
}

// Waits for two separate stages, the load of the file and the check of the sheet. Proposed types
// and the notes on the whole sheet come from the check, so waiting for the load alone could let a
// test read them too early.
void waitLoaded(ExcelImportScreen* screen) {
    QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading() && !screen->isCheckingSheet(), 10000);
}

// The wizard opened as Add Table opens it, on `file` through its file chooser; the import's
// result lands in `result`.
ExcelImportScreen* openOnFile(WizardProject& project, const std::string& file, ExcelImportResult& result) {
    // The callback keeps a reference to result, so the caller's variable has to live until the
    // import has reported. The screen comes back as a plain pointer that the tests do not delete,
    // and it may no longer be valid once a finished import has closed the wizard.
    auto* screen = openExcelImportWizard(nullptr, *project.worker, project.path(),
                                         [&result](const ExcelImportResult& r) { result = r; });
    EXPECT_TRUE(QTest::qWaitForWindowExposed(screen));
    // The click has to come first: it opens the chooser that the next call finds by its object
    // name.
    QTest::mouseClick(child<QToolButton>(screen, "excelFileFolder"), Qt::LeftButton);
    pickInChooser("excelFileChooser", file);
    waitLoaded(screen);
    return screen;
}

// The wizard opened from an Import Data task on its saved configuration, loaded.
std::unique_ptr<ExcelImportScreen> openOnTask(WizardProject& project, const ExcelImportConfig& saved) {
    // No chooser is involved here: the screen takes path, sheet, table name and types from the
    // configuration's JSON. It holds a plain pointer to the project's worker, so the project has
    // to outlive it; the tests declare the project first, which makes it the last to be destroyed.
    ExcelImportScreenInputs inputs;
    inputs.mode = ExcelImportScreenMode::visualFlowTaskOnly;
    inputs.initialConfigJson = saved.toJsonString();
    auto screen = std::make_unique<ExcelImportScreen>(inputs, project.worker.get());
    screen->resize(1100, 700);
    screen->show();
    waitLoaded(screen.get());
    return screen;
}

// Walks the whole path once: the empty wizard, a chosen file, a change of sheet and back, types
// and decimals set in the preview, and the import. The last part compares the table's columns, its
// rows and the command log with what the preview promised.
TEST(ExcelImportWizard, ImportsASheetThroughEveryPane) {
    WizardProject project;
    const std::string file = (project.dir / "ledger.xlsx").string();
    writeWorkbook(file);
    ExcelImportResult result;
    auto* screen = openExcelImportWizard(nullptr, *project.worker, project.path(),
                                         [&](const ExcelImportResult& r) { result = r; });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen));
    EXPECT_EQ(child<QLabel>(screen, "excelFileName")->text(), "No file selected");
    EXPECT_EQ(child<QLabel>(screen, "excelFolderName")->text(), "Choose an Excel file (.xls / .xlsx) to begin.");
    EXPECT_EQ(child<QLineEdit>(screen, "excelTableName")->text(), "imported_excel");
    EXPECT_FALSE(child<QComboBox>(screen, "excelSheet")->isEnabled());
    // With no sheet loaded there is nothing to import, so the button has to stay off even though
    // the table name already holds a default.
    EXPECT_FALSE(screen->primaryButton()->isEnabled());
    shoot(screen, "excel_empty");

    QTest::mouseClick(child<QToolButton>(screen, "excelFileFolder"), Qt::LeftButton);
    pickInChooser("excelFileChooser", file);
    waitLoaded(screen);
    auto* sheets = child<QComboBox>(screen, "excelSheet");
    EXPECT_EQ(sheets->count(), 2);
    EXPECT_EQ(child<QLineEdit>(screen, "excelTableName")->text(), "ledger");
    EXPECT_EQ(child<QTableView>(screen, "excelRawData")->model()->rowCount(), 4);  // the blank row 3 included
    shoot(screen, "excel_loaded");

    // The second sheet adds its own name to the proposed table name, with the blank turned into an
    // underscore: "North Region" gives ledger_North_Region. Going back to the first sheet has to
    // restore plain "ledger", which the import below relies on.
    choose(sheets, 1);
    waitLoaded(screen);
    EXPECT_EQ(child<QLineEdit>(screen, "excelTableName")->text(), "ledger_North_Region");
    choose(sheets, 0);
    waitLoaded(screen);
    auto* preview = child<ImportPreviewTable>(screen, "importPreviewTable");
    ASSERT_EQ(preview->columnCount(), 4);
    EXPECT_EQ(preview->typePicker(0)->currentText(), "Numeric");
    EXPECT_EQ(preview->typePicker(1)->currentText(), "Date");
    // Preview rows are counted from 0 below the header, so row 0 is sheet row 2, and column 1
    // holds serial 45322.
    EXPECT_EQ(preview->cellText(0, 1), "2024-01-31");
    // The three rows are sheet rows 2, 3 and 4: the header is not counted, the blank row is.
    EXPECT_EQ(child<QLabel>(screen, "excelPreviewCounts")->text(), "3 preview rows \u00b7 4 columns");
    // For a Numeric column the setting is the number of decimals and the index equals that number,
    // so index 3 turns 1234.5 into 1234.500.
    choose(preview->settingPicker(2), 3);
    EXPECT_EQ(preview->cellText(0, 2), "1234.500");
    choose(preview->typePicker(3), 4);  // Ignore Name
    QTest::mouseClick(child<QToolButton>(screen, "excelIgnoreFewer"), Qt::LeftButton);  // at 0: nothing
    EXPECT_EQ(child<QLineEdit>(screen, "excelIgnoreRows")->text(), "0");
    shoot(screen, "excel_typed");

    QTest::mouseClick(screen->primaryButton(), Qt::LeftButton);
    // The import finishes on its own time and reports through the callback. The table name is
    // empty until then, which makes it a usable sign that the result has arrived.
    QTRY_VERIFY_WITH_TIMEOUT(result.tableName == "ledger", 10000);
    // The blank sheet row is imported as a row of NULLs, so it counts here and, sorted with NULLS
    // FIRST, heads the rows below. Name is missing from the columns because its type was set to
    // Ignore.
    EXPECT_EQ(result.rowCount, 3);
    EXPECT_EQ(project.columns("ledger"), "Id DECIMAL(18,0)\nPosted DATE\nAmount DECIMAL(18,3)\n");
    EXPECT_EQ(project.rows("SELECT * FROM ledger ORDER BY Id NULLS FIRST"),
              "NULL|NULL|NULL\n1|2024-01-31|1234.500\n2|2024-02-01|7.250\n");
    EXPECT_EQ(project.rows("SELECT source, status FROM qxj_meta.command_log"), "excel_import|success\n");
}

// Down-arrow through the tab list opens each sheet on the way: a sheet passed over whose rows
// arrive after the one stopped on is kept for later, and changes neither the shown sheet's
// rows, its table name nor Import's readiness.
TEST(ExcelImportWizard, ASheetPassedOverDoesNotTakeOverTheSheetShown) {
    WizardProject project;
    const std::string file = (project.dir / "ledger.xlsx").string();
    XlsxTestWriter()
        .sharedStrings({"<t>Id</t>", "<t>Code</t>", "<t>Name</t>", "<t>Qty</t>", "<t>Ann</t>", "<t>Bo</t>"})
        .sheet({"Ledger", row(1, c("A1", "0", " t=\"s\"")) + row(2, c("A2", "1")), "", "A1:A2"})
        .sheet({"Middle", row(1, c("A1", "1", " t=\"s\"")) + row(2, c("A2", "77")) + row(3, c("A3", "78")), "", "A1:A3"})
        .sheet({"Last",
                row(1, c("A1", "2", " t=\"s\"") + c("B1", "3", " t=\"s\"")) +
                    row(2, c("A2", "4", " t=\"s\"") + c("B2", "5")) + row(3, c("A3", "5", " t=\"s\"") + c("B3", "6")),
                "", "A1:B3"})
        .sheet({"Spare", row(1, c("A1", "0", " t=\"s\"")), "", "A1:A1"})
        .write(file);
    ExcelImportResult result;
    ExcelImportScreen* screen = openOnFile(project, file, result);
    auto* sheets = child<QComboBox>(screen, "excelSheet");
    // Visiting Spare and Last beforehand is what sets up the race: sheets already read are shown
    // at once, so the later jump to Last does not wait for the file, while Middle still has to be
    // read.
    choose(sheets, 3);  // End: Spare, then up to Last, each read once and held
    waitLoaded(screen);
    // One step up from index 3 selects index 2, Last. A real key press goes through the same path
    // as a user moving along the list.
    QTest::keyClick(sheets, Qt::Key_Up);
    waitLoaded(screen);
    ASSERT_EQ(screen->selectedSheet(), std::optional<std::string>("Last"));
    choose(sheets, 0);
    waitLoaded(screen);

    // Ledger and Last are held: only Middle's rows come from the file, after Last is shown.
    choose(sheets, 2);
    // waitLoaded is not enough here, since Last may count as loaded while Middle's rows are still
    // on their way. Waiting for the pool lets the read finish, and processing events delivers its
    // result to the screen. Several rounds cover work that is started only when an earlier result
    // is delivered.
    for (int round = 0; round < 4; ++round) {
        QThreadPool::globalInstance()->waitForDone(10000);
        QCoreApplication::processEvents();
    }
    // The screen's own state and the list's current entry are compared separately, because a late
    // arrival could change one and leave the other.
    EXPECT_EQ(screen->selectedSheet(), std::optional<std::string>("Last"));
    EXPECT_EQ(sheets->currentData().toString(), "Last");
    EXPECT_EQ(child<QLineEdit>(screen, "excelTableName")->text(), "ledger_Last");
    QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading() && !screen->isCheckingSheet(), 3000);
    EXPECT_TRUE(screen->primaryButton()->isEnabled());

    QTest::mouseClick(screen->primaryButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(result.tableName == "ledger_Last", 10000);
    // Last's name cells are shared strings 4 and 5, Ann and Bo. If Middle's rows had taken over,
    // the table would hold 77 and 78 instead.
    EXPECT_EQ(project.rows("SELECT * FROM ledger_Last ORDER BY Name"), "Ann|5\nBo|6\n");
    EXPECT_EQ(project.rows("SELECT count(*) FROM information_schema.tables WHERE table_name = 'ledger_Middle'"), "0\n");
}

// A sheet whose first row is a record opens with the header switch off, as the CSV wizard
// proposes "First line is data", and says why; title lines above a table are ignored and said; a
// sheet of one cell imports that cell, and a text cell among numbers keeps the column String and
// says why.
TEST(ExcelImportWizard, AFirstRowThatIsDataIsImportedAsARow) {
    struct Case {
        const char* what;
        std::string sheetData;
        bool header;
        // Left empty, the note is not checked for that case.
        std::string note;  // a part of the notes shown
        // The expected table in sheet order, after the proposed types have been applied: 3 beside
        // 2.5 is read back as 3.0, because the column gets one decimal.
        std::string rows;
        const char* shot = nullptr;
    };
    // An inline string keeps its text inside the cell, so these sheets need no shared string list.
    // The text goes into the XML unescaped, which is why the sheet of signs writes its ampersand
    // as an entity.
    const auto text = [](const std::string& ref, const std::string& value) {
        return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + value + "</t></is></c>";
    };
    const std::vector<Case> cases = {
        {"a sheet of one cell", row(1, c("A1", "42")), false, "First line read as data: it is the only row", "42\n"},
        {"title lines above the table",
         row(2, text("A2", "Register of 2024")) + row(4, text("A4", "Name") + text("B4", "Code") + text("C4", "Amount")) +
             row(5, text("A5", "Ann") + text("B5", "X-1") + c("C5", "2.5")) + row(6, text("A6", "Bo") + text("B6", "X-2") + c("C6", "3")),
         true, "Lines 1-3 ignored: blank or title lines above the table", "Ann|X-1|2.5\nBo|X-2|3.0\n", "excel_title_lines"},
        {"an error value in the first line", row(1, text("A1", "x") + "<c r=\"B1\" t=\"e\"><v>#N/A</v></c>") +
                                                 row(2, text("A2", "y") + c("B2", "4")),
         false, "First line read as data: \"#N/A\" (column 2) is an error value.", "x|#N/A\ny|4\n"},
        {"records from the first row", row(1, c("A1", "1001") + c("B1", "250.25")) + row(2, c("A2", "1002") + c("B2", "13.5")),
         false, "", "1001|250.25\n1002|13.50\n"},
        {"a text cell among numbers",
         row(1, "<c r=\"A1\" t=\"inlineStr\"><is><t>Amount</t></is></c>") + row(2, c("A2", "1.5")) +
             row(3, c("A3", "2")) + row(4, "<c r=\"A4\" t=\"inlineStr\"><is><t>n/a</t></is></c>") + row(5, c("A5", "4")),
         true, "Amount: 1 value is not Numeric (row 4 \"n/a\"); String keeps every value", "1.5\n2\nn/a\n4\n"},
        {"a sheet of signs", row(1, text("A1", "&amp;")) + row(2, text("A2", "*")) + row(3, text("A3", "%")), false,
         "First line read as data: \"&\" (column 1) has no letter or digit to name a column", "&\n*\n%\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A new project for each case keeps the cases apart. They share one file name, and
        // importing again into a table that exists would bring up the question about replacing it.
        WizardProject project;
        const std::string file = (project.dir / "first.xlsx").string();
        XlsxTestWriter().sheet({"Sheet1", k.sheetData}).write(file);
        ExcelImportResult result;
        auto* screen = openOnFile(project, file, result);
        EXPECT_EQ(child<QCheckBox>(screen, "excelHeader")->isChecked(), k.header);
        if (!k.note.empty()) {
            EXPECT_NE(child<QLabel>(screen, "excelWholeSheet")->text().toStdString().find(k.note), std::string::npos)
                << child<QLabel>(screen, "excelWholeSheet")->text().toStdString();
        }
        if (k.shot) shoot(screen, k.shot);
        QTest::mouseClick(screen->primaryButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!result.tableName.empty(), 10000);
        // The table name comes from the result, not from a fixed text, and is quoted in the query.
        // Sorting by rowid gives the order in which the rows were inserted, which has to be the
        // order of the sheet.
        EXPECT_EQ(project.rows("SELECT * FROM main.\"" + result.tableName + "\" ORDER BY rowid"), k.rows);
    }
}

// A date-time under a date-only format and version labels written as text: the wizard proposes
// Date-time and String, so the table holds the time and "1.0" as the sheet does; a Date chosen
// by hand names the time it would cut before the import.
TEST(ExcelImportWizard, TimesAndNumberTextsArriveAsTheSheetHoldsThem) {
    WizardProject project;
    const std::string file = (project.dir / "releases.xlsx").string();
    const auto text = [](const std::string& ref, const std::string& value) {
        return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + value + "</t></is></c>";
    };
    // Style 1 is the date-only format 14; 45354.572916666664 is 2024-03-03 13:45.
    XlsxTestWriter()
        .sheet({"Sheet1", row(1, text("A1", "Booked") + text("B1", "Version")) +
                              row(2, c("A2", "45352", " s=\"1\"") + text("B2", "1.0")) +
                              row(3, c("A3", "45354.572916666664", " s=\"1\"") + text("B3", "2.0")) +
                              row(4, c("A4", "45353", " s=\"1\"") + text("B4", "3")) +
                              row(5, c("A5", "45355", " s=\"1\"") + text("B5", "4"))})
        .write(file);
    ExcelImportResult result;
    auto* screen = openOnFile(project, file, result);
    auto* preview = child<ImportPreviewTable>(screen, "importPreviewTable");
    ASSERT_EQ(preview->columnCount(), 2);
    EXPECT_EQ(preview->typePicker(0)->currentText(), "DateTime");
    EXPECT_EQ(preview->typePicker(1)->currentText(), "String");
    // Reads the label anew at each call, because the notes change with the chosen type.
    const auto notes = [&] { return child<QLabel>(screen, "excelWholeSheet")->text().toStdString(); };
    // Only "1.0" and "2.0" would change as numbers; "3" and "4" would not, hence 2 values. The row
    // named in a note is the sheet's row number, counted with the header.
    EXPECT_NE(notes().find("Version: 2 values would lose a leading zero, a trailing point or a trailing zero as Numeric "
                           "(row 2 \"1.0\")"),
              std::string::npos)
        << notes();
    // The type list runs String 0, Numeric 1, Date 2, Date-time 3, Ignore 4. The tests choose by
    // these positions, so a new order of the list would change what they select.
    choose(preview->typePicker(0), 2);  // Date
    EXPECT_NE(notes().find("Booked: 1 value will lose the time of day as Date (row 3 \"2024-03-03 13:45:00\")"),
              std::string::npos)
        << notes();
    shoot(screen, "excel_time_cut_named");
    choose(preview->typePicker(0), 3);  // Date-time again
    QTest::mouseClick(screen->primaryButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(result.tableName == "releases", 10000);
    // The cast to text makes the time visible in the comparison: the serials without a fraction
    // come back as midnight, and .5729... of a day as 13:45.
    EXPECT_EQ(project.rows("SELECT CAST(Booked AS VARCHAR), Version FROM releases ORDER BY rowid"),
              "2024-03-01 00:00:00|1.0\n2024-03-03 13:45:00|2.0\n2024-03-02 00:00:00|3\n2024-03-04 00:00:00|4\n");
}

// Rates of up to 17 decimals: the wizard proposes the decimals they hold, offers up to 18, and the
// table keeps every digit the sheet wrote.
TEST(ExcelImportWizard, RatesKeepTheirDecimalsPastEight) {
    WizardProject project;
    const std::string file = (project.dir / "rates.xlsx").string();
    // The last amount is written as text because its 18 significant digits are more than a double
    // can hold exactly. As a number cell it might lose its last digit before the import sees it.
    XlsxTestWriter()
        .sheet({"Rates", row(1, c("A1", "Rate", " t=\"str\"")) + row(2, c("A2", "0.00370900364733045")) +
                             row(3, c("A3", "-12.5")) + row(4, c("A4", "123456789.000000001", " t=\"str\""))})
        .write(file);
    ExcelImportResult result;
    auto* screen = openOnFile(project, file, result);
    auto* preview = child<ImportPreviewTable>(screen, "importPreviewTable");
    ASSERT_EQ(preview->columnCount(), 1);
    EXPECT_EQ(preview->typePicker(0)->currentText(), "Numeric");
    QComboBox* decimals = preview->settingPicker(0);
    ASSERT_NE(decimals, nullptr);
    // The longest fraction decides: 0.00370900364733045 has 17 decimals, the others 1 and 9.
    EXPECT_EQ(decimals->currentIndex(), 17);
    EXPECT_EQ(decimals->count(), 19);  // 0 to 18 decimals
    EXPECT_EQ(preview->cellText(0, 0), "0.00370900364733045");
    choose(decimals, 18);
    // Preview row 2 is the cell A4: its nine decimals are filled up with nine zeros to make 18,
    // and no digit before the point is lost.
    EXPECT_EQ(preview->cellText(2, 0), "123456789.000000001000000000");
    retype(child<QLineEdit>(screen, "excelTableName"), "rates");
    shoot(screen, "excel_rates_decimals");
    QTest::mouseClick(screen->primaryButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(result.tableName == "rates", 10000);
    // Nine digits before the point and 18 after it need 27, more than the 18 digits of the
    // narrower columns in other tests, so the column is DECIMAL(38,18).
    EXPECT_EQ(project.columns("rates"), "Rate DECIMAL(38,18)\n");
    EXPECT_EQ(project.rows("SELECT CAST(Rate AS VARCHAR) FROM rates ORDER BY rowid"),
              "0.003709003647330450\n-12.500000000000000000\n123456789.000000001000000000\n");
}

// Sixty rows whose amounts past the preview hold a cent the proposed decimal drops and a word:
// the import says which values it lost, the user goes back, makes the column text and imports
// again over the table, which asks first and then holds every cell as the sheet wrote it.
TEST(ExcelImportWizard, ValuesPastThePreviewThatDidNotFitAreShownAndTheTypeCanBeChanged) {
    WizardProject project;
    const std::string file = (project.dir / "long.xlsx").string();
    std::string cells = row(1, c("A1", "Id", " t=\"str\"") + c("B1", "Amount", " t=\"str\""));
    std::string written;
    // Record i stands in sheet row i + 1, so 7.55 is in row 55 and "pending" in row 58, both below
    // the preview. The text collected in written is the table expected once both columns are
    // imported as String.
    for (int i = 1; i <= 60; ++i) {
        const std::string r = std::to_string(i + 1);
        std::string amount = std::to_string(i) + ".5";
        std::string attrs;
        if (i == 54) amount = "7.55";
        if (i == 57) amount = "pending", attrs = " t=\"str\"";
        cells += row(i + 1, c("A" + r, std::to_string(i)) + c("B" + r, amount, attrs));
        written += std::to_string(i) + "|" + amount + "\n";
    }
    XlsxTestWriter().sheet({"Ledger", cells}).write(file);
    ExcelImportResult result;
    auto* screen = openOnFile(project, file, result);
    auto* preview = child<ImportPreviewTable>(screen, "importPreviewTable");
    ASSERT_EQ(preview->columnCount(), 2);
    // The whole sheet holds a word among the amounts: String keeps it, and the wizard says why.
    EXPECT_EQ(preview->typePicker(1)->currentText(), "String");
    // The 61 rows are the header and the 60 records.
    EXPECT_EQ(child<QLabel>(screen, "excelWholeSheet")->text(),
              "Whole sheet checked: 61 rows, 2 columns.\n"
              "Amount: 1 value below row 50 is not Numeric (row 58 \"pending\"); String keeps every value");
    choose(preview->typePicker(1), 1);  // Numeric all the same
    EXPECT_EQ(preview->cellText(0, 1), "1.50");  // the decimals the whole sheet holds (7.55)
    EXPECT_EQ(child<QLabel>(screen, "excelWholeSheet")->text(),
              "Whole sheet checked: 61 rows, 2 columns.\n"
              "Amount: 1 value below row 50 will be empty as Numeric (row 58 \"pending\")");
    retype(child<QLineEdit>(screen, "excelTableName"), "long");
    shoot(screen, "excel_whole_sheet_numeric");

    QTest::mouseClick(screen->primaryButton(), Qt::LeftButton);
    QMessageBox* lost = nullptr;
    // The box does not exist until the import has run, so the search is repeated inside the polled
    // expression. The assignment there leaves lost set to the box once the wait succeeds.
    QTRY_VERIFY_WITH_TIMEOUT((lost = screen->findChild<QMessageBox*>("excelConversionCheck")) && lost->isVisible(), 10000);
    EXPECT_EQ(lost->informativeText(), "1 value did not convert:\nAmount: 1 became empty (row 58 \"pending\")");
    shoot(lost, "excel_conversion_check");
    // The table is already written while the box is open. Record 54 kept its cent thanks to the
    // two decimals, and only the word became NULL.
    EXPECT_EQ(project.rows("SELECT CAST(Amount AS VARCHAR) FROM long WHERE Id IN (54, 57) ORDER BY Id"), "7.55\nNULL\n");
    QTest::mouseClick(child<QPushButton>(lost, "excelConversionChange"), Qt::LeftButton);
    // The box has to be gone, not just hidden, so that a later search by name cannot find the old
    // one. The wizard itself stays open, which is the point of choosing to change the type.
    QTRY_VERIFY_WITH_TIMEOUT(screen->findChild<QMessageBox*>("excelConversionCheck") == nullptr, 5000);
    ASSERT_TRUE(screen->isVisible());

    // Both columns become text, because the final comparison expects the cells exactly as written:
    // as a number, 1.5 would be read back as 1.50.
    choose(preview->typePicker(1), 0);  // String
    choose(preview->typePicker(0), 0);  // String
    QTest::mouseClick(screen->primaryButton(), Qt::LeftButton);
    QMessageBox* replace = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((replace = screen->findChild<QMessageBox*>("excelReplaceTable")) && replace->isVisible(), 10000);
    EXPECT_EQ(replace->text(), "A table named \"long\" already exists in the project. Replace it with the imported data?");
    shoot(replace, "excel_replace_table");
    // Closing may delete the wizard, after which screen would point to freed memory. The guarded
    // pointer turns null in that case, so the wait below accepts either a deleted or a hidden
    // wizard, and screen is not used again.
    const QPointer<ExcelImportScreen> open(screen);
    QTest::mouseClick(child<QPushButton>(replace, "excelReplaceTableYes"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!open || !open->isVisible(), 10000);  // nothing lost: the wizard closes
    EXPECT_EQ(result.rowCount, 60);
    EXPECT_EQ(project.columns("long"), "Id VARCHAR\nAmount VARCHAR\n");
    EXPECT_EQ(project.rows("SELECT * FROM long ORDER BY rowid"), written);
}

// A sheet whose codes turn to text, whose amounts gain cents and which has a cell in column E,
// all below the preview: the wizard shows the whole sheet's width and proposes what keeps every
// value; the table equals the sheet, and again after the sheet grew and its rows were reordered.
TEST(ExcelImportWizard, TheWholeSheetGivesTheWidthAndTheTypes) {
    WizardProject project;
    const std::string file = (project.dir / "ledger.xlsx").string();
    // Writes the workbook and returns the table it should become. The cells that decide the types
    // lie below row 50: codes with "A-" where the id divides by 4, and amounts with .75 where the
    // id is odd. Unreversed, row 52 holds id 51 with code 151 and amount 1051.75, and row 53 holds
    // id 52 with code A-52 and amount 1052.
    auto write = [&](int count, bool reversed) {
        std::string cells = row(1, c("A1", "Id", " t=\"str\"") + c("B1", "Code", " t=\"str\"") +
                                       c("C1", "Amount", " t=\"str\"") + c("D1", "Booked", " t=\"str\""));
        std::string expected;
        for (int k = 0; k < count; ++k) {
            const int id = reversed ? count - k : k + 1;
            const std::string r = std::to_string(k + 2);
            const bool below = k + 2 > 50;
            const std::string code = below && id % 4 == 0 ? "A-" + std::to_string(id) : std::to_string(100 + id);
            const std::string amount = std::to_string(1000 + id) + (below && id % 2 ? ".75" : "");
            std::string line = c("A" + r, std::to_string(id)) +
                               (code[0] == 'A' ? c("B" + r, code, " t=\"str\"") : c("B" + r, code)) +
                               c("C" + r, amount) + c("D" + r, "45000", " s=\"1\"");
            // This is the one cell in column E, and the header row stops at D, so the fifth column
            // can be found only by reading the whole sheet.
            if (k + 2 == 80) line += c("E" + r, "late note", " t=\"str\"");
            cells += row(k + 2, line);
            // Amounts without cents are expected with .00, since the column has to take two
            // decimals for the .75 values further down. Serial 45000 is 2023-03-15.
            expected += std::to_string(id) + "|" + code + "|" + amount + (amount.find('.') == std::string::npos ? ".00" : "") +
                        "|2023-03-15|" + (k + 2 == 80 ? "late note" : "NULL") + "\n";
        }
        XlsxTestWriter().sheet({"Ledger", cells}).write(file);
        return expected;
    };
    // Both passes use one project and one file path, so the second writes over the workbook and
    // finds the table of the first. Its 130 rows run from id 130 down to 1, which puts 1130.00 in
    // the first preview row.
    for (const auto& [count, reversed] : std::vector<std::pair<int, bool>>{{119, false}, {130, true}}) {
        const std::string expected = write(count, reversed);
        // Declared inside the loop so that each pass starts with an empty table name; otherwise
        // the wait for "ledger" in the second pass would be met at once by the first pass's
        // result.
        ExcelImportResult result;
        auto* screen = openOnFile(project, file, result);
        auto* preview = child<ImportPreviewTable>(screen, "importPreviewTable");
        ASSERT_EQ(preview->columnCount(), 5);
        EXPECT_EQ(preview->typePicker(1)->currentText(), "String");
        EXPECT_EQ(preview->typePicker(2)->currentText(), "Numeric");
        EXPECT_EQ(preview->cellText(0, 2), reversed ? "1130.00" : "1001.00");
        EXPECT_EQ(preview->typePicker(4)->currentText(), "String");
        const QString notes = child<QLabel>(screen, "excelWholeSheet")->text();
        // The count in the note includes the header row, hence count + 1.
        EXPECT_TRUE(notes.startsWith(QString("Whole sheet checked: %1 rows, 5 columns.").arg(count + 1))) << notes.toStdString();
        EXPECT_TRUE(notes.contains("Code: ")) << notes.toStdString();
        if (!reversed) shoot(screen, "excel_whole_sheet");
        retype(child<QLineEdit>(screen, "excelTableName"), "ledger");
        QTest::mouseClick(screen->primaryButton(), Qt::LeftButton);
        // Only the second pass meets an existing table and has to confirm the replacement before
        // the import can go on.
        if (reversed) {
            QMessageBox* replace = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((replace = screen->findChild<QMessageBox*>("excelReplaceTable")) && replace->isVisible(),
                                     10000);
            QTest::mouseClick(child<QPushButton>(replace, "excelReplaceTableYes"), Qt::LeftButton);
        }
        QTRY_VERIFY_WITH_TIMEOUT(result.tableName == "ledger", 10000);
        EXPECT_EQ(result.rowCount, count);
        EXPECT_EQ(project.rows("SELECT * FROM ledger ORDER BY rowid"), expected);
    }
}

// The plus and minus of "Ignore lines" step the count within 0 to 999999 and report the new text
// as an edit; a minus at 0 reports nothing, and a text that is not a count counts as 0.
TEST(ExcelImportWizard, IgnoreLinesStepsWithinItsRange) {
    struct Case {
        const char* shown;
        const char* button;
        const char* after;
        bool reported;
    };
    // The plus at 999999 leaves the text as it is but still reports it, unlike the minus at 0.
    // 1234567 is first brought down to the upper limit and then reduced by one, which gives
    // 999998.
    const Case cases[] = {
        {"0", "wIgnoreFewer", "0", false},         {"0", "wIgnoreMore", "1", true},
        {"", "wIgnoreMore", "1", true},            {"7", "wIgnoreFewer", "6", true},
        {"999999", "wIgnoreMore", "999999", true}, {"1234567", "wIgnoreFewer", "999998", true},
    };
    // Inside this loop c and row are the case and the widget; they hide the cell and row helpers
    // of the same names.
    for (const Case& c : cases) {
        // The text given here is the prefix of the object names of the parts inside, so "w" leads
        // to wIgnoreFewer, wIgnoreMore and wIgnoreRows.
        ImportIgnoreLinesRow row("w");
        row.show();
        row.setText(c.shown);
        // The spy is attached after setText, so what it records comes from the click alone.
        QSignalSpy edited(&row, &ImportIgnoreLinesRow::edited);
        QTest::mouseClick(child<QToolButton>(&row, c.button), Qt::LeftButton);
        EXPECT_EQ(child<QLineEdit>(&row, "wIgnoreRows")->text().toStdString(), c.after) << c.shown << " " << c.button;
        // This check ends the test on a wrong count, so the front() below is not called on an
        // empty list.
        ASSERT_EQ(edited.size(), c.reported ? 1 : 0) << c.shown << " " << c.button;
        if (c.reported) {
            EXPECT_EQ(edited.front().front().toString().toStdString(), c.after);
        }
    }
}

// Opens a saved task whose workbook was not written to disk, checks that the panel tells the user
// what was expected there, then picks a replacement and saves. The saved choices have to survive
// the change of file, and the configuration that is saved has to name the new one.
TEST(ExcelImportWizard, TaskModeShowsTheMissingWorkbookThenAppliesTheSavedSheet) {
    WizardProject project;
    ExcelImportConfig saved = ExcelImportConfig::make({"Id", "Posted", "Amount", "Name"},
                                                      {"string", "date", "numeric", "ignore"},
                                                      (project.dir / "gone.xlsx").string(), 0, "Sheet1", "Ledger", true);
    // One entry per column in the order of the names; only the date column, Posted, has a format.
    saved.columnDateFormats = {"", "iso_ymd", "", ""};
    const auto opened = openOnTask(project, saved);
    ExcelImportScreen& screen = *opened;
    auto* panel = screen.findChild<ImportLocalFileMissingPanel*>();
    ASSERT_NE(panel, nullptr);
    const QStringList details = missingPanelDetails(panel);
    EXPECT_TRUE(details.contains("Expected sheet=Sheet1")) << details.join(", ").toStdString();
    EXPECT_TRUE(details.contains("Output table=Ledger")) << details.join(", ").toStdString();
    // The count takes in the column set to Ignore.
    EXPECT_EQ(child<QLabel>(panel, "importFileMissingFieldCount")->text(), "Expected fields (4)");
    EXPECT_EQ(child<QLabel>(panel, "importFileMissingHint")->text(),
              "Choose a replacement workbook. If it has the same sheet name, that sheet and these field types will be applied.");
    shoot(&screen, "excel_missing_file");
    auto* close = child<QPushButton>(&screen, "excelMissingClose");
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->isVisible());

    const std::string replacement = (project.dir / "replacement.xlsx").string();
    // The replacement has a Sheet1 with the same four headers in the same order, so the saved
    // types can be applied to it directly.
    writeWorkbook(replacement);
    QTest::mouseClick(child<QPushButton>(panel, "importFileMissingChoose"), Qt::LeftButton);
    pickInChooser("excelFileChooser", replacement);
    waitLoaded(&screen);
    EXPECT_EQ(screen.selectedSheet(), "Sheet1");
    EXPECT_EQ(child<QLineEdit>(&screen, "excelTableName")->text(), "Ledger");  // a stored name stays
    auto* preview = child<ImportPreviewTable>(&screen, "importPreviewTable");
    // The sheet's own proposal for Id is Numeric, as the first test shows, so String here proves
    // that the saved type was applied.
    EXPECT_EQ(preview->typePicker(0)->currentText(), "String");
    EXPECT_EQ(preview->typePicker(3)->currentText(), "Ignore");
    shoot(&screen, "excel_task_mode");

    ExcelImportWizardSaveResult result;
    // The result is read right after the click without a wait, so the screen has to emit saved
    // while it handles the click, and the connection has to be made before it.
    QObject::connect(&screen, &ExcelImportScreen::saved, [&](const ExcelImportWizardSaveResult& r) { result = r; });
    QTest::mouseClick(screen.primaryButton(), Qt::LeftButton);
    ASSERT_FALSE(result.configJson.empty());
    const auto config = ExcelImportConfig::fromJsonString(result.configJson);
    EXPECT_EQ(config.filePath, replacement);
    EXPECT_EQ(config.columnTypes, (std::vector<std::string>{"string", "date", "numeric", "ignore"}));
    // An ignored column stays in the list of output fields, marked with the type Ignore, so the
    // positions match those of the saved columns.
    ASSERT_EQ(result.outputFields.size(), 4u);
    EXPECT_EQ(result.outputFields[3].type, "Ignore");
}

// A saved import opened on a workbook that lost a column: the wizard names the change and asks;
// the saved types sit on the columns of the same name, never on the column now in their place,
// and "Use proposed types" puts the sheet's own proposals back.
TEST(ExcelImportWizard, TaskModeOnAWorkbookWhoseColumnsChangedAsksAndAppliesByName) {
    WizardProject project;
    const std::string file = (project.dir / "ledger.xlsx").string();
    XlsxTestWriter()
        .sheet({"Sheet1",
                row(1, c("A1", "Id", " t=\"str\"") + c("B1", "Amount", " t=\"str\"") + c("C1", "Name", " t=\"str\"")) +
                    row(2, c("A2", "1") + c("B2", "1234.5") + c("C2", "Ann", " t=\"str\"")),
                "", "A1:C2"})
        .write(file);
    // Posted is in the saved columns but not in the sheet, so from the second column on the
    // positions no longer agree: by position, Amount would get the type date.
    ExcelImportConfig saved = ExcelImportConfig::make({"Id", "Posted", "Amount", "Name"},
                                                      {"string", "date", "numeric", "ignore"}, file, 0, "Sheet1",
                                                      "Ledger", true);
    const auto opened = openOnTask(project, saved);
    ExcelImportScreen& screen = *opened;
    QDialog* question = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((question = screen.findChild<QDialog*>("importColumnsChanged")) && question->isVisible(),
                             10000);
    QString text;
    // The texts of the dialog's labels are joined, so the check does not depend on which label
    // carries the sentence.
    for (QLabel* label : question->findChildren<QLabel*>()) text += label->text();
    EXPECT_TRUE(text.contains("The columns of sheet \"Sheet1\" no longer match the saved import: missing \"Posted\"."))
        << text.toStdString();
    shoot(question, "excel_columns_changed");
    auto* preview = child<ImportPreviewTable>(&screen, "importPreviewTable");
    // These types are checked while the question is still open: the saved ones are already in
    // place by name, before the user has answered.
    EXPECT_EQ(preview->typePicker(0)->currentText(), "String");
    EXPECT_EQ(preview->typePicker(1)->currentText(), "Numeric");  // Amount's own, not Posted's Date
    EXPECT_EQ(preview->typePicker(2)->currentText(), "Ignore");

    QTest::mouseClick(child<QPushButton>(question, "importColumnsUseProposed"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(screen.findChild<QDialog*>("importColumnsChanged") == nullptr, 5000);
    // Id and Name change from the saved String and Ignore to what the sheet itself suggests.
    EXPECT_EQ(preview->typePicker(0)->currentText(), "Numeric");
    EXPECT_EQ(preview->typePicker(2)->currentText(), "String");
}

// Columns renamed in the preview grid, one first to a name another column has (refused, with the
// reason, until a name is taken): the grid shows each new name over the header it is read by, and
// the table holds every cell of the sheet under the new names. Opened again from the task on the
// workbook with its columns moved, the wizard shows the names where the columns now stand.
TEST(ExcelImportWizard, ColumnsRenamedInTheGridAreImportedUnderTheirNewNames) {
    WizardProject project;
    const std::string file = (project.dir / "vendors.xlsx").string();
    // Writes the sheet with the columns in the order of header, so the same helper can produce the
    // moved version later. The file is overwritten at the same path.
    const auto writeBook = [&](const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& data) {
        std::string sheet;
        // Row 0 of the loop is the header, so it runs one past the data's last index and reads
        // record r - 1.
        for (std::size_t r = 0; r <= data.size(); ++r) {
            std::string cells;
            for (std::size_t k = 0; k < header.size(); ++k) {
                // The column is a single letter counted from A, which holds for up to 26 columns.
                const std::string ref = std::string(1, static_cast<char>('A' + k)).append(std::to_string(r + 1));
                // The text column is recognised by its header and not by its position, so it keeps
                // its type when the columns are moved.
                const bool text = r == 0 || header[k] == "Unit Name";
                cells += c(ref, r == 0 ? header[k] : data[r - 1][k], text ? " t=\"str\"" : "");
            }
            sheet += row(static_cast<int>(r + 1), cells);
        }
        XlsxTestWriter().sheet({"Sheet1", sheet}).write(file);
    };
    writeBook({"Id", "Unit Name", "Amount"}, {{"1", "Acme", "10.5"}, {"2", "Bolt", "7"}, {"3", "Crane", "2.25"}});
    ExcelImportResult result;
    auto* screen = openOnFile(project, file, result);
    auto* preview = child<ImportPreviewTable>(screen, "importPreviewTable");
    ASSERT_EQ(preview->columnCount(), 3);
    EXPECT_EQ(preview->headerName(1), "Unit_Name");  // the name the table gives it

    // The names differ only in case, so the refusal shows that the comparison ignores it.
    fernhollow::testing::expectPreviewRenameRefused(
        preview, 1, "amount", "Another column is already named \"Amount\": choose a name no other column has.");
    fernhollow::testing::renamePreviewColumn(preview, 1, "Supplier");
    // An accepted name has to take the earlier refusal away; either no message bar is left or it
    // is hidden.
    QTRY_VERIFY(!MessageBar::current(screen) || !MessageBar::current(screen)->isVisible());
    // The blanks around the name are cut off before it is stored.
    fernhollow::testing::renamePreviewColumn(preview, 2, "  Total  ");
    QTRY_COMPARE(preview->headerName(2), QString("Total"));
    EXPECT_EQ(preview->headerName(1), "Supplier");
    // The subtitle quotes the header as the sheet writes it, with its blank, and not the table
    // form Unit_Name. A column that was not renamed has no subtitle.
    EXPECT_EQ(preview->headerSubtitle(1), "from \u201cUnit Name\u201d");
    EXPECT_EQ(preview->headerSubtitle(2), "from \u201cAmount\u201d");
    EXPECT_EQ(preview->headerSubtitle(0), QString());
    fernhollow::testing::expectPreviewRenameRefused(preview, 0, "   ",  // blanks only
                                                    "A column name cannot be empty: \"Id\" keeps its name.");
    shoot(screen, "excel_renamed");

    QTest::mouseClick(screen->primaryButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(result.tableName == "vendors", 10000);
    EXPECT_EQ(result.rowCount, 3);
    EXPECT_EQ(project.columns("vendors"), "Id DECIMAL(18,0)\nSupplier VARCHAR\nTotal DECIMAL(18,2)\n");
    EXPECT_EQ(project.rows("SELECT Id, Supplier, Total FROM vendors ORDER BY rowid"),
              "1|Acme|10.50\n2|Bolt|7.00\n3|Crane|2.25\n");

    // The task as the wizard saves it, opened again on the workbook with its columns moved.
    ExcelImportConfig saved = ExcelImportConfig::make({"Id", "Supplier", "Total"}, {"numeric", "string", "numeric"}, file,
                                                      0, "Sheet1", "vendors", true);
    // For each column, the name it had before it was renamed, in the table's form, so Unit_Name
    // and not "Unit Name". Id was not renamed and has an empty entry. Without these names Supplier
    // and Total could not be matched to the sheet's headers.
    saved.columnSourceNames = {"", "Unit_Name", "Amount"};
    writeBook({"Amount", "Id", "Unit Name"}, {{"10.5", "1", "Acme"}});
    const auto reopened = openOnTask(project, saved);
    QDialog* question = nullptr;
    // The three headers are still in the workbook, so a changed order alone is enough to bring up
    // the question.
    QTRY_VERIFY_WITH_TIMEOUT((question = reopened->findChild<QDialog*>("importColumnsChanged")) && question->isVisible(),
                             10000);
    QTest::mouseClick(child<QPushButton>(question, "importColumnsKeepSaved"), Qt::LeftButton);
    auto* again = child<ImportPreviewTable>(reopened.get(), "importPreviewTable");
    ASSERT_EQ(again->columnCount(), 3);
    // The sheet now runs Amount, Id, Unit Name, and the names follow their source columns: Amount
    // is shown as Total and Unit Name as Supplier.
    EXPECT_EQ((QStringList{again->headerName(0), again->headerName(1), again->headerName(2)}),
              (QStringList{"Total", "Id", "Supplier"}));
    EXPECT_EQ(again->headerSubtitle(2), "from \u201cUnit Name\u201d");
}

// Amounts typed as text the way people write them, and real date cells with day-first chosen: the
// preview shows each cell as the table will hold it, blank and marked where it will not convert
// ("12.345,67" reads no number without the decimal comma), and the table holds the same.
TEST(ExcelImportWizard, ThePreviewShowsWhatTheTableWillHold) {
    WizardProject project;
    const std::string file = (project.dir / "amounts.xlsx").string();
    const std::vector<std::string> amounts = {"12.345,67", "(250.00)", "\u20ac 99.99", "1,234.5", "7"};
    std::string sheet = row(1, c("A1", "Amount", " t=\"str\"") + c("B1", "Booked", " t=\"str\""));
    for (std::size_t i = 0; i < amounts.size(); ++i) {
        const std::string r = std::to_string(i + 2);
        // The amounts are text cells while the dates are real serials from 45322 on, 2024-01-31 to
        // 2024-02-04. This lets the test show that a date format chosen for text leaves real dates
        // alone.
        sheet += row(static_cast<int>(i + 2), c("A" + r, amounts[i], " t=\"str\"") +
                                                  c("B" + r, std::to_string(45322 + i), " s=\"1\""));
    }
    XlsxTestWriter().sheet({"Sheet1", sheet}).write(file);
    ExcelImportResult result;
    auto* screen = openOnFile(project, file, result);
    auto* preview = child<ImportPreviewTable>(screen, "importPreviewTable");
    ASSERT_EQ(preview->columnCount(), 2);
    choose(preview->typePicker(0), 1);  // Numeric
    EXPECT_EQ(preview->typePicker(1)->currentText(), "Date");
    const auto& formats = TextDateFormat::values();
    // The date picker lists the formats in the order of values(), so the index is worked out from
    // that list and stays right if formats are added.
    const auto dayFirst = std::find(formats.begin(), formats.end(), TextDateFormat(TextDateFormat::euDmySlash));
    ASSERT_NE(preview->settingPicker(1), nullptr);
    choose(preview->settingPicker(1), static_cast<int>(dayFirst - formats.begin()));
    ASSERT_NE(preview->settingPicker(0), nullptr);
    choose(preview->settingPicker(0), 2);
    QStringList shown;
    for (int r = 0; r < 5; ++r) shown << preview->cellText(r, 0) + "|" + preview->cellText(r, 1);
    // Row by row: "12.345,67" becomes blank, the parentheses of "(250.00)" make it negative, the
    // euro sign is dropped, and the comma in "1,234.5" is read as a thousands separator. The two
    // decimals chosen above then turn 7 into 7.00.
    EXPECT_EQ(shown.join(";"), "|2024-01-31;-250.00|2024-02-01;99.99|2024-02-02;1234.50|2024-02-03;7.00|2024-02-04");
    // A cell left blank by the conversion still gives its original text here, while one that
    // converted gives an empty string.
    EXPECT_EQ(preview->lostText(0, 0), "12.345,67");
    EXPECT_EQ(preview->lostText(1, 0), QString());
    shoot(screen, "excel_preview_as_stored");

    QTest::mouseClick(screen->primaryButton(), Qt::LeftButton);
    QMessageBox* lost = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((lost = screen->findChild<QMessageBox*>("excelConversionCheck")) && lost->isVisible(), 10000);
    EXPECT_EQ(lost->informativeText(), "1 value did not convert:\nAmount: 1 became empty (row 2 \"12.345,67\")");
    // The query joins the rows in the same form as the preview text above. The coalesce is needed
    // because joining NULL to a text gives NULL, and string_agg would then leave the first row
    // out.
    EXPECT_EQ(project.rows("SELECT string_agg(coalesce(CAST(Amount AS VARCHAR), '') || '|' || CAST(Booked AS VARCHAR), "
                           "';' ORDER BY rowid) FROM amounts"),
              shown.join(";").toStdString() + "\n");
    QTest::mouseClick(child<QPushButton>(lost, "excelConversionKeep"), Qt::LeftButton);
    // Keeping the table in spite of the lost value completes the import; the five rows include the
    // one whose amount is NULL.
    QTRY_VERIFY_WITH_TIMEOUT(result.rowCount == 5, 10000);
}

// Covers two refusals: an .xls file, which brings up the error page, and an import without a table
// name, which brings up a message. Between them the same screen loads a readable workbook, so an
// error page must not block the next file.
TEST(ExcelImportWizard, RefusesWhatItCannotRead) {
    WizardProject project;
    const std::string xls = (project.dir / "old.xls").string();
    // The content is plain text, so the message about the old format can come only from the file's
    // extension.
    writeFile(xls, "not a workbook");
    ExcelImportScreen screen(ExcelImportScreenInputs{}, project.worker.get());
    screen.show();
    screen.loadPath(xls);
    waitLoaded(&screen);
    auto* panel = screen.findChild<ImportLocalFileMissingPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(child<QLabel>(panel, "importFileMissingTitle")->text(),
              "Excel 97\u20132003 (.xls) files are not supported for preview. Please save the file as .xlsx and try again.");
    // The page of the error closes the wizard with its own button.
    {
        // A second wizard is used because its close button ends it, while the first one is needed
        // again below.
        ExcelImportScreen other(ExcelImportScreenInputs{}, project.worker.get());
        other.show();
        other.loadPath(xls);
        waitLoaded(&other);
        QSignalSpy closed(&other, &QDialog::rejected);
        QTest::mouseClick(child<QPushButton>(&other, "excelMissingClose"), Qt::LeftButton);
        EXPECT_EQ(closed.count(), 1);
        EXPECT_FALSE(other.isVisible());
    }

    const std::string file = (project.dir / "a.xlsx").string();
    writeWorkbook(file);
    screen.loadPath(file);
    waitLoaded(&screen);
    // With the sheet loaded and its columns present, the empty table name is the one condition
    // left that can stop the import. The click has to answer with the message and not begin the
    // import.
    retype(child<QLineEdit>(&screen, "excelTableName"), "");
    QTest::mouseClick(screen.primaryButton(), Qt::LeftButton);
    auto* bar = MessageBar::current(&screen);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), "Choose a valid sheet, set a table name, and ensure there are columns.");
}

}  // namespace
}  // namespace fernhollow::ui::testing
