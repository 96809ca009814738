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
// chosen ones. Into the open project: from another project on the database worker, from an ACL
// project under a progress box that can cancel it. Into the open ACL project (tables only): the
// tables' data files and layouts are copied off the UI thread. Closes after an import that ran
// through (also when some items failed) and then reports the counts; stays open, as it was, after
// a refusal, a cancel or a failure.
class ImportFromProjectDialog : public QDialog {
    Q_OBJECT
public:
    using Completed = std::function<void(const QxjImportCounts& counts)>;
    enum class Kind { projectFromProject, projectFromAcl, aclFromAcl };

    // "No importable items found in the selected project" when all three lists are empty (nullptr);
    // otherwise opens the dialog with open(). `isQxjSource` false: the source is an ACL project.
    static ImportFromProjectDialog* showWithSource(QWidget* window, DatabaseWorker& worker,
                                                   const std::string& sourcePath, const std::string& targetPath,
                                                   bool isQxjSource, const QxjProjectNames& names,
                                                   Completed onImported, bool tablesOnly = false);
    // ACL mode: asks for another ACL project and offers its tables for the open ACL project at
    // `targetPath`; "No importable tables found in the selected project" when it has none.
    static void show(QWidget* window, DatabaseWorker& worker, const std::string& targetPath, Completed onImported);

    ImportFromProjectDialog(DatabaseWorker& worker, Kind kind, std::string sourcePath, std::string targetPath,
                            const QxjProjectNames& names, Completed onImported, bool tablesOnly, QWidget* window);

    SelectionSectionList* sections() const { return sections_; }
    bool isBusy() const { return busy_; }

protected:
    void reject() override;

private:
    void importSelected();
    void importFromAcl(AclImportRequest request);
    void copyAclTables(std::vector<std::string> tables);
    void finished(const QxjImportCounts& counts);
    void setBusy(bool busy);

    DatabaseWorker& worker_;
    Kind kind_;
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
