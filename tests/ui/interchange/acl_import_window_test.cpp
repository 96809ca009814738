/*
 * Drives the import from an ACL project through the main window, from the file chooser to the rows
 * or files it leaves behind. One plain test feeds the progress view hand-made reports; the fixture
 * tests open a window on a temporary project, trigger a command or tile, and answer each dialog as
 * a user would, finding it by object name. Database work runs on the window's worker thread, so
 * results are awaited rather than read at once. Tests that need the progress box on screen block
 * that worker first, act on the box, then let the queued import go.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "core/acl/acl_project_parser.h"
#include "core/interchange/interchange_fixture.h"
#include "core/shell/main_page_state.h"
#include "core/shell/shell_command.h"
#include "support/acl_import_fixture.h"
#include "support/gtest_qtry.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "interchange_window_support.h"
#include "ui/dialogs/choice_dialog.h"
#include "ui/interchange/acl_import_progress_view.h"
#include "ui/interchange/import_from_project_dialog.h"
#include "ui/interchange/project_interchange_commands.h"
#include "ui/interchange/selection_sections.h"
#include "ui/shell/busy_spinner.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/shell_actions.h"
#include "ui/sidebar/add_table_dialog.h"

namespace fernhollow::ui {
namespace {

using namespace fernhollow::testing;
using namespace fernhollow::ui::testing;

// Groups the screenshots of these tests; each saveScreenshot call here passes it along with a name
// for the single picture.
const QString kAclImportWindowSuite = QStringLiteral("interchange_acl");

// Each case is a report and what the view must make of it. The ring needs a known total: parsing
// with a total of 0 keeps the spinner, while inserting 0 of 1000 rows already shows a ring at 0%.
TEST(AclImportProgressViewScreen, ShowsTheSpinnerOrTheRingForEachReport) {
    using P = AclToQxjImportPhase;
    struct Case {
        const char* screen;
        // An empty optional means that no report has come yet, which also hides the heading; a
        // default-made report does show one.
        std::optional<AclToQxjTableImportProgress> progress;
        // The spinner is expected to be visible exactly when this is false.
        bool ring;
        // Compared only when the ring is expected, so spinner cases leave it empty.
        QString percent;
    };
    // The last three values are the total, the rows inserted and the records parsed. Parsing 1 of
    // 8 gives 12.5%, shown as 13%; inserting 2000 of 2600 gives 76.9%, shown as 77%. Parsing 9 of
    // 8 would be over 112% and has to stop at 100%.
    const Case cases[] = {
        {"progress_none", std::nullopt, false, {}},
        {"progress_preparing", AclToQxjTableImportProgress{}, false, {}},
        {"progress_parsing_unknown_total", AclToQxjTableImportProgress{P::parsingFil, "Vendors", 0, 0, 0}, false, {}},
        {"progress_parsing", AclToQxjTableImportProgress{P::parsingFil, "Vendors", 8, 0, 1}, true, "13%"},
        {"progress_parsed_over_total", AclToQxjTableImportProgress{P::parsingFil, "Vendors", 8, 0, 9}, true, "100%"},
        {"progress_inserting_none_yet", AclToQxjTableImportProgress{P::insertingRows, "Vendors", 1000, 0, 0}, true,
         "0%"},
        {"progress_inserting", AclToQxjTableImportProgress{P::insertingRows, "Vendors", 2600, 2000, 0}, true, "77%"},
        {"progress_scripts_flows", AclToQxjTableImportProgress{P::importingScriptsFlows, "", 0, 0, 0}, false, {}},
    };
    for (const Case& c : cases) {
        AclToQxjImportProgressView view;
        view.resize(420, 300);
        view.setProgress(c.progress);
        // The view has to be on screen before the checks below, because isVisible() is false for a
        // child whose window is not shown.
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        EXPECT_EQ(view.showsRing(), c.ring) << c.screen;
        EXPECT_EQ(view.spinner()->isVisible(), !c.ring) << c.screen;
        EXPECT_EQ(view.heading()->isVisible(), c.progress.has_value()) << c.screen;
        if (c.ring) { EXPECT_EQ(view.percent()->text(), c.percent) << c.screen; }
        if (!c.progress) { EXPECT_GE(view.minimumHeight(), 200); }
        saveScreenshot(&view, kAclImportWindowSuite, QString::fromLatin1(c.screen));
    }

    // A report that leaves the fraction as it was asks for no repaint of the ring.
    AclToQxjImportProgressView view;
    // 500 of 1000 and 1000 of 2000 are both one half, so the ring's picture would not change
    // between the two reports.
    view.setProgress(AclToQxjTableImportProgress{P::insertingRows, "Vendors", 1000, 500, 0});
    const int before = view.ring()->repaintRequests();
    view.setProgress(AclToQxjTableImportProgress{P::insertingRows, "Vendors", 2000, 1000, 0});
    EXPECT_EQ(view.ring()->repaintRequests(), before);
    // The text under the ring must still move on to the new counts although the ring itself is
    // left alone.
    EXPECT_EQ(view.detail()->text(), QStringLiteral("1000 of 2000 records"));
}

// The window over an open project with the interchange commands, and an ACL project to read.
class AclImportWindow : public ::testing::Test {
protected:
    // Not a SetUp override, so each test calls it first. The project already owns a table
    // "vendors"; DuckDB ignores case in table names, so an imported "Vendors" has to take another
    // name, Vendors_2. The counter in the callback records how often the command asks for a
    // reload.
    void open() {
        makeProject(project, {"CREATE TABLE vendors (own TEXT)"});
        db.openProject(project.string());
        window = std::make_unique<MainWindow>(db);
        ProjectInterchangeCommands::install(*window, [this] { ++reloads; });
        window->resize(1100, 720);
        window->showMainPage();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->pageState().setProject(project.string());
    }
    // The order matters. A test that stopped at a failed assertion may have left the worker
    // looping in holdWorker(), so `release` is set before the window is destroyed. The window goes
    // before the project is closed, and while `release`, which the worker's loop reads, still
    // exists.
    void TearDown() override {
        release = true;
        window.reset();
        if (db.isOpen()) db.closeProject();
    }
    // Callers compare the result with null before using it, since the widget may not turn up.
    template <class Widget>
    Widget* waitFor(const QString& objectName) {
        return waitForShown<Widget>(window.get(), objectName);
    }
    // Picks a file by emitting the chooser's own signal instead of typing into it. The signal goes
    // out before close(), which on its own would count as dismissing the chooser.
    void choose(const QString& chooserName, const QString& title, const std::string& file) {
        auto* chooser = waitFor<QFileDialog>(chooserName);
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->windowTitle(), title);
        emit chooser->fileSelected(QString::fromStdString(file));
        chooser->close();
    }
    void click(QWidget* widget) { clickControl(widget); }
    QString barText(QWidget* on) { return messageBarText(on); }
    // Reads the summary and also closes its box, so it is called once per finished import. If no
    // box appears it returns an empty string, and the caller's comparison then fails instead of a
    // null pointer being used.
    QString completeText() {
        auto* complete = waitFor<QDialog>(QStringLiteral("importCompleteDialog"));
        if (!complete) return {};
        const QString text = complete->findChild<QLabel*>(QStringLiteral("importCompleteMessage"))->text();
        saveScreenshot(complete, kAclImportWindowSuite, QStringLiteral("import_complete"));
        complete->close();
        return text;
    }
    // Holds the database worker until `release`: what is posted after it waits.
    void holdWorker() {
        // Cleared before the post: were it still true when the worker reached the loop, the loop
        // would end at once and hold nothing.
        release = false;
        window->databaseWorker().post(
            [this](DuckDbManager&) {
                while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            },
            window.get());
    }

    TempDir dir;
    std::filesystem::path project = dir / "Audit 2024.qxj";
    AclImportFixture acl;
    // Declared before the window that is built on it, so it also outlives the window.
    DuckDbManager db;
    std::unique_ptr<MainWindow> window;
    // Written by the test's thread and read by the worker, hence atomic. It starts as true because
    // nothing is held until holdWorker() is called.
    std::atomic<bool> release{true};
    // Expected to be 1 after an import that succeeded and 0 after one that was canceled.
    int reloads = 0;
};

// Follows a full import with the cancel question answered by "No" on the way. The test ticks
// nothing itself, so the summary also shows that the importable items start out selected.
TEST_F(AclImportWindow, TheImportCommandBringsTablesScriptsAndFlowsOfAnAclProject) {
    open();
    window->actions().action(ShellCommand::importFromProject)->trigger();
    choose(QStringLiteral("importProjectChooser"), QStringLiteral("Select Project to Import From"), acl.path());
    auto* dialog = waitFor<ImportFromProjectDialog>(QStringLiteral("importFromProjectDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("importSourceLabel"))->text(), QStringLiteral("Source: Audit.ACL"));
    // Item boxes are looked up by kind and name joined with a colon.
    ASSERT_NE(dialog->sections()->itemBox("table:Vendors"), nullptr);
    ASSERT_NE(dialog->sections()->itemBox("script:Clean"), nullptr);
    ASSERT_NE(dialog->sections()->itemBox("flow:Year end"), nullptr);
    saveScreenshot(dialog, kAclImportWindowSuite, QStringLiteral("acl_selection"));

    // While the worker is held the progress box shows the first report and can be asked to cancel.
    holdWorker();
    click(dialog->findChild<QPushButton*>(QStringLiteral("importSelectedButton")));
    auto* progress = waitFor<AclImportProgressDialog>(QStringLiteral("aclImportProgressDialog"));
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->windowTitle(), QStringLiteral("Importing from ACL project"));
    EXPECT_EQ(progress->view()->heading()->text(), QStringLiteral("Preparing import\u2026"));
    // The import button is off while an import is under way, so a second one cannot be started
    // from the same dialog.
    EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("importSelectedButton"))->isEnabled());
    saveScreenshot(progress, kAclImportWindowSuite, QStringLiteral("acl_progress_preparing"));
    // Escape normally rejects a QDialog; here it must leave the progress box open.
    QTest::keyClick(progress, Qt::Key_Escape);
    EXPECT_TRUE(progress->isVisible());

    // "No" leaves the import running.
    click(progress->findChild<QPushButton*>(QStringLiteral("aclImportCancelButton")));
    auto* question = waitFor<ChoiceDialog>(QStringLiteral("cancelAclImportDialog"));
    ASSERT_NE(question, nullptr);
    saveScreenshot(question, kAclImportWindowSuite, QStringLiteral("acl_cancel_question"));
    click(question->findChild<QPushButton*>(QStringLiteral("cancelImportNoButton")));
    // Waits until the question is gone before the worker is let go, so the import cannot finish
    // underneath an open question.
    QTRY_VERIFY(!window->findChild<ChoiceDialog*>(QStringLiteral("cancelAclImportDialog")));
    release = true;

    EXPECT_EQ(completeText(), QStringLiteral("Successfully imported:\n\u2022 1 table\n\u2022 1 script\n\u2022 1 flow"));
    // findChild also returns hidden widgets, so a null result shows that the dialogs were
    // destroyed and not merely hidden.
    EXPECT_FALSE(window->findChild<ImportFromProjectDialog*>());
    EXPECT_FALSE(window->findChild<AclImportProgressDialog*>());
    EXPECT_EQ(reloads, 1);
    // The suffixed name leaves the project's own "vendors" table in place. Ordering by rowid
    // compares the rows in the order they were inserted.
    EXPECT_EQ(rowsText(db, "SELECT Vendor, Amount, Count FROM Vendors_2 ORDER BY rowid"),
              "O'Brien|123.45|42\nZeta|-7.5|0\nBlank|0|0\n");
    EXPECT_EQ(rowsText(db, "SELECT name FROM qxj_meta.sql_scripts"), "Clean\n");
}

// The cancel is confirmed while the worker is still held, so the import meets the request as soon
// as it gets its turn. That makes the outcome independent of how fast the import would run.
TEST_F(AclImportWindow, YesCancelsTheImportAndTheSelectionStaysForAnotherTry) {
    open();
    window->actions().action(ShellCommand::importFromProject)->trigger();
    choose(QStringLiteral("importProjectChooser"), QStringLiteral("Select Project to Import From"), acl.path());
    auto* dialog = waitFor<ImportFromProjectDialog>(QStringLiteral("importFromProjectDialog"));
    ASSERT_NE(dialog, nullptr);
    holdWorker();
    click(dialog->findChild<QPushButton*>(QStringLiteral("importSelectedButton")));
    auto* progress = waitFor<AclImportProgressDialog>(QStringLiteral("aclImportProgressDialog"));
    ASSERT_NE(progress, nullptr);
    click(progress->findChild<QPushButton*>(QStringLiteral("aclImportCancelButton")));
    auto* question = waitFor<ChoiceDialog>(QStringLiteral("cancelAclImportDialog"));
    ASSERT_NE(question, nullptr);
    click(question->findChild<QPushButton*>(QStringLiteral("cancelImportYesButton")));
    release = true;

    QTRY_COMPARE(barText(dialog), QStringLiteral("Import canceled"));
    EXPECT_EQ(MessageBar::current(dialog)->kind(), MessageBar::Kind::warning);
    QTRY_VERIFY(!window->findChild<AclImportProgressDialog*>());
    EXPECT_TRUE(dialog->isVisible());
    saveScreenshot(dialog, kAclImportWindowSuite, QStringLiteral("acl_import_canceled"));
    // ILIKE ignores case, so a leftover table would be found however its name is written.
    EXPECT_EQ(rowsText(db, "SELECT count(*) FROM duckdb_tables() WHERE table_name ILIKE 'vendors_2'"), "0\n");
    EXPECT_EQ(reloads, 0);

    // A new try runs with a fresh token.
    click(dialog->findChild<QPushButton*>(QStringLiteral("importSelectedButton")));
    EXPECT_EQ(completeText(), QStringLiteral("Successfully imported:\n\u2022 1 table\n\u2022 1 script\n\u2022 1 flow"));
}

// Enters through the Add Table dialog instead of the shell command. The same selection dialog
// opens with another title and without the script and flow sections.
TEST_F(AclImportWindow, AddTablesAclProjectTileImportsTablesOnly) {
    open();
    auto* grid = new AddTableDialog(window.get());
    // Created with new and owned by the window; the attribute deletes it as soon as it closes.
    grid->setAttribute(Qt::WA_DeleteOnClose);
    grid->open();
    QToolButton* tile = grid->tile("import_acl");
    ASSERT_NE(tile, nullptr);
    // Clicking a disabled button does nothing, so this check gives a clearer failure than a
    // chooser that never appears.
    ASSERT_TRUE(tile->isEnabled());
    tile->click();
    choose(QStringLiteral("importProjectChooser"), QStringLiteral("Select ACL Project to Import Tables From"),
           acl.path());
    auto* dialog = waitFor<ImportFromProjectDialog>(QStringLiteral("importFromProjectDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(),
              QStringLiteral("Import Tables from Another Project"));
    EXPECT_EQ(dialog->sections()->headerBox("script"), nullptr);
    EXPECT_EQ(dialog->sections()->headerBox("flow"), nullptr);
    saveScreenshot(dialog, kAclImportWindowSuite, QStringLiteral("acl_tables_only"));
    // Loose has no data file and Empty no records: only Vendors comes over.
    click(dialog->findChild<QPushButton*>(QStringLiteral("importSelectedButton")));
    EXPECT_EQ(completeText(), QStringLiteral("Successfully imported:\n\u2022 1 table"));
    EXPECT_EQ(rowsText(db, "SELECT count(*) FROM qxj_meta.sql_scripts"), "0\n");
}

// Here the target is an ACL project on disk, not the database, so the checks read its files back
// through the parser.
TEST_F(AclImportWindow, InAclModeTablesOfAnotherAclProjectAreCopiedIntoTheOpenOne) {
    open();
    TempDir targetDir;
    const std::string target = (targetDir / "Target.ACL").string();
    // The target gets a Vendors table of its own with an empty data file. The incoming Vendors
    // must therefore become Vendors_2 in both the project and the folder.
    writeFile(target, std::string("@ACL1800\n") + AclImportFixture::kVendorsLayout +
                          "^FORMAT   Vendors Vendors \"\" \"Vendors.fil\" 0 ASCII\n");
    writeFile(targetDir / "Vendors.fil", "");
    window->pageState().resetForMode(AppMode::ACL_Analytics);
    // Without an ACL project the command has nothing to import into: it reports that in the
    // window's message bar.
    window->pageState().setAclProject(std::nullopt);
    window->actions().action(ShellCommand::importFromProject)->trigger();
    QTRY_COMPARE(barText(window.get()), QStringLiteral("No ACL project is currently open"));

    window->pageState().setAclProject(target);
    window->actions().action(ShellCommand::importFromProject)->trigger();
    choose(QStringLiteral("importAclProjectChooser"), QStringLiteral("Select ACL Project to Import From"), acl.path());
    auto* dialog = waitFor<ImportFromProjectDialog>(QStringLiteral("importFromProjectDialog"));
    ASSERT_NE(dialog, nullptr);
    saveScreenshot(dialog, kAclImportWindowSuite, QStringLiteral("acl_mode_selection"));
    click(dialog->findChild<QPushButton*>(QStringLiteral("importSelectedButton")));

    // Loose has no data file: counted as an error, the other two are copied.
    EXPECT_EQ(completeText(), QStringLiteral("Successfully imported:\n\u2022 2 tables"));
    EXPECT_EQ(barText(window.get()), QStringLiteral("Some items failed to import: 1 error(s). Check console for details."));
    // The copied data file must match the source records byte for byte.
    EXPECT_EQ(readFile(targetDir / "Vendors_2.fil"), AclImportFixture::vendorRecords());
    EXPECT_TRUE(std::filesystem::exists(targetDir / "Empty.fil"));
    EXPECT_FALSE(std::filesystem::exists(targetDir / "Loose.fil"));
    const auto tables = AclProjectParser::getTableNames(target);
    // The target's own Vendors plus the two copied tables; Loose must not be listed.
    EXPECT_EQ(tables, (std::vector<std::string>{"Empty", "Vendors", "Vendors_2"}));
    const auto dataFiles = AclProjectParser::getDataFilePaths(target);
    // Checked first because at() throws when the key is missing.
    ASSERT_TRUE(dataFiles.count("Vendors_2"));
    EXPECT_EQ(std::filesystem::path(dataFiles.at("Vendors_2")).filename(), "Vendors_2.fil");
    ASSERT_TRUE(AclProjectParser::getTable(target, "Vendors_2").has_value());
    EXPECT_EQ(AclProjectParser::getTable(target, "Vendors_2")->fields.size(), 5u);
}

}  // namespace
}  // namespace fernhollow::ui
