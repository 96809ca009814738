#pragma once

#include <cstddef>
#include <vector>

#include "core/duckdb/command_log_journal.h"

namespace fernhollow {

class SqlGateway;

// The finished command-log rows of logged statements that committed on their own, held until they
// are written several at a time with the provenance their statements call for, in one commit. Each
// is in the journal too, so a killed process loses none of them.
class DeferredCommandLog {
public:
    // How many rows are held before they are written.
    static constexpr size_t kBatchRows = 64;

    // The entry must hold its outcome.
    void add(CommandLogJournalEntry entry) { entries_.push_back(std::move(entry)); }
    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }
    // True while write() runs: what it runs must not ask for another write.
    bool writing() const { return writing_; }

    // Writes every held row and the provenance in one transaction. When that fails, each row is written
    // on its own (a row whose log id is taken under the next free id) and what still fails is printed.
    // Returns false when some row could not be written at all. Never throws; holds nothing after.
    bool write(SqlGateway& gateway);

private:
    bool writeOneByOne(SqlGateway& gateway);

    std::vector<CommandLogJournalEntry> entries_;
    bool writing_ = false;
};

}  // namespace fernhollow
