#include "ui/acl/acl_mode.h"

#include "ui/acl/data/acl_viewer_install.h"
#include "ui/acl/editor/acl_editor_screens.h"
#include "ui/acl/imports/acl_import_entries.h"
#include "ui/acl/project/acl_project_install.h"
#include "ui/acl/run/acl_run_controller.h"

namespace fernhollow::ui {

void installAclMode(const AclModeParts& parts) {
    // The project on the page: the sidebar's lists, stored flows and scripts, the project dialogs
    // and the recent projects.
    installAclProjectPage(parts);

    // Running flows and scripts in the ACL program, the status log, the code dialog.
    auto* runs = AclRunController::install(parts);

    // The script editor and the log viewer.
    AclEditorScreens::install(parts.window, parts.page);

    // The data view of ACL tables and the ACL settings.
    installAclViewer(parts);

    // Imports into an ACL project and the editors' ACL readers; an Excel sheet goes in through a
    // script the ACL program runs.
    auto* imports = AclImportEntries::install(parts);
    imports->setExcelImportRunner([runs](const ExcelImportConfig& config) { runs->runAclExcelImportFromWizard(config); });
    imports->setPrintReportImportRunner([runs](const std::string& definition) { runs->runAclPrintReportImport(definition); });
}

}  // namespace fernhollow::ui
