#include "core/shell/recent_acl_project_opening.h"

#include <filesystem>

#include "core/shell/recent_acl_projects.h"

namespace fernhollow {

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

void openSteps(const std::string& path, const RecentAclProjectOpenServices& s) {
    if (s.canvasHasTasks()) {
        const auto answer = s.askSaveBeforeLoad();
        if (answer == LoadAclProjectAnswer::cancel) return;
        if (answer == LoadAclProjectAnswer::saveAndLoad) s.saveWorkflowAcl();
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        s.showError(recent_acl_texts::kNotFound);
        return;
    }
    const std::string name = RecentAclProjectsManager::formatProjectName(path);
    s.setProject(path, name);
    s.loadAclProjectData();
    s.showAclProjectInfoDialog(path);
    s.addRecentProject(path, name);
    s.onStartupProjectHandled();
    s.showSuccess("ACL project loaded: " + name);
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

}  // namespace fernhollow
