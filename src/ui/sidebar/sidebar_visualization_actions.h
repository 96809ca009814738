#pragma once

#include <functional>
#include <string>

#include <QObject>

#include "core/project_items/sidebar_items.h"

class QMenu;

namespace fernhollow::ui {

class MainWindow;
class SidebarController;

// The stored visualizations' menu and operations: open (the page's editor, registered by it),
// rename, duplicate and delete, on the window's database worker.
class SidebarVisualizationActions : public QObject {
    Q_OBJECT
public:
    SidebarVisualizationActions(SidebarController& controller, MainWindow& window);

    // Opening belongs to the visualization editor; unset, Open says it is not available.
    void setOpener(std::function<void(const SidebarItem&)> opener) { opener_ = std::move(opener); }
    // Called after a visualization was deleted, before the lists reload (the page closes the
    // editor when it showed that one).
    void setDeletedHandler(std::function<void(const SidebarItem&)> deleted) { deleted_ = std::move(deleted); }
    void fillMenu(QMenu& menu, const SidebarItem& visualization);

    void openVisualization(const SidebarItem& visualization);
    void renameVisualization(const SidebarItem& visualization);
    void duplicateVisualization(const SidebarItem& visualization);
    void deleteVisualization(const SidebarItem& visualization);

private:
    SidebarController& controller_;
    MainWindow& window_;
    std::function<void(const SidebarItem&)> opener_;
    std::function<void(const SidebarItem&)> deleted_;
};

}  // namespace fernhollow::ui
