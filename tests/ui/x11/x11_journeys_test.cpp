// The assembled application under a private X server, driven by real pointer and keyboard events
// (XTest): what a person at a display meets, which events sent straight to widgets never show.
// Each step ends in what the project or the window holds, and a screenshot of the whole screen
// under screens/x11/.

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/flow_canvas/flow_model.h"
#include "core/flow_canvas/task_palette.h"
#include "core/shell/main_page_state.h"
#include "core/shell/shell_command.h"
#include "core/sql_utils/flow_task_table_names.h"
#include "support/fake_crontab.h"
#include "support/gtest_qtry.h"
#include "support/test_support.h"
#include "support/xvfb_session.h"
#include "ui/fit/fit_checks.h"
#include "ui/canvas/flow_canvas_view.h"
#include "ui/canvas/flow_workspace_view.h"
#include "ui/assembly/application_assembly.h"
#include "ui/page/flow_file_controller.h"
#include "ui/page/flow_page.h"
#include "ui/runs/flow_run_controller.h"
#include "ui/shell/main_page_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/shell_actions.h"
#include "ui/shell/start_screen.h"
#include "ui/shell/start_screen_parts.h"
#include "ui/sidebar/project_sidebar_view.h"
#include "ui/sidebar/sidebar_controller.h"
#include "ui/sidebar/sidebar_tile_list.h"

