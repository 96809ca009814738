#include "ui/page/page_undo_stack.h"

#include <algorithm>
#include <set>

#include <QUndoCommand>

#include "core/models/undo_snapshot.h"

namespace fernhollow::ui {
namespace {

bool sameCanvas(const FlowState& a, const FlowState& b) {
    return Snapshot::fromAppState(a.connections, a.tasks) == Snapshot::fromAppState(b.connections, b.tasks);
}

// Drags of the canvas: the steps that wait for the debounce.
bool isDrag(const FlowStep& step) {
    return step.label == "Move tasks";
}

// One step on the stack. Its first redo is the edit the user already made, so it does nothing.
class FlowStepCommand : public QUndoCommand {
public:
    FlowStepCommand(FlowStep step, std::function<void(const FlowState&)> restore)
        : QUndoCommand(QString::fromStdString(step.label)), step_(std::move(step)), restore_(std::move(restore)) {}

    void undo() override { restore_(step_.before); }
    void redo() override {
        if (first_) {
            first_ = false;
            return;
        }
        restore_(step_.after);
    }

private:
    FlowStep step_;
    std::function<void(const FlowState&)> restore_;
    bool first_ = true;
};

}  // namespace

PageUndoStack::PageUndoStack(FlowModel& model, QObject* parent) : QObject(parent), model_(model) {
    stack_.setUndoLimit(kStates - 1);
    debounce_.setSingleShot(true);
    debounce_.setInterval(kDebounceMs);
    connect(&debounce_, &QTimer::timeout, this, &PageUndoStack::flushPending);
    connect(&stack_, &QUndoStack::indexChanged, this, &PageUndoStack::changed);
}

void PageUndoStack::record(const FlowStep& step) {
    // A gesture that changed nothing (a drag back to where it began, an edit saved unchanged)
    // adds no state.
    if (sameCanvas(step.before, step.after)) return;
    if (isDrag(step)) {
        // A drag right after a drag joins it: the state before the first, after the last.
        if (pending_) {
            pending_->after = step.after;
        } else {
            pending_ = step;
        }
        debounce_.start();
        emit stepRecorded();
        emit changed();
        return;
    }
    flushPending();
    push(step);
    emit stepRecorded();
}

void PageUndoStack::push(FlowStep step) {
    auto* command = new FlowStepCommand(std::move(step), [this](const FlowState& state) { restore(state); });
    stack_.push(command);
    emit changed();
}

void PageUndoStack::flushPending() {
    debounce_.stop();
    if (!pending_) return;
    FlowStep step = std::move(*pending_);
    pending_.reset();
    if (!sameCanvas(step.before, step.after)) push(std::move(step));
}

namespace page_undo_stack_detail {

// What a task's output table was made from: its own settings and its inputs.
bool sameWork(const AnalyticsTask& a, const AnalyticsTask& b) {
    return a.type == b.type && a.name == b.name && a.inputData == b.inputData && a.filter == b.filter &&
           a.exportFilename == b.exportFilename && a.outputTableName == b.outputTableName &&
           a.printReportJson == b.printReportJson && a.excelImportJson == b.excelImportJson &&
           a.restApiImportJson == b.restApiImportJson && a.odbcImportJson == b.odbcImportJson &&
           a.inputConnections == b.inputConnections &&
           a.isDisabled == b.isDisabled;
}

// The ids of the restored tasks whose last run still stands: the task is in the flow now doing the
// same work, or comes back as it was (an undone delete: its table is still in the project), and so
// is every task it reads from.
std::set<std::string> runsThatStand(const std::vector<AnalyticsTask>& restored, const FlowModel& now) {
    std::set<std::string> standing;
    for (const auto& task : restored) {
        const AnalyticsTask* current = now.task(task.id);
        if (!current || sameWork(task, *current)) standing.insert(task.id);
    }
    for (bool dropped = true; dropped;) {
        dropped = false;
        for (const auto& task : restored) {
            if (!standing.count(task.id)) continue;
            const bool inputsStand = std::all_of(task.inputConnections.begin(), task.inputConnections.end(),
                                                 [&](const std::string& id) { return standing.count(id) > 0; });
            if (!inputsStand) dropped = standing.erase(task.id) > 0;
        }
    }
    return standing;
}

}  // namespace page_undo_stack_detail

void PageUndoStack::restore(const FlowState& state) {
    // Undo never hands back a task number: new tasks keep counting from where the flow is.
    FlowState next = state;
    next.taskCounter = std::max(state.taskCounter, model_.taskCounter());
    // A step that left a task's work alone (a move, a task added elsewhere) keeps its run: its table
    // is still the one that run made. Any other task is not processed.
    const std::set<std::string> standing = page_undo_stack_detail::runsThatStand(next.tasks, model_);
    for (auto& task : next.tasks) {
        // What the last run found in a task's file stays what its file held, whatever the step.
        if (const AnalyticsTask* now = model_.task(task.id)) task.columnsReadPast = now->columnsReadPast;
        if (standing.count(task.id)) {
            // A task that comes back keeps the run it had when it left.
            const AnalyticsTask* now = model_.task(task.id);
            if (!now) continue;
            const AnalyticsTask& current = *now;
            task.status = current.status;
            task.scalarVariables = current.scalarVariables;
            task.inputRecordCount = current.inputRecordCount;
            task.outputRecordCount = current.outputRecordCount;
            continue;
        }
        task.status = TaskStatus::notProcessed;
        task.scalarVariables.clear();
        task.inputRecordCount.reset();
        task.outputRecordCount.reset();
    }
    model_.restore(next);
}

void PageUndoStack::undo() {
    flushPending();
    if (!stack_.canUndo()) return;
    stack_.undo();
    emit stateRestored(atBaseline());
}

void PageUndoStack::redo() {
    flushPending();
    if (!stack_.canRedo()) return;
    stack_.redo();
    emit stateRestored(atBaseline());
}

void PageUndoStack::reset() {
    debounce_.stop();
    pending_.reset();
    stack_.clear();
    emit changed();
}

bool PageUndoStack::canUndo() const {
    return stack_.canUndo() || pending_.has_value();
}

bool PageUndoStack::canRedo() const {
    return !pending_ && stack_.canRedo();
}

QString PageUndoStack::describe() const {
    const int size = stack_.count() + 1 + (pending_ ? 1 : 0);
    const int cursor = stack_.index() + (pending_ ? 1 : 0);
    return QStringLiteral("HistoryManager(cursor: %1, size: %2, canUndo: %3, canRedo: %4)")
        .arg(cursor)
        .arg(size)
        .arg(canUndo() ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(canRedo() ? QStringLiteral("true") : QStringLiteral("false"));
}

}  // namespace fernhollow::ui
