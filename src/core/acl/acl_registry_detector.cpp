/*
 * Looks for the ACL program and checks a path chosen by hand. detectAclInstallation tries the
 * configured value through extractAclPath and then the PATH folders through searchPathFolders.
 * Both probe with isFile, whose exceptions on unexpected errors are caught only in
 * detectAclInstallation, so a direct caller of either search has to expect them.
 * validateAclExecutablePath stands apart and reports its outcome as a value.
 */
#include "core/acl/acl_registry_detector.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <unistd.h>

#include "core/utils/app_paths.h"

namespace fernhollow {
namespace {

namespace fs = std::filesystem;

// Both spellings are tried because file names can be case-sensitive here; in each folder the
// lower-case one wins.
constexpr std::array<const char*, 2> kProgramNames = {"aclwin.exe", "ACLWin.exe"};
constexpr std::array<const char*, 4> kSubfolders = {"bin", "exec", "program files", "aclwin"};

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string trimmedRegistryText(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return "";
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// Throws on a file-system error: detection then gives up as a whole.
bool isFile(const std::string& path) {
    std::error_code ec;
    const auto status = fs::status(path, ec);
    // Most candidates are guesses, so a missing path, or a file standing where a folder was
    // expected, is an ordinary miss. Other errors, such as denied access, throw.
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
        throw fs::filesystem_error("cannot test", path, ec);
    }
    return fs::is_regular_file(status);
}

}  // namespace

AclInstallationEnvironment AclInstallationEnvironment::fromProcess() {
    AclInstallationEnvironment environment;
    // A variable that is set but empty counts as not configured.
    if (const char* configured = std::getenv(kConfiguredPathVariable); configured != nullptr && *configured != '\0') {
        environment.configuredPath = configured;
    }
    if (const char* path = std::getenv("PATH")) environment.searchPath = path;
    return environment;
}

std::optional<std::string> AclRegistryDetector::extractAclPath(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::string value = trimmedRegistryText(text);
    // The length test keeps a lone quote from being taken as both the opening and the closing one.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    const std::string lowered = lower(value);
    if (lowered.find("uninstall") != std::string::npos || lowered.find("unins") != std::string::npos) {
        const auto separator = value.find_last_of("/\\");
        // "/opt/acl/unins000.exe" becomes "/opt/acl". A separator at index 0 is left alone, as
        // cutting there would leave an empty value.
        if (separator != std::string::npos && separator > 0) value = value.substr(0, separator);
    }

    std::vector<std::string> candidates;
    // The value itself comes first, so a configured program file wins over anything found below
    // it.
    if (endsWith(lower(value), "aclwin.exe")) candidates.push_back(value);
    for (const char* name : kProgramNames) candidates.push_back(app_paths::join(value, name));
    for (const char* subfolder : kSubfolders) {
        for (const char* name : kProgramNames) candidates.push_back(app_paths::join(app_paths::join(value, subfolder), name));
    }
    for (const auto& candidate : candidates) {
        if (isFile(candidate)) return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> AclRegistryDetector::searchPathFolders(std::string_view searchPath) {
    size_t from = 0;
    // The loop ends once from passes the size: for "/a:/b" it takes "/a" at 0 and "/b" at 3, then
    // from is 6 and the size 5.
    while (from <= searchPath.size()) {
        const size_t colon = std::min(searchPath.find(':', from), searchPath.size());
        const std::string_view folder = searchPath.substr(from, colon - from);
        from = colon + 1;
        // Empty entries, as in "/a::/b", are skipped and not read as the current folder.
        if (folder.empty()) continue;
        for (const char* name : kProgramNames) {
            const std::string candidate = app_paths::join(folder, name);
            // Here the file must also be executable, whereas extractAclPath accepts any regular
            // file.
            if (isFile(candidate) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
    }
    return std::nullopt;
}

std::optional<std::string> AclRegistryDetector::detectAclInstallation(const AclInstallationEnvironment& environment) {
    try {
        if (environment.configuredPath) {
            // A configured value that leads to no program is not final; the PATH search still
            // follows.
            if (auto found = extractAclPath(*environment.configuredPath)) return found;
        }
        return searchPathFolders(environment.searchPath);
    } catch (const std::exception& e) {
        std::cerr << "Error detecting ACL installation: " << e.what() << "\n";
        return std::nullopt;
    }
}

AclExecutablePathCheck validateAclExecutablePath(const std::string& path) {
    if (path.empty()) return {};
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return {false, std::string("File does not exist")};
    if (lower(app_paths::fileName(path)) == "aclwin.exe") return {true, std::nullopt};
    return {false, std::string("Selected file is not aclwin.exe")};
}

}  // namespace fernhollow
