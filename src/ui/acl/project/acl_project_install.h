#pragma once

namespace fernhollow::ui {

struct AclModeParts;
class AclProjectPage;

// The open ACL project on the page, the sidebar's ACL lists and operations, the project dialogs
// and the recent ACL projects (from the File menu and the empty workspace).
AclProjectPage* installAclProjectPage(const AclModeParts& parts);

}  // namespace fernhollow::ui
