/*
 * Carries out what the user does to tasks, connectors and fields on the canvas, and keeps the undo
 * history in step with the model. An edit usually copies the model's state, changes the copy and
 * hands it back whole through replaceFlow() with a label, so the model never shows a half-made
 * change. Steps recorded by the model reach the history through hooks, and the history in turn
 * marks the page unsaved. After an undo or redo the fields are derived again. Dialogs and menus
 * outlive the call that opens them, so their callbacks hold task ids and look the task up again.
 */
#include "ui/page/flow_page_controller.h"

#include <QWidget>

#include "core/field_propagation/field_propagation_error_manager.h"
#include "core/field_propagation/field_propagation_manager.h"
#include "core/page/field_update_review.h"
#include "core/stored_flow/output_table_names.h"
#include "core/page/snapshot_loader.h"
#include "core/page/task_context_menu_model.h"
#include "core/page/task_duplicator.h"
#include "core/page/workflow_order_validator.h"
#include "core/shell/main_page_state.h"
#include "ui/canvas/flow_canvas_scene.h"
#include "ui/page/connection_detail_dialog.h"
#include "ui/page/field_flow_update_dialog.h"
#include "ui/page/page_dialog_parts.h"
#include "ui/page/page_dialogs.h"
#include "ui/page/page_undo_stack.h"
#include "ui/page/task_context_menu.h"
#include "ui/page/task_properties_dialog.h"

