/*
 * Reads an ACL log into command entries and joins selected commands into a script. parseLogText
 * and readLogFile both end in entriesOfLines, which takes a line starting with "@ " as a command
 * and the line after it as its time stamp. Ids come from the position in the result, so a
 * selection passed to scriptBody has to use ids from the same list of entries.
 */
#include "core/acl_log/acl_log_entries.h"

#include <iostream>
#include <set>

#include "core/acl/acl_project_lines.h"
#include "core/utils/console_log.h"

namespace fernhollow {
namespace {

namespace lines = acl_project_lines;

// Expects a trimmed line, so "@" followed only by blanks is no command.
bool isCommandLine(std::string_view trimmedLine) { return trimmedLine.substr(0, 2) == "@ "; }

std::vector<AclLogEntry> entriesOfLines(const std::vector<std::string>& all) {
    std::vector<AclLogEntry> entries;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string_view line = lines::trimmed(all[i]);
        if (!isCommandLine(line)) continue;
        AclLogEntry entry;
        entry.command = std::string(lines::trimmed(line.substr(2)));
        if (i + 1 < all.size()) {
            const std::string_view next = lines::trimmed(all[i + 1]);
            // A blank line or another command leaves the time stamp empty and is not skipped, so
            // two commands in a row give two entries.
            if (!next.empty() && !isCommandLine(next)) {
                entry.timestamp = std::string(next);
                ++i;  // a time stamp line is never read as anything else
            }
        }
        entry.id = "acl_log_" + std::to_string(entries.size());
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace

std::vector<AclLogEntry> AclLogReader::parseLogText(std::string_view text) {
    return entriesOfLines(lines::splitAtLineFeeds(text));
}

std::filesystem::path AclLogReader::logFilePath(const std::string& projectPath, std::string_view logFileName) {
    // Only the base name of the log file is used, so a folder in the given name is dropped and the
    // project's folder takes its place.
    return lines::projectFolder(projectPath) / lines::baseName(logFileName);
}

std::vector<AclLogEntry> AclLogReader::readLogFile(const std::string& projectPath, std::string_view logFileName) {
    if (projectPath.empty() || lines::baseName(logFileName).empty()) return {};
    const std::filesystem::path path = logFilePath(projectPath, logFileName);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return {};
    try {
        return entriesOfLines(lines::readWholeLines(path));
    } catch (const std::exception& e) {
        // The caller gets an empty list here just as for a missing file; this trace is what tells
        // the two apart.
        logTrace(logText("Error reading ACL log file ", path.string(), ": ", e.what()));
        return {};
    }
}

std::string AclLogReader::scriptBody(const std::vector<AclLogEntry>& entries, const std::set<std::string>& selected) {
    std::string body;
    for (const AclLogEntry& entry : entries) {
        // The output follows the order of the entries, not of the selection, and selected ids
        // without an entry are ignored.
        if (!selected.count(entry.id) || lines::trimmed(entry.command).empty()) continue;
        body += entry.command;
        body += '\n';
    }
    return body;
}

}  // namespace fernhollow
