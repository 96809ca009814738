/*
 * Runs the canvas flow, named scripts and imports in the external ACL program and directs shell
 * commands to it while the window is in ACL mode. A flow run checks settings and project, writes
 * the generated script into the project file, starts the status monitor and then the program, and
 * handles the exit in finishRun. Imports write and start in the same order but use neither the
 * monitor nor the running flag. The script has to be in the project file before the program
 * starts, because the program is given only the project path and a batch name. Settings are loaded
 * anew for each request.
 */
#include "ui/acl/run/acl_run_controller.h"

#include <filesystem>

#include <QStringList>
#include <QTimer>

#include "core/acl/acl_backup_utility.h"
#include "core/acl/acl_project_parser.h"
#include "core/acl_generators/excel_acl_import_generator.h"
#include "core/acl_generators/print_report_acl_code.h"
#include "core/acl_generators/script_header_generator.h"
#include "core/acl_run/acl_flow_script.h"
#include "core/acl_run/acl_program_runner.h"
#include "core/acl_run/tolvenwick_block.h"
#include "core/flow_canvas/flow_model.h"
#include "core/print_report/print_report_acl_generator.h"
#include "core/shell/main_page_state.h"
#include "ui/acl/acl_mode.h"
#include "ui/acl/run/acl_code_dialog.h"
#include "ui/acl/run/acl_run_dialogs.h"
#include "ui/acl/run/acl_status_monitor.h"
#include "ui/acl/run/qprocess_acl_program_runner.h"
#include "ui/shell/main_page_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/shell_actions.h"

