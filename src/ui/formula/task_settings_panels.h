#pragma once

#include <functional>
#include <vector>

#include <QColor>
#include <QWidget>

#include "core/models/analytics_task.h"
#include "core/records/acl_field.h"

namespace fernhollow::ui {

// A titled box of fields in the accent colour (the field-change review's matching, removed and
// added fields).
QWidget* buildFieldSection(const QString& title, const std::vector<AclField>& fields, const QColor& background,
                           const QColor& accent, const QString& icon);

// The running-total panel: "Running Total Configuration:", then the drop-down "Field to Sum" of the
// task's numeric output fields, starting at `config` (a field name; empty: none chosen). Each choice
// hands the chosen field's name to `onChanged`.
QWidget* buildRunningTotalsUI(const AnalyticsTask& task, const QString& config,
                              std::function<void(const QString&)> onChanged);

}  // namespace fernhollow::ui
