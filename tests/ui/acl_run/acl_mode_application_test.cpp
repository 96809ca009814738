// The ACL mode in the application as main() builds it: an ACL project opened from the start screen,
// a flow run by a stand-in ACL program that answers through the project's status log, and the
// page's toolbar and project choices around the run.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include "support/gtest_qtry.h"

#include "core/acl/acl_project_parser.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/flow_canvas/flow_model.h"
#include "core/flow_canvas/task_palette.h"
#include "core/models/app_settings.h"
#include "core/shell/main_page_state.h"
#include "support/fake_crontab.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "ui/acl/data/acl_data_grid.h"
#include "ui/acl/data/acl_direct_data_viewer.h"
#include "ui/acl/data/small_data_table.h"
#include "ui/acl/data/task_data_viewer.h"
#include "ui/acl/run/acl_code_dialog.h"
#include "ui/canvas/flow_canvas_view.h"
#include "ui/canvas/flow_workspace_view.h"
#include "ui/page/flow_page.h"
#include "ui/page/flow_page_controller.h"
#include "ui/page/task_context_menu.h"
#include "ui/assembly/application_assembly.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/shell_actions.h"
#include "ui/session/shell_controller.h"
#include "ui/shell/start_screen.h"
#include "ui/sidebar/project_sidebar_view.h"
#include "ui/sidebar/sidebar_controller.h"
#include "ui/sidebar/sidebar_tile_list.h"
#include "ui/viewer/unified_table_viewer.h"

namespace fernhollow::ui {
namespace {

namespace fs = std::filesystem;
using testing::writeFile;

const QString kAclAppSuite = QStringLiteral("acl");

// Sales: two records of 20 characters in Sales.FIL.
const char* const kAclAppProject =
    "@ACL1800\n^LAYOUT  Sales  20  D\nAmount  ASCII  1  20  \n"
    "^FORMAT   Sales Sales \"\" \"Sales.FIL\" 0 ASCII\n^BATCH  Mine\nOPEN Sales\n";

// The ACL program as far as the page sees it: the tables the batch makes (here Task002, three
// records, with its layout and data file entry in the project file), then one status line per
// finished task.
const char* const kProgramFinishingEveryTask = R"(#!/bin/sh
folder=$(dirname "$1")
printf '%-20s%-20s%-20s' 10 20 30 > "$folder/Task002.FIL"
printf '\n^LAYOUT  Task002  20  D\nAmount  ASCII  1  20  \n^FORMAT   Task002 Task002 "" "Task002.FIL" 0 ASCII\n' >> "$1"
grep -o "echo Status .*  Complete" "$1" | sed 's/^echo //; s/$/ \r/' >> "$folder/QXJ_Status.log"
exit 0
)";
// A batch that stops after its first task and still exits normally.
const char* const kProgramStoppingAfterTheFirstTask = R"(#!/bin/sh
folder=$(dirname "$1")
grep -o "echo Status .*  Complete" "$1" | head -n 1 | sed 's/^echo //; s/$/ \r/' >> "$folder/QXJ_Status.log"
exit 0
)";

class AclModeApplication : public ::testing::Test {
protected:
    void SetUp() override {
        projectPath = (dir / "Audit.ACL").string();
        writeFile(projectPath, kAclAppProject);
        writeFile(dir / "Sales.FIL", std::string(40, ' '));
        app = std::make_unique<ApplicationAssembly>(ApplicationAssembly::Inputs{
            DuckDbManager::instance(), std::nullopt, "/bin/false", std::make_shared<testing::FakeCrontab>()});
        app->shell().setFileChooser([this](const QString&, const QString&) { return QString::fromStdString(chosenFile); });
        app->window().resize(1280, 800);
    }
    void TearDown() override { app.reset(); }

