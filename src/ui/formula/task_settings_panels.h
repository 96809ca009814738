#pragma once

#include <functional>
#include <vector>

#include <QColor>
#include <QWidget>

#include "core/records/acl_field.h"

class QComboBox;

namespace fernhollow::ui {

// "Running Total Configuration:": the numeric output field to sum; `changed` after every choice.
class RunningTotalsPanel : public QWidget {
    Q_OBJECT
public:
    RunningTotalsPanel(const std::vector<AclField>& outputFields, const QString& config, QWidget* parent = nullptr);
    QComboBox* fieldBox() const { return box_; }

signals:
    void changed(const QString& config);

private:
    QComboBox* box_ = nullptr;
};

// A titled box of fields in the accent colour (the field-change review's matching, removed and
// added fields).
QWidget* buildFieldSection(const QString& title, const std::vector<AclField>& fields, const QColor& background,
                           const QColor& accent, const QString& icon);

}  // namespace fernhollow::ui
