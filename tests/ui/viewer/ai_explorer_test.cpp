// The AI explorer view on a real window: SQL typed by the user is previewed, refused when it is not
// one SELECT, and saved as a table or a script.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "core/shell/main_page_state.h"
#include "core/shell/shell_command.h"
#include "support/gtest_qtry.h"
#include "support/ui_screenshots.h"
#include "viewer_project.h"
#include "ui/shell/main_window.h"
#include "ui/shell/shell_actions.h"
#include "ui/sidebar/sidebar_controller.h"
#include "ui/sidebar/sidebar_dialogs.h"
#include "ui/viewer/ai_explorer_view.h"
#include "ui/viewer/unified_table_viewer.h"

namespace fernhollow {
namespace {

// Drives the AI explorer through a real main window, on a project whose Ledger table has 1000
// predictable rows. The fixture opens the project, waits for the sidebar to reload and then
// triggers the explorer's action, so each test starts with that view requested. SQL goes in
// through run(), which returns when the preview ends, and the tests then read the view's state and
// query the database directly to check what was written. Signal spies are created before the
// action they watch, because the signal may come before the wait begins.
const QString kAiExplorerSuite = QStringLiteral("viewer");
using testing::scalar;

class AiExplorerTest : public ::testing::Test {
protected:
    // The amounts cycle through 0 to 49, so a filter on amount has a known count: 41 to 49 is nine
    // values, each occurring 20 times, which gives 180 rows.
    AiExplorerTest()
        : project("Explorer.qxj", "CREATE TABLE Ledger AS SELECT range + 1 AS id, 'V' || (range % 9) AS vendor, "
                                  "(range % 50)::DECIMAL(18,2) AS amount FROM range(1000)") {
        window = std::make_unique<ui::MainWindow>(DuckDbManager::instance());
        window->resize(1400, 860);
        sidebar = ui::SidebarController::install(*window);
        view = ui::AiExplorerView::install(*window, *sidebar);
        // Has to exist before setProject, or a reload that ends early would go uncounted.
        QSignalSpy reloaded(sidebar, &ui::SidebarController::reloaded);
        window->pageState().setProject(project.path);
        window->showMainPage();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // wait() only reacts to a new signal, so the count is checked first; otherwise a reload
        // that had already ended would cost the full timeout and fail.
        EXPECT_TRUE(reloaded.count() > 0 || reloaded.wait(5000));
        window->actions().action(ShellCommand::openAiExplorer)->trigger();
    }
    ~AiExplorerTest() override { window.reset(); }

    // Types the SQL, presses "Rerun edited SQL" and waits for the preview to end.
    void run(const QString& sql) {
        view->sqlEditor()->setFocus();
        view->sqlEditor()->selectAll();
        QTest::keyClicks(view->sqlEditor(), sql);
        ASSERT_TRUE(view->rerunButton()->isVisible());
        QSignalSpy finished(view, &ui::AiExplorerView::previewFinished);
        QTest::mouseClick(view->rerunButton(), Qt::LeftButton);
        ASSERT_TRUE(finished.count() > 0 || finished.wait(10000));
    }
    // Returns the name dialog now on screen, or null. Hidden ones are skipped, since a dialog used
    // earlier may still be a child of the window.
    ui::NameDialog* nameDialog() {
        for (auto* dialog : window->findChildren<ui::NameDialog*>())
            if (dialog->isVisible()) return dialog;
        return nullptr;
    }

    // Declared before the window, so it is built first, when the constructor needs its path, and
    // destroyed last.
    testing::ViewerProject project;
    std::unique_ptr<ui::MainWindow> window;
    ui::SidebarController* sidebar = nullptr;
    ui::AiExplorerView* view = nullptr;
};

TEST_F(AiExplorerTest, TypedSqlIsPreviewedAndItsFullResultSavedAsATable) {
    ASSERT_EQ(window->pageState().viewMode(), UiViewMode::AI_Explorer);
    QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), 5000);
    EXPECT_TRUE(view->submitButton()->isEnabled());
    EXPECT_FALSE(view->saveTableButton()->isEnabled());
    testing::saveScreenshot(window.get(), kAiExplorerSuite, QStringLiteral("ai_explorer_empty"));

    run(QStringLiteral("SELECT id, vendor FROM Ledger WHERE amount > 40 ORDER BY id"));
    ASSERT_TRUE(view->resultViewer());
    QTRY_COMPARE_WITH_TIMEOUT(view->resultViewer()->rowCountText(), QStringLiteral("Preview max 200 rows"), 5000);
    // 180 rows qualify; the preview holds all of them.
    EXPECT_EQ(view->resultViewer()->grid()->model()->rowCount(), std::stoi(scalar("SELECT count(*) FROM Ledger WHERE amount > 40")));
    EXPECT_TRUE(view->saveTableButton()->isEnabled());
    EXPECT_EQ(view->findChild<QLabel*>("aiSqlTitle")->text(), QStringLiteral("Edit SQL as run"));
    testing::saveScreenshot(window.get(), kAiExplorerSuite, QStringLiteral("ai_explorer_preview"));

