#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/flow_canvas/flow_model.h"
#include "ui/editors/task_editor_page.h"

namespace fernhollow::ui {

// The flow page as the task editors see it, over the canvas's FlowModel. The editors work on a
// copy of the flow (`working()`), taken when an editor opens and again before each change; a
// change is put back into the model as one undo step, so the canvas redraws and Undo reverts
// a save as a whole.
class FlowEditorPage : public TaskEditorPage {
public:
    struct Hooks {
        std::function<bool()> isRunning;                   // a run is under way: statuses stay
        // The task details dialog for a task id, from an unsaved configuration text if any.
        std::function<void(const std::string&, std::optional<std::string>)> reopen;
    };
    // The page's Update Field Flow dialog for a task id; `onFieldsUpdated` runs when the user
    // took over the fields. Without it the editors show no such button.
    using UpdateFieldFlow = std::function<void(const std::string&, std::function<void()>)>;
    FlowEditorPage(FlowModel& model, Hooks hooks);

    FlowModel& model() const { return model_; }
    // The copy the editors read and change; `sync` takes it from the model again.
    FlowState& working() { return working_; }
    void sync() { working_ = model_.state(); }

    void deleteTask(AnalyticsTask& task) override;
    void pushSnapshotAfterTaskEdit() override {}
    void resetTaskAndDownstreamStatuses(AnalyticsTask& task) override;
    void showTaskEditor(AnalyticsTask& task, std::optional<std::string> draft) override;
    void loadTableFields(AnalyticsTask& task) override;
    void replaceConnections(std::vector<TaskConnection> connections) override;
    void showMessage(const std::string& text) override;
    void applyPageStateChange(const std::function<void()>& change) override;
    bool offersUpdateFieldFlow() const override { return static_cast<bool>(updateFieldFlow_); }
    void openUpdateFieldFlowDialog(QWidget* context, AnalyticsTask& task, std::function<void()> onFieldsUpdated) override;
    void setUpdateFieldFlow(UpdateFieldFlow dialog) { updateFieldFlow_ = std::move(dialog); }
    // What follows a saved task (the live data view's follow and Continue); gets the task's id.
    void setAfterTaskSave(std::function<void(const std::string&)> follow) { afterTaskSave_ = std::move(follow); }
    bool hasAfterTaskSave() const { return static_cast<bool>(afterTaskSave_); }
    const Hooks& hooks() const { return hooks_; }
    void maybeAutoContinueAfterTaskSave(AnalyticsTask& task) override {
        if (afterTaskSave_) afterTaskSave_(task.id);
    }
    // What aligns the flow's Set Variable types with the project; calls its argument when done.
    using VariableAlignment = std::function<void(std::function<void()>)>;
    void setVariableAlignment(VariableAlignment align) { alignVariables_ = std::move(align); }
    bool hasVariableAlignment() const { return static_cast<bool>(alignVariables_); }
    void alignVariablesWithProject(std::function<void()> then) override {
        if (alignVariables_) return alignVariables_(std::move(then));
        then();
    }

private:
    FlowModel& model_;
    Hooks hooks_;
    FlowState working_;
    bool changedModelDirectly_ = false;
    UpdateFieldFlow updateFieldFlow_;
    std::function<void(const std::string&)> afterTaskSave_;
    VariableAlignment alignVariables_;
};

}  // namespace fernhollow::ui
