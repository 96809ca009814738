#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/shell/recent_projects.h"

namespace fernhollow {

// The ACL projects opened last ("recent_acl_projects.json" in the application-support folder):
// at most 5 {"path", "name", "timestamp"} objects, newest first, one per path (compared
// exactly). Entries whose project file is gone are dropped whenever the list is read. Nothing is
// kept in memory, and nothing here throws: errors are printed.
class RecentAclProjectsManager {
public:
    static constexpr const char* kFileName = "recent_acl_projects.json";
    static constexpr size_t kMaxEntries = 5;

    // Moves or adds the project to the front with the current time (`nowMs` replaces the clock
    // in tests). On an error the file is left as it was.
    static void addRecentProject(const std::string& path, const std::string& name,
                                 const RecentListStorage::Folders& folders = RecentListStorage::defaultFolders(),
                                 std::optional<int64_t> nowMs = std::nullopt);
    // The entries whose file still exists (the file is rewritten when some were dropped).
    static std::vector<nlohmann::ordered_json> getRecentProjects(
        const RecentListStorage::Folders& folders = RecentListStorage::defaultFolders());
    static void clearRecentProjects(const RecentListStorage::Folders& folders = RecentListStorage::defaultFolders());

    // "Just now", "1 minute ago", "3 hours ago", "400 days ago"; a time to come is "Just now".
    static std::string getRelativeTime(int64_t timestampMs, int64_t nowMs);
    static std::string getRelativeTime(int64_t timestampMs);
    // The last path component, without a final ".acl" in any case.
    static std::string formatProjectName(std::string_view text);
};

}  // namespace fernhollow
