#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/flow_canvas/flow_geometry.h"
#include "core/flow_canvas/task_palette.h"
#include "core/models/analytics_task.h"
#include "core/models/app_mode.h"

namespace fernhollow {

// A connector is addressed by its two ends: a flow holds at most one connector per pair.
struct ConnectorId {
    std::string sourceTaskId;
    std::string targetTaskId;

    friend bool operator==(const ConnectorId&, const ConnectorId&) = default;
    friend auto operator<=>(const ConnectorId&, const ConnectorId&) = default;
};

// Everything a flow edit changes: the tasks in canvas order (the drawing and hit-test order),
// the connectors in drawing order, and the next task number.
struct FlowState {
    std::vector<AnalyticsTask> tasks;
    std::vector<TaskConnection> connections;
    int taskCounter = 1;
};

// One completed user gesture: the flow before and after it. The undo stack keeps these;
// FlowModel::revertStep and applyStep move between the two states.
struct FlowStep {
    std::string label;
    FlowState before;
    FlowState after;
};

// What the model tells the views. Events arrive after the change is in the model.
class FlowModelObserver {
public:
    virtual ~FlowModelObserver() = default;
    virtual void taskAdded(const std::string& /*id*/) {}
    virtual void taskRemoved(const std::string& /*id*/) {}
    // The position changed.
    virtual void taskMoved(const std::string& /*id*/) {}
    // Something a tile shows changed (name, settings, statuses, inputs, disabled flag...).
    virtual void taskChanged(const std::string& /*id*/) {}
    virtual void connectorAdded(const ConnectorId& /*id*/) {}
    virtual void connectorRemoved(const ConnectorId& /*id*/) {}
};

enum class NoticeLevel { success, warning, error };

// A message bar the window shows: green, orange or red, for a number of milliseconds.
struct FlowNotice {
    NoticeLevel level = NoticeLevel::success;
    std::string text;
    int durationMs = 4000;
};

// Where the model reaches the rest of the page. Every hook may be left empty.
struct FlowModelHooks {
    // After every completed gesture: the undo stack records it and the saved flag turns false.
    std::function<void(const FlowStep&)> stepRecorded;
    // The history restarts at the current flow (delete-all).
    std::function<void()> historyReset;
    std::function<void(const FlowNotice&)> notice;
    // Output table names of every task after connectors changed.
    std::function<void(std::vector<AnalyticsTask>&, const std::vector<TaskConnection>&)> updateOutputTableNames;
    // An Open Table task was given a known table (load its fields, mark it configured).
    std::function<void(const std::string& taskId)> openTableConfigured;
    // The user placed a task (added, dropped or duplicated; not an undo or a load): the live data
    // view may follow it.
    std::function<void(const std::string& taskId)> taskPlaced;
    // Tasks are about to leave the flow; its lists are still as they were.
    std::function<void(const std::vector<std::string>& ids)> tasksDeleting;
    // Tasks left the flow; `affectedDownstream` are the survivors below them (live data repairs).
    std::function<void(const std::vector<std::string>& deletedIds, const std::vector<std::string>& affectedDownstream)>
        tasksDeleted;
};

// The outcome of a connection drawn by the user.
enum class ConnectOutcome { connected, duplicate, refused };

// The flow being edited, with no Qt in it. Every change goes through one of the operations
// below; each operation is one undo step (FlowStep) unless it runs inside an open step, which
// then absorbs it, so a gesture of several operations (a drag, a layout animation) is one step.
// Views observe it through FlowModelObserver and read the lists; they never change a task.
class FlowModel {
public:
    FlowModel();

    // --- reading -------------------------------------------------------------------------
    const std::vector<AnalyticsTask>& tasks() const { return state_.tasks; }
    const std::vector<TaskConnection>& connections() const { return state_.connections; }
    const FlowState& state() const { return state_; }
    int taskCounter() const { return state_.taskCounter; }
    const AnalyticsTask* task(const std::string& id) const;
    bool hasConnector(const ConnectorId& id) const;

    AppMode mode() const { return mode_; }
    void setMode(AppMode mode) { mode_ = mode; }
    FlowModelHooks& hooks() { return hooks_; }
    void addObserver(FlowModelObserver* observer);
    void removeObserver(FlowModelObserver* observer);
    // Milliseconds since the epoch, for new task ids (tests fix it).
    void setClock(std::function<long long()> clock) { clock_ = std::move(clock); }

    // --- steps ---------------------------------------------------------------------------
    // Opens a step that the operations until the matching endStep join; steps nest and only the
    // outermost one is recorded, and only when something changed.
    void beginStep(std::string label);
    void endStep();
    bool inStep() const { return stepDepth_ > 0; }
    // The undo stack's two moves. They record no step.
    void revertStep(const FlowStep& step) { restore(step.before); }
    void applyStep(const FlowStep& step) { restore(step.after); }
    // Replaces the whole flow (undo, redo, loading); records no step.
    void restore(const FlowState& state);
    // Replaces the whole flow as one recorded step: page operations that rebuild the lists
    // (duplicating a task, accepting a field review).
    void replaceFlow(const FlowState& next, const std::string& label);

