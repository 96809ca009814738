#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "core/models/analytics_task.h"
#include "core/models/app_mode.h"
#include "core/task_editors/task_settings_saver.h"
#include "ui/editors/editor_frame.h"
#include "ui/editors/task_editor_page.h"
#include "ui/formula/field_variable_context.h"

class QDialog;

namespace fernhollow::ui {

class DatabaseWorker;
struct JoinTableManualPick;

// What the flow page hands the task details dialog.
struct TaskDetailsRequest {
    QWidget* context = nullptr;
    AppMode mode = AppMode::NotSelected;
    std::optional<std::string> aclProjectPath;
    std::optional<std::string> projectDatabasePath;
    std::optional<std::string> flowId;  // the flow on the page: its generated tables carry it
    std::vector<AnalyticsTask>* tasks = nullptr;
    std::vector<TaskConnection>* connections = nullptr;
    std::string taskId;
    TaskEditorPage* page = nullptr;
    DatabaseWorker* database = nullptr;  // the shell's worker; none: nothing reads the database
    // Hosted by the View Tables runner, which names the output table itself (no output section).
    bool viewTables = false;
    // View Tables' Join: the two tables are picked in the editor instead of connected.
    std::shared_ptr<JoinTableManualPick> joinManualPick;
    // What the editor held unsaved when it closed to open again (Update Field Flow); an editor
    // that hands one on starts from it.
    std::optional<std::string> draftConfig;
};

// How an editor's Delete removes its task (see the editors' rows of the dispatch table).
enum class DeleteKind {
    confirm,          // "Delete Task" question, then close the editor and delete
    confirmGuarded,   // the same, only while the task still stands in the flow
    immediateCloses,  // delete at once and close the editor
    closesThenDeletes,
    immediate,        // delete; the editor's dialog is left to the editor
    none,
};

// The state of one opening of the task details dialog, shared by its callbacks: the request, the
// task's id captured at opening, the values derived for the editors, and the save, delete and
// update-field-flow paths. Lives as long as the editor's dialog (it is the dialog's child).
class TaskOpening : public QObject {
    Q_OBJECT
public:
    explicit TaskOpening(TaskDetailsRequest request);

    const TaskDetailsRequest& request() const { return request_; }
    // The task of this opening; null once it has left the flow.
    AnalyticsTask* task() const;
    AnalyticsTask& taskRef() const { return *task(); }
    QWidget* context() const { return request_.context; }
    DatabaseWorker* database() const { return request_.database; }
    std::vector<AnalyticsTask>& tasks() const { return *request_.tasks; }

    // Values derived for the editors.
    std::optional<std::string> ownModeDatabasePath() const;
    std::optional<std::string> trimmedDatabasePath() const;
    std::optional<std::string> aclProjectFolder() const;
    bool ownMode() const { return request_.mode == AppMode::Fernhollow; }
    bool aclMode() const { return request_.mode == AppMode::ACL_Analytics; }
    bool showUpdateFieldFlowButton() const;
    FieldList primaryInputFields() const;
    // The table the first input task leaves its rows in (samples are read from it).
    std::optional<std::string> upstreamSourceTable() const;
    std::vector<TaskScalarVariable> propagatedVariables() const;
    // What the editor's text fields offer behind F2 and "{{": the input fields, the propagated
    // variables and, in the own mode, the project's session variables.
    FieldVariableContext fieldVariables() const;

    // Runs `store` on the saver as one page state change, then the common tail (statuses of the
    // task and downstream reset, undo snapshot, auto-continue). A save that leaves the flow's
    // settings as they were keeps every status: the run it had still stands. A Set Variable's tail
    // waits for its types to be aligned with the project, so a live Continue runs with them.
    void save(const std::function<void(TaskSettingsSaver&, AnalyticsTask&)>& store);
    void afterTaskSettingsSaved(bool settingsChanged = true);
    TaskSettingsSaver saver() const;

    // The editor's dialog, which the delete and update paths close.
    void setEditor(QDialog* editor);
    QDialog* editor() const { return editor_; }
    EditorActions actions(DeleteKind kind, bool withUpdateFieldFlow) const;
    void requestDelete(DeleteKind kind) const;
    void requestUpdateFieldFlow() const;
    // The configuration text the editor holds now, unsaved: what it shows again when Update Field
    // Flow closes and opens it on the new fields. Without it the editor opens on what is stored.
    void setDraft(std::function<std::string()> draft) { draft_ = std::move(draft); }
    // The configuration to start from: the draft handed on, else the task's stored `stored`.
    const std::string& startingConfig(const std::string& stored) const {
        return request_.draftConfig ? *request_.draftConfig : stored;
    }
    static AnalyticsTask* findTask(std::vector<AnalyticsTask>& tasks, const std::string& id);

private:
    // The tail on the page's list; the editor (and this opening) may be gone by then.
    static void afterTaskSettingsSaved(TaskEditorPage& page, std::vector<AnalyticsTask>& tasks, const std::string& id,
                                       bool settingsChanged);

    TaskDetailsRequest request_;
    QPointer<QDialog> editor_;
    std::function<std::string()> draft_;
};

}  // namespace fernhollow::ui
