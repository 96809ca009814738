// The CSV and Excel wizards opened for an ACL project: CSV is written into the project file and a
// data file beside it; Excel hands back its settings.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>

#include <filesystem>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/acl/acl_data_parser.h"
#include "core/acl/acl_project_parser.h"
#include "core/importers/excel_import_config.h"
#include "core/importers/xlsx_test_writer.h"
#include "import_wizard_test_support.h"
#include "ui/importers/csv_import_screen.h"
#include "ui/importers/excel_import_screen.h"
#include "ui/importers/import_preview_table.h"
#include "ui/importers/import_wizard_openers.h"
#include "ui/shell/message_bar.h"
#include "support/wait_for_event.h"

namespace fernhollow::ui::testing {
namespace {

// Both wait up to 10 seconds for the condition and print its source text on failure. ASSERT_SOON
// returns from the enclosing function without a value, so it fits void functions only; openLedger
// returns a pointer and therefore uses EXPECT_SOON.
#define EXPECT_SOON(condition) EXPECT_TRUE(fernhollow::testing::waitForEvent([&] { return bool(condition); }, 10000)) << #condition
#define ASSERT_SOON(condition) ASSERT_TRUE(fernhollow::testing::waitForEvent([&] { return bool(condition); }, 10000)) << #condition

namespace fs = std::filesystem;
using fernhollow::testing::readFile;

// A project with a single table, Vendors, of one field. The tests use it both as the table that an
// import must leave alone and as the exact text the project file must still hold after a failed
// import.
const char* const kProject =
    "@ACL1800\n"
    "^LAYOUT   Vendors                                                                   5 D.T,\n"
    "Vendor_No            ASCII           1    5\n"
    "^FORMAT   Vendors Vendors \"\" \"Vendors.fil\" 0 ASCII\n";

// Two data rows around a blank line, an amount with decimals, a column the auditor leaves out.
const char* const kLedger =
    "Invoice,Amount,Memo,Posted\n"
    "A-1,12.50,first,2024-01-05\n"
    "\n"
    "B-22,7,second,2024-02-10\n";

// The project's own layouts, as the application reads them.
class ProjectLayouts : public AclDataLayoutSource {
public:
    std::vector<AclField> getTableFields(const std::string& project, const std::string& table) const override {
        return AclProjectParser::getTableFields(project, table);
    }
    std::optional<AclDataTableDefinition> getTable(const std::string& project, const std::string& table) const override {
        const auto found = AclProjectParser::getTable(project, table);
        // An unknown table stays "no value" instead of turning into a definition without fields.
        if (!found) return std::nullopt;
        return AclDataTableDefinition{found->tableName, found->fields, found->recordLength};
    }
};

// A hidden bar reads as an empty text, just as if there were no bar.
QString message(QWidget* page) {
    auto* bar = MessageBar::current(page);
    return bar && bar->isVisible() ? bar->text() : QString();
}

// The paths are built from dir, so dir has to stay the first member: members are initialised in
// the order they are declared. The constructor's body then writes both files.
struct AclLedger {
    TempDir dir;
    std::string project = (dir / "Audit.ACL").string();
    std::string csv = (dir / "ledger.csv").string();
    AclLedger() {
        writeFile(project, kProject);
        writeFile(csv, kLedger);
    }
};

// Opens the wizard for the project with the ledger loaded, Memo left out and the table named.
CsvImportScreen* openLedger(const AclLedger& ledger, const QString& table, CsvImportResult& result) {
    // The blanks around the project's path are deliberate: the wizard has to cope with them, since
    // the tests look for the table under the bare path. The callback writes through a reference,
    // so the caller's result must outlive the wizard.
    auto* screen = openAclCsvImportWizard(nullptr, "  " + ledger.project + " ",
                                          [&result](const CsvImportResult& r) { result = r; });
    EXPECT_TRUE(QTest::qWaitForWindowExposed(screen));
    screen->loadPath(ledger.csv);
    EXPECT_SOON(!screen->isLoading());
    auto* preview = child<ImportPreviewTable>(screen, "importPreviewTable");
    EXPECT_EQ(preview->columnCount(), 4);
    // Column 2, counted from 0, is Memo. It lies before Posted, so a writer that merely dropped
    // the last column, or shifted the values, would be noticed.
    choose(preview->typePicker(2), 5);  // Ignore
    retype(child<QLineEdit>(screen, "csvTableName"), table);
    return screen;
}

TEST(AclCsvImportWizard, WritesTheTableIntoTheProjectAndItsRecordsReadBack) {
    AclLedger ledger;
    CsvImportResult result;
    // A value the import would not report, so that the 0 checked below is known to come from the
    // callback.
    result.rowCount = -1;
    auto* screen = openLedger(ledger, "Ledger", result);
    EXPECT_EQ(child<QLabel>(screen, "csvTarget")->text(), "ACL Analytics Project");
    EXPECT_EQ(screen->primaryButton()->text(), "Import");
    shoot(screen, "acl_csv_ready");
    QTest::mouseClick(screen->primaryButton(), Qt::LeftButton);
    QTest::mouseClick(screen->primaryButton(), Qt::LeftButton);  // a second press starts nothing
    ASSERT_SOON(result.tableName == "Ledger");
    // For an ACL project the count handed back is 0, although two records are written; the records
    // themselves are counted from the data file below.
    EXPECT_EQ(result.rowCount, 0);
    EXPECT_SOON(!screen->isVisible());

    // The old table stays; the new one is laid out without the ignored column, and the columns
    // after it keep their own values. ACL lays dates out as DATETIME.
    EXPECT_EQ(AclProjectParser::getTableNames(ledger.project), (std::vector<std::string>{"Ledger", "Vendors"}));
    const auto table = AclProjectParser::getTable(ledger.project, "Ledger");
    ASSERT_TRUE(table.has_value());
    std::vector<std::string> layout;
    // Joins name and type, as in "Amount Numeric", so that one comparison covers the fields, their
    // types and their order.
    for (const AclField& field : table->fields) layout.push_back(field.name + " " + field.type);
    EXPECT_EQ(layout, (std::vector<std::string>{"Invoice Character", "Amount Numeric", "Posted Datetime"}));
    // The project refers to the data file by its bare name, not by a full path.
    EXPECT_EQ(AclProjectParser::getDataFilePaths(ledger.project).at("Ledger"), "Ledger.fil");

    const ProjectLayouts layouts;
    // Reads the data file through the layout just written into the project, so the two have to
    // agree for the values to come out right.
    const auto data = AclDataParser::parseDataFile((ledger.dir / "Ledger.fil").string(), ledger.project, "Ledger", layouts);
    ASSERT_TRUE(data.has_value());
    ASSERT_EQ(data->recordCount(), 2u);  // the blank line is no record
    // The values come back typed, not as text: 12.50 prints as 12.5, 7 as 7.0, and a date gains a
    // midnight time.
    EXPECT_EQ(data->records()[0].toString(), "{Invoice: A-1, Amount: 12.5, Posted: 2024-01-05 00:00:00}");
    EXPECT_EQ(data->records()[1].toString(), "{Invoice: B-22, Amount: 7.0, Posted: 2024-02-10 00:00:00}");
}

// A Windows-1252 file without a header: "First line is data" keeps its first record in the ACL
// table, and the accented text reads back as the file wrote it.
TEST(AclCsvImportWizard, AFileWithoutAHeaderKeepsItsFirstRecord) {
    AclLedger ledger;
    // The byte E9 is an accented e in Windows-1252, and followed by a line end it is not valid
    // UTF-8, so the encoding has to be detected.
    writeFile(ledger.csv, "A-1;Caf\xE9\nB-22;x\n");
    CsvImportResult result;
    auto* screen = openAclCsvImportWizard(nullptr, ledger.project, [&result](const CsvImportResult& r) { result = r; });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen));
    screen->loadPath(ledger.csv);
    ASSERT_SOON(!screen->isLoading());
    EXPECT_EQ(child<QComboBox>(screen, "csvEncoding")->currentText(), "Windows-1252 (detected)");
    auto* firstLineIsData = child<QCheckBox>(screen, "csvFirstLineIsData");
    ASSERT_TRUE(firstLineIsData->isVisible());
    // Clicks 8 pixels from the left, on the box itself: the middle of a wide check box can lie
    // beyond its label, where a click has no effect.
    QTest::mouseClick(firstLineIsData, Qt::LeftButton, {}, QPoint(8, firstLineIsData->height() / 2));
    ASSERT_TRUE(firstLineIsData->isChecked());
    auto* preview = child<ImportPreviewTable>(screen, "importPreviewTable");
    ASSERT_EQ(preview->columnCount(), 2);
    for (int i = 0; i < 2; ++i) choose(preview->typePicker(i), 1);  // String
    retype(child<QLineEdit>(screen, "csvTableName"), "Plain");
    shoot(screen, "acl_csv_no_header");
    QTest::mouseClick(screen->primaryButton(), Qt::LeftButton);
    ASSERT_SOON(result.tableName == "Plain");

