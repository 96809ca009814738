#pragma once

#include <functional>

#include <QObject>

#include "core/project_items/sidebar_items.h"

class QMenu;

namespace fernhollow::ui {

class MainWindow;
class SidebarController;

// What the page does with a stored flow; the sidebar never loads a flow itself. `open` puts the
// flow on the canvas after the page's unsaved-changes question; `run` loads and runs it;
// `clearOpenFlow` empties the canvas when the open flow has been deleted. Unset hooks leave their
// entries out of the menu (open reports that loading is not available).
struct SidebarFlowHooks {
    std::function<void(const SidebarItem&)> open;
    std::function<void(const SidebarItem&)> run;
    std::function<void()> clearOpenFlow;
};

// The stored flows' menu and operations: run, rename, duplicate, properties and delete, on the
// window's database worker.
class SidebarFlowActions : public QObject {
    Q_OBJECT
public:
    SidebarFlowActions(SidebarController& controller, MainWindow& window);

    void setHooks(SidebarFlowHooks hooks) { hooks_ = std::move(hooks); }
    void fillMenu(QMenu& menu, const SidebarItem& flow);

    void openFlow(const SidebarItem& flow);
    void renameFlow(const SidebarItem& flow);
    void duplicateFlow(const SidebarItem& flow);
    void deleteFlow(const SidebarItem& flow);
    void showFlowProperties(const SidebarItem& flow);

private:
    SidebarController& controller_;
    MainWindow& window_;
    SidebarFlowHooks hooks_;
};

}  // namespace fernhollow::ui
