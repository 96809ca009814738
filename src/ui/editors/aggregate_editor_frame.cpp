#include "ui/editors/aggregate_editor_frame.h"

#include <algorithm>

#include <QWidget>

namespace fernhollow::ui {

EditorFrame* openAggregateFrame(TaskOpening& opening, const AggregateFrameSpec& spec, QWidget* view,
                                std::function<AggregateSave(EditorFrame&)> save) {
    const QString name = QString::fromStdString(opening.taskRef().name);
    auto* frame = new EditorFrame(opening.context(), {spec.taskType, name, spec.maxWidth, spec.maxHeightRatio, spec.header});
    // The form takes the width its frame allows (less the frame's margins and a scroll bar), so
    // field names and drop-downs are not squeezed.
    view->setMinimumWidth(std::max(view->minimumWidth(), spec.maxWidth - 2 * 16 - 40));
    frame->setBody(view);
    opening.setEditor(frame);
    frame->setActions(opening.actions(DeleteKind::confirm, true));
    QObject::connect(frame, &EditorFrame::saveRequested, frame, [frame, &opening, save = std::move(save)] {
        AggregateSave step = save(*frame);
        if (!step) return;
        opening.save(*step);
        frame->accept();
    });
    return frame;
}

}  // namespace fernhollow::ui
