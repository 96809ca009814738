#pragma once

#include <optional>
#include <string>

namespace fernhollow {

// Every command of the main page's menus, toolbar and New submenu. The window keeps one action per
// command; the screen that does the work registers its handler for it (ShellActions::setHandler).
enum class ShellCommand {
    // File
    newSubmenu, saveScript, saveScriptAs, saveFlow, saveFlowAs, importFromProject, importAlteryx,
    exportProject, projectProperties, closeProject, appSettings, exitApplication,
    // Edit
    autoLayout, undo, redo, confirmOrder, deleteAll, startFileMonitoring, stopFileMonitoring,
    stopTaskMonitoring, clearTaskStatus, recalculateFieldPropagation, displayVariables,
    // Task menus
    launchAcl, generateAclCode, runAclScript, generateSqlCode, manualSqlCode, refreshSidebar,
    // Tools
    aiSettings, aclSettings, secretsManager, scheduler,
    // Help
    help, firstTimeWalkthrough, buildFirstAnalysis, aiAssistantHelp, about, openSourceLicenses,
    // Toolbar
    generateCode, runFlow, runScript, continueRun, stopRun, toggleAssistant, openAiExplorer,
    // New submenu
    newTable, newSqlScript, newAclScript, newVisualFlow,
    // Blank workspace
    viewCommandLog,
};
inline constexpr int kShellCommandCount = static_cast<int>(ShellCommand::viewCommandLog) + 1;

struct ShellCommandInfo {
    ShellCommand command;
    const char* key;    // stable identifier: object names of actions and buttons
    const char* label;  // the menu text (the own mode's where the modes differ)
    const char* icon;   // Material Icons name
    const char* opens;  // what the command opens or does, for the tooltip while it is not available
    const char* shortcut;  // key sequence text, or ""
};

const ShellCommandInfo& shellCommandInfo(ShellCommand command);
std::optional<ShellCommand> shellCommandByKey(const std::string& key);

}  // namespace fernhollow