    const ProjectLayouts layouts;
    const auto data = AclDataParser::parseDataFile((ledger.dir / "Plain.fil").string(), ledger.project, "Plain", layouts);
    ASSERT_TRUE(data.has_value());
    ASSERT_EQ(data->recordCount(), 2u);
    // Columns without a header are named Column_1 and Column_2 in the ACL table, with an
    // underscore.
    EXPECT_EQ(data->records()[0].toString(), "{Column_1: A-1, Column_2: Caf\u00e9}");
    EXPECT_EQ(data->records()[1].toString(), "{Column_1: B-22, Column_2: x}");
}

TEST(AclCsvImportWizard, AProjectThatCannotBeWrittenStaysWholeAndThePageSaysSo) {
    AclLedger ledger;
    // The folder is read-only; root writes through that, so the spot the writer saves the new
    // project file into is taken as well.
    fs::create_directory(ledger.project + ".fernhollow-saving");
    // Reading and entering stay allowed, so the project and the ledger still load, but nothing can
    // be created in the folder. This must come after the directory above is made.
    fs::permissions(ledger.dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    CsvImportResult result;
    auto* screen = openLedger(ledger, "Ledger", result);
    QTest::mouseClick(screen->primaryButton(), Qt::LeftButton);
    ASSERT_SOON(message(screen) == "Could not import CSV into the ACL project.");
    EXPECT_SOON(!screen->isImporting());
    shoot(screen, "acl_csv_failed");
    // Given back before the checks, so that the folder can be changed again and removed with its
    // contents.
    fs::permissions(ledger.dir.path(), fs::perms::owner_all);

    EXPECT_TRUE(screen->isVisible());  // every choice kept for another try
    EXPECT_EQ(child<QLineEdit>(screen, "csvTableName")->text(), "Ledger");
    EXPECT_TRUE(screen->primaryButton()->isEnabled());
    // Still empty, so the callback has not reported a table.
    EXPECT_TRUE(result.tableName.empty());
    // The whole text is compared, so even a partly written layout would show. The next check
    // covers the other half of the import: no data file is left behind either.
    EXPECT_EQ(readFile(ledger.project), kProject);
    EXPECT_FALSE(fs::exists(ledger.dir / "Ledger.fil"));
    screen->close();
}

TEST(AclExcelImportWizard, HandsBackTheSettingsWithTheLeadingBlankRowsDropped) {
    TempDir dir;
    const std::string file = (dir / "ledger.xlsx").string();
    // Builds one cell element. With the attribute t="s" the value is an index into the shared
    // strings: cell("A3", "1", " t=\"s\"") shows "Id".
    auto cell = [](const std::string& ref, const std::string& value, const std::string& attrs = "") {
        return "<c r=\"" + ref + "\"" + attrs + "><v>" + value + "</v></c>";
    };
    // Row 1 holds a single blank, row 2 is not there, row 3 is the header and row 4 the data. The
    // blank cell makes row 1 exist without having content, which is the case the dropped rows are
    // about.
    fernhollow::testing::XlsxTestWriter()
        .sharedStrings({"<t xml:space=\"preserve\"> </t>", "<t>Id</t>", "<t>Amount</t>"})
        .sheet({"Sheet1",
                "<row r=\"1\">" + cell("A1", "0", " t=\"s\"") + "</row>" +
                    "<row r=\"3\">" + cell("A3", "1", " t=\"s\"") + cell("B3", "2", " t=\"s\"") + "</row>" +
                    "<row r=\"4\">" + cell("A4", "1") + cell("B4", "12.5") + "</row>",
                "", "A1:B4"})
        .write(file);
    std::optional<ExcelImportConfig> configured;
    auto* screen = openAclExcelImportWizard(nullptr, [&](const ExcelImportConfig& config) { configured = config; });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen));
    screen->loadPath(file);
    ASSERT_SOON(!screen->isLoading() && screen->selectedSheet().has_value());
    EXPECT_SOON(!screen->isLoading());
    EXPECT_TRUE(child<QLabel>(screen, "excelBlankRowsNote")->isVisible());
    EXPECT_EQ(screen->primaryButton()->text(), "Import");
    auto* preview = child<ImportPreviewTable>(screen, "importPreviewTable");
    ASSERT_EQ(preview->columnCount(), 2);
    // The first preview row is the sheet's row 4: the blank rows are gone and row 3 has become the
    // header.
    EXPECT_EQ(preview->cellText(0, 1), "12.5");
    EXPECT_EQ(screen->model().previewColumnHeaders(), (std::vector<std::string>{"Id", "Amount"}));
    shoot(screen, "acl_excel_ready");
    QTest::mouseClick(screen->primaryButton(), Qt::LeftButton);
    ASSERT_SOON(configured.has_value());
    EXPECT_EQ(configured->filePath, file);
    EXPECT_EQ(configured->sheetName, "Sheet1");
    // No name was typed, so the table takes the file's name without its extension.
    EXPECT_EQ(configured->tableName, "ledger");
    EXPECT_EQ(configured->columnNames, (std::vector<std::string>{"Id", "Amount"}));
    EXPECT_SOON(!screen->isVisible());
}

}  // namespace
}  // namespace fernhollow::ui::testing
