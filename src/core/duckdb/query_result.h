#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/records/db_value.h"

namespace fernhollow {

// Result of DuckDbManager::runLoggedCommand.
struct QueryResult {
    DbRows rows;                // rows of a query; empty for other statements
    int64_t rowsAffected = 0;   // rows returned by a query, 0 for any other statement
    int64_t elapsedMs = 0;      // milliseconds around the statement alone
    std::optional<std::string> resultHash;  // hash written to the log (absent for no rows)
};

}  // namespace fernhollow
