/*
 * Drives the project sidebar in a real main window against a DuckDB project in a temporary
 * directory. The tests act as a user would, through tiles, context menus and dialogs, and then
 * compare three things: the lists shown, the window's page state and the rows stored in the
 * project. Much of the work finishes later on the event loop, so results are waited for with
 * signal spies or polled with the QTRY macros. A second fixture adds the real flow page and run
 * controller, to check that renaming a script reaches the canvas and the editor. The last test
 * queues reads behind a project close or switch and expects no answer from them.
 */
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTextCursor>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/duckdb/table_metadata_registry.h"
#include "core/flow_canvas/flow_model.h"
#include "core/shell/main_page_state.h"
#include "core/visualization/visualization_repository.h"
#include "support/gtest_qtry.h"
#include "support/queued_project_moves.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "ui/canvas/flow_payload.h"
#include "ui/canvas/flow_workspace_view.h"
#include "ui/page/flow_file_controller.h"
#include "ui/page/flow_page.h"
#include "ui/runs/flow_model_run_host.h"
#include "ui/runs/flow_run_controller.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/shell_actions.h"
#include "ui/session/shell_controller.h"
#include "ui/sidebar/add_table_dialog.h"
#include "ui/sidebar/edit_column_dialog.h"
#include "ui/sidebar/item_properties_dialog.h"
#include "ui/sidebar/project_properties_dialog.h"
#include "ui/sidebar/project_sidebar_view.h"
#include "ui/sidebar/sidebar_controller.h"
#include "ui/sidebar/sidebar_dialogs.h"
#include "ui/sidebar/sidebar_page_link.h"
#include "ui/sidebar/sidebar_tile_list.h"
#include "ui/sidebar/sql_script_editor_view.h"
#include "ui/sidebar/table_properties_dialog.h"
#include "ui/sidebar/workspace_view_close_button.h"

namespace fernhollow::ui {
namespace {

using testing::saveScreenshot;

const QString kSidebarSuite = QStringLiteral("sidebar");

// A small audit project: a ledger with a text date column made by a logged script, a vendor list,
// flow intermediates the sidebar hides, two scripts and a flow.
class SidebarTest : public ::testing::Test {
protected:
    // The project is opened and filled before the window exists, so the first reload already finds
    // all the rows. Setting the project on the page state at the end starts that reload, and a
    // test body begins once it has arrived.
    void SetUp() override {
        path = (dir / "Audit 2024.qxj").string();
        db.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(db);
        // Forty rows with id 0 to 39. The account is id % 7, which makes 7 distinct accounts, and
        // `posted` is text running from 01/01/2024 to 02/09/2024. Later tests count on these
        // numbers. Running it as a logged command under the source "SQL Script" gives the table
        // the provenance and the stored statement that the rename, properties and reload tests
        // look for.
        db.runLoggedCommand("SQL Script",
                            "CREATE OR REPLACE TABLE Ledger AS SELECT range AS id, 'ACC-' || (range % 7) AS account, "
                            "CAST(range * 10.25 AS DECIMAL(12,2)) AS amount, "
                            "strftime(DATE '2024-01-01' + CAST(range AS INTEGER), '%m/%d/%Y') AS posted FROM range(40)");
        // These go in without the log. The space and the apostrophe in the names make sure that
        // the code under test quotes identifiers and strings properly.
        db.execute("CREATE TABLE \"Vendor Master\" (vendor VARCHAR, country VARCHAR); CREATE TABLE Task001 (a INT);"
                   "CREATE TABLE \"Payments O'Brien\" (amount DOUBLE)");
        // The tests address the first script by its id, 100, and find it at row 0 of the script
        // list.
        db.execute("INSERT INTO qxj_meta.sql_scripts (script_id, name, engine, body, created_at, updated_at, is_favorite) "
                   "VALUES ('100', 'Monthly totals', 'duckdb', 'SELECT 1', now(), now(), false),"
                   "('101', 'Vendor checks with a long descriptive name', 'duckdb', 'SELECT 2', now(), now(), false)");
        db.execute("INSERT INTO qxj_meta.flows (flow_id, name, flow_json) VALUES ('7', 'Year-end review', '{\"tasks\":[]}')");
        window = std::make_unique<MainWindow>(db);
        controller = new SidebarController(*window);
        window->resize(1100, 720);
        window->showMainPage();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The spy has to exist before setProject, which sets off the reload it waits for.
        QSignalSpy reloaded(controller, &SidebarController::reloaded);
        window->pageState().setProject(path);
        ASSERT_TRUE(reloaded.wait(5000));
    }
    // The window goes first, while the project its views read from is still open. The temporary
    // directory is a member and outlives both steps.
    void TearDown() override {
        window.reset();
        db.closeProject();
    }

    // Reads the names from the tile model in display order, so comparing the result with a list
    // checks the sorting and the hiding as well.
    QStringList names(SidebarItemKind kind) {
        QStringList out;
        for (const auto& item : controller->view()->list(kind)->tileModel()->items()) out << QString::fromStdString(item.name);
        return out;
    }
    // Gives -1 for a name that is not listed; the match is exact and case-sensitive.
    int rowOf(SidebarItemKind kind, const QString& name) { return static_cast<int>(names(kind).indexOf(name)); }
    // Right-clicks the tile and picks the menu entry.
    void chooseFromMenu(SidebarItemKind kind, const QString& name, const QString& entry) {
        auto* list = controller->view()->list(kind);
        const int row = rowOf(kind, name);
        // A failed ASSERT leaves this helper but not the test that called it. Callers therefore
        // wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on to wait for a dialog that
        // cannot come.
        ASSERT_GE(row, 0) << name.toStdString();
        const QPoint at = list->tileRect(row).center();
        // A mouse context-menu event goes to the viewport; the scroll area itself ignores it.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = controller->view()->findChild<QMenu*>(QStringLiteral("sidebarItemMenu"))) != nullptr);
        // `entry` is the action's object name, such as "menuRename", not the text shown in the
        // menu.
        QAction* action = menu->findChild<QAction*>(entry);
        ASSERT_NE(action, nullptr) << entry.toStdString();
        ASSERT_TRUE(action->isEnabled()) << entry.toStdString();
        // trigger() does nothing on a disabled action, so the spy confirms that the choice was
        // really made.
        QSignalSpy triggered(action, &QAction::triggered);
        action->trigger();
        ASSERT_EQ(triggered.count(), 1) << entry.toStdString();
        // Triggering the action directly bypasses the menu's own mouse handling, which would have
        // closed it, so it is closed by hand.
        menu->close();
    }
    // Polls until a dialog of this type and object name exists under the window and is visible;
    // existing is not enough, since a closed dialog can linger. On a timeout it records a failure
    // and returns null without ending the test, so callers check the pointer before using it.
    template <class Dialog>
    Dialog* waitForDialog(const QString& objectName) {
        Dialog* dialog = nullptr;
        const bool shown = fernhollow::testing::waitForEvent([&] {
            dialog = window->findChild<Dialog*>(objectName);
            return dialog != nullptr && dialog->isVisible();
        });
        if (!shown) ADD_FAILURE() << "no dialog " << objectName.toStdString();
        return shown ? dialog : nullptr;
    }
    // Runs the action and then waits up to 5 seconds for a reload. QSignalSpy::wait() notices
    // signals that arrive while it waits, so this suits actions whose reload comes back through
    // the event loop; one that finished inside action() would be reported as false.
    bool reloadedAfter(const std::function<void()>& action) {
        QSignalSpy reloaded(controller, &SidebarController::reloaded);
        action();
        return reloaded.wait(5000);
    }
    // The first column of the first row as text, or an empty string when the query gives no rows.
    // It asks the project directly, so the tests can check what was stored apart from what the
    // sidebar shows.
    QString scalar(const std::string& sql) {
        const auto rows = db.query(sql);
        return rows.empty() ? QString() : QString::fromStdString(dbValueText(rows.front().value(0)));
    }

