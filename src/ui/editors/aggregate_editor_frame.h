#pragma once

#include <functional>
#include <optional>

#include "core/models/task_type.h"
#include "ui/editors/editor_frame.h"
#include "ui/editors/task_opening.h"

namespace fernhollow::ui {

// How an aggregate or audit-test editor's frame is sized and headed.
struct AggregateFrameSpec {
    TaskType taskType;
    int maxWidth = 800;
    double maxHeightRatio = 0.8;
    bool header = true;  // false: the view draws the header itself
};

// What a Save stores; none refuses the save (the editor has said why).
using AggregateSave = std::optional<std::function<void(TaskSettingsSaver&, AnalyticsTask&)>>;

// The shared frame of the aggregate editors: the kind's header, the view scrolling under it and
// the action row. Delete asks once ("Delete Task"), then closes the editor and deletes the task;
// Update Field Flow shows while the task needs attention; Save stores what `save` returns as one
// undo step and closes the dialog; `save` may show a message on the frame and refuse.
EditorFrame* openAggregateFrame(TaskOpening& opening, const AggregateFrameSpec& spec, QWidget* view,
                                std::function<AggregateSave(EditorFrame&)> save);

}  // namespace fernhollow::ui
