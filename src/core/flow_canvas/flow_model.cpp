/*
 * Holds the flow's tasks and connectors and carries out the edits made to them. An edit opens a
 * Scope, the Unrecorded helpers change state_ and tell the observers, and closing the outermost
 * Scope hands the states before and after to the stepRecorded hook if the step was marked as
 * changed. Run results and loaded fields are written without a step. A hash of each task's visible
 * parts is kept in faces_, so taskChanged goes out only when one of them differs. After a
 * connector changes, fields, variables and output table names are brought up to date in that
 * order.
 */
#include "core/flow_canvas/flow_model.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <set>
#include <utility>

#include "core/field_propagation/field_propagation_manager.h"
#include "core/field_propagation/field_propagation_status.h"
#include "core/flow_canvas/bridge_planner.h"
#include "core/flow_canvas/connection_rules.h"
#include "core/flow_canvas/flow_field_steps.h"
#include "core/flow_canvas/flow_geometry.h"
#include "core/flow_canvas/new_task_rules.h"
#include "core/sql_executor/task_disable_state.h"
#include "core/sql_generators/append_inputs.h"
#include "core/utils/console_log.h"

namespace fernhollow {
namespace {

// Removes one occurrence at most; a list without the id stays as it is.
void eraseFirst(std::vector<std::string>& ids, const std::string& id) {
    auto it = std::find(ids.begin(), ids.end(), id);
    if (it != ids.end()) ids.erase(it);
}

void eraseAll(std::vector<std::string>& ids, const std::set<std::string>& gone) {
    ids.erase(std::remove_if(ids.begin(), ids.end(), [&](const std::string& id) { return gone.count(id) > 0; }),
              ids.end());
}

// The running seed goes into each mix, so the order of the parts counts: the same text moved from
// one field to another normally gives a different hash.
std::size_t combine(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// What a tile and its connectors show of a task, apart from the position.
std::size_t faceOf(const AnalyticsTask& task) {
    std::hash<std::string> text;
    std::size_t seed = 0;
    // A text field has to be listed here for a change to it to reach the observers as taskChanged.
    // Pointers spare copying the strings.
    for (const std::string* part : {&task.name, &task.type, &task.icon, &task.inputData, &task.filter,
                                    &task.exportFilename, &task.outputTableName, &task.fieldPropagationStatus,
                                    &task.settingsStatus, &task.conversionWarning, &task.runError}) {
        seed = combine(seed, text(*part));
    }
    for (const auto* json : {&task.printReportJson, &task.excelImportJson, &task.restApiImportJson,
                             &task.jsonImportJson, &task.googleSheetsImportJson, &task.odbcImportJson}) {
        // The constant 1 stands for an absent value, so that setting or clearing the JSON normally
        // changes the face too.
        seed = combine(seed, json->has_value() ? text(**json) : 1);
    }
    for (const auto& id : task.inputConnections) seed = combine(seed, text(id));
    seed = combine(seed, task.inputConnections.size());
    seed = combine(seed, task.color);
    seed = combine(seed, static_cast<std::size_t>(task.status));
    seed = combine(seed, task.isDisabled ? 1 : 2);
    seed = combine(seed, task.outputNotKept ? 3 : 4);
    seed = combine(seed, task.staleRun ? 5 : 6);
    return seed;
}

}  // namespace

// One operation: joins the open step or makes its own, and publishes changed faces at the end.
class FlowModel::Scope {
public:
    Scope(FlowModel& model, std::string label) : model_(model) { model_.beginStep(std::move(label)); }
    // Runs on early returns and exceptions as well, so that each beginStep is matched by one
    // endStep. Faces are published at the end of inner scopes too, not just when the whole step
    // closes.
    ~Scope() {
        model_.publishChangedFaces();
        model_.endStep();
    }
    // A copy would call endStep a second time for the same beginStep.
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    FlowModel& model_;
};

FlowModel::FlowModel() {
    // Milliseconds since the epoch, from which nextTaskId builds its ids.
    clock_ = [] {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    };
}

template <typename Event>
void FlowModel::notifyObservers(Event&& event) {
    // Loops over a copy, so that an observer may add or remove observers while it handles the
    // event. One removed during the round is still called in that round and must live until it
    // ends.
    for (FlowModelObserver* observer : std::vector<FlowModelObserver*>(observers_)) event(*observer);
}

void FlowModel::addObserver(FlowModelObserver* observer) {
    // A repeated registration is ignored, so that an observer gets each event once. The model
    // stores the bare pointer and does not own the observer.
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) observers_.push_back(observer);
}

void FlowModel::removeObserver(FlowModelObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

// The pointer leads into state_.tasks. Adding or removing a task, or restoring a state, can leave
// it dangling, so look the task up again by id afterwards.
const AnalyticsTask* FlowModel::task(const std::string& id) const {
    for (const auto& task : state_.tasks) {
        if (task.id == id) return &task;
    }
    return nullptr;
}

AnalyticsTask* FlowModel::mutableTask(const std::string& id) {
    // Reuses the const lookup. Casting the const away is allowed because this method is not const
    // and the tasks are not const objects.
    return const_cast<AnalyticsTask*>(std::as_const(*this).task(id));
}

bool FlowModel::hasConnector(const ConnectorId& id) const {
    return std::any_of(state_.connections.begin(), state_.connections.end(), [&](const TaskConnection& c) {
        return c.sourceTaskId == id.sourceTaskId && c.targetTaskId == id.targetTaskId;
    });
}

// --- steps -------------------------------------------------------------------------------

void FlowModel::beginStep(std::string label) {
    // Steps nest. The outermost call alone sets the label and takes the snapshot, so an operation
    // run inside an open gesture becomes part of that gesture and its own label is ignored.
    if (stepDepth_++ > 0) return;
    stepLabel_ = std::move(label);
    stepDirty_ = false;
    // A copy of the whole state, so its cost grows with the size of the flow.
    stepBefore_ = state_;
}

void FlowModel::endStep() {
    // A call without an open step does nothing, which keeps the depth from dropping below zero.
    if (stepDepth_ == 0) return;
    if (--stepDepth_ > 0) return;
    // Observers hear of the changed faces before the hook receives the finished step.
    publishChangedFaces();
    if (stepDirty_ && hooks_.stepRecorded) {
        // A step in which nothing was marked as changed is dropped. The snapshot is moved out
        // here, hence the reset that follows.
        hooks_.stepRecorded(FlowStep{stepLabel_, std::move(*stepBefore_), state_});
    }
    stepBefore_.reset();
    stepDirty_ = false;
}

void FlowModel::publishChangedFaces() {
    // The ids are gathered first and announced after the loop, so that an observer's reaction
    // cannot disturb the walk over the tasks.
    std::vector<std::string> changed;
    for (const auto& task : state_.tasks) {
        const std::size_t face = faceOf(task);
        // A task without a stored face just gets one, with no taskChanged; it counts as changed
        // from the next difference on.
        auto [it, inserted] = faces_.try_emplace(task.id, face);
        if (!inserted && it->second != face) {
            it->second = face;
            changed.push_back(task.id);
        }
    }
    for (const auto& id : changed) notifyObservers([&](FlowModelObserver& o) { o.taskChanged(id); });
}

// Replaces the whole state but tells observers only what differs. The differences are worked out
// while state_ still holds the current flow. No step is opened here, so a caller that wants one
// recorded must open it and mark the change itself, as replaceFlow does.
void FlowModel::restore(const FlowState& next) {
    std::map<std::string, const AnalyticsTask*> nextTasks;
    for (const auto& task : next.tasks) nextTasks.emplace(task.id, &task);
    std::set<ConnectorId> nextConnectors;
    for (const auto& c : next.connections) nextConnectors.insert({c.sourceTaskId, c.targetTaskId});

    std::vector<ConnectorId> removedConnectors;
    for (const auto& c : state_.connections) {
        ConnectorId id{c.sourceTaskId, c.targetTaskId};
        if (!nextConnectors.count(id)) removedConnectors.push_back(id);
    }
    std::vector<std::string> removedTasks, movedTasks;
    std::set<std::string> current;
    for (const auto& task : state_.tasks) {
        current.insert(task.id);
        auto it = nextTasks.find(task.id);
        if (it == nextTasks.end()) removedTasks.push_back(task.id);
        else if (!(it->second->position == task.position)) movedTasks.push_back(task.id);
    }
    std::set<ConnectorId> currentConnectors;
    for (const auto& c : state_.connections) currentConnectors.insert({c.sourceTaskId, c.targetTaskId});

    state_ = next;
    // Connectors leave before their tasks and arrive after them, so that no connector is announced
    // while an end is unknown to the observers. Going from A → B to A → C sends connectorRemoved
    // for A → B, taskRemoved for B, taskAdded for C and connectorAdded for A → C.
    for (const auto& id : removedConnectors) notifyObservers([&](FlowModelObserver& o) { o.connectorRemoved(id); });
    for (const auto& id : removedTasks) {
        faces_.erase(id);
        notifyObservers([&](FlowModelObserver& o) { o.taskRemoved(id); });
    }
    for (const auto& task : state_.tasks) {
        if (!current.count(task.id)) {
            // Stored before taskAdded goes out, so that publishChangedFaces below does not report
            // the new task as changed as well.
            faces_[task.id] = faceOf(task);
            notifyObservers([&](FlowModelObserver& o) { o.taskAdded(task.id); });
        }
    }
    for (const auto& id : movedTasks) notifyObservers([&](FlowModelObserver& o) { o.taskMoved(id); });
    for (const auto& c : state_.connections) {
        ConnectorId id{c.sourceTaskId, c.targetTaskId};
        if (!currentConnectors.count(id)) notifyObservers([&](FlowModelObserver& o) { o.connectorAdded(id); });
    }
    publishChangedFaces();
}

void FlowModel::replaceFlow(const FlowState& next, const std::string& label) {
    Scope scope(*this, label);
    restore(next);
    markChanged();
}

// --- tasks -------------------------------------------------------------------------------

std::string FlowModel::generateTaskName() {
    // The number is the counter, or one above the highest number in use if that is larger. With
    // the counter at 3 and a highest of 7 the name gets 8 and the counter becomes 9; with a
    // highest of 2 it gets 3 and the counter becomes 4.
    long long highest = 0;
    for (const auto& task : state_.tasks) highest = std::max(highest, NewTaskRules::taskNumberIn(task.name));
    long long c = state_.taskCounter;
    if (highest >= c) c = highest + 1;
    state_.taskCounter = static_cast<int>(c + 1);
    return NewTaskRules::taskName(c);
}

std::string FlowModel::nextTaskId() {
    // Taking at least lastId_ + 1 keeps ids distinct when two tasks are made within one
    // millisecond or the clock is set back: with both at 1000 the next id is 1001. The loop then
    // passes over ids the flow already holds.
    long long id = std::max(clock_(), lastId_ + 1);
    while (task(std::to_string(id))) ++id;
    lastId_ = id;
    return std::to_string(id);
}

std::string FlowModel::addTaskUnrecorded(const std::string& type, const std::string& icon, ArgbColor color,
                                         Point position) {
    // No task of this type is made. Callers that pass on a type from outside must be ready for the
    // empty id.
    if (type == "Python") return {};
    const std::string name = generateTaskName();
    AnalyticsTask task(nextTaskId(), type, icon, opaque(color), name, position);
    // Must be set before the output table name, which is derived from it.
    task.inputData = NewTaskRules::initialInputData(type);
    task.outputTableName = NewTaskRules::initialOutputTableName(type, name, task.inputData);
    task.clearInputFieldLists();
    task.clearOutputFields();
    task.updateFieldPropagationStatus();
    task.updateSettingsStatus();
    // Copied now because the task is moved from on the next line.
    const std::string id = task.id;
    state_.tasks.push_back(std::move(task));
    // The face is stored before the announcement, so that the new task is not reported as changed
    // too. Later edits in the same step do count as changes.
    faces_[id] = faceOf(state_.tasks.back());
    markChanged();
    notifyObservers([&](FlowModelObserver& o) { o.taskAdded(id); });
    if (hooks_.taskPlaced) hooks_.taskPlaced(id);
    return id;
}

std::string FlowModel::addTask(const std::string& type, const std::string& icon, ArgbColor color, Point position) {
    Scope scope(*this, "Add task");
    return addTaskUnrecorded(type, icon, color, position);
}

std::string FlowModel::addTableTask(const std::string& tableName, Point position) {
    Scope scope(*this, "Add table");
    // Relies on the palette having an entry with exactly this name, so a rename there has to be
    // repeated here.
    const PaletteEntry& entry = *TaskPalette::find("Open Table");
    const std::string id = addTaskUnrecorded(entry.name, entry.icon, entry.color, position);
    AnalyticsTask& task = *mutableTask(id);
    // The task has already been announced by now. Observers get taskAdded first, and taskChanged
    // for these values when the scope closes.
    task.inputData = tableName;
    task.outputTableName = tableName;
    if (hooks_.openTableConfigured) hooks_.openTableConfigured(id);
    return id;
}

std::string FlowModel::addScriptTask(const std::string& scriptName, Point position) {
    Scope scope(*this, "Add script");
    const PaletteEntry& entry = *TaskPalette::find("Do SCRIPT");
    const std::string id = addTaskUnrecorded(entry.name, entry.icon, entry.color, position);
    mutableTask(id)->inputData = scriptName;
    return id;
}

std::string FlowModel::addConnectedTask(const std::string& sourceId, const PaletteEntry& entry, Point anchor,
                                        const FlowRect& workspace) {
    // Tested before the scope opens, so an unknown source starts no step.
    if (!task(sourceId)) return {};
    Scope scope(*this, "Add connected task");
    // Places the new task so that its input anchor lies on the point of release, where the
    // connector then ends.
    Point position = flow_geometry::taskPositionForTargetAnchor(anchor);
    const double left = std::max(0.0, workspace.left);
    const double top = std::max(0.0, workspace.top);
    // std::clamp requires an upper bound no smaller than the lower one. In a workspace from 0 to
    // 100 the right limit would be 100 - 156 = -56, so the inner max raises it to 0.
    position.x = std::clamp(position.x, left, std::max(left, workspace.right() - flow_geometry::kFootprintWidth));
    position.y = std::clamp(position.y, top, std::max(top, workspace.bottom() - flow_geometry::kFootprintHeight));
    // Released over or next to a tile, the new one goes beside it rather than on top of it.
    position = flow_geometry::freePositionNear(state_.tasks, position, workspace);
    const std::string id = addTaskUnrecorded(entry.name, entry.icon, entry.color, position);
    if (!id.empty()) connectUnrecorded(sourceId, id, false);
    return id;
}

void FlowModel::preserveAppendInputOrder(AnalyticsTask& task) {
    if (task.type != "Append" || task.inputData.empty()) return;
    // The order is resolved from the stored text and the connections together, then written back
    // to both so that they agree. An Append without text keeps its connections as they are.
    const AppendInputResolution resolved = resolveAppendInputs(task.inputData, task.inputConnections);
    task.inputConnections = resolved.orderedInputTaskIds;
    task.inputData = formatAppendInputData(resolved);
}

void FlowModel::moveTasks(const std::vector<std::string>& ids, double dx, double dy) {
    // A move by nothing records no step, so setTaskPosition to the current place leaves no trace
    // either.
    if (dx == 0.0 && dy == 0.0) return;
    Scope scope(*this, "Move tasks");
    for (const auto& id : ids) {
        AnalyticsTask* moved = mutableTask(id);
        // Unknown ids are skipped, and the step counts as changed only once a task has really
        // moved.
        if (!moved) continue;
        moved->position.x += dx;
        moved->position.y += dy;
        preserveAppendInputOrder(*moved);
        markChanged();
        notifyObservers([&](FlowModelObserver& o) { o.taskMoved(id); });
    }
}

void FlowModel::setTaskPosition(const std::string& id, Point position) {
    const AnalyticsTask* current = task(id);
    if (!current) return;
    // Expressed as an offset so that a single placement takes the same path as a drag, including
    // the Append order and the taskMoved event.
    moveTasks({id}, position.x - current->position.x, position.y - current->position.y);
}

void FlowModel::editTask(const std::string& id, const std::function<void(AnalyticsTask&)>& edit) {
    AnalyticsTask* target = mutableTask(id);
    if (!target) return;
    Scope scope(*this, "Edit task");
    const Point before = target->position;
    // `target` is read again after the callback, so `edit` must not add or remove tasks. The
    // earlier position shows whether a taskMoved event is due.
    edit(*target);
    markChanged();
    if (!(target->position == before)) notifyObservers([&](FlowModelObserver& o) { o.taskMoved(id); });
}

void FlowModel::editTaskFields(const std::string& id, const std::function<void(AnalyticsTask&)>& edit) {
    AnalyticsTask* target = mutableTask(id);
    if (!target) return;
    Scope scope(*this, "Edit task");
    edit(*target);
    // Runs inside the same step, so that one record holds the edit together with what it changes
    // in the tasks below.
    FieldPropagationManager::propagateFieldsToConnectedTasksRespectingModifiers(*target, state_.tasks,
                                                                               state_.connections);
    markChanged();
}

void FlowModel::loadTaskFields(const std::string& id, const std::function<void(AnalyticsTask&)>& edit) {
    AnalyticsTask* target = mutableTask(id);
    if (!target) return;
    // Works like editTaskFields but opens no step, so loading fields records nothing by itself.
    // With no Scope to do it, the faces are published here.
    edit(*target);
    FieldPropagationManager::propagateFieldsToConnectedTasksRespectingModifiers(*target, state_.tasks,
                                                                               state_.connections);
    publishChangedFaces();
}

// Recomputes the fields of the whole flow, then the variables the tasks pass down.
void FlowModel::refreshFieldState() {
    try {
        FlowFieldSteps::ensureConsistentFieldState(state_.tasks, state_.connections,
                                                   mode_ == AppMode::ACL_Analytics);
    } catch (const std::exception& error) {
        // A failure is shown as a notice instead of being thrown, and the variables are still
        // refreshed afterwards.
        notify(NoticeLevel::error, std::string("Error ensuring field state consistency: ") + error.what(), 5000);
    }
    refreshVariables();
}

void FlowModel::ensureConsistentFieldState() {
    refreshFieldState();
    publishChangedFaces();
}

void FlowModel::setTaskStatus(const std::string& id, TaskStatus status) {
    AnalyticsTask* target = mutableTask(id);
    if (!target || target->status == status) return;
    // Written straight into state_ without a step, as the other run results are. A step opened
    // later therefore has the result in its snapshot from the start.
    target->status = status;
    // Run now, its table is there for this session.
    if (status != TaskStatus::notProcessed) target->outputNotKept = false;
    publishChangedFaces();
}

void FlowModel::setTaskRunError(const std::string& id, const std::string& message) {
    AnalyticsTask* target = mutableTask(id);
    if (!target || target->runError == message) return;
    target->runError = message;
    publishChangedFaces();
}

void FlowModel::setTaskConversionWarning(const std::string& id, const std::string& warning) {
    AnalyticsTask* target = mutableTask(id);
    if (!target || target->conversionWarning == warning) return;
    target->conversionWarning = warning;
    publishChangedFaces();
}

void FlowModel::setTaskColumnsReadPast(const std::string& id, const std::vector<std::string>& columns) {
    // Nothing is published because faceOf does not look at these columns. The same goes for the
    // record counts and the scalar variables set below.
    if (AnalyticsTask* target = mutableTask(id)) target->columnsReadPast = columns;
}

void FlowModel::setTaskRecordCounts(const std::string& id, std::optional<long long> recordsIn,
                                    std::optional<long long> recordsOut) {
    AnalyticsTask* target = mutableTask(id);
    if (!target) return;
    target->inputRecordCount = recordsIn;
    target->outputRecordCount = recordsOut;
}

void FlowModel::forgetTaskRun(const std::string& id) {
    AnalyticsTask* target = mutableTask(id);
    if (!target) return;
    // Clears the status, messages, counts and flags of a run. The scalar variables and the columns
    // read past are left as they were.
    target->status = TaskStatus::notProcessed;
    target->runError.clear();
    target->conversionWarning.clear();
    target->inputRecordCount.reset();
    target->outputRecordCount.reset();
    target->staleRun = false;
    target->outputNotKept = false;
    publishChangedFaces();
}

void FlowModel::setTaskScalarVariables(const std::string& id, const std::vector<TaskScalarVariable>& variables) {
    AnalyticsTask* target = mutableTask(id);
    if (!target) return;
    target->scalarVariables = variables;
}

std::vector<std::string> FlowModel::downstreamOf(const std::string& id) const {
    const AnalyticsTask* start = task(id);
    if (!start) return {};
    std::vector<const AnalyticsTask*> all;
    for (const auto& task : state_.tasks) all.push_back(&task);
    std::vector<std::string> ids;
    // Ids are returned instead of pointers so that the result outlives changes to the task list:
    // deleteTasks uses it after the tasks have been erased.
    for (const AnalyticsTask* found : TaskTraversal::findDownstreamTasks(state_.connections, all, *start)) {
        ids.push_back(found->id);
    }
    return ids;
}

// Clears all traces of the tasks first and tells the observers last, so that they find the flow
// already consistent: no connector or input list still names a removed task. Fields are not
// recomputed here, just the propagation status; the caller has to refresh the rest.
void FlowModel::removeTasksUnrecorded(const std::vector<std::string>& idList) {
    const std::set<std::string> ids(idList.begin(), idList.end());
    std::vector<ConnectorId> removed;
    auto& connections = state_.connections;
    for (auto it = connections.begin(); it != connections.end();) {
        if (ids.count(it->sourceTaskId) || ids.count(it->targetTaskId)) {
            removed.push_back({it->sourceTaskId, it->targetTaskId});
            // erase returns the element after the removed one, so the iterator is advanced by hand
            // in the other branch only.
            it = connections.erase(it);
        } else {
            ++it;
        }
    }
    std::vector<std::string> removedTasks;
    for (auto& task : state_.tasks) {
        if (ids.count(task.id)) {
            removedTasks.push_back(task.id);
        } else {
            // A surviving neighbour may name a removed task on either side, so both lists are
            // cleaned.
            eraseAll(task.inputConnections, ids);
            eraseAll(task.outputConnections, ids);
        }
    }
    auto& tasks = state_.tasks;
    tasks.erase(std::remove_if(tasks.begin(), tasks.end(), [&](const AnalyticsTask& t) { return ids.count(t.id); }),
                tasks.end());
    for (auto& task : tasks) FieldPropagationStatus::updateTaskFieldPropagationStatus(task, tasks);
    markChanged();
    for (const auto& id : removed) notifyObservers([&](FlowModelObserver& o) { o.connectorRemoved(id); });
    for (const auto& id : removedTasks) {
        faces_.erase(id);
        notifyObservers([&](FlowModelObserver& o) { o.taskRemoved(id); });
    }
}

std::size_t FlowModel::deleteTasks(const std::vector<std::string>& ids) {
    if (ids.empty()) return 0;
    Scope scope(*this, ids.size() == 1 ? "Delete task" : "Delete tasks");
    // Has to be collected before the removal, which takes away the connectors being followed. In A
    // → B → C → D, deleting B and C gives D alone: C is deleted itself, and D is found from both
    // but added once.
    std::vector<std::string> affected;
    for (const auto& id : ids) {
        for (const auto& below : downstreamOf(id)) {
            if (std::find(ids.begin(), ids.end(), below) == ids.end() &&
                std::find(affected.begin(), affected.end(), below) == affected.end()) {
                affected.push_back(below);
            }
        }
    }
    std::vector<BridgePlanner::Pair> bridges;
    if (mode_ != AppMode::NotSelected) {
        // Planned on the intact flow as well, since the connectors that show which tasks to join
        // up are about to go.
        bridges = BridgePlanner(state_.tasks, state_.connections, ids).collectBridgePairs();
    }
    // Runs while the tasks can still be looked up. Its counterpart tasksDeleted comes last, when
    // bridges, fields and statuses are settled.
    if (hooks_.tasksDeleting) hooks_.tasksDeleting(ids);
    removeTasksUnrecorded(ids);
    for (const auto& [source, target] : bridges) {
        // Looked up anew after the removal; a pair with a missing end is left out.
        if (!task(source) || !task(target)) continue;
        // One bridge that fails is logged, and the remaining ones are still made.
        try {
            connectUnrecorded(source, target, false);
        } catch (const std::exception& error) {
            logTrace(logText("Bridge after delete failed (", task(source)->name, " -> ", task(target)->name, "): ", error.what()));
        }
    }
    refreshFieldState();
    for (const auto& id : affected) {
        // The input of these tasks has changed, so an earlier result no longer matches the flow.
        if (AnalyticsTask* below = mutableTask(id)) below->status = TaskStatus::notProcessed;
    }
    notify(NoticeLevel::success, ids.size() == 1 ? "1 task deleted" : std::to_string(ids.size()) + " tasks deleted",
           4000);
    if (hooks_.tasksDeleted) hooks_.tasksDeleted(ids, affected);
    return ids.size();
}

void FlowModel::deleteAll() {
    if (stepDepth_ > 0) return;  // never inside a gesture
    // Opens no step of its own; the history is reset instead. The empty state also puts the task
    // counter back to its default.
    restore(FlowState{});
    if (hooks_.historyReset) hooks_.historyReset();
}

// --- connectors ----------------------------------------------------------------------------

bool FlowModel::connectUnrecorded(const std::string& sourceId, const std::string& targetId, bool reportFailures) {
    AnalyticsTask* source = mutableTask(sourceId);
    AnalyticsTask* target = mutableTask(targetId);
    if (!source || !target) return false;
    // False from these checks means that nothing has been changed: the connector exists already,
    // or the rules refuse the pair or any further input for the target.
    if (hasConnector({sourceId, targetId})) return false;
    const ConnectionRules rules(state_.tasks, state_.connections);
    if (!rules.canConnect(*source, *target) || !ConnectionRules::canReceiveInput(*target)) return false;
    // A connector is stored in three places that must agree: the source's outputs, the target's
    // inputs and the connection list. removeConnectorUnrecorded takes it out of the same three.
    source->outputConnections.push_back(targetId);
    target->inputConnections.push_back(sourceId);
    // An Append also describes its inputs in inputData, so the text has to follow the changed
    // list.
    if (target->type == "Append") target->inputData = syncedAppendInputData(target->inputData, target->inputConnections);
    state_.connections.emplace_back(sourceId, targetId, source->color);
    markChanged();
    const ConnectorId id{sourceId, targetId};
    notifyObservers([&](FlowModelObserver& o) { o.connectorAdded(id); });
    try {
        // Needs the connector in place in both tasks and the list. If it throws, the connector
        // stays: the error either goes on to the caller, skipping the refreshes below, or is
        // logged and the work continues.
        FlowFieldSteps::afterConnectionMade(sourceId, targetId, state_.tasks, state_.connections);
    } catch (const std::exception& error) {
        if (reportFailures) throw;
        logTrace(logText("Field reconnect after connection failed (", sourceId, " -> ", targetId, "): ", error.what()));
    }
    refreshVariables();
    updateOutputTableNames();
    return true;
}

ConnectOutcome FlowModel::connectByDrag(const std::string& sourceId, const std::string& targetId) {
    const AnalyticsTask* source = task(sourceId);
    const AnalyticsTask* target = task(targetId);
    // The checks come before the scope so that a refused drop opens no step and a duplicate can be
    // told apart. A notice is shown only when the rules refuse the pair.
    if (!source || !target || sourceId == targetId) return ConnectOutcome::refused;
    if (hasConnector({sourceId, targetId})) return ConnectOutcome::duplicate;
    const ConnectionRules rules(state_.tasks, state_.connections);
    if (!rules.canConnect(*source, *target)) {
        notify(NoticeLevel::error, rules.refusalMessage(*source, *target), 4000);
        return ConnectOutcome::refused;
    }
    Scope scope(*this, "Connect tasks");
    return connectUnrecorded(sourceId, targetId, false) ? ConnectOutcome::connected : ConnectOutcome::refused;
}

bool FlowModel::connectTasks(const std::string& sourceId, const std::string& targetId) {
    Scope scope(*this, "Connect tasks");
    return connectUnrecorded(sourceId, targetId, false);
}

void FlowModel::removeConnectorUnrecorded(const ConnectorId& id) {
    auto& connections = state_.connections;
    auto it = std::find_if(connections.begin(), connections.end(), [&](const TaskConnection& c) {
        return c.sourceTaskId == id.sourceTaskId && c.targetTaskId == id.targetTaskId;
    });
    if (it == connections.end()) return;
    connections.erase(it);
    AnalyticsTask* source = mutableTask(id.sourceTaskId);
    AnalyticsTask* target = mutableTask(id.targetTaskId);
    // Either end may be null here; the connector is still removed from the list and from the end
    // that exists.
    if (source) eraseFirst(source->outputConnections, id.targetTaskId);
    if (target) {
        eraseFirst(target->inputConnections, id.sourceTaskId);
        if (target->type == "Append") {
            target->inputData = syncedAppendInputData(target->inputData, target->inputConnections);
        }
    }
    markChanged();
    notifyObservers([&](FlowModelObserver& o) { o.connectorRemoved(id); });
    // Runs once the connector is gone from both tasks and the list, which the field steps expect.
    if (source && target) {
        FlowFieldSteps::afterConnectionRemoved(id.sourceTaskId, id.targetTaskId, state_.tasks, state_.connections);
    }
    refreshVariables();
    updateOutputTableNames();
}

void FlowModel::deleteConnector(const ConnectorId& id) {
    if (!hasConnector(id)) return;
    Scope scope(*this, "Delete connector");
    removeConnectorUnrecorded(id);
}

namespace flow_model_detail {

// Strict comparisons: tiles that share just an edge do not overlap, which lets freeSpotBelow place
// one directly under another.
bool footprintsOverlap(Point a, Point b) {
    const FlowRect first = flow_geometry::tileRect(a), second = flow_geometry::tileRect(b);
    return first.left < second.right() && second.left < first.right() && first.top < second.bottom() &&
           second.top < first.bottom();
}

// The wanted spot, or the first one below it where the new tile covers no other: a task dropped
// between two close tiles would otherwise hide them.
Point freeSpotBelow(Point wanted, const std::vector<AnalyticsTask>& tasks) {
    Point spot = wanted;
    for (;;) {
        const auto covered = std::find_if(tasks.begin(), tasks.end(),
                                          [&](const AnalyticsTask& t) { return footprintsOverlap(spot, t.position); });
        if (covered == tasks.end()) return spot;
        // Moves to just below the covered tile. A spot at y = 100 over a tile at y = 60 goes to
        // 220, where its top edge at 200 meets the other's bottom edge. The spot only ever moves
        // down, so a tile once passed cannot be covered again and the loop ends after at most one
        // move per task.
        spot.y = covered->position.y + flow_geometry::kFootprintHeight;
    }
}

}  // namespace flow_model_detail

FlowModel::InsertResult FlowModel::insertTaskOnConnection(const PaletteEntry& entry, Point drop, const ConnectorId& id,
                                                          const std::string& tableName,
                                                          const std::string& scriptName) {
    const AnalyticsTask* source = task(id.sourceTaskId);
    const AnalyticsTask* target = task(id.targetTaskId);
    if (!source || !target || !hasConnector(id)) return {};
    Scope scope(*this, "Insert task");
    // Copied because adding the task may reallocate the list, after which `source` and `target`
    // must no longer be used.
    const std::string sourceName = source->name;
    const std::string targetName = target->name;
    // Centres the tile on the drop point and keeps it from going left of or above the canvas: a
    // drop at (50, 200) gives (0, 141).
    const Point centred{std::max(0.0, drop.x - 68.0), std::max(0.0, drop.y - 59.0)};
    const Point position = flow_model_detail::freeSpotBelow(centred, state_.tasks);
    const std::string newId = addTaskUnrecorded(entry.name, entry.icon, entry.color, position);
    if (newId.empty()) return {};
    AnalyticsTask* added = mutableTask(newId);
    if (!tableName.empty()) {
        added->inputData = tableName;
        added->outputTableName = tableName;
        if (hooks_.openTableConfigured) hooks_.openTableConfigured(newId);
    } else if (!scriptName.empty()) {
        added->inputData = scriptName;
    }
    const ConnectionRules rules(state_.tasks, state_.connections);
    added = mutableTask(newId);
    // Both halves are checked before the existing connector is touched. On a refusal that
    // connector stays, and the new task remains in the flow unconnected; its id is returned with
    // `false`.
    if (!rules.canConnect(*task(id.sourceTaskId), *added) || !rules.canConnect(*added, *task(id.targetTaskId))) {
        notify(NoticeLevel::warning,
               "Cannot insert \"" + entry.name + "\" on this connection (" + sourceName + " \u2192 " + targetName + ").",
               4000);
        return InsertResult{false, newId};
    }
    // The direct connector goes first, then the new task is joined to the source and its fields
    // are worked out, and only then is it joined to the target. The target thus receives the
    // fields the new task passes on, not an unfinished set.
    removeConnectorUnrecorded(id);
    connectUnrecorded(id.sourceTaskId, newId, false);
    if (AnalyticsTask* middle = mutableTask(newId)) {
        FieldPropagationManager::applyFieldPropagationRules(*middle);
        middle->updateFieldPropagationStatus();
        FieldPropagationStatus::updateTaskFieldPropagationStatus(*middle, state_.tasks);
    }
    connectUnrecorded(newId, id.targetTaskId, false);
    if (AnalyticsTask* end = mutableTask(id.targetTaskId)) {
        FieldPropagationStatus::updateTaskFieldPropagationStatus(*end, state_.tasks);
        end->updateFieldPropagationStatus();
    }
    refreshVariables();
    AnalyticsTask* middle = mutableTask(newId);
    // A table task that already has a table name keeps its status, which the openTableConfigured
    // hook may have set. Any other inserted task starts as not processed.
    const bool configuredTable = middle->type == "Open Table" &&
                                 (!NewTaskRules::isBlank(middle->inputData) ||
                                  !NewTaskRules::isBlank(middle->outputTableName));
    if (!configuredTable) middle->status = TaskStatus::notProcessed;
    // Includes the connector's former target and what lies below it, whose results were made
    // without the inserted task.
    for (const auto& below : downstreamOf(newId)) mutableTask(below)->status = TaskStatus::notProcessed;
    notify(NoticeLevel::success, "Inserted " + middle->name + " between " + sourceName + " and " + targetName, 2000);
    return InsertResult{true, newId};
}

// --- page services ---------------------------------------------------------------------------

void FlowModel::refreshVariables() {
    // Without a chosen mode nothing is recomputed, and the tasks keep the variables they have.
    if (mode_ == AppMode::NotSelected) return;
    FieldPropagationManager::refreshTaskScalarVariables(state_.tasks, state_.connections,
                                                        mode_ == AppMode::ACL_Analytics);
}

void FlowModel::updateOutputTableNames() {
    if (hooks_.updateOutputTableNames) hooks_.updateOutputTableNames(state_.tasks, state_.connections);
}

void FlowModel::notify(NoticeLevel level, std::string text, int durationMs) {
    // Without a hook the notice is dropped, so the model also works with no page attached.
    if (hooks_.notice) hooks_.notice(FlowNotice{level, std::move(text), durationMs});
}

}  // namespace fernhollow
