#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QPointer>
#include <QWidget>

#include "ui/page/flow_file_controller.h"
#include "ui/visualization/create_visualization_dialog.h"

class QVBoxLayout;

namespace fernhollow::ui {

class MainWindow;
class SidebarController;

// The page's visualization view: the inline visualization editor in the workspace. It opens a
// new visualization (with a source table when one is given, from the sidebar the table on view in
// the data view) or a stored one, after the page's unsaved-changes question; saving stores the
// visualization and reloads the sidebar's lists.
// Installing it makes it the sidebar's Open and "Create Visualization" of visualizations.
//
//   auto* charts = VisualizationWorkspaceView::install(window, *sidebar);
//   page->files().setVisualizationGuard(charts->guard());
class VisualizationWorkspaceView : public QWidget {
    Q_OBJECT
public:
    static VisualizationWorkspaceView* install(MainWindow& window, SidebarController& sidebar);
    ~VisualizationWorkspaceView() override;

    // "Create Visualization": a new one on `table` (none: the editor asks for a source table).
    void openCreator(const std::optional<std::string>& table);
    // The table on view in the data view, which the sidebar's "Create Visualization" starts on.
    std::optional<std::string> viewedTable() const;
    // A stored visualization, by id.
    void openStored(const std::string& visualizationId);

    CreateVisualizationDialog* editor() const { return editor_; }
    // What the page's unsaved-changes question reads and runs.
    bool hasEditor() const { return editor_ != nullptr; }
    bool hasUnsavedChanges() const;
    std::optional<std::string> visualizationName() const;
    void save(std::function<void(bool saved)> done);
    // The page's unsaved-changes question over this view.
    FlowFileController::VisualizationGuard guard();

signals:
    // A new editor is on view (tests wait for it).
    void editorOpened(fernhollow::ui::CreateVisualizationDialog* editor);

private:
    VisualizationWorkspaceView(MainWindow& window, SidebarController& sidebar);
    // Runs `proceed` once the page agrees to leave what the workspace shows: the unsaved-changes question,
    // with no busy guard, since a chart opens and closes while a flow runs.
    void afterUnsavedQuestion(std::function<void()> proceed);
    void showEditor(const std::optional<VisualizationRecord>& record, const std::optional<std::string>& table);
    void followState();

    MainWindow& window_;
    QPointer<SidebarController> sidebar_;
    QVBoxLayout* layout_;
    QPointer<CreateVisualizationDialog> editor_;
    std::optional<std::string> project_;
    int listenerId_ = 0;
};

}  // namespace fernhollow::ui
