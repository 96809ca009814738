#pragma once

#include <QDialog>

#include "core/models/analytics_task.h"

namespace fernhollow::ui {

// What the application knows about one task: kind, states, record counts, configuration texts
// and output fields. Read-only.
class TaskPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    explicit TaskPropertiesDialog(const AnalyticsTask& task, QWidget* parent = nullptr);
};

}  // namespace fernhollow::ui