    // An edit not run yet cannot be saved: the table is built from what was previewed.
    QTest::keyClicks(view->sqlEditor(), QStringLiteral(" LIMIT 1"));
    EXPECT_FALSE(view->saveTableButton()->isEnabled());
    EXPECT_TRUE(view->rerunButton()->isVisible());
    view->sqlEditor()->undo();
    QTRY_VERIFY_WITH_TIMEOUT(view->saveTableButton()->isEnabled(), 5000);

    QTest::mouseClick(view->saveTableButton(), Qt::LeftButton);
    ui::NameDialog* dialog = nullptr;
    // The macro evaluates its expression repeatedly, so the assignment inside it keeps looking
    // until the dialog appears.
    QTRY_VERIFY_WITH_TIMEOUT((dialog = nameDialog()) != nullptr, 5000);
    EXPECT_TRUE(dialog->field()->text().startsWith(QStringLiteral("AI_Explorer_Result_")));
    dialog->field()->setText(QStringLiteral("High Amounts"));
    QSignalSpy saved(view, &ui::AiExplorerView::saved);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(saved.count() > 0 || saved.wait(10000));
    EXPECT_EQ(scalar("SELECT count(*) FROM \"High Amounts\""), scalar("SELECT count(*) FROM Ledger WHERE amount > 40"));
    EXPECT_EQ(scalar("SELECT count(*) FROM qxj_meta.command_log WHERE source = 'AI Explorer SQL' AND "
                     "command_text LIKE 'CREATE OR REPLACE TABLE \"High Amounts\"%'"),
              "1");

    // The script keeps the request in its header and creates a table from the same query.
    view->promptField()->setPlainText(QStringLiteral("amounts over 40"));
    QTest::mouseClick(view->saveScriptButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT((dialog = nameDialog()) != nullptr, 5000);
    dialog->field()->setText(QStringLiteral("Over forty"));
    // A fresh spy is needed: the earlier one already counted the table's save and would pass at
    // once.
    QSignalSpy scripted(view, &ui::AiExplorerView::saved);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(scripted.count() > 0 || scripted.wait(10000));
    const std::string body = scalar("SELECT body FROM qxj_meta.sql_scripts WHERE name = 'Over forty'");
    EXPECT_NE(body.find("-- User query:\n--   amounts over 40\n--\nCREATE OR REPLACE TABLE \"AI_Created_"), std::string::npos) << body;
    EXPECT_NE(body.find("SELECT id, vendor FROM Ledger WHERE amount > 40 ORDER BY id\n);"), std::string::npos) << body;
}

TEST_F(AiExplorerTest, AnythingButOneSelectIsRefusedAndTheTablesStayIntact) {
    QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), 5000);
    struct Case {
        const char* sql;
        const char* errorStart;
    };
    // The first two are turned down by the statement check, the second merely for the word delete
    // inside a string literal. The last two pass that check and fail as queries.
    const Case cases[] = {
        {"DELETE FROM Ledger", "Only SELECT (or WITH \xE2\x80\xA6 SELECT) queries can be run here."},
        {"SELECT * FROM Ledger WHERE vendor = 'delete me'", "Only SELECT"},
        // Would close the preview's parenthesis and comment its LIMIT away.
        {"SELECT * FROM Ledger) x --", "Query failed: "},
        {"SELECT * FROM no_such_table", "Query failed: "},
    };
    for (const Case& c : cases) {
        run(QString::fromUtf8(c.sql));
        // An ASSERT, because the next line dereferences the error.
        ASSERT_TRUE(view->errorText()) << c.sql;
        // rfind with position 0 can only match at the start, so this is a prefix test.
        EXPECT_EQ(view->errorText()->rfind(c.errorStart, 0), 0u) << c.sql << ": " << *view->errorText();
        EXPECT_EQ(view->resultViewer(), nullptr) << c.sql;
        EXPECT_FALSE(view->saveTableButton()->isEnabled()) << c.sql;
    }
    // The label still shows the last case, the missing table.
    EXPECT_EQ(view->findChild<QLabel*>("aiError")->text().toStdString().rfind("Query failed: ", 0), 0u);
    testing::saveScreenshot(window.get(), kAiExplorerSuite, QStringLiteral("ai_explorer_refused"));
    EXPECT_EQ(scalar("SELECT count(*) FROM Ledger"), "1000");

    // Leaving the view forgets the SQL and the error.
    window->pageState().setViewMode(UiViewMode::Blank);
    EXPECT_TRUE(view->sqlEditor()->toPlainText().isEmpty());
    EXPECT_FALSE(view->errorText());
}

}  // namespace
}  // namespace fernhollow
