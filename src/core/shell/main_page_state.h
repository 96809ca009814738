#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/models/app_mode.h"

namespace fernhollow {

// The main page's working state that the window frame shows: the open project, the view of the
// workspace, the saved flag and the run flags. Screens change it through the setters; each
// change notifies the listeners once, so the menu bar, toolbar and status bar follow it.
class MainPageState {
public:
    static constexpr double kMinSidebarWidth = 180.0;
    static constexpr double kMaxSidebarWidth = 540.0;

    struct SqlScriptRef {
        std::string scriptId;
        std::string name;
    };

    explicit MainPageState(AppMode mode = AppMode::Fernhollow) : mode_(mode) {}

    AppMode mode() const { return mode_; }
    // Back to a fresh page of `mode`: no project, no flow, the blank view, saved, not running.
    // Listeners stay.
    void resetForMode(AppMode mode);

    UiViewMode viewMode() const { return viewMode_; }
    void setViewMode(UiViewMode view);

    bool isSaved() const { return isSaved_; }
    void setSaved(bool saved);

    // The open own-mode project; the name is the file name without its extension.
    const std::optional<std::string>& projectDbPath() const { return projectDbPath_; }
    const std::optional<std::string>& projectName() const { return projectName_; }
    void setProject(const std::optional<std::string>& path);

    // The open ACL project (ACL mode); the name is the file name without its extension. Taking
    // another project (or none) forgets the lists and the script on view of the previous one.
    const std::optional<std::string>& aclProjectPath() const { return aclProjectPath_; }
    const std::optional<std::string>& aclProjectName() const { return aclProjectName_; }
    void setAclProject(const std::optional<std::string>& path);

    // The project the current mode works in: the ACL project in ACL mode, else the own one.
    const std::optional<std::string>& openProjectPath() const {
        return mode() == AppMode::ACL_Analytics ? aclProjectPath_ : projectDbPath_;
    }

    // The ACL project's four sidebar lists, as the project file names them.
    struct AclProjectLists {
        std::vector<std::string> tables;
        std::vector<std::string> scripts;
        std::vector<std::string> flows;
        std::vector<std::string> logs;
        bool operator==(const AclProjectLists&) const = default;
    };
    const AclProjectLists& aclLists() const { return aclLists_; }
    void setAclLists(AclProjectLists lists);
    bool isAclLoading() const { return isAclLoading_; }
    void setAclLoading(bool loading);
    // The ACL script the code view shows (ACL mode).
    const std::optional<std::string>& currentAclScript() const { return currentAclScript_; }
    void setCurrentAclScript(const std::optional<std::string>& script);
    // The status log of an ACL run is being followed.
    bool isMonitoring() const { return isMonitoring_; }
    void setMonitoring(bool monitoring);

    const std::optional<std::string>& currentFlowName() const { return currentFlowName_; }
    const std::optional<std::string>& currentFlowId() const { return currentFlowId_; }
    void setCurrentFlow(const std::optional<std::string>& flowId, const std::optional<std::string>& name);

    const std::optional<SqlScriptRef>& currentSqlScript() const { return currentSqlScript_; }
    void setCurrentSqlScript(const std::optional<SqlScriptRef>& script);

    const std::optional<std::string>& viewedTableName() const { return viewedTableName_; }
    void setViewedTableName(const std::optional<std::string>& table);
    const std::optional<std::string>& viewedLogName() const { return viewedLogName_; }
    void setViewedLogName(const std::optional<std::string>& log);
    // The saved name of the visualization on view; none while it was never saved.
    const std::optional<std::string>& viewedVisualizationName() const { return viewedVisualizationName_; }
    void setViewedVisualizationName(const std::optional<std::string>& name);

    // The sidebar's table list is not empty (the blank view offers its next steps then).
    bool hasProjectTables() const { return hasProjectTables_; }
    void setHasProjectTables(bool hasTables);

    bool isFlowRunning() const { return isFlowRunning_; }
    bool isScriptRunning() const { return isScriptRunning_; }
    bool isStopRequested() const { return isStopRequested_; }
    void setFlowRunning(bool running);
    void setScriptRunning(bool running);
    void setStopRequested(bool requested);
    // A flow run or a script run is under way; stopping: a stop was asked during one.
    bool isRunning() const { return isFlowRunning_ || isScriptRunning_; }
    bool isStopping() const { return isStopRequested_ && isRunning(); }

    // Own mode, flow view: runnable tasks not yet completed (Continue is offered for them).
    bool hasIncompleteRunnableTasks() const { return hasIncompleteRunnableTasks_; }
    void setHasIncompleteRunnableTasks(bool incomplete);

    // The workspace view on screen: the view mode when what it needs is there (a script for the
    // code view: an ACL script in ACL mode, a table for the data view, a log for the log view, an own-mode project for the
    // AI Explorer), otherwise none (the workspace stays empty).
    std::optional<UiViewMode> workspaceView() const;

    double sidebarWidth() const { return sidebarWidth_; }
    // Kept within 180..540.
    void setSidebarWidth(double width);
    static double clampSidebarWidth(double width);

    // Called after every change; returns an id for removeListener.
    int addListener(std::function<void()> listener);
    void removeListener(int id);

private:
    void changed();

    AppMode mode_;
    UiViewMode viewMode_ = UiViewMode::Blank;
    bool isSaved_ = true;
    std::optional<std::string> projectDbPath_;
    std::optional<std::string> projectName_;
    std::optional<std::string> aclProjectPath_;
    std::optional<std::string> aclProjectName_;
    AclProjectLists aclLists_;
    bool isAclLoading_ = false;
    std::optional<std::string> currentAclScript_;
    bool isMonitoring_ = false;
    std::optional<std::string> currentFlowName_;
    std::optional<std::string> currentFlowId_;
    std::optional<SqlScriptRef> currentSqlScript_;
    std::optional<std::string> viewedTableName_;
    std::optional<std::string> viewedLogName_;
    std::optional<std::string> viewedVisualizationName_;
    bool isFlowRunning_ = false;
    bool isScriptRunning_ = false;
    bool isStopRequested_ = false;
    bool hasIncompleteRunnableTasks_ = false;
    bool hasProjectTables_ = false;
    double sidebarWidth_ = kMinSidebarWidth;
    std::vector<std::pair<int, std::function<void()>>> listeners_;
    int nextListenerId_ = 1;
};

}  // namespace fernhollow
