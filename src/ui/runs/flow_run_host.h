#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/models/analytics_task.h"

namespace fernhollow::ui {

// What a run needs of the open flow: its lists as they stand, a way to show a task's status
// (a repaint, never an undo step) and where the flow came from.
class FlowRunHost {
public:
    virtual ~FlowRunHost() = default;
    virtual std::vector<AnalyticsTask> flowTasks() const = 0;
    virtual std::vector<TaskConnection> flowConnections() const = 0;
    virtual void showTaskStatus(const std::string& taskId, TaskStatus status) = 0;
    // What a task's import could not convert in the run (empty: nothing); a repaint like a status.
    virtual void showTaskConversionWarning(const std::string& /*taskId*/, const std::string& /*warning*/) {}
    // The message that stopped the run at a task (empty: it did not fail), kept for its tile and
    // Properties once the run's message bar is gone.
    virtual void showTaskRunError(const std::string& /*taskId*/, const std::string& /*message*/) {}
    // The columns of its file a task's import read past in the run, kept with the flow for the next.
    virtual void keepTaskColumnsReadPast(const std::string& /*taskId*/, const std::vector<std::string>& /*columns*/) {}
    virtual std::optional<std::string> flowFilePath() const { return std::nullopt; }
    // After a run: the sidebar's tables and the project's lists.
    virtual void reloadAfterRun() {}
    // After ad-hoc SQL (manual SQL, a command-log run): the same, and what else follows the
    // project's state, since the SQL may have changed anything in it.
    virtual void reloadAfterAdhocSql() { reloadAfterRun(); }
    // `changed` runs after every change of the flow's tasks or connectors, statuses included.
    virtual void setFlowChanged(std::function<void()> /*changed*/) {}
};

}  // namespace fernhollow::ui