    testing::TempDir dir;
    std::string path;
    DuckDbManager& db = DuckDbManager::instance();  // the one the flow page saves through
    std::unique_ptr<MainWindow> window;
    SidebarController* controller = nullptr;
};

TEST_F(SidebarTest, ListsTheProjectAndCarriesDragData) {
    EXPECT_EQ(names(SidebarItemKind::table),
              (QStringList{"Ledger", "Payments O'Brien", "Vendor Master"}));  // Task001 is a flow intermediate
    EXPECT_EQ(names(SidebarItemKind::script),
              (QStringList{"Monthly totals", "Vendor checks with a long descriptive name"}));
    EXPECT_EQ(names(SidebarItemKind::flow), QStringList{"Year-end review"});
    EXPECT_EQ(names(SidebarItemKind::log), QStringList{"Command Log"});
    auto* model = controller->view()->list(SidebarItemKind::table)->tileModel();
    // QAbstractItemModel::mimeData hands a new object to its caller, hence the unique_ptr.
    std::unique_ptr<QMimeData> mime(model->mimeData({model->index(rowOf(SidebarItemKind::table, "Payments O'Brien"))}));
    // The apostrophe has to arrive unchanged: JSON needs no escape for it, and SQL quoting must
    // not leak into the payload.
    EXPECT_EQ(mime->data(FlowPayload::kMimeType), QByteArray(R"({"type":"Open Table","tableName":"Payments O'Brien"})"));
    // The log entry stands for no table or flow that could be dropped on the canvas, so its tile
    // must not be draggable.
    EXPECT_FALSE(controller->view()->list(SidebarItemKind::log)->tileModel()->flags(
                     controller->view()->list(SidebarItemKind::log)->tileModel()->index(0)) &
                 Qt::ItemIsDragEnabled);

    // Double-click opens the table in the data view and draws it active.
    auto* tables = controller->view()->list(SidebarItemKind::table);
    // Row 0 is Ledger, as the list checked above shows.
    QTest::mouseDClick(tables->viewport(), Qt::LeftButton, {}, tables->tileRect(0).center());
    EXPECT_EQ(window->pageState().viewMode(), UiViewMode::ViewData);
    EXPECT_EQ(window->pageState().viewedTableName(), std::optional<std::string>("Ledger"));
    EXPECT_TRUE(tables->tileModel()->data(tables->tileModel()->index(0), SidebarTileModel::activeRole).toBool());
    EXPECT_FALSE(saveScreenshot(window.get(), kSidebarSuite, QStringLiteral("sidebar_of_a_project")).isEmpty());

    // The file choices open their import wizards; the others stay disabled until built.
    QTest::mouseClick(controller->view()->addButton(SidebarItemKind::table), Qt::LeftButton);
    auto* add = waitForDialog<AddTableDialog>(QStringLiteral("addTableDialog"));
    ASSERT_NE(add, nullptr);
    for (const char* key : {"csv", "parquet", "excel", "json", "google_sheets", "rest_api", "print_report", "pdf_report", "odbc"})
        EXPECT_TRUE(add->tile(key)->isEnabled()) << key;
    EXPECT_FALSE(saveScreenshot(add, kSidebarSuite, QStringLiteral("add_table_choices")).isEmpty());
    QTest::mouseClick(add->tile("csv"), Qt::LeftButton);
    auto* wizard = waitForDialog<QDialog>(QStringLiteral("csvImportScreen"));
    ASSERT_NE(wizard, nullptr);
    // Closes the wizard without importing, so the window is torn down with no import open.
    wizard->reject();
}

// The PDF tile warns first and opens the reader only on "Continue"; the print report tile opens it at once.
TEST_F(SidebarTest, TheReportTilesOpenTheReportReader) {
    // The warning is modal and runs its own event loop inside the click on the tile, so that click
    // does not return until the box is answered. The answer is therefore queued first, as a zero
    // timer that fires within the box's loop, and the box is found there as the active modal
    // widget.
    const auto answerPdfWarning = [](const char* button) {
        QTimer::singleShot(0, [button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Import PDF report"));
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QLatin1String(button)) QTest::mouseClick(b, Qt::LeftButton);
        });
    };
    for (const char* answer : {"Cancel", "Continue"}) {
        QTest::mouseClick(controller->view()->addButton(SidebarItemKind::table), Qt::LeftButton);
        auto* add = waitForDialog<AddTableDialog>(QStringLiteral("addTableDialog"));
        ASSERT_NE(add, nullptr);
        answerPdfWarning(answer);
        QTest::mouseClick(add->tile("pdf_report"), Qt::LeftButton);
        QCoreApplication::processEvents();
        // Looked up directly instead of through waitForDialog, because after "Cancel" the right
        // outcome is that there is no reader, which waitForDialog would record as a failure.
        auto* reader = window->findChild<QDialog*>(QStringLiteral("reportImportScreen"));
        EXPECT_EQ(reader != nullptr && reader->isVisible(), std::string(answer) == "Continue") << answer;
        if (reader) {
            EXPECT_EQ(reader->findChild<QLabel*>(QStringLiteral("reportTitle"))->text(), QStringLiteral("Import PDF Report"));
            reader->close();
            // Deleted at once so that the search for "reportImportScreen" further down cannot find
            // this PDF reader in place of the one for print reports.
            delete reader;
        }
    }
    QTest::mouseClick(controller->view()->addButton(SidebarItemKind::table), Qt::LeftButton);
    auto* add = waitForDialog<AddTableDialog>(QStringLiteral("addTableDialog"));
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add->tile("print_report"), Qt::LeftButton);
    auto* reader = waitForDialog<QDialog>(QStringLiteral("reportImportScreen"));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->findChild<QLabel*>(QStringLiteral("reportTitle"))->text(), QStringLiteral("Import Print Report"));
    EXPECT_FALSE(saveScreenshot(reader, kSidebarSuite, QStringLiteral("report_reader_from_add_table")).isEmpty());
    reader->reject();
}

// Follows one table through its life in the sidebar. The metadata record has to move with the
// rename, be made anew for the copy and disappear with the deletion.
TEST_F(SidebarTest, RenameDuplicateAndDeleteATableWithItsProvenance) {
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(SidebarItemKind::table, "Ledger", "menuRename"));
    auto* rename = waitForDialog<NameDialog>(QStringLiteral("nameDialog"));
    ASSERT_NE(rename, nullptr);
    rename->field()->setText(QStringLiteral("   "));
    QTest::mouseClick(rename->confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(rename->isVisible());  // a blank name keeps the dialog open
    // The outer spaces are trimmed before the name is used: the table is then looked up as "Ledger
    // 2024".
    rename->field()->setText(QStringLiteral(" Ledger 2024 "));
    ASSERT_TRUE(reloadedAfter([&] { QTest::mouseClick(rename->confirmButton(), Qt::LeftButton); }));
    QTRY_VERIFY(names(SidebarItemKind::table).contains("Ledger 2024"));
    EXPECT_FALSE(names(SidebarItemKind::table).contains("Ledger"));
    const auto renamed = TableMetadataRegistry::load(db, "Ledger 2024");
    ASSERT_TRUE(renamed);
    // The source is still the one from the logged command in SetUp, so the rename carried the
    // record over instead of starting a new one.
    EXPECT_EQ(renamed->createdSource, "SQL Script");

    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(SidebarItemKind::table, "Ledger 2024", "menuDuplicate"));
    QTRY_VERIFY(names(SidebarItemKind::table).contains("Ledger 2024_1"));
    EXPECT_EQ(scalar("SELECT count(*) FROM \"Ledger 2024_1\""), QStringLiteral("40"));
    // The copy has its own origin, the context menu, and does not inherit "SQL Script" from the
    // table it was copied from.
    EXPECT_EQ(TableMetadataRegistry::load(db, "Ledger 2024_1")->createdSource, "Table Context Menu");