namespace fernhollow::ui {
namespace {

// A project with a small ledger and two scripts, open in the assembled window on the X server.
class X11Journey : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fernhollow::testing::XvfbServer::running()) GTEST_SKIP() << "Xvfb could not start";
        ASSERT_TRUE(input.ok()) << "the X server offers no XTest";
        path = (dir / "Field work.qxj").string();
        db.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(db);
        db.execute("CREATE TABLE Ledger AS SELECT range AS id, 'V' || (range % 4) AS vendor_name, "
                   "CAST(range * 10.5 AS DOUBLE) AS amount FROM range(40)");
        // Enough tables that the table list scrolls.
        for (const char* other : {"Invoices", "Payments", "Refunds", "Staff", "Vendors", "Write_offs"})
            db.execute(std::string("CREATE TABLE ") + other + " AS SELECT 1 AS n");
        addScript("100", "Big amounts", "CREATE OR REPLACE TABLE Big AS SELECT * FROM Ledger WHERE amount > 30;");
        // A statement that runs for minutes unless it is interrupted, then two that must not run after a Stop.
        addScript("101", "Long check",
                  "CREATE OR REPLACE TABLE Slow AS SELECT sum(a.range * b.range) AS s FROM range(200000) a, range(200000) b;\n"
                  "CREATE OR REPLACE TABLE After1 AS SELECT 1 AS x;\n"
                  "CREATE OR REPLACE TABLE After2 AS SELECT 2 AS x;");
        db.closeProject();
        startApp();
    }
    void TearDown() override {
        app.reset();
        db.closeProject();
    }
    void addScript(const std::string& id, const std::string& name, const std::string& body) {
        db.execute("INSERT INTO qxj_meta.sql_scripts (script_id, name, engine, body, created_at, updated_at, is_favorite) "
                   "VALUES ('" + id + "', '" + name + "', 'duckdb', '" + body + "', now(), now(), false)");
    }
    void startApp() {
        app = std::make_unique<ApplicationAssembly>(
            ApplicationAssembly::Inputs{db, path, "/bin/false", std::make_shared<fernhollow::testing::FakeCrontab>()});
        app->window().setGeometry(0, 0, 1280, 820);
        app->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
        app->window().activateWindow();
        QTRY_VERIFY(app->window().isActiveWindow());
        QTRY_VERIFY(row(SidebarItemKind::table, "Ledger") >= 0);
        shot(QStringLiteral("00_project_open"));
        skipWelcome();
    }
    // The first start of a process offers the guided tour (once: the answer is kept); the user
    // says Skip, as the window waits for an answer.
    void skipWelcome() {
        auto* skip = waitFor<QAbstractButton>(QStringLiteral("ftxWelcomeSkip"), 3000);
        if (!skip) return;
        click(skip);
        QTRY_VERIFY(!skip->isVisible());
    }

    SidebarTileList* list(SidebarItemKind kind) const { return app->sidebar().view()->list(kind); }
    int row(SidebarItemKind kind, const std::string& name) const {
        const auto& items = list(kind)->tileModel()->items();
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].name == name) return static_cast<int>(i);
        }
        return -1;
    }
    QPoint tileOnScreen(SidebarItemKind kind, const std::string& name) const {
        auto* tiles = list(kind);
        return tiles->viewport()->mapToGlobal(tiles->tileRect(row(kind, name)).center());
    }
    QPoint canvasOnScreen(QPoint at) const { return app->workspace().canvas()->viewport()->mapToGlobal(at); }
    static QPoint centre(const QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); }

    template <class Widget>
    static Widget* waitFor(const QString& objectName, int timeout = 15000) {
        Widget* found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    if (!top->isVisible()) continue;
                    if ((found = top->findChild<Widget*>(objectName)) != nullptr && found->isVisible()) return true;
                }
                found = nullptr;
                return false;
            },
            timeout);
        return found;
    }
    // Clicks the widget where a person would, and lets the window take the events.
    void click(const QWidget* widget) { input.click(centre(widget)); }

    // The whole X screen, as a person sees it.
    void shot(const QString& name) {
        QCoreApplication::processEvents();
        const QString folder = QStringLiteral(FERNHOLLOW_BINARY_DIR "/screens/x11");
        QDir().mkpath(folder);
        QGuiApplication::primaryScreen()->grabWindow(0).save(folder + QStringLiteral("/") + name + QStringLiteral(".png"));
    }

    QPoint tileOnCanvas(const std::string& taskId) const {
        const AnalyticsTask* task = app->flow().task(taskId);
        const QPoint at = app->workspace().canvas()->mapFromScene(QPointF(task->position.x + 78, task->position.y + 60));
        return canvasOnScreen(at);
    }
    // A click on the task's tile; the editor it opens.
    QWidget* openEditor(const std::string& taskId) {
        input.click(tileOnCanvas(taskId));
        auto* save = waitFor<QPushButton>(QStringLiteral("saveButton"));
        return save ? save->window() : nullptr;
    }
    // An Extract Data task after the ledger's Open Table, its editor opened with a click and its
    // filter field focused with another; the editor, or null.
    QWidget* extractEditorWithFilterFocused(std::string& extract) {
        const std::string open = flowWithLedger();
        // The ledger's fields are read before a person could connect and click.
        if (!QTest::qWaitFor([this, &open] { return !app->flow().task(open)->outputFieldList.empty(); }, 5000)) return nullptr;
        extract = app->flow().addTask(*TaskPalette::find("Extract Data"), Point{420, 160});
        if (!app->flow().connectTasks(open, extract)) return nullptr;
        QWidget* editor = openEditor(extract);
        auto* text = editor ? waitFor<QPlainTextEdit>(QStringLiteral("formulaText")) : nullptr;
        if (!text) return nullptr;
        click(text);
        return QTest::qWaitFor([text] { return text->hasFocus(); }) ? editor : nullptr;
    }
    // A flow holding an Open Table of the ledger, and the id of its task.
    std::string flowWithLedger() {
        createFlow(QStringLiteral("Review"));
        return app->flow().addTableTask("Ledger", Point{120, 160});
    }

    // A new visual flow through the sidebar's "+" and its name dialog, typed.
    void createFlow(const QString& name) {
        auto* add = app->sidebar().view()->findChild<QToolButton*>(QStringLiteral("sidebarAdd_VisualFlows"));
        ASSERT_NE(add, nullptr);
        // The window's first click after start can land while it is still settling; a person
        // whose click opened nothing clicks again.
        QLineEdit* edit = nullptr;
        for (int attempt = 0; attempt < 3 && !edit; ++attempt) {
            click(add);
            edit = waitFor<QLineEdit>(QStringLiteral("flowNameEdit"), 4000);
        }
        ASSERT_NE(edit, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(edit->hasFocus(), 15000);
        input.type(name);
        QTRY_COMPARE(edit->text(), name);
        click(edit->window()->findChild<QPushButton*>(QStringLiteral("createButton")));
        QTRY_VERIFY(app->workspace().canvas()->isVisible() && row(SidebarItemKind::flow, name.toStdString()) >= 0);
    }

    fernhollow::testing::TempDir dir;
    std::string path;
    DuckDbManager& db = DuckDbManager::instance();
    fernhollow::testing::XInput input;
    std::unique_ptr<ApplicationAssembly> app;
};