namespace fernhollow::ui {
namespace {

using Kind = MessageBar::Kind;

QString aclQuoted(const std::string& name) { return QStringLiteral("\"") + QString::fromStdString(name) + QStringLiteral("\""); }

const char* const kNoProjectSelected = "No ACL project selected. Please select an ACL project first.";

bool isAclMode(const MainWindow& window) { return window.pageState().mode() == AppMode::ACL_Analytics; }

QString unreportedTasksMessage(const AclStatusMonitor::Unreported& unreported) {
    QStringList names;
    for (const auto& name : unreported.names) names << QString::fromStdString(name);
    // Two of five tasks missing gives "did not report 2 of 5 tasks as complete: A, B". The names
    // go in last, so a task name that contains "%1" is not taken for a placeholder.
    return QStringLiteral("The ACL program has exited, but QXJ_Status.log did not report %1 of %2 tasks as complete: %3. "
                          "Check the project's ACL log.")
        .arg(unreported.names.size())
        .arg(unreported.runTasks)
        .arg(names.join(QStringLiteral(", ")));
}

}  // namespace

// Binds no commands; install does that once the object is complete. Settings come through a
// function rather than a stored copy, so a path changed in the settings counts from the next
// command on.
AclRunController::AclRunController(MainWindow& window, FlowModel& flow, QObject* parent)
    : QObject(parent),
      window_(window),
      flow_(flow),
      monitor_(std::make_unique<AclStatusMonitor>(window, flow)),
      runner_(std::make_unique<QProcessAclProgramRunner>()),
      loadSettings_([] { return AppSettings::load(); }) {}

AclRunController::~AclRunController() {
    // The listener and the hook below capture this, so both are withdrawn here. The id is unset if
    // bindCommands has not run.
    if (listenerId_) window_.pageState().removeListener(listenerId_);
    for (const auto& entry : aclOnly_) window_.actions().clearHandler(entry.first);
    if (window_.aclHooks().runScript) window_.aclHooks().runScript = nullptr;
}

// Call this after the other mode has set its handlers: bindCommands looks at them at that moment,
// and a command without one is treated as belonging to ACL mode alone.
AclRunController* AclRunController::install(const AclModeParts& parts) {
    // A child of the main page: it goes while the window's actions and page state are still there.
    auto* controller = new AclRunController(parts.window, parts.flow, parts.window.mainPage());
    controller->bindCommands();
    return controller;
}

void AclRunController::setProgramRunner(std::unique_ptr<acl_run::AclProgramRunner> runner) {
    // The previous runner is destroyed here, so the swap belongs before a run is started, not
    // during one.
    runner_ = std::move(runner);
}

void AclRunController::bindCommands() {
    ShellActions& actions = window_.actions();
    auto take = [this, &actions](ShellCommand command, std::function<void()> acl) {
        // The existing handler is copied out first, because setHandler below puts the combined one
        // in its place.
        std::function<void()> own = actions.handler(command);
        if (own) {
            // In ACL mode the command is the ACL program's; the own mode keeps its handler.
            actions.setHandler(command, [this, own = std::move(own), acl = std::move(acl)] {
                // The mode is read when the command is used, not when it is bound, so one binding
                // serves both modes.
                if (isAclMode(window_)) acl();
                else own();
            });
        } else {
            // A command only the ACL mode has is offered in that mode alone, so it is never a dead
            // click in the other.
            aclOnly_.push_back({command, std::move(acl)});
        }
    };
    // Three commands lead to runAclScript, which itself chooses between the canvas flow and the
    // script open in the code view.
    take(ShellCommand::runFlow, [this] { runAclScript(); });
    take(ShellCommand::runScript, [this] { runAclScript(); });
    take(ShellCommand::generateCode, [this] { generateAclCode(); });
    take(ShellCommand::clearTaskStatus, [this] { monitor_->clearTaskStatus(); });
    take(ShellCommand::startFileMonitoring, [this] { monitor_->start(); });
    take(ShellCommand::stopFileMonitoring, [this] { monitor_->stop(); });
    take(ShellCommand::launchAcl, [this] { launchAclExecutable(); });
    take(ShellCommand::runAclScript, [this] { runAclScript(); });
    take(ShellCommand::generateAclCode, [this] { generateAclCode(); });
    window_.aclHooks().runScript = [this](const std::string& name) { runAclScriptByName(name); };
    listenerId_ = window_.pageState().addListener([this] {
        allowCodeButton();
        offerAclOnlyCommands();
    });
    // The listener has not been called yet, so the present mode is applied once by hand.
    allowCodeButton();
    offerAclOnlyCommands();
}

void AclRunController::allowCodeButton() {
    // The own mode's code commands hold the toolbar's code button back in ACL mode, where this
    // controller answers it; their listener runs first, so this one has the last word.
    if (isAclMode(window_)) window_.actions().setAllowed(ShellCommand::generateCode, true);
}

void AclRunController::offerAclOnlyCommands() {
    const bool acl = isAclMode(window_);
    // The page state reports more than mode changes, so a call in an unchanged mode ends here. The
    // stored value is unset at first, which makes the first call apply in either mode.
    if (offeredForAcl_ && *offeredForAcl_ == acl) return;
    offeredForAcl_ = acl;
    for (const auto& [command, handler] : aclOnly_) {
        // The handler is copied, not moved, so it can be offered again after each switch back to
        // ACL mode.
        if (acl) window_.actions().setHandler(command, handler);
        else window_.actions().clearHandler(command);
    }
}

QWidget* AclRunController::where() const {
    // The casts give both branches the one type the conditional operator needs.
    return window_.mainPage() ? static_cast<QWidget*>(window_.mainPage()) : static_cast<QWidget*>(&window_);
}

void AclRunController::message(MessageBar::Kind kind, const QString& text, int durationMs) const {
    MessageBar::show(where(), text, kind, durationMs);
}

void AclRunController::openSettings() {
    // The hook is preferred; without one the settings command is triggered as if the user had
    // chosen it.
    if (auto show = window_.aclHooks().showSettings) show();
    else window_.actions().action(ShellCommand::aclSettings)->trigger();
}

// Returns nothing after the problem dialog has been shown, so callers simply return. Only an unset
// or empty path is caught here; whether the file exists is tested in launchAclExecutable.
std::optional<AppSettings> AclRunController::checkedSettings() {
    AppSettings settings = loadSettings_();
    if (!settings.aclExecutablePath || settings.aclExecutablePath->empty()) {
        acl_run_dialogs::settingsProblem(where(), false, [this] { openSettings(); });
        return std::nullopt;
    }
    return settings;
}

// Asks quietly: with no program path set the answer is false and no dialog appears, unlike
// checkedSettings.
bool AclRunController::isAclRunning() {
    const AppSettings settings = loadSettings_();
    return settings.aclExecutablePath && !settings.aclExecutablePath->empty() &&
           runner_->isRunning(*settings.aclExecutablePath);
}

void AclRunController::reloadProject() {
    // Nothing here waits for the reload to end, so the completion callback is empty.
    if (auto reload = window_.aclHooks().reloadProject) reload([] {});
}

void AclRunController::runAclScript() {
    // A second Run while the program runs the flow does nothing.
    if (running_) return;
    const auto settings = checkedSettings();
    if (!settings) return;
    const MainPageState& state = window_.pageState();
    // An unset project and an empty path become the same case, handled just below.
    const std::string projectPath = state.aclProjectPath().value_or("");
    if (projectPath.empty()) {
        message(Kind::error, QString::fromUtf8(kNoProjectSelected));
        return;
    }
    // In the code view Run means the script on display, not the canvas; it goes by name and needs
    // no generated block.
    if (state.viewMode() == UiViewMode::ViewCode && state.currentAclScript()) {
        runAclScriptByName(*state.currentAclScript());
        return;
    }
    // Settings and path are captured by value, because the dialog below may call this after the
    // method has returned.
    auto go = [this, settings = *settings, projectPath] { placeAndRun(settings, projectPath); };
    if (runner_->isRunning(*settings->aclExecutablePath)) {
        acl_run_dialogs::alreadyRunning(where(), go);
        return;
    }
    go();
}

void AclRunController::placeAndRun(const AppSettings& settings, const std::string& projectPath) {
    const MainPageState& state = window_.pageState();
    try {
        // Each check up to the write returns before running_ is set, so a refused run leaves Run
        // available.
        if (flow_.tasks().empty()) {
            message(Kind::error, QStringLiteral("No tasks to run. Please create some tasks first."));
            return;
        }
        acl_run::AclFlowScriptInput input{flow_.tasks(),        flow_.connections(),      state.aclProjectName(),
                                          projectPath,          state.currentFlowName(), settings};
        // Both no script and an empty one count as a failure to generate, and the project file is
        // still untouched then.
        const auto script = acl_run::AclFlowScript::generateForRun(input);
        if (!script || script->empty()) {
            message(Kind::error, QStringLiteral("Could not generate ACL code. Check task connections."));
            return;
        }
        // This overload throws on a file system error, which the handler below turns into a
        // message.
        if (!std::filesystem::exists(projectPath)) {
            message(Kind::error, QStringLiteral("ACL project file not found"));
            return;
        }
        const auto placed = acl_run::TolvenwickBlock::placeInProjectFile(projectPath, *script);
        message(Kind::info, QString::fromUtf8(acl_run::TolvenwickBlock::message(placed)), 2000);
        backUp(projectPath);
        // The monitor watches before the program starts. As the last step of the block, it is not
        // reached if generating or placing the script throws.
        monitor_->start();
    } catch (const std::exception& error) {
        message(Kind::error, QStringLiteral("Failed to run ACL script: ") + QString::fromUtf8(error.what()));
        return;
    }
    // Set before the delay, not when the program starts, so a second Run during the delay is
    // refused too.
    running_ = true;
    // Run is offered again once the program has exited.
    window_.pageState().setFlowRunning(true);
    // The settings are only a reference here and may be gone when the timer fires, so the path is
    // copied.
    const std::string program = *settings.aclExecutablePath;
    const std::vector<std::string> arguments{projectPath,
                                             std::string("/b") + AclProjectParser::kGeneratedBatchName};
    // With this as context, the timer is dropped if the controller is destroyed during the delay.
    QTimer::singleShot(startDelay_, this, [this, program, arguments] {
        runner_->startAndWait(program, arguments,
                              [this, program](const acl_run::AclProgramExit& exit) { finishRun(exit, program); });
    });
}

void AclRunController::finishRun(const acl_run::AclProgramExit& exit, const std::string& program) {
    // Cleared before the outcome is looked at, so Run comes back after a failure as well as after
    // a success.
    running_ = false;
    window_.pageState().setFlowRunning(false);
    if (exit.failure) {
        message(Kind::error, QStringLiteral("Failed to run ACL script: ") + QString::fromStdString(*exit.failure));
        // The monitor was started before the program, so both error paths have to stop it.
        monitor_->stop();
        return;
    }
    if (exit.exitCode != 0) {
        message(Kind::error,
                QStringLiteral("Error executing ACL script: ") + QString::fromStdString(exit.standardError).trimmed());
        monitor_->stop();
        return;
    }
    // The monitor ends the run once the status log reports every task. With no ACL program left
    // to write the log, what it holds now is all it will hold.
    if (!runner_->isRunning(program)) {
        const auto unreported = monitor_->finishAfterProgramExit();
        // No names means that every task was reported, and the success message follows. If one of
        // four is missing, the warning replaces that message and stays for 8 seconds.
        if (!unreported.names.empty()) {
            message(Kind::warning, unreportedTasksMessage(unreported), 8000);
            return;
        }
    }
    // Also reached while an ACL program is still running; the monitor then goes on by itself.
    message(Kind::success, QStringLiteral("ACL script executed successfully. Monitoring task progress..."));
}

void AclRunController::backUp(const std::string& projectPath) {
    BackupUtility::createAclProjectBackup(projectPath, [this](const AclBackupMessage& note) {
        // A warning stays a warning and any other kind is shown as information.
        message(note.kind == AclBackupMessage::Kind::warning ? Kind::warning : Kind::info,
                QString::fromStdString(note.text), static_cast<int>(note.duration.count()));
    });
}

// Starts a script the project already holds, so nothing is generated or placed, and the status
// monitor is not involved.
void AclRunController::runAclScriptByName(const std::string& scriptName) {
    const auto settings = checkedSettings();
    if (!settings) return;
    const std::string projectPath = window_.pageState().aclProjectPath().value_or("");
    if (projectPath.empty()) {
        message(Kind::error, QString::fromUtf8(kNoProjectSelected));
        return;
    }
    // The switch and the name form one argument without a space: a script called Load gives
    // "/bLoad".
    const std::vector<std::string> arguments{projectPath, "/b" + scriptName};
    // The script name is captured by value, since the exit may be reported long after this method
    // has returned.
    runner_->startAndWait(*settings->aclExecutablePath, arguments,
                          [this, scriptName](const acl_run::AclProgramExit& exit) {
                              if (exit.failure) {
                                  message(Kind::error, QStringLiteral("Failed to run ACL script ") + aclQuoted(scriptName) +
                                                           QStringLiteral(": ") +
                                                           QString::fromStdString(*exit.failure));
                              } else if (exit.exitCode != 0) {
                                  message(Kind::error, QStringLiteral("Error executing ACL script ") +
                                                           aclQuoted(scriptName) + QStringLiteral(": ") +
                                                           QString::fromStdString(exit.standardError).trimmed());
                              } else {
                                  message(Kind::success, QStringLiteral("ACL script ") + aclQuoted(scriptName) +
                                                             QStringLiteral(" executed successfully"));
                                  // The script may have changed the project, so its lists are read
                                  // again, but only after a clean exit.
                                  reloadProject();
                              }
                          });
}

void AclRunController::runFlowFromAcl(const std::string& flowName) {
    auto load = window_.aclHooks().loadFlow;
    // Without a loader nothing runs; otherwise the flow already on the canvas would be started in
    // place of the named one.
    if (!load) return;
    load(flowName);
    // The loaded flow settles over two turns of the event loop before it runs.
    QTimer::singleShot(0, this, [this] { QTimer::singleShot(0, this, [this] { runAclScript(); }); });
}

void AclRunController::launchAclExecutable() {
    const auto settings = checkedSettings();
    if (!settings) return;
    std::error_code ec;
    // The overload with an error code does not throw: a missing file, a folder or an unreadable
    // path all give false. The true passed below tells this case, a path that is set but unusable,
    // from the unset path in checkedSettings.
    if (!std::filesystem::is_regular_file(*settings->aclExecutablePath, ec)) {
        acl_run_dialogs::settingsProblem(where(), true, [this] { openSettings(); });
        return;
    }
    // The result holds a text only on failure; a successful launch shows nothing.
    if (auto failure = runner_->startDetached(*settings->aclExecutablePath)) {
        acl_run_dialogs::notice(where(), QStringLiteral("aclLaunchErrorDialog"), QStringLiteral("ACL Launch Error"),
                                QStringLiteral("Failed to launch ACL:\n") + QString::fromStdString(*failure));
    }
}

void AclRunController::generateAclCode() {
    const MainPageState& state = window_.pageState();
    AclCodeDialogContext context;
    // Settings are loaded without checkedSettings, because showing the code needs no program path.
    // An empty project path is let through as well; the code dialog then stores nothing.
    context.input = acl_run::AclFlowScriptInput{flow_.tasks(), flow_.connections(), state.aclProjectName(),
                                               state.aclProjectPath().value_or(""), state.currentFlowName(),
                                               loadSettings_()};
    context.reload = [this] { reloadProject(); };
    // Run in the dialog goes through all the checks of runAclScript and generates the script
    // again, so the displayed text is not what is passed on.
    context.run = [this] { runAclScript(); };
    AclCodeDialog::generateAndShow(where(), std::move(context));
}

void AclRunController::runAclExcelImportFromWizard(const ExcelImportConfig& config) {
    // The first text completes "Please close ACL to import ...", the second begins "... import
    // script ran". Capturing config by reference works because the lines are generated before
    // runAclImportScript returns.
    runAclImportScript({"the Excel file", "Excel"}, [&config] { return acl::generateAclImportExcelScriptLines(config); });
}

void AclRunController::runAclPrintReportImport(const std::string& definitionJson) {
    runAclImportScript({"the print report", "Print report"}, [&definitionJson] {
        return PrintReportAclCodeGenerator().aclImportCode(definitionJson, acl::readReportFileText);
    });
}

// Shared path of both imports; they differ only in their wording and in the function that supplies
// the command lines.
void AclRunController::runAclImportScript(const AclImportKind& kind, const std::function<std::string()>& commandLines) {
    const auto settings = checkedSettings();
    if (!settings) return;
    const MainPageState& state = window_.pageState();
    const std::string projectPath = state.aclProjectPath().value_or("");
    if (projectPath.empty() || !state.aclProjectName()) {
        message(Kind::error, QStringLiteral("No ACL project open. Please open an ACL project first."));
        return;
    }
    // Unlike a flow run, an import is not continued from the dialog: the user closes ACL and
    // starts the import again.
    if (runner_->isRunning(*settings->aclExecutablePath)) {
        acl_run_dialogs::notice(where(), QStringLiteral("aclMustBeClosedDialog"), QStringLiteral("ACL Must Be Closed"),
                                "Please close ACL to import " + QString::fromLatin1(kind.object) +
                                    ". Then try the import again.");
        return;
    }
    try {
        // The command lines are generated inside the try and before the file is touched, so a
        // generator that throws ends as "Import failed" with the project unchanged. QUIT makes ACL
        // exit after the import, which is what brings finishImport its result.
        const std::string block = acl::generateScriptHeader(acl::aclHeaderProjectName(*state.aclProjectName(), projectPath)) +
                                  commandLines() + "\nQUIT";
        if (!std::filesystem::exists(projectPath)) {
            message(Kind::error, QStringLiteral("ACL project file not found"));
            return;
        }
        acl_run::TolvenwickBlock::placeInProjectFile(projectPath, block);
        backUp(projectPath);
    } catch (const std::exception& error) {
        message(Kind::error, QStringLiteral("Import failed: ") + QString::fromUtf8(error.what()));
        return;
    }
    const std::vector<std::string> arguments{projectPath, std::string("/b") + AclProjectParser::kGeneratedBatchName};
    // Converted to an owned string now, because kind refers to a temporary of the caller that is
    // gone when the program exits.
    const QString label = QString::fromLatin1(kind.label);
    runner_->startAndWait(*settings->aclExecutablePath, arguments,
                          [this, label](const acl_run::AclProgramExit& exit) { finishImport(exit, label); });
}

void AclRunController::finishImport(const acl_run::AclProgramExit& exit, const QString& label) {
    // Reloads whatever the outcome, since a script that stopped halfway may already have changed
    // the project. It also comes before the success message, which says that the sidebar was
    // refreshed.
    reloadProject();
    if (exit.failure) {
        message(Kind::error, QStringLiteral("Import failed: ") + QString::fromStdString(*exit.failure));
    } else if (exit.exitCode != 0) {
        // A non-zero exit is only a warning here, while finishRun treats it as an error.
        message(Kind::warning, QStringLiteral("ACL script finished with exit code ") + QString::number(exit.exitCode));
    } else {
        message(Kind::success, label + QStringLiteral(" import script ran. Sidebar refreshed."));
    }
}

}  // namespace fernhollow::ui
