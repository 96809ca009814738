/*
 * Stores the recent-project lists as JSON files and merges them into the rows of the start screen.
 * A read first migrates a legacy file if needed, then parses, keeps the elements with a usable
 * path, and drops those whose project file is gone. The managers add an entry by reading,
 * reordering with withProjectFirst and saving the whole array. WelcomeRecentProjectLoader reads
 * both lists, labels each entry with its mode and sorts them together. The files are the only
 * shared state and no lock guards them, so each add is a separate read followed by a write.
 */
#include "core/shell/recent_projects.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "core/shell/recent_acl_projects.h"
#include "core/utils/app_paths.h"
#include "core/utils/console_log.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

void printRecentLine(const std::string& line) { logTrace(line); }

// Whitespace-only text becomes empty, which the callers treat as an empty list and not as
// malformed JSON.
std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::stringstream text;
    // An empty file sets the fail state on the string stream, not on the input, so the result is
    // simply an empty string.
    text << in.rdbuf();
    return text.str();
}

void writeText(const fs::path& file, const std::string& text) {
    // The folder may not exist on a first run, and opening the stream would not create it.
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + file.string());
    out << text;
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

// Swallows its own errors, because it is also called from catch blocks, where a second exception
// would escape to the caller.
void writeEmpty(const fs::path& file) {
    try {
        writeText(file, "[]");
    } catch (const std::exception& e) {
        printRecentLine("Error saving recent list " + file.filename().string() + ": " + e.what());
    }
}

// The order of the tests matters: indexing a const JSON object with an absent key is undefined, so
// contains must come before element["path"]. Entries that pass can later be read as strings
// without another check.
bool hasPath(const Json& element) {
    return element.is_object() && element.contains("path") && element["path"].is_string() &&
           !element["path"].get<std::string>().empty();
}

std::vector<Json> entriesWithPath(const Json& array) {
    std::vector<Json> out;
    for (const auto& element : array) {
        if (hasPath(element)) out.push_back(element);
    }
    return out;
}

// Copies the legacy list into the application-support folder and leaves the old file in place.
// Unusable legacy content produces an empty target instead. Either way the target then exists,
// which is what keeps the next load from migrating again.
void migrateFromLegacyDocumentsIfNeeded(const std::string& fileName, const RecentListStorage::Folders& folders) {
    const auto target = folders.appSupport / fileName;
    const auto legacy = folders.legacyDocuments / fileName;
    std::error_code ec;
    // An existing target wins, even when it holds an empty list. The test for an empty folder must
    // precede the last one, since an empty path joined with the file name would be looked up in
    // the working directory.
    if (fs::exists(target, ec) || folders.legacyDocuments.empty() || !fs::exists(legacy, ec)) return;
    try {
        const auto text = trim(readAll(legacy));
        if (text.empty()) return writeEmpty(target);
        // With exceptions switched off, malformed text comes back as a discarded value, which is
        // tested on the next line.
        const auto value = Json::parse(text, nullptr, false);
        if (value.is_discarded() || !value.is_array()) return writeEmpty(target);
        RecentListStorage::save(fileName, entriesWithPath(value), folders);
        printRecentLine("Migrated recent list from Documents to application support: " + fileName);
    } catch (const std::exception& e) {
        printRecentLine("Legacy recent list " + fileName + " unreadable during migration; starting fresh: " + e.what());
        writeEmpty(target);
    }
}

bool endsWithIgnoringCase(const std::string& text, const std::string& suffix) {
    if (text.size() < suffix.size()) return false;
    // Compares backwards from both ends. The length check above is needed because equal is given
    // no end for the text.
    return std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                  std::tolower(static_cast<unsigned char>(b)); });
}

// Loading checks only the path, so the timestamp is checked here. A missing, textual or fractional
// value throws, and the exception passes out of merge.
int64_t timestampOf(const Json& entry) {
    const auto it = entry.find("timestamp");
    if (it == entry.end() || !it->is_number_integer()) throw std::runtime_error("timestamp is not an integer");
    return it->get<int64_t>();
}

}  // namespace

