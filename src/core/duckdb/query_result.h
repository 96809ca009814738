#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/duckdb/db_row_block.h"

namespace fernhollow {

// Result of DuckDbManager::runLoggedCommand.
struct QueryResult {
    DbBlockRows rows;           // rows of a query, as it streamed; empty for other statements or
                                // when the caller kept none
    int64_t rowsAffected = 0;   // rows returned by a query (kept or not), 0 for any other statement
    int64_t elapsedMs = 0;      // milliseconds around the statement alone
    std::optional<std::string> resultHash;  // hash written to the log (absent for no rows)
    // The rows a text of one CREATE TABLE ... AS put in its table, as DuckDB counted them (absent for
    // any other text, and when the table existed already).
    std::optional<int64_t> rowsCreated;
};

}  // namespace fernhollow
