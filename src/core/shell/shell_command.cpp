/*
 * Describes the shell's commands in one constant table and offers two ways into it: by enum value,
 * which is a direct index, and by text key, which is a search. Each row ties a command to its key,
 * label, icon name, descriptive phrase and keyboard shortcut, where an empty shortcut means none.
 * The table is built at compile time and never changes, so lookups need no set-up and share no
 * mutable state. Labels and shortcuts repeat between rows: "Run" with F5 belongs to both runFlow
 * and runScript, so neither can identify a command; the enum value and the key can.
 */
#include "core/shell/shell_command.h"

#include <array>

namespace fernhollow {
namespace {

using C = ShellCommand;

// One row per command, in the order of ShellCommand.
constexpr std::array<ShellCommandInfo, kShellCommandCount> kCommands{{
    {C::newSubmenu, "new", "New", "add", "the New submenu", ""},
    {C::saveScript, "saveScript", "Save Script", "save", "saving the script on view", "Ctrl+S"},
    {C::saveScriptAs, "saveScriptAs", "Save Script As...", "save_as", "saving the script under a new name", ""},
    {C::saveFlow, "saveFlow", "Save Flow", "save", "saving the flow on view", "Ctrl+S"},
    {C::saveFlowAs, "saveFlowAs", "Save Flow As...", "save_as", "saving the flow under a new name", ""},
    {C::importFromProject, "importFromProject", "Import from another QXJ project", "import_export",
     "the import from another project", ""},
    {C::importAlteryx, "importAlteryx", "Import from Alteryx project", "account_tree", "the Alteryx workflow import", ""},
    {C::exportProject, "exportProject", "Export Project...", "output", "the project export", ""},
    {C::projectProperties, "projectProperties", "Project properties", "info", "the project properties dialog", ""},
    {C::closeProject, "closeProject", "Close Fernhollow Project", "close", "closing the project", ""},
    {C::appSettings, "appSettings", "App Settings", "settings", "the settings page", ""},
    {C::exitApplication, "exit", "Exit", "exit_to_app", "leaving the application", "Ctrl+Q"},
    {C::autoLayout, "autoLayout", "Auto Layout", "auto_awesome", "the automatic layout of the flow", ""},
    {C::undo, "undo", "Undo", "undo", "undoing the last change of the flow", "Ctrl+Z"},
    {C::redo, "redo", "Redo", "redo", "redoing the last undone change of the flow", "Ctrl+Y"},
    {C::confirmOrder, "confirmOrder", "Confirm order", "check_circle", "the check of the flow's run order", ""},
    {C::deleteAll, "deleteAll", "Delete all tasks and connectors", "delete_forever", "clearing the canvas", ""},
    {C::startFileMonitoring, "startFileMonitoring", "Start File Monitoring", "folder_open", "following an ACL run", ""},
    {C::stopFileMonitoring, "stopFileMonitoring", "Stop File Monitoring", "stop", "ending the run follow-up", ""},
    {C::stopTaskMonitoring, "stopTaskMonitoring", "Stop Task Monitoring", "stop", "ending the run follow-up", ""},
    {C::clearTaskStatus, "clearTaskStatus", "Clear Task Status", "refresh", "clearing the tasks' run states", ""},
    {C::recalculateFieldPropagation, "recalculateFieldPropagation", "Recalculate field propagation", "sync",
     "recomputing the fields of every task", ""},
    {C::displayVariables, "displayVariables", "Display variables", "data_object", "the variables dialog", ""},
    {C::launchAcl, "launchAcl", "Launch ACL", "launch", "starting ACL", ""},
    {C::generateAclCode, "generateAclCode", "Generate ACL Code", "description", "the generated ACL script", ""},
    {C::runAclScript, "runAclScript", "Run Script in ACL", "play_arrow", "running the script in ACL", ""},
    {C::generateSqlCode, "generateSqlCode", "Generate SQL Code", "description", "the generated SQL script", ""},
    {C::manualSqlCode, "manualSqlCode", "Manual SQL code to run", "edit", "the manual SQL runner", ""},
    {C::refreshSidebar, "refreshSidebar", "Refresh Sidebar", "refresh", "reloading the project sidebar", ""},
    {C::aiSettings, "aiSettings", "AI Settings", "smart_toy", "the AI settings page", ""},
    {C::aclSettings, "aclSettings", "ACL Settings", "analytics", "the ACL settings page", ""},
    {C::secretsManager, "secretsManager", "Secrets Manager", "lock", "the Secrets Manager", ""},
    {C::scheduler, "scheduler", "Scheduler", "schedule", "the scheduler page", ""},
    {C::help, "help", "Help", "help", "the help dialog", "F1"},
    {C::firstTimeWalkthrough, "firstTimeWalkthrough", "First time walkthrough", "school", "the walkthrough", ""},
    {C::buildFirstAnalysis, "buildFirstAnalysis", "Build your first analysis", "flag", "the guided tour", ""},
    {C::aiAssistantHelp, "aiAssistantHelp", "AI Assistant Help", "psychology", "the AI assistant help", ""},
    {C::about, "about", "About", "info", "the About dialog", ""},
    {C::openSourceLicenses, "openSourceLicenses", "Open Source Licenses", "article", "the licenses dialog", ""},
    {C::generateCode, "generateCode", "Generate SQL Code", "description", "the generated SQL script", ""},
    {C::runFlow, "runFlow", "Run", "play_arrow", "running the flow", "F5"},
    {C::runScript, "runScript", "Run", "play_arrow", "running the script", "F5"},
    {C::continueRun, "continueRun", "Continue", "playlist_play", "running the tasks not yet completed", ""},
    {C::stopRun, "stopRun", "Stop", "stop", "stopping the run", "Shift+F5"},
    {C::toggleAssistant, "toggleAssistant", "AI Assistant", "psychology", "the AI assistant panel", ""},
    {C::openAiExplorer, "openAiExplorer", "AI Explorer", "explore", "the AI Explorer", ""},
    {C::newTable, "newTable", "New Table", "table_chart", "the ways to add a table", ""},
    {C::newSqlScript, "newSqlScript", "New SQL Script", "code", "a new SQL script", ""},
    {C::newAclScript, "newAclScript", "New ACL Script", "code", "a new ACL script", ""},
    {C::newVisualFlow, "newVisualFlow", "New Visual Flow", "account_tree", "a new flow", ""},
    {C::viewCommandLog, "viewCommandLog", "Command Log", "receipt_long", "the command log view", ""},
}};

}  // namespace

// Uses the enum value directly as the row index, so the enumerators must count up from zero in
// exactly the table's order. For example, undo is the fourteenth row and must have the value 13. A
// row inserted or moved without the same change in the enum would make this return another
// command's text without any error, because the row's own command field is not compared here. The
// index is not range-checked either, so the argument must be a real enumerator. The reference
// points into the constant table and stays valid while the program runs.
const ShellCommandInfo& shellCommandInfo(ShellCommand command) { return kCommands[static_cast<size_t>(command)]; }

// Scans the rows in order and returns the command of the first whose key matches, so keys must
// stay unique or a later row could not be reached. The comparison is exact and case-sensitive:
// "saveFlow" is found, "SaveFlow" is not. Keys are not always the enumerator names:
// exitApplication is found under "exit" and newSubmenu under "new". An unknown or empty key gives
// no value, which callers must check before use.
std::optional<ShellCommand> shellCommandByKey(const std::string& key) {
    for (const auto& info : kCommands) {
        if (key == info.key) return info.command;
    }
    return std::nullopt;
}

}  // namespace fernhollow