TEST_F(X11Journey, ATableAndAScriptDraggedFromTheSidebarArePlacedOnTheCanvas) {
    ASSERT_NO_FATAL_FAILURE(createFlow(QStringLiteral("Drags")));
    shot("drag_01_new_flow");
    FlowModel& flow = app->flow();

    input.drag(tileOnScreen(SidebarItemKind::table, "Ledger"), canvasOnScreen(QPoint(260, 180)));
    QTRY_VERIFY(flow.tasks().size() == 1u);
    EXPECT_EQ(flow.tasks().front().type, "Open Table");
    EXPECT_EQ(flow.tasks().front().inputData, "Ledger");
    shot("drag_02_table_dropped");

    input.drag(tileOnScreen(SidebarItemKind::script, "Big amounts"), canvasOnScreen(QPoint(560, 180)));
    QTRY_VERIFY(flow.tasks().size() == 2u);
    EXPECT_EQ(flow.tasks().back().type, "Do SCRIPT");
    shot("drag_03_script_dropped");
}


TEST_F(X11Journey, TheToolbarStopInterruptsARunningScriptAndItsLaterStatementsDoNotRun) {
    auto* scripts = list(SidebarItemKind::script);
    ASSERT_GE(row(SidebarItemKind::script, "Long check"), 0);
    const QPoint at = tileOnScreen(SidebarItemKind::script, "Long check");
    input.click(at);
    input.click(at);  // a double click opens the script
    auto* text = waitFor<QPlainTextEdit>(QStringLiteral("sqlText"));
    ASSERT_NE(text, nullptr);
    QTRY_VERIFY(text->toPlainText().startsWith(QStringLiteral("CREATE OR REPLACE TABLE Slow")));
    (void)scripts;

    click(waitFor<QPushButton>(QStringLiteral("scriptSaveRunButton")));
    QTRY_VERIFY(app->window().pageState().isScriptRunning());
    QAbstractButton* stop = nullptr;
    QTRY_VERIFY((stop = app->window().findChild<QAbstractButton*>(QStringLiteral("pill_stopRun"))) != nullptr &&
                stop->isVisible() && stop->isEnabled());
    shot("stop_01_script_running");
    click(stop);
    const bool ended = QTest::qWaitFor([&] { return !app->window().pageState().isScriptRunning(); }, 10000);
    shot("stop_02_script_stopped");
    ASSERT_TRUE(ended) << "the run did not end after the Stop";
    QTRY_VERIFY(row(SidebarItemKind::table, "Ledger") >= 0);
    EXPECT_LT(row(SidebarItemKind::table, "Slow"), 0);
    EXPECT_LT(row(SidebarItemKind::table, "After1"), 0);
    EXPECT_LT(row(SidebarItemKind::table, "After2"), 0);
}

TEST_F(X11Journey, ADropDownOpensToItsRowsEveryTime) {
    const std::string open = flowWithLedger();
    ASSERT_FALSE(open.empty());
    QWidget* editor = openEditor(open);
    ASSERT_NE(editor, nullptr);
    auto* tables = editor->findChild<QComboBox*>(QStringLiteral("tableChoice"));
    ASSERT_NE(tables, nullptr);
    QTRY_VERIFY(tables->count() >= 7);
    for (int opening = 1; opening <= 3; ++opening) {
        click(tables);
        QTRY_VERIFY(tables->view()->isVisible());
        QTRY_VERIFY(ui::testing::wholeRowsShowing(tables) >= 5);
        shot(QStringLiteral("dropdown_%1_open").arg(opening));
        input.key("Escape");
        QTRY_VERIFY(!tables->view()->isVisible());
    }
}

