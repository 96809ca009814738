/*
 * Takes the page's common set of opening callbacks, adds the question worded for this entry point,
 * and hands both to the core selection routine with a file picker.
 */
#include "ui/acl/project/acl_project_selector_dialog.h"

#include "core/shell/recent_acl_project_opening.h"
#include "ui/acl/project/acl_project_page.h"
#include "ui/acl/project/recent_acl_projects_menu.h"
#include "ui/shell/main_window.h"

namespace fernhollow::ui {

void AclProjectSelectorDialog::selectAclProject(AclProjectPage& page, const ChooseFile& chooseFile) {
    namespace texts = recent_acl_texts;
    RecentAclProjectOpenServices services = RecentAclProjectOpener::openServices(page);
    services.askSaveBeforeLoad = [window = &page.window()] {
        return RecentAclProjectOpener::askBeforeLoad(window, texts::kSelectTitle, texts::kSelectQuestion,
                                                     QStringLiteral("Load & Overwrite"));
    };
    // The lambda holds chooseFile by reference, so the picker has to run before this function
    // returns.
    fernhollow::selectAclProject(services, [&chooseFile] { return chooseFile(texts::kSelectChooserTitle); });
}

}  // namespace fernhollow::ui
