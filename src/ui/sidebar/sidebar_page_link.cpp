/*
 * Fills a SidebarPageHooks with lambdas that forward the sidebar's requests to the page's file
 * controller and the run controller, then moves it into the sidebar. The lambdas keep raw
 * pointers, so both controllers must outlive every call to a hook.
 */
#include "ui/sidebar/sidebar_page_link.h"

#include "ui/page/flow_file_controller.h"
#include "ui/page/flow_page.h"
#include "ui/runs/flow_run_controller.h"
#include "ui/sidebar/sidebar_controller.h"

namespace fernhollow::ui {

void linkSidebarToFlowPage(SidebarController& sidebar, FlowPage& page, FlowRunController& runs) {
    FlowFileController* files = &page.files();
    SidebarPageHooks hooks;
    hooks.openFlow = [files](const SidebarItem& flow) { files->openFlowFromProject(flow.id); };
    hooks.runFlow = [files, runs = &runs](const SidebarItem& flow) {
        // A busy page refuses before any question is put. After that, question, load and run
        // follow one another through callbacks, and a cancel or a failed load ends the chain.
        if (files->blockIfBusy("running a flow")) return;
        files->checkUnsavedChangesBeforeSwitch([files, runs, id = flow.id](GuardAnswer answer) {
            if (answer == GuardAnswer::cancel) return;
            files->loadFlowFromProject(id, [runs](bool loaded) {
                if (loaded) runs->run();
            });
        });
    };
    // Applying a default-constructed LoadedFlow is what empties the canvas; no question is asked
    // here.
    hooks.clearOpenFlow = [files] { files->applyLoadedFlow(LoadedFlow{}); };
    hooks.askUnsavedChanges = [files](std::function<void()> proceed) {
        files->checkUnsavedChangesBeforeSwitch([proceed = std::move(proceed)](GuardAnswer answer) {
            if (answer != GuardAnswer::cancel) proceed();
        });
    };
    // This copies the askUnsavedChanges hook, so that one has to be assigned first; otherwise ask
    // would be empty.
    hooks.beforeSwitch = [ask = hooks.askUnsavedChanges, files](const std::string& activity, std::function<void()> proceed) {
        if (!files->blockIfBusy(activity)) ask(std::move(proceed));
    };
    hooks.scriptRenamed = [files](const std::string& oldName, const std::string& newName, bool storedCopyFollowed) {
        files->followScriptRename(oldName, newName, storedCopyFollowed);
    };
    sidebar.setPageHooks(std::move(hooks));
}

}  // namespace fernhollow::ui
