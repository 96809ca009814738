#pragma once

#include <functional>
#include <string>

#include "core/project_items/database_size_stats.h"

namespace fernhollow {

class DuckDbManager;

// Compaction of a project database: CHECKPOINT, VACUUM, CHECKPOINT, and, when that gives nothing
// back while free blocks remain, a rebuild into a fresh file. The project always keeps a good copy:
// the previous file is removed only after the fresh one is in place and holds every table with the
// same rows; any failure before that puts the previous file back unchanged.
class ProjectCompactor {
public:
    struct Outcome {
        DatabaseSizeStats before;
        DatabaseSizeStats after;
        int64_t reclaimed = 0;
        bool rebuilt = false;
    };
    // Called at the named steps of a rebuild ("copied", "swapped", "reopened"); a hook that throws
    // makes the step fail. Tests use it to force a failure.
    using StepHook = std::function<void(const std::string& step)>;

    static std::string freshFilePath(const std::string& projectPath);   // <project>.compact_export
    static std::string backupFilePath(const std::string& projectPath);  // <project>.compact_bak

    // Leaves the project open when it was open before, closed otherwise.
    static Outcome compact(DuckDbManager& manager, const std::string& projectPath, const DatabaseSizeStats& before,
                           const StepHook& hook = {});
    // Errors propagate after the rollback; the project is closed afterwards.
    static void rebuildDatabaseFileForCompaction(DuckDbManager& manager, const std::string& projectPath,
                                                 const StepHook& hook = {});
};

}  // namespace fernhollow
