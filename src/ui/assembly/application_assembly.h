#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/flow_canvas/flow_model.h"

namespace fernhollow {
class CrontabProcess;
class DuckDbManager;
}  // namespace fernhollow

namespace fernhollow::ui {

class AiAssistant;
class CommandLogInlineView;
class FlowModelRunHost;
class FlowPage;
class FlowRunController;
class FlowWorkspaceView;
class LiveDataViewHost;
class MainWindow;
class OpenTableFieldLoader;
class ShellController;
class SidebarController;
class TableDataView;
class TaskEditorOpener;
class UnfocusedWheelGuard;
class ViewTablesAdhocRunner;
class VisualizationWorkspaceView;

// The application put together: the window, every screen on it and the hooks between them.
// `main()` and the journey tests build it alike; nothing else wires screens to each other.
//
//   ApplicationAssembly app({database, projectPath, executable, crontab});
//   app.start();
class ApplicationAssembly {
public:
    struct Inputs {
        DuckDbManager& database;
        std::optional<std::string> projectPath;  // named on the command line
        std::string executable;                  // what scheduled runs start
        std::shared_ptr<CrontabProcess> crontab;
    };

    explicit ApplicationAssembly(Inputs inputs);
    ~ApplicationAssembly();
    ApplicationAssembly(const ApplicationAssembly&) = delete;
    ApplicationAssembly& operator=(const ApplicationAssembly&) = delete;

    // Shows the window and goes on to the start screen (or the project named), under the splash
    // card when the settings ask for it.
    void start();

    // The hooks a screen offers that nothing assigned, by name ("FlowModelHooks.notice").
    std::vector<std::string> unassignedHooks();

    FlowModel& flow() { return flow_; }
    MainWindow& window() const { return *window_; }
    ShellController& shell() const { return *shell_; }
    FlowWorkspaceView& workspace() const { return *workspace_; }
    TaskEditorOpener& editors() const { return *editors_; }
    FlowRunController& runs() const { return *runs_; }
    SidebarController& sidebar() const { return *sidebar_; }
    TableDataView& dataView() const { return *dataView_; }
    FlowPage& page() const { return *page_; }
    AiAssistant& assistant() const { return *assistant_; }

private:
    void linkRunsToSidebar();

    // Before any widget, so that every one is polished under it.
    std::unique_ptr<UnfocusedWheelGuard> wheelGuard_;
    // The open flow outlives the window that shows it.
    FlowModel flow_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<FlowModelRunHost> runHost_;
    std::unique_ptr<FlowRunController> runs_;
    std::unique_ptr<ShellController> shell_;
    FlowWorkspaceView* workspace_ = nullptr;
    TaskEditorOpener* editors_ = nullptr;
    SidebarController* sidebar_ = nullptr;
    AiAssistant* assistant_ = nullptr;
    TableDataView* dataView_ = nullptr;
    CommandLogInlineView* logView_ = nullptr;
    VisualizationWorkspaceView* charts_ = nullptr;
    FlowPage* page_ = nullptr;
    LiveDataViewHost* live_ = nullptr;
    ViewTablesAdhocRunner* adhoc_ = nullptr;
};

}  // namespace fernhollow::ui