    // Puts the table on view before deleting it, so that the deletion also has to empty the data
    // view; otherwise the Blank check below would prove nothing.
    window->pageState().setViewedTableName(std::string("Ledger 2024_1"));
    window->pageState().setViewMode(UiViewMode::ViewData);
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(SidebarItemKind::table, "Ledger 2024_1", "menuDelete"));
    auto* confirm = waitForDialog<ConfirmDialog>(QStringLiteral("confirmDialog"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_FALSE(saveScreenshot(confirm, kSidebarSuite, QStringLiteral("delete_table_confirmation")).isEmpty());
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    QTRY_VERIFY(!names(SidebarItemKind::table).contains("Ledger 2024_1"));
    EXPECT_FALSE(TableMetadataRegistry::load(db, "Ledger 2024_1"));
    EXPECT_EQ(window->pageState().viewMode(), UiViewMode::Blank);  // the deleted table was on view
    QTRY_VERIFY(MessageBar::current(window.get()) != nullptr &&
                MessageBar::current(window.get())->text() == QStringLiteral("Table \"Ledger 2024_1\" deleted"));
}

// Changes a text column to a date in two stages. The column dialog alters the schema held by the
// properties dialog, and the table itself changes when that dialog is saved.
TEST_F(SidebarTest, PropertiesDialogRetypesAVarcharDateColumn) {
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(SidebarItemKind::table, "Ledger", "menuProperties"));
    auto* dialog = waitForDialog<TablePropertiesDialog>(QStringLiteral("tablePropertiesDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Table Properties — Ledger"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("rowCountValue"))->text(), QStringLiteral("40"));
    EXPECT_TRUE(dialog->findChild<QPlainTextEdit*>(QStringLiteral("creationSqlBox"))->toPlainText().startsWith("CREATE OR REPLACE TABLE Ledger"));
    // The table came from a logged statement, so there is something to run again and the dialog
    // offers a reload.
    EXPECT_NE(dialog->reloadButton(), nullptr);
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    EXPECT_FALSE(saveScreenshot(dialog, kSidebarSuite, QStringLiteral("table_properties")).isEmpty());

    // Columns are counted from 0 in the order of the statement: id, account, amount, posted.
    const int posted = 3;
    ASSERT_EQ(dialog->schemaGrid()->item(posted, 0)->text(), QStringLiteral("posted"));
    dialog->editColumn(posted);
    auto* edit = waitForDialog<EditColumnDialog>(QStringLiteral("editColumnDialog"));
    ASSERT_NE(edit, nullptr);
    edit->typeBox()->setCurrentIndex(2);
    // setCurrentIndex does not emit activated(), which QComboBox keeps for a choice made by the
    // user, so the test emits it to start the search for a format.
    emit edit->typeBox()->activated(2);  // Date
    QTRY_VERIFY(!edit->isInferring());
    // The samples settle the order of day and month: a value such as 01/13/2024 cannot have the
    // day first.
    EXPECT_EQ(edit->dateFormatBox()->currentText().toStdString(), TextDateFormat(TextDateFormat::usMdySlash).label());
    EXPECT_FALSE(saveScreenshot(edit, kSidebarSuite, QStringLiteral("edit_field")).isEmpty());
    QTest::mouseClick(edit->okButton(), Qt::LeftButton);
    // Accepting the column dialog leaves the table alone; the change now waits in the grid, which
    // is why saving becomes possible.
    QTRY_VERIFY(dialog->saveButton()->isEnabled());
    EXPECT_EQ(dialog->schemaGrid()->item(posted, 1)->text(),
              QStringLiteral("Date (%1)").arg(QString::fromStdString(TextDateFormat(TextDateFormat::usMdySlash).label())));
    EXPECT_FALSE(saveScreenshot(dialog, kSidebarSuite, QStringLiteral("schema_editor")).isEmpty());

    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    // The confirmation is optional here: it is answered if it is already up, and the test goes on
    // if it is not.
    if (auto* confirm = window->findChild<ConfirmDialog*>(QStringLiteral("confirmDialog")); confirm && confirm->isVisible()) {
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    }
    QTRY_COMPARE(scalar("SELECT data_type FROM information_schema.columns WHERE table_name = 'Ledger' AND column_name = "
                        "'posted'"),
                 QStringLiteral("DATE"));
    // The last row has id 39, and 2024-01-01 plus 39 days is 2024-02-09. A swap of day and month
    // would give another maximum.
    EXPECT_EQ(scalar("SELECT CAST(max(posted) AS VARCHAR) FROM Ledger"), QStringLiteral("2024-02-09"));
    QTRY_VERIFY(!dialog->saveButton()->isEnabled());  // the saved schema is the new loaded state
    EXPECT_TRUE(TableMetadataRegistry::load(db, "Ledger"));
}

