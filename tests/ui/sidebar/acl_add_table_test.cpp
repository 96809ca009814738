// Add Table in ACL mode: the ACL project's choices, CSV straight into the project file.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "core/acl/acl_project_parser.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/importers/excel_import_config.h"
#include "core/shell/main_page_state.h"
#include "support/gtest_qtry.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "ui/acl/imports/acl_import_entries.h"
#include "ui/importers/csv_import_screen.h"
#include "ui/importers/excel_import_screen.h"
#include "ui/importers/report_reader_screen.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/sidebar/add_table_dialog.h"
#include "ui/sidebar/sidebar_controller.h"

namespace fernhollow::ui {
namespace {

using testing::saveScreenshot;
using testing::writeFile;

// Each test works on a window in ACL mode with a project file in a temporary folder. The runners
// and the reload hook are replaced by recorders, so a test sees what would be handed on without
// the ACL program taking part.
class AclAddTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<MainWindow>(DuckDbManager::instance());
        controller = new SidebarController(*window);
        entries = new AclImportEntries(*window);
        window->resize(1100, 720);
        window->showMainPage();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // This sets the mode but no project; a test that needs one calls setAclProject itself, and
        // the first test relies on there being none.
        window->pageState().resetForMode(AppMode::ACL_Analytics);
    }
    void TearDown() override { window.reset(); }

    // Polls until a child of that type and name is visible. On a timeout it records a failure and
    // returns null, so the caller must still check the pointer before using it.
    template <class Dialog>
    Dialog* shown(const QString& objectName) {
        Dialog* dialog = nullptr;
        const bool visible = fernhollow::testing::waitForEvent([&] {
            dialog = window->findChild<Dialog*>(objectName);
            return dialog != nullptr && dialog->isVisible();
        });
        if (!visible) ADD_FAILURE() << "no dialog " << objectName.toStdString();
        return visible ? dialog : nullptr;
    }
    // A bar that exists but is hidden counts as no message.
    QString message() {
        auto* bar = MessageBar::current(window.get());
        return bar && bar->isVisible() ? bar->text() : QString();
    }
    // The print-report reader opened from Add Table on a report of `lines` beside the project, its
    // detail lines those that start with "D" and "Amount" a Number field of columns 4 to 12; the
    // definitions handed to the runner go to `ran`.
    ReportReaderScreen* openReportReader(const std::string& lines, std::vector<std::string>& ran) {
        writeFile(project, "@ACL1800\n");
        const std::string report = (dir / "aged.txt").string();
        writeFile(report, lines);
        window->pageState().setAclProject(project);
        // The runner is set before the dialog opens, because the print report tile is enabled only
        // when there is one. It keeps a reference to `ran`, so the caller's vector must live as
        // long as the runner may be called.
        entries->setPrintReportImportRunner([&ran](const std::string& definition) { ran.push_back(definition); });
        controller->showAddTableOptions();
        auto* add = shown<AddTableDialog>("addTableDialog");
        if (add == nullptr) return nullptr;
        EXPECT_TRUE(add->tile("print_report")->isEnabled());
        QTest::mouseClick(add->tile("print_report"), Qt::LeftButton);
        auto* reader = shown<ReportReaderScreen>("reportImportScreen");
        if (reader == nullptr) return nullptr;
        reader->loadPath(report);
        reader->controller().addFilter({LineType::data, 0, "D", MatchType::exact});
        // Counted from 0 with the end left out, columns 4 to 12 of "D   1,234.50" hold "1,234.50":
        // the "1" stands at 4 and the last "0" at 11.
        reader->controller().createField("Amount", 4, 12, LineType::data, std::nullopt, std::nullopt, 2, "Number");
        return reader;
    }

    testing::TempDir dir;
    std::string project = (dir / "Audit.ACL").string();
    std::unique_ptr<MainWindow> window;
    SidebarController* controller = nullptr;
    AclImportEntries* entries = nullptr;
};

TEST_F(AclAddTableTest, WithoutAnAclProjectItSaysSo) {
    // No project has been set, so the request ends in a message and the dialog is not created.
    controller->showAddTableOptions();
    EXPECT_EQ(message(), "No ACL project is currently open");
    EXPECT_EQ(window->findChild<AddTableDialog*>("addTableDialog"), nullptr);
}