RecentListStorage::Folders RecentListStorage::defaultFolders() {
    const char* home = std::getenv("HOME");
    // A missing or empty HOME gives an empty path, which migration and clear take to mean that
    // there is no legacy folder.
    return {appSupportFolder(), home && *home ? fs::path(home) / "Documents" : fs::path()};
}

std::vector<Json> RecentListStorage::load(const std::string& fileName, const Folders& folders) {
    // Must run before the existence check below, which would otherwise create an empty target and
    // so block the migration for good.
    migrateFromLegacyDocumentsIfNeeded(fileName, folders);
    const auto file = folders.appSupport / fileName;
    try {
        std::error_code ec;
        if (!fs::exists(file, ec)) {
            writeEmpty(file);
            return {};
        }
        const auto text = trim(readAll(file));
        if (text.empty()) {
            writeEmpty(file);
            return {};
        }
        // This parse throws on malformed text, so the catch block below resets the file.
        const auto value = Json::parse(text);
        if (!value.is_array()) {
            printRecentLine("Recent list " + fileName + " is not a JSON array; resetting.");
            writeEmpty(file);
            return {};
        }
        return entriesWithPath(value);
    } catch (const std::exception& e) {
        printRecentLine("Recent list " + fileName + " is invalid; resetting: " + e.what());
        writeEmpty(file);
        return {};
    }
}

std::vector<Json> RecentListStorage::loadExisting(const std::string& fileName, const Folders& folders) {
    const auto loaded = load(fileName, folders);
    std::vector<Json> kept;
    for (const auto& entry : loaded) {
        std::error_code ec;
        // With an error code, exists returns false instead of throwing, so a path that cannot be
        // examined is dropped like a deleted one.
        if (fs::exists(entry["path"].get<std::string>(), ec)) kept.push_back(entry);
    }
    // Filtering can only shorten the list, so equal sizes mean nothing changed and the write is
    // skipped.
    if (kept.size() < loaded.size()) save(fileName, kept, folders);
    return kept;
}

void RecentListStorage::save(const std::string& fileName, const std::vector<Json>& list, const Folders& folders) {
    try {
        // Starts as an explicit array: a default JSON value would be written as "null" for an
        // empty list, and load would reject that.
        Json array = Json::array();
        for (const auto& entry : list) array.push_back(entry);
        // The text is built before writeText opens and truncates the file, so a failing dump, for
        // example on invalid UTF-8, leaves the old content intact.
        writeText(folders.appSupport / fileName, array.dump());
    } catch (const std::exception& e) {
        printRecentLine("Error saving recent list " + fileName + ": " + e.what());
    }
}

void RecentListStorage::clear(const Folders& folders) {
    const std::string fileName = RecentAclProjectsManager::kFileName;
    try {
        // Writes an empty list instead of deleting the file: with the target absent, the next load
        // would migrate a remaining legacy copy and bring the entries back.
        writeText(folders.appSupport / fileName, "[]");
        const auto legacy = folders.legacyDocuments / fileName;
        std::error_code ec;
        if (!folders.legacyDocuments.empty() && fs::exists(legacy, ec)) {
            if (!fs::remove(legacy, ec) || ec) {
                printRecentLine("Could not delete legacy recent list " + fileName + ": " + ec.message());
            }
        }
    } catch (const std::exception& e) {
        printRecentLine("Error clearing recent list " + fileName + ": " + e.what());
    }
}

std::vector<Json> RecentFernhollowProjectsManager::getRecentProjects(const RecentListStorage::Folders& folders) {
    try {
        return RecentListStorage::loadExisting(kFileName, folders);
    } catch (const std::exception& e) {
        printRecentLine(std::string("Error getting recent Fernhollow projects: ") + e.what());
        RecentListStorage::save(kFileName, {}, folders);
        return {};
    }
}

void RecentFernhollowProjectsManager::addRecentProject(const std::string& path, const std::string& name,
                                                       const RecentListStorage::Folders& folders,
                                                       std::optional<int64_t> nowMs) {
    try {
        const auto list = withProjectFirst(getRecentProjects(folders), path, name, nowMs.value_or(currentTimeMillis()),
                                           kMaxEntries);
        RecentListStorage::save(kFileName, list, folders);
    } catch (const std::exception& e) {
        printRecentLine(std::string("Error adding recent Fernhollow project: ") + e.what());
    }
}

