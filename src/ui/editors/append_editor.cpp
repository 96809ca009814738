// The Append editor: the order in which the input tables are stacked, and the SOURCETABLE option.
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "core/utils/config_text.h"
#include "core/task_editors/append_editor_state.h"
#include "ui/editors/editor_frame.h"
#include "ui/editors/editor_openers.h"
#include "ui/editors/editor_widgets.h"
#include "ui/editors/task_opening.h"
#include "ui/shell/icon_font.h"

namespace fernhollow::ui {

namespace {

// Looks the task up by id and prefers its output table name. A task named "Sales" with an empty
// output table name is listed as "Sales"; an id that matches no task gives "Unknown Task", so the
// row still appears and keeps its place in the order.
QString tableNameOf(const std::string& id, const std::vector<AnalyticsTask>& tasks) {
    for (const AnalyticsTask& task : tasks) {
        if (task.id == id) return QString::fromStdString(task.outputTableName.empty() ? task.name : task.outputTableName);
    }
    return "Unknown Task";
}

}  // namespace

// Builds the form around a state object that the controls write to; nothing reaches the task
// before Save. The handlers hold opening by reference, so it has to outlive the frame.
QDialog* openAppendEditor(TaskOpening& opening) {
    AnalyticsTask& task = opening.taskRef();
    auto* frame = new EditorFrame(opening.context(), {TaskType::append, QString::fromStdString(task.name), 600});
    // Shared, because the handlers that capture it run long after this function has returned.
    auto state = std::make_shared<AppendEditorState>(task.inputData, task.inputConnections);

    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(boldLabel("Tables to Append:"));

    auto* list = new QListWidget;
    list->setObjectName("appendTables");
    list->setFixedHeight(300);
    list->setDragDropMode(QAbstractItemView::InternalMove);
    list->setDefaultDropAction(Qt::MoveAction);
    const QIcon handle = IconFont::icon("drag_indicator", Qt::gray, 18);
    for (const std::string& id : state->selectedTaskIds) {
        auto* item = new QListWidgetItem(handle, tableNameOf(id, opening.tasks()));
        // The row carries its task id, since the text shown is just a label and two tables may
        // have the same one.
        item->setData(Qt::UserRole, QString::fromStdString(id));
        list->addItem(item);
    }
    auto* empty = new QLabel("No input tables connected");
    empty->setObjectName("appendEmpty");
    empty->setAlignment(Qt::AlignCenter);
    empty->setStyleSheet("color: gray; font-style: italic; border: 1px solid lightgray;");
    empty->setFixedHeight(300);
    // The list and the message are both 300 pixels high and exactly one is visible, so the form is
    // equally tall with or without inputs.
    list->setVisible(!state->selectedTaskIds.empty());
    empty->setVisible(state->selectedTaskIds.empty());
    layout->addWidget(list);
    layout->addWidget(empty);
    // The list's own drag reorders the rows; the state follows the rows' order.
    QObject::connect(list->model(), &QAbstractItemModel::rowsMoved, list, [list, state] {
        // The order is read back in full rather than patched: dragging C above A and B gives rows
        // C, A, B, and the ids are collected in that order.
        state->selectedTaskIds.clear();
        for (int i = 0; i < list->count(); ++i) state->selectedTaskIds.push_back(list->item(i)->data(Qt::UserRole).toString().toStdString());
    });

    auto* row = new QHBoxLayout;
    auto* source = new QCheckBox("Include SOURCETABLE parameter");
    source->setObjectName("includeSourceTable");
    source->setChecked(state->includeSourceTable);
    QObject::connect(source, &QCheckBox::toggled, source, [state](bool on) { state->includeSourceTable = on; });
    row->addWidget(source);
    auto* info = new QLabel;
    info->setPixmap(IconFont::pixmap("info_outline", Qt::gray, 18));
    info->setToolTip("When checked, this adds the SOURCETABLE parameter to the ACL command which will include "
                     "information about the source table in the output.");
    row->addWidget(info);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);

    frame->setBody(body);
    opening.setEditor(frame);
    // Trimmed once on opening; the delete question and the save both use this copy.
    const std::string name = config_text::trim(task.name);
    EditorActions actions = opening.actions(DeleteKind::immediateCloses, true);
    // Replaces the delete action that came with the set: the request is handed to the question as
    // a callback instead of being made on the click.
    actions.onDelete = [frame, &opening, name] {
        askToDeleteTask(frame, QString::fromStdString(name), [&opening] { opening.requestDelete(DeleteKind::immediateCloses); });
    };
    frame->setActions(actions);
    QObject::connect(frame, &EditorFrame::saveRequested, frame, [frame, &opening, name, state] {
        // Made at the click, so it holds the latest row order and check box state. The step below
        // borrows it by reference and therefore has to run before this handler returns.
        const std::string config = state->toConfig();
        opening.save([&](TaskSettingsSaver& saver, AnalyticsTask& current) { saver.saveAppend(current, name, config); });
        frame->accept();
    });
    return frame;
}

}  // namespace fernhollow::ui
