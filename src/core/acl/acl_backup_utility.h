#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace fernhollow {

// A message for the view that asked for a backup: a blue information bar or an orange warning,
// shown for the given time.
struct AclBackupMessage {
    enum class Kind { information, warning };
    Kind kind = Kind::information;
    std::string text;
    std::chrono::milliseconds duration{0};
};
using AclBackupMessageSink = std::function<void(const AclBackupMessage&)>;

// Secures and clears an ACL project before the ACL program runs a generated script: a copy of
// the project file in "Fernhollow Backups" beside it, the ^OPEN lines taken out of the project
// file, the data files of default-named task tables and the old status log deleted. Nothing here
// stops the caller's run: failures end in a warning or a printed line.
class BackupUtility {
public:
    BackupUtility() = delete;

    static constexpr const char* kBackupFolderName = "Fernhollow Backups";
    static constexpr const char* kStatusLogFileName = "QXJ_Status.log";

    using Clock = std::chrono::system_clock;

    static void createAclProjectBackup(const std::string& projectPath, const AclBackupMessageSink& messages,
                                       Clock::time_point now = Clock::now());
    // An empty filter means every task data file; the status log goes whatever the filter holds.
    static void createSelectiveAclProjectBackup(const std::string& projectPath, const AclBackupMessageSink& messages,
                                                const std::vector<std::string>& taskNameFilter,
                                                Clock::time_point now = Clock::now());

    // "<name without its last extension> on YYYYMMDD at HHMMSS.acl" in local time.
    static std::string backupFileName(const std::string& projectPath, Clock::time_point now);
    static void _removeOpenLineFromAclProject(const std::string& projectFile);
    static void _deleteSpecificTaskFilesFromProjectFolder(const std::string& projectFolder,
                                                          const std::vector<std::string>& taskNameFilter);
};

}  // namespace fernhollow