// Each entry must already hold a string "path", as those from load do. Removing the old entry
// before the cut matters: re-adding one of 5 projects goes from 5 to 4 to 5 and loses nothing,
// while a new path makes 6 and the last entry falls off.
std::vector<Json> withProjectFirst(std::vector<Json> list, const std::string& path, const std::string& name,
                                   int64_t timestampMs, size_t maxEntries) {
    std::erase_if(list, [&](const Json& entry) { return entry["path"].get<std::string>() == path; });
    Json entry;
    // The ordered JSON type writes the keys in the order they are set here.
    entry["path"] = path;
    entry["name"] = name;
    entry["timestamp"] = timestampMs;
    list.insert(list.begin(), entry);
    if (list.size() > maxEntries) list.resize(maxEntries);
    return list;
}

int64_t currentTimeMillis() {
    using namespace std::chrono;
    // Counts from the system clock's epoch, so stored values stay comparable between runs. A clock
    // set back can make them lie in the future.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Accepts both separators on every platform: "/work/a.qxj" gives "/work/", and "a.qxj" gives
// itself. A bare current-folder prefix tells the user nothing, so "./a.qxj" is also returned
// whole.
std::string WelcomeRecentEntry::projectDirectory() const {
    const auto cut = path.find_last_of("/\\");
    if (cut == std::string::npos) return path;
    const std::string folder = path.substr(0, cut + 1);  // keeps its separator
    if (folder == "./" || folder == ".\\") return path;
    return folder;
}

std::string WelcomeRecentEntry::fileExtension() const {
    auto ext = app_paths::extension(path);
    if (ext.empty()) return mode == AppMode::ACL_Analytics ? ".acl" : ".qxj";
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

// Only the suffix of the given mode is removed: "Sales.QXJ" becomes "Sales" in the own mode but
// stays unchanged in the ACL mode.
std::string WelcomeRecentProjectLoader::displayNameFor(const std::string& path, AppMode mode) {
    auto name = app_paths::fileName(path);
    const std::string suffix = mode == AppMode::ACL_Analytics ? ".acl" : ".qxj";
    if (endsWithIgnoringCase(name, suffix)) name.resize(name.size() - suffix.size());
    return name;
}

// Reads no files and takes the time as an argument, so its result depends on the arguments alone.
// Both lists must hold entries with a string path.
std::vector<WelcomeRecentEntry> WelcomeRecentProjectLoader::merge(const std::vector<Json>& acl,
                                                                  const std::vector<Json>& own, int64_t nowMs) {
    std::vector<WelcomeRecentEntry> entries;
    const auto add = [&](const std::vector<Json>& list, AppMode mode) {
        for (const auto& map : list) {
            WelcomeRecentEntry entry;
            entry.mode = mode;
            entry.path = map["path"].get<std::string>();
            entry.displayName = displayNameFor(entry.path, mode);
            entry.timestamp = timestampOf(map);
            entry.relativeTime = RecentAclProjectsManager::getRelativeTime(entry.timestamp, nowMs);
            entries.push_back(std::move(entry));
        }
    };
    add(acl, AppMode::ACL_Analytics);
    add(own, AppMode::Fernhollow);
    // Stability decides ties: with equal timestamps, the ACL entry added first stays ahead.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.timestamp > b.timestamp; });
    // Adding keeps each file at 5 entries, 10 together, but loading and migration do not shorten a
    // list, so longer files can reach this cut.
    if (entries.size() > kMaxEntries) entries.resize(kMaxEntries);
    return entries;
}

std::vector<WelcomeRecentEntry> WelcomeRecentProjectLoader::loadMerged(const RecentListStorage::Folders& folders,
                                                                      std::optional<int64_t> nowMs) {
    const auto acl = RecentAclProjectsManager::getRecentProjects(folders);
    const auto own = RecentFernhollowProjectsManager::getRecentProjects(folders);
    // One clock value serves all rows, so their relative times agree with each other.
    return merge(acl, own, nowMs.value_or(currentTimeMillis()));
}

}  // namespace fernhollow