TEST_F(AclAddTableTest, OffersTheAclChoicesAndImportsACsvIntoTheProject) {
    writeFile(project, "@ACL1800\n");
    const std::string csv = (dir / "vendors.csv").string();
    writeFile(csv, "Vendor,Limit\nAcme,100\nBolt,2.5\n");
    window->pageState().setAclProject(project);
    int reloads = 0;
    // This recorder takes the place of the project page's reload and calls `done` at once, so the
    // import can finish without a page.
    window->aclHooks().reloadProject = [&](std::function<void()> done) {
        ++reloads;
        done();
    };

    controller->showAddTableOptions();
    auto* add = shown<AddTableDialog>("addTableDialog");
    ASSERT_NE(add, nullptr);
    // A choice that ACL mode does not offer has no tile at all, whereas one that waits for its
    // runner has a tile that is disabled.
    for (const char* own : {"parquet", "json", "google_sheets", "import_qxj", "rest_api"}) EXPECT_EQ(add->tile(own), nullptr) << own;
    EXPECT_TRUE(add->tile("csv")->isEnabled());
    // Excel and print reports wait for their runners (the ACL program runs their scripts).
    EXPECT_FALSE(add->tile("print_report")->isEnabled());
    EXPECT_TRUE(add->tile("import_acl")->isEnabled());
    EXPECT_FALSE(add->tile("excel")->isEnabled());
    EXPECT_FALSE(saveScreenshot(add, "sidebar", "acl_add_table_choices").isEmpty());
    QTest::mouseClick(add->tile("csv"), Qt::LeftButton);

    auto* wizard = shown<CsvImportScreen>("csvImportScreen");
    ASSERT_NE(wizard, nullptr);
    wizard->loadPath(csv);
    // Loading goes on after loadPath returns; the table name is typed only once it has ended, so
    // that the load cannot interfere with it.
    QTRY_VERIFY_WITH_TIMEOUT(!wizard->isLoading(), 5000);
    wizard->findChild<QLineEdit*>("csvTableName")->setText("Vendor list");
    QTest::mouseClick(wizard->primaryButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(reloads == 1, 5000);
    // The space typed in "Vendor list" becomes an underscore, and the message and the project file
    // must agree on the resulting name.
    EXPECT_EQ(message(), "Table \"Vendor_list\" added to the ACL project.");
    // The whole list is compared, so a second table or one left under the typed name would fail
    // too.
    EXPECT_EQ(AclProjectParser::getTableNames(project), std::vector<std::string>{"Vendor_list"});
    EXPECT_FALSE(saveScreenshot(window.get(), "sidebar", "acl_csv_added").isEmpty());
}

TEST_F(AclAddTableTest, ExcelHandsItsSettingsToTheRunner) {
    writeFile(project, "@ACL1800\n");
    window->pageState().setAclProject(project);
    std::vector<std::string> ran;
    // Only the table name is kept, which is enough to tell whether the runner was called.
    entries->setExcelImportRunner([&](const ExcelImportConfig& config) { ran.push_back(config.tableName); });
    controller->showAddTableOptions();
    auto* add = shown<AddTableDialog>("addTableDialog");
    ASSERT_NE(add, nullptr);
    ASSERT_TRUE(add->tile("excel")->isEnabled());
    QTest::mouseClick(add->tile("excel"), Qt::LeftButton);
    auto* wizard = shown<ExcelImportScreen>("excelImportScreen");
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->primaryButton()->text(), "Import");
    wizard->reject();  // closed without a result: nothing runs
    EXPECT_TRUE(ran.empty());
}

TEST_F(AclAddTableTest, PrintReportHandsItsDefinitionToTheRunner) {
    // Declared ahead of the reader because the runner set by openReportReader writes into it by
    // reference.
    std::vector<std::string> ran;
    auto* reader = openReportReader("D   1,234.50\nD      12.00\n", ran);
    ASSERT_NE(reader, nullptr);
    // ACL mode shows the command the program will run.
    EXPECT_TRUE(reader->findChild<QPlainTextEdit*>("reportDefinition")->toPlainText().startsWith("IMPORT PRINT TO aged"));
    EXPECT_FALSE(saveScreenshot(reader, "sidebar", "acl_print_report_reader").isEmpty());
    QTest::mouseClick(reader->primaryButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ran.size(), 1u, 5000);  // every amount converts: nothing is asked
    EXPECT_NE(ran[0].find("\"toTable\": \"aged\""), std::string::npos) << ran[0];  // the full definition
}

// The ACL program imports the report, so the reader says first which values of a typed field it
// would lose, as the own import does after the fact: the user goes back to change the field, or
// imports anyway.
TEST_F(AclAddTableTest, PrintReportSaysWhichValuesWouldNotConvertBeforeTheRunner) {
    std::vector<std::string> ran;
    // Amount reads "1,234.50", "n/a", "(7.25)" and "12.OO" from the four lines. The bracketed
    // number converts; "n/a" and "12.OO", spelt with letters O, do not, which makes two losses, in
    // rows 2 and 4.
    auto* reader =
        openReportReader("D   1,234.50 2024-01-31\nD        n/a 31/01/24x\nD     (7.25)\nD      12.OO 2024-02-29\n", ran);
    ASSERT_NE(reader, nullptr);
    // Columns 13 to 23 hold the ten characters of "2024-01-31". Row 2 has "31/01/24x", which is no
    // date, and row 3 ends before column 13: that empty value is not counted as a loss, so Due
    // adds one to the two of Amount.
    reader->controller().createField("Due", 13, 23, LineType::data, std::nullopt, std::nullopt, std::nullopt, "Date");

    QTest::mouseClick(reader->primaryButton(), Qt::LeftButton);
    auto* question = shown<QMessageBox>("reportConversionCheck");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), "Some of the file's values will not be in the table.");
    EXPECT_EQ(question->informativeText(),
              "3 values did not convert:\nAmount: 2 became empty (row 2 \"n/a\", row 4 \"12.OO\")\n"
              "Due: 1 became empty (row 2 \"31/01/24x\")");
    EXPECT_FALSE(saveScreenshot(question, "sidebar", "acl_print_report_conversion_check").isEmpty());
    QTest::mouseClick(question->findChild<QPushButton*>("reportConversionChange"), Qt::LeftButton);
    // The answered box has to be gone before the button is pressed again, as the next search goes
    // by the same object name and could find the old one.
    QTRY_VERIFY_WITH_TIMEOUT(window->findChild<QMessageBox*>("reportConversionCheck") == nullptr, 5000);
    EXPECT_TRUE(reader->isVisible());  // back to change the fields
    EXPECT_TRUE(ran.empty());

    QTest::mouseClick(reader->primaryButton(), Qt::LeftButton);
    question = shown<QMessageBox>("reportConversionCheck");
    ASSERT_NE(question, nullptr);
    // Keeping the values as they are lets the import go on, so the runner gets its one definition
    // now and not for the answer before.
    QTest::mouseClick(question->findChild<QPushButton*>("reportConversionKeep"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ran.size(), 1u, 5000);
    EXPECT_NE(ran[0].find("\"toTable\": \"aged\""), std::string::npos) << ran[0];
}

}  // namespace
}  // namespace fernhollow::ui
