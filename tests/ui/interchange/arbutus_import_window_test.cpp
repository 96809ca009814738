/*
 * Drives the import of Arbutus tables through the Add Table dialog, from picking a file to the
 * rows in the open project. The fixture writes a folder of two tables and opens the window with
 * the import command installed; each test then picks a file, which stands for its whole folder.
 * The tests cover a finished import, a canceled one, and the messages for a folder without usable
 * tables or a window without a project. As the import runs on the database worker, the cancel test
 * blocks that worker to keep the progress dialog on view.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <thread>

#include "core/interchange/interchange_fixture.h"
#include "interchange_window_fixture.h"
#include "core/shell/main_page_state.h"
#include "support/gtest_qtry.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "ui/interchange/arbutus_import_command.h"
#include "ui/interchange/acl_import_progress_view.h"
#include "ui/interchange/import_from_arbutus_dialog.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/sidebar/add_table_dialog.h"

namespace fernhollow::ui {
namespace {

using namespace fernhollow::testing;

// Groups this suite's screenshots, apart from those of the ACL import.
const QString kArbutusImportWindowSuite = QStringLiteral("interchange_arbutus");

// The window over an open project with Add Table's "Arbutus tables" installed, and an Arbutus
// folder of two tables.
class ArbutusImportWindow : public InterchangeWindowFixture {
protected:
    // The project already has a table Orders, so importing the folder's Orders has to find a free
    // name.
    void SetUp() override {
        std::filesystem::create_directories(folder);
        // Records have a fixed width of seven characters, the code at the front and the quantity
        // at the end. "B002  7" is padded with a second space so that it stays as long as "A001
        // 12".
        writeArbutusTable(folder, "Orders", {"A001 12", "B002  7"});
        writeArbutusTable(folder, "Stock", {"X9  100"});
        makeProject(project, {"CREATE TABLE Orders (own TEXT)"});
        openWindow([](MainWindow& w, std::function<void()> reload) {
            ArbutusImportCommand::install(w, std::move(reload));
        });
    }
    // Add Table > "Arbutus tables", then `file` picked in the chooser.
    void pick(const std::filesystem::path& file) {
        auto* grid = new AddTableDialog(window.get());
        grid->setAttribute(Qt::WA_DeleteOnClose);
        grid->open();
        QToolButton* tile = grid->tile("import_arbutus");
        ASSERT_NE(tile, nullptr);
        // A disabled tile would swallow the click, and the wait for the chooser would then fail
        // with less to go on.
        ASSERT_TRUE(tile->isEnabled());
        tile->click();
        auto* chooser = waitFor<QFileDialog>(QStringLiteral("arbutusTableChooser"));
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Select Arbutus table (pick any .FIL in the folder)"));
        // Emitting the signal takes the place of a user's choice; it has to come before close(),
        // which would dismiss the chooser.
        emit chooser->fileSelected(QString::fromStdString(file.string()));
        chooser->close();
    }
    ArbutusImportSelectionDialog* selection() {
        return waitFor<ArbutusImportSelectionDialog>(QStringLiteral("arbutusImportDialog"));
    }
    // Returns null when the dialog has no button of that name.
    static QPushButton* button(QWidget* dialog, const char* name) {
        return dialog->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // Long enough that the full path takes two lines, cut at the end.
    std::filesystem::path folder = dir / "Client Files" / "Engagements 2024 Northern Region Subsidiaries" /
                                   "General ledger exports for the year-end audit" / "Arbutus 2024";
};

// Picks Stock.FIL but imports Orders, which shows that the picked file merely leads to the folder:
// both tables are listed whichever one was chosen.
TEST_F(ArbutusImportWindow, ImportsTheChosenTablesAndReportsThem) {
    pick(folder / "Stock.FIL");
    auto* dialog = selection();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("Import Arbutus tables"));
    // The label carries just the last part of the long path.
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("arbutusFolderLabel"))->text(),
              QStringLiteral("Folder: Arbutus 2024"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("arbutusTablesLabel"))->text(), QStringLiteral("Tables (2)"));
    ASSERT_NE(dialog->tableBox("Orders"), nullptr);
    ASSERT_NE(dialog->tableBox("Stock"), nullptr);
    QPushButton* toggle = button(dialog, "arbutusToggleAllButton");
    QPushButton* import = button(dialog, "arbutusImportButton");
    // Both tables start out ticked, so the header button offers to clear them.
    EXPECT_EQ(toggle->text(), QStringLiteral("Deselect all"));
    saveScreenshot(dialog, kArbutusImportWindowSuite, QStringLiteral("selection"));

    // Every table ticked: the header button clears them all, and nothing can be imported.
    click(toggle);
    EXPECT_FALSE(dialog->tableBox("Orders")->isChecked());
    EXPECT_FALSE(dialog->tableBox("Stock")->isChecked());
    EXPECT_EQ(toggle->text(), QStringLiteral("Select all"));
    EXPECT_FALSE(import->isEnabled());
    saveScreenshot(dialog, kArbutusImportWindowSuite, QStringLiteral("selection_none"));
    click(dialog->tableBox("Orders"));
    // With one of two tables ticked the button still offers to select; it turns to "Deselect all"
    // when none is left unticked.
    EXPECT_EQ(toggle->text(), QStringLiteral("Select all"));
    click(import);

    auto* complete = waitFor<QDialog>(QStringLiteral("importCompleteDialog"));
    ASSERT_NE(complete, nullptr);
    // A null result means that the selection dialog is gone, not just hidden, once the import has
    // succeeded.
    EXPECT_FALSE(window->findChild<ArbutusImportSelectionDialog*>());
    EXPECT_EQ(complete->findChild<QLabel*>(QStringLiteral("importCompleteMessage"))->text(),
              QStringLiteral("Successfully imported:\n\u2022 1 table"));
    saveScreenshot(complete, kArbutusImportWindowSuite, QStringLiteral("import_complete"));
    // One finished import asks for one reload.
    EXPECT_EQ(reloads, 1);
    complete->close();
    // Orders was taken: the import is Orders_1, the project's own Orders untouched.
    EXPECT_EQ(rowsText(db, "SELECT table_name FROM duckdb_tables() WHERE schema_name = 'main' ORDER BY 1"),
              "Orders\nOrders_1\n");
    // The padding of the records is gone: "B002  7" arrives as the code B002 and the quantity 7.
    EXPECT_EQ(rowsText(db, "SELECT CODE, QTY FROM Orders_1 ORDER BY rowid"), "A001|12\nB002|7\n");
}

// Goes through both answers to the cancel question and then checks that the selection dialog is
// back in working order with nothing imported.
TEST_F(ArbutusImportWindow, CancelAsksFirstThenStopsAndTheDialogStaysUsable) {
    pick(folder / "Orders.FIL");
    auto* dialog = selection();
    ASSERT_NE(dialog, nullptr);
    // The import waits behind a request that holds the worker, so its progress dialog is on view.
    std::atomic<bool> release{false};
    // The worker takes its requests in turn, so the import posted by the click below cannot start
    // until `release` is true.
    window->databaseWorker().post(
        [&release](DuckDbManager&) {
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        },
        window.get());
    click(button(dialog, "arbutusImportButton"));
    // The dialog counts as importing from the click on, even though the worker has not reached the
    // import yet.
    EXPECT_TRUE(dialog->isImporting());
    EXPECT_FALSE(button(dialog, "arbutusCancelButton")->isEnabled());
    EXPECT_FALSE(button(dialog, "arbutusToggleAllButton")->isEnabled());
    EXPECT_FALSE(dialog->tableBox("Stock")->isEnabled());
    auto* progress = waitFor<AclImportProgressDialog>(QStringLiteral("aclImportProgressDialog"));
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->windowTitle(), QStringLiteral("Importing from Arbutus"));
    saveScreenshot(progress, kArbutusImportWindowSuite, QStringLiteral("progress_preparing"));
    // The held import sends no reports, so the test supplies one itself, 1 of 8 rows inserted, to
    // picture the ring.
    progress->setProgress({AclToQxjImportPhase::insertingRows, "Orders_1", 8, 1, 0});
    saveScreenshot(progress, kArbutusImportWindowSuite, QStringLiteral("progress_inserting"));
    // Escape must not dismiss the progress dialog; leaving it goes through the cancel question.
    QTest::keyClick(progress, Qt::Key_Escape);
    EXPECT_TRUE(progress->isVisible());

    // "No" changes nothing; "Yes, cancel import" stops the import at its first check.
    click(button(progress, "aclImportCancelButton"));
    auto* question = waitFor<QDialog>(QStringLiteral("cancelAclImportDialog"));
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->findChild<QLabel*>(QStringLiteral("dialogText"))
                    ->text()
                    .startsWith(QStringLiteral("Are you sure you want to cancel the import? The table currently being "
                                               "imported will be rolled back if it is not finished yet.")));
    saveScreenshot(question, kArbutusImportWindowSuite, QStringLiteral("cancel_question"));
    click(button(question, "cancelImportNoButton"));
    // The second question has the same object name as the first. Waiting until the first is gone
    // makes sure that the next lookup finds the new one.
    QTRY_VERIFY(!window->findChild<QDialog*>(QStringLiteral("cancelAclImportDialog")));
    click(button(progress, "aclImportCancelButton"));
    question = waitFor<QDialog>(QStringLiteral("cancelAclImportDialog"));
    ASSERT_NE(question, nullptr);
    click(button(question, "cancelImportYesButton"));
    // Released after "Yes", so the cancel request is already in place when the import gets its
    // turn.
    release = true;

    QTRY_COMPARE(barText(dialog), QStringLiteral("Import canceled"));
    QTRY_VERIFY(!window->findChild<AclImportProgressDialog*>());
    EXPECT_TRUE(dialog->isVisible());
    // The controls that were disabled during the import must come back, or the dialog could be
    // neither used again nor closed by its own button.
    EXPECT_FALSE(dialog->isImporting());
    EXPECT_TRUE(button(dialog, "arbutusImportButton")->isEnabled());
    EXPECT_TRUE(button(dialog, "arbutusCancelButton")->isEnabled());
    saveScreenshot(dialog, kArbutusImportWindowSuite, QStringLiteral("import_canceled"));
    EXPECT_EQ(reloads, 0);
    // The one table is the project's own Orders; a leftover from the canceled import would make it
    // 2.
    EXPECT_EQ(rowsText(db, "SELECT count(*) FROM duckdb_tables() WHERE schema_name = 'main'"), "1\n");
    dialog->close();
}

// Two cases that end in a message on the window instead of a selection dialog.
TEST_F(ArbutusImportWindow, AFolderWithoutImportableTablesIsExplained) {
    const auto other = dir / "Loose";
    std::filesystem::create_directories(other);
    // A .FIL without the matching .FMT does not count as a table, so this folder offers nothing to
    // import.
    writeFile(other / "Lonely.FIL", "A001 12");
    pick(other / "Lonely.FIL");
    QTRY_COMPARE(barText(),
                 QStringLiteral("No importable tables found. Each table needs matching TableName.FIL and TableName.FMT "
                                "in the folder, with FILE_NAME in the .FMT matching the .FIL."));
    EXPECT_FALSE(window->findChild<ArbutusImportSelectionDialog*>());
    saveScreenshot(window.get(), kArbutusImportWindowSuite, QStringLiteral("no_tables"));

    // With no project in the page state, the tile leads to a message instead of an import.
    window->pageState().setProject(std::nullopt);
    auto* grid = new AddTableDialog(window.get());
    grid->setAttribute(Qt::WA_DeleteOnClose);
    grid->open();
    grid->tile("import_arbutus")->click();
    QTRY_COMPARE(barText(), QStringLiteral("No Fernhollow project is currently open"));
}

}  // namespace
}  // namespace fernhollow::ui