    // The ACL program the settings name; its file name carries this process's id, since "is ACL
    // running" looks for a process of that name and other test processes run theirs.
    void useProgram(const char* text) {
        const fs::path path = dir / ("acl" + std::to_string(::getpid()) + ".sh");
        writeFile(path, text);
        fs::permissions(path, fs::perms::owner_all);
        AppSettings settings = AppSettings::load();
        settings.aclAnalyticsEnabled = true;
        settings.aclExecutablePath = path.string();
        ASSERT_TRUE(settings.save());
    }
    // From the start screen's "Open an existing ACL project", as a user opens it.
    void openProjectFromStartScreen() {
        chosenFile = projectPath;
        app->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
        QAbstractButton* open = nullptr;
        QTRY_VERIFY((open = app->window().startScreen()->findChild<QAbstractButton*>(QStringLiteral("tileOpenAclProject"))) &&
                    open->isVisible());
        QTest::mouseClick(open, Qt::LeftButton);
        QTRY_VERIFY(state().mode() == AppMode::ACL_Analytics && state().aclProjectPath() == projectPath);
    }
    // Sales on the canvas, feeding an Extract Data task that writes Task002.
    void placeSalesExtract() {
        state().setViewMode(UiViewMode::ViewFlow);
        FlowModel& flow = app->flow();
        openId = flow.addTableTask("Sales", Point{80, 80});
        extractId = flow.addTask(*TaskPalette::find("Extract Data"), Point{80, 300});
        ASSERT_TRUE(flow.connectTasks(openId, extractId));
        flow.editTask(extractId, [](AnalyticsTask& task) { task.inputData = "Amount"; });
        ASSERT_EQ(flow.task(extractId)->outputTableName, flow.task(extractId)->name);
        QTRY_VERIFY(runPill() != nullptr);
    }
    // The toolbar is built afresh with the page's state: looked up each time.
    QToolButton* runPill() const { return visibleChild<QToolButton>(QStringLiteral("pill_runFlow")); }
    MainPageState& state() const { return app->window().pageState(); }
    TaskStatus statusOf(const std::string& id) const { return app->flow().task(id)->status; }
    QString barText() const {
        auto* bar = MessageBar::current(&app->window());
        return bar ? bar->text() : QString();
    }
    template <class Widget>
    Widget* visibleChild(const QString& name) const {
        for (auto* widget : app->window().findChildren<Widget*>(name))
            if (widget->isVisible()) return widget;
        return nullptr;
    }
    static QWidget* visibleTopLevel(const QString& name) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->objectName() == name) return top;
        return nullptr;
    }
    // The task's properties, from its menu on the canvas.
    QDialog* openTaskProperties(const std::string& id) {
        QSignalSpy opened(&app->page().operations(), &FlowPageController::dialogOpened);
        app->page().operations().showTaskContextMenu(id, app->window().mapToGlobal(QPoint(400, 300)));
        if (opened.count() != 1) return nullptr;
        auto* menu = qobject_cast<TaskContextMenu*>(opened.at(0).at(0).value<QWidget*>());
        QAction* properties = menu ? menu->actionFor("properties") : nullptr;
        if (!properties) return nullptr;
        properties->trigger();
        menu->close();
        QDialog* dialog = nullptr;
        (void)fernhollow::testing::waitForEvent([&] { return (dialog = qobject_cast<QDialog*>(visibleTopLevel("taskPropertiesDialog"))) != nullptr; });
        return dialog;
    }
    static QString property(QDialog* dialog, const char* name) {
        auto* label = dialog->findChild<QLabel*>(QStringLiteral("property_") + QLatin1String(name));
        return label ? label->text() : QStringLiteral("(none)");
    }
    void shot(const QString& name) { testing::saveScreenshot(&app->window(), kAclAppSuite, name); }

    testing::TempDir dir;
    std::string projectPath;
    std::string chosenFile;
    std::unique_ptr<ApplicationAssembly> app;
    std::string openId;
    std::string extractId;
};

