/*
 * Answers the window's code, manual SQL and command log commands for the open flow. The handlers
 * read the page state and the flow host when a command is given, so they work with what is open at
 * that moment, and hand the work to a dialog over the main page. The dialogs get callbacks that
 * reload through the host. Handlers and listener point back to this object, so the destructor
 * takes them off again.
 */
#include "ui/runs/run_tool_commands.h"

#include "core/shell/main_page_state.h"
#include "ui/runs/command_log_dialog.h"
#include "ui/runs/flow_run_controller.h"
#include "ui/runs/flow_run_host.h"
#include "ui/runs/manual_sql_dialog.h"
#include "ui/runs/run_message.h"
#include "ui/runs/sql_code_dialog.h"
#include "ui/shell/main_page_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/shell_actions.h"

namespace fernhollow::ui {
namespace {

// The commands the destructor clears. A handler set in the constructor needs its command here too,
// or it would stay registered and call into a destroyed object.
constexpr ShellCommand kCommands[] = {ShellCommand::generateCode, ShellCommand::generateSqlCode,
                                      ShellCommand::manualSqlCode, ShellCommand::viewCommandLog};

}  // namespace

RunToolCommands::RunToolCommands(MainWindow& window, FlowRunHost& host, const FlowRunController& runs)
    : window_(window), host_(host), runs_(runs) {
    auto& actions = window_.actions();
    actions.setHandler(ShellCommand::generateCode, [this] { generateSqlCode(); });
    actions.setHandler(ShellCommand::generateSqlCode, [this] { generateSqlCode(); });
    actions.setHandler(ShellCommand::manualSqlCode, [this] { runManualSqlCode(); });
    actions.setHandler(ShellCommand::viewCommandLog, [this] { showCommandLog(); });
    // In ACL mode the code button writes ACL code, which is not this class's to give.
    auto followMode = [this] {
        window_.actions().setAllowed(ShellCommand::generateCode, window_.pageState().mode() != AppMode::ACL_Analytics);
    };
    listenerId_ = window_.pageState().addListener(followMode);
    // The mode in force now is applied at once, without waiting for a change.
    followMode();
}

RunToolCommands::~RunToolCommands() {
    window_.pageState().removeListener(listenerId_);
    for (auto command : kCommands) window_.actions().clearHandler(command);
}

void RunToolCommands::generateSqlCode() {
    const auto& state = window_.pageState();
    SqlCodeGenerationInput input;
    input.tasks = host_.flowTasks();
    input.connections = host_.flowConnections();
    input.settings = runs_.settings;
    input.projectName = state.projectName();
    input.projectDatabasePath = state.projectDbPath();
    input.flowName = state.currentFlowName();
    input.flowFilePath = host_.flowFilePath();
    input.flowId = state.currentFlowId();
    SqlCodeSaveContext context;
    context.ownProjectMode = state.mode() == AppMode::Fernhollow;
    context.projectDatabasePath = state.projectDbPath();
    context.metadataReload = [this] { host_.reloadAfterRun(); };
    SqlCodeDialog::generateAndShow(window_.databaseWorker(), window_.mainPage(), std::move(input), std::move(context));
}

void RunToolCommands::runManualSqlCode() {
    const auto& state = window_.pageState();
    ManualSqlRunner::showDialog(window_.databaseWorker(), window_.mainPage(),
                                ManualSqlContext{state.projectDbPath(), std::nullopt, [this] { host_.reloadAfterAdhocSql(); }});
}

void RunToolCommands::showCommandLog() {
    // A script run from the sidebar or the editor keeps the engine busy too; only the page state
    // knows of it.
    const auto& state = window_.pageState();
    // The page's running flag counts only in this mode; in the others the controller's engine
    // check decides alone.
    const bool scriptBusy = state.mode() == AppMode::Fernhollow && state.isRunning();
    if (scriptBusy || runs_.control().isEngineBusy()) {
        // The warning takes the place of the log, and the request is not queued: the user has to
        // give the command again once the engine is free.
        showRunMessage(window_.mainPage(), UserMessageKind::warning,
                       QString::fromStdString(PageRunControl::busyMessage("opening the command log")));
        return;
    }
    CommandLogCallbacks callbacks;
    // SQL run from the log gets the wide reload for ad-hoc SQL, while the metadata callback does
    // the narrower one used after a run.
    callbacks.afterExecution = [this] { host_.reloadAfterAdhocSql(); };
    callbacks.metadataReload = [this] { host_.reloadAfterRun(); };
    callbacks.setViewMode = [this](UiViewMode mode) { window_.pageState().setViewMode(mode); };
    CommandLogDialog::show(window_.databaseWorker(), window_.mainPage(), window_.pageState().projectDbPath(),
                           std::move(callbacks));
}

}  // namespace fernhollow::ui