TEST_F(X11Journey, TheFormulaListOpensOnNamesNotOnFinishedWordsAndClosesOnAClickElsewhere) {
    std::string extract;
    QWidget* editor = extractEditorWithFilterFocused(extract);
    ASSERT_NE(editor, nullptr);
    auto* text = editor->findChild<QPlainTextEdit*>(QStringLiteral("formulaText"));
    auto* panel = editor->window()->findChild<QWidget*>(QStringLiteral("suggestionPanel"));
    ASSERT_NE(panel, nullptr);
    // The automatic output is named as the table the run writes, which stays with the stored flow.
    const auto flowId = app->window().pageState().currentFlowId();
    ASSERT_TRUE(flowId);
    const QString table = QString::fromStdString(flowTaskTableName(app->flow().task(extract)->name, flowId));
    QStringList notes;
    for (auto* label : editor->findChildren<QLabel*>()) {
        if (label->text().startsWith(QStringLiteral("Output is named"))) notes << label->text();
    }
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes.front().contains(QStringLiteral("\"") + table + QStringLiteral("\""))) << notes.front().toStdString();
    EXPECT_FALSE(notes.front().contains(QStringLiteral("cleared at session end")));

    // A field's first letters offer it.
    input.type(QStringLiteral("vendor_na"));
    QTRY_COMPARE(text->toPlainText(), QStringLiteral("vendor_na"));
    QTRY_VERIFY(panel->isVisible());
    shot("formula_01_field_offered");
    // A finished test for nothing offers nothing.
    input.type(QStringLiteral("me IS NULL"));
    QTRY_COMPARE(text->toPlainText(), QStringLiteral("vendor_name IS NULL"));
    QTRY_VERIFY(!panel->isVisible());
    shot("formula_02_is_null");

    // Open again, then a click on the editor's background (which takes no focus) closes it.
    input.type(QStringLiteral(" OR amou"));
    QTRY_COMPARE(text->toPlainText(), QStringLiteral("vendor_name IS NULL OR amou"));
    QTRY_VERIFY(panel->isVisible());
    auto* title = editor->findChild<QWidget*>(QStringLiteral("editorTitle"));
    input.click(title ? centre(title) : editor->mapToGlobal(QPoint(editor->width() / 2, 12)));
    QTRY_VERIFY(!panel->isVisible());
    shot("formula_03_closed_by_click");
}

TEST_F(X11Journey, RunStatesSurviveClosingAndReopeningTheProject) {
    FlowModel& flow = app->flow();
    // The filter typed in the editor and saved there.
    std::string extract;
    QWidget* editor = extractEditorWithFilterFocused(extract);
    ASSERT_NE(editor, nullptr);
    auto* text = editor->findChild<QPlainTextEdit*>(QStringLiteral("formulaText"));
    input.type(QStringLiteral("amount > 30"));
    QTRY_COMPARE(text->toPlainText(), QStringLiteral("amount > 30"));
    click(editor->findChild<QPushButton*>(QStringLiteral("saveButton")));
    QTRY_COMPARE(flow.task(extract)->filter, std::string("amount > 30"));

    QSignalSpy finished(&app->runs(), &FlowRunController::runFinished);
    QAbstractButton* run = nullptr;
    QTRY_VERIFY((run = app->window().findChild<QAbstractButton*>(QStringLiteral("pill_runFlow"))) != nullptr && run->isEnabled());
    click(run);
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 20000);
    QTRY_COMPARE(flow.task(extract)->status, TaskStatus::completed);
    shot("reopen_00_run");
    app->window().actions().action(ShellCommand::saveFlow)->trigger();
    QTRY_VERIFY(app->window().pageState().isSaved());
    shot("reopen_01_run_and_saved");

    app->window().actions().action(ShellCommand::closeProject)->trigger();
    StartScreen* start = app->window().startScreen();
    QTRY_VERIFY_WITH_TIMEOUT(start->isVisible(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!start->isLoadingRecents() && !start->recents().empty(), 10000);
    WelcomeRecentProjectRow* recent = nullptr;
    for (auto* candidate : start->findChildren<WelcomeRecentProjectRow*>()) {
        if (candidate->isVisible() && DuckDbManager::samePath(candidate->entry().path, path)) recent = candidate;
    }
    ASSERT_NE(recent, nullptr);
    click(recent);
    QTRY_VERIFY_WITH_TIMEOUT(app->window().mainPage()->isVisible() && row(SidebarItemKind::flow, "Review") >= 0, 10000);
    QSignalSpy loaded(&app->page().files(), &FlowFileController::flowLoaded);
    const QPoint tile = tileOnScreen(SidebarItemKind::flow, "Review");
    input.click(tile);
    input.click(tile);
    QTRY_VERIFY_WITH_TIMEOUT(loaded.count() >= 1, 10000);
    ASSERT_EQ(app->flow().tasks().size(), 2u);
    for (const AnalyticsTask& task : app->flow().tasks()) {
        EXPECT_EQ(task.status, TaskStatus::completed) << task.name;
    }
    shot("reopen_02_states_kept");
}

}  // namespace
}  // namespace fernhollow::ui
