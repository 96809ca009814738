/*
 * Passes the window to two installers, first the data view, then the settings, which also need the
 * shell.
 */
#include "ui/acl/data/acl_viewer_install.h"

#include "ui/acl/acl_mode.h"
#include "ui/acl/data/acl_data_view_controller.h"
#include "ui/acl/settings/acl_settings_page.h"

namespace fernhollow::ui {

void installAclViewer(const AclModeParts& parts) {
    AclDataViewController::install(parts.window);
    installAclSettings(parts.window, parts.shell);
}

}  // namespace fernhollow::ui