TEST_F(AclModeApplication, ARunEndsWithTheProgramAndTheTasksShowTheirRecordCounts) {
    useProgram(kProgramFinishingEveryTask);
    openProjectFromStartScreen();
    placeSalesExtract();
    shot(QStringLiteral("run_01_flow_before_run"));

    ASSERT_NE(runPill(), nullptr);
    QTest::mouseClick(runPill(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(statusOf(extractId) == TaskStatus::completed, 10000);
    EXPECT_EQ(statusOf(openId), TaskStatus::completed);
    QTRY_VERIFY_WITH_TIMEOUT(!state().isMonitoring() && !state().isFlowRunning(), 10000);
    QTRY_VERIFY(runPill() && runPill()->isEnabled());
    shot(QStringLiteral("run_02_flow_after_run"));

    // The records each task read and wrote, from the data files the run left.
    QDialog* extract = openTaskProperties(extractId);
    ASSERT_NE(extract, nullptr);
    EXPECT_EQ(property(extract, "RecordsOut"), QStringLiteral("3"));
    EXPECT_EQ(property(extract, "RecordsIn"), QStringLiteral("2"));
    testing::saveScreenshot(extract, kAclAppSuite, QStringLiteral("run_03_task_properties_with_counts"));
    extract->close();
    QDialog* sales = openTaskProperties(openId);
    ASSERT_NE(sales, nullptr);
    EXPECT_EQ(property(sales, "RecordsOut"), QStringLiteral("2"));
    sales->close();
}

TEST_F(AclModeApplication, ARunThatTheStatusLogLeavesUnfinishedEndsWhenTheProgramExits) {
    useProgram(kProgramStoppingAfterTheFirstTask);
    openProjectFromStartScreen();
    placeSalesExtract();

    ASSERT_NE(runPill(), nullptr);
    QTest::mouseClick(runPill(), Qt::LeftButton);
    // No task stays "in progress" once nothing can report it any more, and the user is told
    // which task the log never reported.
    QTRY_COMPARE_WITH_TIMEOUT(barText(), QStringLiteral("The ACL program has exited, but QXJ_Status.log did not report 1 "
                                                        "of 2 tasks as complete: Task002. Check the project's ACL log."),
                              10000);
    EXPECT_EQ(MessageBar::current(&app->window())->kind(), MessageBar::Kind::warning);
    EXPECT_EQ(statusOf(openId), TaskStatus::completed);
    EXPECT_EQ(statusOf(extractId), TaskStatus::notProcessed);
    EXPECT_FALSE(state().isMonitoring());
    EXPECT_FALSE(app->window().actions().isAllowed(ShellCommand::stopFileMonitoring));
    QTRY_VERIFY(runPill() && runPill()->isEnabled());
    shot(QStringLiteral("run_04_unfinished_run_ended"));
}

TEST_F(AclModeApplication, TheToolbarsCodeButtonShowsTheFlowsAclCode) {
    useProgram(kProgramFinishingEveryTask);
    openProjectFromStartScreen();
    placeSalesExtract();

    QToolButton* code = visibleChild<QToolButton>(QStringLiteral("toolButton_generateCode"));
    ASSERT_NE(code, nullptr);
    EXPECT_TRUE(code->isEnabled());
    QTest::mouseClick(code, Qt::LeftButton);
    QWidget* dialog = nullptr;
    QTRY_VERIFY((dialog = visibleTopLevel(QStringLiteral("aclCodeDialog"))) != nullptr);
    auto* view = dialog->findChild<QPlainTextEdit*>(QStringLiteral("aclCodeView"));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("EXTRACT FIELDS Amount TO Task002")));
    testing::saveScreenshot(dialog, kAclAppSuite, QStringLiteral("code_01_dialog_from_toolbar"));
    static_cast<QDialog*>(dialog)->reject();
}

