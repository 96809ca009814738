#pragma once

#include <QObject>
#include <QPoint>

#include "core/project_items/sidebar_items.h"
#include "ui/sidebar/sidebar_controller.h"

namespace fernhollow::ui {

class AclProjectPage;

// What the sidebar's items do in ACL mode: its lists are the open project's four lists; a double
// click opens a flow on the canvas, a script in the editor, a table's data or a log; the context
// menus offer the flow, script and table operations; the "+" buttons add a table, script or flow.
class AclSidebarActions : public QObject {
    Q_OBJECT
public:
    AclSidebarActions(AclProjectPage& page, SidebarController& sidebar);

    SidebarContents contents() const;
    std::optional<SidebarActiveItem> activeItem() const;
    void openItem(const SidebarItem& item);
    void showItemMenu(const SidebarItem& item, const QPoint& globalPosition);
    void add(SidebarItemKind kind);

private:
    void fillFlowMenu(QMenu& menu, const std::string& flow);
    void showScriptMenu(const std::string& script, const QPoint& globalPosition);
    void fillTableMenu(QMenu& menu, const std::string& table);
    std::optional<std::string> openFlowName() const;
    // Runs `proceed` once the page agrees to leave what the workspace shows.
    void switchWorkspace(std::function<void()> proceed);

    AclProjectPage& page_;
};

}  // namespace fernhollow::ui
