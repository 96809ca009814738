#pragma once

#include <QObject>
#include <QString>

#include "ui/editors/editor_frame.h"
#include "ui/editors/task_opening.h"

namespace fernhollow::ui {

// The frame of an editor whose view is built from the opening and its frame and saves through
// `save()`: header, body, action row (Delete as `deleteKind` says, Update Field Flow) and Save.
template <class View>
EditorFrame* openViewEditor(TaskOpening& opening, TaskType type, int maxWidth, DeleteKind deleteKind,
                            double maxHeightRatio = 0.8) {
    auto* frame = new EditorFrame(opening.context(),
                                  {type, QString::fromStdString(opening.taskRef().name), maxWidth, maxHeightRatio});
    auto* view = new View(opening, frame);
    frame->setBody(view);
    opening.setEditor(frame);
    frame->setActions(opening.actions(deleteKind, true));
    QObject::connect(frame, &EditorFrame::saveRequested, view, [view] { view->save(); });
    return frame;
}

}  // namespace fernhollow::ui
