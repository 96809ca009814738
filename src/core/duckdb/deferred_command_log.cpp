/*
 * Writes the held command-log entries in one transaction together with the provenance of those
 * that succeeded, and falls back to one row at a time when that throws. write() is the way in, and
 * writeOneByOne() is its fallback. A WriteScope in write() spans both, so the writing flag stays
 * set and the entries stay readable until the fallback is done.
 */
#include "core/duckdb/deferred_command_log.h"

#include "core/duckdb/console_print.h"
#include "core/duckdb/sql_gateway.h"
#include "core/duckdb/sql_logger.h"
#include "core/duckdb/table_metadata_registry.h"

namespace fernhollow {
namespace {

// Clears what was held however the write ends.
class WriteScope {
public:
    WriteScope(bool& writing, std::vector<CommandLogJournalEntry>& entries) : writing_(writing), entries_(entries) {
        writing_ = true;
    }
    ~WriteScope() {
        writing_ = false;
        entries_.clear();
    }
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;

private:
    bool& writing_;
    std::vector<CommandLogJournalEntry>& entries_;
};

// An entry without an outcome counts as not succeeded.
bool succeeded(const CommandLogJournalEntry& entry) { return entry.outcome && entry.outcome->row.status == "success"; }

}  // namespace

bool DeferredCommandLog::write(SqlGateway& gateway) {
    if (entries_.empty()) return true;
    WriteScope scope(writing_, entries_);
    std::vector<LoggedSqlProvenance> provenance;
    for (const auto& entry : entries_) {
        if (succeeded(entry)) provenance.push_back(CommandLogJournal::provenanceOf(entry));
    }
    try {
        runInTransaction(gateway, [&] {
            SqlLogger(gateway).insertFinishedRows(entries_);
            TableMetadataRegistry::syncAfterLoggedSqlBatch(gateway, provenance);
        });
        return true;
    } catch (const std::exception& error) {
        consolePrint("Warning: Failed to write " + std::to_string(entries_.size()) +
                     " command log rows together, writing them one by one: " + error.what());
    }
    return writeOneByOne(gateway);
}

bool DeferredCommandLog::writeOneByOne(SqlGateway& gateway) {
    SqlLogger logger(gateway);
    bool allWritten = true;
    for (const auto& held : entries_) {
        // A copy, so that retries can raise its logId while held.logId keeps the first id for the
        // warning.
        CommandLogJournalEntry entry = held;
        std::string lastError;
        // The log id may be taken (a clock set back): the writers leave the next few ids free.
        for (int attempt = 0; attempt < 8; ++attempt, ++entry.logId) {
            // With held id 100 the tries use 100 to 107. Any exception leads to the next try, not
            // just a taken id.
            try {
                logger.insertFinishedRows({entry});
                lastError.clear();
                break;
            } catch (const std::exception& error) {
                lastError = error.what();
            }
        }
        if (!lastError.empty()) {
            consolePrint("Warning: Failed to log after command (logId=" + std::to_string(held.logId) + "): " + lastError);
            allWritten = false;
        }
        // Provenance follows the statement, logged or not.
        if (!succeeded(entry)) continue;
        // After a successful retry, entry carries the id its row was written under. A failure here
        // is printed but leaves allWritten alone, which speaks only for log rows.
        try {
            TableMetadataRegistry::syncAfterLoggedSqlBatch(gateway, {CommandLogJournal::provenanceOf(entry)});
        } catch (const std::exception& error) {
            consolePrint(std::string("Warning: Failed to sync table metadata: ") + error.what());
        }
    }
    return allWritten;
}

}  // namespace fernhollow
