#pragma once

#include <functional>
#include <vector>

#include <QColor>
#include <QWidget>

#include "core/records/acl_field.h"
#include "core/models/sort_order_config.h"

class QComboBox;
class QVBoxLayout;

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

// "Sort Order:": the entries with their direction and a delete button, and the output fields
// with "Add ascending" / "Add descending"; `changed` carries the new text after every change.
class SortFieldsPanel : public QWidget {
    Q_OBJECT
public:
    SortFieldsPanel(std::vector<AclField> outputFields, const QString& config, QWidget* parent = nullptr);
    void add(const std::string& field, const std::string& direction);
    void setDirection(std::size_t entry, const std::string& direction);
    void remove(std::size_t entry);
    const std::vector<SortOrderEntry>& entries() const { return entries_; }

signals:
    void changed(const QString& config);

private:
    void rebuild();
    void report();

    std::vector<AclField> fields_;
    std::vector<SortOrderEntry> entries_;
    QVBoxLayout* entryRows_ = nullptr;
};

// A titled box of fields in the accent colour (the field-change review's matching, removed and
// added fields).
QWidget* buildFieldSection(const QString& title, const std::vector<AclField>& fields, const QColor& background,
                           const QColor& accent, const QString& icon);

}  // namespace fernhollow::ui
