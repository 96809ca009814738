/*
 * Encodes logged SQL statements and their outcomes as checksummed binary records, appends them to
 * a file and turns that file back into command_log rows. When writing, an encoder builds the
 * payload, record() puts the header before it and appendBytes() hands both to the descriptor;
 * settle() empties the file. When reading, read() checks each header, decodes through
 * PayloadReader and joins outcomes to entries by log id, and replayInto() stores the result.
 * Payloads carry no field tags, so each encoder and its decoder must handle the same fields in the
 * same order.
 */
#include "core/duckdb/command_log_journal.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <utility>

#include "core/duckdb/console_print.h"
#include "core/duckdb/sql_gateway.h"
#include "core/duckdb/sql_logger.h"
#include "core/duckdb/table_metadata_registry.h"

namespace fernhollow {
namespace {

// Lists of characters, not string literals, keep both arrays at four bytes without a terminating
// zero, so sizeof gives exactly the bytes that go to the file.
constexpr char kMarker[4] = {'F', 'H', 'J', '1'};
constexpr char kOutcomeMarker[4] = {'F', 'H', 'J', '2'};
// Marker, length and checksum take 4 + 4 + 4 bytes; the payload starts right behind them.
constexpr size_t kHeaderSize = 12;
// Written in place of a byte count, this keeps a null text apart from an empty one, whose count is
// 0.
constexpr uint32_t kNullText = 0xFFFFFFFFu;

// Shifting puts the lowest byte first whatever the machine's own byte order: 300 (0x0000012C)
// becomes 2C 01 00 00.
void putU32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The value is shifted as unsigned bits, so negative numbers survive the trip: -1 becomes eight FF
// bytes, and PayloadReader::i64 casts them back to -1.
void putI64(std::string& out, int64_t value) {
    const auto bits = static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

void putText(std::string& out, const std::optional<std::string>& text) {
    if (!text) return putU32(out, kNullText);
    putU32(out, static_cast<uint32_t>(text->size()));
    out += *text;
}

// The number follows only a presence word of 1, so a null takes 4 bytes and a value 12.
void putOptionalI64(std::string& out, const std::optional<int64_t>& value) {
    putU32(out, value ? 1 : 0);
    if (value) putI64(out, *value);
}

// The inner call with a null buffer yields zlib's starting value, which the outer call carries on
// over the data.
uint32_t checksum(const char* data, size_t size) {
    return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data),
                                       static_cast<uInt>(size)));
}

// Taking the marker as a reference to an array keeps its size known; as a pointer, sizeof would
// give the pointer's size. The checksum covers the payload alone: read() compares the marker
// itself and tests the length against the bytes left.
std::string record(const char (&marker)[4], const std::string& payload) {
    std::string out(marker, sizeof marker);
    putU32(out, static_cast<uint32_t>(payload.size()));
    putU32(out, checksum(payload.data(), payload.size()));
    return out + payload;
}

// Reads the fields of one payload; false when they do not fill it exactly.
class PayloadReader {
public:
    PayloadReader(const char* data, size_t size) : data_(data), size_(size) {}
    bool u32(uint32_t& value) {
        // Each read checks the bytes left before it moves at_, so at_ never passes size_ and this
        // unsigned subtraction cannot wrap around.
        if (size_ - at_ < 4) return false;
        value = 0;
        // The cast to unsigned char comes first because plain char may be signed: a byte of FF
        // would otherwise widen to 0xFFFFFFFF and fill the higher bits too.
        for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<unsigned char>(data_[at_ + i])) << (8 * i);
        at_ += 4;
        return true;
    }
    bool i64(int64_t& value) {
        if (size_ - at_ < 8) return false;
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(static_cast<unsigned char>(data_[at_ + i])) << (8 * i);
        at_ += 8;
        value = static_cast<int64_t>(bits);
        return true;
    }
    bool text(std::optional<std::string>& value) {
        uint32_t length = 0;
        if (!u32(length)) return false;
        // Tested before the bounds check, which would otherwise take the null mark for a huge byte
        // count and refuse the payload.
        if (length == kNullText) {
            value.reset();
            return true;
        }
        if (size_ - at_ < length) return false;
        value = std::string(data_ + at_, length);
        at_ += length;
        return true;
    }
    bool optionalI64(std::optional<int64_t>& value) {
        uint32_t present = 0;
        // Words other than 0 and 1 are refused, so bytes that belong to another field are less
        // likely to pass as a presence mark.
        if (!u32(present) || present > 1) return false;
        value.reset();
        if (!present) return true;
        int64_t number = 0;
        if (!i64(number)) return false;
        value = number;
        return true;
    }
    bool done() const { return at_ == size_; }

private:
    // Borrowed: the caller's buffer must outlive the reader. Texts are copied out, so decoded
    // values do not depend on it.
    const char* data_;
    size_t size_;
    size_t at_ = 0;
};