    // --- tasks ---------------------------------------------------------------------------
    // The name the next task gets ("Task" + at least three digits); advances the counter past
    // every Task<n> number in use.
    std::string generateTaskName();
    // Adds a task of a kind at a position; its id, or "" for "Python" (never placed).
    std::string addTask(const std::string& type, const std::string& icon, ArgbColor color, Point position);
    std::string addTask(const PaletteEntry& entry, Point position) {
        return addTask(entry.name, entry.icon, entry.color, position);
    }
    // An Open Table task reading a project table; a Do SCRIPT task running a script.
    std::string addTableTask(const std::string& tableName, Point position);
    std::string addScriptTask(const std::string& scriptName, Point position);
    // The picker's completion: a task of the kind whose input anchor lies on the anchor, its
    // footprint kept inside the visible workspace, connected from the source. One step.
    std::string addConnectedTask(const std::string& sourceId, const PaletteEntry& entry, Point anchor,
                                 const FlowRect& workspace);
    // Moves the tasks by a vector; an Append keeps its input order.
    void moveTasks(const std::vector<std::string>& ids, double dx, double dy);
    void setTaskPosition(const std::string& id, Point position);
    // Changes a task in place through `edit` (editors, dialogs); the views follow.
    void editTask(const std::string& id, const std::function<void(AnalyticsTask&)>& edit);
    // Changes a task's fields through `edit` and carries them down the connectors, as a save of
    // the task's settings does (fields read late from the task's table).
    void editTaskFields(const std::string& id, const std::function<void(AnalyticsTask&)>& edit);
    // The fields of a task's table, read after the task learnt its table (a drop, an undo): they
    // are carried down the connectors like an edit's, but, like a run's status, record no undo step,
    // so one undo takes back the gesture that placed the task.
    void loadTaskFields(const std::string& id, const std::function<void(AnalyticsTask&)>& edit);
    // Every task's fields recomputed along the connectors, as after an editor the page reopened;
    // the views follow, no undo step is recorded. A failure says so in red.
    void ensureConsistentFieldState();
    // A run reports a task's status: the tile repaints, but no undo step is recorded and the flow
    // does not count as edited.
    void setTaskStatus(const std::string& id, TaskStatus status);
    // A run reports what an import could not convert (empty: nothing); like a status, no step.
    void setTaskConversionWarning(const std::string& id, const std::string& warning);
    // A run reports the columns of its file an import read past; like a status, no step and no
    // edit, and nothing on the tile changes.
    void setTaskColumnsReadPast(const std::string& id, const std::vector<std::string>& columns);
    // The message that stopped the last run at the task (empty: it did not fail).
    void setTaskRunError(const std::string& id, const std::string& message);
    // A run reports what a task read and wrote; like a status, no step and no edit.
    void setTaskRecordCounts(const std::string& id, std::optional<long long> recordsIn,
                             std::optional<long long> recordsOut);
    // A task of a flow that has not run (a copy saved under a new name): no status, record counts,
    // run messages or marks of an earlier run's table; like a status, no step and no edit.
    void forgetTaskRun(const std::string& id);
    // A refresh against the project reports a task's variable list; like a status, no step and
    // no edit. A task gone meanwhile is skipped.
    void setTaskScalarVariables(const std::string& id, const std::vector<TaskScalarVariable>& variables);
    // Deletes tasks and their connectors, bridging each surviving upstream task to the surviving
    // tasks below the deleted chain where the rules and the input capacity allow. Reports
    // "1 task deleted" / "<n> tasks deleted". Returns the number of ids given.
    std::size_t deleteTasks(const std::vector<std::string>& ids);
    // Empties the flow and restarts the history (cannot be undone).
    void deleteAll();

    // --- connectors ----------------------------------------------------------------------
    // A connection drawn by the user: refused ones report the reason in red.
    ConnectOutcome connectByDrag(const std::string& sourceId, const std::string& targetId);
    // A connection chosen by the program; silent. True when a connector was added.
    bool connectTasks(const std::string& sourceId, const std::string& targetId);
    // The user deletes a connector: the target's fields, an Append's input order and the output
    // table names follow, as with every other delete.
    void deleteConnector(const ConnectorId& id);
    // Drops a task of a kind onto a connector, splitting it: source -> new -> target. When the
    // rules refuse either half the new task stays unconnected and an orange notice says so.
    // `tableName` / `scriptName` fill an Open Table / Do SCRIPT. One step.
    struct InsertResult {
        bool inserted = false;
        std::string newTaskId;
    };
    InsertResult insertTaskOnConnection(const PaletteEntry& entry, Point drop, const ConnectorId& id,
                                        const std::string& tableName = {}, const std::string& scriptName = {});

    // Downstream tasks of a task along the connectors, in discovery order.
    std::vector<std::string> downstreamOf(const std::string& id) const;

private:
    class Scope;
    AnalyticsTask* mutableTask(const std::string& id);
    std::string nextTaskId();
    std::string addTaskUnrecorded(const std::string& type, const std::string& icon, ArgbColor color, Point position);
    bool connectUnrecorded(const std::string& sourceId, const std::string& targetId, bool reportFailures);
    void removeConnectorUnrecorded(const ConnectorId& id);
    void removeTasksUnrecorded(const std::vector<std::string>& ids);
    void preserveAppendInputOrder(AnalyticsTask& task);
    void refreshVariables();
    void refreshFieldState();
    void updateOutputTableNames();
    void notify(NoticeLevel level, std::string text, int durationMs);
    void markChanged() { stepDirty_ = true; }
    // Emits taskChanged for every task whose face differs from the last one seen.
    void publishChangedFaces();
    template <typename Event>
    void notifyObservers(Event&& event);

    FlowState state_;
    AppMode mode_ = AppMode::Fernhollow;
    FlowModelHooks hooks_;
    std::vector<FlowModelObserver*> observers_;
    std::function<long long()> clock_;
    long long lastId_ = 0;
    int stepDepth_ = 0;
    bool stepDirty_ = false;
    std::string stepLabel_;
    std::optional<FlowState> stepBefore_;
    std::unordered_map<std::string, std::size_t> faces_;
};

}  // namespace fernhollow
