/*
 * Finds the per-user data folder from the environment and takes path texts apart without touching
 * the disk. The text functions work on strings rather than std::filesystem::path because on Linux
 * that class treats a backslash as an ordinary character. They share one separator test, so they
 * agree on where a name begins.
 */
#include "core/utils/app_paths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace fernhollow {
namespace {

// An empty HOME counts as unset, since it would otherwise give a relative folder. The temporary
// folder is the last resort.
std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    // No HOME (a service or a stripped environment): ask the user database.
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return std::filesystem::temp_directory_path();
}

// The index runs one above the examined character because an unsigned counter could not go below
// zero to end the loop. An empty path gives npos.
std::size_t lastSeparator(std::string_view path) {
    for (std::size_t i = path.size(); i > 0; --i) {
        if (app_paths::isSeparator(path[i - 1])) {
            return i - 1;
        }
    }
    return std::string_view::npos;
}

}  // namespace

std::filesystem::path appSupportFolder() {
    // The XDG rules say a relative XDG_DATA_HOME is invalid and must be ignored.
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome != nullptr && *dataHome == '/') {
        return std::filesystem::path(dataHome) / "fernhollow";
    }
    return homeFolder() / ".local" / "share" / "fernhollow";
}

namespace app_paths {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

std::string normalizeSeparators(std::string_view path) {
    std::string result(path);
    for (char& c : result) {
        if (c == '\\') {
            c = '/';
        }
    }
    return result;
}

std::string fileName(std::string_view path) {
    const std::size_t separator = lastSeparator(path);
    return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

std::string directoryName(std::string_view path) {
    const std::size_t separator = lastSeparator(path);
    if (separator == std::string_view::npos) {
        return "";
    }
    // Without this case "/a.csv" would give "", the same answer as a path with no folder.
    if (separator == 0) {
        return std::string(path.substr(0, 1));  // the root itself
    }
    return std::string(path.substr(0, separator));
}

std::string stem(std::string_view path) {
    const std::string name = fileName(path);
    const std::size_t dot = name.rfind('.');
    // A leading dot belongs to the name. The same test in extension keeps stem + extension equal
    // to the file name.
    if (dot == std::string::npos || dot == 0) {
        return name;
    }
    return name.substr(0, dot);
}

std::string extension(std::string_view path) {
    const std::string name = fileName(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        return "";
    }
    return name.substr(dot);
}

std::vector<std::string> components(std::string_view path) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : path) {
        if (isSeparator(c)) {
            if (!current.empty()) {
                parts.push_back(std::move(current));
                // A moved-from string has unspecified content, so it is cleared before reuse.
                current.clear();
            }
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) {
        parts.push_back(std::move(current));
    }
    return parts;
}

// Leading separators of the name are dropped, so "/data" and "/a.csv" give "/data/a.csv"; with an
// empty folder the name stays unchanged.
std::string join(std::string_view folder, std::string_view name) {
    if (folder.empty()) {
        return std::string(name);
    }
    std::string result(folder);
    std::size_t skip = 0;
    while (skip < name.size() && isSeparator(name[skip])) {
        ++skip;
    }
    if (!isSeparator(result.back())) {
        result.push_back('/');
    }
    result.append(name.substr(skip));
    return result;
}

}  // namespace app_paths
}  // namespace fernhollow
