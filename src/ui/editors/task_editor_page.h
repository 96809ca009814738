#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/models/analytics_task.h"

class QWidget;

namespace fernhollow::ui {

// What the flow page does for the task details dialog. The page implements it; the dialog and
// its editors change the flow only through these calls and the task settings saver.
class TaskEditorPage {
public:
    virtual ~TaskEditorPage() = default;

    // Removes the task and its connectors, bridges around it, records an undo step.
    virtual void deleteTask(AnalyticsTask& task) = 0;
    // Records an undo snapshot and marks the flow as changed.
    virtual void pushSnapshotAfterTaskEdit() = 0;
    // The task and everything downstream back to notProcessed (unless a selective run is going on).
    virtual void resetTaskAndDownstreamStatuses(AnalyticsTask& task) = 0;
    // A paused run may continue, or the live data view follow the task.
    virtual void maybeAutoContinueAfterTaskSave(AnalyticsTask& /*task*/) {}
    // After a Set Variable save: the flow's Set Variable types aligned with the project, then
    // `then` (at once where nothing aligns).
    virtual void alignVariablesWithProject(std::function<void()> then) { then(); }
    // Opens the task details dialog anew for the task; `draft` is the configuration text the
    // editor that asked held unsaved, which the new one starts from (none: the task's own).
    virtual void showTaskEditor(AnalyticsTask& task, std::optional<std::string> draft) = 0;
    // Loads an Open Table task's fields into it and propagates them (not awaited).
    virtual void loadTableFields(AnalyticsTask& /*task*/) {}
    // Whether the page has the Update Field Flow dialog; without it editors show no such button.
    virtual bool offersUpdateFieldFlow() const { return false; }
    // The Update Field Flow dialog; `onFieldsUpdated` only when the user took over the fields.
    virtual void openUpdateFieldFlowDialog(QWidget* /*context*/, AnalyticsTask& /*task*/,
                                           std::function<void()> /*onFieldsUpdated*/) {}
    // The page's connectors replaced by a copy, so it redraws them.
    virtual void replaceConnections(std::vector<TaskConnection> /*connections*/) {}
    // A transient message on the page (4 seconds).
    virtual void showMessage(const std::string& /*text*/) {}
    // Runs the change and redraws the page once.
    virtual void applyPageStateChange(const std::function<void()>& change) { change(); }
};

}  // namespace fernhollow::ui