TEST_F(SidebarTest, ReloadShowsTheStoredStatementBeforeRunningIt) {
    // Leaves 10 of the 40 rows, so the count shows whether the statement really ran again.
    db.execute("DELETE FROM Ledger WHERE id >= 10");
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(SidebarItemKind::table, "Ledger", "menuProperties"));
    auto* dialog = waitForDialog<TablePropertiesDialog>(QStringLiteral("tablePropertiesDialog"));
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->reloadButton(), Qt::LeftButton);
    auto* confirm = waitForDialog<ConfirmDialog>(QStringLiteral("confirmDialog"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(confirm->findChild<QPlainTextEdit*>(QStringLiteral("confirmDetail"))->toPlainText().startsWith("CREATE OR REPLACE TABLE Ledger"));
    EXPECT_FALSE(saveScreenshot(confirm, kSidebarSuite, QStringLiteral("reload_confirmation")).isEmpty());
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(scalar("SELECT count(*) FROM Ledger"), QStringLiteral("40"));
    // The reload replaces the recorded source "SQL Script" with its own.
    EXPECT_EQ(TableMetadataRegistry::load(db, "Ledger")->createdSource, "table_reload");
}

// Takes a script from double-click through editing to a run, then checks what the run leaves
// behind: the new table, the stored body, the log entry and the link from table to script.
TEST_F(SidebarTest, RunsAScriptFromTheEditor) {
    auto* scripts = controller->view()->list(SidebarItemKind::script);
    QTest::mouseDClick(scripts->viewport(), Qt::LeftButton, {}, scripts->tileRect(0).center());
    EXPECT_EQ(window->pageState().viewMode(), UiViewMode::ViewCode);
    auto* editor = controller->scriptEditor();
    // The body is read after the view has switched, so the text must not be checked or edited
    // before loading ends.
    QTRY_VERIFY(!editor->isLoading());
    EXPECT_EQ(editor->titleLabel()->text(), QStringLiteral("Edit SQL Script: Monthly totals"));
    EXPECT_EQ(editor->textEdit()->toPlainText(), QStringLiteral("SELECT 1"));
    EXPECT_FALSE(editor->saveButton()->isEnabled());

    // With everything selected, the first typed character replaces the old body; otherwise the new
    // statement would be mixed with SELECT 1.
    editor->textEdit()->selectAll();
    QTest::keyClicks(editor->textEdit(), "CREATE OR REPLACE TABLE monthly AS SELECT account, sum(amount) AS total "
                                         "FROM Ledger GROUP BY account;");
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    EXPECT_FALSE(window->pageState().isSaved());
    EXPECT_FALSE(saveScreenshot(window.get(), kSidebarSuite, QStringLiteral("script_editor")).isEmpty());

    // Set up before the click so that the signal cannot be missed. Its first argument says whether
    // the run succeeded.
    QSignalSpy finished(controller, &SidebarController::scriptRunFinished);
    QTest::mouseClick(editor->saveAndRunButton(), Qt::LeftButton);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(finished.front().front().toBool());
    // One row for each account, and id % 7 gives 7 of them.
    EXPECT_EQ(scalar("SELECT count(*) FROM monthly"), QStringLiteral("7"));
    EXPECT_TRUE(scalar("SELECT body FROM qxj_meta.sql_scripts WHERE script_id = '100'").startsWith("CREATE OR REPLACE"));
    EXPECT_EQ(scalar("SELECT status FROM qxj_meta.command_log WHERE source = 'SQL Script' AND command_text LIKE "
                     "'CREATE OR REPLACE TABLE monthly%'"),
              QStringLiteral("success"));
    const auto made = TableMetadataRegistry::load(db, "monthly");
    ASSERT_TRUE(made);
    // The table remembers the id of the script that made it, not its name, so the link does not
    // depend on what the script is called.
    EXPECT_EQ(made->createdScriptId, std::optional<std::string>("100"));
    // The button saves before it runs, so nothing is left to save.
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    QTRY_VERIFY(names(SidebarItemKind::table).contains("monthly"));
}

// The editor's header ends with the workspace's shared close button; it leaves the script.
TEST_F(SidebarTest, TheScriptEditorClosesWithTheWorkspaceCloseButton) {
    // Row 0 is opened so that there is a script to leave; the checks at the end need both a view
    // and a current script to be cleared.
    auto* scripts = controller->view()->list(SidebarItemKind::script);
    QTest::mouseDClick(scripts->viewport(), Qt::LeftButton, {}, scripts->tileRect(0).center());
    auto* editor = controller->scriptEditor();
    QTRY_VERIFY(!editor->isLoading());
    auto* close = editor->findChild<ui::WorkspaceViewCloseButton*>();
    ASSERT_NE(close, nullptr);
    QTRY_VERIFY(close->isVisible());
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close"));
    // At the header's right end, level with the title.
    const QRect box(close->mapTo(editor, QPoint(0, 0)), close->size());
    const QRect title(editor->titleLabel()->mapTo(editor, QPoint(0, 0)), editor->titleLabel()->size());
    EXPECT_GE(box.left(), title.right());
    EXPECT_TRUE(box.top() <= title.center().y() && title.center().y() <= box.bottom());
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(window->pageState().viewMode(), UiViewMode::Blank);
    EXPECT_FALSE(window->pageState().currentSqlScript().has_value());
}

TEST_F(SidebarTest, ScriptNamesStayUnique) {
    // "Save Script As..." copies the script on view; with none on view it says so.
    window->actions().action(ShellCommand::saveScriptAs)->trigger();
    QTRY_VERIFY(MessageBar::current(window.get()) != nullptr &&
                MessageBar::current(window.get())->text() == QStringLiteral("No script is currently open"));

    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(SidebarItemKind::script, "Monthly totals", "menuRename"));
    auto* rename = waitForDialog<NameDialog>(QStringLiteral("nameDialog"));
    ASSERT_NE(rename, nullptr);
    // The name script 101 already has. The rename must be refused with a message and leave the
    // stored row as it was.
    rename->field()->setText(QStringLiteral("Vendor checks with a long descriptive name"));
    QTest::mouseClick(rename->confirmButton(), Qt::LeftButton);
    QTRY_VERIFY(MessageBar::current(window.get()) != nullptr &&
                MessageBar::current(window.get())->text().startsWith("Error renaming script: A SQL script named"));
    EXPECT_EQ(scalar("SELECT name FROM qxj_meta.sql_scripts WHERE script_id = '100'"), QStringLiteral("Monthly totals"));

    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(SidebarItemKind::script, "Monthly totals", "menuDuplicate"));
    // Copies of scripts, flows and visualizations get " v2", unlike tables, which get "_1".
    QTRY_VERIFY(names(SidebarItemKind::script).contains("Monthly totals v2"));

    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(SidebarItemKind::script, "Monthly totals", "menuProperties"));
    auto* properties = waitForDialog<ItemPropertiesDialog>(QStringLiteral("itemPropertiesDialog"));
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(properties->windowTitle(), QStringLiteral("Script Properties — Monthly totals"));
    properties->descriptionEdit()->setPlainText(QStringLiteral("   "));
    QPointer<ItemPropertiesDialog> open(properties);  // deleted once closed
    QTest::mouseClick(properties->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(open.isNull() || !open->isVisible());
    // coalesce turns NULL into a visible marker, so a stored empty string would fail this check.
    EXPECT_EQ(scalar("SELECT coalesce(description, '<null>') FROM qxj_meta.sql_scripts WHERE script_id = '100'"),
              QStringLiteral("<null>"));  // a blank description is stored as NULL
}

