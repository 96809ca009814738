#pragma once

#include <QDialog>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/interchange/arbutus_project_parser.h"
#include "core/interchange/interchange_selection.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace fernhollow {
class AclImportCancelToken;
}

namespace fernhollow::ui {

class BusySpinner;
class DatabaseWorker;
class AclImportProgressDialog;

// Add Table's "Arbutus tables": the pick of any .FIL of an Arbutus folder, the folder's tables,
// then the selection dialog that imports the chosen ones into the open project.
class ImportFromArbutusDialog {
public:
    using Imported = std::function<void(int tables)>;

    // Opens the chooser; everything after the pick runs when it is made. `onImported` gets the
    // number of tables imported after an import that ran through.
    static void show(QWidget* window, DatabaseWorker& worker, const std::string& targetPath, Imported onImported);
};

// The discovered tables with check boxes; imports the chosen ones on the database worker under a
// progress dialog that can cancel. Closes after an import that ran through; stays open, enabled
// again, after a cancel or a failure.
class ArbutusImportSelectionDialog : public QDialog {
    Q_OBJECT
public:
    ArbutusImportSelectionDialog(DatabaseWorker& worker, std::string folderPath, std::string targetPath,
                                 std::vector<ArbutusTableDescriptor> tables, ImportFromArbutusDialog::Imported onImported,
                                 QWidget* window);
    ~ArbutusImportSelectionDialog() override;

    bool isImporting() const { return importing_; }
    // objectName "arbutusTable_<name>".
    QCheckBox* tableBox(const std::string& name) const;

protected:
    void reject() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void importSelected();
    void finishImport(const QString& message, bool canceled);
    void refresh();

    DatabaseWorker& worker_;
    std::string folderPath_;
    std::string targetPath_;
    std::vector<ArbutusTableDescriptor> tables_;
    ImportFromArbutusDialog::Imported onImported_;
    InterchangeSelection selected_;
    bool importing_ = false;
    std::map<std::string, QCheckBox*> boxes_;
    QLabel* pathLabel_;
    QPushButton* toggleAll_;
    QPushButton* cancel_;
    QPushButton* import_;
    BusySpinner* spinner_;
    AclImportProgressDialog* progress_ = nullptr;
};

}  // namespace fernhollow::ui
