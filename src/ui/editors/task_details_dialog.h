#pragma once

#include <string>

#include "ui/editors/task_opening.h"

class QDialog;

namespace fernhollow::ui {

// The one way into a task's editor. Brings every task's variables up to date, picks the editor by
// the task's type display name (exactly, with case) and opens it with the task's values and the
// save, delete and update-field-flow callbacks of a new TaskOpening. "Python" opens nothing;
// "Export to PNG" and "Visualization" open only in the application's own mode; a name without an
// editor opens the generic dialog. Returns the opened dialog, or null when nothing opened.
//
// Another kind's editor joins by a row in the table of task_details_dialog.cpp: its display
// name and its opener (QDialog* open<Kind>Editor(TaskOpening&), built on EditorFrame).
class TaskDetailsDialogHandler {
public:
    static QDialog* showTaskDetailsDialog(const TaskDetailsRequest& request);
    // The same editor, built but not yet shown (a host that decorates it first).
    static QDialog* createTaskDetailsDialog(const TaskDetailsRequest& request);
    // Whether a display name has an editor of its own (else the generic dialog opens).
    static bool hasEditor(const std::string& typeName);
};

}  // namespace fernhollow::ui