TEST_F(AclModeApplication, AnotherProjectIsSelectedFromTheWorkspaceWhileOneIsOpen) {
    useProgram(kProgramFinishingEveryTask);
    openProjectFromStartScreen();
    placeSalesExtract();
    const std::string other = (dir / "Other" / "Ledger2025.acl").string();
    fs::create_directories(dir / "Other");
    writeFile(other, "@ACL1800\n^LAYOUT  Ledger  10  D\nAccount  ASCII  1  10  \n");
    state().setViewMode(UiViewMode::Blank);

    QPushButton* select = nullptr;
    QTRY_VERIFY((select = visibleChild<QPushButton>(QStringLiteral("selectAclProjectButton"))) != nullptr);
    shot(QStringLiteral("select_01_workspace_with_project_open"));
    chosenFile = other;
    // The question about the canvas's tasks runs its own event loop: it is answered from a timer.
    bool asked = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* question = visibleTopLevel(QStringLiteral("loadAclProjectDialog"));
        if (!question) return;
        asked = true;
        testing::saveScreenshot(question, kAclAppSuite, QStringLiteral("select_02_load_new_project_question"));
        QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("discardButton")), Qt::LeftButton);
        answer.stop();
    });
    answer.start(20);
    QTest::mouseClick(select, Qt::LeftButton);
    QTRY_VERIFY(asked);

    QWidget* info = nullptr;
    QTRY_VERIFY((info = visibleTopLevel(QStringLiteral("aclProjectInfoDialog"))) != nullptr);
    EXPECT_EQ(state().aclProjectPath(), other);
    EXPECT_TRUE(app->flow().tasks().empty());
    static_cast<QDialog*>(info)->reject();
    QTRY_COMPARE(barText(), QStringLiteral("ACL project loaded: Ledger2025"));
    EXPECT_EQ(app->window().windowTitle(), QStringLiteral("Fernhollow - Ledger2025"));
    shot(QStringLiteral("select_03_other_project_loaded"));
}


// Escape on either question about the canvas's tasks ("Load New ACL Project?" from Select ACL
// Project, "Load ACL Project?" from a recent project) answers as Cancel: the open project, the tasks
// on the canvas and their unsaved state stay, and no project file is asked for.
TEST_F(AclModeApplication, EscapeOnTheLoadProjectQuestionsKeepsTheCanvasAndItsUnsavedWork) {
    useProgram(kProgramFinishingEveryTask);
    openProjectFromStartScreen();
    placeSalesExtract();
    QTRY_VERIFY(!state().isSaved());
    const std::vector<AnalyticsTask> placed = app->flow().tasks();
    int filesAsked = 0;
    app->shell().setFileChooser([&filesAsked](const QString&, const QString&) {
        ++filesAsked;
        return QString();
    });
    struct Case {
        const char* button;
        bool fromRecentList;
        const char* question;
    };
    for (const Case& c : {Case{"selectAclProjectButton", false, "Load New ACL Project?"},
                          Case{"recentAclProjectsButton", true, "Load ACL Project?"}}) {
        SCOPED_TRACE(c.question);
        state().setViewMode(UiViewMode::Blank);
        QPushButton* open = nullptr;
        QTRY_VERIFY((open = visibleChild<QPushButton>(QString::fromLatin1(c.button))) != nullptr);
        // The question runs its own event loop: Escape is pressed from a timer.
        QString asked;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QWidget* question = visibleTopLevel(QStringLiteral("loadAclProjectDialog"));
            if (!question) return;
            asked = question->windowTitle();
            testing::saveScreenshot(question, kAclAppSuite,
                                    c.fromRecentList ? QStringLiteral("escape_02_load_recent_question")
                                                     : QStringLiteral("escape_01_load_new_question"));
            QTest::keyClick(question, Qt::Key_Escape);
            answer.stop();
        });
        answer.start(20);
        QTest::mouseClick(open, Qt::LeftButton);
        if (c.fromRecentList) {
            QPushButton* entry = nullptr;
            QTRY_VERIFY((entry = visibleChild<QPushButton>(QStringLiteral("recentAclProject"))) != nullptr);
            QTest::mouseClick(entry, Qt::LeftButton);
        }
        QTRY_VERIFY(!asked.isEmpty());
        EXPECT_EQ(asked, QString::fromLatin1(c.question));
        QTRY_VERIFY(!visibleTopLevel(QStringLiteral("loadAclProjectDialog")));
        EXPECT_EQ(state().aclProjectPath(), projectPath);
        EXPECT_FALSE(state().isSaved());
        ASSERT_EQ(app->flow().tasks().size(), placed.size());
        for (std::size_t i = 0; i < placed.size(); ++i) {
            EXPECT_EQ(app->flow().tasks()[i].id, placed[i].id);
            EXPECT_EQ(app->flow().tasks()[i].inputData, placed[i].inputData);
        }
        EXPECT_EQ(filesAsked, 0);
        EXPECT_FALSE(visibleTopLevel(QStringLiteral("aclProjectInfoDialog")));
    }
    state().setViewMode(UiViewMode::ViewFlow);
    shot(QStringLiteral("escape_03_canvas_kept"));
}