std::optional<CommandLogJournalEntry> decodePayload(const char* data, size_t size) {
    PayloadReader reader(data, size);
    CommandLogJournalEntry entry;
    std::optional<std::string> source, command;
    // The chain reads in the order encode() wrote and stops at the first failure. The format
    // allows null for each text, but source and command text are plain strings in the entry, so a
    // null in either rejects the payload.
    if (!reader.i64(entry.logId) || !reader.i64(entry.tsUtcMicros) || !reader.text(source) || !reader.text(command) ||
        !reader.text(entry.flowId) || !reader.text(entry.stepId) || !reader.done() || !source || !command)
        return std::nullopt;
    entry.source = std::move(*source);
    entry.commandText = std::move(*command);
    return entry;
}

// Carries the log id beside the outcome, which has no id of its own; read() needs it to find the
// entry.
struct DecodedOutcome {
    int64_t logId = 0;
    CommandLogJournalOutcome outcome;
};

std::optional<DecodedOutcome> decodeOutcomePayload(const char* data, size_t size) {
    PayloadReader reader(data, size);
    DecodedOutcome decoded;
    // A reference into decoded, so the row fields read below are already in place when it is
    // returned. Only status goes through a local optional, since a null there rejects the payload.
    SqlLogger::Outcome& row = decoded.outcome.row;
    std::optional<std::string> status;
    uint32_t kinds = 0;
    // Each statement kind takes 8 bytes, so an 80-byte payload cannot hold more than 10. The last
    // test refuses a larger count before the loop starts to grow the vector.
    if (!reader.i64(decoded.logId) || !reader.i64(row.durationMs) || !reader.optionalI64(row.rowsAffected) ||
        !reader.text(status) || !status || !reader.text(row.resultSummary) || !reader.text(row.errorMessage) ||
        !reader.text(row.resultHash) || !reader.text(decoded.outcome.scriptId) || !reader.u32(kinds) ||
        kinds > size / 8)
        return std::nullopt;
    row.status = std::move(*status);
    for (uint32_t i = 0; i < kinds; ++i) {
        int64_t kind = 0;
        if (!reader.i64(kind)) return std::nullopt;
        decoded.outcome.statementTypes.push_back(static_cast<duckdb_statement_type>(kind));
    }
    if (!reader.done()) return std::nullopt;
    return decoded;
}

}  // namespace

// An empty result means no journal: appendBytes() and replayInto() both return at once for an
// empty path. A project "a.db" gets "a.db.cmdlog", while ":memory:x" gets none.
std::string CommandLogJournal::pathFor(const std::string& projectPath) {
    if (projectPath.empty() || projectPath == ":memory:" || projectPath.starts_with(":memory:")) return {};
    return projectPath + ".cmdlog";
}

// The entry's outcome field is not written here; it travels in its own record, which read() joins
// back by log id.
std::string CommandLogJournal::encode(const CommandLogJournalEntry& entry) {
    std::string payload;
    putI64(payload, entry.logId);
    putI64(payload, entry.tsUtcMicros);
    putText(payload, entry.source);
    putText(payload, entry.commandText);
    putText(payload, entry.flowId);
    putText(payload, entry.stepId);
    return record(kMarker, payload);
}

std::string CommandLogJournal::encodeOutcome(int64_t logId, const CommandLogJournalOutcome& outcome) {
    std::string payload;
    putI64(payload, logId);
    putI64(payload, outcome.row.durationMs);
    putOptionalI64(payload, outcome.row.rowsAffected);
    putText(payload, outcome.row.status);
    putText(payload, outcome.row.resultSummary);
    putText(payload, outcome.row.errorMessage);
    putText(payload, outcome.row.resultHash);
    putText(payload, outcome.scriptId);
    // The count goes before the kinds so that the decoder knows how many to read before it checks
    // that the payload is used up.
    putU32(payload, static_cast<uint32_t>(outcome.statementTypes.size()));
    for (const auto kind : outcome.statementTypes) putI64(payload, static_cast<int64_t>(kind));
    return record(kOutcomeMarker, payload);
}

