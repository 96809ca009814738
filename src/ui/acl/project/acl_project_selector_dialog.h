#pragma once

#include <functional>
#include <optional>
#include <string>

namespace fernhollow::ui {

class AclProjectPage;

// The page's "Select ACL Project": the question about the canvas's tasks ("Load New ACL
// Project?"), the pick of a project file through `chooseFile` (titled "Select ACL Project File"),
// then the picked project opened on the page with its information, the recent list and a
// confirmation.
class AclProjectSelectorDialog {
public:
    using ChooseFile = std::function<std::optional<std::string>(const std::string& title)>;
    static void selectAclProject(AclProjectPage& page, const ChooseFile& chooseFile);
};

}  // namespace fernhollow::ui
