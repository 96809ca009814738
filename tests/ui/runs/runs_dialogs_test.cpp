/*
 * Drives the command log, the generated-code view and the manual SQL dialog through a real main
 * window, checking both what the widgets show and what reaches the database. Each test builds its
 * own RunsWindow, which opens a fresh project in the shared DuckDbManager and closes it again when
 * the test ends. Database work runs on the window's worker, so dialogs and messages turn up some
 * time after the click; the tests poll for them with a timeout instead of reading them at once.
 * Widgets are found by object name, so renaming one in the dialogs breaks the lookups here.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QWindow>
#include <QTest>

#include "core/duckdb/duckdb_manager.h"
#include "core/run_control/run_control_fixture.h"
#include "core/secrets/secret_redaction.h"
#include "core/secrets/secrets_repository.h"
#include "core/utils/data_protection.h"
#include "core/sql_executor/sql_executor.h"
#include "support/ui_screenshots.h"
#include "support/gtest_qtry.h"
#include "ui/runs/command_log_dialog.h"
#include "ui/runs/command_log_hover_overlay.h"
#include "ui/runs/command_log_panel.h"
#include "ui/runs/command_log_table_model.h"
#include "ui/runs/manual_sql_dialog.h"
#include "ui/shell/message_bar.h"
#include "ui/runs/runs_fixture.h"
#include "ui/runs/sql_code_dialog.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/shell_actions.h"
#include "ui/shell/main_page_view.h"

namespace fernhollow {
namespace {

using testing::chainFlow;
using testing::chainLinks;
using testing::RunsWindow;

// Polls up to ten seconds for a visible widget with this object name, either a top-level window or
// a child of one, and returns it as T. Hidden matches are passed over, so a dialog that was just
// closed but not yet deleted is not mistaken for the next one of the same name.
template <class T>
T* waitFor(const char* name) {
    // Stays null when the wait times out.
    T* found = nullptr;
    // The wait macro may leave its function with a bare return, which does not compile in a
    // function that returns a pointer. The void lambda gives it a place to return from.
    [&] {
        // The inner search runs afresh on each poll, so windows opened in the meantime are seen;
        // the assignment keeps the hit for the return below.
        QTRY_VERIFY_WITH_TIMEOUT((found = [&]() -> T* {
                                     for (QWidget* top : QApplication::topLevelWidgets()) {
                                         // findChild looks only below a widget, not at the widget
                                         // itself, so the top-level window's own name has to be
                                         // compared separately.
                                         if (top->isVisible() && top->objectName() == name) return qobject_cast<T*>(top);
                                         if (auto* child = top->findChild<T*>(name); child && child->isVisible()) return child;
                                     }
                                     return nullptr;
                                 }()) != nullptr,
                                 10000);
    }();
    return found;
}

// Text of the window's current message bar, or an empty string when there is no bar or it is
// hidden. Being free of assertions, it can be polled until a message arrives.
QString barText(RunsWindow& ui) {
    auto* bar = ui::MessageBar::current(ui.window.get());
    return bar && bar->isVisible() ? bar->text() : QString();
}

// Runs the query and gives the first column of the first row as text. No rows gives an empty
// string, so a missing script or table content shows up as a failed comparison and not as a crash.
std::string dialogsScalar(const std::string& sql) {
    auto rows = DuckDbManager::instance().query(sql);
    return rows.empty() ? "" : dbValueText(rows.front().value(0));
}

// Runs three statements, checks how the log lists them, saves the first and third as a script and
// proves that the script rebuilds the same data after its tables are dropped.
TEST(RunsDialogs, CommandLogShowsLogOrderNewestInViewAndASavedSelectionRunsAgain) {
    RunsWindow ui;
    auto& manager = DuckDbManager::instance();
    // range(6) gives v = 0 to 5; v > 2 keeps 3, 4 and 5, so derived holds w = 6, 8 and 10. The
    // third statement reads the first one's table, which makes their order matter when they are
    // replayed.
    const std::string statements[] = {"CREATE TABLE base AS SELECT range AS v FROM range(6)",
                                      "SELECT 'DuckDB says hi' AS greeting",
                                      "CREATE TABLE derived AS SELECT v * 2 AS w FROM base WHERE v > 2"};
    for (const auto& sql : statements) SqlExecutor::executeSqlCodeUnified(sql, manager, "manual_entry");

    ui::CommandLogDialog* dialog = nullptr;
    // The dialog is handed over through the callback once it is open, not returned. The lambda
    // writes to a local by reference, so the wait that follows must stay in the same scope.
    ui::CommandLogDialog::show(ui.window->databaseWorker(), ui.window->mainPage(), ui.path(), {},
                               [&](ui::CommandLogDialog* opened) { dialog = opened; });
    QTRY_VERIFY_WITH_TIMEOUT(dialog != nullptr, 10000);
    auto* model = dialog->panel()->model();
    const int rows = model->rowCount();
    // Only a lower bound, so rows are addressed backwards from the end from here on and extra
    // earlier entries in the log do no harm.
    ASSERT_GE(rows, 3);
    EXPECT_EQ(dialog->commandText(rows - 1).toStdString(), statements[2]) << "log order, the newest last";
    EXPECT_EQ(dialog->commandText(rows - 2).toStdString(), statements[1]);
    EXPECT_EQ(model->index(rows - 2, ui::CommandLogTableModel::command).data().toString().toStdString(), statements[1])
        << "the shown SQL is the stored text";
    auto* scroll = dialog->panel()->table()->verticalScrollBar();
    // The view may still be laying out its rows when the dialog is handed over, hence a wait for
    // the scroll bar to reach its end and not a single look.
    QTRY_COMPARE_WITH_TIMEOUT(scroll->value(), scroll->maximum(), 5000);
    // The copy shortcut takes the command of the current row, so the middle statement is made
    // current first. The keys go to the dialog, which shows that the shortcut works there and not
    // just inside the table.
    dialog->panel()->table()->setCurrentIndex(model->index(rows - 2, ui::CommandLogTableModel::command));
    QTest::keySequence(dialog, QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), statements[1]);
    testing::saveScreenshot(dialog, "runs", "command_log_dialog");

    // With nothing ticked there is nothing to save. The current row set above does not count as a
    // tick.
    EXPECT_FALSE(dialog->panel()->saveButton()->isEnabled());
    // Column 0 carries the tick. The first and third statements are ticked and the SELECT between
    // them is left out, so the saved body also shows that unticked rows are skipped.
    model->setData(model->index(rows - 3, 0), Qt::Checked, Qt::CheckStateRole);
    model->setData(model->index(rows - 1, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(dialog->findChild<QLabel*>("commandLogSelected")->text(), "2 selected");
    // Two ticks out of at least three rows, so the box for ticking everything is neither on nor
    // off.
    EXPECT_EQ(dialog->panel()->tickAllBox()->checkState(), Qt::PartiallyChecked);
    QTest::mouseClick(dialog->panel()->saveButton(), Qt::LeftButton);
    auto* name = waitFor<QLineEdit>("saveScriptName");
    QTest::keyClicks(name, "Rebuild derived");
    QTest::mouseClick(waitFor<QPushButton>("saveScriptSave"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(barText(ui), QString("SQL script \"Rebuild derived\" saved successfully"), 10000);

    const std::string body = dialogsScalar("SELECT body FROM qxj_meta.sql_scripts WHERE name = 'Rebuild derived'");
    // The stored commands have no semicolon of their own. Saving puts one after each and a blank
    // line between them, which makes the body a runnable script.
    EXPECT_EQ(body, statements[0] + ";\n\n" + statements[2] + ";");
    // Reads "6,8,10". The ORDER BY inside the aggregate fixes the order, so the text can be
    // compared with the one taken after the rerun.
    const std::string before = dialogsScalar("SELECT string_agg(w::VARCHAR, ',' ORDER BY w) FROM derived");
    // Both tables must go first: the script uses plain CREATE TABLE, which fails on a table that
    // already exists, and leftovers would make the last comparison pass without a rebuild.
    manager.execute("DROP TABLE derived; DROP TABLE base;");
    auto rerun = SqlExecutor::executeSqlCodeUnified(body, manager, "SQL Script");
    EXPECT_FALSE(rerun.hasError);
    EXPECT_EQ(dialogsScalar("SELECT string_agg(w::VARCHAR, ',' ORDER BY w) FROM derived"), before);
}

// A long command is read whole over its cell, where the text can be selected and scrolled; a short
// one has no panel; the panel stays while the pointer is on it and goes once the pointer has left both.
TEST(RunsDialogs, ALongCommandShowsWholeOverItsCellWhileHovered) {
    // The short command runs last, so it is the last row and the long one sits directly above it.
    RunsWindow ui;
    auto& manager = DuckDbManager::instance();
    std::string longSql = "SELECT 1 AS a";
    // Each round adds one line, for example ",", a line break and "2 AS c2" for i = 2. With the
    // opening line that makes forty lines, far more than a cell shows.
    for (int i = 2; i <= 40; ++i) longSql += ",\n       " + std::to_string(i) + " AS c" + std::to_string(i);
    SqlExecutor::executeSqlCodeUnified(longSql, manager, "manual_entry");
    SqlExecutor::executeSqlCodeUnified("SELECT 42 AS short_one", manager, "manual_entry");

    ui::CommandLogDialog* dialog = nullptr;
    ui::CommandLogDialog::show(ui.window->databaseWorker(), ui.window->mainPage(), ui.path(), {},
                               [&](ui::CommandLogDialog* opened) { dialog = opened; });
    QTRY_VERIFY_WITH_TIMEOUT(dialog != nullptr, 10000);
    // The cell rectangles and the native window handle used below need a dialog that is really on
    // screen; before that the handle can be null.
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), 5000);
    auto* table = dialog->panel()->table();
    auto* model = dialog->panel()->model();
    const int rows = model->rowCount();
    ASSERT_GE(rows, 2);
    ASSERT_EQ(dialog->commandText(rows - 2).toStdString(), longSql);
    auto* hover = dialog->panel()->hoverOverlay();
    ASSERT_NE(hover, nullptr);

    // visualRect answers in the viewport's coordinates, which is why the moves below start from
    // table->viewport() and not from the table, whose header would shift the point.
    const QRect longCell = table->visualRect(model->index(rows - 2, ui::CommandLogTableModel::command));
    // Moves go through the dialog's window, as the pointer's do.
    QWindow* window = dialog->window()->windowHandle();
    // mapTo needs the dialog's window to be an ancestor of the widget. That holds for the table's
    // viewport and has to hold for the hover panel too, so the panel must stay a child inside that
    // window.
    auto moveTo = [&](QWidget* widget, QPoint at) { QTest::mouseMove(window, widget->mapTo(dialog->window(), at)); };
    const QRect shortCell = table->visualRect(model->index(rows - 1, ui::CommandLogTableModel::command));
    moveTo(table->viewport(), shortCell.center());
    EXPECT_FALSE(hover->isShown()) << "a short command has no panel";
    moveTo(table->viewport(), longCell.center());
    QTRY_VERIFY_WITH_TIMEOUT(hover->isShown(), 5000);
    EXPECT_EQ(hover->textView()->toPlainText().toStdString(), longSql) << "the whole command, not its three lines";
    EXPECT_TRUE(hover->textView()->textInteractionFlags() & Qt::TextSelectableByMouse);
    // The panel may take 65 percent of the window's height. The extra pixel allows for rounding,
    // as the integer division cuts the limit down: a height of 701 gives 455, so 456 still passes.
    EXPECT_LE(hover->panel()->height(), dialog->window()->height() * 65 / 100 + 1);
    EXPECT_TRUE(hover->textView()->verticalScrollBar()->maximum() > 0) << "forty lines scroll inside the panel";
    testing::saveScreenshot(dialog->window(), "runs", "command_log_hover");

    moveTo(hover->panel(), hover->panel()->rect().center());
    // Waits out the hide delay twice over. A shorter wait could end before a hide started by
    // leaving the cell had its chance to fire, and the check would prove nothing.
    QTest::qWait(ui::CommandLogHoverOverlay::kHideDelayMs * 2);
    EXPECT_TRUE(hover->isShown()) << "the pointer on the panel keeps it";

    // Off the panel and the cell (the panel hangs over the rows below its own, so: the time of another row).
    moveTo(table->viewport(), table->visualRect(model->index(rows - 1, ui::CommandLogTableModel::time)).center());
    QTRY_VERIFY_WITH_TIMEOUT(!hover->isShown(), 5000);
    dialog->close();
}

// Generates the script of a three-task chain, then saves it to a path that cannot be written and
// expects the reason in the message bar.
TEST(RunsDialogs, CodeViewShowsTheScriptAndAFailedWriteSaysWhy) {
    RunsWindow ui;
    SqlCodeGenerationInput input;
    input.tasks = chainFlow(3);
    input.connections = chainLinks(input.tasks);
    input.projectDatabasePath = ui.path();
    ui::SqlCodeSaveContext context;
    context.ownProjectMode = false;  // no project to keep it in: it goes to a file
    // The folder in the middle is not created, so opening the file for writing fails whatever
    // rights the test runs with.
    const std::string blocked = (ui.dir_ / "no-such-folder" / "runs_script.sql").string();
    QString suggested;
    // Takes the place of the file chooser: it records the name the dialog proposes and answers
    // with the blocked path, so no native dialog opens and stalls the test.
    context.chooseFile = [&](QWidget*, const QString& name) {
        suggested = name;
        return QString::fromStdString(blocked);
    };
    ui::SqlCodeDialog::generateAndShow(ui.window->databaseWorker(), ui.window->mainPage(), input, context);
    auto* dialog = waitFor<ui::SqlCodeDialog>("sqlCodeDialog");
    const QString script = dialog->scriptView()->toPlainText();
    EXPECT_TRUE(script.contains("-- ----------- Step 3 -- Task003 --"));
    EXPECT_TRUE(script.contains("CREATE OR REPLACE TABLE \"Task002\""));
    testing::saveScreenshot(dialog, "runs", "code_view");

    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    // Can be read right after the click, without a wait, because the dialog asks for the file name
    // while it handles the click. The write's outcome comes later and is polled for.
    EXPECT_EQ(suggested, "runs_script.sql");
    // Only the beginning is compared, up to the path; whatever reason follows it is left open.
    QTRY_VERIFY(barText(ui).startsWith(QString::fromStdString("Could not save SQL code to " + blocked)));
    EXPECT_EQ(ui::MessageBar::current(ui.window.get())->kind(), ui::MessageBar::Kind::error);
}

// Types three statements of which the last fails, then follows the two dialogs that come up in
// turn: first the failure, then the summary of what did run.
TEST(RunsDialogs, ManualSqlShowsItsResults) {
    RunsWindow ui;
    auto* dialog = ui::ManualSqlRunner::showDialog(ui.window->databaseWorker(), ui.window->mainPage(),
                                                   ui::ManualSqlContext{ui.path(), std::nullopt, {}});
    // The editor is still empty here. The dialog must stay open, and the same button is used again
    // below once there is SQL to run.
    QTest::mouseClick(dialog->findChild<QPushButton*>("manualSqlExecute"), Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible()) << "Execute with blank SQL does nothing";
    // The first two statements succeed and the third names a column that does not exist. That
    // gives two executed, one error and one row for statement 2, the figures checked in the
    // summary.
    for (const char* line : {"CREATE TABLE t AS SELECT 1 AS a, 'x' AS b;", "SELECT * FROM t;", "SELECT nope;"}) {
        QTest::keyClicks(dialog->editor(), line);
        QTest::keyClick(dialog->editor(), Qt::Key_Return);
    }
    testing::saveScreenshot(dialog, "runs", "manual_sql_dialog");
    QTest::mouseClick(dialog->findChild<QPushButton*>("manualSqlExecute"), Qt::LeftButton);

    auto* failed = waitFor<QDialog>("scriptFailedDialog");
    EXPECT_EQ(failed->findChild<QLabel*>("scriptFailedHeading")->text(), "Script failed at statement 3");
    QTest::mouseClick(failed->findChild<QPushButton*>("scriptFailedDialogOk"), Qt::LeftButton);

    auto* results = waitFor<QDialog>("manualSqlResultsDialog");
    QStringList lines;
    // The summary has one label per line, all under the same object name, so they are gathered
    // into a list and looked up by text, whatever their order.
    for (auto* label : results->findChildren<QLabel*>("manualSqlResultLine")) lines << label->text();
    EXPECT_TRUE(lines.contains("Statements executed: 2"));
    EXPECT_TRUE(lines.contains("Errors: 1"));
    EXPECT_TRUE(lines.contains("Statement 2: 1 rows"));
    EXPECT_TRUE(lines.contains("Columns: a, b"));
    testing::saveScreenshot(results, "runs", "manual_sql_results");
    QTest::mouseClick(results->findChild<QPushButton*>("manualSqlResultsDialogOk"), Qt::LeftButton);
    // One failed statement is enough to withhold the success message, even though two statements
    // ran.
    EXPECT_NE(barText(ui), QString("SQL executed successfully! Database: ") + QString::fromStdString(ui.path()));
}

// Typed as an auditor would: the value must not reach a table, the dialogs or the log.
TEST(RunsDialogs, ManualSqlRefusesASecretPlaceholder) {
    RunsWindow ui;
    const std::string value = "Wm4-erp-pass";
    // The secret really exists in the project under the name and field the placeholder uses, so
    // the refusal below cannot come from an unknown name.
    SecretsRepository(DpapiSecretEncryption::instance())
        .addSecret(DuckDbManager::instance(), "ERP_Prod", QxjSecretType::password, value, std::string("svc"), {});
    auto* dialog = ui::ManualSqlRunner::showDialog(ui.window->databaseWorker(), ui.window->mainPage(),
                                                   ui::ManualSqlContext{ui.path(), std::nullopt, {}});
    QTest::keyClicks(dialog->editor(), "CREATE TABLE leaked AS SELECT '{{SECRET.ERP_Prod.password}}' AS p;");
    QTest::mouseClick(dialog->findChild<QPushButton*>("manualSqlExecute"), Qt::LeftButton);

    auto* failed = waitFor<QDialog>("scriptFailedDialog");
    const QString error = failed->findChild<QLabel*>("scriptFailedError")->text();
    EXPECT_TRUE(error.contains("A secret placeholder ({{SECRET...}}) is resolved only in an importer's settings")) << error.toStdString();
    // The message may quote the placeholder but not what it stands for.
    EXPECT_FALSE(error.contains(QString::fromStdString(value)));
    testing::saveScreenshot(failed, "runs", "manual_sql_secret_refused");
    QTest::mouseClick(failed->findChild<QPushButton*>("scriptFailedDialogOk"), Qt::LeftButton);
    auto* results = waitFor<QDialog>("manualSqlResultsDialog");
    QTest::mouseClick(results->findChild<QPushButton*>("manualSqlResultsDialogOk"), Qt::LeftButton);
    // The worker may still be busy when the results dialog closes. Waiting until it is idle means
    // the log and the tables are complete when the counts below are taken.
    QTRY_VERIFY_WITH_TIMEOUT(!ui.window->databaseWorker().isBusy(), 10000);

    EXPECT_EQ(scalar("SELECT count(*) FROM information_schema.tables WHERE table_name = 'leaked'"), "0");
    // Looks in the logged command and in its error text, since a database error can quote the SQL
    // that caused it.
    EXPECT_EQ(scalar("SELECT count(*) FROM qxj_meta.command_log WHERE command_text LIKE '%" + value + "%' "
                     "OR coalesce(error_message, '') LIKE '%" + value + "%'"),
              "0");
    // findChildren does not ask whether a label is visible, so hidden ones in windows still alive
    // are searched as well.
    for (QWidget* top : QApplication::topLevelWidgets())
        for (auto* label : top->findChildren<QLabel*>())
            EXPECT_FALSE(label->text().contains(QString::fromStdString(value))) << label->objectName().toStdString();
    // The resolved values are kept outside the window and would otherwise carry over to later
    // tests in the same process.
    ResolvedSecretValues::forgetAll();
}

// The menu entries are the shell's shared actions: live once the runs side registers them.
TEST(RunsDialogs, MenuCommandsOpenTheCodeViewManualSqlAndTheCommandLog) {
    RunsWindow ui;
    const auto tasks = chainFlow(2);
    ui.setFlow(tasks, chainLinks(tasks));
    auto& actions = ui.window->actions();
    // A disabled action ignores trigger(), which would show up only as a long wait for a dialog
    // that does not come; the check names the command at once. The assertion leaves just the
    // lambda, so the test itself goes on.
    auto trigger = [&](ShellCommand command) {
        QAction* action = actions.action(command);
        ASSERT_TRUE(action->isEnabled()) << shellCommandInfo(command).key;
        action->trigger();
    };

    trigger(ShellCommand::generateSqlCode);
    auto* code = waitFor<ui::SqlCodeDialog>("sqlCodeDialog");
    EXPECT_TRUE(code->scriptView()->toPlainText().contains("CREATE OR REPLACE TABLE \"Task002\""));
    // The next command opens a dialog with the same object name. This one has to be hidden first,
    // or waitFor would find it again and the second command would go unchecked.
    code->close();
    trigger(ShellCommand::generateCode);
    waitFor<ui::SqlCodeDialog>("sqlCodeDialog")->close();

    trigger(ShellCommand::manualSqlCode);
    auto* manual = waitFor<ui::ManualSqlDialog>("manualSqlDialog");
    manual->close();

    trigger(ShellCommand::viewCommandLog);
    auto* log = waitFor<ui::CommandLogDialog>("commandLogDialog");
    // The view mode follows the log dialog: it reads ViewLog while the dialog is open and goes
    // back to ViewFlow on reject.
    EXPECT_EQ(ui.window->pageState().viewMode(), UiViewMode::ViewLog);
    log->reject();
    EXPECT_EQ(ui.window->pageState().viewMode(), UiViewMode::ViewFlow);

    ui.window->pageState().resetForMode(AppMode::ACL_Analytics);
    EXPECT_FALSE(actions.action(ShellCommand::generateCode)->isEnabled()) << "ACL code is not written here";
    // Back to the flow view: the blank view rebuilds itself while the window is torn down.
    ui.window->pageState().resetForMode(AppMode::Fernhollow);
    ui.window->pageState().setViewMode(UiViewMode::ViewFlow);
}

}  // namespace
}  // namespace fernhollow
