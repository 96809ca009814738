#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <duckdb.h>

namespace fernhollow {

// What a finished command-log row records of its statement.
struct CommandLogOutcome {
    int64_t durationMs = 0;
    std::optional<std::string> resultSummary;
    std::optional<int64_t> rowsAffected;
    std::string status;
    std::optional<std::string> errorMessage;
    std::optional<std::string> resultHash;

    bool operator==(const CommandLogOutcome&) const = default;
};

// A logged statement as the command-log journal keeps it (see CommandLogJournal for the file).
struct CommandLogJournalOutcome {
    CommandLogOutcome row;
    std::optional<std::string> scriptId;  // what provenance keeps of a script's statement
    std::vector<duckdb_statement_type> statementTypes;

    bool operator==(const CommandLogJournalOutcome&) const = default;
};

struct CommandLogJournalEntry {
    int64_t logId = 0;
    int64_t tsUtcMicros = 0;
    std::string source{};
    std::string commandText{};
    std::optional<std::string> flowId{};
    std::optional<std::string> stepId{};
    // Known once the statement ended.
    std::optional<CommandLogJournalOutcome> outcome{};

    bool operator==(const CommandLogJournalEntry&) const = default;
};

}  // namespace fernhollow
