#pragma once

#include <functional>

#include <QObject>
#include <QString>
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

    // Picks the data file a table is linked to ("" when cancelled); tests set their own, and an
    // empty one brings back the file dialog.
    using DataFileChooser = std::function<QString(QWidget* parent)>;
    static void setDataFileChooser(DataFileChooser chooser);

private:
    static DataFileChooser& dataFileChooser();
    // "Link to new source data": the table's ^FORMAT line names the picked file.
    void relinkDataFile(const std::string& table);
    void fillFlowMenu(QMenu& menu, const std::string& flow);
    void showScriptMenu(const std::string& script, const QPoint& globalPosition);
    void fillTableMenu(QMenu& menu, const std::string& table);
    std::optional<std::string> openFlowName() const;
    // Runs `proceed` once the page agrees to leave what the workspace shows.
    void switchWorkspace(std::function<void()> proceed);

    AclProjectPage& page_;
};

}  // namespace fernhollow::ui
