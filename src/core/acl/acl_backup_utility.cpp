/*
 * Copies an ACL project file into a backup folder under a time-stamped name, then changes the
 * project in place and clears old output beside it. Both public entry points run the same
 * sequence, the plain one with an empty task filter. The copy has to come first, because the next
 * step rewrites the original; an exception while copying skips everything after it. The two
 * clean-up steps catch their own standard exceptions and print them, so the success message speaks
 * for the copy alone. No state is kept between calls.
 */
#include "core/acl/acl_backup_utility.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <iostream>

#include "core/acl/acl_project_file_writer.h"
#include "core/acl/acl_project_lines.h"
#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"

namespace fernhollow {
namespace {

namespace fs = std::filesystem;

// Pads one-digit values: 7 gives "07", 12 stays "12".
std::string twoDigits(int value) {
    std::string text = value < 10 ? "0" : "";
    text += std::to_string(value);
    return text;
}

// The sink may be empty; calling an empty std::function would throw, so the message is dropped
// instead.
void tell(const AclBackupMessageSink& messages, AclBackupMessage::Kind kind, const std::string& text,
          std::chrono::milliseconds duration) {
    if (messages) messages({kind, text, duration});
}

}  // namespace

std::string BackupUtility::backupFileName(const std::string& projectPath, Clock::time_point now) {
    // Only the last extension goes: "Audit.v2.ACL" becomes "Audit.v2".
    std::string name = acl_project_lines::baseName(projectPath);
    // A name without an extension is kept whole.
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
    const std::time_t seconds = Clock::to_time_t(now);
    std::tm local{};
    // Fills the caller's own struct, unlike localtime, whose static buffer other threads may
    // overwrite.
    localtime_r(&seconds, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 125 means 2025 and month 2 is written "03".
    std::string year = std::to_string(local.tm_year + 1900);
    year.insert(0, year.size() < 4 ? 4 - year.size() : 0, '0');
    return name + " on " + year + twoDigits(local.tm_mon + 1) + twoDigits(local.tm_mday) + " at " +
           twoDigits(local.tm_hour) + twoDigits(local.tm_min) + twoDigits(local.tm_sec) + ".acl";
}

void BackupUtility::createAclProjectBackup(const std::string& projectPath, const AclBackupMessageSink& messages,
                                           Clock::time_point now) {
    createSelectiveAclProjectBackup(projectPath, messages, {}, now);
}

void BackupUtility::createSelectiveAclProjectBackup(const std::string& projectPath,
                                                    const AclBackupMessageSink& messages,
                                                    const std::vector<std::string>& taskNameFilter,
                                                    Clock::time_point now) {
    if (projectPath.empty()) return;
    try {
        // With an error code, a path that is missing or cannot be examined gives false instead of
        // an exception, so the call returns without a message.
        std::error_code missing;
        if (!fs::is_regular_file(projectPath, missing)) return;
        const fs::path folder = acl_project_lines::projectFolder(projectPath);
        const fs::path backupFolder = folder / kBackupFolderName;
        // An existing folder is no error here, so later backups reuse it.
        fs::create_directories(backupFolder);
        const std::string name = backupFileName(projectPath, now);
        const fs::path backup = backupFolder / name;
        AclProjectFileWriter::writeWhole(backup, acl_project_lines::readBytes(projectPath));
        std::cout << "ACL project backup created: " << backup.string() << '\n';
        std::cout << "🔧 Removing ^OPEN line from ACL project file" << '\n';
        _removeOpenLineFromAclProject(projectPath);
        _deleteSpecificTaskFilesFromProjectFolder(folder.string(), taskNameFilter);
        tell(messages, AclBackupMessage::Kind::information, "Backup created: " + name, std::chrono::seconds(2));
    } catch (const std::exception& error) {
        std::cout << "Error creating ACL project backup: " << error.what() << '\n';
        tell(messages, AclBackupMessage::Kind::warning, std::string("Warning: Could not create backup: ") + error.what(),
             std::chrono::seconds(3));
    }
}

void BackupUtility::_removeOpenLineFromAclProject(const std::string& projectFile) {
    try {
        // Bytes as they are: every kept line is written back unchanged, whatever its encoding.
        const auto lines = acl_project_lines::splitAtLineFeeds(acl_project_lines::readBytes(projectFile));
        std::vector<std::string> kept;
        std::copy_if(lines.begin(), lines.end(), std::back_inserter(kept), [](const std::string& line) {
            // Trimming serves the test only: an indented ^OPEN line is found too, while kept lines
            // hold their original blanks.
            return !config_text::startsWith(acl_project_lines::trimmed(line), "^OPEN");
        });
        std::cout << "🔍 ^OPEN line check: Original lines: " << lines.size() << ", Updated lines: " << kept.size()
                  << '\n';
        // Lines are only ever dropped, so equal counts mean nothing changed and the file is not
        // rewritten.
        if (kept.size() == lines.size()) {
            std::cout << "ℹ️ No ^OPEN lines found in ACL project file" << '\n';
            return;
        }
        AclProjectFileWriter::writeWhole(projectFile, acl_project_lines::joinLines(kept));
        std::cout << "✓ Removed " << (lines.size() - kept.size()) << " ^OPEN line(s) from ACL project file" << '\n';
    } catch (const std::exception& error) {
        std::cout << "Error removing ^OPEN line: " << error.what() << '\n';
    }
}

void BackupUtility::_deleteSpecificTaskFilesFromProjectFolder(const std::string& projectFolder,
                                                              const std::vector<std::string>& taskNameFilter) {
    // Matches "Task12.FIL" but not "Task12_Sales.FIL" or "MyTask1.FIL", so tables with names of
    // their own keep their data. Being static, it is built once.
    static const ConfigRegex taskDataFile(R"(^Task[0-9]+\.FIL$)");
    // One try spans the loop and the status log: the first exception ends the clean-up, and files
    // already deleted stay deleted.
    try {
        std::size_t deleted = 0;
        // Does not descend into subfolders, so the backup folder's contents are left alone.
        for (const auto& entry : fs::directory_iterator(projectFolder)) {
            if (!entry.is_regular_file()) continue;
            const std::string name = acl_project_lines::baseName(entry.path().string());
            if (!taskDataFile.matches(name)) continue;
            // The pattern guarantees the four characters of ".FIL" at the end; "Task12.FIL" is
            // looked up in the filter as "Task12".
            const std::string table = name.substr(0, name.size() - 4);
            if (!taskNameFilter.empty() &&
                std::find(taskNameFilter.begin(), taskNameFilter.end(), table) == taskNameFilter.end()) {
                continue;
            }
            fs::remove(entry.path());
            std::cout << "Deleted file: " << name << '\n';
            ++deleted;
        }
        // Outside the filter and not included in the count of deleted files.
        const fs::path statusLog = fs::path(projectFolder) / kStatusLogFileName;
        if (fs::exists(statusLog)) {
            fs::remove(statusLog);
            std::cout << "Deleted QXJ_Status.log file" << '\n';
        }
        if (deleted > 0) std::cout << "Deleted " << deleted << " Task*.FIL files from project folder" << '\n';
    } catch (const std::exception& error) {
        std::cout << "Error deleting Task*.FIL files: " << error.what() << '\n';
    }
}

}  // namespace fernhollow
