#pragma once

#include <optional>

#include <QObject>
#include <QTimer>
#include <QUndoStack>

#include "core/flow_canvas/flow_model.h"

namespace fernhollow::ui {

// The flow's undo history: one QUndoStack of the model's steps, ten canvas states (the current
// one and nine back). Task drags wait 250 ms so a quick series of drags becomes one step; any
// other step, an undo or a redo first lands a waiting drag, so the history never falls behind
// the canvas. A reset (save, load, new flow, delete-all) makes the current canvas the only state.
class PageUndoStack : public QObject {
    Q_OBJECT
public:
    static constexpr int kStates = 10;
    static constexpr int kDebounceMs = 250;

    explicit PageUndoStack(FlowModel& model, QObject* parent = nullptr);

    // A completed gesture of the canvas (the model's stepRecorded hook).
    void record(const FlowStep& step);
    void undo();
    void redo();
    void reset();

    bool canUndo() const;
    bool canRedo() const;
    bool hasPendingStep() const { return pending_.has_value(); }
    QUndoStack& stack() { return stack_; }
    // The state shown is the first of the history (nothing to undo).
    bool atBaseline() const { return stack_.index() == 0; }

    // "HistoryManager(cursor: <c>, size: <s>, canUndo: <b>, canRedo: <b>)"
    QString describe() const;

signals:
    // A step was recorded (the flow now has unsaved changes).
    void stepRecorded();
    // Undo or redo put an earlier or later state on the canvas.
    void stateRestored(bool atBaseline);
    // canUndo / canRedo may have changed.
    void changed();

private:
    void flushPending();
    void push(FlowStep step);
    void restore(const FlowState& state);

    FlowModel& model_;
    QUndoStack stack_;
    QTimer debounce_;
    std::optional<FlowStep> pending_;
};

}  // namespace fernhollow::ui
