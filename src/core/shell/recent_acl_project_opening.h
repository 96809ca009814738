#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fernhollow {

// The recent ACL projects menu without its widgets: its rows, and the sequence that opens a
// chosen project through the page's services.

struct RecentAclMenuRow {
    std::string path;
    std::string displayName;   // formatProjectName of the stored name (of the path when there is none)
    std::string relativeTime;  // "" when the entry has no integer timestamp
};

std::vector<RecentAclMenuRow> recentAclMenuRows(const std::vector<nlohmann::ordered_json>& entries, int64_t nowMs);

namespace recent_acl_texts {
inline constexpr const char* kClearMarker = "clear_recent";
inline constexpr const char* kNoRecentProjects = "No recent ACL projects found";
inline constexpr const char* kMenuHeading = "Recent Projects";
inline constexpr const char* kClearEntry = "Clear Recent Projects";
inline constexpr const char* kClearTitle = "Clear Recent ACL Projects";
inline constexpr const char* kClearQuestion = "Are you sure you want to clear all recent ACL projects?";
inline constexpr const char* kCleared = "Recent ACL projects cleared";
inline constexpr const char* kLoadTitle = "Load ACL Project?";
inline constexpr const char* kLoadQuestion =
    "Loading a new ACL project will remove all current tasks and connections. Do you want to save your current "
    "workflow first?";
inline constexpr const char* kNotFound = "ACL project file not found";
// Picking another project file ("Select ACL Project").
inline constexpr const char* kSelectTitle = "Load New ACL Project?";
inline constexpr const char* kSelectQuestion =
    "Loading a new ACL project will remove all current tasks and connections. You will lose all your work. Do you "
    "want to save your current workflow first?";
inline constexpr const char* kSelectChooserTitle = "Select ACL Project File";
}  // namespace recent_acl_texts

// The answers of "Load ACL Project?"; none when the dialog was closed without a button, which
// stops as Cancel does.
enum class LoadAclProjectAnswer { cancel, discard, saveAndLoad };

struct RecentAclProjectOpenServices {
    std::function<bool()> canvasHasTasks;
    std::function<std::optional<LoadAclProjectAnswer>()> askSaveBeforeLoad;
    // Saves the open flow; false when no save happened (its name question cancelled, "Replace
    // Workflow?" answered No, a write error), and the switch then stops.
    std::function<bool()> saveWorkflowAcl;
    // Clears the page's project state and takes the path and name as the open ACL project.
    std::function<void(const std::string& path, const std::string& name)> setProject;
    std::function<void()> loadAclProjectData;
    // Shows the project's information; `closed` runs once the user has closed it.
    std::function<void(const std::string& path, std::function<void()> closed)> showAclProjectInfoDialog;
    std::function<void(const std::string& path, const std::string& name)> addRecentProject;
    // The application root drops its pending start-up project request.
    std::function<void()> onStartupProjectHandled;
    std::function<void(const std::string& message)> showError;
    std::function<void(const std::string& message)> showSuccess;
    std::function<void()> repaint;
};

// Asks about unsaved tasks, then sets, loads, shows and records the project; every failure is
// shown as "Error opening ACL project: <error>". The page is repainted whatever happened.
void openRecentAclProject(const std::string& path, const RecentAclProjectOpenServices& services);

// The project name of a picked file name: without a final ".acl" (any case), else without its
// last extension; a name without a "." stays whole.
std::string aclProjectNameOfFile(const std::string& fileName);

// Asks about the canvas's tasks (cancel, and the question closed without a button, stop),
// then for a project file (`chooseFile`; none stops), then sets, loads, repaints, shows and
// records the picked project. A failure is shown as "Error selecting ACL project file: <error>";
// steps already done stay done.
void selectAclProject(const RecentAclProjectOpenServices& services,
                      const std::function<std::optional<std::string>()>& chooseFile);

}  // namespace fernhollow
