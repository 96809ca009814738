#pragma once

#include <optional>
#include <string>

#include <duckdb.h>

#include "core/duckdb/statement_info.h"

namespace fernhollow {

// Prepares the text on the connection and reads its kind and result columns without running it.
// None when the text holds other than exactly one statement; DuckDB's errors throw DuckDbApiError.
std::optional<PreparedStatementDescription> describeSingleStatementOn(duckdb_connection connection,
                                                                      const std::string& sql);

}  // namespace fernhollow