TEST_F(SidebarTest, StoredFlowsAreRenamedDuplicatedDescribedAndDeleted) {
    // Without the page's loader a double-click says so instead of doing nothing.
    auto* flows = controller->view()->list(SidebarItemKind::flow);
    QTest::mouseDClick(flows->viewport(), Qt::LeftButton, {}, flows->tileRect(0).center());
    QTRY_VERIFY(MessageBar::current(window.get()) != nullptr &&
                MessageBar::current(window.get())->text().startsWith("Opening a stored flow is not available"));
    std::vector<std::string> opened;
    bool cleared = false;
    // The hooks are given by position: the first receives the flow that was double-clicked, the
    // third is called when the open flow is deleted. The two left empty are not needed here.
    controller->setPageHooks({[&](const SidebarItem& flow) { opened.push_back(flow.id); }, {}, [&] { cleared = true; }, {}});
    QTest::mouseDClick(flows->viewport(), Qt::LeftButton, {}, flows->tileRect(0).center());
    EXPECT_EQ(opened, std::vector<std::string>{"7"});
    // Makes this the open flow, so that the rename below has to update its name in the page state
    // and the deletion has to clear it.
    window->pageState().setCurrentFlow(std::string("7"), std::string("Year-end review"));

    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(SidebarItemKind::flow, "Year-end review", "menuRename"));
    auto* rename = waitForDialog<NameDialog>(QStringLiteral("nameDialog"));
    ASSERT_NE(rename, nullptr);
    // The apostrophe checks that the new name survives its way into SQL.
    rename->field()->setText(QStringLiteral("Year's end"));
    QTest::keyClick(rename->field(), Qt::Key_Return);
    EXPECT_TRUE(rename->isVisible());  // Enter does not submit this dialog
    ASSERT_TRUE(reloadedAfter([&] { QTest::mouseClick(rename->confirmButton(), Qt::LeftButton); }));
    // Two places have to agree after the rename: the name the window holds for the open flow and
    // the stored row.
    QTRY_COMPARE(window->pageState().currentFlowName(), std::optional<std::string>("Year's end"));
    EXPECT_EQ(scalar("SELECT name FROM qxj_meta.flows WHERE flow_id = '7'"), QStringLiteral("Year's end"));

    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(SidebarItemKind::flow, "Year's end", "menuDuplicate"));
    QTRY_VERIFY(names(SidebarItemKind::flow).contains("Year's end v2"));
    EXPECT_EQ(scalar("SELECT flow_json FROM qxj_meta.flows WHERE name = 'Year''s end v2'"), QStringLiteral("{\"tasks\":[]}"));

    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(SidebarItemKind::flow, "Year's end", "menuProperties"));
    auto* properties = waitForDialog<ItemPropertiesDialog>(QStringLiteral("itemPropertiesDialog"));
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(properties->windowTitle(), QStringLiteral("Flow Properties — Year's end"));
    properties->descriptionEdit()->setPlainText(QStringLiteral("  Cut-off tests for December  "));
    EXPECT_FALSE(saveScreenshot(properties, kSidebarSuite, QStringLiteral("flow_properties")).isEmpty());
    QTest::mouseClick(properties->saveButton(), Qt::LeftButton);
    // The description is stored without its outer spaces.
    QTRY_COMPARE(scalar("SELECT description FROM qxj_meta.flows WHERE flow_id = '7'"),
                 QStringLiteral("Cut-off tests for December"));

    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(SidebarItemKind::flow, "Year's end", "menuDelete"));
    auto* confirm = waitForDialog<ConfirmDialog>(QStringLiteral("confirmDialog"));
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    QTRY_VERIFY(!names(SidebarItemKind::flow).contains("Year's end"));
    // The copy "Year's end v2" is the one left, so the deletion went by the chosen flow and did
    // not take its duplicate.
    EXPECT_EQ(scalar("SELECT count(*) FROM qxj_meta.flows"), QStringLiteral("1"));
    EXPECT_TRUE(cleared);  // the open flow was the deleted one
    EXPECT_EQ(window->pageState().currentFlowId(), std::nullopt);
}

