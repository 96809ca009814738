/*
 * Shrinks a DuckDB project file in two stages. compact first runs the SQL maintenance statements
 * and compares file sizes; if nothing was gained while free bytes remain, it hands over to the
 * rebuild. The rebuild copies the database into a file beside the project, closes the project,
 * swaps the two files by renaming and compares table row counts from before and after. Until that
 * comparison passes, the old file survives under its backup name, from which rollBack restores it.
 */
#include "core/project_items/project_compactor.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/project_session.h"
#include "core/sql_utils/column_type_utils.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/console_log.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {
namespace fs = std::filesystem;
namespace {

constexpr const char* kLog = "[ProjectProperties] ";
constexpr const char* kTargetAlias = "qxj_compact_target";

// Every table of the open database with its row count: what a rebuild must keep.
std::map<std::string, std::string> tableCounts(DuckDbManager& manager) {
    // Keys read "schema.table" and leave out the database name, so counts taken before and after
    // the file swap can be compared directly. Equal maps prove the same tables and row counts, not
    // the same cell values.
    std::map<std::string, std::string> counts;
    const auto rows = manager.query(
        "SELECT schema_name, table_name FROM duckdb_tables() WHERE database_name = current_database() "
        "AND NOT temporary ORDER BY schema_name, table_name");
    for (const auto& row : rows) {
        const std::string schema = dbValueText(row.value(0));
        const std::string table = dbValueText(row.value(1));
        const auto count = manager.query("SELECT count(*) FROM " + sqlQuoteIdentifier(schema) + "." +
                                         sqlQuoteIdentifier(table));
        counts[schema + "." + table] = dbValueText(count.front().value(0));
    }
    return counts;
}

// Errors land in ec and are dropped, and a missing path is no error. Code that depends on the path
// being gone has to check with exists afterwards.
void removeIfPresent(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
}

// Returns false as well when the status cannot be read, instead of throwing.
bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// Puts the previous file back. The backup is never deleted here: when it cannot be moved back,
// it stays where it is and the error names it.
void rollBack(DuckDbManager& manager, const std::string& projectPath, const std::string& backup) {
    try {
        // A failing close must not stop the restore, so its exception is swallowed.
        manager.closeProject(true);
    } catch (const std::exception&) {
    }
    if (!exists(backup)) return;
    // The rejected file is moved aside to free the project's name, and is deleted once the backup
    // is back in place.
    const std::string failed = projectPath + ".compact_failed";
    removeIfPresent(failed);
    removeIfPresent(failed + ".wal");
    std::error_code ec;
    if (exists(projectPath)) fs::rename(projectPath, failed, ec);
    // ec is set here when the rename above failed; deleting the file is the second way to free the
    // name.
    if (ec) fs::remove(projectPath, ec);
    // A write-ahead log of the fresh file must never be replayed onto the previous one.
    if (exists(projectPath + ".wal")) fs::rename(projectPath + ".wal", failed + ".wal", ec);
    // Looks at the disk rather than at ec, because either leftover would collide with the restored
    // file or be taken for its log.
    if (exists(projectPath) || exists(projectPath + ".wal")) {
        throw FernhollowException("Compaction failed and the previous database could not be put back; it is kept at " +
                                  backup);
    }
    fs::rename(backup, projectPath, ec);
    if (ec) {
        throw FernhollowException("Compaction failed and the previous database could not be put back; it is kept at " +
                                  backup + ": " + ec.message());
    }
    removeIfPresent(failed);
    removeIfPresent(failed + ".wal");
}

}  // namespace

std::string ProjectCompactor::freshFilePath(const std::string& projectPath) { return projectPath + ".compact_export"; }
std::string ProjectCompactor::backupFilePath(const std::string& projectPath) { return projectPath + ".compact_bak"; }

