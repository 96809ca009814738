/*
 * Turns a MenuContext into menus, toolbar items and button states, keeping no state of its own.
 * The menus come from two tables: kMenus chooses the headings and kRows the entries under them,
 * each filtered by a condition on mode, view or open project. The toolbar is put together in code
 * and asks pills() which run controls to offer. Callers must therefore ask again after the context
 * changes.
 */
#include "core/shell/menu_bar_model.h"

namespace fernhollow {
namespace {

using C = ShellCommand;
using Ctx = MenuContext;
using When = bool (*)(const Ctx&);

// These conditions share the signature of When so that they can stand in the tables by name.
bool always(const Ctx&) { return true; }
bool own(const Ctx& c) { return c.mode == AppMode::Fernhollow; }
bool acl(const Ctx& c) { return c.mode == AppMode::ACL_Analytics; }
bool ownProject(const Ctx& c) { return own(c) && c.hasProjectPath; }
bool flow(const Ctx& c) { return c.view == UiViewMode::ViewFlow; }
bool code(const Ctx& c) { return c.view == UiViewMode::ViewCode; }
bool flowOrCode(const Ctx& c) { return flow(c) || code(c); }
bool flowAcl(const Ctx& c) { return flow(c) && acl(c); }
bool flowOwn(const Ctx& c) { return flow(c) && own(c); }
bool flowOwnProject(const Ctx& c) { return flow(c) && ownProject(c); }
// Looks only at the current mode's project: in ACL mode an open own-mode project does not count.
bool anyProject(const Ctx& c) { return acl(c) ? c.hasAclProjectPath : c.hasProjectPath; }
bool flowOwnNamed(const Ctx& c) { return flowOwn(c) && c.hasFlowName; }

// One entry of one menu. The `menu` text must equal a MenuHead's `rows`, or the entry appears
// nowhere.
struct Row {
    const char* menu;
    C command;  // ignored for separators
    When when;
    // Defaults to false, so only divider rows spell it out. A divider has its own condition and
    // does not follow its neighbours'.
    bool separator = false;
};

// Every menu entry, menu by menu, in the order shown.
const Row kRows[] = {
    {"file", C::newSubmenu, always},
    {"file", C::saveScript, code},
    {"file", C::saveScriptAs, code},
    {"file", C::saveFlow, flow},
    {"file", C::saveFlowAs, flow},
    {"file", C::importFromProject, anyProject},
    {"file", C::importAlteryx, ownProject},
    {"file", C::exportProject, ownProject},
    {"file", C::projectProperties, own},
    {"file", C::closeProject, always},
    {"file", C::closeProject, always, true},
    {"file", C::appSettings, always},
    {"file", C::appSettings, always, true},
    {"file", C::exitApplication, always},

    {"edit", C::autoLayout, flow},
    {"edit", C::undo, flow},
    {"edit", C::redo, flow},
    {"edit", C::confirmOrder, flow},
    {"edit", C::deleteAll, flow},
    {"edit", C::startFileMonitoring, flowAcl},
    {"edit", C::stopFileMonitoring, flowAcl},
    {"edit", C::stopTaskMonitoring, flowOwn},
    {"edit", C::clearTaskStatus, flow},
    {"edit", C::recalculateFieldPropagation, flowOwnProject},
    {"edit", C::displayVariables, ownProject},

    {"aclTasks", C::launchAcl, acl},
    {"aclTasks", C::generateAclCode, flowAcl},
    {"aclTasks", C::runAclScript, [](const Ctx& c) { return acl(c) && flowOrCode(c); }},
    {"ownTasks", C::generateSqlCode, flowOwnNamed},
    {"ownTasks", C::manualSqlCode, own},
    {"ownTasks", C::refreshSidebar, own},

    {"tools", C::aiSettings, always},
    {"tools", C::aclSettings, always},
    {"tools", C::secretsManager, ownProject},
    {"tools", C::scheduler, own},

    {"help", C::help, always},
    {"help", C::firstTimeWalkthrough, always},
    {"help", C::buildFirstAnalysis, own},
    {"help", C::aiAssistantHelp, always},
    {"help", C::about, always},
    {"help", C::openSourceLicenses, always},
};

// `key` is what the caller receives and `rows` selects the entries from kRows. They differ for the
// tasks menus, which share the key "tasks" but draw on separate rows.
struct MenuHead {
    const char* key;
    const char* rows;  // the rows' menu key
    const char* title;
    When when;
};

// The conditions acl and own exclude each other, so no context yields two menus with the key
// "tasks".
const MenuHead kMenus[] = {
    {"file", "file", "File", always},
    {"edit", "edit", "Edit", always},
    {"tasks", "aclTasks", "ACL Analytics Tasks", acl},
    {"tasks", "ownTasks", "Fernhollow Tasks", own},
    {"tools", "tools", "Tools", always},
    {"help", "help", "Help", always},
};

// Only exceptions belong here; a command not listed keeps its common label in ACL mode.
struct ModeLabel {
    C command;
    const char* aclLabel;
};

// Entries whose text differs in ACL mode.
const ModeLabel kAclLabels[] = {
    {C::importFromProject, "Import from another project"},
    {C::closeProject, "Close ACL Project"},
    {C::generateCode, "Generate ACL Code"},
};

}  // namespace

std::string MenuBarModel::label(ShellCommand command, AppMode mode) {
    if (mode == AppMode::ACL_Analytics) {
        for (const auto& entry : kAclLabels) {
            if (entry.command == command) return entry.aclLabel;
        }
    }
    return shellCommandInfo(command).label;
}

// Both tables are walked in order, so their order is the order on screen. In own mode on the blank
// view, Edit holds just displayVariables when a project is open, and disappears without one.
std::vector<Menu> MenuBarModel::menus(const MenuContext& context) {
    std::vector<Menu> result;
    for (const auto& head : kMenus) {
        if (!head.when(context)) continue;
        Menu menu{head.key, head.title, {}};
        for (const auto& row : kRows) {
            // The std::string makes this compare the text; two plain char pointers would compare
            // addresses.
            if (std::string(row.menu) != head.rows || !row.when(context)) continue;
            if (row.separator) {
                menu.entries.push_back({row.command, "__MENU_SEPARATOR__", true});
            } else {
                menu.entries.push_back({row.command, label(row.command, context.mode), false});
            }
        }
        if (!menu.entries.empty()) result.push_back(std::move(menu));
    }
    return result;
}

// Help always comes first. The flow view in own mode then gives layout, undo, redo, save, generate
// code, run, continue and stop; the code view in own mode gives save, run and stop.
std::vector<ToolbarItem> MenuBarModel::toolbar(const MenuContext& context) {
    using K = ToolbarItemKind;
    std::vector<ToolbarItem> items{{K::iconButton, C::help}};
    // The run pill is added without asking; continue and stop depend on the offered flags. A
    // disabled pill still takes its place, since the enabled flags are not consulted here.
    const auto addPills = [&](C run) {
        items.push_back({K::pill, run});
        // The class name is needed because the local variable hides the method of the same name.
        const auto pills = MenuBarModel::pills(context);
        if (pills.continueOffered) items.push_back({K::pill, C::continueRun});
        if (pills.stopOffered) items.push_back({K::pill, C::stopRun});
    };
    if (flow(context)) {
        items.push_back({K::iconButton, C::autoLayout});
        items.push_back({K::iconButton, C::undo});
        items.push_back({K::iconButton, C::redo});
        items.push_back({K::saveButton, C::saveFlow});
        items.push_back({K::generateCodeButton, C::generateCode});
        addPills(C::runFlow);
    } else if (code(context)) {
        items.push_back({K::saveButton, C::saveScript});
        addPills(C::runScript);
    }
    // Only ACL mode gets this single button; own mode has the group reported by
    // showsAssistantGroup instead.
    const bool plainAssistant = acl(context) && (flowOrCode(context) || context.view == UiViewMode::ViewData ||
                                                 context.view == UiViewMode::ViewLog);
    if (plainAssistant) items.push_back({K::iconButton, C::toggleAssistant});
    return items;
}

bool MenuBarModel::showsAssistantGroup(const MenuContext& context) { return own(context); }

// Offered means the pill is present, enabled means it can be pressed. While running, run is
// disabled and stop enabled; while stopping, both are disabled. In ACL mode only run is ever
// offered.
PillStates MenuBarModel::pills(const MenuContext& context) {
    PillStates states;
    // Both flags are tested because MenuContext carries them independently.
    const bool idle = !context.isRunning && !context.isStopping;
    states.runEnabled = idle;
    states.continueOffered = flow(context) && own(context);
    states.continueEnabled = states.continueOffered && context.hasIncompleteRunnableTasks && idle;
    states.stopOffered = own(context);
    states.stopEnabled = states.stopOffered && context.isRunning && !context.isStopping;
    if (context.isStopping) states.stopLabel = "Stopping...";
    return states;
}

// The modes differ only in the kind of script offered.
std::vector<ShellCommand> MenuBarModel::newSubmenu(AppMode mode) {
    if (mode == AppMode::ACL_Analytics) return {C::newTable, C::newAclScript, C::newVisualFlow};
    return {C::newTable, C::newSqlScript, C::newVisualFlow};
}

}  // namespace fernhollow
