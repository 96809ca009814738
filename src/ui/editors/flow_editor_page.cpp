#include "ui/editors/flow_editor_page.h"

namespace fernhollow::ui {

FlowEditorPage::FlowEditorPage(FlowModel& model, Hooks hooks) : model_(model), hooks_(std::move(hooks)) {}

void FlowEditorPage::deleteTask(AnalyticsTask& task) {
    const std::string id = task.id;
    // The model bridges around the task and records the step; the copy follows it.
    model_.deleteTasks({id});
    changedModelDirectly_ = true;
    sync();
}

void FlowEditorPage::resetTaskAndDownstreamStatuses(AnalyticsTask& task) {
    if (hooks_.isRunning && hooks_.isRunning()) return;
    std::vector<std::string> ids{task.id};
    for (const std::string& id : model_.downstreamOf(task.id)) ids.push_back(id);
    for (const std::string& id : ids) model_.setTaskStatus(id, TaskStatus::notProcessed);
    sync();
}

void FlowEditorPage::showTaskEditor(AnalyticsTask& task, std::optional<std::string> draft) {
    if (hooks_.reopen) hooks_.reopen(task.id, std::move(draft));
}

void FlowEditorPage::openUpdateFieldFlowDialog(QWidget* /*context*/, AnalyticsTask& task,
                                               std::function<void()> onFieldsUpdated) {
    // The page's dialog works on the model; the editor reopens from it afterwards.
    if (updateFieldFlow_) updateFieldFlow_(task.id, std::move(onFieldsUpdated));
}

void FlowEditorPage::loadTableFields(AnalyticsTask& task) {
    if (model_.hooks().openTableConfigured) model_.hooks().openTableConfigured(task.id);
}

void FlowEditorPage::replaceConnections(std::vector<TaskConnection> connections) {
    working_.connections = std::move(connections);
}

void FlowEditorPage::showMessage(const std::string& text) {
    if (model_.hooks().notice) model_.hooks().notice({NoticeLevel::warning, text, 4000});
}

void FlowEditorPage::applyPageStateChange(const std::function<void()>& change) {
    sync();
    changedModelDirectly_ = false;
    change();
    // A delete went through the model itself; putting the copy back would undo it.
    if (changedModelDirectly_) return;
    model_.replaceFlow(working_, "Edit task");
}

}  // namespace fernhollow::ui
