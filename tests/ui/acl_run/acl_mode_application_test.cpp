// The ACL mode in the application as main() builds it: an ACL project opened from the start screen,
// a flow run by a stand-in ACL program that answers through the project's status log, and the
// page's toolbar and project choices around the run.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "support/gtest_qtry.h"

#include "core/duckdb/duckdb_manager.h"
#include "core/flow_canvas/flow_model.h"
#include "core/flow_canvas/task_palette.h"
#include "core/models/app_settings.h"
#include "core/shell/main_page_state.h"
#include "support/fake_crontab.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "ui/acl/run/acl_code_dialog.h"
#include "ui/page/flow_page.h"
#include "ui/page/flow_page_controller.h"
#include "ui/page/task_context_menu.h"
#include "ui/shell/application_assembly.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/shell_actions.h"
#include "ui/shell/shell_controller.h"
#include "ui/shell/start_screen.h"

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
// records, with its layout in the project file), then one status line per finished task.
const char* const kProgramFinishingEveryTask = R"(#!/bin/sh
folder=$(dirname "$1")
printf '%-20s%-20s%-20s' 10 20 30 > "$folder/Task002.FIL"
printf '\n^LAYOUT  Task002  20  D\nAmount  ASCII  1  20  \n' >> "$1"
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
        (void)QTest::qWaitFor([&] { return (dialog = qobject_cast<QDialog*>(visibleTopLevel("taskPropertiesDialog"))) != nullptr; });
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

}  // namespace
}  // namespace fernhollow::ui