std::vector<CommandLogJournalEntry> CommandLogJournal::read(const std::string& journalPath) {
    std::ifstream file(journalPath, std::ios::binary);
    // A file that cannot be opened yields no bytes, and so an empty result.
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<CommandLogJournalEntry> entries;
    size_t at = 0;
    while (at < bytes.size()) {
        bool whole = false;
        if (bytes.size() - at >= kHeaderSize) {
            const bool isEntry = std::memcmp(bytes.data() + at, kMarker, sizeof kMarker) == 0;
            const bool isOutcome = std::memcmp(bytes.data() + at, kOutcomeMarker, sizeof kOutcomeMarker) == 0;
            // These eight bytes hold exactly the length and the checksum, so the two reads below
            // cannot fail and their results are not tested.
            PayloadReader header(bytes.data() + at + 4, 8);
            uint32_t length = 0, sum = 0;
            header.u32(length);
            header.u32(sum);
            const char* payload = bytes.data() + at + kHeaderSize;
            // The length test must stand before the checksum, which would otherwise read past the
            // buffer. With 50 bytes left, 38 remain after the header, so a length of 40 ends the
            // reading.
            if ((isEntry || isOutcome) && bytes.size() - at - kHeaderSize >= length && checksum(payload, length) == sum) {
                if (isEntry) {
                    if (auto entry = decodePayload(payload, length)) {
                        entries.push_back(std::move(*entry));
                        whole = true;
                    }
                } else if (auto decoded = decodeOutcomePayload(payload, length)) {
                    // An outcome follows its own entry; one without it adds nothing.
                    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
                        // The search goes from the newest entry back, so if a log id occurs twice
                        // the outcome joins the nearest one before it.
                        if (it->logId != decoded->logId) continue;
                        it->outcome = std::move(decoded->outcome);
                        break;
                    }
                    // Set even when no entry matched, so a lone outcome is stepped over and not
                    // taken for a damaged tail.
                    whole = true;
                }
                if (whole) at += kHeaderSize + length;
            }
        }
        // Also reached when the checksum fits but the fields do not decode. The next record can
        // only be found through this one's length, so reading cannot go on. Since at moves only
        // past whole records, it still points at the first bad byte.
        if (!whole) {
            consolePrint("Command log journal " + journalPath + ": ignored a torn or damaged tail of " +
                         std::to_string(bytes.size() - at) + " bytes at byte " + std::to_string(at));
            break;
        }
    }
    return entries;
}

// Script id and statement kinds are known only from the outcome, so they are added when there is
// one. replayInto() calls this just for outcomes with status "success".
LoggedSqlProvenance CommandLogJournal::provenanceOf(const CommandLogJournalEntry& entry) {
    LoggedSqlProvenance provenance{entry.flowId, std::nullopt, entry.source, entry.commandText, {}, entry.tsUtcMicros};
    if (entry.outcome) {
        provenance.scriptId = entry.outcome->scriptId;
        for (const auto kind : entry.outcome->statementTypes) provenance.statements.push_back(makeStatementInfo(kind));
    }
    return provenance;
}

void CommandLogJournal::replayInto(SqlGateway& gateway, const std::string& journalPath) {
    std::error_code ec;
    // The error_code form does not throw on a file system error; it returns false, and the journal
    // counts as absent.
    if (journalPath.empty() || !std::filesystem::exists(journalPath, ec)) return;
    const auto entries = read(journalPath);
    try {
        // A file without one whole entry needs no transaction but is still emptied below.
        if (!entries.empty()) {
            // An exception in here skips the emptying and lands in the catch, so the entries
            // remain for another try.
            runInTransaction(gateway, [&] {
                auto text = [](const std::optional<std::string>& value) { return value ? DbValue(*value) : DbValue(); };
                std::vector<LoggedSqlProvenance> provenance;
                SqlLogger logger(gateway);
                for (const auto& entry : entries) {
                    // The log id is the key: an entry whose row exists (or was replayed before) adds nothing,
                    // and its provenance committed with that row.
                    if (entry.outcome) {
                        // A result of 1 for this single entry means its row is new. A failed
                        // statement gets its row too, but no provenance.
                        if (logger.insertFinishedRows({entry}, true) == 1 && entry.outcome->row.status == "success")
                            provenance.push_back(provenanceOf(entry));
                        continue;
                    }
                    // Without an outcome the statement's end is unknown, so the row goes in as
                    // pending. markInterruptedRows() must therefore run after the replay, or these
                    // rows would stay pending until a later call.
                    gateway.executeParameterized(
                        "command_log journal replay",
                        "INSERT INTO qxj_meta.command_log (log_id, ts_utc, flow_id, step_id, engine, command_text, "
                        "source, status) VALUES ($1, " + commandLogTimestampSql("$2") +
                            ", $3, $4, 'duckdb', $5, $6, 'pending') ON CONFLICT (log_id) DO NOTHING",
                        {entry.logId, entry.tsUtcMicros, text(entry.flowId), text(entry.stepId), entry.commandText,
                         entry.source});
                }
                TableMetadataRegistry::syncAfterLoggedSqlBatch(gateway, provenance);
            });
        }
        // Emptied only after the transaction has returned: if the process ends between the two,
        // the same entries are replayed again and their log ids keep them from adding second rows.
        std::filesystem::resize_file(journalPath, 0, ec);
        if (ec) consolePrint("Command log journal " + journalPath + " could not be emptied: " + ec.message());
    } catch (const std::exception& error) {
        consolePrint("Warning: the command log journal " + journalPath + " was kept for the next open: " +
                     error.what());
    }
}

