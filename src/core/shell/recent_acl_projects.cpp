/*
 * Records and reads recently opened ACL projects through RecentListStorage, and turns their
 * timestamps and paths into display text. An add first reads the list, which already drops entries
 * whose project is gone, then puts the new entry in front and saves the whole list again. The two
 * formatting helpers touch no file.
 */
#include "core/shell/recent_acl_projects.h"

#include <algorithm>
#include <cctype>
#include <iostream>

#include "core/utils/app_paths.h"
#include "core/utils/console_log.h"

namespace fernhollow {
namespace {

void printLine(const std::string& line) { logTrace(line); }

}  // namespace

void RecentAclProjectsManager::addRecentProject(const std::string& path, const std::string& name,
                                                const RecentListStorage::Folders& folders,
                                                std::optional<int64_t> nowMs) {
    printLine("Adding recent ACL project: path=" + path + ", name=" + name);
    try {
        const auto list = withProjectFirst(getRecentProjects(folders), path, name, nowMs.value_or(currentTimeMillis()),
                                           kMaxEntries);
        RecentListStorage::save(kFileName, list, folders);
        printLine("Successfully saved recent ACL project. Total projects: " + std::to_string(list.size()));
    } catch (const std::exception& e) {
        printLine(std::string("Error adding recent ACL project: ") + e.what());
    }
}

std::vector<nlohmann::ordered_json> RecentAclProjectsManager::getRecentProjects(
    const RecentListStorage::Folders& folders) {
    try {
        return RecentListStorage::loadExisting(kFileName, folders);
    } catch (const std::exception& e) {
        printLine(std::string("Error getting recent ACL projects: ") + e.what());
        // Resets the file to an empty array, so the next read does not meet the same entries
        // again.
        RecentListStorage::save(kFileName, {}, folders);
        return {};
    }
}

void RecentAclProjectsManager::clearRecentProjects(const RecentListStorage::Folders& folders) {
    RecentListStorage::clear(folders);
}

std::string RecentAclProjectsManager::getRelativeTime(int64_t timestampMs, int64_t nowMs) {
    // Division truncates: 119999 ms is 1 minute. A future timestamp gives zero or a negative
    // count, which fails the three tests below.
    const int64_t minutes = (nowMs - timestampMs) / 60000;
    const auto words = [](int64_t n, const char* unit) {
        return std::to_string(n) + " " + unit + (n == 1 ? "" : "s") + " ago";
    };
    // The largest unit is tested first: 1500 minutes gives "1 day ago", where an hour test placed
    // first would give "25 hours ago".
    if (minutes >= 24 * 60) return words(minutes / (24 * 60), "day");
    if (minutes >= 60) return words(minutes / 60, "hour");
    if (minutes >= 1) return words(minutes, "minute");
    return "Just now";
}

std::string RecentAclProjectsManager::getRelativeTime(int64_t timestampMs) {
    return getRelativeTime(timestampMs, currentTimeMillis());
}

std::string RecentAclProjectsManager::formatProjectName(std::string_view text) {
    std::string name = app_paths::fileName(text);
    // Keeps size() - 4 from wrapping around on short names. "Audit.ACL" becomes "Audit", and
    // ".acl" alone becomes empty.
    if (name.size() >= 4) {
        std::string ending = name.substr(name.size() - 4);
        // The unsigned char parameter matters: tolower is undefined for the negative values a
        // plain char can hold.
        std::transform(ending.begin(), ending.end(), ending.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (ending == ".acl") name.resize(name.size() - 4);
    }
    return name;
}

}  // namespace fernhollow
