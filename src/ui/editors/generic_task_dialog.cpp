// The fallback dialog for a task whose kind has no editor (an older name such as "Cross Tab"):
// rename or delete it; nothing else of it changes.
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/editors/editor_frame.h"
#include "ui/editors/editor_openers.h"
#include "ui/editors/task_opening.h"

namespace fernhollow::ui {

// Builds the rename dialog and wires its two outcomes, delete and save. Both callbacks hold
// `opening` by reference, so it must stay alive while the frame can still call them. They ask it
// for the task again instead of keeping the `task` reference, which serves only to fill the
// widgets.
QDialog* openGenericTaskDialog(TaskOpening& opening) {
    AnalyticsTask& task = opening.taskRef();
    auto* frame = new EditorFrame(opening.context(),
                                  {TaskType::openTable, QString::fromStdString(task.name), 500, 0.8, false});
    frame->setObjectName("genericTaskDialog");
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel("Edit " + QString::fromStdString(task.type) + " Task");
    title->setObjectName("genericTitle");
    QFont font = title->font();
    font.setPixelSize(20);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    auto* caption = new QLabel("Task Name");
    layout->addWidget(caption);
    auto* name = new QLineEdit(QString::fromStdString(task.name));
    name->setObjectName("genericTaskName");
    name->setPlaceholderText("Enter a unique name for this task");
    name->setMinimumWidth(400);
    layout->addWidget(name);
    layout->addStretch(1);
    frame->setBody(body);
    opening.setEditor(frame);

    EditorActions actions;
    // Everything the confirmation needs is copied before the frame closes, so the later callback
    // uses neither the frame nor `opening`. The name shown is the task's stored one, not unsaved
    // text in the name field.
    actions.onDelete = [frame, &opening] {
        QWidget* context = opening.context();
        TaskEditorPage* page = opening.request().page;
        std::vector<AnalyticsTask>* tasks = opening.request().tasks;
        const std::string id = opening.request().taskId;
        const QString current = QString::fromStdString(opening.taskRef().name);
        frame->close();
        askToDeleteTask(context, current, [page, tasks, id] {
            // The task is looked up by id once the user has confirmed, because a pointer into the
            // vector could be stale by then. If the id is gone, nothing is deleted.
            if (AnalyticsTask* candidate = TaskOpening::findTask(*tasks, id)) page->deleteTask(*candidate);
        });
    };
    frame->setActions(actions);
    QObject::connect(frame, &EditorFrame::saveRequested, frame, [frame, name, &opening] {
        const std::string newName = name->text().toStdString();
        opening.save([&](TaskSettingsSaver& saver, AnalyticsTask& current) { saver.saveGeneric(current, newName); });
        frame->accept();
    });
    return frame;
}

}  // namespace fernhollow::ui