// "Save & Load" on "Load New ACL Project?" goes on only once the flow is saved: a cancelled name
// question keeps the open project and the canvas; a save that happens stores the flow in the old
// project, and the switch leaves no view of the old project's table or log behind.
TEST_F(AclModeApplication, SaveAndLoadGoesOnOnlyOnceTheFlowIsSaved) {
    useProgram(kProgramFinishingEveryTask);
    openProjectFromStartScreen();
    placeSalesExtract();
    const std::size_t placed = app->flow().tasks().size();
    const std::string other = (dir / "Other" / "Ledger2025.acl").string();
    fs::create_directories(dir / "Other");
    writeFile(other, "@ACL1800\n^LAYOUT  Ledger  10  D\nAccount  ASCII  1  10  \n");
    chosenFile = other;

    struct Case {
        const char* what;
        bool nameTheFlow;
    };
    for (const Case& c : {Case{"name question cancelled", false}, Case{"flow saved", true}}) {
        SCOPED_TRACE(c.what);
        // The questions run their own event loops: they are answered from a timer.
        bool asked = false, named = false;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (QWidget* question = visibleTopLevel(QStringLiteral("loadAclProjectDialog")); question && !asked) {
                asked = true;
                QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("saveAndLoadButton")), Qt::LeftButton);
                return;
            }
            auto* name = qobject_cast<QDialog*>(visibleTopLevel(QStringLiteral("saveWorkflowNameDialog")));
            if (!name || named) return;
            named = true;
            testing::saveScreenshot(name, kAclAppSuite, QStringLiteral("save_and_load_name_question"));
            if (!c.nameTheFlow) return name->reject();
            auto* edit = name->findChild<QLineEdit*>();
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("Kept flow"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        answer.start(20);
        // The old project's log on view when the switch is asked for, from the status bar's link.
        state().setViewMode(UiViewMode::ViewLog);
        app->shell().selectAclProject();
        QTRY_VERIFY(asked && named);
        answer.stop();
        if (!c.nameTheFlow) {
            QTRY_VERIFY(!visibleTopLevel(QStringLiteral("saveWorkflowNameDialog")));
            EXPECT_EQ(state().aclProjectPath(), projectPath);
            EXPECT_EQ(app->flow().tasks().size(), placed);
            EXPECT_FALSE(visibleTopLevel(QStringLiteral("aclProjectInfoDialog")));
            EXPECT_EQ(AclProjectParser::getFlowNames(projectPath), std::vector<std::string>{});
            continue;
        }
        QWidget* info = nullptr;
        QTRY_VERIFY((info = visibleTopLevel(QStringLiteral("aclProjectInfoDialog"))) != nullptr);
        EXPECT_EQ(state().aclProjectPath(), other);
        EXPECT_TRUE(app->flow().tasks().empty());
        EXPECT_EQ(state().viewMode(), UiViewMode::Blank);
        EXPECT_EQ(AclProjectParser::getFlowNames(projectPath), std::vector<std::string>{"Kept flow"});
        static_cast<QDialog*>(info)->reject();
        shot(QStringLiteral("save_and_load_switched"));
    }
}