void ProjectCompactor::rebuildDatabaseFileForCompaction(DuckDbManager& manager, const std::string& projectPath,
                                                        const StepHook& hook) {
    // An empty std::function throws when called, so the hook is tested first.
    auto step = [&](const char* name) {
        if (hook) hook(name);
    };
    const std::string fresh = freshFilePath(projectPath);
    const std::string backup = backupFilePath(projectPath);
    manager.ensureOpen(projectPath);
    logTrace(logText(kLog, "Rebuild compact export path: ", fresh));
    if (exists(backup)) {
        // Either an earlier run could not finish or could not put the file back: that copy may be
        // the only good one, so it is left for the user to look at.
        throw FernhollowException("A backup from an earlier compaction is still at " + backup +
                                  ". Check the project, remove that file, then compact again.");
    }
    // Unlike a leftover backup, a leftover export is just a copy of a project that is still in
    // place, so it can be discarded.
    if (exists(fresh) || exists(fresh + ".wal")) {
        logTrace(logText(kLog, "Deleting stale compact export."));
        removeIfPresent(fresh);
        removeIfPresent(fresh + ".wal");
    }
    // Taken before the copy starts, as the reference for the check after reopening.
    const auto expected = tableCounts(manager);
    const std::string source = dbValueText(manager.query("SELECT current_database()").front().value(0));
    logTrace(logText(kLog, "Copying database contents into a fresh file..."));
    try {
        manager.execute("ATTACH " + duckDbSqlStringLiteral(fresh) + " AS " + kTargetAlias);
        manager.execute("COPY FROM DATABASE " + sqlQuoteIdentifier(source) + " TO " + kTargetAlias);
        // Brings the copied data into the main file: the swap renames that file alone and would
        // leave a .wal behind.
        manager.execute(std::string("CHECKPOINT ") + kTargetAlias);
        manager.execute(std::string("DETACH ") + kTargetAlias);
        step("copied");
    } catch (...) {
        try {
            // IF EXISTS covers failures before ATTACH and after DETACH, such as a throwing
            // "copied" hook. A failure here is swallowed so that the rethrow below reports the
            // original error.
            manager.execute(std::string("DETACH DATABASE IF EXISTS ") + kTargetAlias);
        } catch (const std::exception&) {
        }
        removeIfPresent(fresh);
        removeIfPresent(fresh + ".wal");
        throw;
    }
    logTrace(logText(kLog, "Closing DB before compact file replacement."));
    manager.closeProject();
    // A log that outlives the close may hold changes the main file lacks, and renaming the main
    // file would part the two. The project file has not been touched yet, so stopping here needs
    // no rollback.
    if (exists(projectPath + ".wal")) {
        removeIfPresent(fresh);
        throw FernhollowException("The project's write-ahead log could not be checkpointed; nothing was replaced.");
    }
    logTrace(logText(kLog, "Replacing original DB file with the compact copy."));
    fs::rename(projectPath, backup);  // throws with the project file still in place
    try {
        // From this rename on, the project's name may be missing or hold the unverified copy, so
        // each std::exception in this block leads to rollBack.
        fs::rename(fresh, projectPath);
        step("swapped");
        manager.openProject(projectPath);
        step("reopened");
        if (tableCounts(manager) != expected) {
            throw FernhollowException("The compacted copy does not hold the same tables and rows.");
        }
        // Closed inside the try, so a failing close still finds the backup.
        manager.closeProject();
    } catch (const std::exception& error) {
        logTrace(logText(kLog, "Compaction failed. Attempting rollback: ", error.what()));
        // If rollBack throws, its message naming the backup replaces the original error.
        rollBack(manager, projectPath, backup);
        // Still present when the second rename failed; after a completed swap there is nothing
        // left under this name.
        removeIfPresent(fresh);
        throw;
    }
    // A backup that cannot be deleted raises no error here, but the next rebuild will refuse to
    // start because of it.
    removeIfPresent(backup);
    logTrace(logText(kLog, "Compaction completed successfully."));
}

ProjectCompactor::Outcome ProjectCompactor::compact(DuckDbManager& manager, const std::string& projectPath,
                                                    const DatabaseSizeStats& before, const StepHook& hook) {
    Outcome outcome;
    outcome.before = before;
    // Must be read before the first ProjectSession, which may itself open the project.
    const bool wasOpen = manager.isOpen() && manager.currentPath() &&
                         DuckDbManager::samePath(*manager.currentPath(), DuckDbManager::normalizePath(projectPath));
    {
        ProjectSession session(manager, projectPath);
        logTrace(logText(kLog, "Executing CHECKPOINT before VACUUM..."));
        manager.execute("CHECKPOINT;");
        logTrace(logText(kLog, "Executing VACUUM..."));
        manager.execute("VACUUM;");
        logTrace(logText(kLog, "Executing CHECKPOINT after VACUUM..."));
        manager.execute("CHECKPOINT;");
    }
    auto reclaimedSince = [&](const DatabaseSizeStats& after) {
        // A file that grew counts as 0 reclaimed: 10 MB before and 12 MB after gives 0, not -2 MB.
        return std::clamp<int64_t>(before.totalBytes - after.totalBytes, 0, int64_t{1} << 62);
    };
    // The compaction opens the project for its own reading when the steps left it closed.
    auto statsNow = [&] {
        ProjectSession session(manager, projectPath);
        return DatabaseSizeStatsReader::load(manager, projectPath);
    };
    outcome.after = statsNow();
    outcome.reclaimed = reclaimedSince(outcome.after);
    // With 100 MB before and after and 40 MB free, the rebuild runs; a drop to 99 MB, or no free
    // bytes, skips it.
    if (outcome.reclaimed == 0 && outcome.after.freeBytes > 0) {
        logTrace(logText(kLog, "VACUUM reclaimed 0 bytes with free space still present. Starting file rebuild compaction..."));
        rebuildDatabaseFileForCompaction(manager, projectPath, hook);
        outcome.rebuilt = true;
        // Sizes are read again and still measured against the original before, so the result
        // covers both stages.
        outcome.after = statsNow();
        outcome.reclaimed = reclaimedSince(outcome.after);
        logTrace(logText(kLog, "Rebuild compaction complete. Reclaimed bytes after rebuild: ", outcome.reclaimed));
    }
    // The rebuild ends with the project closed, so a caller that had it open gets it reopened
    // here.
    if (wasOpen) {
        logTrace(logText(kLog, "Restoring open connection to compacted DB."));
        manager.ensureOpen(projectPath);
    }
    return outcome;
}

}  // namespace fernhollow
