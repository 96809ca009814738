#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fernhollow {

class DuckDbManager;

// The pending command-log entries of the open project, in a small append-only file beside it
// ("<project>.cmdlog"). A logged statement's entry is written before the statement runs, so its
// pending row, its statement and its final row can share one DuckDB commit: a process killed
// mid-statement leaves the entry behind, and the next open of the project turns it into the
// pending row. The file is never synced: what write() returned survives a killed process in the
// page cache; a power cut that loses it also loses the uncommitted transaction it stood for.
//
// File format: a sequence of entries, each
//   "FHJ1"                      4 bytes, the entry marker
//   payload length              uint32, little endian
//   CRC-32 of the payload       uint32, little endian (zlib's crc32)
//   payload:
//     log_id                    int64, little endian
//     ts_utc                    int64, microseconds since 1970-01-01 UTC, little endian
//     source, command_text, flow_id, step_id
//                               each a uint32 byte count (0xFFFFFFFF: NULL) and that many UTF-8 bytes
// Reading stops at the first entry that is cut short or fails its checksum (a torn write): that
// tail is ignored with one printed line.
struct CommandLogJournalEntry {
    int64_t logId = 0;
    int64_t tsUtcMicros = 0;
    std::string source;
    std::string commandText;
    std::optional<std::string> flowId;
    std::optional<std::string> stepId;

    bool operator==(const CommandLogJournalEntry&) const = default;
};

class CommandLogJournal {
public:
    // The journal of a project file; empty for an in-memory database.
    static std::string pathFor(const std::string& projectPath);

    static std::string encode(const CommandLogJournalEntry& entry);
    // The whole entries of the file, in order; a torn or damaged tail is reported and dropped.
    static std::vector<CommandLogJournalEntry> read(const std::string& journalPath);

    // Entries with no command-log row become pending rows (one transaction), then the journal is
    // emptied. Never throws: a journal that cannot be replayed is kept for the next open.
    static void replayInto(DuckDbManager& gateway, const std::string& journalPath);

    explicit CommandLogJournal(std::string journalPath);
    ~CommandLogJournal();
    CommandLogJournal(const CommandLogJournal&) = delete;
    CommandLogJournal& operator=(const CommandLogJournal&) = delete;

    // Writes the entry whole (the file is opened on first use). False when it could not be written.
    bool append(const CommandLogJournalEntry& entry);
    // The last entry needs no replay any more (its rows committed, or they are written another way):
    // the journal is emptied unless an earlier entry must stay.
    void settle();
    // The last entry's rows could not be written: it stays for the next open to replay.
    void keep() { keepEntries_ = true; }

private:
    std::string path_;
    int fd_ = -1;
    bool holdsEntries_ = false;
    bool keepEntries_ = false;
    bool broken_ = false;  // a torn entry could not be cut off
};

}  // namespace fernhollow
