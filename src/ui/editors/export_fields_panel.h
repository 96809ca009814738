#pragma once

#include <vector>

#include <QWidget>

#include "core/records/acl_field.h"
#include "core/task_editors/export_field_selection.h"

class QCheckBox;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace fernhollow::ui {

// The export editors' field chooser over an ExportFieldSelection: the "Include all available
// fields" switch and, while it is off, "Select All" / "Deselect All" over the "Available Fields:"
// and "Export Fields:" columns (add, remove, drag to reorder).
class ExportFieldsPanel : public QWidget {
    Q_OBJECT
public:
    ExportFieldsPanel(ExportFieldSelection* selection, std::vector<AclField> inputFields, QWidget* parent = nullptr);

    QCheckBox* includeAllSwitch() const { return includeAll_; }
    QListWidget* availableList() const { return available_; }
    QListWidget* exportList() const { return exported_; }
    // Adds the available field at that row, as its add button does.
    void addAvailableAt(int row);
    void removeExportedAt(int row);

private:
    void refresh();

    ExportFieldSelection* selection_;
    std::vector<AclField> inputFields_;
    QCheckBox* includeAll_ = nullptr;
    QWidget* chooser_ = nullptr;
    QListWidget* available_ = nullptr;
    QListWidget* exported_ = nullptr;
};

// A switch row: the text, and a grey subtitle under it.
QCheckBox* switchWithSubtitle(QVBoxLayout* into, const QString& text, const QString& subtitle, const char* objectName);

}  // namespace fernhollow::ui
