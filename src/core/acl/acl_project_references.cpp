// Data file references (^FORMAT) and log file entries (^LOGFILE) of the project file.
#include <algorithm>
#include <cctype>
#include <iostream>

#include "core/acl/acl_format_line.h"
#include "core/acl/acl_project_file_writer.h"
#include "core/acl/acl_project_lines.h"
#include "core/acl/acl_project_parser.h"
#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"

namespace fernhollow {
namespace {

namespace fs = std::filesystem;
using acl_project_lines::trimmed;

// Tests characters instead of asking fs::path, so that drive letters and leading backslashes are
// recognised on every platform.
bool isAbsoluteStoredPath(std::string_view path) {
    if (!path.empty() && (path.front() == '/' || path.front() == '\\')) return true;
    return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

// A stored directory and file name joined; the directory may be a Windows one.
std::string joinStoredPath(const std::string& directory, const std::string& fileName) {
    // An absolute file name wins over the directory. Otherwise "C:\data" and "sales.fil" give
    // "C:\data/sales.fil", while a directory that already ends in a separator gets no second one.
    if (directory.empty() || isAbsoluteStoredPath(fileName)) return fileName;
    if (directory.back() == '/' || directory.back() == '\\') return directory + fileName;
    return directory + "/" + fileName;
}

// The data file path of one ^FORMAT line, or none.
std::optional<std::string> dataFileOf(std::string_view line) {
    // The patterns run from the strictest form to the loosest. The first wants two words, a quoted
    // directory and a quoted file; the later ones accept lines that deviate, so `^FORMAT Sales
    // "x.fil"` is still read through quotedAnywhere. Trying a loose pattern first would lose the
    // directory.
    static const ConfigRegex withDirectory(R"re(^\^FORMAT\s+\S+\s+\S+\s+"([^"]*)"\s+"([^"]+\.fil)")re", true);
    static const ConfigRegex emptyDirectory(R"re(^\^FORMAT\s+\S+\s+\S+\s+""\s+"([^"]+\.fil)")re", true);
    static const ConfigRegex emptyDirectoryAnywhere(R"re(""\s+"([^"]+\.fil)")re", true);
    static const ConfigRegex quotedAnywhere(R"re("([^"]+\.fil)")re", true);
    static const ConfigRegex unquoted(R"re(^\^FORMAT\s+\S+\s+\S+\s+([^\s]+\.fil))re");
    if (auto match = withDirectory.search(line)) {
        return joinStoredPath(config_text::trim(*match->group(1)), config_text::trim(*match->group(2)));
    }
    for (const ConfigRegex* pattern : {&emptyDirectory, &emptyDirectoryAnywhere, &quotedAnywhere}) {
        if (auto match = pattern->search(line)) return *match->group(1);
    }
    if (config_text::contains(line, ".fil")) {
        if (auto match = unquoted.search(line)) return *match->group(1);
    }
    return std::nullopt;
}

// Both spellings of the header count, including the one with a second caret in place of the "L".
bool isLogFileLine(std::string_view line) {
    return config_text::startsWith(line, "^LOGFILE") || config_text::startsWith(line, "^^OGFILE");
}

// The base name of the log file a ^LOGFILE line names, or "".
std::string logFileOf(std::string_view line) {
    // The lookahead refuses ".LOG" inside a longer word, such as ".LOGS".
    static const ConfigRegex logEnd(R"re(\.LOG(?![A-Za-z0-9_]))re", true);
    const auto match = logEnd.search(line);
    if (!match) return {};
    // Walks back from ".LOG" to the nearest blank, tab or "=". For `^LOGFILE "C:\work\Audit.LOG"`
    // this yields `"C:\work\Audit.LOG`, and baseName then leaves "Audit.LOG".
    std::size_t begin = match->start;
    while (begin > 0 && line[begin - 1] != ' ' && line[begin - 1] != '\t' && line[begin - 1] != '=') --begin;
    std::string reference = config_text::trim(line.substr(begin, match->end - begin));
    // The closing quote lies past the match, but the opening one is still there; with no folder in
    // front of the name, baseName would not remove it.
    if (!reference.empty() && reference.front() == '"') reference.erase(reference.begin());
    return acl_project_lines::baseName(reference);
}

// Compares the spelling of the paths after making them absolute, so relative ones depend on the
// current directory and symbolic links are not resolved.
bool sameFolder(const fs::path& a, const fs::path& b) {
    std::error_code error;
    const auto normal = [&](const fs::path& p) {
        fs::path absolute = fs::absolute(p, error).lexically_normal();
        // A trailing separator leaves an empty file name after normalising. Taking the parent
        // makes "/a/b/" equal to "/a/b", and "." equal to the current directory's full path.
        if (!absolute.has_filename() && absolute.has_parent_path()) absolute = absolute.parent_path();
        return absolute;
    };
    return normal(a) == normal(b);
}


}  // namespace

std::map<std::string, std::string> AclProjectParser::getDataFilePaths(const std::string& projectPath) {
    try {
        const std::string active = getActiveAclFilePath(projectPath);
        if (acl_project_lines::reportMissing(active, "ERROR: ACL file does not exist: ")) return {};
        std::map<std::string, std::string> paths;
        // Strict decoding: one malformed byte anywhere in the file throws, and the catch below
        // turns that into an empty map.
        for (const auto& raw : acl_project_lines::readWholeLines(active)) {
            const std::string_view line = trimmed(raw);
            if (!config_text::startsWith(line, "^FORMAT")) continue;
            const auto path = dataFileOf(line);
            const auto table = acl_format_line::tableNameOf(line);
            if (!path || !table) {
                std::cout << "Warning: could not read the data file of ^FORMAT line: " << line << '\n';
                continue;
            }
            // When a table has several ^FORMAT lines, the last readable one wins.
            paths[*table] = *path;
        }
        // The folder is searched only if not a single line gave a path; one readable line is
        // enough to skip it, even if other tables remain without a file.
        if (paths.empty()) return _discoverDataFilesFromDirectory(projectPath);
        return paths;
    } catch (const std::exception& error) {
        std::cout << "Error reading data file paths: " << error.what() << '\n';
        return {};
    }
}

// Pairs the .fil files beside the project with its tables by name, ignoring case. The paths
// returned already include the folder.
std::map<std::string, std::string> AclProjectParser::_discoverDataFilesFromDirectory(const std::string& projectPath) {
    try {
        const fs::path folder = acl_project_lines::projectFolder(projectPath);
        const auto tables = getTableNames(projectPath);
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file() && config_text::endsWith(config_text::toLower(entry.path().filename().string()), ".fil")) {
                files.push_back(entry.path());
            }
        }
        // The order also settles which file wins when two names differ only in case: "SALES.FIL"
        // sorts before "Sales.fil", so the latter overwrites it in the map.
        std::sort(files.begin(), files.end());  // a listing order that does not change between calls
        std::map<std::string, std::string> paths;
        for (const auto& file : files) {
            // Lower-cased first, so that an extension written ".FIL" is removed as well.
            const std::string stem =
                config_text::replaceAll(config_text::toLower(acl_project_lines::baseName(file.string())), ".fil", "");
            const auto table = std::find_if(tables.begin(), tables.end(), [&](const std::string& name) {
                return config_text::equalsIgnoreCase(name, stem);
            });
            // The key keeps the table's own spelling from the project, not the file's. Files that
            // match no table are passed over.
            if (table != tables.end()) paths[*table] = file.string();
        }
        return paths;
    } catch (const std::exception& error) {
        std::cout << "Error discovering data files: " << error.what() << '\n';
        return {};
    }
}

std::vector<std::string> AclProjectParser::getLogFileNames(const std::string& projectPath) {
    try {
        const std::string active = getActiveAclFilePath(projectPath);
        if (acl_project_lines::reportMissing(active, "Error: ACL file does not exist: ")) return {};
        std::vector<std::string> names;
        for (const auto& raw : acl_project_lines::readWholeLines(active)) {
            const std::string_view line = trimmed(raw);
            if (!isLogFileLine(line)) continue;
            std::string name = logFileOf(line);
            // A linear search instead of a set keeps the names in the order of their first
            // appearance. Names that differ in case count as different.
            if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) {
                names.push_back(std::move(name));
            }
        }
        return names;
    } catch (const std::exception& error) {
        std::cout << "Error getting log file names: " << error.what() << '\n';
        return {};
    }
}

bool AclProjectParser::updateTableDataFile(const std::string& projectPath, const std::string& tableName,
                                           const std::string& newFilPath) {
    try {
        // The target comes from writtenFilePath and not from getActiveAclFilePath, which the
        // reading methods use, so an existing working copy does not redirect the write.
        const std::string path = acl_project_lines::writtenFilePath(projectPath);
        if (acl_project_lines::reportMissing(path, "Error: ACL file does not exist: ")) return false;
        // Raw lines: a file in a single-byte code page comes back unchanged outside the new line.
        auto lines = acl_project_lines::readStreamingLines(path, false);
        // Takes the first line of that table, with the name compared exactly. A line without a
        // table name gives an empty optional, which never equals `tableName`.
        const auto found = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return acl_format_line::tableNameOf(trimmed(line)) == tableName;
        });
        if (found == lines.end()) {
            std::cout << "ERROR: ^FORMAT line not found for table: " << tableName << '\n';
            std::cout << "Available ^FORMAT lines:" << '\n';
            for (const auto& line : lines) {
                if (config_text::startsWith(trimmed(line), "^FORMAT")) std::cout << "  " << trimmed(line) << '\n';
            }
            return false;
        }
        std::string directory = acl_project_lines::folderPart(newFilPath);
        // A file beside the project is stored without its directory: for "/proj/new.fil" and
        // "/proj/Demo.ACL" it becomes "". The empty test comes first, so sameFolder never gets an
        // empty path.
        if (directory.empty() || sameFolder(directory, acl_project_lines::projectFolder(path))) directory.clear();
        // The old line's layout name and trailing fields stay; only the data file changes.
        static const ConfigRegex standard(R"re(^\^FORMAT\s+\S+\s+(\S+)\s+"[^"]*"\s+"[^"]*"\s*(.*)$)re");
        // These defaults hold when the old line lacks the two quoted strings that `standard`
        // requires, for example when its file name is unquoted.
        std::string layout = tableName;
        std::string tail = "0 ASCII";
        if (auto match = standard.search(trimmed(*found))) {
            // From `^FORMAT Sales Sales_L "" "old.fil" 0 ASCII` this keeps "Sales_L" and "0
            // ASCII". If nothing follows the file name, the tail becomes empty rather than the
            // default.
            layout = *match->group(1);
            tail = config_text::trim(match->group(2).value_or(""));
        }
        *found = acl_format_line::build(tableName, layout, directory, acl_project_lines::baseName(newFilPath), tail);
        // The whole file is written again, with the replaced line already in `lines`. A lock is
        // told apart from other failures because the user can clear it by closing ACL.
        const auto result = AclProjectFileWriter::writeWithLockRetry(path, acl_project_lines::joinLines(lines));
        if (result.outcome == AclProjectFileWriter::Outcome::locked) {
            std::cout << "ERROR: Cannot update table data file - ACL file is locked because ACL is currently running. "
                         "Please close ACL and try again."
                      << '\n';
            return false;
        }
        if (!result.ok()) {
            std::cout << "ERROR updating table data file: " << result.error << '\n';
            return false;
        }
        return true;
    } catch (const std::exception& error) {
        std::cout << "ERROR updating table data file: " << error.what() << '\n';
        return false;
    }
}

}  // namespace fernhollow
