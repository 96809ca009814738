#include "ui/acl/acl_mode.h"

#include "ui/acl/imports/acl_import_entries.h"

namespace fernhollow::ui {

void installAclMode(const AclModeParts& parts) {
    (void)parts;
    // The project on the page: the sidebar's lists, stored flows and scripts, the project dialogs
    // and the recent projects.

    // Running flows and scripts in the ACL program, the status log, the code dialog.
    void installAclRun(const AclModeParts&); installAclRun(parts);

    // The script editor and the log viewer.
    void installAclEditorScreens(MainWindow&, FlowPage&); installAclEditorScreens(parts.window, parts.page);

    // The data view of ACL tables and the ACL settings.

    // Imports into an ACL project and the editors' ACL readers.
    AclImportEntries::install(parts);
}

}  // namespace fernhollow::ui
