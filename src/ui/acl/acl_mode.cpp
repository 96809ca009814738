#include "ui/acl/acl_mode.h"

#include "ui/acl/project/acl_project_install.h"

namespace fernhollow::ui {

void installAclMode(const AclModeParts& parts) {
    (void)parts;
    // The project on the page: the sidebar's lists, stored flows and scripts, the project dialogs
    // and the recent projects.
    installAclProjectPage(parts);

    // Running flows and scripts in the ACL program, the status log, the code dialog.

    // The script editor and the log viewer.

    // The data view of ACL tables and the ACL settings.

    // Imports into an ACL project and the editors' ACL readers.
}

}  // namespace fernhollow::ui
