#pragma once

namespace fernhollow {
class FlowModel;
}

namespace fernhollow::ui {

class FlowPage;
class FlowRunController;
class MainWindow;
class ShellController;
class SidebarController;

// What the ACL mode's screens are built over: the window and the own mode's screens they share.
struct AclModeParts {
    MainWindow& window;
    ShellController& shell;
    FlowModel& flow;
    FlowPage& page;
    SidebarController& sidebar;
    FlowRunController& runs;
};

// Installs every screen of the ACL mode into the window.
void installAclMode(const AclModeParts& parts);

}  // namespace fernhollow::ui
