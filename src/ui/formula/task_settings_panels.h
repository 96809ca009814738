#pragma once

#include <functional>
#include <vector>

#include <QColor>
#include <QWidget>

#include "core/records/acl_field.h"

namespace fernhollow::ui {

// A titled box of fields in the accent colour (the field-change review's matching, removed and
// added fields).
QWidget* buildFieldSection(const QString& title, const std::vector<AclField>& fields, const QColor& background,
                           const QColor& accent, const QString& icon);

}  // namespace fernhollow::ui
