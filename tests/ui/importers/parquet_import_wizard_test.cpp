/*
 * Drives the Parquet import screen with real mouse clicks on files that DuckDB writes, then checks
 * widgets, returned results and the project database. One test runs the wizard from an empty
 * screen to the finished table, its rounding notice and its log entry. Another opens the screen
 * for a flow task, where saving hands back a path, a table name and output fields but imports
 * nothing. The last loads a text file under a Parquet name. Loading runs on after a file is
 * chosen, so the tests wait for it to end before they read the widgets.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include "import_wizard_test_support.h"
#include "ui/importers/import_local_file_missing_panel.h"
#include "ui/importers/import_preview_table.h"
#include "ui/importers/import_wizard_openers.h"
#include "ui/importers/parquet_import_screen.h"
#include "ui/shell/message_bar.h"

namespace fernhollow::ui::testing {
namespace {

// Polls with the event loop running, for 10 seconds at most, because the screen goes on loading
// after the call that started it has returned.
void waitLoaded(ParquetImportScreen* screen) { QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 10000); }

std::string writeParquet(const std::string& path) {
    // 12.3456 has decimals to lose, '31/01/2024' can only be read day first, and the NULLs must
    // pass each conversion without being counted as failed.
    DuckDbManager::instance().execute(
        "COPY (SELECT * FROM (VALUES (1, 12.3456::DECIMAL(18,4), 'Ann', '31/01/2024'), (2, NULL, 'Bo', '01/02/2024'), "
        "(3, 7.5, NULL, NULL)) t(Id, Amount, Name, Posted)) TO '" + path + "' (FORMAT parquet)");
    return path;
}

TEST(ParquetImportWizard, ImportsTheFileWithTheChosenConversions) {
    WizardProject project;
    const std::string file = writeParquet((project.dir / "Sales 2024.parquet").string());
    ParquetImportResult result;
    auto* screen = openParquetImportWizard(nullptr, *project.worker, project.path(),
                                           [&](const ParquetImportResult& r) { result = r; });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen));
    EXPECT_EQ(child<QLabel>(screen, "parquetTitle")->text(), "Import Parquet");
    EXPECT_FALSE(child<QPushButton>(screen, "parquetPrimary")->isEnabled());
    shoot(screen, "parquet_empty");

    QTest::mouseClick(child<QToolButton>(screen, "parquetFileFolder"), Qt::LeftButton);
    pickInChooser("parquetFileChooser", file);
    waitLoaded(screen);
    // The proposed name is the file's name without its extension, the blank kept; later queries
    // therefore have to quote it.
    EXPECT_EQ(child<QLineEdit>(screen, "parquetTableName")->text(), "Sales 2024");
    auto* source = child<QTableView>(screen, "parquetSourceTable");
    EXPECT_EQ(source->model()->rowCount(), 3);
    EXPECT_EQ(source->model()->headerData(1, Qt::Horizontal).toString(), "Amount\n(DECIMAL(18,4))");
    auto* typed = child<ImportPreviewTable>(screen, "importPreviewTable");
    ASSERT_EQ(typed->columnCount(), 4);
    EXPECT_EQ(typed->typePicker(0)->currentText(), "As file");
    // A column kept as in the file has nothing to set, so its setting picker is null and must not
    // be used.
    EXPECT_EQ(typed->settingPicker(0), nullptr);
    shoot(screen, "parquet_loaded");

    choose(typed->typePicker(1), 2);  // Numeric: the decimals of its type
    EXPECT_EQ(typed->settingPicker(1)->currentText(), "4 decimals");
    // One decimal rounds 12.3456 to 12.3 and leaves 7.5 exact, which is why the check below names
    // a single value.
    choose(typed->settingPicker(1), 1);
    choose(typed->typePicker(2), 5);  // Ignore
    choose(typed->typePicker(3), 3);  // Date
    choose(typed->settingPicker(3), 4);  // DD/MM/YYYY
    EXPECT_EQ(typed->headerRowHeight(), 168);
    shoot(screen, "parquet_typed");
    QTest::mouseClick(child<QPushButton>(screen, "parquetPrimary"), Qt::LeftButton);
    // The result arrives through the callback while the screen is still there to show its
    // conversion box.
    QTRY_VERIFY_WITH_TIMEOUT(result.tableName == "Sales 2024", 10000);
    EXPECT_EQ(result.rowCount, 3);
    // One decimal for an amount of four: the import says which value it rounded.
    QMessageBox* box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = screen->findChild<QMessageBox*>("parquetConversionCheck")) && box->isVisible(), 10000);
    EXPECT_EQ(box->informativeText(), "1 value did not convert:\nAmount: 1 was rounded (row 1 \"12.3456\")");
    shoot(box, "parquet_conversion_check");
    QTest::mouseClick(child<QPushButton>(box, "parquetConversionKeep"), Qt::LeftButton);
    EXPECT_EQ(project.columns("Sales 2024"), "Id INTEGER\nAmount DECIMAL(18,1)\nPosted DATE\n");
    EXPECT_EQ(project.rows("SELECT * FROM \"Sales 2024\" ORDER BY Id"),
              "1|12.3|2024-01-31\n2|NULL|2024-02-01\n3|7.5|NULL\n");
    EXPECT_EQ(project.rows("SELECT source, status FROM qxj_meta.command_log"), "parquet_import|success\n");
}

TEST(ParquetImportWizard, TaskModeKeepsChoicesAndShowsAMissingFile) {
    WizardProject project;
    const std::string file = writeParquet((project.dir / "ledger.parquet").string());
    ParquetImportScreenInputs inputs;
    inputs.mode = ParquetImportScreenMode::visualFlowTaskOnly;
    inputs.initialPath = (project.dir / "gone.parquet").string();
    inputs.initialTableName = "imported_parquet";
    // The saved fields stand in another order than the file's columns, Posted before Name, so they
    // can only be restored by name.
    inputs.initialOutputFields = {AclField("Posted", "Date", 4, 0, std::nullopt, parquetDateFieldMark("eu_dmy_slash")),
                                  AclField("Name", "Ignore", 3, 0, std::nullopt, std::string("parquet_ignore"))};
    ParquetImportScreen screen(inputs, project.worker.get());
    screen.resize(1100, 700);
    screen.show();
    waitLoaded(&screen);
    EXPECT_EQ(screen.errorMessage(), "File not found.");
    auto* panel = screen.findChild<ImportLocalFileMissingPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(child<QLabel>(panel, "importFileMissingHint")->text(),
              "Choose a replacement Parquet file. Matching column names will reuse the saved field types.");
    EXPECT_FALSE(screen.primaryButton()->isVisible());
    shoot(&screen, "parquet_missing_file");

    QTest::mouseClick(child<QPushButton>(panel, "importFileMissingChoose"), Qt::LeftButton);
    pickInChooser("parquetFileChooser", file);
    waitLoaded(&screen);
    // The default name took the missing file's name at the first load and is kept from then on.
    EXPECT_EQ(child<QLineEdit>(&screen, "parquetTableName")->text(), "gone");
    auto* typed = child<ImportPreviewTable>(&screen, "importPreviewTable");
    // Picker indexes follow the file's columns: Id 0, Amount 1, Name 2, Posted 3.
    EXPECT_EQ(typed->typePicker(2)->currentText(), "Ignore");
    EXPECT_EQ(typed->typePicker(3)->currentText(), "Date");
    EXPECT_EQ(typed->settingPicker(3)->currentText().toStdString(), TextDateFormat(TextDateFormat::euDmySlash).label());
    EXPECT_EQ(screen.primaryButton()->text(), "Save");
    shoot(&screen, "parquet_task_mode");

    ParquetImportWizardSaveResult result;
    // Connected before the click and read straight after it without a wait, so the screen must
    // emit saved() within the click.
    QObject::connect(&screen, &ParquetImportScreen::saved, [&](const ParquetImportWizardSaveResult& r) { result = r; });
    QTest::mouseClick(screen.primaryButton(), Qt::LeftButton);
    EXPECT_EQ(result.path, file);
    EXPECT_EQ(result.tableName, "gone");
    // The ignored column still counts here: a saved task describes all four columns of the file,
    // while an import leaves Name out of the table.
    ASSERT_EQ(result.outputFields.size(), 4u);
    EXPECT_EQ(result.outputFields[0].aclFieldType, "parquet_keep:INTEGER");
    EXPECT_EQ(result.outputFields[3].aclFieldType, "parquet_date:eu_dmy_slash");
    // An empty log shows that saving the task ran no import.
    EXPECT_EQ(project.rows("SELECT count(*) FROM qxj_meta.command_log"), "0\n");
}

TEST(ParquetImportWizard, ATextFileIsNoParquetFile) {
    WizardProject project;
    const std::string file = (project.dir / "fake.parquet").string();
    writeFile(file, "not parquet");
    ParquetImportScreen screen(ParquetImportScreenInputs{}, project.worker.get());
    screen.show();
    screen.loadPath(file);
    waitLoaded(&screen);
    EXPECT_FALSE(screen.errorMessage().isEmpty());
    // Only the file name inside the message is checked; the rest of the wording is left open.
    EXPECT_NE(screen.errorMessage().indexOf("fake.parquet"), -1) << screen.errorMessage().toStdString();
    EXPECT_NE(screen.findChild<ImportLocalFileMissingPanel*>(), nullptr);
}

}  // namespace
}  // namespace fernhollow::ui::testing
