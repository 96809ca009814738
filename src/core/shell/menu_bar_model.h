#pragma once

#include <string>
#include <vector>

#include "core/models/app_mode.h"
#include "core/shell/shell_command.h"

namespace fernhollow {

// What the menu bar and the view's toolbar depend on.
struct MenuContext {
    AppMode mode = AppMode::Fernhollow;
    UiViewMode view = UiViewMode::Blank;
    bool hasProjectPath = false;     // own mode: a .qxj project is open
    bool hasAclProjectPath = false;  // ACL mode: an ACL project is open
    bool hasFlowName = false;        // the open flow was saved under a name
    bool isRunning = false;
    bool isStopping = false;
    bool hasIncompleteRunnableTasks = false;
};

struct MenuEntry {
    ShellCommand command;
    std::string label;
    bool separator = false;  // a divider before this entry's position; `command` unused
};

struct Menu {
    std::string key;    // "file", "edit", "tasks", "tools", "help"
    std::string title;  // "File", "Edit", "Fernhollow Tasks" / "ACL Analytics Tasks", "Tools", "Help"
    std::vector<MenuEntry> entries;
};

// The toolbar of the current view, left to right.
enum class ToolbarItemKind { iconButton, saveButton, generateCodeButton, pill };
struct ToolbarItem {
    ToolbarItemKind kind;
    ShellCommand command;
};

struct PillStates {
    bool runEnabled = false;
    bool continueOffered = false;
    bool continueEnabled = false;
    bool stopOffered = false;
    bool stopEnabled = false;
    std::string stopLabel = "Stop";
};

// The menus, built from one table of entries with the mode and view each appears in. An entry that
// does not apply is left out; a menu without entries (Edit outside the flow view) is left out.
class MenuBarModel {
public:
    static std::vector<Menu> menus(const MenuContext& context);
    static std::vector<ToolbarItem> toolbar(const MenuContext& context);
    // The right-hand group "AI Assistant" / "AI Explorer": own mode, every view.
    static bool showsAssistantGroup(const MenuContext& context);
    static PillStates pills(const MenuContext& context);
    // The New submenu's entries in the mode.
    static std::vector<ShellCommand> newSubmenu(AppMode mode);
    // Menu text of a command in the mode (some differ between the modes).
    static std::string label(ShellCommand command, AppMode mode);
};

}  // namespace fernhollow