TEST_F(SidebarTest, StoredVisualizationsAreOpenedRenamedDuplicatedAndDeleted) {
    // Makes a bar chart record on Ledger whose name and title start out equal, so the rename can
    // be seen to change both.
    const auto chart = [](const std::string& id, const std::string& name) {
        const auto config = VisualizationConfig("Ledger").copyWith(
            {.chartType = VisualizationChartType::bar, .categoryField = "account", .valueField = "amount"});
        return VisualizationRecord::fromConfig(config, id, "Ledger", "Ledger", VisualizationCreationSource::manualSource())
            .copyWith({.name = name, .title = name});
    };
    VisualizationRepository::insert(db, chart("v1", "Spend by account"));
    VisualizationRepository::insert(db, chart("v2", "Other"));
    // The records went straight into the database, past the sidebar, so it has to be told to read
    // again.
    ASSERT_TRUE(reloadedAfter([&] { controller->reload(); }));
    ASSERT_EQ(names(SidebarItemKind::visualization), (QStringList{"Other", "Spend by account"}));
    // Asks for the current message each time it is called, since a new message may replace the bar
    // that an earlier call returned.
    const auto bar = [&] { return MessageBar::current(window.get()); };

    // Without the editor a double-click says so instead of doing nothing.
    auto* list = controller->view()->list(SidebarItemKind::visualization);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->tileRect(0).center());
    QTRY_VERIFY(bar() != nullptr && bar()->text().startsWith("Opening a visualization is not available"));
    std::vector<std::string> opened;
    std::vector<std::string> deleted;
    // From here on, opening and deleting are recorded by id, which stays the same when the name
    // changes.
    controller->setVisualizationOpener([&](const SidebarItem& item) { opened.push_back(item.id); });
    controller->visualizationActions().setDeletedHandler([&](const SidebarItem& item) { deleted.push_back(item.id); });
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(SidebarItemKind::visualization, "Spend by account", "menuOpen"));
    QTRY_COMPARE(opened, std::vector<std::string>{"v1"});

    // Another visualization's name, in another case, is refused in orange.
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(SidebarItemKind::visualization, "Spend by account", "menuRename"));
    auto* rename = waitForDialog<NameDialog>(QStringLiteral("nameDialog"));
    ASSERT_NE(rename, nullptr);
    EXPECT_EQ(rename->windowTitle(), QStringLiteral("Rename Visualization"));
    EXPECT_EQ(rename->field()->text(), QStringLiteral("Spend by account"));
    auto* note = rename->findChild<QLabel*>(QStringLiteral("nameNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QStringLiteral("Also updates the chart title."));
    EXPECT_FALSE(saveScreenshot(rename, kSidebarSuite, QStringLiteral("visualization_rename")).isEmpty());
    rename->field()->setText(QStringLiteral("   "));
    QTest::mouseClick(rename->confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(rename->isVisible());  // a blank name confirms nothing
    // Trimmed and compared without regard to case, this equals "Other", the name of v2, so it is a
    // duplicate.
    rename->field()->setText(QStringLiteral(" other "));
    QTest::keyClick(rename->field(), Qt::Key_Return);
    EXPECT_TRUE(rename->isVisible());  // nor does Enter
    QTest::mouseClick(rename->confirmButton(), Qt::LeftButton);
    QTRY_VERIFY(bar() != nullptr && bar()->text() == "A visualization named \"other\" already exists.");
    // A name that is taken counts as a warning, not as an error, and the stored name stays as it
    // was.
    EXPECT_EQ(bar()->kind(), MessageBar::Kind::warning);
    EXPECT_EQ(scalar("SELECT name FROM qxj_meta.visualizations WHERE visualization_id = 'v1'"),
              QStringLiteral("Spend by account"));

    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(SidebarItemKind::visualization, "Spend by account", "menuRename"));
    rename = waitForDialog<NameDialog>(QStringLiteral("nameDialog"));
    ASSERT_NE(rename, nullptr);
    rename->field()->setText(QStringLiteral(" O'Brien spend "));
    ASSERT_TRUE(reloadedAfter([&] { QTest::mouseClick(rename->confirmButton(), Qt::LeftButton); }));
    QTRY_VERIFY(bar() != nullptr && bar()->text() == "Visualization renamed to \"O'Brien spend\"");
    // The name is stored in a column and the title inside the JSON; joined with a bar, one query
    // shows that both followed.
    EXPECT_EQ(scalar("SELECT name || '|' || json_extract_string(viz_json, '$.title') FROM qxj_meta.visualizations "
                     "WHERE visualization_id = 'v1'"),
              QStringLiteral("O'Brien spend|O'Brien spend"));

    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(SidebarItemKind::visualization, "O'Brien spend", "menuDuplicate"));
    QTRY_VERIFY(names(SidebarItemKind::visualization).contains("O'Brien spend v2"));
    QTRY_VERIFY(bar() != nullptr && bar()->text() == "Duplicate created: \"O'Brien spend v2\"");
    // The copy keeps the chart's settings as well as getting a name of its own.
    EXPECT_EQ(scalar("SELECT chart_type FROM qxj_meta.visualizations WHERE name = 'O''Brien spend v2'"),
              QStringLiteral("bar"));

    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(SidebarItemKind::visualization, "O'Brien spend", "menuDelete"));
    auto* confirm = waitForDialog<ConfirmDialog>(QStringLiteral("confirmDialog"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->windowTitle(), QStringLiteral("Delete Visualization"));
    EXPECT_FALSE(saveScreenshot(confirm, kSidebarSuite, QStringLiteral("visualization_delete")).isEmpty());
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    QTRY_VERIFY(!names(SidebarItemKind::visualization).contains("O'Brien spend"));
    QTRY_VERIFY(bar() != nullptr && bar()->text() == "Deleted visualization \"O'Brien spend\"");
    EXPECT_EQ(deleted, std::vector<std::string>{"v1"});
    // Two records inserted, one duplicated and one deleted leave two.
    EXPECT_EQ(scalar("SELECT count(*) FROM qxj_meta.visualizations"), QStringLiteral("2"));
    EXPECT_FALSE(saveScreenshot(window.get(), kSidebarSuite, QStringLiteral("visualization_list")).isEmpty());
}

// Covers who is asked before the sidebar replaces what is on view: normally the page, through its
// hook, but the editor itself when it holds unsaved script text.
TEST_F(SidebarTest, SwitchesAskThePageFirstAndAnUnsavedScriptAsksItself) {
    std::vector<std::string> asked;
    std::function<void()> pending;
    SidebarPageHooks hooks;
    // Stands in for the page's question. It keeps the continuation instead of calling it, so the
    // test decides when the page agrees; until pending() runs, the switch must not happen.
    hooks.beforeSwitch = [&](const std::string& activity, std::function<void()> proceed) {
        asked.push_back(activity);
        pending = std::move(proceed);
    };
    controller->setPageHooks(hooks);
    auto* tables = controller->view()->list(SidebarItemKind::table);
    QTest::mouseDClick(tables->viewport(), Qt::LeftButton, {}, tables->tileRect(0).center());
    EXPECT_EQ(asked, std::vector<std::string>{"opening another table"});
    EXPECT_NE(window->pageState().viewMode(), UiViewMode::ViewData);  // not before the page agrees
    pending();
    EXPECT_EQ(window->pageState().viewMode(), UiViewMode::ViewData);

    auto* scripts = controller->view()->list(SidebarItemKind::script);
    QTest::mouseDClick(scripts->viewport(), Qt::LeftButton, {}, scripts->tileRect(0).center());
    ASSERT_EQ(asked.back(), "opening a script");
    // Each switch hands over a new continuation, so this call goes on with opening the script, not
    // with the table from before.
    pending();
    ASSERT_EQ(window->pageState().viewMode(), UiViewMode::ViewCode);
    auto* editor = controller->scriptEditor();
    QTRY_VERIFY(!editor->isLoading());
    // Typed into the existing body without selecting it; one real change is enough to make the
    // script unsaved.
    QTest::keyClicks(editor->textEdit(), " -- edited");
    ASSERT_TRUE(editor->hasUnsavedChanges());

    // The page cannot save a script, so the editor's own question comes instead of the page's.
    asked.clear();
    QTest::mouseDClick(tables->viewport(), Qt::LeftButton, {}, tables->tileRect(1).center());
    auto* question = waitForDialog<QDialog>(QStringLiteral("unsavedChangesDialog"));
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(saveScreenshot(question, kSidebarSuite, QStringLiteral("unsaved_script_question")).isEmpty());
    QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("discardButton")), Qt::LeftButton);
    // Row 1 of the table list. The switch goes ahead after "Discard", and the stored body checked
    // below is still the old one.
    QTRY_COMPARE(window->pageState().viewedTableName(), std::optional<std::string>("Payments O'Brien"));
    EXPECT_EQ(window->pageState().viewMode(), UiViewMode::ViewData);
    EXPECT_TRUE(window->pageState().isSaved());
    EXPECT_EQ(scalar("SELECT body FROM qxj_meta.sql_scripts WHERE script_id = '100'"), QStringLiteral("SELECT 1"));
}

// While a flow or script runs, the entry says why it opens nothing instead of a dead click.
TEST_F(SidebarTest, ProjectPropertiesDuringARunSayWhy) {
    window->pageState().setFlowRunning(true);
    // The action has to stay enabled during a run: a disabled one would ignore the trigger and the
    // explanation would not appear.
    ASSERT_TRUE(window->actions().action(ShellCommand::projectProperties)->isEnabled());
    window->actions().action(ShellCommand::projectProperties)->trigger();
    QTRY_VERIFY(MessageBar::current(window.get()) != nullptr);
    EXPECT_EQ(MessageBar::current(window.get())->text(),
              QStringLiteral("A flow or SQL script is still running. Stop it before opening project properties."));
    EXPECT_EQ(window->findChild<ProjectPropertiesDialog*>(QStringLiteral("projectPropertiesDialog")), nullptr);
    // Ends the pretended run before the window is torn down.
    window->pageState().setFlowRunning(false);
}