// A table of the project opens from the sidebar in the table viewer, read from its data file: the
// layout's fields and types, the first window of a large table and the navigator; nothing to filter
// or sort. A table whose data file is gone says which file.
TEST_F(AclModeApplication, ASidebarTableOpensInTheTableViewerFromItsDataFile) {
    writeFile(projectPath,
              "@ACL1800\n^LAYOUT  Ledger  20  D\nVendor  ASCII  1  12  \nAmount  PRINT  13  8  2\n"
              "^FORMAT   Ledger Ledger \"\" \"Ledger.FIL\" 0 ASCII\n"
              "^LAYOUT  Archive  20  D\nVendor  ASCII  1  20  \n"
              "^FORMAT   Archive Archive \"\" \"Archive.FIL\" 0 ASCII\n");
    std::string records;
    for (int i = 1; i <= 260; ++i) {
        std::string vendor = std::string("V").append(std::to_string(i));
        vendor.resize(12, ' ');
        char amount[32];
        std::snprintf(amount, sizeof amount, "%8.2f", i * 1.5);
        records += vendor + amount;
    }
    records.replace(2 * 20 + 12, 8, "   n/a  ");  // record 3's amount is no number
    writeFile(dir / "Ledger.FIL", records);
    useProgram(kProgramFinishingEveryTask);
    openProjectFromStartScreen();

    SidebarTileList* tables = app->sidebar().view()->list(SidebarItemKind::table);
    auto rowOf = [tables](const QString& name) {
        const auto& items = tables->tileModel()->items();
        for (size_t row = 0; row < items.size(); ++row)
            if (QString::fromStdString(items[row].name) == name) return static_cast<int>(row);
        return -1;
    };
    QTRY_VERIFY(rowOf(QStringLiteral("Ledger")) >= 0 && rowOf(QStringLiteral("Archive")) >= 0);
    QTest::mouseDClick(tables->viewport(), Qt::LeftButton, {}, tables->tileRect(rowOf(QStringLiteral("Ledger"))).center());
    UnifiedTableViewer* viewer = nullptr;
    QTRY_VERIFY((viewer = visibleChild<UnifiedTableViewer>(QStringLiteral("unifiedTableViewer"))) != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->state().isLoading(), 10000);
    ASSERT_FALSE(viewer->state().errorText()) << *viewer->state().errorText();
    EXPECT_EQ(state().viewMode(), UiViewMode::ViewData);
    EXPECT_EQ(state().viewedTableName(), std::optional<std::string>("Ledger"));

    const auto* grid = viewer->grid()->model();
    // Each header names the field over its category and length.
    EXPECT_EQ(grid->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Vendor\nCharacter (12)"));
    EXPECT_EQ(grid->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Amount\nNumeric (8)"));
    EXPECT_EQ(grid->rowCount(), 200);  // the first window of 260
    EXPECT_EQ(grid->data(grid->index(0, 0)).toString(), QStringLiteral("V1"));
    EXPECT_EQ(grid->data(grid->index(199, 1)).toString(), QStringLiteral("300.00"));
    EXPECT_EQ(viewer->rowCountText(), QStringLiteral("260 rows"));
    EXPECT_FALSE(viewer->findChild<QWidget*>(QStringLiteral("filterBar"))->isVisible());
    // A value that does not read is not passed off as a number: the viewer says where.
    EXPECT_EQ(grid->data(grid->index(2, 1)).toString(), QStringLiteral("0.00"));
    auto* unread = viewer->findChild<QLabel*>(QStringLiteral("unreadValuesNotice"));
    ASSERT_TRUE(unread && unread->isVisible());
    EXPECT_EQ(unread->text(), QStringLiteral("1 value did not read as a number and shows as 0 or Error in these records: "
                                             "Amount: 1 (record 3 \"n/a\")"));
    auto* down = viewer->findChild<QToolButton*>(QStringLiteral("moveDown"));
    ASSERT_TRUE(down && down->isVisible() && down->isEnabled());
    shot(QStringLiteral("viewer_01_acl_table_from_sidebar"));

    // One record down reads the next window from the data file.
    QTest::mouseClick(down, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->state().isLoading() && viewer->state().windowStart() == 1, 10000);
    EXPECT_EQ(grid->data(grid->index(0, 0)).toString(), QStringLiteral("V2"));
    EXPECT_TRUE(viewer->findChild<QToolButton*>(QStringLiteral("moveUp"))->isEnabled());
    shot(QStringLiteral("viewer_02_acl_table_one_record_down"));

    // A table without its data file.
    QTest::mouseDClick(tables->viewport(), Qt::LeftButton, {}, tables->tileRect(rowOf(QStringLiteral("Archive"))).center());
    QTRY_VERIFY_WITH_TIMEOUT((viewer = visibleChild<UnifiedTableViewer>(QStringLiteral("unifiedTableViewer"))) &&
                                 viewer->options().table == "Archive" && !viewer->state().isLoading(),
                             10000);
    auto* error = viewer->findChild<QLabel*>(QStringLiteral("errorLabel"));
    ASSERT_TRUE(error && error->isVisible());
    EXPECT_EQ(error->text(), QStringLiteral("Error loading data: Data file not found: ") +
                                 QString::fromStdString((dir / "Archive.FIL").string()));
    shot(QStringLiteral("viewer_03_acl_table_without_data_file"));

    // The viewer's close button leaves the data view.
    QWidget* close = viewer->findChild<QWidget*>(QStringLiteral("viewerClose"));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    QTRY_VERIFY(state().viewMode() != UiViewMode::ViewData);
    EXPECT_FALSE(state().viewedTableName().has_value());
}

// Run again: four other records in Task002.
const char* const kProgramWritingFourRecords = R"(#!/bin/sh
folder=$(dirname "$1")
printf '%-20s%-20s%-20s%-20s' 7 14 21 28 > "$folder/Task002.FIL"
grep -o "echo Status .*  Complete" "$1" | sed 's/^echo //; s/$/ \r/' >> "$folder/QXJ_Status.log"
exit 0
)";

// View Data on a task that ran: the page is in the data view while the popup shows the task's
// records, and back on the flow once it closes; run again with other records, the same.
TEST_F(AclModeApplication, ViewDataOnARunTaskShowsItsRecordsOverTheDataViewThenTheFlowAgain) {
    useProgram(kProgramFinishingEveryTask);
    openProjectFromStartScreen();
    placeSalesExtract();
    const fs::path dataFile = dir / "Task002.FIL";
    struct Round {
        const char* program;
        QStringList records;
    };
    for (const Round& round : {Round{kProgramFinishingEveryTask, {"10", "20", "30"}},
                               Round{kProgramWritingFourRecords, {"7", "14", "21", "28"}}}) {
        SCOPED_TRACE(round.records.join(',').toStdString());
        useProgram(round.program);
        ASSERT_NE(runPill(), nullptr);
        QTest::mouseClick(runPill(), Qt::LeftButton);
        const auto written = static_cast<std::uintmax_t>(round.records.size() * 20);
        QTRY_VERIFY_WITH_TIMEOUT(fs::exists(dataFile) && fs::file_size(dataFile) == written, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!state().isMonitoring() && !state().isFlowRunning() &&
                                     statusOf(extractId) == TaskStatus::completed,
                                 10000);

        QSignalSpy opened(&app->page().operations(), &FlowPageController::dialogOpened);
        app->page().operations().showTaskContextMenu(extractId, app->window().mapToGlobal(QPoint(400, 300)));
        ASSERT_EQ(opened.count(), 1);
        auto* menu = qobject_cast<TaskContextMenu*>(opened.at(0).at(0).value<QWidget*>());
        ASSERT_TRUE(menu && menu->actionFor("view_data"));
        menu->actionFor("view_data")->trigger();
        menu->close();
        QPointer<TaskDataViewer> popup;
        QTRY_VERIFY((popup = app->window().findChild<TaskDataViewer*>(QStringLiteral("taskDataViewer"))) &&
                    popup->isVisible());
        EXPECT_EQ(state().viewMode(), UiViewMode::ViewData);
        EXPECT_EQ(popup->findChild<QLabel*>(QStringLiteral("taskDataTitle"))->text(),
                  QStringLiteral("Task Data: ") + QString::fromStdString(app->flow().task(extractId)->name));
        auto* viewer = qobject_cast<AclDirectDataViewer*>(popup->body());
        ASSERT_NE(viewer, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(viewer->dataView() || !viewer->failureText().isEmpty(), 10000);
        auto* table = popup->findChild<SmallDataTable*>();
        ASSERT_NE(table, nullptr) << viewer->failureText().toStdString();
        const QAbstractItemModel* grid = table->grid()->model();
        QStringList shown;
        for (int r = 0; r < grid->rowCount(); ++r) shown << grid->index(r, grid->columnCount() - 1).data().toString().trimmed();
        EXPECT_EQ(shown, round.records);
        testing::saveScreenshot(popup, kAclAppSuite, QStringLiteral("view_data_%1_records").arg(round.records.size()));
        // A click outside the card closes it.
        QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(popup.isNull());
        EXPECT_EQ(state().viewMode(), UiViewMode::ViewFlow);
    }
}

// A table dragged from the ACL sidebar takes its fields from the project's layout and counts as
// done; the task connected below it takes them too. The layout changed, a second drop reads it.
TEST_F(AclModeApplication, ATableDroppedFromTheSidebarTakesItsLayoutsFields) {
    useProgram(kProgramFinishingEveryTask);
    openProjectFromStartScreen();
    state().setViewMode(UiViewMode::ViewFlow);
    SidebarTileList* tables = app->sidebar().view()->list(SidebarItemKind::table);
    const auto rowOf = [tables](const std::string& name) {
        const auto& items = tables->tileModel()->items();
        for (size_t row = 0; row < items.size(); ++row)
            if (items[row].name == name) return static_cast<int>(row);
        return -1;
    };
    QTRY_VERIFY(rowOf("Sales") >= 0);
    const auto names = [](const FieldList& fields) {
        std::vector<std::string> out;
        for (const auto& field : fields) out.push_back(field.name);
        return out;
    };
    FlowModel& flow = app->flow();
    const std::vector<std::vector<std::string>> layouts{{"Amount"}, {"Amount", "Vendor"}};
    for (size_t round = 0; round < layouts.size(); ++round) {
        SCOPED_TRACE(round);
        if (round == 1) {
            writeFile(projectPath, "@ACL1800\n^LAYOUT  Sales  40  D\nAmount  ASCII  1  20  \nVendor  ASCII  21  20  \n"
                                   "^FORMAT   Sales Sales \"\" \"Sales.FIL\" 0 ASCII\n");
        }
        std::unique_ptr<QMimeData> mime(tables->tileModel()->mimeData({tables->tileModel()->index(rowOf("Sales"))}));
        ASSERT_TRUE(mime);
        QWidget* canvas = app->workspace().canvas()->viewport();
        const QPoint at(200, 120 + 260 * static_cast<int>(round));
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(canvas, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(canvas, &drop);
        ASSERT_TRUE(drop.isAccepted());
        const std::string table = flow.tasks().back().id;
        const std::string extract = flow.addTask(*TaskPalette::find("Extract Data"), Point{520, 120 + 260.0 * round});
        ASSERT_TRUE(flow.connectTasks(table, extract));
        QTRY_COMPARE(names(flow.task(table)->outputFieldList), layouts[round]);
        EXPECT_EQ(flow.task(table)->status, TaskStatus::completed);
        QTRY_COMPARE(names(flow.task(extract)->getPrimaryInputFields()), layouts[round]);
    }
    shot(QStringLiteral("sidebar_tables_dropped_with_fields"));
}

}  // namespace
}  // namespace fernhollow::ui
