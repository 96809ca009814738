#pragma once

#include <string>

#include <QObject>
#include <QString>
#include <QWidget>

#include "ui/editors/editor_frame.h"
#include "ui/editors/task_opening.h"

namespace fernhollow::ui {

// A view drawn again from its state whenever it is shown (the frame sets its buttons up after the
// view was built).
class RefreshedView : public QWidget {
protected:
    virtual void refresh() = 0;
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        refresh();
    }
};

// Stores the configuration text under the task's name (the saver's common form) and closes the
// editor.
inline void saveConfigAndClose(TaskOpening& opening, EditorFrame* frame, const std::string& name,
                               const std::string& config) {
    opening.save([&](TaskSettingsSaver& saver, AnalyticsTask& task) { saver.saveConfig(task, name, config); });
    frame->accept();
}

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
