/*
 * Takes an import task through the ODBC wizard against a SQLite data source, from driver and data
 * source to table, column types and save. The wizard hands its settings to the editor dialog, and
 * the task itself is read only after that dialog is saved too. A second pass through the wizard
 * checks that it starts from the kept settings and that discarding it changes nothing.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

#include "core/importers/odbc/odbc_import_config.h"
#include "core/importers/odbc/odbc_peers.h"
#include "editor_test_controls.h"
#include "editor_test_flow.h"
#include "ui/importers/odbc/odbc_import_screen.h"

namespace fernhollow::ui::testing {
namespace {

// A SQLite file registered as a data source before this process first lists them.
fernhollow::testing::SqlitePeer& odbcEditorSource() {
    // Built on first use and kept for the whole process: the pointer is static and never deleted,
    // so the database file's owner outlives the tests that use the data source.
    static fernhollow::testing::SqlitePeer* peer = [] {
        auto* made = new fernhollow::testing::SqlitePeer;
        made->run("CREATE TABLE payments (id INTEGER, amount TEXT, paid TEXT); INSERT INTO payments VALUES "
                  "(1, '10.5', '2024-03-01'), (2, NULL, NULL); CREATE TABLE vendors (name TEXT);");
        fernhollow::testing::OdbcRegistry::shared().addDataSource("Payments File",
                                                                  "Driver=FH SQLite3\nDatabase=" + made->path());
        return made;
    }();
    return *peer;
}

void clickListItem(QListWidget* list, const QString& text) {
    const auto items = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << text.toStdString();
    // visualItemRect answers in viewport coordinates, so the click goes to the viewport and not to
    // the list widget around it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.front()).center());
}

TEST(ImportDataEditor, OdbcSettingsComeFromItsWizardAndOneTableIsKept) {
    // Called for its effect alone: the data source has to be registered before the wizard asks for
    // the list.
    odbcEditorSource();
    EditorProject project;
    EditorFlow flow("Sort Data");
    flow.tasks.push_back(makeTask("Import Data", "t9", "Payments pull"));
    // The kind alone is set, without any connection settings, which is why Save is still disabled
    // when the dialog opens.
    flow.setup("t9").inputData = "ODBC";
    QDialog* dialog = flow.open("t9", AppMode::Fernhollow, project.worker.get(), project.path);
    EXPECT_EQ(child<QComboBox>(dialog, "importKind")->currentText(), "ODBC");
    EXPECT_FALSE(child<QPushButton>(dialog, "saveButton")->isEnabled());
    QTest::mouseClick(child<QPushButton>(dialog, "importSettings"), Qt::LeftButton);
    OdbcImportScreen* wizard = nullptr;
    ASSERT_SOON((wizard = findVisible<OdbcImportScreen>("odbcImportScreen")) != nullptr);
    QPointer<OdbcImportScreen> first(wizard);  // it deletes itself once saved
    auto* next = child<QPushButton>(wizard, "odbcNext");
    // The drivers show once the driver manager is loaded.
    ASSERT_SOON(child<QListWidget>(wizard, "odbcDriverList")->isVisible());

    clickListItem(child<QListWidget>(wizard, "odbcDriverList"), "FH SQLite3");
    QTest::mouseClick(next, Qt::LeftButton);
    ASSERT_SOON(child<QComboBox>(wizard, "odbcDsnCombo")->currentText() == "Payments File");
    QTest::mouseClick(child<QPushButton>(wizard, "odbcTest"), Qt::LeftButton);
    ASSERT_SOON(child<QLabel>(wizard, "odbcTestResult")->text().startsWith(QString::fromUtf8("\u2714 Connected \u2014 ")));
    QTest::mouseClick(next, Qt::LeftButton);

    // A task keeps one table: the first is ticked, ticking a second is refused, untick it and go on.
    auto* tables = child<QListWidget>(wizard, "odbcTableList");
    ASSERT_SOON(tables->count() == 2);
    // An item's text is the table name, a line break and more, so matching the name with its line
    // break finds that table and not one whose name merely starts the same.
    ASSERT_EQ(tables->findItems("payments\n", Qt::MatchStartsWith).front()->checkState(), Qt::Checked);
    for (const char* name : {"vendors"}) {
        tables->setFocus();
        // The Space key acts on the current item, so vendors must be made current before the key
        // is sent.
        tables->setCurrentItem(tables->findItems(QString(name) + "\n", Qt::MatchStartsWith).front());
        QTest::keyClick(tables->viewport(), Qt::Key_Space);
    }
    // With both tables ticked, Next stays on this page and shows the error.
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(child<QLabel>(wizard, "odbcTablesError")->text(), "A task imports one table: select only one.");
    // vendors is still the current item, so the same key now unticks it and leaves payments as the
    // only choice.
    QTest::keyClick(tables->viewport(), Qt::Key_Space);
    ASSERT_EQ(tables->findItems("vendors\n", Qt::MatchStartsWith).front()->checkState(), Qt::Unchecked);
    QTest::mouseClick(next, Qt::LeftButton);

    // The table's card comes once its columns are read.
    QTableWidget* mapping = nullptr;
    // The grid does not exist until the card is built, so the null test has to come before
    // rowCount. Three rows stand for id, amount and paid.
    ASSERT_SOON((mapping = wizard->findChild<QTableWidget*>("odbcMappingGrid")) != nullptr && mapping->rowCount() == 3);
    typeOver(child<QLineEdit>(wizard, "odbcDestinationName"), "payments_in");
    // Rows follow the table's column order, so row 1 is amount and row 2 is paid; the type box
    // sits in grid column 3.
    auto* amountType = qobject_cast<QComboBox*>(mapping->cellWidget(1, 3));
    ASSERT_NE(amountType, nullptr);
    choose(amountType, "Decimal");
    auto* paidType = qobject_cast<QComboBox*>(mapping->cellWidget(2, 3));
    ASSERT_NE(paidType, nullptr);
    choose(paidType, "Date");
    QTest::mouseClick(next, Qt::LeftButton);
    auto* save = child<QPushButton>(wizard, "odbcImport");
    ASSERT_SOON(save->isVisible());
    EXPECT_EQ(save->text(), "Save");
    shoot(wizard, "editors", "import_data_odbc_wizard");
    QTest::mouseClick(save, Qt::LeftButton);

    ASSERT_SOON(child<QLabel>(dialog, "importSummary")->text() ==
                "ODBC configured (table: payments_in). Use Settings to change.");
    shoot(dialog, "editors", "import_data_odbc");

    // Opened again, the wizard starts from what the task keeps.
    ASSERT_SOON(first.isNull() || !first->isVisible());
    QTest::mouseClick(child<QPushButton>(dialog, "importSettings"), Qt::LeftButton);
    OdbcImportScreen* again = nullptr;
    ASSERT_SOON((again = findVisible<OdbcImportScreen>("odbcImportScreen")) != nullptr);
    ASSERT_SOON(child<QListWidget>(again, "odbcDriverList")->isVisible());
    // No driver is clicked this time: Next works only because the stored one is already selected,
    // which is checked after going back.
    QTest::mouseClick(child<QPushButton>(again, "odbcNext"), Qt::LeftButton);
    ASSERT_SOON(child<QComboBox>(again, "odbcDsnCombo")->isVisible());
    EXPECT_EQ(child<QComboBox>(again, "odbcDsnCombo")->currentText(), "Payments File");
    QTest::mouseClick(child<QPushButton>(again, "odbcBack"), Qt::LeftButton);
    EXPECT_EQ(child<QListWidget>(again, "odbcDriverList")->selectedItems().front()->text(), "FH SQLite3");
    QPointer<OdbcImportScreen> reopened(again);
    // Closing asks for confirmation first, so the discard button has to be found and clicked
    // before the wizard goes away.
    QTest::mouseClick(child<QPushButton>(again, "odbcClose"), Qt::LeftButton);
    QPushButton* discard = nullptr;
    ASSERT_SOON((discard = findVisible<QPushButton>("odbcDiscardYes")) != nullptr);
    QTest::mouseClick(discard, Qt::LeftButton);
    ASSERT_SOON(reopened.isNull() || !reopened->isVisible());
    // The discarded second pass must leave the settings from the first one in place.
    EXPECT_EQ(child<QLabel>(dialog, "importSummary")->text(), "ODBC configured (table: payments_in). Use Settings to change.");
    QTest::mouseClick(child<QPushButton>(dialog, "saveButton"), Qt::LeftButton);
    ASSERT_SOON(!dialog->isVisible());
    const AnalyticsTask& task = flow.task("t9");
    EXPECT_EQ(task.inputData, "ODBC");
    EXPECT_EQ(task.outputTableName, "payments_in");
    QStringList fields;
    for (const AclField& field : task.getOutputFields()) fields << QString::fromStdString(field.name + ":" + field.type);
    // The chosen types reach the output fields as ACL types: INTEGER and DECIMAL both become
    // Numeric, DATE becomes Date.
    EXPECT_EQ(fields, (QStringList{"id:Numeric", "amount:Numeric", "paid:Date"}));
    ASSERT_TRUE(task.odbcImportJson);
    const OdbcImportConfig saved = OdbcImportConfig::fromJsonString(*task.odbcImportJson);
    EXPECT_EQ(saved.connectionMode, "dsn");
    EXPECT_EQ(saved.dsnName.value_or(""), "Payments File");
    // The source keeps its own name, payments, while the typed name payments_in is used for the
    // destination and the task's output table.
    EXPECT_EQ(saved.sourceTable, "payments");
    EXPECT_EQ(saved.tableName, "payments_in");
    EXPECT_EQ(saved.destinationColumns, (std::vector<std::string>{"id", "amount", "paid"}));
    // A text column chosen as Decimal: the widest precision DuckDB holds exactly, the two decimals chosen.
    EXPECT_EQ(saved.columnTypes, (std::vector<std::string>{"INTEGER", "DECIMAL(28, 2)", "DATE"}));
}

}  // namespace
}  // namespace fernhollow::ui::testing