TEST_F(SidebarTest, ProjectPropertiesShowTheSizesAndCompact) {
    // Some 200,000 rows with 200 characters each are written and dropped again. The checkpoint
    // brings the file up to date, which leaves it with free blocks for the compaction to give
    // back.
    db.execute("CREATE TABLE scratch AS SELECT range AS n, repeat('x', 200) AS pad FROM range(200000)");
    db.execute("DROP TABLE scratch");
    db.execute("CHECKPOINT");
    window->actions().action(ShellCommand::projectProperties)->trigger();
    auto* dialog = waitForDialog<ProjectPropertiesDialog>(QStringLiteral("projectPropertiesDialog"));
    ASSERT_NE(dialog, nullptr);
    QTRY_VERIFY(!dialog->isLoading());
    EXPECT_GT(dialog->stats().totalBytes, 0);
    // The project's name is its file name, "Audit 2024.qxj", without the extension.
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("projectNameLabel"))->text(), QStringLiteral("Name of project: Audit 2024"));
    EXPECT_TRUE(dialog->compactButton()->isEnabled());
    EXPECT_FALSE(saveScreenshot(dialog, kSidebarSuite, QStringLiteral("project_properties")).isEmpty());

    // Kept as a number of its own because the dialog's statistics are refreshed by the compaction.
    const int64_t before = dialog->stats().totalBytes;
    QSignalSpy finished(dialog, &ProjectPropertiesDialog::compactionFinished);
    QTest::mouseClick(dialog->compactButton(), Qt::LeftButton);
    auto* confirm = waitForDialog<ConfirmDialog>(QStringLiteral("confirmDialog"));
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    // Holds right after the click because the compaction runs on while the window stays
    // responsive; the signal awaited next marks its end.
    EXPECT_FALSE(dialog->okButton()->isEnabled());  // nothing can be pressed while compacting
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_TRUE(finished.front().front().toBool());
    QTRY_VERIFY(MessageBar::current(window.get()) != nullptr &&
                MessageBar::current(window.get())->text().startsWith("Compaction completed. "));
    EXPECT_TRUE(dialog->okButton()->isEnabled());
    EXPECT_LT(dialog->stats().totalBytes, before);  // the dropped table's blocks are given back
    // Compacting must not lose data: the ledger still has its 40 rows.
    EXPECT_EQ(scalar("SELECT count(*) FROM Ledger"), QStringLiteral("40"));
    EXPECT_FALSE(saveScreenshot(dialog, kSidebarSuite, QStringLiteral("project_properties_after_compaction")).isEmpty());
}


// The sidebar in the window as the application builds it: the real flow page behind it.
class SidebarOnPageTest : public SidebarTest {
protected:
    // Builds on the base fixture. The parts are made in order of need: the run controller takes
    // the host, the page takes the shell and the run controller, and the link to the sidebar needs
    // the page.
    void SetUp() override {
        SidebarTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the code below would go on with a window that may not be ready.
        if (HasFatalFailure()) return;
        flowView = FlowWorkspaceView::install(*window, model);
        host = std::make_unique<FlowModelRunHost>(model);
        runs = std::make_unique<FlowRunController>(*window, *host);
        shell = std::make_unique<ShellController>(*window, std::nullopt);
        page = FlowPage::install(*window, *shell, model, *runs);
        linkSidebarToFlowPage(*controller, *page, *runs);
        // A name without an id stands for a flow that has not been stored yet; the first save
        // gives it one.
        window->pageState().setCurrentFlow(std::nullopt, std::string("Payables"));
        window->pageState().setViewMode(UiViewMode::ViewFlow);
    }
    void TearDown() override {
        // The window's views hold the model: they go first.
        shell.reset();
        runs.reset();
        // The window belongs to the base class, so left to the destructors it would outlive
        // `model`, a member of this class. The shell and run controller go before it because they
        // were built on it. The base TearDown then finds no window and closes the project.
        window.reset();
        SidebarTest::TearDown();
    }
    // Renames through the menu and the dialog and returns after the reload has shown the new name,
    // so callers can check the references straight away.
    void renameScript(const QString& from, const QString& to) {
        ASSERT_NO_FATAL_FAILURE(chooseFromMenu(SidebarItemKind::script, from, "menuRename"));
        auto* rename = waitForDialog<NameDialog>(QStringLiteral("nameDialog"));
        ASSERT_NE(rename, nullptr);
        rename->field()->setText(to);
        ASSERT_TRUE(reloadedAfter([&] { QTest::mouseClick(rename->confirmButton(), Qt::LeftButton); }));
        ASSERT_TRUE(names(SidebarItemKind::script).contains(to));
    }
    std::string storedDoScriptOfFlow(const std::string& flowId) {
        const auto document = nlohmann::ordered_json::parse(
            scalar("SELECT flow_json FROM qxj_meta.flows WHERE flow_id = '" + flowId + "'").toStdString());
        for (const auto& task : document["tasks"])
            if (task.value("type", "") == "Do SCRIPT") return task.value("inputData", "");
        return "<none>";
    }

    FlowModel model;
    FlowWorkspaceView* flowView = nullptr;
    std::unique_ptr<FlowModelRunHost> host;
    std::unique_ptr<FlowRunController> runs;
    std::unique_ptr<ShellController> shell;
    FlowPage* page = nullptr;
};

