#pragma once

namespace fernhollow::ui {

struct AclModeParts;

// The data view of ACL tables (sidebar and task data) and the ACL settings screen.
void installAclViewer(const AclModeParts& parts);

}  // namespace fernhollow::ui
