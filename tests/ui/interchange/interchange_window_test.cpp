/*
 * Drives importing from and exporting to another project through the real main window, then checks
 * both what the user is told and what the databases hold. The fixture builds a project file, opens
 * it and installs the commands; a test then triggers an action, answers the file chooser and works
 * in the dialog that follows. Results arrive through the event loop, so the tests wait for widgets
 * and messages before they query the database. Two projects take part in an import: `project`,
 * which is open in `db`, and `source`, which a test must create itself before picking it.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "core/interchange/interchange_fixture.h"
#include "core/shell/main_page_state.h"
#include "core/shell/shell_command.h"
#include "support/gtest_qtry.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "interchange_window_support.h"
#include "ui/interchange/export_project_dialog.h"
#include "ui/interchange/import_from_project_dialog.h"
#include "ui/interchange/project_interchange_commands.h"
#include "ui/interchange/selection_sections.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/shell_actions.h"
#include "ui/sidebar/add_table_dialog.h"

namespace fernhollow::ui {
namespace {

using namespace fernhollow::testing;
using namespace fernhollow::ui::testing;

const QString kInterchangeWindowSuite = QStringLiteral("interchange");

// The window over an open project, with the two File commands installed.
class InterchangeWindow : public ::testing::Test {
protected:
    // Runs `statements` while building the project file, so the window finds the tables already
    // there. The ASSERT inside returns from this helper alone, not from the test that called it.
    void open(const std::vector<std::string>& statements) {
        makeProject(project, statements);
        db.openProject(project.string());
        window = std::make_unique<MainWindow>(db);
        // The callback counts reloads in the fixture, which outlives the window because TearDown
        // resets the window first.
        ProjectInterchangeCommands::install(*window, [this] { ++reloads; });
        window->resize(1100, 720);
        window->showMainPage();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The commands look at the page state as well as the database: clearing this value later
        // makes them answer that no project is open, though `db` still has one.
        window->pageState().setProject(project.string());
    }
    void TearDown() override {
        // The window was built on a reference to `db`, so it is destroyed before the project
        // closes. The isOpen check covers a test that failed before opening anything.
        window.reset();
        if (db.isOpen()) db.closeProject();
    }
    template <class Widget>
    Widget* waitFor(const QString& objectName) {
        return waitForShown<Widget>(window.get(), objectName);
    }
    void trigger(ShellCommand command) {
        QAction* action = window->actions().action(command);
        // A disabled command fails here, at its cause, instead of as a timeout while waiting for a
        // dialog that never comes.
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
    }
    // File > Import from another project, picking `file` in the chooser.
    void pickSource(const std::filesystem::path& file) {
        trigger(ShellCommand::importFromProject);
        auto* chooser = waitFor<QFileDialog>(QStringLiteral("importProjectChooser"));
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Select Project to Import From"));
        // Emitting the signal hands over the path without operating the chooser's own controls. It
        // comes before close(), which dismisses the chooser as a rejection and would deliver no
        // file.
        emit chooser->fileSelected(QString::fromStdString(file.string()));
        chooser->close();
    }
    QString barText() { return messageBarText(window.get()); }
    QString barText(QWidget* dialog) { return messageBarText(dialog); }
    void click(QWidget* widget) { clickControl(widget); }

    // Members are destroyed in reverse order, so the window goes before the manager, and the
    // manager before the directory that holds the files. `project` and `source` are initialised
    // from `dir` and must stay below it.
    TempDir dir;
    std::filesystem::path project = dir / "Audit 2024.qxj";
    std::filesystem::path source = dir / "Branch Ledger.qxj";
    DuckDbManager db;
    std::unique_ptr<MainWindow> window;
    int reloads = 0;
};

TEST_F(InterchangeWindow, ImportBringsTheChosenItemsOverAndReportsThem) {
    // The source has four tables, two scripts and two flows. Its Sales clashes with the Sales
    // created in the open project, which forces the rename checked below.
    makeProject(source, sourceStatements());
    open({"CREATE TABLE Sales (own TEXT)"});
    pickSource(source);
    auto* dialog = waitFor<ImportFromProjectDialog>(QStringLiteral("importFromProjectDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(),
              QStringLiteral("Import from Another Project"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("importSourceLabel"))->text(),
              QStringLiteral("Source: Branch Ledger.qxj"));
    SelectionSectionList* sections = dialog->sections();
    ASSERT_NE(sections->headerBox("table"), nullptr);
    EXPECT_EQ(sections->headerBox("table")->checkState(), Qt::Checked);
    saveScreenshot(dialog, kInterchangeWindowSuite, QStringLiteral("import_selection"));

    // A group's box is ticked only while all of its items are; tapping it then selects them all.
    click(sections->itemBox("table:order"));
    // One cleared item is enough to leave this box unticked rather than partially checked, unlike
    // the export dialog, so the next click on it selects the whole group.
    EXPECT_EQ(sections->headerBox("table")->checkState(), Qt::Unchecked);
    click(sections->headerBox("table"));
    EXPECT_TRUE(sections->itemBox("table:order")->isChecked());
    // Cleared again after the group click restored it. With this and Cleanup left out, 3 of 4
    // tables, 1 of 2 scripts and both flows should come over.
    click(sections->itemBox("table:order"));
    click(sections->itemBox("script:Cleanup"));
    click(dialog->findChild<QPushButton*>(QStringLiteral("importSelectedButton")));

    auto* complete = waitFor<QDialog>(QStringLiteral("importCompleteDialog"));
    ASSERT_NE(complete, nullptr);
    // Checked without waiting: the selection dialog must already be gone when the result dialog is
    // on show.
    EXPECT_FALSE(window->findChild<ImportFromProjectDialog*>());
    EXPECT_EQ(complete->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("Import Complete"));
    EXPECT_EQ(complete->findChild<QLabel*>(QStringLiteral("importCompleteMessage"))->text(),
              QStringLiteral("Successfully imported:\n\u2022 3 tables\n\u2022 1 script\n\u2022 2 flows\n\n"
                             "Renamed, because the project already had these names:\n"
                             "\u2022 Table \"Sales\" is now \"Sales_2\""));
    saveScreenshot(complete, kInterchangeWindowSuite, QStringLiteral("import_complete_renames"));
    // One reload for the whole import, not one for each item.
    EXPECT_EQ(reloads, 1);
    // The secret that came over cannot be decrypted here: it is marked and the user is told.
    QTRY_VERIFY(barText().contains(QStringLiteral("One secret could not be decrypted")));
    click(complete->findChild<QPushButton*>(QStringLiteral("okButton")));
    // Closing and deletion go through the event loop, so the dialog may still be found just after
    // the click.
    QTRY_VERIFY(!window->findChild<QDialog*>(QStringLiteral("importCompleteDialog")));

    // The schema filter keeps the qxj_meta tables out. The project's own Sales is still listed
    // beside the imported Sales_2, so nothing was overwritten.
    EXPECT_EQ(rowsText(db, "SELECT table_name FROM duckdb_tables() WHERE schema_name = 'main' ORDER BY 1"),
              "2024 Sales\nQ\"uote\nSales\nSales_2\n");
    // Columns are joined with a bar and rows end in a newline. Row 3 covers two lines because its
    // text holds a line break, which must survive the copy along with the quote and the non-ASCII
    // characters.
    EXPECT_EQ(rowsText(db, "SELECT * FROM Sales_2 ORDER BY id"),
              "1|10.50|O'Brien|2026-01-31\n2||Zürich ✓|\n3|-0.01|line\nbreak|1999-12-31\n");
    EXPECT_EQ(rowsText(db, "SELECT name FROM qxj_meta.sql_scripts"), "Report\n");
    EXPECT_EQ(rowsText(db, "SELECT name FROM qxj_meta.flows ORDER BY 1"), "Ledger flow\nOther\n");
    EXPECT_EQ(rowsText(db, "SELECT secret_name, requires_reentry FROM qxj_meta.secrets"), "Ledger DB|true\n");
}

TEST_F(InterchangeWindow, ImportRefusesWhatItCannotReadAndNothingChanges) {
    makeProject(source, sourceStatements());
    makeProject(dir / "Empty.qxj", {});
    writeFile(dir / "notes.qxj", "not a database");
    writeFile(dir / "Legacy.ACL", "@ACL1800\n");
    open({"CREATE TABLE Sales (own TEXT)"});
    // Taken over all schemas, so a stray metadata table would show up in the later comparison too.
    const std::string before = rowsText(db, "SELECT table_name FROM duckdb_tables() ORDER BY 1");

    // Neighbouring entries expect different messages. The bar may still show the previous refusal
    // when the next file is picked, and two equal messages in a row would let the wait pass on the
    // old text.
    const std::vector<std::pair<std::filesystem::path, QString>> refusals = {
        {dir / "Legacy.ACL", QStringLiteral("No importable items found in the selected project")},
        {project, QStringLiteral("Source and target QXJ project paths are the same.")},
        {dir / "Empty.qxj", QStringLiteral("No importable items found in the selected project")},
        {dir / "notes.qxj", QStringLiteral("Could not read notes.qxj as a project: ")},
    };
    for (const auto& [file, message] : refusals) {
        pickSource(file);
        // Compared by its start because the text for notes.qxj goes on with a reason that is not
        // fixed here.
        QTRY_VERIFY(barText().startsWith(message));
        EXPECT_FALSE(window->findChild<ImportFromProjectDialog*>()) << file;
    }
    saveScreenshot(window.get(), kInterchangeWindowSuite, QStringLiteral("import_unreadable_project"));

    // Nothing selected: the dialog says so and stays.
    pickSource(source);
    auto* dialog = waitFor<ImportFromProjectDialog>(QStringLiteral("importFromProjectDialog"));
    ASSERT_NE(dialog, nullptr);
    // The groups start fully ticked, so one click on each header clears it.
    for (const char* kind : {"table", "script", "flow"}) click(dialog->sections()->headerBox(kind));
    click(dialog->findChild<QPushButton*>(QStringLiteral("importSelectedButton")));
    // This message is shown over the dialog, not over the main window, so the bar is looked up on
    // the dialog.
    QTRY_COMPARE(barText(dialog), QStringLiteral("Please select at least one item to import"));
    saveScreenshot(dialog, kInterchangeWindowSuite, QStringLiteral("import_nothing_selected"));
    EXPECT_TRUE(dialog->isVisible());

    // The only chosen table vanished from the source since it was listed: "Import Failed", and the
    // warning names it.
    click(dialog->sections()->itemBox("table:order"));
    {
        // A second manager changes the source behind the dialog's back. The scope ends, with the
        // file closed, before Import is pressed, so the dialog still lists a table that no longer
        // exists.
        DuckDbManager writer;
        writer.openProject(source.string());
        writer.execute("DROP TABLE \"order\"");
        writer.closeProject();
    }
    click(dialog->findChild<QPushButton*>(QStringLiteral("importSelectedButton")));
    // Success and failure share this object name; the title is what tells them apart.
    auto* failed = waitFor<QDialog>(QStringLiteral("importCompleteDialog"));
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("Import Failed"));
    saveScreenshot(failed, kInterchangeWindowSuite, QStringLiteral("import_failed"));
    QTRY_VERIFY(barText().startsWith(QStringLiteral("Some items failed to import: Import table order failed: ")));
    // Same table list as before the four refusals and the failed import, so none of them left a
    // partial table behind.
    EXPECT_EQ(rowsText(db, "SELECT table_name FROM duckdb_tables() ORDER BY 1"), before);
    failed->close();

    // Clears the page state while `db` stays open, which shows that the command judges by the page
    // state.
    window->pageState().setProject(std::nullopt);
    window->actions().action(ShellCommand::importFromProject)->trigger();
    QTRY_COMPARE(barText(), QStringLiteral("No Fernhollow project is currently open"));
}

TEST_F(InterchangeWindow, AddTablesQxjProjectTileImportsTablesOnly) {
    makeProject(source, sourceStatements());
    open({});
    auto* grid = new AddTableDialog(window.get());
    // The dialog is a child of the window, which would otherwise keep it until teardown. open()
    // returns at once, so the test can go on to press the tile.
    grid->setAttribute(Qt::WA_DeleteOnClose);
    grid->open();
    QToolButton* tile = grid->tile("import_qxj");
    ASSERT_NE(tile, nullptr);
    ASSERT_TRUE(tile->isEnabled());
    tile->click();
    auto* chooser = waitFor<QFileDialog>(QStringLiteral("importProjectChooser"));
    ASSERT_NE(chooser, nullptr);
    // The title differs from the one File > Import uses, so pickSource, which checks that title,
    // cannot be used here.
    EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Select QXJ Project to Import Tables From"));
    emit chooser->fileSelected(QString::fromStdString(source.string()));
    chooser->close();
    auto* dialog = waitFor<ImportFromProjectDialog>(QStringLiteral("importFromProjectDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(),
              QStringLiteral("Import Tables from Another Project"));
    // A kind that is not offered has no header at all, rather than an empty or disabled one.
    EXPECT_EQ(dialog->sections()->headerBox("script"), nullptr);
    EXPECT_EQ(dialog->sections()->headerBox("flow"), nullptr);
    saveScreenshot(dialog, kInterchangeWindowSuite, QStringLiteral("import_tables_only"));
    click(dialog->findChild<QPushButton*>(QStringLiteral("importSelectedButton")));
    auto* complete = waitFor<QDialog>(QStringLiteral("importCompleteDialog"));
    ASSERT_NE(complete, nullptr);
    // All four tables were left ticked, and with no clashing names in the empty project the
    // message has no rename part.
    EXPECT_EQ(complete->findChild<QLabel*>(QStringLiteral("importCompleteMessage"))->text(),
              QStringLiteral("Successfully imported:\n\u2022 4 tables"));
    // The source has two flows, so zero shows that they were held back and not merely left out of
    // the message.
    EXPECT_EQ(rowsText(db, "SELECT count(*) FROM qxj_meta.flows"), "0\n");
    complete->close();
}

// The bytes an "Estimated export size: 1.5 MB" label stands for.
double estimatedBytes(const QString& label) {
    // For "Estimated export size: 1.5 MB" the part after the colon splits into "1.5" and "MB",
    // giving 1.5 * 1048576 = 1572864. A label of another shape gives -1, and an unknown unit makes
    // a positive number negative, so the checks for a positive size fail on either.
    const QStringList parts = label.section(QStringLiteral(": "), 1).split(QLatin1Char(' '));
    if (parts.size() != 2) return -1;
    const QString unit = parts[1];
    const double scale = unit == QStringLiteral("B") ? 1.0 : unit == QStringLiteral("KB") ? 1024.0
                         : unit == QStringLiteral("MB") ? 1048576.0 : unit == QStringLiteral("GB") ? 1073741824.0 : -1.0;
    return parts[0].toDouble() * scale;
}

TEST_F(InterchangeWindow, ExportWritesTheSelectionIntoANewProjectFile) {
    open(sourceStatements());
    const auto out = dir / "out";
    std::filesystem::create_directories(out);
    trigger(ShellCommand::exportProject);
    auto* dialog = waitFor<ExportProjectDialog>(QStringLiteral("exportProjectDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->size(), QSize(640, 680));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("exportSourceLabel"))->text(),
              QStringLiteral("Source: Audit 2024.qxj"));
    auto* fileName = dialog->findChild<QLineEdit*>(QStringLiteral("exportFileNameEdit"));
    EXPECT_EQ(fileName->text(), QStringLiteral("Audit 2024_Extract.qxj"));
    // The folder starts as the one that holds the open project.
    EXPECT_EQ(dialog->outputFolder(), QString::fromStdString(dir.path().string()));
    auto* estimate = dialog->findChild<QLabel*>(QStringLiteral("exportEstimateLabel"));
    // Kept as the label for the full selection, to prove that clearing a table changes the
    // estimate.
    const QString everything = estimate->text();
    saveScreenshot(dialog, kInterchangeWindowSuite, QStringLiteral("export_dialog"));

    SelectionSectionList* sections = dialog->sections();
    click(sections->itemBox("table:2024 Sales"));
    // Here a group with some items cleared shows the partial state, where the import dialog shows
    // an unticked box.
    EXPECT_EQ(sections->headerBox("table")->checkState(), Qt::PartiallyChecked);
    EXPECT_NE(estimate->text(), everything);
    click(dialog->findChild<QPushButton*>(QStringLiteral("exportBrowseButton")));
    auto* chooser = waitFor<QFileDialog>(QStringLiteral("exportFolderChooser"));
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Select export folder"));
    emit chooser->fileSelected(QString::fromStdString(out.string()));
    chooser->close();
    fileName->setText(QStringLiteral("Copy"));
    // The name was typed without an extension, and the resolved path adds it.
    EXPECT_EQ(dialog->resolveOutputPath(), QString::fromStdString((out / "Copy.qxj").string()));
    saveScreenshot(dialog, kInterchangeWindowSuite, QStringLiteral("export_dialog_partial"));
    // Read before Export is pressed, because the label is destroyed with the dialog.
    const double partial = estimatedBytes(estimate->text());
    click(dialog->findChild<QPushButton*>(QStringLiteral("exportButton")));
    // The dialog closes once the export has succeeded, so the file can be measured after this
    // wait.
    QTRY_VERIFY(!window->findChild<ExportProjectDialog*>());
    // What the dialog said the file would weigh, within half again either way.
    const auto written = static_cast<double>(std::filesystem::file_size(out / "Copy.qxj"));
    // If 1,200,000 bytes were written, an estimate from 800,000 to 1,800,000 passes.
    EXPECT_LE(partial, written * 1.5) << partial << " for " << written;
    EXPECT_GE(partial, written / 1.5) << partial << " for " << written;
    QTRY_COMPARE(barText(), QStringLiteral("Exported project to Copy.qxj"));
    // Exporting must leave the open project where it was, not switch the window to the new file.
    EXPECT_EQ(db.currentPath(), DuckDbManager::normalizePath(project.string()));
    EXPECT_EQ(rowsText(db, "SELECT count(*) FROM Sales"), "3\n");
    {
        DuckDbManager exported;
        exported.openProject((out / "Copy.qxj").string());
        // "2024 Sales" is missing because it was cleared above. The lower-case "order" sorts last,
        // after the capitals.
        EXPECT_EQ(rowsText(exported, "SELECT table_name FROM duckdb_tables() WHERE schema_name = 'main' ORDER BY 1"),
                  "Q\"uote\nSales\norder\n");
        EXPECT_EQ(rowsText(exported, "SELECT name FROM qxj_meta.sql_scripts ORDER BY 1"), "Cleanup\nReport\n");
        EXPECT_EQ(rowsText(exported, "SELECT name FROM qxj_meta.flows ORDER BY 1"), "Ledger flow\nOther\n");
        EXPECT_EQ(rowsText(exported, "SELECT visualization_id FROM qxj_meta.visualizations"), "viz_1\n");
        exported.closeProject();
    }

    // The same name again: refused with the exporter's reason, the dialog as it was.
    trigger(ShellCommand::exportProject);
    // The first dialog is gone, so `dialog`, `chooser` and later `estimate` are pointed at the new
    // widgets before use.
    dialog = waitFor<ExportProjectDialog>(QStringLiteral("exportProjectDialog"));
    ASSERT_NE(dialog, nullptr);
    emit dialog->findChild<QPushButton*>(QStringLiteral("exportBrowseButton"))->clicked();
    chooser = waitFor<QFileDialog>(QStringLiteral("exportFolderChooser"));
    ASSERT_NE(chooser, nullptr);
    emit chooser->fileSelected(QString::fromStdString(out.string()));
    chooser->close();
    // Kept to show that the refused export does not touch the existing file.
    const std::string copyBytes = readFile(out / "Copy.qxj");
    // Typed with the extension this time, it still leads to the file written from plain "Copy", so
    // the extension is not doubled.
    dialog->findChild<QLineEdit*>(QStringLiteral("exportFileNameEdit"))->setText(QStringLiteral("Copy.qxj"));
    click(dialog->findChild<QPushButton*>(QStringLiteral("exportButton")));
    auto* notice = dialog->findChild<QLabel*>(QStringLiteral("exportNoticeLabel"));
    // A failure is reported in a label inside the dialog, whereas success went to the window's
    // message bar. Visibility is checked too, as the label exists before there is anything to say.
    QTRY_VERIFY(notice->isVisible() &&
                notice->text().startsWith(QStringLiteral("Export failed: A file already exists at: ")));
    EXPECT_TRUE(dialog->isVisible());
    // After a failure the dialog must be ready for another try, with the export state cleared and
    // the button enabled.
    EXPECT_FALSE(dialog->isExporting());
    EXPECT_TRUE(dialog->findChild<QPushButton*>(QStringLiteral("exportButton"))->isEnabled());
    EXPECT_EQ(readFile(out / "Copy.qxj"), copyBytes);
    saveScreenshot(dialog, kInterchangeWindowSuite, QStringLiteral("export_failed"));

    // This dialog opened with everything ticked, so one click for each kind leaves nothing
    // selected.
    for (const char* kind : {"table", "script", "flow", "visualization"}) click(dialog->sections()->headerBox(kind));
    estimate = dialog->findChild<QLabel*>(QStringLiteral("exportEstimateLabel"));
    // Even an empty selection has a positive estimate, below that of the earlier partial one.
    EXPECT_GT(estimatedBytes(estimate->text()), 0);
    EXPECT_LT(estimatedBytes(estimate->text()), partial);
    click(dialog->findChild<QPushButton*>(QStringLiteral("exportButton")));
    QTRY_COMPARE(notice->text(),
                 QStringLiteral("Select at least one table, script, flow, or visualization to export."));
    EXPECT_TRUE(notice->isVisible());
    click(dialog->findChild<QPushButton*>(QStringLiteral("exportCancelButton")));
    QTRY_VERIFY(!window->findChild<ExportProjectDialog*>());
    // Counts the entries in the folder: Copy.qxj alone, with nothing left behind by the two
    // refused attempts.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator()), 1);
}

TEST_F(InterchangeWindow, AProjectWithNothingToExportSaysSo) {
    // Two edge cases at once: the missing visualizations table must read as no visualizations, and
    // Task001 must not count as a table to export, or the dialog would open.
    open({"DROP TABLE qxj_meta.visualizations", "CREATE TABLE Task001 AS SELECT 1 AS a"});
    trigger(ShellCommand::exportProject);
    QTRY_COMPARE(barText(), QStringLiteral("This project has no tables, scripts, flows, or visualizations to export."));
    EXPECT_FALSE(window->findChild<ExportProjectDialog*>());
    // With the page state cleared the same command gives a different answer, though the database
    // is still open.
    window->pageState().setProject(std::nullopt);
    window->actions().action(ShellCommand::exportProject)->trigger();
    QTRY_COMPARE(barText(), QStringLiteral("Open a Fernhollow project first."));
}

}  // namespace
}  // namespace fernhollow::ui
