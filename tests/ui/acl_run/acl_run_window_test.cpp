/*
 * Drives the ACL commands of a real main window and checks what they leave on disk, in the flow
 * model and on the message bar. A fixture builds a project file, the window and a run controller
 * in a temporary folder, and small shell scripts act as the ACL program. A run goes from a
 * triggered command through the controller, which writes a batch into the project file and starts
 * the script. The script's status log is then polled by the monitor, which moves the tasks from
 * one status to the next. Checks placed directly after a command rely on work done before it
 * returns, while results of the process or the polling are awaited with a timeout.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "core/acl/acl_project_parser.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/flow_canvas/flow_geometry.h"
#include "core/flow_canvas/flow_model.h"
#include "core/flow_canvas/task_palette.h"
#include "core/importers/excel_import_config.h"
#include "core/shell/main_page_state.h"
#include "support/gtest_qtry.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "ui/acl/run/acl_code_dialog.h"
#include "ui/acl/run/acl_run_controller.h"
#include "ui/acl/run/acl_status_monitor.h"
#include "ui/canvas/connection_picker.h"
#include "ui/canvas/flow_canvas_view.h"
#include "ui/canvas/flow_workspace_view.h"
#include "ui/dialogs/choice_dialog.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/shell_actions.h"

namespace fernhollow {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

// The layout has 20-byte records, and the stored batch follows it directly. Tests compare this
// text byte for byte and expect a generated block between the two parts, so a changed space or
// line break here has to be matched in their expected strings.
const char* const kProjectText = "@ACL1800\n^LAYOUT  Sales  20  D\nAmount  ASCII  1  20  \n^BATCH  Mine\nOPEN Sales\n";

// Stands in for the ACL program: records its arguments, and for every status echo line of the
// project file appends the status line it writes, as the batch would.
const char* const kSucceedingProgram = R"(#!/bin/sh
folder=$(dirname "$1")
printf '%s\n' "$@" > "$folder/program_arguments.txt"
grep -o "echo Status .*  Complete" "$1" | sed 's/^echo //; s/$/ \r/' >> "$folder/QXJ_Status.log"
exit 0
)";
// The line on stderr is what the message bar shows after its error prefix, without the trailing
// line break that echo adds.
const char* const kFailingProgram = R"(#!/bin/sh
echo "Table Sales is missing" >&2
exit 1
)";
// It finds its folder from $0 and not from $1, because a plain launch hands it no project path.
// The marker file therefore appears in the test's own folder.
const char* const kLaunchedProgram = "#!/bin/sh\ntouch \"$(dirname \"$0\")/launched\"\n";
// Loops until killed, so the process stays findable by name for as long as a test needs it.
// Killing the shell leaves at most one sleep of 0.05 seconds behind.
const char* const kBusyProgram = "#!/bin/sh\nwhile :; do sleep 0.05; done\n";

class AclRunWindow : public ::testing::Test {
protected:
    // The order matters: the project file exists before the page state is given its path, the
    // reset for the mode comes before the project and view are set, and the own mode's handler is
    // registered before bindCommands().
    void SetUp() override {
        projectPath = (dir / "Audit.ACL").string();
        writeFile(projectPath, kProjectText);
        program = writeProgram("ok", kSucceedingProgram);
        window = std::make_unique<ui::MainWindow>(DuckDbManager::instance());
        window->resize(1280, 800);
        model.setMode(AppMode::ACL_Analytics);
        ui::FlowWorkspaceView::install(*window, model);
        auto& state = window->pageState();
        state.resetForMode(AppMode::ACL_Analytics);
        state.setAclProject(projectPath);
        state.setViewMode(UiViewMode::ViewFlow);
        // The own mode's handlers are there before the ACL mode takes the commands over.
        window->actions().setHandler(ShellCommand::runFlow, [this] { ++ownRuns; });
        controller = std::make_unique<ui::AclRunController>(*window, model);
        controller->bindCommands();
        // The loader reads the member when it is called, so a test switches programs by assigning
        // `program`, even after the controller is set up.
        controller->setSettingsLoader([this] {
            AppSettings settings;
            settings.aclExecutablePath = program;
            return settings;
        });
        // Short intervals keep each run well inside the 5000 ms that the waits allow.
        controller->setStartDelay(std::chrono::milliseconds(10));
        controller->monitor().setPollInterval(std::chrono::milliseconds(20));
        // Counts the reload and reports it finished at once. The callback has to be called, since
        // it is how the caller learns that the project has been read again.
        window->aclHooks().reloadProject = [this](std::function<void()> done) {
            ++reloads;
            done();
        };
        window->showMainPage();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // The controller was built on the window, so it goes first.
    void TearDown() override {
        controller.reset();
        window.reset();
    }

    // Programs are told apart by their file names, and other test processes may run theirs at the
    // same time: each name carries this process's id (and stays within the kernel's 15 characters).
    std::string writeProgram(const std::string& role, const char* text) {
        // The longest role used is "busy": with a seven-digit process id the name has 4 + 7 + 3 =
        // 14 characters. A longer role could pass the limit of 15 and would no longer be told
        // apart by its full name.
        const fs::path path = dir / (role + std::to_string(::getpid()) + ".sh");
        writeFile(path, text);
        // The file is written without the execute bit, which it needs before a process can be
        // started from it.
        fs::permissions(path, fs::perms::owner_all);
        return path.string();
    }

    // Replaces whatever the model holds with two tasks joined t1 to t2. The connection gives the
    // execution order that the run tests expect, and the names Task001 and Task002 are the ones
    // that appear in the status log.
    void setTwoTaskFlow() {
        auto place = [](std::string id, std::string type, std::string name, std::string input, double y) {
            AnalyticsTask task(std::move(id), type, "", 0, std::move(name), Point{80, y});
            if (const auto* entry = TaskPalette::find(type)) {
                task.icon = entry->icon;
                task.color = entry->color;
            }
            // For the Open Table task this is the table name, for the Extract Data task the field
            // to extract. "Amount" comes back in the script as EXTRACT FIELDS Amount.
            task.inputData = std::move(input);
            return task;
        };
        std::vector<AnalyticsTask> tasks{place("t1", "Open Table", "Task001", "Sales", 60),
                                         place("t2", "Extract Data", "Task002", "Amount", 260)};
        model.restore(FlowState{std::move(tasks), {TaskConnection("t1", "t2", 0)}, 3});
    }

    // The id must belong to a task in the model, as the result is dereferenced unchecked.
    TaskStatus statusOf(const std::string& id) const { return model.task(id)->status; }
    // Gives an empty string while no bar is shown, so it can be polled from the start of a run.
    // barKind() has no such case and is called only once a text has been seen.
    QString barText() const {
        auto* bar = ui::MessageBar::current(window.get());
        return bar ? bar->text() : QString();
    }
    ui::MessageBar::Kind barKind() const { return ui::MessageBar::current(window.get())->kind(); }
    // Goes through the QAction as a menu or button would. An explicitly disabled action ignores
    // trigger(), which is why a second run first waits until the command is allowed again.
    void trigger(ShellCommand command) { window->actions().action(command)->trigger(); }
    // Finds a dialog by object name among the visible top-level widgets, or returns null if there
    // is none or its type differs. Callers look right after the triggering command, so this works
    // only while dialogs are opened without blocking that command. The visibility test keeps out a
    // closed dialog of the same name that has not been deleted yet.
    template <typename Dialog>
    Dialog* openDialog(const QString& name) const {
        Dialog* found = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == name && widget->isVisible()) found = qobject_cast<Dialog*>(widget);
        }
        return found;
    }
    std::vector<fs::path> backups() const {
        std::vector<fs::path> files;
        std::error_code ec;
        // With the error code overload a folder that does not exist gives an empty range instead
        // of an exception, so "no backup was made" reads as an empty list.
        for (const auto& entry : fs::directory_iterator(dir / "Fernhollow Backups", ec)) files.push_back(entry.path());
        return files;
    }

    testing::TempDir dir;
    std::string projectPath;
    std::string program;
    // Declared before the window and the controller, which are both given a reference to it, so
    // that it is destroyed after them.
    FlowModel model;
    std::unique_ptr<ui::MainWindow> window;
    std::unique_ptr<ui::AclRunController> controller;
    // Runs that reached the own mode's handler. It has to stay 0 while the ACL mode holds the
    // commands.
    int ownRuns = 0;
    int reloads = 0;
};

TEST_F(AclRunWindow, RunWritesTheBatchBacksUpRunsTheProgramAndFollowsTheStatusLog) {
    setTwoTaskFlow();
    // No task of the flow has this name. The run is expected to clear such a leftover result file
    // from the project folder before the program starts.
    writeFile(dir / "Task007.FIL", "old");
    trigger(ShellCommand::runFlow);

    // No wait here: the monitor is already on, the first task in progress and the project file
    // written when the command returns.
    EXPECT_TRUE(controller->monitor().isMonitoring());
    EXPECT_TRUE(window->pageState().isMonitoring());
    EXPECT_TRUE(window->actions().isAllowed(ShellCommand::stopFileMonitoring));
    // Run is not offered while the program runs the flow.
    EXPECT_FALSE(window->actions().isAllowed(ShellCommand::runFlow));
    testing::saveScreenshot(window.get(), "acl_run", "page_during_run");
    EXPECT_EQ(statusOf("t1"), TaskStatus::inProgress);
    EXPECT_EQ(controller->monitor().executionOrderIds(), (std::vector<std::string>{"t1", "t2"}));

    const std::string text = readFile(projectPath);
    // The new block goes after the layouts and before the user's own batches, and the text on both
    // sides of it stays as it was.
    EXPECT_TRUE(text.starts_with("@ACL1800\n^LAYOUT  Sales  20  D\nAmount  ASCII  1  20  \n^BATCH    Tolvenwick\n"));
    EXPECT_NE(text.find("EXTRACT FIELDS Amount TO Task002 OPEN"), std::string::npos);
    // Every block names the project's file as it is written on disk.
    EXPECT_NE(text.find("COMMENT * ACL Project : Audit.ACL\n"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("\n^BATCH  Mine\nOPEN Sales\n"));
    ASSERT_EQ(backups().size(), 1u);
    // The backup contains the generated block, so it is a copy of the project as the program will
    // run it, not of the state before the write.
    EXPECT_NE(readFile(backups()[0]).find("^BATCH    Tolvenwick"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "Task007.FIL"));

    // Monitoring ends by itself once the log names both tasks. The program takes those lines from
    // the echo commands in the project file, so this also proves that the batch contains them.
    QTRY_VERIFY_WITH_TIMEOUT(!controller->monitor().isMonitoring(), 5000);
    EXPECT_EQ(statusOf("t1"), TaskStatus::completed);
    EXPECT_EQ(statusOf("t2"), TaskStatus::completed);
    EXPECT_FALSE(window->pageState().isMonitoring());
    EXPECT_FALSE(window->actions().isAllowed(ShellCommand::stopFileMonitoring));
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(ownRuns, 0);
    // The script prints one argument per line: first the project path, then /b joined to the name
    // of the batch to run.
    EXPECT_EQ(readFile(dir / "program_arguments.txt"), projectPath + "\n/bTolvenwick\n");
    QTRY_VERIFY_WITH_TIMEOUT(window->actions().isAllowed(ShellCommand::runFlow), 5000);
    // Under load the status log can be followed to its end before the program's exit is seen.
    QTRY_COMPARE_WITH_TIMEOUT(barText(), QStringLiteral("ACL script executed successfully. Monitoring task progress..."),
                              5000);
    testing::saveScreenshot(window.get(), "acl_run", "page_after_run");

    // A second run replaces the block instead of adding one.
    trigger(ShellCommand::runFlow);
    const std::string again = readFile(projectPath);
    // Equal first and last positions mean that the header is not there twice.
    EXPECT_EQ(again.find("^BATCH    Tolvenwick"), again.rfind("^BATCH    Tolvenwick"));
    QTRY_VERIFY_WITH_TIMEOUT(!controller->monitor().isMonitoring(), 5000);
}

// The main page chooses the Benford results layout of its mode: a task after a Benford task gets
// that layout's fields, and the ACL script names them.
TEST_F(AclRunWindow, TasksAfterABenfordTaskGetTheResultFieldsOfThePagesMode) {
    struct Case {
        AppMode mode;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {AppMode::Fernhollow, {"digit", "actual_count", "expected_count", "actual_percent", "expected_percent",
                               "difference_percent", "difference_count", "z_score", "chi_square_component", "risk_flag"}},
        {AppMode::ACL_Analytics, {"DIGITS", "ACTUAL_COUNT", "EXPECTED_COUNT", "ZSTAT"}},
    };
    // Each round resets the page state and sets project and view again before the flow is
    // restored. The mode goes to both the page state and the model, so that the two agree when the
    // connection is made.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        window->pageState().resetForMode(c.mode);
        window->pageState().setAclProject(projectPath);
        window->pageState().setViewMode(UiViewMode::ViewFlow);
        model.setMode(c.mode);
        window->showMainPage();
        AnalyticsTask open("t1", "Open Table", "", 0, "Task001", Point{80, 60});
        open.inputData = "Sales";
        open.setOutputFields({AclField{"Amount", "Numeric", 1, 20, 2}});
        AnalyticsTask benford("t2", "Benford Analysis", "", 0, "Task002", Point{80, 260});
        benford.inputData = "Amount";
        // Works through pointers because the tasks are copied into the flow state below. Icon and
        // colour have to be set before that.
        for (AnalyticsTask* placed : {&open, &benford}) {
            const auto* entry = TaskPalette::find(placed->type);
            placed->icon = entry->icon;
            placed->color = entry->color;
        }
        model.restore(FlowState{{open, benford}, {TaskConnection("t1", "t2", 0)}, 3});
        const std::string extract = model.addTask(*TaskPalette::find("Extract Data"), Point{80, 460});
        // Connecting is the step under test: the new task has its input fields only from the
        // Benford task it is joined to, and the comparison below includes their order.
        ASSERT_EQ(model.connectByDrag("t2", extract), ConnectOutcome::connected);
        std::vector<std::string> names;
        for (const AclField& field : model.task(extract)->getPrimaryInputFields()) names.push_back(field.name);
        EXPECT_EQ(names, c.fields);
    }
    testing::saveScreenshot(window.get(), "acl_run", "benford_then_extract");
}

TEST_F(AclRunWindow, DeleteAllNamesTheConnectedProjectAndReadsItsListsAgain) {
    setTwoTaskFlow();
    trigger(ShellCommand::deleteAll);
    QMessageBox* box = nullptr;
    // The box is looked up again at each poll because it may not exist yet when the command
    // returns. It is found as a child of the window, not through openDialog().
    QTRY_VERIFY((box = window->findChild<QMessageBox*>(QStringLiteral("deleteAllDialog"))) != nullptr && box->isVisible());
    testing::saveScreenshot(box, "acl_run", "delete_all_question");
    QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("confirmAction")), Qt::LeftButton);
    EXPECT_TRUE(model.tasks().empty());
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(barText(), QStringLiteral("All tasks and connections deleted. ACL project \"Audit\" remains connected."));
    EXPECT_EQ(barKind(), ui::MessageBar::Kind::warning);
    testing::saveScreenshot(window.get(), "acl_run", "page_after_delete_all");
}

// With an ACL project open, an Open Table chosen in the connection picker opens its editor.
TEST_F(AclRunWindow, AnOpenTablePlacedFromThePickerAsksForItsEditor) {
    auto* canvas = window->findChild<ui::FlowCanvasView*>();
    ASSERT_NE(canvas, nullptr);
    QTRY_VERIFY(canvas->isVisible());
    QSignalSpy editors(canvas, &ui::FlowCanvasView::taskEditorRequested);
    const std::string source = model.addTask(*TaskPalette::find("Do SCRIPT"), Point{40, 60});
    QWidget* viewport = canvas->viewport();
    // Mouse events go to the viewport, so scene positions are converted to its coordinates first.
    auto at = [canvas](Point p) { return canvas->mapFromScene(QPointF(p.x, p.y)); };
    const QPoint start = at(flow_geometry::outputPointCentre(model.task(source)->position));
    const QPoint end = at(Point{500, 300});
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    // Six moves make the press and release a drag. Multiplying before dividing makes the last step
    // land exactly on `end`, since (end - start) * 6 / 6 loses nothing to rounding.
    for (int i = 1; i <= 6; ++i) QTest::mouseMove(viewport, start + (end - start) * i / 6);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
    ASSERT_NE(canvas->pickerOverlay(), nullptr);
    ui::ConnectionPicker* picker = canvas->pickerOverlay()->picker();
    QWidget* row = picker->findChild<QWidget*>(QStringLiteral("pickerRow_Open Table"));
    ASSERT_NE(row, nullptr);
    QTRY_VERIFY(row->isVisible());
    testing::saveScreenshot(window.get(), "acl_run", "picker_open_table");
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(100, 20));
    QTRY_COMPARE(editors.count(), 1);
    // Has to be an ASSERT, since the lines below index the second task.
    ASSERT_EQ(model.tasks().size(), 2u);
    EXPECT_EQ(editors.front().front().toString().toStdString(), model.tasks()[1].id);
    EXPECT_EQ(model.tasks()[1].type, "Open Table");
}

TEST_F(AclRunWindow, AFailingProgramShowsItsErrorStopsTheFollowUpAndKeepsTheProjectFile) {
    program = writeProgram("fail", kFailingProgram);
    setTwoTaskFlow();
    trigger(ShellCommand::runFlow);
    QTRY_COMPARE_WITH_TIMEOUT(barText(), QStringLiteral("Error executing ACL script: Table Sales is missing"), 5000);
    EXPECT_EQ(barKind(), ui::MessageBar::Kind::error);
    EXPECT_FALSE(controller->monitor().isMonitoring());
    // The first task was in progress when the run began, so the failure has to take it back and
    // not just stop the polling.
    EXPECT_EQ(statusOf("t1"), TaskStatus::notProcessed);
    EXPECT_EQ(statusOf("t2"), TaskStatus::notProcessed);
    const std::string text = readFile(projectPath);
    EXPECT_TRUE(text.starts_with("@ACL1800\n^LAYOUT  Sales  20  D\nAmount  ASCII  1  20  \n^BATCH    Tolvenwick\n"));
    EXPECT_TRUE(text.ends_with("\n^BATCH  Mine\nOPEN Sales\n"));
    // The generated batch is still in the file, as the checks above show, yet the parser does not
    // list it among the user's scripts.
    EXPECT_EQ(AclProjectParser::getScriptNames(projectPath), (std::vector<std::string>{"Mine"}));
    testing::saveScreenshot(window.get(), "acl_run", "page_after_failed_run");
}

// Walks through the checks in the order the run makes them: tasks, project, program path, program
// already running. Each step first satisfies the check before it, otherwise the run would stop
// there and never reach the next one.
TEST_F(AclRunWindow, ChecksBeforeTheWriteLeaveTheProjectUntouched) {
    trigger(ShellCommand::runFlow);
    EXPECT_EQ(barText(), QStringLiteral("No tasks to run. Please create some tasks first."));

    setTwoTaskFlow();
    window->pageState().setAclProject(std::nullopt);
    trigger(ShellCommand::runFlow);
    EXPECT_EQ(barText(), QStringLiteral("No ACL project selected. Please select an ACL project first."));
    window->pageState().setAclProject(projectPath);

    program.clear();
    trigger(ShellCommand::runFlow);
    auto* settingsError = openDialog<ui::ChoiceDialog>(QStringLiteral("aclSettingsErrorDialog"));
    ASSERT_TRUE(settingsError);
    EXPECT_EQ(settingsError->windowTitle(), QStringLiteral("ACL Settings Error"));
    settingsError->findChild<QPushButton*>(QStringLiteral("okButton"))->click();

    // While a program of that name runs, the user is asked first; Cancel writes nothing.
    program = writeProgram("busy", kBusyProgram);
    QProcess busy;
    busy.start(QString::fromStdString(program), {});
    ASSERT_TRUE(busy.waitForStarted());
    // The running program is recognised by its file name, which can take a moment to show up after
    // the start, hence the polling.
    QTRY_VERIFY(controller->isAclRunning());
    trigger(ShellCommand::runFlow);
    auto* question = openDialog<ui::ChoiceDialog>(QStringLiteral("aclAlreadyRunningDialog"));
    ASSERT_TRUE(question);
    question->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    busy.kill();
    // Waits for the killed process to end before the QProcess goes out of scope.
    busy.waitForFinished();

    EXPECT_EQ(readFile(projectPath), kProjectText);
    EXPECT_TRUE(backups().empty());
    EXPECT_FALSE(controller->monitor().isMonitoring());
}

TEST_F(AclRunWindow, StoredScriptsRunByNameWithoutBackupOrFollowUp) {
    window->aclHooks().runScript("Mine");
    QTRY_COMPARE_WITH_TIMEOUT(barText(), QStringLiteral("ACL script \"Mine\" executed successfully"), 5000);
    EXPECT_EQ(readFile(dir / "program_arguments.txt"), projectPath + "\n/bMine\n");
    EXPECT_EQ(reloads, 1);

    // Run in the code view runs the script on view.
    setTwoTaskFlow();
    window->pageState().setViewMode(UiViewMode::ViewCode);
    window->pageState().setCurrentAclScript(std::string("Mine"));
    // Removes what the first run recorded, so the wait below can only be met by the second one.
    fs::remove(dir / "program_arguments.txt");
    trigger(ShellCommand::runScript);
    // The program writes its arguments after creating the file: wait for the whole text.
    QTRY_COMPARE_WITH_TIMEOUT(fs::exists(dir / "program_arguments.txt") ? readFile(dir / "program_arguments.txt") : std::string(),
                              projectPath + "\n/bMine\n", 5000);
    // The run has ended once it reloads the project: a run started before would report after it.
    QTRY_COMPARE_WITH_TIMEOUT(reloads, 2, 5000);
    // A stored script is started by its own name, so nothing is generated into the project file
    // and there is nothing to back up.
    EXPECT_EQ(readFile(projectPath), kProjectText);
    EXPECT_TRUE(backups().empty());
    EXPECT_FALSE(controller->monitor().isMonitoring());

    program = writeProgram("fail", kFailingProgram);
    window->aclHooks().runScript("Mine");
    QTRY_COMPARE_WITH_TIMEOUT(barText(), QStringLiteral("Error executing ACL script \"Mine\": Table Sales is missing"),
                              5000);
}

TEST_F(AclRunWindow, AStoredFlowIsLoadedThenRun) {
    std::string loaded;
    // Fills the model in place of reading a stored flow. The controller then runs what the model
    // holds, so the flow has to be there when this hook returns.
    window->aclHooks().loadFlow = [&](const std::string& name) {
        loaded = name;
        setTwoTaskFlow();
    };
    controller->runFlowFromAcl("Vendors");
    EXPECT_EQ(loaded, "Vendors");
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(dir / "program_arguments.txt"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(statusOf("t2") == TaskStatus::completed, 5000);
    // No wait is needed: monitoring has ended by the time the last task shows as completed.
    EXPECT_FALSE(controller->monitor().isMonitoring());
}

TEST_F(AclRunWindow, LaunchStartsTheProgramAloneOrSaysItIsMissing) {
    // A path that is set but names no file gives the title "ACL Executable Error". An empty path,
    // as tested above, gives "ACL Settings Error" in a dialog with the same object name.
    program = (dir / "missing" / "ACLWin.exe").string();
    trigger(ShellCommand::launchAcl);
    auto* missing = openDialog<ui::ChoiceDialog>(QStringLiteral("aclSettingsErrorDialog"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->windowTitle(), QStringLiteral("ACL Executable Error"));
    bool settingsOpened = false;
    // Set after the dialog has opened, so the button has to look the hook up when it is clicked.
    window->aclHooks().showSettings = [&] { settingsOpened = true; };
    missing->findChild<QPushButton*>(QStringLiteral("goToSettingsButton"))->click();
    EXPECT_TRUE(settingsOpened);

    program = writeProgram("go", kLaunchedProgram);
    trigger(ShellCommand::launchAcl);
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(dir / "launched"), 5000);
}

TEST_F(AclRunWindow, MonitoringFromTheEditMenuAndClearTaskStatus) {
    setTwoTaskFlow();
    // The log as an earlier run left it: every name in it is reported at the first poll.
    writeFile(dir / "QXJ_Status.log", "Status Task001  Complete \r\n");
    EXPECT_FALSE(window->actions().isAllowed(ShellCommand::stopFileMonitoring));
    trigger(ShellCommand::startFileMonitoring);
    EXPECT_TRUE(window->pageState().isMonitoring());
    // The log names only the first task, so that one is completed and the next in the execution
    // order moves to in progress.
    QTRY_VERIFY_WITH_TIMEOUT(statusOf("t2") == TaskStatus::inProgress, 5000);
    EXPECT_EQ(statusOf("t1"), TaskStatus::completed);

    trigger(ShellCommand::stopFileMonitoring);
    EXPECT_FALSE(window->pageState().isMonitoring());
    EXPECT_EQ(statusOf("t1"), TaskStatus::completed);
    // Stopping takes back only the task in progress; a completed one keeps its status. Clearing,
    // further down, resets both and also empties the execution order.
    EXPECT_EQ(statusOf("t2"), TaskStatus::notProcessed);

    trigger(ShellCommand::startFileMonitoring);
    trigger(ShellCommand::clearTaskStatus);
    EXPECT_FALSE(window->pageState().isMonitoring());
    EXPECT_EQ(statusOf("t1"), TaskStatus::notProcessed);
    EXPECT_TRUE(controller->monitor().executionOrderIds().empty());
}

// When the status log has every task of the run, each task's records come from its data file.
TEST_F(AclRunWindow, TheFinishedRunCountsEachTasksRecordsFromItsDataFile) {
    // No program runs here. The log is complete before monitoring starts, so the follow-up finds
    // every task done and goes on to the counting.
    setTwoTaskFlow();
    model.editTask("t1", [](AnalyticsTask& task) { task.outputTableName = "Sales"; });
    model.editTask("t2", [](AnalyticsTask& task) {
        task.outputTableName = "Task002";
        task.inputConnections = {"t1"};  // as connecting on the canvas keeps it
    });
    // The added layout has 15-byte records, 10 for Amount and 5 for Note. The counts below are
    // file size divided by record length: 100 / 20 = 5 for Sales and 60 / 15 = 4 for Task002.
    writeFile(projectPath, std::string(kProjectText) + "^LAYOUT  Task002  15  D\nAmount  ASCII  1  10  \nNote  ASCII  11  5  \n");
    writeFile(dir / "Sales.FIL", std::string(100, '1'));
    writeFile(dir / "Task002.FIL", std::string(60, '2'));
    writeFile(dir / "QXJ_Status.log", "Status Task001  Complete \r\nStatus Task002  Complete \r\n");
    trigger(ShellCommand::startFileMonitoring);
    QTRY_VERIFY_WITH_TIMEOUT(!controller->monitor().isMonitoring(), 5000);
    EXPECT_EQ(model.task("t1")->outputRecordCount, 5);
    // The first task has no task before it and so no input count. The second takes the 5 records
    // that the first put out.
    EXPECT_EQ(model.task("t1")->inputRecordCount, std::nullopt);
    EXPECT_EQ(model.task("t2")->outputRecordCount, 4);
    EXPECT_EQ(model.task("t2")->inputRecordCount, 5);
}

TEST_F(AclRunWindow, TheOwnModeKeepsItsCommands) {
    EXPECT_TRUE(window->actions().hasHandler(ShellCommand::launchAcl));
    // Changing the mode in the page state is enough to hand the commands over: runFlow goes back
    // to the handler registered in SetUp, and returning to the ACL mode binds the ACL commands
    // again.
    window->pageState().resetForMode(AppMode::Fernhollow);
    setTwoTaskFlow();
    trigger(ShellCommand::runFlow);
    EXPECT_EQ(ownRuns, 1);
    EXPECT_FALSE(fs::exists(dir / "Fernhollow Backups"));
    // Commands only the ACL mode has are not offered in the own mode.
    for (auto command : {ShellCommand::runScript, ShellCommand::launchAcl, ShellCommand::startFileMonitoring}) {
        EXPECT_FALSE(window->actions().hasHandler(command)) << shellCommandInfo(command).key;
    }
    window->pageState().resetForMode(AppMode::ACL_Analytics);
    EXPECT_TRUE(window->actions().hasHandler(ShellCommand::runScript));
}

TEST_F(AclRunWindow, CodeDialogShowsTheScriptStoresItAndRuns) {
    trigger(ShellCommand::generateAclCode);
    EXPECT_EQ(barText(), QStringLiteral("Error generating ACL code: Exception: No tasks to generate code from"));

    setTwoTaskFlow();
    window->pageState().setCurrentFlow(std::string("f1"), std::string("Vendors"));
    trigger(ShellCommand::generateAclCode);
    auto* dialog = openDialog<ui::AclCodeDialog>(QStringLiteral("aclCodeDialog"));
    ASSERT_TRUE(dialog);
    const QString shown = dialog->scriptView()->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("COMMENT * Visual Flow : Vendors")));
    EXPECT_TRUE(shown.contains(QStringLiteral("EXTRACT FIELDS Amount TO Task002 OPEN")));
    // The script for reading and storing leaves out the batch header and the echo commands that a
    // run writes into the project file.
    EXPECT_FALSE(shown.contains(QStringLiteral("^BATCH")));
    EXPECT_FALSE(shown.contains(QStringLiteral("cmd /c echo")));
    testing::saveScreenshot(dialog, "acl_run", "code_dialog");

    dialog->findChild<QPushButton*>(QStringLiteral("saveAsAclScriptButton"))->click();
    auto* ask = openDialog<ui::SaveAclScriptDialog>(QStringLiteral("saveAclScriptDialog"));
    ASSERT_TRUE(ask);
    ask->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();  // blank: stays open
    EXPECT_TRUE(ask->isVisible());
    // The spaces around the name are dropped before it is stored, as the list of script names
    // below shows.
    QTest::keyClicks(ask->field(), QStringLiteral("  Summary  "));
    testing::saveScreenshot(ask, "acl_run", "save_script_dialog");
    ask->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
    EXPECT_EQ(barText(), QStringLiteral("Script \"Summary\" saved successfully"));
    EXPECT_EQ(AclProjectParser::getScriptNames(projectPath), (std::vector<std::string>{"Mine", "Summary"}));
    // value_or("") would also satisfy this check for a script that is not there; the list of names
    // above rules that out.
    EXPECT_EQ(AclProjectParser::getScriptContent(projectPath, "Summary").value_or("").find("cmd /c echo"),
              std::string::npos);
    EXPECT_EQ(reloads, 1);

    // The name of a stored script asks first; Cancel leaves the file as it was.
    const std::string before = readFile(projectPath);
    trigger(ShellCommand::generateAclCode);
    openDialog<ui::AclCodeDialog>(QStringLiteral("aclCodeDialog"))
        ->findChild<QPushButton*>(QStringLiteral("saveAsAclScriptButton"))
        ->click();
    ask = openDialog<ui::SaveAclScriptDialog>(QStringLiteral("saveAclScriptDialog"));
    QTest::keyClicks(ask->field(), QStringLiteral("Mine"));
    ask->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
    auto* exists = openDialog<ui::ChoiceDialog>(QStringLiteral("scriptExistsDialog"));
    ASSERT_TRUE(exists);
    exists->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    EXPECT_EQ(readFile(projectPath), before);

    // Run in ACL runs the flow.
    trigger(ShellCommand::generateAclCode);
    openDialog<ui::AclCodeDialog>(QStringLiteral("aclCodeDialog"))
        ->findChild<QPushButton*>(QStringLiteral("runInAclButton"))
        ->click();
    EXPECT_TRUE(controller->monitor().isMonitoring());
    QTRY_VERIFY_WITH_TIMEOUT(!controller->monitor().isMonitoring(), 5000);
    EXPECT_EQ(statusOf("t2"), TaskStatus::completed);
}

// The workbook is never created, because the test program only records its arguments. What is
// checked is the batch written for the import, which ends in QUIT directly before the user's first
// batch.
TEST_F(AclRunWindow, ExcelImportRunsItsOwnBatch) {
    ExcelImportConfig config = ExcelImportConfig::make({"Amount"}, {"numeric"}, (dir / "book.xlsx").string(), 0,
                                                       "Sheet1", "Payments", true);
    controller->runAclExcelImportFromWizard(config);
    QTRY_COMPARE_WITH_TIMEOUT(barText(), QStringLiteral("Excel import script ran. Sidebar refreshed."), 5000);
    const std::string text = readFile(projectPath);
    EXPECT_NE(text.find("^BATCH    Tolvenwick"), std::string::npos);
    EXPECT_NE(text.find("IMPORT EXCEL"), std::string::npos);
    EXPECT_NE(text.find("COMMENT * ACL Project : Audit.ACL\n"), std::string::npos) << text;
    EXPECT_NE(text.find("QUIT\n^BATCH  Mine"), std::string::npos);
    EXPECT_EQ(backups().size(), 1u);
    EXPECT_EQ(reloads, 1);
    // An import is not a flow: it is backed up and reloads the project like a run, but no task
    // status is followed.
    EXPECT_FALSE(controller->monitor().isMonitoring());
}

TEST_F(AclRunWindow, PrintReportImportRunsItsImportPrintCommand) {
    const std::string report = (dir / "aged.txt").string();
    // The temporary stream is closed at the end of the statement, so the report is complete before
    // the import starts. "D" is in column 1 and "1,234.50" fills the 8 columns from 5 on, as the
    // definition below describes.
    std::ofstream(report, std::ios::binary) << "D   1,234.50\n";
    // The path is put into the JSON without escaping, so it must not contain quotes or
    // backslashes.
    const std::string definition = R"({"import": {"fromFile": ")" + report + R"(", "toTable": "Aged"},
        "recordTypes": [{"name": "Detail", "match": {"type": "literalAt", "col": 1, "literal": "D"},
        "fields": [{"name": "Amount", "dataType": "number", "location": {"col": 5}, "width": 8}]}]})";
    controller->runAclPrintReportImport(definition);
    QTRY_COMPARE_WITH_TIMEOUT(barText(), QStringLiteral("Print report import script ran. Sidebar refreshed."), 5000);
    const std::string text = readFile(projectPath);
    // The table name gives both the table and its .FIL file, while the record name "Detail" comes
    // from the definition.
    EXPECT_NE(text.find("IMPORT PRINT TO Aged \"C:/ACL/Aged.FIL\" FROM \"" + report + "\" 0 RECORD \"Detail\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("QUIT\n^BATCH  Mine"), std::string::npos);
    EXPECT_NE(text.find("COMMENT * ACL Project : Audit.ACL\n"), std::string::npos) << text;
    EXPECT_EQ(backups().size(), 1u);
    EXPECT_EQ(reloads, 1);
}

}  // namespace
}  // namespace fernhollow
