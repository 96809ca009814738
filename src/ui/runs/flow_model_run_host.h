#pragma once

#include "core/flow_canvas/flow_model.h"
#include "ui/runs/flow_run_host.h"

namespace fernhollow::ui {

// The open flow of the canvas as a run sees it: statuses go to the model without an undo step
// and the tiles repaint through its observers.
class FlowModelRunHost : public FlowRunHost {
public:
    explicit FlowModelRunHost(FlowModel& model) : model_(model) {}

    std::vector<AnalyticsTask> flowTasks() const override { return model_.tasks(); }
    std::vector<TaskConnection> flowConnections() const override { return model_.connections(); }
    void showTaskStatus(const std::string& taskId, TaskStatus status) override { model_.setTaskStatus(taskId, status); }

private:
    FlowModel& model_;
};

}  // namespace fernhollow::ui