// Every reference follows a rename: another script's DO call, the stored flow, the flow on the
// canvas and the text in the editor, so no later save writes the old name back and the caller
// still runs the script.
TEST_F(SidebarOnPageTest, RenamingAScriptCarriesEveryReferenceAlong) {
    // The caller mentions Prep three times: in a comment, in a DO call and in a string literal. A
    // rename should change the call alone, so a plain search and replace would fail here.
    db.execute("INSERT INTO qxj_meta.sql_scripts (script_id, name, engine, body, created_at, updated_at, is_favorite) "
               "VALUES ('200', 'Prep', 'duckdb', 'CREATE OR REPLACE TABLE prepared AS SELECT 42 AS n', now(), now(), false),"
               "('201', 'Caller', 'duckdb', '-- calls Prep\nDO Prep;\nCREATE OR REPLACE TABLE said AS SELECT ''DO Prep'' AS note', "
               "now(), now(), false)");
    ASSERT_TRUE(reloadedAfter([&] { controller->reload(); }));
    const std::string task = model.addScriptTask("Prep", {60, 60});
    QSignalSpy saved(&page->files(), &FlowFileController::flowSaved);
    // Saving gives the flow its id and a stored copy, which the rename has to update along with
    // the canvas.
    page->files().saveFlow();
    ASSERT_TRUE(saved.wait(5000));
    const std::string flowId = window->pageState().currentFlowId().value_or("");
    ASSERT_FALSE(flowId.empty());
    ASSERT_TRUE(window->pageState().isSaved());

    // A saved flow on the canvas: it follows and stays saved, since its stored copy followed too.
    ASSERT_NO_FATAL_FAILURE(renameScript("Prep", "Prep 2024"));
    EXPECT_EQ(model.task(task)->inputData, "Prep 2024");
    EXPECT_EQ(storedDoScriptOfFlow(flowId), "Prep 2024");
    EXPECT_TRUE(window->pageState().isSaved());
    // The new name contains a space, so the call is now written in double quotes, while the
    // comment and the literal still say Prep.
    EXPECT_EQ(scalar("SELECT body FROM qxj_meta.sql_scripts WHERE script_id = '201'"),
              QStringLiteral("-- calls Prep\nDO \"Prep 2024\";\nCREATE OR REPLACE TABLE said AS SELECT 'DO Prep' AS note"));

    // The caller open in the editor with an edit not yet saved: its DO call follows, the edit stays unsaved.
    controller->openScript("201", "Caller");
    auto* editor = controller->scriptEditor();
    // Waits for the text as well as for the end of loading, so that the edit goes into the
    // caller's current body.
    QTRY_VERIFY(!editor->isLoading() && editor->textEdit()->toPlainText().contains("Prep 2024"));
    // Moves to the end so that the edit is appended and the DO call stays as loaded.
    editor->textEdit()->moveCursor(QTextCursor::End);
    QTest::keyClick(editor->textEdit(), Qt::Key_Return);
    QTest::keyClicks(editor->textEdit(), "-- checked");
    ASSERT_TRUE(editor->hasUnsavedChanges());
    ASSERT_NO_FATAL_FAILURE(renameScript("Prep 2024", "Prep final"));
    EXPECT_EQ(editor->textEdit()->toPlainText(),
              QStringLiteral("-- calls Prep\nDO \"Prep final\";\nCREATE OR REPLACE TABLE said AS SELECT 'DO Prep' AS note\n-- checked"));
    // The new name was put into the open text without saving or dropping the user's own line.
    EXPECT_TRUE(editor->hasUnsavedChanges());
    EXPECT_EQ(model.task(task)->inputData, "Prep final");
    EXPECT_EQ(storedDoScriptOfFlow(flowId), "Prep final");
    EXPECT_FALSE(saveScreenshot(window.get(), kSidebarSuite, QStringLiteral("script_renamed_caller_in_editor")).isEmpty());

    bool savedScript = false;
    // The callback reports the result later. Saving after the rename is the step that would bring
    // the old name back if the editor had kept it.
    editor->save([&](bool ok) { savedScript = ok; });
    QTRY_VERIFY(savedScript);
    EXPECT_TRUE(scalar("SELECT body FROM qxj_meta.sql_scripts WHERE script_id = '201'").contains("DO \"Prep final\";"));

    // The caller runs the renamed script.
    QSignalSpy finished(controller, &SidebarController::scriptRunFinished);
    controller->runScript("201", "Caller");
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(finished.front().front().toBool());
    // The table `prepared` is made by the renamed script alone, so finding 42 in it shows that the
    // DO call reached that script.
    EXPECT_EQ(scalar("SELECT n FROM prepared"), QStringLiteral("42"));
}


// The sidebar's reads of the project (its lists, a table's or a script's properties, a column's
// samples) run on the database worker. One that finds the project closed or switched before it
// ran reads nothing, opens nothing and closes nothing: no list reloads, no dialog opens.
TEST_F(SidebarTest, AReadQueuedBehindACloseOrASwitchReadsNothingAndMovesNoProject) {
    // A read in two halves: `start` sets it off and returns a probe, and the probe is asked after
    // the project has moved. That lets one loop handle reads with different kinds of answers.
    struct Read {
        const char* name;
        // Starts the read; the returned probe tells whether an answer came back.
        std::function<std::function<bool()>()> start;
    };
    const Read reads[] = {
        {"lists",
         [this]() -> std::function<bool()> {
             // std::function needs a callable that can be copied and QSignalSpy cannot be, so the
             // spy is shared. It also has to live on after this function returns.
             auto spy = std::make_shared<QSignalSpy>(controller, &SidebarController::reloaded);
             controller->reload();
             return [spy] { return spy->count() > 0; };
         }},
        {"table properties",
         [this]() -> std::function<bool()> {
             controller->showTableProperties("Ledger");
             return [this] { return window->findChild<TablePropertiesDialog*>(QStringLiteral("tablePropertiesDialog")) != nullptr; };
         }},
        {"script properties",
         [this]() -> std::function<bool()> {
             SidebarItem script;
             script.kind = SidebarItemKind::script;
             script.id = "100";
             script.name = "Monthly totals";
             controller->showItemProperties(kSqlScriptItems, script, QStringLiteral("Script Properties"),
                                            QStringLiteral("Script not found"), QStringLiteral("Error: "));
             return [this] { return window->findChild<ItemPropertiesDialog*>(QStringLiteral("itemPropertiesDialog")) != nullptr; };
         }},
    };
    // A second project file beside the first, as the target for the moves that switch projects.
    const std::string other = (dir / "other.qxj").string();
    for (const auto& read : reads) {
        for (const auto& move : fernhollow::testing::kQueuedMoves) {
            SCOPED_TRACE(std::string(read.name) + " behind a " + move.name);
            // Set up before the read starts, so that the move is ahead of the read in the worker's
            // queue.
            fernhollow::testing::QueuedProjectMove queued(window->databaseWorker(), move, other);
            const auto answered = read.start();
            queued.expectProjectAsMoved();
            // Asked after the move has been checked, when a wrongly answered read would have shown
            // itself.
            EXPECT_FALSE(answered());
            // Puts the first project back, since the next round again needs Ledger and script 100
            // to exist.
            fernhollow::testing::QueuedProjectMove::reopen(db, path);
        }
    }

    // A column's samples, asked from a properties dialog opened before the move.
    for (const auto& move : fernhollow::testing::kQueuedMoves) {
        SCOPED_TRACE(std::string("column samples behind a ") + move.name);
        controller->showTableProperties("Ledger");
        auto* dialog = waitForDialog<TablePropertiesDialog>(QStringLiteral("tablePropertiesDialog"));
        ASSERT_NE(dialog, nullptr);
        fernhollow::testing::QueuedProjectMove queued(window->databaseWorker(), move, other);
        // Column 3 is `posted`, the text date column, so choosing Date asks for samples.
        dialog->editColumn(3);
        auto* edit = waitForDialog<EditColumnDialog>(QStringLiteral("editColumnDialog"));
        ASSERT_NE(edit, nullptr);
        edit->typeBox()->setCurrentIndex(2);
        emit edit->typeBox()->activated(2);  // Date: the samples suggest the format
        queued.expectProjectAsMoved();
        // No samples came back, so the dialog is still waiting for them. With the project left
        // open, as in the retyping test, the same steps end with this flag cleared.
        EXPECT_TRUE(edit->isInferring());
        edit->reject();
        dialog->reject();
        // Deleted at once, so that the next round's search by object name finds its own new dialog
        // and not this closed one.
        delete dialog;
        fernhollow::testing::QueuedProjectMove::reopen(db, path);
    }
}

}  // namespace
}  // namespace fernhollow::ui
