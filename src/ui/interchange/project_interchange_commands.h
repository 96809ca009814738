#pragma once

#include <QObject>
#include <functional>
#include <string>

namespace fernhollow {
struct QxjImportCounts;
}

namespace fernhollow::ui {

class MainWindow;

// File > "Export Project..." and "Import from another project" (and Add Table's "QXJ project" and
// "ACL project", tables only; in ACL mode the import of another ACL project's tables): the export
// dialog for the open project; the pick of a source project, its lists, the selection dialog, then
// what follows new tables (the lists reloaded, the first new one on view), the check of the secrets
// that came over and the import-complete dialog.
//
//   ProjectInterchangeCommands::install(window, [sidebar] { sidebar->afterNewTablesLoaded(); });
class ProjectInterchangeCommands : public QObject {
    Q_OBJECT
public:
    static ProjectInterchangeCommands* install(MainWindow& window, std::function<void()> afterTablesLoaded);
    ~ProjectInterchangeCommands() override;

    void exportProject();
    void importFromAnotherProject(bool tablesOnly = false);
    // Add Table's "ACL project": tables of an ACL project into the open project.
    void importTablesFromAclProject();

private:
    ProjectInterchangeCommands(MainWindow& window, std::function<void()> afterTablesLoaded);
    void importFrom(const std::string& sourcePath, bool tablesOnly);
    void afterImport(const QxjImportCounts& counts);

    MainWindow& window_;
    std::function<void()> afterTablesLoaded_;
};

// ACL mode's import from another ACL project (its import command and Add Table's "ACL project"):
// the chosen tables into the open ACL project, then its lists reloaded and the import-complete
// dialog; "No ACL project is currently open" without one.
void openImportTablesFromAclProject(MainWindow& window);

}  // namespace fernhollow::ui
