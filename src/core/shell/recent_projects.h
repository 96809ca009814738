#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/models/app_mode.h"

namespace fernhollow {

// The store of the recent-project list files ("recent_fernhollow_projects.json",
// "recent_acl_projects.json"): compact JSON arrays of {"path", "name", "timestamp"} objects,
// newest first, in the application-support folder. Earlier versions kept them in the user's
// Documents folder; `load` copies such a legacy file over once. Never fails its callers: broken
// files are reset to "[]" and errors are printed.
class RecentListStorage {
public:
    struct Folders {
        std::filesystem::path appSupport;
        std::filesystem::path legacyDocuments;
    };
    // The application-support folder and ~/Documents.
    static Folders defaultFolders();

    static std::vector<nlohmann::ordered_json> load(const std::string& fileName, const Folders& folders = defaultFolders());
    // The loaded entries whose file still exists, in order; the file is rewritten when some
    // were dropped.
    static std::vector<nlohmann::ordered_json> loadExisting(const std::string& fileName,
                                                            const Folders& folders = defaultFolders());
    static void save(const std::string& fileName, const std::vector<nlohmann::ordered_json>& list,
                     const Folders& folders = defaultFolders());
    // Empties the recent ACL projects list (and removes its legacy copy).
    static void clear(const Folders& folders = defaultFolders());
};

// The recent projects of the own mode: at most 5, one per path (exact comparison), newest first.
class RecentFernhollowProjectsManager {
public:
    static constexpr const char* kFileName = "recent_fernhollow_projects.json";
    static constexpr size_t kMaxEntries = 5;

    // The stored entries whose file still exists (the file is rewritten when some were dropped).
    static std::vector<nlohmann::ordered_json> getRecentProjects(
        const RecentListStorage::Folders& folders = RecentListStorage::defaultFolders());
    // Moves or adds the project to the front with the current time. `nowMs` replaces the clock in tests.
    static void addRecentProject(const std::string& path, const std::string& name,
                                 const RecentListStorage::Folders& folders = RecentListStorage::defaultFolders(),
                                 std::optional<int64_t> nowMs = std::nullopt);
};

int64_t currentTimeMillis();

// The list with {path, name, timestamp} at its front, any older entry of the same path (exact
// comparison) removed, and at most maxEntries entries.
std::vector<nlohmann::ordered_json> withProjectFirst(std::vector<nlohmann::ordered_json> list, const std::string& path,
                                                     const std::string& name, int64_t timestampMs, size_t maxEntries);

// One row of the start screen's merged recent list.
struct WelcomeRecentEntry {
    AppMode mode;
    std::string path;
    std::string displayName;  // last path component without ".qxj" / ".acl" (any case)
    std::string relativeTime;
    int64_t timestamp = 0;

    // The folder part with a trailing separator; the whole path when there is no folder part.
    std::string projectDirectory() const;
    // ".qxj", ".acl": the lower-case extension, or the mode's own when the path has none.
    std::string fileExtension() const;
};

class WelcomeRecentProjectLoader {
public:
    static constexpr size_t kMaxEntries = 12;
    // ACL entries first, then own-mode ones; sorted newest first (stable); at most 12.
    static std::vector<WelcomeRecentEntry> loadMerged(
        const RecentListStorage::Folders& folders = RecentListStorage::defaultFolders(),
        std::optional<int64_t> nowMs = std::nullopt);
    static std::vector<WelcomeRecentEntry> merge(const std::vector<nlohmann::ordered_json>& acl,
                                                 const std::vector<nlohmann::ordered_json>& own, int64_t nowMs);
    static std::string displayNameFor(const std::string& path, AppMode mode);
};

}  // namespace fernhollow
