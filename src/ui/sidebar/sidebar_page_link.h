#pragma once

namespace fernhollow::ui {

class FlowPage;
class FlowRunController;
class SidebarController;

// Hands the sidebar the page's flow operations: a stored flow opens through the page's busy check
// and unsaved-changes question, Run loads it and then runs it, deleting the open flow empties the
// canvas, and switching to a table, log or script asks the page's question first.
void linkSidebarToFlowPage(SidebarController& sidebar, FlowPage& page, FlowRunController& runs);

}  // namespace fernhollow::ui
