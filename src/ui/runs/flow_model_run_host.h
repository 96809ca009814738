#pragma once

#include <functional>

#include "core/flow_canvas/flow_model.h"
#include "ui/runs/flow_run_host.h"

namespace fernhollow::ui {

// The open flow of the canvas as a run sees it: statuses go to the model without an undo step
// and the tiles repaint through its observers; every edit of the flow is passed on, so what the
// toolbar offers (Continue) follows it.
class FlowModelRunHost : public FlowRunHost, private FlowModelObserver {
public:
    explicit FlowModelRunHost(FlowModel& model) : model_(model) { model_.addObserver(this); }
    ~FlowModelRunHost() override { model_.removeObserver(this); }
    FlowModelRunHost(const FlowModelRunHost&) = delete;
    FlowModelRunHost& operator=(const FlowModelRunHost&) = delete;

    std::vector<AnalyticsTask> flowTasks() const override { return model_.tasks(); }
    std::vector<TaskConnection> flowConnections() const override { return model_.connections(); }
    void showTaskStatus(const std::string& taskId, TaskStatus status) override { model_.setTaskStatus(taskId, status); }
    void showTaskConversionWarning(const std::string& taskId, const std::string& warning) override {
        model_.setTaskConversionWarning(taskId, warning);
    }
    void showTaskRunError(const std::string& taskId, const std::string& message) override {
        model_.setTaskRunError(taskId, message);
    }
    void keepTaskColumnsReadPast(const std::string& taskId, const std::vector<std::string>& columns) override {
        model_.setTaskColumnsReadPast(taskId, columns);
    }
    void setFlowChanged(std::function<void()> changed) override { changed_ = std::move(changed); }
    // What a run, manual SQL or a command-log run changed: the sidebar's lists follow.
    void setReloadAfterRun(std::function<void()> reload) { reload_ = std::move(reload); }
    bool reloadsAfterRun() const { return static_cast<bool>(reload_); }
    void reloadAfterRun() override {
        if (reload_) reload_();
    }
    // What follows ad-hoc SQL beyond the reload (the flow's variable types).
    void setAfterAdhocSql(std::function<void()> follow) { adhoc_ = std::move(follow); }
    void reloadAfterAdhocSql() override {
        reloadAfterRun();
        if (adhoc_) adhoc_();
    }

private:
    void changed() {
        if (changed_) changed_();
    }
    void taskAdded(const std::string&) override { changed(); }
    void taskRemoved(const std::string&) override { changed(); }
    void taskChanged(const std::string&) override { changed(); }
    void connectorAdded(const ConnectorId&) override { changed(); }
    void connectorRemoved(const ConnectorId&) override { changed(); }

    FlowModel& model_;
    std::function<void()> changed_;
    std::function<void()> reload_;
    std::function<void()> adhoc_;
};

}  // namespace fernhollow::ui