namespace {
// Guards interruptedAtOpen, which markInterruptedRows() fills and takeInterruptedAtOpen() empties,
// so the two may run on different threads.
std::mutex interruptedMutex;
CommandLogJournal::InterruptedAtOpen interruptedAtOpen;
}  // namespace

CommandLogJournal::InterruptedAtOpen CommandLogJournal::takeInterruptedAtOpen() {
    std::lock_guard lock(interruptedMutex);
    // Leaves a default value behind, so a second call gets an empty path and 0 until rows are
    // marked again.
    return std::exchange(interruptedAtOpen, {});
}

void CommandLogJournal::markInterruptedRows(SqlGateway& gateway) {
    const char* warning = "Warning: interrupted command log rows could not be marked: ";
    try {
        // A read first: a project's catalog listed on every open costs more, and the update is rarely needed.
        const auto pending = gateway.query("SELECT count(*) FROM qxj_meta.command_log WHERE status = 'pending'");
        if (pending.empty() || dbValueText(pending.front().value(0)) == "0") return;
    } catch (const std::exception& error) {
        // The count failed, so the catalog decides whether the table is missing, which is silent,
        // or something else went wrong. If this query fails too, its error is dropped and the
        // first one is printed.
        try {
            // A project without the log has nothing to mark.
            const auto known = gateway.query(
                "SELECT count(*) FROM duckdb_tables() WHERE schema_name = 'qxj_meta' AND table_name = 'command_log'");
            if (known.empty() || dbValueText(known.front().value(0)) == "0") return;
        } catch (const std::exception&) {
        }
        consolePrint(warning + std::string(error.what()));
        return;
    }
    try {
        const int64_t marked = gateway.executeParameterized(
            "command_log interrupted rows",
            "UPDATE qxj_meta.command_log SET status = 'error', error_message = $1 WHERE status = 'pending'",
            {DbValue(std::string(kInterruptedMessage))});
        // When nothing was marked, an earlier result that has not been taken yet stays in place.
        if (marked > 0) {
            logInfo("Command log: " + std::to_string(marked) + " interrupted statement(s) marked");
            std::lock_guard lock(interruptedMutex);
            interruptedAtOpen = {gateway.currentPath().value_or(""), static_cast<long long>(marked)};
        }
    } catch (const std::exception& error) {
        consolePrint(warning + std::string(error.what()));
    }
}

CommandLogJournal::CommandLogJournal(std::string journalPath) : path_(std::move(journalPath)) {}

CommandLogJournal::~CommandLogJournal() {
    if (fd_ >= 0) ::close(fd_);
    // An empty journal is no clutter left beside the project.
    std::error_code ec;
    // The error_code forms keep the destructor from throwing. On failure file_size returns the
    // largest value, not 0, so a file whose size is unknown is not removed.
    if (!path_.empty() && std::filesystem::exists(path_, ec) && std::filesystem::file_size(path_, ec) == 0 && !ec)
        std::filesystem::remove(path_, ec);
}

bool CommandLogJournal::append(const CommandLogJournalEntry& entry) { return appendBytes(encode(entry)); }

// The entry itself must have been appended before, because read() looks for it only among earlier
// records.
bool CommandLogJournal::appendOutcome(int64_t logId, const CommandLogJournalOutcome& outcome) {
    return appendBytes(encodeOutcome(logId, outcome));
}

bool CommandLogJournal::appendBytes(const std::string& bytes) {
    if (path_.empty() || broken_) return false;
    // A failed open leaves fd_ negative, so the next append tries again. O_APPEND puts each write
    // at the current end, also after settle() has cut the file to zero.
    if (fd_ < 0) fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) return false;
    // The end before the write is where a short write is cut back to: with 500 bytes in the file
    // and 30 of 80 written, truncating to 500 removes the partial record and later appends stay
    // readable.
    const off_t before = ::lseek(fd_, 0, SEEK_END);
    // One write: a kill cannot split it, only a power cut can tear it (and the reader drops a torn tail).
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written == static_cast<ssize_t>(bytes.size())) {
        holdsEntries_ = true;
        return true;
    }
    // A short write leaves a tail the reader ignores, so no later record may follow it: unless that tail
    // can be cut off again, the journal is written no more.
    if (written > 0 && (before < 0 || ::ftruncate(fd_, before) != 0)) broken_ = true;
    return false;
}

void CommandLogJournal::settle() {
    // keepEntries_ is never reset, so after keep() this object no longer empties the file. If the
    // truncation below fails, holdsEntries_ stays true and the next call tries again.
    if (fd_ < 0 || !holdsEntries_ || keepEntries_) return;
    if (::ftruncate(fd_, 0) == 0) holdsEntries_ = false;
}

}  // namespace fernhollow
