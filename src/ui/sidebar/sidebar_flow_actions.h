#pragma once

#include <functional>
#include <string>

#include <QObject>

#include "core/project_items/sidebar_items.h"

class QMenu;

namespace fernhollow::ui {

class MainWindow;
class SidebarController;

// What the page does for the sidebar; the sidebar never loads a flow itself. `openFlow` puts a
// stored flow on the canvas after the page's busy check and unsaved-changes question; `runFlow`
// loads and runs it; `clearOpenFlow` empties the canvas when the open flow has been deleted;
// `beforeSwitch` asks the page's busy check and question before the workspace shows a table, a
// log or a script, and calls `proceed` when it may. Unset, Run is left out of the flow menu,
// opening a flow says it is not available, and a switch goes ahead at once.
struct SidebarPageHooks {
    std::function<void(const SidebarItem&)> openFlow{};
    std::function<void(const SidebarItem&)> runFlow{};
    std::function<void()> clearOpenFlow{};
    std::function<void(const std::string& activity, std::function<void()> proceed)> beforeSwitch{};
    // The unsaved-changes question alone, for what may open while a flow runs (a visualization).
    std::function<void(std::function<void()> proceed)> askUnsavedChanges{};
    // A script was renamed and its references moved: the open flow follows (`storedCopyFollowed`
    // when the open flow's stored row was rewritten too).
    std::function<void(const std::string& oldName, const std::string& newName, bool storedCopyFollowed)> scriptRenamed{};
};

// The stored flows' menu and operations: run, rename, duplicate, properties and delete, on the
// window's database worker.
class SidebarFlowActions : public QObject {
    Q_OBJECT
public:
    SidebarFlowActions(SidebarController& controller, MainWindow& window);

    void setHooks(SidebarPageHooks hooks) { hooks_ = std::move(hooks); }
    const SidebarPageHooks& hooks() const { return hooks_; }
    void fillMenu(QMenu& menu, const SidebarItem& flow);

    void openFlow(const SidebarItem& flow);
    void renameFlow(const SidebarItem& flow);
    void duplicateFlow(const SidebarItem& flow);
    void deleteFlow(const SidebarItem& flow);
    void showFlowProperties(const SidebarItem& flow);

private:
    SidebarController& controller_;
    MainWindow& window_;
    SidebarPageHooks hooks_;
};

}  // namespace fernhollow::ui
