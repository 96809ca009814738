#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fernhollow {

// One command of an ACL log file: the command text, the line that follows it when that line is
// its time stamp (else empty), and "acl_log_<n>", n counting the file's commands from 0.
struct AclLogEntry {
    std::string command;
    std::string timestamp;
    std::string id;
    bool operator==(const AclLogEntry&) const = default;
};

// Reads the command lines of the log files that an ACL project names.
class AclLogReader {
public:
    AclLogReader() = delete;

    // Commands are the lines that begin with "@ " once trimmed; the next line is the command's
    // time stamp unless it is empty or another command. Every other line is ignored.
    static std::vector<AclLogEntry> parseLogText(std::string_view text);

    // The log file lies in the project file's folder; only the stored name's base name counts
    // (stored names may carry a Windows folder).
    static std::filesystem::path logFilePath(const std::string& projectPath, std::string_view logFileName);

    // The entries of the project's log file; empty when there is no project path, no such file,
    // or the file cannot be read or is not UTF-8. Never throws.
    static std::vector<AclLogEntry> readLogFile(const std::string& projectPath, std::string_view logFileName);

    // The script body made of the chosen entries, in file order: every command that is not blank,
    // each followed by a line feed.
    static std::string scriptBody(const std::vector<AclLogEntry>& entries, const std::set<std::string>& selectedIds);
};

}  // namespace fernhollow
