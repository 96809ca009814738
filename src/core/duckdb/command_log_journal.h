#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <duckdb.h>

#include "core/duckdb/command_log_journal_entry.h"
#include "core/duckdb/table_metadata_registry.h"

namespace fernhollow {

class SqlGateway;

// The command-log entries of the open project's latest logged statements, in a small append-only
// file beside it ("<project>.cmdlog"). A logged statement's entry is written before the statement
// runs and its outcome when it ends; the statement commits on its own, and its finished row is
// written later with others in one commit. A process killed mid-statement leaves the entry behind,
// and the next open turns it into the pending row; one killed after the statement leaves the
// outcome too, and the next open writes the finished row (and the statement's provenance). The
// file is never synced: what write() returned survives a killed process in the page cache.
//
// File format: a sequence of records, each
//   marker                      4 bytes: "FHJ1" an entry, "FHJ2" the outcome of an earlier entry
//   payload length              uint32, little endian
//   CRC-32 of the payload       uint32, little endian (zlib's crc32)
//   entry payload:
//     log_id                    int64, little endian
//     ts_utc                    int64, microseconds since 1970-01-01 UTC, little endian
//     source, command_text, flow_id, step_id
//                               each a uint32 byte count (0xFFFFFFFF: NULL) and that many UTF-8 bytes
//   outcome payload:
//     log_id, duration_ms       int64 each
//     rows_affected             uint32 1 and an int64, or uint32 0 (NULL)
//     status, result_summary, error_message, hash_of_result, script_id
//                               texts as above
//     statement kinds           uint32 count, then each duckdb_statement_type as an int64
// Reading stops at the first record that is cut short or fails its checksum (a torn write): that
// tail is ignored with one printed line.
class CommandLogJournal {
public:
    // The journal of a project file; empty for an in-memory database.
    static std::string pathFor(const std::string& projectPath);

    static std::string encode(const CommandLogJournalEntry& entry);
    static std::string encodeOutcome(int64_t logId, const CommandLogJournalOutcome& outcome);
    // The whole entries of the file, in order, each with its outcome when the file holds one; a torn or
    // damaged tail is reported and dropped.
    static std::vector<CommandLogJournalEntry> read(const std::string& journalPath);
    // The provenance an entry's successful statement calls for.
    static LoggedSqlProvenance provenanceOf(const CommandLogJournalEntry& entry);

    // Entries with no command-log row become their rows (one transaction): finished rows with their
    // provenance where the outcome was written, pending rows where it was not. Then the journal is
    // emptied. Never throws: a journal that cannot be replayed is kept for the next open.
    static void replayInto(SqlGateway& gateway, const std::string& journalPath);
    // On open, with the file's lock held, no statement of another process is under way: a row still
    // pending belongs to a process that ended during it. It becomes an error row that says so, so the
    // command log shows that the run was cut off. Never throws (a project without a log is left alone).
    static void markInterruptedRows(SqlGateway& gateway);
    // How many rows the last open marked, and whose project it was; read once by the window, which
    // tells the user that the last session was cut off.
    struct InterruptedAtOpen {
        std::string projectPath;
        long long statements = 0;
    };
    static InterruptedAtOpen takeInterruptedAtOpen();
    static constexpr const char* kInterruptedMessage =
        "Interrupted: the application ended before this statement finished";

    explicit CommandLogJournal(std::string journalPath);
    ~CommandLogJournal();
    CommandLogJournal(const CommandLogJournal&) = delete;
    CommandLogJournal& operator=(const CommandLogJournal&) = delete;

    // Writes the entry whole (the file is opened on first use). False when it could not be written.
    bool append(const CommandLogJournalEntry& entry);
    bool appendOutcome(int64_t logId, const CommandLogJournalOutcome& outcome);
    // Every entry's rows are committed, or written another way: the journal is emptied unless an entry
    // must stay.
    void settle();
    // Some entry's rows could not be written: the journal stays for the next open to replay.
    void keep() { keepEntries_ = true; }

private:
    bool appendBytes(const std::string& bytes);

    std::string path_;
    int fd_ = -1;
    bool holdsEntries_ = false;
    bool keepEntries_ = false;
    bool broken_ = false;  // a torn record could not be cut off
};

}  // namespace fernhollow
