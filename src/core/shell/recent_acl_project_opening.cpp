/*
 * Builds the rows of the recent projects menu and runs the two ways of switching to an ACL
 * project: from that menu or from a file chooser. Both ask about the canvas's tasks first and end
 * in takeProject, which sets and loads the project and records it as recent only after its
 * information dialog closes. All effects on the page go through the services.
 */
#include "core/shell/recent_acl_project_opening.h"

#include <filesystem>

#include "core/page/unsaved_changes_guard.h"
#include "core/shell/recent_acl_projects.h"
#include "core/utils/config_text.h"

namespace fernhollow {

// An entry must have a string "path", otherwise at() or get() throws and no rows are returned;
// name and timestamp are optional.
std::vector<RecentAclMenuRow> recentAclMenuRows(const std::vector<nlohmann::ordered_json>& entries, int64_t nowMs) {
    std::vector<RecentAclMenuRow> rows;
    for (const auto& entry : entries) {
        RecentAclMenuRow row;
        row.path = entry.at("path").get<std::string>();
        const auto name = entry.find("name");
        row.displayName = RecentAclProjectsManager::formatProjectName(
            name != entry.end() && name->is_string() ? name->get<std::string>() : row.path);
        const auto timestamp = entry.find("timestamp");
        if (timestamp != entry.end() && timestamp->is_number_integer()) {
            row.relativeTime = RecentAclProjectsManager::getRelativeTime(timestamp->get<int64_t>(), nowMs);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

namespace {

// False when the user stopped at the question about the canvas's tasks. A question closed
// without a button (Escape) stops as Cancel does: going on would clear the canvas unsaved.
bool keepOrSaveTasks(const RecentAclProjectOpenServices& s) {
    if (!s.canvasHasTasks()) return true;
    const auto answer = s.askSaveBeforeLoad();
    // Starting from cancel covers both the Cancel button and an empty answer, since an empty
    // optional equals neither value tested below.
    LoadProjectAnswer taken = LoadProjectAnswer::cancel;
    if (answer == LoadAclProjectAnswer::discard) taken = LoadProjectAnswer::loadAndOverwrite;
    if (answer == LoadAclProjectAnswer::saveAndLoad) taken = LoadProjectAnswer::saveAndLoad;
    return proceedWithProjectSwitch(taken, [&s] { return s.saveWorkflowAcl(); });
}

// The prefix is passed in so that a late failure reads like one caught by the calling function.
void takeProject(const std::string& path, const std::string& name, const RecentAclProjectOpenServices& s,
                 bool repaintAfterLoad, const std::string& errorPrefix) {
    s.setProject(path, name);
    s.loadAclProjectData();
    if (repaintAfterLoad) s.repaint();
    // The rest waits until the information has been read and closed.
    s.showAclProjectInfoDialog(path, [path, name, s, errorPrefix] {
        // This callback may run after the caller has returned, when the caller's try block no
        // longer covers it. It therefore catches its own errors and holds copies of the services
        // and texts.
        try {
            s.addRecentProject(path, name);
            s.onStartupProjectHandled();
            s.showSuccess("ACL project loaded: " + name);
        } catch (const std::exception& e) {
            s.showError(errorPrefix + e.what());
        }
    });
}

void openSteps(const std::string& path, const RecentAclProjectOpenServices& s) {
    if (!keepOrSaveTasks(s)) return;
    // With the error code, a path that cannot be examined gives false instead of throwing. A
    // directory is also reported as not found.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        s.showError(recent_acl_texts::kNotFound);
        return;
    }
    // No repaint is requested here because openRecentAclProject does one at the end.
    takeProject(path, RecentAclProjectsManager::formatProjectName(path), s, false, "Error opening ACL project: ");
}

}  // namespace

void openRecentAclProject(const std::string& path, const RecentAclProjectOpenServices& services) {
    try {
        openSteps(path, services);
    } catch (const std::exception& e) {
        services.showError(std::string("Error opening ACL project: ") + e.what());
    }
    services.repaint();
}

std::string aclProjectNameOfFile(const std::string& fileName) {
    const std::string lower = config_text::toLower(fileName);
    // The ending is tested in lower case but cut from the original, so "Sales.ACL" gives "Sales".
    // For other files only the last extension goes: "a.b.txt" gives "a.b".
    if (config_text::endsWith(lower, ".acl")) return fileName.substr(0, fileName.size() - 4);
    const auto dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

void selectAclProject(const RecentAclProjectOpenServices& services,
                      const std::function<std::optional<std::string>()>& chooseFile) {
    try {
        if (!keepOrSaveTasks(services)) return;
        const auto picked = chooseFile();
        if (!picked || config_text::isBlank(*picked)) return;
        const std::string name = aclProjectNameOfFile(std::filesystem::path(*picked).filename().string());
        // Passes true because this function, unlike openRecentAclProject, has no repaint of its
        // own.
        takeProject(*picked, name, services, true, "Error selecting ACL project file: ");
    } catch (const std::exception& e) {
        services.showError(std::string("Error selecting ACL project file: ") + e.what());
    }
}

}  // namespace fernhollow
