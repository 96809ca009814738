#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "core/interchange/import_from_qxj_helper.h"
#include "core/interchange/interchange_selection.h"

class QPushButton;

namespace fernhollow::ui {

class BusySpinner;
class DatabaseWorker;
class SelectionSectionList;

// Lists the tables, scripts and flows another project offers, with check boxes, and imports the
// chosen ones into the open project on the database worker. Closes after an import that ran
// through (also when some items failed) and then reports the counts; stays open, as it was, after
// a refusal or a failure.
class ImportFromProjectDialog : public QDialog {
    Q_OBJECT
public:
    using Completed = std::function<void(const QxjImportCounts& counts)>;

    // "No importable items found in the selected project" when all three lists are empty (nullptr);
    // otherwise opens the dialog with open().
    static ImportFromProjectDialog* showWithSource(QWidget* window, DatabaseWorker& worker,
                                                   const std::string& sourcePath, const std::string& targetPath,
                                                   const QxjProjectNames& names, Completed onImported,
                                                   bool tablesOnly = false);

    ImportFromProjectDialog(DatabaseWorker& worker, std::string sourcePath, std::string targetPath,
                            const QxjProjectNames& names, Completed onImported, bool tablesOnly, QWidget* window);

    SelectionSectionList* sections() const { return sections_; }
    bool isBusy() const { return busy_; }

protected:
    void reject() override;

private:
    void importSelected();
    void setBusy(bool busy);

    DatabaseWorker& worker_;
    std::string sourcePath_;
    std::string targetPath_;
    Completed onImported_;
    InterchangeSelection selection_;
    bool busy_ = false;
    SelectionSectionList* sections_;
    QPushButton* cancel_;
    QPushButton* import_;
    BusySpinner* spinner_;
};

}  // namespace fernhollow::ui
