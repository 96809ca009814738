#pragma once

#include <QWidget>

#include "core/models/task_type.h"

namespace fernhollow::ui {

// The header line of every task editor: the kind's glyph in its colour, "<Kind> Task - " in bold
// and the title in italics, over a divider. Stateless: shows what it is given.
class TaskEditPopupHeader : public QWidget {
    Q_OBJECT
public:
    TaskEditPopupHeader(TaskType taskType, const QString& title, QWidget* parent = nullptr);
};

}  // namespace fernhollow::ui
