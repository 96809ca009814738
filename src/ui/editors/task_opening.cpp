/*
 * Keeps the request behind one open editor and serves the editor's reads, saves, deletes and field
 * flow updates. The task is looked up by id for each use, because the task list can change while
 * the editor is open. A save compares the flow's settings before and after, then resets statuses
 * if needed, records an undo step and lets a paused run go on. Callbacks that may run later carry
 * copies of the page, the list pointer and the id, so they do not need this object, but the page
 * and the list must outlive them.
 */
#include "ui/editors/task_opening.h"

#include <algorithm>

#include <QDialog>
#include <QTimer>

#include "core/duckdb/flow_document.h"
#include "core/models/task_type.h"
#include "core/sql_utils/flow_task_table_names.h"
#include "core/utils/config_text.h"

namespace fernhollow::ui {

namespace {

// Treats absent and blank text alike: "  flow.db " gives "flow.db", while "   " gives no value.
std::optional<std::string> nonBlankTrimmed(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string trimmed = config_text::trim(*text);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

}  // namespace

TaskOpening::TaskOpening(TaskDetailsRequest request) : request_(std::move(request)) {}

// Null once the task is gone. The pointer refers into the list and must not be kept across a
// change that adds or removes tasks.
AnalyticsTask* TaskOpening::task() const {
    return findTask(*request_.tasks, request_.taskId);
}

// Gives no path outside the own mode even when the request has one; trimmedDatabasePath() ignores
// the mode.
std::optional<std::string> TaskOpening::ownModeDatabasePath() const {
    return ownMode() ? nonBlankTrimmed(request_.projectDatabasePath) : std::nullopt;
}

std::optional<std::string> TaskOpening::trimmedDatabasePath() const {
    return nonBlankTrimmed(request_.projectDatabasePath);
}

std::optional<std::string> TaskOpening::aclProjectFolder() const {
    if (!request_.aclProjectPath || request_.aclProjectPath->empty()) return std::nullopt;
    const std::string& path = *request_.aclProjectPath;
    // Either separator counts and the last one wins: "C:\work/audit.acl" gives "C:\work". A bare
    // file name has no folder and gives no value.
    const auto slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return std::nullopt;
    return path.substr(0, slash);
}

bool TaskOpening::showUpdateFieldFlowButton() const {
    const AnalyticsTask* current = task();
    return current && current->fieldPropagationStatus == kStatusNeedsAttention && request_.page->offersUpdateFieldFlow();
}

FieldList TaskOpening::primaryInputFields() const {
    const AnalyticsTask* current = task();
    return current ? current->getPrimaryInputFields() : FieldList{};
}

std::vector<TaskScalarVariable> TaskOpening::propagatedVariables() const {
    const AnalyticsTask* current = task();
    return current ? current->scalarVariables : std::vector<TaskScalarVariable>{};
}

// Follows only the first input connection. An Open Table task with the input " sales " gives
// "sales"; other tasks, and an Open Table task with blank input, give the flow table name made
// from the output table name, or from the task name if that is empty. An id that matches no task
// gives no value.
std::optional<std::string> TaskOpening::upstreamSourceTable() const {
    const AnalyticsTask& task = taskRef();
    if (task.inputConnections.empty()) return std::nullopt;
    for (const AnalyticsTask& up : tasks()) {
        if (up.id != task.inputConnections.front()) continue;
        if (up.type == "Open Table" && !config_text::isBlank(up.inputData)) return config_text::trim(up.inputData);
        return flowTaskTableName(!up.outputTableName.empty() ? up.outputTableName : up.name, request_.flowId);
    }
    return std::nullopt;
}

FieldVariableContext TaskOpening::fieldVariables() const {
    return {primaryInputFields(), propagatedVariables(), ownModeDatabasePath(), aclMode(), request_.database};
}

// The task of the id in the list as it is now: a question may be answered after the flow changed.
AnalyticsTask* TaskOpening::findTask(std::vector<AnalyticsTask>& tasks, const std::string& id) {
    for (AnalyticsTask& task : tasks) {
        if (task.id == id) return &task;
    }
    return nullptr;
}

TaskSettingsSaver TaskOpening::saver() const {
    return TaskSettingsSaver({*request_.tasks, *request_.connections, request_.mode, request_.projectDatabasePath,
                              request_.aclProjectPath});
}

void TaskOpening::save(const std::function<void(TaskSettingsSaver&, AnalyticsTask&)>& store) {
    AnalyticsTask* current = task();
    if (!current) return;
    const bool setVariable = current->type == TaskTypeInfo::displayName(TaskType::setVariable);
    bool changed = true;
    // The lambda works on locals by reference, and changed is read right after the call, so
    // applyPageStateChange has to run it before returning.
    request_.page->applyPageStateChange([&] {
        const std::string before = FlowDocument::settingsText(*request_.tasks, *request_.connections);
        TaskSettingsSaver saver = this->saver();
        store(saver, *current);
        changed = FlowDocument::settingsText(*request_.tasks, *request_.connections) != before;
    });
    if (!setVariable) return afterTaskSettingsSaved(changed);
    // The alignment may finish after the editor has closed and taken this object with it, hence
    // the copies and the static function instead of this.
    request_.page->alignVariablesWithProject([page = request_.page, tasks = request_.tasks, id = request_.taskId, changed] {
        TaskOpening::afterTaskSettingsSaved(*page, *tasks, id, changed);
    });
}

void TaskOpening::afterTaskSettingsSaved(bool settingsChanged) {
    afterTaskSettingsSaved(*request_.page, *request_.tasks, request_.taskId, settingsChanged);
}

void TaskOpening::afterTaskSettingsSaved(TaskEditorPage& page, std::vector<AnalyticsTask>& tasks, const std::string& id,
                                         bool settingsChanged) {
    AnalyticsTask* current = findTask(tasks, id);
    if (!current) return;
    // A save that altered nothing keeps the processed statuses, yet still records a snapshot and
    // may continue a paused run.
    if (settingsChanged) page.resetTaskAndDownstreamStatuses(*current);
    page.pushSnapshotAfterTaskEdit();
    // Looked up again because the page calls above may have changed the list.
    if (AnalyticsTask* still = findTask(tasks, id)) page.maybeAutoContinueAfterTaskSave(*still);
}

// The dialog becomes the Qt parent, so destroying it destroys this object too. editor_ does not
// own the dialog.
void TaskOpening::setEditor(QDialog* editor) {
    editor_ = editor;
    setParent(editor);
}

// The callbacks capture this and are valid only as long as the opening lives. Whether the update
// button shows is decided now, not when the field status changes later.
EditorActions TaskOpening::actions(DeleteKind kind, bool withUpdateFieldFlow) const {
    EditorActions actions;
    if (kind != DeleteKind::none) actions.onDelete = [this, kind] { requestDelete(kind); };
    if (withUpdateFieldFlow) {
        actions.onUpdateFieldFlow = [this] { requestUpdateFieldFlow(); };
        actions.showUpdateFieldFlowButton = showUpdateFieldFlowButton();
    }
    return actions;
}

void TaskOpening::requestDelete(DeleteKind kind) const {
    AnalyticsTask* current = task();
    if (!current) return;
    // Closing the editor can destroy this object, so from here on the lambdas use copies, and the
    // QPointer turns null once the dialog is gone.
    TaskEditorPage* page = request_.page;
    std::vector<AnalyticsTask>* tasks = request_.tasks;
    const std::string id = request_.taskId;
    QPointer<QDialog> editor = editor_;
    auto deleteNow = [page, tasks, id] {
        // The task is searched for again at the moment of deletion; if it is already gone, nothing
        // happens.
        if (AnalyticsTask* task = findTask(*tasks, id)) page->deleteTask(*task);
    };
    auto closeEditor = [editor] {
        if (editor) editor->close();
    };
    switch (kind) {
        case DeleteKind::confirm:
        case DeleteKind::confirmGuarded: {
            const bool guarded = kind == DeleteKind::confirmGuarded;
            auto stillThere = [tasks, id] {
                return std::any_of(tasks->begin(), tasks->end(), [&](const AnalyticsTask& t) { return t.id == id; });
            };
            askToDeleteTask(editor_ ? editor_.data() : request_.context, QString::fromStdString(current->name),
                            [closeEditor, deleteNow, stillThere, guarded] {
                                // If the task vanished while the question was open, the guarded
                                // kind leaves the editor alone. The plain kind still closes it,
                                // and deleteNow then finds nothing to delete.
                                if (guarded && !stillThere()) return;
                                closeEditor();
                                deleteNow();
                            });
            break;
        }
        case DeleteKind::immediateCloses:
            // Here the task goes first and the editor after it, with the deletion wrapped as one
            // page change; closesThenDeletes works the other way round and calls the page
            // directly.
            page->applyPageStateChange(deleteNow);
            closeEditor();
            break;
        case DeleteKind::closesThenDeletes:
            closeEditor();
            deleteNow();
            break;
        case DeleteKind::immediate:
            page->applyPageStateChange(deleteNow);
            break;
        case DeleteKind::none:
            break;
    }
}

void TaskOpening::requestUpdateFieldFlow() const {
    AnalyticsTask* current = task();
    if (!current) return;
    TaskEditorPage* page = request_.page;
    std::vector<AnalyticsTask>* tasks = request_.tasks;
    const std::string id = request_.taskId;
    QPointer<QDialog> editor = editor_;
    QWidget* anchor = request_.context;
    const std::function<std::string()> draft = draft_;
    page->openUpdateFieldFlowDialog(editor_ ? editor_.data() : request_.context, *current, [page, tasks, id, editor, anchor, draft] {
        // What was typed and not saved is read before the editor goes.
        std::optional<std::string> unsaved;
        // The draft is read only while the dialog exists. Without a draft function or a dialog,
        // unsaved stays empty and the new editor starts from the task's stored configuration.
        if (editor && draft) unsaved = draft();
        if (editor) editor->close();
        // The zero timer lets the closing editor finish its events before the new one opens. With
        // anchor as its context, the call is dropped if that widget is destroyed first.
        QTimer::singleShot(0, anchor, [page, tasks, id, unsaved] {
            if (AnalyticsTask* task = findTask(*tasks, id)) page->showTaskEditor(*task, unsaved);
        });
    });
}

}  // namespace fernhollow::ui