namespace fernhollow::ui {

// The history is created in the initializer list, before the hooks below that call it can fire.
FlowPageController::FlowPageController(FlowModel& model, MainPageState& state, QWidget* dialogParent, QObject* parent)
    : QObject(parent), model_(model), state_(state), dialogParent_(dialogParent),
      history_(new PageUndoStack(model, this)) {
    FlowModelHooks& hooks = model_.hooks();
    // First link of a chain: the model reports a step, the history records it, and the history's
    // own signal below sets the page to unsaved. An edit that records its step therefore need not
    // touch the saved flag itself.
    hooks.stepRecorded = [this](const FlowStep& step) { history_->record(step); };
    // Delete-all restarts the history; the flow keeps its id and its name, so the next save
    // updates the stored flow instead of erasing it.
    hooks.historyReset = [this] { history_->reset(); };
    // The task list comes by reference and is renamed in place; the mode is read at each call, so
    // a later mode change is respected.
    hooks.updateOutputTableNames = [this](std::vector<AnalyticsTask>& tasks, const std::vector<TaskConnection>&) {
        OutputTableNames::updateAll(tasks, model_.mode() == AppMode::ACL_Analytics);
    };
    connect(history_, &PageUndoStack::stepRecorded, this, [this] { state_.setSaved(false); });
    connect(history_, &PageUndoStack::stateRestored, this, &FlowPageController::afterRestore);
}

// The model is only referenced and may live longer than this controller. The hooks that call the
// history are emptied here, before the history goes as a child object.
FlowPageController::~FlowPageController() {
    FlowModelHooks& hooks = model_.hooks();
    hooks.stepRecorded = nullptr;
    hooks.historyReset = nullptr;
}

// Joins the scene's signals to the methods below. Without an attached scene, duplicating still
// works, with a default workspace size and no selection of the copy.
void FlowPageController::attachCanvas(FlowCanvasScene* scene) {
    scene_ = scene;
    connect(scene, &FlowCanvasScene::taskContextMenuRequested, this,
            [this](const QString& id, const QPoint& pos) { showTaskContextMenu(id.toStdString(), pos); });
    // A connector is identified by its source and target tasks, not by its position in the list,
    // which shifts when others are deleted.
    connect(scene, &FlowCanvasScene::connectorActivated, this, [this](const QString& source, const QString& target) {
        showConnectionDetails(source.toStdString(), target.toStdString());
    });
}

void FlowPageController::notice(NoticeLevel level, const std::string& text, int durationMs) {
    emit noticeShown(FlowNotice{level, text, durationMs});
}

void FlowPageController::openDialog(QWidget* dialog) {
    page_parts::openDialog(dialog);
    emit dialogOpened(dialog);
}

// The common way in for labelled edits: the whole state is swapped at once, and the label names
// the resulting undo step.
void FlowPageController::replaceFlow(FlowState next, const std::string& label) {
    model_.replaceFlow(std::move(next), label);
}

// --- undo -------------------------------------------------------------------------------------

void FlowPageController::afterRestore(bool atBaseline) {
    // A freshly loaded flow whose tasks have no fields yet keeps exactly what it holds; every
    // other state has its fields re-derived.
    if (!SnapshotLoader::shouldRecalculate(atBaseline, model_.tasks())) return;
    // Works on a copy, so an exception in either derivation leaves the model exactly as the
    // history restored it, and the user sees a notice instead of partly derived fields.
    FlowState next = model_.state();
    try {
        FieldPropagationManager::reconcileWorkflowFieldPropagation(next.tasks, next.connections, {});
        FieldPropagationManager::refreshTaskScalarVariables(next.tasks, next.connections,
                                                            model_.mode() == AppMode::ACL_Analytics);
    } catch (const std::exception& error) {
        notice(NoticeLevel::error, std::string("Error ensuring field state consistency: ") + error.what(), 5000);
        return;
    }
    // Reached only when both derivations went through.
    model_.restore(next);
}

// --- the task context menu ------------------------------------------------------------------

void FlowPageController::showTaskContextMenu(const std::string& taskId, const QPoint& globalPos) {
    const AnalyticsTask* task = model_.task(taskId);
    if (!task) return;
    TaskMenuOffer offer;
    // Two separate answers: whether the entry belongs in this menu (a run function is set, own
    // mode, flow view), and whether this task can be started from now. The second is not asked
    // when the first is false.
    offer.runFromHereOffered = runFromHere_ && model_.mode() == AppMode::Fernhollow &&
                               state_.viewMode() == UiViewMode::ViewFlow;
    offer.canRunFromHere = offer.runFromHereOffered && canRunFromHere_ && canRunFromHere_(taskId);
    const auto results = dataOpeners_.find("view_results");
    // A key registered with an empty function counts as unavailable, the same test openTaskData()
    // uses before it calls an opener.
    offer.viewResultsAvailable = results != dataOpeners_.end() && results->second;
    auto* menu = new TaskContextMenu(*task, offer, dialogParent_);
    // popup() returns at once while the menu stays up, so the menu lives on the heap and deletes
    // itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Captures the id instead of the task pointer, since the flow may change while the menu is
    // open. An action that yields no choice is ignored.
    connect(menu, &QMenu::triggered, this, [this, taskId](QAction* action) {
        if (auto chosen = TaskContextMenu::chosenAction(action)) runTaskAction(*chosen, taskId);
    });
    menu->popup(globalPos);
    emit dialogOpened(menu);
}

// Turns the menu's action key into a call. Conditions the menu already weighed are tested again
// here, because the task or the run state may have changed since it was built; an unknown key does
// nothing.
void FlowPageController::runTaskAction(const std::string& action, const std::string& taskId) {
    const AnalyticsTask* task = model_.task(taskId);
    if (!task) return;
    if (action == "run_from_here") {
        // Asked again at the moment of the click, not taken from the offer made when the menu
        // opened.
        if (runFromHere_ && canRunFromHere_ && canRunFromHere_(taskId)) runFromHere_(taskId);
    } else if (action == "edit") {
        openTaskEditor(taskId);
    } else if (action == "view_data") {
        if (TaskContextMenuModel::canViewData(*task)) openTaskData(taskId, action, QStringLiteral("table viewer"));
    } else if (action == "preview_live_data") {
        openTaskData(taskId, action, QStringLiteral("live data preview"));
    } else if (action == "view_results") {
        if (task->status == TaskStatus::completed) openTaskData(taskId, action, QStringLiteral("Benford results viewer"));
    } else if (action == "properties") {
        showTaskProperties(taskId);
    } else if (action == "toggle_disabled") {
        toggleTaskDisabled(taskId);
    } else if (action == "duplicate") {
        duplicateTask(taskId);
    } else if (action == "delete") {
        // The question does not block: this method goes on while it is open, and deletion happens
        // in the callback, which first checks that the task still exists.
        QDialog* dialog = page_parts::confirm(dialogParent_, QStringLiteral("Delete Task"),
                                              QString::fromStdString(TaskContextMenuModel::deleteQuestion(*task)),
                                              QStringLiteral("Delete"), true, QStringLiteral("deleteTaskDialog"),
                                              [this, taskId] {
                                                  if (model_.task(taskId)) model_.deleteTasks({taskId});
                                              });
        emit dialogOpened(dialog);
    }
}

void FlowPageController::duplicateTask(const std::string& taskId) {
    const AnalyticsTask* original = model_.task(taskId);
    if (!original) return;
    // Taken by value because `original` points into the model's own list, which is replaced
    // further down, while the copied name is still needed for the closing notice.
    const AnalyticsTask copied = *original;
    const std::vector<std::string> names = TaskDuplicator::namesInUse(model_.tasks());
    // Stands in for the scene's size when no canvas is attached.
    WorkspaceSize workspace{4000, 4000};
    if (scene_) workspace = {scene_->sceneRect().width(), scene_->sceneRect().height()};
    FlowState next = model_.state();
    FlowModel& model = model_;
    AnalyticsTask copy = TaskDuplicator::duplicateTask(names, [&model] { return model.generateTaskName(); }, copied,
                                                       workspace);
    // `next` was copied before the name was generated, and the generator works on the model
    // itself. If naming moved the model's counter from 7 to 8, `next` would still hold 7, and
    // replacing the flow would put the old count back. Hence the counter is read again here.
    next.taskCounter = model_.taskCounter();
    // Id and name are kept aside because the copy is moved into the task list two steps on, after
    // which its strings can no longer be relied on.
    const std::string copyId = copy.id;
    const std::string copyName = copy.name;
    TaskDuplicator::applyDuplicate(next.tasks, next.connections, std::move(copy), copied);
    FieldPropagationManager::refreshTaskScalarVariables(next.tasks, next.connections, false);
    // A failure here is reported but does not stop the duplication: the copy still goes into the
    // flow with the fields it has at that point.
    try {
        FieldPropagationManager::refreshAllTaskFields(next.tasks, next.connections,
                                                      model_.mode() == AppMode::ACL_Analytics);
    } catch (const std::exception& error) {
        notice(NoticeLevel::error, std::string("Error ensuring field state consistency: ") + error.what(), 5000);
    }
    replaceFlow(std::move(next), "Duplicate task");
    // The hook is optional. It and the selection come after the swap, because the new id is
    // unknown to the model until then.
    if (model_.hooks().taskPlaced) model_.hooks().taskPlaced(copyId);
    if (scene_) scene_->setSelection({copyId});
    notice(NoticeLevel::success, "Duplicated \"" + copied.name + "\" as \"" + copyName + "\"");
}

void FlowPageController::toggleTaskDisabled(const std::string& taskId) {
    if (!model_.task(taskId)) return;
    FlowState next = model_.state();
    // Named in full because fernhollow::ui has a MessageBar of its own, the widget; this one is a
    // plain message with kind and text.
    fernhollow::MessageBar bar;
    for (auto& task : next.tasks) {
        // The toggle gets the task inside the copied list together with that list and its
        // connectors, so whatever it changes lands in `next` and not in the open flow.
        if (task.id == taskId) bar = TaskDisableToggle::toggle(task, next.tasks, next.connections);
    }
    // The state is handed over whatever kind of message the toggle returned. Any kind other than
    // success is then shown as a warning.
    replaceFlow(std::move(next), "Toggle disabled");
    notice(bar.kind == MessageBarKind::success ? NoticeLevel::success : NoticeLevel::warning, bar.text);
}

void FlowPageController::showTaskProperties(const std::string& taskId) {
    if (const AnalyticsTask* task = model_.task(taskId)) openDialog(new TaskPropertiesDialog(*task, dialogParent_));
}

void FlowPageController::openTaskEditor(const std::string& taskId) {
    const AnalyticsTask* task = model_.task(taskId);
    if (!task) return;
    // An opener set from outside takes over completely; the placeholder below appears only while
    // none is set.
    if (taskOpener_) return taskOpener_(taskId);
    const QString type = QString::fromStdString(task->type);
    openDialog(new PlaceholderDialog(
        QStringLiteral("Edit Task"), QStringLiteral("%1 — %2").arg(QString::fromStdString(task->name), type),
        QStringLiteral("The %1 editor is not part of this version yet. The task keeps its configuration; "
                       "it can still be duplicated, disabled, inspected under Properties, saved and run.")
            .arg(type),
        dialogParent_));
}

// Shared by the viewing actions. The action key picks the opener, and the opener gets just the
// task id; `what` is the wording for the placeholder shown when no usable opener is registered
// under that key.
void FlowPageController::openTaskData(const std::string& taskId, const std::string& action, const QString& what) {
    const AnalyticsTask* task = model_.task(taskId);
    if (!task) return;
    if (const auto opener = dataOpeners_.find(action); opener != dataOpeners_.end() && opener->second) {
        return opener->second(taskId);
    }
    // The table name only feeds the placeholder's text, which has a separate sentence for a task
    // where none is detected.
    const auto table = OutputTableNames::detectOutputTableName(*task);
    const QString tableText = table ? QStringLiteral(" Its table is \"%1\".").arg(QString::fromStdString(*table))
                                    : QStringLiteral(" It has no table to show yet.");
    openDialog(new PlaceholderDialog(QString::fromStdString(task->name),
                                     QStringLiteral("The %1 comes in a later version").arg(what),
                                     QStringLiteral("The %1 is not part of this version yet.").arg(what) + tableText,
                                     dialogParent_));
}

void FlowPageController::showConnectionDetails(const std::string& sourceId, const std::string& targetId) {
    const AnalyticsTask* source = model_.task(sourceId);
    const AnalyticsTask* target = model_.task(targetId);
    if (!source || !target) return;
    // Counts from one for display: a connector at index 2 is shown as number 3. It stays 0 when
    // the two tasks exist but no connector joins them.
    int number = 0;
    for (std::size_t i = 0; i < model_.connections().size(); ++i) {
        const auto& c = model_.connections()[i];
        if (c.sourceTaskId == sourceId && c.targetTaskId == targetId) number = static_cast<int>(i) + 1;
    }
    const ConnectorId id{sourceId, targetId};
    // Deletes by the pair of task ids, so the right connector is hit even if the list has changed
    // order while the dialog was open.
    openDialog(new ConnectionDetailDialog(number, *source, *target, [this, id] { model_.deleteConnector(id); },
                                          dialogParent_));
}

// --- fields on the page ---------------------------------------------------------------------

void FlowPageController::showUpdateFieldFlow(const std::string& taskId, std::function<void()> onFieldsUpdated) {
    const AnalyticsTask* task = model_.task(taskId);
    if (!task) return;
    const std::vector<AnalyticsTask>& tasks = model_.tasks();
    // These two types take two inputs and get their own review and dialog; every other type goes
    // on to the single-flow review below.
    if (task->type == "Join Table" || task->type == "Find and Replace") {
        const TwoInputFieldReview review = TwoInputFieldReview::build(*task, tasks);
        openDialog(new JoinFieldUpdateDialog(
            task->name, review, model_.mode() == AppMode::Fernhollow,
            [this, taskId, onFieldsUpdated] {
                // The state is read when the user accepts, not when the dialog opened, so edits
                // made in between are kept.
                FlowState next = model_.state();
                for (auto& candidate : next.tasks) {
                    if (candidate.id != taskId) continue;
                    FieldPropagationManager::acceptJoinTableIncomingFieldChanges(candidate, next.tasks, next.connections);
                    // Follows the acceptance, so the status is worked out from the fields just
                    // taken over.
                    candidate.updateSettingsStatus();
                }
                replaceFlow(std::move(next), "Accept field changes");
                // Runs after the swap, so a caller that reads the model here finds the accepted
                // fields.
                if (onFieldsUpdated) onFieldsUpdated();
            },
            dialogParent_));
        return;
    }
    const FieldFlowReview review = FieldFlowReview::build(*task, tasks);
    openDialog(new FieldFlowUpdateDialog(
        review,
        [this, taskId, onFieldsUpdated, proposed = review.proposed] {
            // The proposal was copied into the callback when the dialog was built, so the user
            // accepts exactly what was reviewed, while the rest of the flow is read fresh.
            FlowState next = model_.state();
            for (auto& candidate : next.tasks) {
                if (candidate.id == taskId) FieldFlowReview::accept(candidate, proposed, next.tasks, next.connections);
            }
            replaceFlow(std::move(next), "Update field flow");
            if (onFieldsUpdated) onFieldsUpdated();
        },
        dialogParent_));
}

// With a count of zero no dialog opens. After acceptance the clearing may still have to wait for
// table fields, so it continues in clearFieldErrors() once the loader arrives.
void FlowPageController::showClearFieldErrors() {
    const int count = FieldPropagationErrorManager::getFieldPropagationErrorCount(model_.tasks());
    if (count == 0) return;
    auto* dialog = new ClearFieldErrorsDialog(FieldPropagationErrorManager::clearFieldErrorsPrompt(model_.tasks()), dialogParent_);
    connect(dialog, &QDialog::accepted, this, [this] {
        if (fetchFields_) {
            // The fields are requested for the tasks as they are on acceptance. clearFieldErrors()
            // copies the state itself when the answer comes, so changes made during the wait are
            // not lost.
            fetchFields_(model_.tasks(), [this](FieldLoader loader) { clearFieldErrors(loader); });
        } else {
            // Without a field reader the clearing runs straight away with an empty loader.
            clearFieldErrors({});
        }
    });
    openDialog(dialog);
}

void FlowPageController::clearFieldErrors(const FieldLoader& loader) {
    {
        FlowState next = model_.state();
        FieldPropagationErrorManager::ClearingContext context{
            [] { return true; },
            [this](const fernhollow::MessageBar& bar) {
                // Translates the message kind to a notice level; kinds other than error and
                // warning become success.
                const NoticeLevel level = bar.kind == MessageBarKind::error     ? NoticeLevel::error
                                          : bar.kind == MessageBarKind::warning ? NoticeLevel::warning
                                                                                : NoticeLevel::success;
                // The message gives its duration in seconds and the notice wants milliseconds: 5
                // becomes 5000.
                notice(level, bar.text, bar.seconds * 1000);
            }};
        FieldPropagationErrorManager::clearAllFieldPropagationErrors(context, next.tasks, next.connections, loader, {});
        // The clearing is one undo step, also when it reported a failure.
        replaceFlow(std::move(next), "Clear field errors");
    }
}

void FlowPageController::recalculateFieldPropagationFromStart() {
    if (model_.mode() != AppMode::Fernhollow) return;
    // A missing path and an empty one both mean that no project is open; testing for the value
    // first keeps the dereference valid.
    if (!state_.projectDbPath() || state_.projectDbPath()->empty()) {
        notice(NoticeLevel::warning, "Open a Fernhollow project first.", 4000);
        return;
    }
    FlowState next = model_.state();
    try {
        // Works on the copy, so an exception ends in the notice below and leaves the open flow
        // untouched.
        FieldPropagationManager::refreshAllTaskFields(next.tasks, next.connections, false);
    } catch (const std::exception& error) {
        notice(NoticeLevel::error, std::string("Failed to recalculate field propagation: ") + error.what());
        return;
    }
    model_.restore(next);
    notice(NoticeLevel::success, "Field propagation recalculated from flow start.", 2000);
}

// Checks the order without changing the flow. An empty flow is answered first with a warning, a
// failed check shows its own message, and only a passed check opens the list of rows along with
// the success notice.
void FlowPageController::confirmOrder() {
    const WorkflowOrderCheck check = WorkflowValidator::validateWorkflow(model_.connections(), model_.tasks());
    if (check.noTasks) {
        notice(NoticeLevel::warning, WorkflowValidator::kNoTasks);
    } else if (check.failure) {
        notice(NoticeLevel::error, *check.failure);
    } else {
        openDialog(new ExecutionOrderDialog(check.rows, dialogParent_));
        notice(NoticeLevel::success, WorkflowValidator::kSuccess);
    }
}

}  // namespace fernhollow::ui
